/*
 * Paints the line layer of a section drawing onto a black canvas; the file also holds colour
 * helpers and legend samples. LinesPainter::paint draws in a fixed order: dashed far lines,
 * thickness marks, bend ticks and labels, solid role fills (role colour mode only), the main
 * lines, then guides. Per-drawing work is kept in prepared_ and thrown away when another drawing
 * arrives. It holds the drawing midpoint, the indexes of thick and far lines, and lazily built
 * colour batches and fill paths. Stats count what each paint drew.
 */
#include "section_drawing_page/drawing_painters.h"

#include <l10n/tr.h>

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "section_drawing_page/section_drawing_page_state.h"

namespace qv {

namespace {

// A flag bit above the 24 colour bits of a batch key, marking lines drawn 1 px wide. liftedColour
// masks keys with kRgbMask before reading the channels.
constexpr std::uint32_t kThin = 0x1000000;
constexpr double kPi = std::numbers::pi;

// Converts an sRGB channel to linear light, the step used by the WCAG relative luminance formula;
// 0 maps to 0 and 255 to 1.
double channelLinear(int c) {
    const double v = c / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// Reads 0xRRGGBB and ignores any higher bits; the alpha comes from the argument instead.
QColor opaque(std::uint32_t rgb, double alpha = 1) {
    QColor c(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
    c.setAlphaF(float(alpha));
    return c;
}

QFont pixelFont(int pixels, QFont::Weight weight) {
    QFont font;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

}  // namespace

// Relative luminance, from 0 for black to 1 for white, with green weighted most.
double luminanceOf(std::uint32_t rgb) {
    return 0.2126 * channelLinear(int((rgb >> 16) & 0xFF)) + 0.7152 * channelLinear(int((rgb >> 8) & 0xFF)) +
           0.0722 * channelLinear(int(rgb & 0xFF));
}

// Colours with luminance below 0.25 are moved toward white by 0.55 minus their luminance. Black
// becomes (140, 140, 140), while colours just under the threshold move about 0.3 of the way, so
// dark lines stay visible on the black canvas.
QColor liftedColour(std::uint32_t key) {
    const std::uint32_t rgb = key & kRgbMask;
    const double luminance = luminanceOf(rgb);
    if (luminance >= 0.25) return opaque(rgb);
    const double factor = 0.55 - luminance;
    auto lift = [factor](int c) {
        const double v = c / 255.0;
        return int(std::lround((v + (1 - v) * factor) * 255));
    };
    return QColor(lift(int((rgb >> 16) & 0xFF)), lift(int((rgb >> 8) & 0xFF)), lift(int(rgb & 0xFF)));
}

// The smaller arc between the two angles, at most pi. Start 0.1 and end 6.1 give 6.0, which is
// returned as about 0.283.
double bendSweep(const DrawingBend& bend) {
    const double sweep = std::abs(bend.endAngle - bend.startAngle);
    return sweep > kPi ? 2 * kPi - sweep : sweep;
}

// --- Lines layer ---

void LinesPainter::DashBuffer::add(double x1, double y1, double x2, double y2) {
    // Grows to at least 2048 entries, or doubles. count, not size, marks the used part, so the
    // storage is reused after count is reset.
    if (count == lines.size()) lines.resize(std::max<std::size_t>(2048, lines.size() * 2));
    lines[count++] = QLineF(x1, y1, x2, y2);
}

// Reuses prepared_ while its weak pointer still points at the same drawing. Otherwise it resets
// prepared_ and records the drawing midpoint plus the indexes of lines with nonzero thickness and
// of far lines.
LinesPainter::Prepared& LinesPainter::prepared(const std::shared_ptr<const SectionDrawing>& drawing) {
    if (prepared_.drawing.lock() == drawing) return prepared_;
    // Another drawing: what was prepared for the last one goes with it.
    prepared_ = Prepared{};
    prepared_.drawing = drawing;
    prepared_.midX = (drawing->minX() + drawing->maxX()) / 2;
    prepared_.midY = (drawing->minY() + drawing->maxY()) / 2;
    const std::vector<DrawingLine>& lines = drawing->lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].thickness != 0) prepared_.thickLines.push_back(int(i));
        if (lines[i].far) prepared_.farLines.push_back(int(i));
    }
    return prepared_;
}

// Groups the non-far lines into one batch per key. Batches are built once per colour mode and kept
// in that mode's own slot. A key is the line's own colour or its role colour, with kThin added for
// uncut lines and, in role mode, for face lines. Lines past the end of roles count as near.
const std::vector<LinesPainter::Batch>& LinesPainter::batches(const SectionDrawing& drawing,
                                                              bool partColours) {
    std::optional<std::vector<Batch>>& slot = partColours ? prepared_.ownBatches : prepared_.roleBatches;
    if (slot) return *slot;
    std::vector<Batch> made;
    const std::vector<DrawingLine>& lines = drawing.lines();
    const std::vector<DrawingRole>& roles = drawing.roles();
    const float midX = float(prepared_.midX), midY = float(prepared_.midY);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const DrawingLine& line = lines[i];
        if (line.far) continue;
        const DrawingRole role = i < roles.size() ? roles[i] : DrawingRole::near;
        std::uint32_t key = partColours ? (line.color & kRgbMask) : rgb(role);
        if (!line.cut || (!partColours && role == DrawingRole::face)) key |= kThin;
        auto found = std::find_if(made.begin(), made.end(), [key](const Batch& b) { return b.key == key; });
        if (found == made.end()) found = made.insert(made.end(), Batch{key, {}});
        // Coordinates are stored as floats relative to the drawing midpoint, which keeps precision
        // for drawings placed far from the origin.
        found->values.insert(found->values.end(), {float(line.x1 - midX), float(line.y1 - midY),
                                                   float(line.x2 - midX), float(line.y2 - midY)});
    }
    slot = std::move(made);
    return *slot;
}

