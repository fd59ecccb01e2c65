#include <reference_guess/reference_guess.h>

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>

namespace qv {
namespace detail {

double _median(std::vector<double> values) {
    if (values.empty()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

std::pair<double, int> _mode(const std::vector<double>& values) {
    struct Tally {
        int count = 0;
        std::size_t first = 0;
    };
    // Keyed on the rounded double itself: no conversion to an integer type, whatever its size.
    std::unordered_map<double, Tally> tallies;
    tallies.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (std::isnan(values[i])) {
            continue;
        }
        const double key = std::round(values[i] * 2.0) / 2.0 + 0.0;  // + 0.0 folds -0 into 0
        auto [entry, added] = tallies.try_emplace(key, Tally{0, i});
        ++entry->second.count;
    }
    double best = std::numeric_limits<double>::quiet_NaN();
    Tally bestTally;
    for (const auto& [key, tally] : tallies) {
        if (tally.count > bestTally.count ||
            (tally.count == bestTally.count && tally.first < bestTally.first)) {
            best = key;
            bestTally = tally;
        }
    }
    return {best, bestTally.count};
}

long long _gcd(long long a, long long b) {
    return std::gcd(a, b);
}

}  // namespace detail

namespace {

using Vec = std::array<double, 3>;

// A plate named by frame is thin along its axis and wide across it; so is a plate named by height.
constexpr double kPlateMm = 60.0;
constexpr double kFrameWidthMm = 240.0;
// A frame whose plates lie this far from the fitted spacing does not fit it.
constexpr double kFitMm = 60.0;

struct FrameEntry {
    int number;
    double low;
    double high;
};

struct LongitudinalEntry {
    int distance;
    bool port;
    Vec min;
    Vec max;
};

struct BaseEntry {
    int height;
    double low;
    double high;
};

struct NamePatterns {
    QRegularExpression frame{QStringLiteral(R"((?:^|[-_ ])FR(\d{1,3})(?=[PSC]\d|[-_ ]|$))")};
    QRegularExpression longitudinal{QStringLiteral(R"((?:^|[-_ ])C?L(\d{1,6})([PS]))")};
    QRegularExpression base{QStringLiteral(R"((?:^|[-_ ])BL(\d{1,6})(?=[PSC]\d|[-_ ]|$))")};
};

const NamePatterns& patterns() {
    static const NamePatterns compiled;
    return compiled;
}

bool allFinite(const Vec& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

struct Collected {
    std::vector<FrameEntry> framesX;
    std::vector<FrameEntry> framesY;
    std::vector<LongitudinalEntry> longitudinals;
    std::vector<BaseEntry> bases;
};

Collected collect(const std::vector<GuessPart>& parts) {
    const NamePatterns& names = patterns();
    Collected found;
    for (const GuessPart& part : parts) {
        if (!allFinite(part.minMm) || !allFinite(part.maxMm)) {
            continue;
        }
        const QString name = part.name.toUpper();
        const Vec& lo = part.minMm;
        const Vec& hi = part.maxMm;
        // Each pattern needs its letters; most names lack them, and a substring test is far cheaper
        // than a regular-expression match.
        if (name.contains(QLatin1String("FR"))) {
            const QRegularExpressionMatch match = names.frame.match(name);
            if (match.hasMatch()) {
                const int number = match.capturedView(1).toInt();
                if (hi[0] - lo[0] <= kPlateMm && hi[1] - lo[1] > kFrameWidthMm) {
                    found.framesX.push_back({number, lo[0], hi[0]});
                }
                if (hi[1] - lo[1] <= kPlateMm && hi[0] - lo[0] > kFrameWidthMm) {
                    found.framesY.push_back({number, lo[1], hi[1]});
                }
            }
        }
        if (name.contains(QLatin1Char('L'))) {
            const QRegularExpressionMatch match = names.longitudinal.match(name);
            if (match.hasMatch()) {
                found.longitudinals.push_back(
                    {match.capturedView(1).toInt(), match.capturedView(2) == QLatin1String("P"), lo, hi});
            }
        }
        if (name.contains(QLatin1String("BL"))) {
            const QRegularExpressionMatch match = names.base.match(name);
            if (match.hasMatch() && hi[2] - lo[2] <= kPlateMm) {
                found.bases.push_back({match.capturedView(1).toInt(), lo[2], hi[2]});
            }
        }
    }
    return found;
}

// Snaps a spacing estimate to the coarsest of 50, 10, 5 and 1 mm it lies close to.
double snapSpacing(double e) {
    for (const double unit : {50.0, 10.0, 5.0, 1.0}) {
        const double snapped = std::round(e / unit) * unit;
        if (std::abs(snapped - e) <= 0.02 * unit + 0.3) {
            return snapped;
        }
    }
    return e;
}

}  // namespace

std::optional<GuessedReference> guessReference(const std::vector<GuessPart>& parts) {
    const Collected found = collect(parts);

    // The along axis is the one with more frame plates across it.
    const bool alongY = found.framesY.size() > found.framesX.size();
    const std::vector<FrameEntry>& frames = alongY ? found.framesY : found.framesX;
    const int sideAxis = alongY ? 0 : 1;

    // Position of each frame number: the median of its plates' middles. Frame numbers have at most
    // three digits, so they index a table.
    std::vector<std::vector<double>> middles(1000);
    for (const FrameEntry& entry : frames) {
        middles[static_cast<std::size_t>(entry.number)].push_back((entry.low + entry.high) / 2.0);
    }
    std::vector<int> numbers;
    std::vector<double> positions;
    for (int n = 0; n < 1000; ++n) {
        if (!middles[static_cast<std::size_t>(n)].empty()) {
            numbers.push_back(n);
            positions.push_back(detail::_median(std::move(middles[static_cast<std::size_t>(n)])));
        }
    }
    const std::size_t distinct = numbers.size();
    if (distinct < 3) {
        return std::nullopt;
    }

    // Spacing: the median slope over every pair of frame numbers.
    std::vector<double> slopes;
    slopes.reserve(distinct * (distinct - 1) / 2);
    for (std::size_t a = 0; a < distinct; ++a) {
        for (std::size_t b = a + 1; b < distinct; ++b) {
            slopes.push_back((positions[b] - positions[a]) / static_cast<double>(numbers[b] - numbers[a]));
        }
    }
    const double e = snapSpacing(detail::_median(std::move(slopes)));
    if (!(std::abs(e) >= 200.0 && std::abs(e) <= 5000.0)) {
        return std::nullopt;
    }

    // Frame 0: the most common place the plate faces put it.
    std::vector<double> frameZeros;
    frameZeros.reserve(frames.size() * 2);
    for (const FrameEntry& entry : frames) {
        frameZeros.push_back(entry.low - entry.number * e);
        frameZeros.push_back(entry.high - entry.number * e);
    }
    const auto [g, hits] = detail::_mode(frameZeros);

    std::vector<int> fitting;
    for (std::size_t i = 0; i < distinct; ++i) {
        if (std::abs(positions[i] - (g + numbers[i] * e)) <= kFitMm) {
            fitting.push_back(numbers[i]);
        }
    }
    if (fitting.size() < 3 || fitting.size() * 10 < distinct * 7 || hits < 3) {
        return std::nullopt;
    }

    // Bow side: which side the port-named longitudinals lie on.
    int portPlus = 0;
    int portMinus = 0;
    for (const LongitudinalEntry& entry : found.longitudinals) {
        if (entry.distance == 0) {
            continue;
        }
        const double u = (entry.min[sideAxis] + entry.max[sideAxis]) / 2.0;
        if (std::abs(u) >= entry.distance / 2.0) {
            if ((entry.port && u > 0.0) || (!entry.port && u <= 0.0)) {
                ++portPlus;
            } else {
                ++portMinus;
            }
        }
    }
    GuessedReference result;
    const bool risingPlus = e > 0.0;
    if (portPlus + portMinus < 3 || portPlus == portMinus) {
        result.bowConfirmed = false;
        result.bow = alongY ? (risingPlus ? BowAxis::plusY : BowAxis::minusY)
                            : (risingPlus ? BowAxis::plusX : BowAxis::minusX);
        result.reference.towardStern = false;
    } else {
        result.bowConfirmed = true;
        // With the bow on +X port is +Y; with the bow on +Y port is -X.
        if (portPlus > portMinus) {
            result.bow = alongY ? BowAxis::minusY : BowAxis::plusX;
        } else {
            result.bow = alongY ? BowAxis::plusY : BowAxis::minusX;
        }
        const bool bowPlus = result.bow == BowAxis::plusX || result.bow == BowAxis::plusY;
        result.reference.towardStern = risingPlus != bowPlus;
    }
    const bool bowPlus = result.bow == BowAxis::plusX || result.bow == BowAxis::plusY;

    // Longitudinal spacing: the common divisor of the named distances.
    std::vector<int> distances;
    for (const LongitudinalEntry& entry : found.longitudinals) {
        if (entry.distance > 0) {
            distances.push_back(entry.distance);
        }
    }
    std::sort(distances.begin(), distances.end());
    distances.erase(std::unique(distances.begin(), distances.end()), distances.end());
    long long divisor = 0;
    for (const int distance : distances) {
        divisor = detail::_gcd(divisor, distance);
    }
    const double longitudinal = distances.size() >= 2 && divisor >= 500 ? static_cast<double>(divisor) : 0.0;

    // Centre line: each thin longitudinal's faces, less its named distance.
    std::vector<double> centres;
    for (const LongitudinalEntry& entry : found.longitudinals) {
        if (entry.distance == 0 || !(entry.max[sideAxis] - entry.min[sideAxis] <= kPlateMm)) {
            continue;
        }
        const double signedDistance = entry.port ? -entry.distance : entry.distance;
        for (const double face : {entry.min[sideAxis], entry.max[sideAxis]}) {
            Vec point{0.0, 0.0, 0.0};
            point[static_cast<std::size_t>(sideAxis)] = face;
            centres.push_back(ShipReference::alongAndSide(point, result.bow).side - signedDistance);
        }
    }
    const auto [centre, centreCount] = detail::_mode(centres);

    // Base line: each thin horizontal plate's faces, less its named height.
    std::vector<double> bases;
    bases.reserve(found.bases.size() * 2);
    for (const BaseEntry& entry : found.bases) {
        bases.push_back(entry.low - entry.height);
        bases.push_back(entry.high - entry.height);
    }
    const auto [base, baseCount] = detail::_mode(bases);

    result.reference.zones = {FrameZone{0, std::abs(e)}};
    result.reference.frame0Mm = (bowPlus ? g : -g) + 0.0;  // + 0.0: no "-0.0" in the stored file
    result.reference.centreMm = centreCount >= 3 ? centre : 0.0;
    result.reference.baseMm = baseCount >= 3 ? base : 0.0;
    result.reference.longitudinalMm = longitudinal;
    result.firstFrame = fitting.front();
    result.lastFrame = fitting.back();
    return result;
}

}  // namespace qv
