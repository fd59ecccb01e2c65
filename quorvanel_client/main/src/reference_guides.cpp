/*
 * Computes labelled reference guides for a drawing of a ship model: frame lines for the bow
 * direction, a centre line and longitudinal lines for the side direction, and a base line for the
 * vertical. GuideFrame compares each model direction with the drawing's horizontal and vertical
 * vectors and its normal. A direction lying along one of them becomes a GuideAxis; otherwise that
 * family of guides is left out. span turns the drawing bounds into the model coordinates they
 * cover, and add maps each guide's model coordinate back to a drawing position.
 */
#include "main/reference_guides.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace qv {

namespace {

using Vec3 = std::array<double, 3>;

// More frames or longitudinal lines than this across a drawing give none of them.
constexpr int kMaxGuideSteps = 400;

double dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// A component within 1e-9 of ±1 counts as exactly ±1.
double snapUnit(double value) {
    if (std::abs(std::abs(value) - 1) < 1e-9) return value > 0 ? 1 : -1;
    return value;
}

// How a model direction shows in the drawing: the guides across it are vertical (it runs along x)
// or horizontal (along y); a model coordinate X along it lies at drawing position (X − shift) / scale.
struct GuideAxis {
    bool vertical = false;
    double scale = 1;
    double shift = 0;
};

class GuideFrame {
public:
    // h_ and w_ are the drawing's horizontal and vertical vectors and m_ is their cross product;
    // o_ is the point's component along m_.
    GuideFrame(const DrawingFrame& frame, const DrawingBounds& bounds, const Vec3& pointMm)
        : h_(frame.h), w_(frame.v), m_(cross(frame.h, frame.v)), bounds_(bounds) {
        o_ = dot(m_, pointMm);
    }

    // For example, components of 0.9998 along h_ and 0.0002 along w_ give a vertical axis of scale
    // 0.9998 whose shift is the m_ component times o_. A direction lying mostly out of the
    // drawing, or between its two axes, gives none.
    std::optional<GuideAxis> axisOf(const Vec3& d) const {
        const double a = snapUnit(dot(h_, d));
        const double b = snapUnit(dot(w_, d));
        double c = dot(m_, d);
        if (std::abs(c) < 1e-9) c = 0;
        if (std::abs(b) < 0.001 && std::abs(a) > 0.5) return GuideAxis{true, a, c * o_};
        if (std::abs(a) < 0.001 && std::abs(b) > 0.5) return GuideAxis{false, b, c * o_};
        return std::nullopt;
    }

    // The model coordinates the drawing covers along the axis, widened by a margin on each side.
    std::pair<double, double> span(const GuideAxis& axis) const {
        const double lo = axis.vertical ? bounds_.minX : bounds_.minY;
        const double hi = axis.vertical ? bounds_.maxX : bounds_.maxY;
        // The margin is a tenth of the width but at least 1000: bounds 0..4000 get 1000 on each
        // side and 0..20000 get 2000. A negative scale swaps the ends, hence the min and max.
        const double margin = std::max(0.1 * (hi - lo), 1000.0);
        const double first = axis.scale * (hi + margin) + axis.shift;
        const double second = axis.scale * (lo - margin) + axis.shift;
        return {std::min(first, second), std::max(first, second)};
    }

private:
    Vec3 h_, w_, m_;
    DrawingBounds bounds_;
    double o_ = 0;
};

void add(std::vector<DrawingGuide>& guides, const GuideAxis& axis, double coordinate, QString label,
         bool major) {
    // The scale from axisOf is larger than 0.5 in size, so only a non-finite coordinate or shift
    // drops a guide here.
    const double position = (coordinate - axis.shift) / axis.scale;
    if (!std::isfinite(position)) return;
    guides.push_back(DrawingGuide{axis.vertical, position, std::move(label), major});
}

}  // namespace

std::vector<DrawingGuide> referenceGuides(const DrawingFrame& frame, const DrawingBounds& bounds,
                                          const ShipReference& reference, double bowAngle,
                                          const std::array<double, 3>& pointMm) {
    const GuideFrame guide(frame, bounds, pointMm);
    // Forward is the bow direction in the horizontal plane; side is that direction turned by minus
    // a quarter turn.
    const Vec3 forward{std::cos(bowAngle), std::sin(bowAngle), 0};
    const double sideAngle = bowAngle - M_PI / 2;
    const Vec3 side{std::cos(sideAngle), std::sin(sideAngle), 0};
    std::vector<DrawingGuide> guides;

    if (const std::optional<GuideAxis> along = guide.axisOf(forward)) {
        const auto [x0, x1] = guide.span(*along);
        const std::optional<FrameAt> f0 = reference.frameAt(x0);
        const std::optional<FrameAt> f1 = reference.frameAt(x1);
        if (f0 && f1) {
            const long long first = std::min(f0->frame, f1->frame) - 1LL;
            const long long last = std::max(f0->frame, f1->frame) + 1LL;
            // With towardStern set, frame offsets are subtracted from frame 0's position instead
            // of added.
            const double direction = reference.towardStern ? -1 : 1;
            if (last - first <= kMaxGuideSteps) {
                for (long long n = first; n <= last; ++n) {
                    const double x = reference.frame0Mm + direction * reference._offsetOf(int(n));
                    add(guides, *along, x, QStringLiteral("FR ") + QString::number(n), false);
                }
            }
        }
    }

    if (const std::optional<GuideAxis> across = guide.axisOf(side)) {
        const auto [y0, y1] = guide.span(*across);
        const double centre = reference.centreMm;
        add(guides, *across, centre, QStringLiteral("CL"), true);
        const double spacing = reference.longitudinalMm;
        // Lines fall at whole multiples of the spacing from the centre within the span. For
        // example, span 2500..9800 with centre 5000 and spacing 1000 gives i from -2 to 4; i = 0
        // is skipped because it is the CL line, and each line is labelled with its distance plus a
        // suffix chosen by sign.
        if (spacing > 0 && (y1 - y0) / spacing <= kMaxGuideSteps) {
            const double low = std::ceil((y0 - centre) / spacing);
            const double high = std::floor((y1 - centre) / spacing);
            if (std::isfinite(low) && std::isfinite(high)) {
                for (long long i = static_cast<long long>(low); i <= static_cast<long long>(high); ++i) {
                    if (i == 0) continue;
                    const QString label = QString::number(std::llround(std::abs(double(i)) * spacing)) +
                                          (i < 0 ? QStringLiteral(" İS") : QStringLiteral(" SN"));
                    add(guides, *across, double(i) * spacing + centre, label, false);
                }
            }
        }
    }

    // The base line appears only when one of the drawing's axes is the model's vertical.
    if (const std::optional<GuideAxis> up = guide.axisOf({0, 0, 1}))
        add(guides, *up, reference.baseMm, QStringLiteral("BL"), true);
    return guides;
}

}  // namespace qv