// Takes solid fills with at least three points and builds one path per role with odd-even filling,
// so where subpaths of a role overlap an even number of times the area stays empty. Built once per
// drawing, in midpoint-relative coordinates.
const std::vector<std::pair<DrawingRole, QPainterPath>>& LinesPainter::fills(const SectionDrawing& drawing) {
    if (prepared_.fills) return *prepared_.fills;
    std::vector<std::pair<DrawingRole, QPainterPath>> paths;
    for (const DrawingFill& fill : drawing.fills()) {
        if (!fill.solid || fill.points.size() < 6) continue;
        auto found =
            std::find_if(paths.begin(), paths.end(), [&](const auto& p) { return p.first == fill.role; });
        if (found == paths.end()) {
            found = paths.insert(paths.end(), {fill.role, QPainterPath()});
            found->second.setFillRule(Qt::OddEvenFill);
        }
        QPainterPath& path = found->second;
        path.moveTo(fill.points[0] - prepared_.midX, fill.points[1] - prepared_.midY);
        for (std::size_t k = 2; k + 1 < fill.points.size(); k += 2)
            path.lineTo(fill.points[k] - prepared_.midX, fill.points[k + 1] - prepared_.midY);
        path.closeSubpath();
    }
    prepared_.fills = std::move(paths);
    return *prepared_.fills;
}

void LinesPainter::paint(QPainter& painter, const std::shared_ptr<const SectionDrawing>& drawing,
                         const DrawingView& view, bool partColours) {
    // Stats are reset here, so after paint they describe this paint only.
    stats_ = Stats{};
    const QRectF canvas(QPointF(0, 0), view.size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(canvas, Qt::black);
    if (!drawing) {
        painter.restore();
        return;
    }
    const SectionDrawing& d = *drawing;
    // Called for its side effect: it resets prepared_ when the drawing has changed, before any
    // layer reads it.
    prepared(drawing);
    painter.setClipRect(canvas);
    paintFar(painter, d, view, partColours);
    paintThick(painter, d, view, partColours);
    paintBends(painter, d, view);
    if (!partColours) {
        painter.save();
        // Maps midpoint-relative fill coordinates to the screen. x goes to W/2 + scale·(x −
        // centreX) and y is flipped, the same mapping paintLines applies by hand.
        painter.translate(view.size.width() / 2, view.size.height() / 2);
        painter.scale(view.scale, -view.scale);
        painter.translate(prepared_.midX - view.centreX, prepared_.midY - view.centreY);
        painter.setPen(Qt::NoPen);
        for (const auto& [role, path] : fills(d))
            painter.fillPath(path, opaque(rgb(role), role == DrawingRole::face ? 0.05 : 1));
        painter.restore();
    }
    // Lines are painted after the fills so the fills never cover them, and guides come last.
    paintLines(painter, d, view, partColours);
    paintGuides(painter, d, view);
    painter.restore();
}

void LinesPainter::paintLines(QPainter& painter, const SectionDrawing& d, const DrawingView& view,
                              bool partColours) {
    const std::vector<Batch>& all = batches(d, partColours);
    const double s = view.scale;
    // ox and oy are where the drawing midpoint lands on screen. With y flipped, a stored value v
    // maps to oy − v·s.
    const double ox = view.size.width() / 2 + (prepared_.midX - view.centreX) * s;
    const double oy = view.size.height() / 2 - (prepared_.midY - view.centreY) * s;
    const double maxX = view.size.width() + 2, maxY = view.size.height() + 2;
    // Thin batches are drawn first at 1 px, then the rest at 2 px, so the wider lines lie on top.
    for (const bool thin : {true, false}) {
        QPen pen;
        pen.setWidthF(thin ? 1 : 2);
        pen.setCapStyle(Qt::FlatCap);
        for (const Batch& batch : all) {
            if (((batch.key & kThin) != 0) != thin) continue;
            // Screen segments of the batch; those wholly off the canvas are left out.
            screenLines_.clear();
            const float* v = batch.values.data();
            const std::size_t n = batch.values.size();
            for (std::size_t k = 0; k + 3 < n; k += 4) {
                const double x1 = ox + v[k] * s, y1 = oy - v[k + 1] * s;
                const double x2 = ox + v[k + 2] * s, y2 = oy - v[k + 3] * s;
                // A segment is dropped only when both ends lie beyond the same edge by more than 2
                // px. One that crosses a corner region is still drawn, and the painter clips it.
                if ((x1 < -2 && x2 < -2) || (y1 < -2 && y2 < -2) || (x1 > maxX && x2 > maxX) ||
                    (y1 > maxY && y2 > maxY))
                    continue;
                screenLines_.emplace_back(x1, y1, x2, y2);
            }
            if (screenLines_.empty()) continue;
            pen.setColor(liftedColour(batch.key));
            painter.setPen(pen);
            painter.drawLines(screenLines_.data(), int(screenLines_.size()));
            stats_.lines += int(screenLines_.size());
        }
    }
}

// Far lines become 1 px dashes gathered into one buffer per colour, using their own colours or one
// fixed colour in role mode. Each segment is first clipped to the canvas by its parameter range
// t0..t1.
void LinesPainter::paintFar(QPainter& painter, const SectionDrawing& d, const DrawingView& view,
                            bool partColours) {
    if (prepared_.farLines.empty()) return;
    for (DashBuffer& buffer : dashBuffers_) buffer.count = 0;
    const double W = view.size.width(), H = view.size.height();
    const std::vector<DrawingLine>& lines = d.lines();
    for (const int index : prepared_.farLines) {
        const DrawingLine& line = lines[std::size_t(index)];
        const QPointF p1 = view.toScreen(line.x1, line.y1), p2 = view.toScreen(line.x2, line.y2);
        const double sx1 = p1.x(), sy1 = p1.y(), sx2 = p2.x(), sy2 = p2.y();
        if ((sx1 < 0 && sx2 < 0) || (sy1 < 0 && sy2 < 0) || (sx1 > W && sx2 > W) || (sy1 > H && sy2 > H))
            continue;
        const double dx = sx2 - sx1, dy = sy2 - sy1;
        const double length = std::hypot(dx, dy);
        // Segments of half a pixel or less on screen are skipped.
        if (length <= 0.5) continue;
        double t0 = 0, t1 = 1;
        // Parametric clip: each axis narrows [t0, t1] to where the point lies inside the canvas,
        // and an empty range means the line misses it.
        if (dx != 0) {
            const double a = -sx1 / dx, b = (W - sx1) / dx;
            t0 = std::max(0.0, std::min(a, b));
            t1 = std::min(1.0, std::max(a, b));
        }
        if (dy != 0) {
            const double c = -sy1 / dy, e = (H - sy1) / dy;
            t0 = std::max(t0, std::min(c, e));
            t1 = std::min(t1, std::max(c, e));
        }
        if (t1 <= t0) continue;
        const double s0 = t0 * length, s1 = t1 * length;
        const std::uint32_t key = partColours ? (line.color & kRgbMask) : 0x00FFFF;
        auto found = std::find_if(dashBuffers_.begin(), dashBuffers_.end(),
                                  [key](const DashBuffer& b) { return b.key == key; });
        if (found == dashBuffers_.end())
            found = dashBuffers_.insert(dashBuffers_.end(), DashBuffer{key, {}, 0});
        DashBuffer& buffer = *found;
        const double ux = dx / length, uy = dy / length;
        auto add = [&](double from, double to) {
            buffer.add(sx1 + ux * from, sy1 + uy * from, sx1 + ux * to, sy1 + uy * to);
        };
        // Once more than kDashLimit dashes have been made, each further visible stretch is drawn
        // as one solid segment and counted in solidFar.
        if (stats_.dashes > kDashLimit) {
            add(s0, s1);
            ++stats_.solidFar;
            continue;
        }
        // Dashes of 7 px every 12 px, counted from the line's first end, so they stay put under a pan.
        for (double k = std::floor(s0 / 12) * 12; k < s1; k += 12) {
            const double from = std::max(k, s0), to = std::min(k + 7, s1);
            if (to > from) {
                add(from, to);
                ++stats_.dashes;
            }
        }
    }
    QPen pen;
    pen.setWidthF(1);
    pen.setCapStyle(Qt::FlatCap);
    for (const DashBuffer& buffer : dashBuffers_) {
        if (buffer.count == 0) continue;
        pen.setColor(liftedColour(buffer.key));
        painter.setPen(pen);
        painter.drawLines(buffer.lines.data(), int(buffer.count));
    }
}

// Each thick line at least 34 px long on screen, with its midpoint within 10 px of the canvas,
// gets a filled triangle. The triangle has a 7 px base along the line at its midpoint and an apex
// 5.5 px to the side chosen by the thickness sign. Marks stop after kMarkLimit and are filled as
// one path per colour.
void LinesPainter::paintThick(QPainter& painter, const SectionDrawing& d, const DrawingView& view,
                              bool partColours) {
    if (prepared_.thickLines.empty()) return;
    const double W = view.size.width(), H = view.size.height();
    const std::vector<DrawingLine>& lines = d.lines();
    const std::vector<DrawingRole>& roles = d.roles();
    std::vector<std::pair<std::uint32_t, QPainterPath>> paths;
    int count = 0;
    for (const int index : prepared_.thickLines) {
        const DrawingLine& line = lines[std::size_t(index)];
        const QPointF p1 = view.toScreen(line.x1, line.y1), p2 = view.toScreen(line.x2, line.y2);
        const QPointF along = p2 - p1;
        const double length = std::hypot(along.x(), along.y());
        if (length < 34) continue;
        const QPointF m = (p1 + p2) / 2;
        if (m.x() < -10 || m.y() < -10 || m.x() > W + 10 || m.y() > H + 10) continue;
        if (++count > kMarkLimit) break;
        const QPointF u = along / length;
        const double sigma = line.thickness > 0 ? 1 : -1;
        const std::uint32_t key =
            partColours
                ? (line.color & kRgbMask)
                : rgb(std::size_t(index) < roles.size() ? roles[std::size_t(index)] : DrawingRole::near);
        auto found =
            std::find_if(paths.begin(), paths.end(), [key](const auto& p) { return p.first == key; });
        if (found == paths.end()) found = paths.insert(paths.end(), {key, QPainterPath()});
        QPainterPath& path = found->second;
        path.moveTo(m - 3.5 * u);
        path.lineTo(m + 3.5 * u);
        // (u.y, −u.x) is u turned a quarter turn, and sigma picks which side.
        path.lineTo(m + 5.5 * sigma * QPointF(u.y(), -u.x()));
        path.closeSubpath();
        ++stats_.marks;
    }
    for (const auto& [key, path] : paths) painter.fillPath(path, liftedColour(key));
}

// Skips bends whose centre lies more than 2000 px outside the canvas, or whose outer arc is under
// 10 px on screen. The rest get a tick at each end angle, reaching 5 px past each radius, and a
// label outside the arc.
void LinesPainter::paintBends(QPainter& painter, const SectionDrawing& d, const DrawingView& view) {
    if (d.bends().empty()) return;
    const double W = view.size.width(), H = view.size.height();
    QPen pen(Qt::white);
    pen.setWidthF(1.2);
    const QFont font = pixelFont(12, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    for (const DrawingBend& bend : d.bends()) {
        const QPointF c = view.toScreen(bend.cx, bend.cy);
        if (c.x() < -2000 || c.y() < -2000 || c.x() > W + 2000 || c.y() > H + 2000) continue;
        // outerRadius·scale·sweep is the outer arc's length in pixels.
        if (bend.outerRadius * view.scale * bendSweep(bend) < 10) continue;
        painter.setPen(pen);
        for (const double theta : {bend.startAngle, bend.endAngle}) {
            const double inner = bend.innerRadius - 5 / view.scale, outer = bend.outerRadius + 5 / view.scale;
            painter.drawLine(
                view.toScreen(bend.cx + inner * std::cos(theta), bend.cy + inner * std::sin(theta)),
                view.toScreen(bend.cx + outer * std::cos(theta), bend.cy + outer * std::sin(theta)));
        }
        const QString text = qv::tr(bend.label());
        const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
        // Signed shortest turn from start to end, so the label sits beside the bend itself. Start
        // 6.1 and end 0.1 give −6.0, which wraps to about 0.283, giving a middle angle of about
        // 6.24.
        double delta = bend.endAngle - bend.startAngle;
        if (delta > kPi)
            delta -= 2 * kPi;
        else if (delta < -kPi)
            delta += 2 * kPi;
        const double mu = bend.startAngle + delta / 2;
        // Pushed out past the outer radius by half the label width plus 14 px, converted to
        // drawing units by dividing by the scale.
        const double reach = bend.outerRadius + (size.width() / 2 + 14) / view.scale;
        const QPointF centre = view.toScreen(bend.cx + reach * std::cos(mu), bend.cy + reach * std::sin(mu));
        painter.setPen(opaque(0xFF40FF));
        painter.drawText(QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size), Qt::AlignCenter,
                         text);
        ++stats_.bends;
    }
}

// Guides are sorted by position so each label is compared only with the last label drawn on its
// axis; the stable sort keeps equal positions in their given order. Minor labels closer than the
// label height plus 3 px (vertical) or 16 px (horizontal) to that label are skipped. Major labels
// are always drawn.
void LinesPainter::paintGuides(QPainter& painter, const SectionDrawing& d, const DrawingView& view) {
    if (d.guides().empty()) return;
    std::vector<DrawingGuide> guides = d.guides();
    std::stable_sort(guides.begin(), guides.end(),
                     [](const DrawingGuide& a, const DrawingGuide& b) { return a.position < b.position; });
    const double W = view.size.width(), H = view.size.height();
    // Far outside any screen, so the first label on each axis is never skipped.
    double lastX = -1e9, lastY = -1e9;
    // A major guide is a chain line from its first point: 20 px dashes every 30 px, a 2 px dot between.
    auto chain = [&painter](QPointF from, QPointF to) {
        const QPointF along = to - from;
        const double length = std::hypot(along.x(), along.y());
        if (length <= 0) return;
        const QPointF u = along / length;
        for (double k = 0; k < length; k += 30) {
            painter.drawLine(from + u * k, from + u * std::min(k + 20, length));
            // The dot from 24 to 26 is drawn only when k + 25 is still inside the line.
            if (k + 25 < length) painter.drawLine(from + u * (k + 24), from + u * (k + 26));
        }
    };
    for (const DrawingGuide& guide : guides) {
        QPen pen(opaque(0x9E9E9E, guide.major ? 0.6 : 0.28));
        pen.setWidthF(1);
        pen.setCapStyle(Qt::FlatCap);
        const QFont font = pixelFont(11, guide.major ? QFont::Bold : QFont::Normal);
        const QFontMetricsF metrics(font);
        const QSizeF label(metrics.horizontalAdvance(guide.label), metrics.height());
        const QColor labelColour = opaque(0xFF40FF, guide.major ? 1.0 : 0.8);
        if (guide.vertical) {
            const double sx = (guide.position - view.centreX) * view.scale + W / 2;
            if (sx < -1 || sx > W + 1) continue;
            painter.setPen(pen);
            if (guide.major)
                chain(QPointF(sx, 0), QPointF(sx, H));
            else
                painter.drawLine(QPointF(sx, 0), QPointF(sx, H));
            if (!guide.major && std::abs(sx - lastX) < label.height() + 3) continue;
            // Turned to read upward, its box from x = sx + 2 and from y = 34 down.
            painter.save();
            painter.setFont(font);
            painter.setPen(labelColour);
            painter.translate(sx + 2, 34 + label.width());
            painter.rotate(-90);
            painter.drawText(QRectF(QPointF(0, 0), label), Qt::AlignLeft | Qt::AlignTop, guide.label);
            painter.restore();
            lastX = sx;
            ++stats_.guideLabels;
        } else {
            // Screen y grows downward, so the position is subtracted; a guide at centreY lands at
            // H/2.
            const double sy = H / 2 - (guide.position - view.centreY) * view.scale;
            if (sy < -1 || sy > H + 1) continue;
            painter.setPen(pen);
            if (guide.major)
                chain(QPointF(0, sy), QPointF(W, sy));
            else
                painter.drawLine(QPointF(0, sy), QPointF(W, sy));
            if (!guide.major && std::abs(sy - lastY) < 16) continue;
            painter.setFont(font);
            painter.setPen(labelColour);
            painter.drawText(QRectF(QPointF(6, sy - label.height() - 1), label), Qt::AlignLeft | Qt::AlignTop,
                             guide.label);
            lastY = sy;
            ++stats_.guideLabels;
        }
    }
}

// Draws the legend swatch for a role inside a box of the given size. Plate gets a 4 px bar,
// profile an L of two bars, face an outline, near a single line, and far 5 px dashes every 8 px.
void paintLegendSample(QPainter& painter, DrawingRole role, QSizeF size) {
    const double W = size.width(), H = size.height();
    const QColor colour = opaque(rgb(role));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(colour);
    pen.setWidthF(1.2);
    switch (role) {
        case DrawingRole::plate:
            painter.fillRect(QRectF(QPointF(0, H / 2 - 2), QPointF(W, H / 2 + 2)), colour);
            break;
        case DrawingRole::profile:
            painter.fillRect(QRectF(QPointF(4, 0), QPointF(8, H)), colour);
            painter.fillRect(QRectF(QPointF(4, H - 4), QPointF(16, H)), colour);
            break;
        case DrawingRole::face:
            pen.setWidthF(1);
            painter.setPen(pen);
            painter.drawRect(QRectF(QPointF(1, 1), QPointF(W - 1, H - 1)));
            break;
        case DrawingRole::near:
            painter.setPen(pen);
            painter.drawLine(QPointF(0, H / 2), QPointF(W, H / 2));
            break;
        case DrawingRole::far:
            painter.setPen(pen);
            for (double c = 0; c < W; c += 8)
                painter.drawLine(QPointF(c, H / 2), QPointF(std::min(c + 5, W), H / 2));
            break;
    }
    painter.restore();
}

}  // namespace qv
