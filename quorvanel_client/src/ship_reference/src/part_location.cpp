#include <l10n/tr.h>
#include <ship_reference/ship_reference.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv {
namespace {

// A part no thicker than this along a direction counts as a plate across it and is named by a face.
constexpr double kPlateMm = 60.0;
// A face this close to a frame sits on it.
constexpr double kOnFrameFaceMm = 1.5;
// A normal within 1 degree of an axis is treated as lying on the axis: the plate is not sloped.
const double kFlatCosine = std::cos(std::numbers::pi / 180.0);

std::array<double, 3> unitVector(int axis) {
    std::array<double, 3> unit{0.0, 0.0, 0.0};
    unit[static_cast<std::size_t>(axis)] = 1.0;
    return unit;
}

bool isThin(double low, double high) {
    // A difference that is not a number never counts as thin.
    return high - low <= kPlateMm;
}

double sign(double value) {
    return value > 0.0 ? 1.0 : (value < 0.0 ? -1.0 : 0.0);
}

// The coarsest of 50, 25, 10 and 5 mm whose multiple (counted from the base) lies within 0.5 mm, or 0.
double roundness(double z, double baseMm) {
    for (const double unit : {50.0, 25.0, 10.0, 5.0}) {
        const double f = (z - baseMm) / unit;
        if (std::abs(f - std::round(f)) * unit <= 0.5) {
            return unit;
        }
    }
    return 0.0;
}

// Where the end words of a sloped plate go in the joined text: stern, bottom and port come first.
bool comesFirst(const QString& word) {
    return word == QStringLiteral("KIÇ") || word == QStringLiteral("ALT") || word == QStringLiteral("İSKELE");
}

}  // namespace

std::optional<double> ShipReference::frameFace(double a, double b) const {
    for (const double face : {a, b}) {
        const std::optional<FrameAt> at = frameAt(face);
        if (!at) {
            continue;
        }
        if (at->remainderMm <= kOnFrameFaceMm || _spacingAt(at->frame) - at->remainderMm <= kOnFrameFaceMm) {
            return face;
        }
    }
    return std::nullopt;
}

double ShipReference::outboardFace(double a, double b) const {
    return std::abs(a - centreMm) >= std::abs(b - centreMm) ? a : b;
}

double ShipReference::deckFace(double a, double b) const {
    return roundness(b, baseMm) > roundness(a, baseMm) ? b : a;
}

std::vector<LocationRow> ShipReference::_describeBox(const std::array<double, 3>& minMm,
                                                     const std::array<double, 3>& maxMm, BowAxis bow) const {
    const AlongSide low = alongAndSide(minMm, bow);
    const AlongSide high = alongAndSide(maxMm, bow);
    const double aMin = std::min(low.along, high.along);
    const double aMax = std::max(low.along, high.along);
    const double sMin = std::min(low.side, high.side);
    const double sMax = std::max(low.side, high.side);
    const double zMin = std::min(minMm[2], maxMm[2]);
    const double zMax = std::max(minMm[2], maxMm[2]);

    QString frameText;
    const std::optional<double> face = isThin(aMin, aMax) ? frameFace(aMin, aMax) : std::nullopt;
    if (face) {
        frameText = frameLabel(*face);
    } else {
        // The end with the lower frame number first.
        const QString first = frameLabel(towardStern ? aMax : aMin);
        const QString second = frameLabel(towardStern ? aMin : aMax);
        frameText = first == second ? first : first + QStringLiteral(" \u2026 ") + second;
    }
    const QString sideText = sideLabel(isThin(sMin, sMax) ? outboardFace(sMin, sMax) : (sMin + sMax) / 2.0);
    const QString heightText = heightLabel(isThin(zMin, zMax) ? deckFace(zMin, zMax) : (zMin + zMax) / 2.0);
    return {
        {QStringLiteral("Posta"), frameText},
        {QStringLiteral("Merkez hattı"), sideText},
        {QStringLiteral("Taban"), heightText},
    };
}

std::optional<std::pair<int, QString>> ShipReference::_sloped(const std::array<double, 3>& minMm,
                                                              const std::array<double, 3>& maxMm,
                                                              const std::array<double, 3>& normal,
                                                              BowAxis bow, double thicknessMm) const {
    // k: the axis the plate faces most (the lower one on a tie).
    int k = 0;
    for (int i = 1; i < 3; ++i) {
        if (std::abs(normal[i]) > std::abs(normal[k])) {
            k = i;
        }
    }
    const double length = std::hypot(normal[0], normal[1], normal[2]);
    if (!(length > 0.0) || !(std::abs(normal[k]) / length < kFlatCosine)) {
        return std::nullopt;
    }
    // j: the direction in which the plate climbs most along k across its box.
    int j = -1;
    double largestRise = 0.0;
    for (int i = 0; i < 3; ++i) {
        if (i == k) {
            continue;
        }
        const double rise = std::abs(normal[i] / normal[k]) * (maxMm[i] - minMm[i]);
        if (rise > largestRise) {
            largestRise = rise;
            j = i;
        }
    }
    if (j < 0 || largestRise < 1.0) {
        return std::nullopt;
    }

    // The plate's mid surface at the two ends of the box along j.
    const double middle = (minMm[k] + maxMm[k]) / 2.0;
    const double half = -normal[j] / normal[k] * (maxMm[j] - minMm[j]) / 2.0;
    double atMin = middle - half;
    double atMax = middle + half;
    // From the mid surface to a face: half the thickness, measured along k.
    const double shift = thicknessMm > 0.0 && thicknessMm <= kPlateMm
                             ? (thicknessMm / 2.0) / (std::abs(normal[k]) / length)
                             : 0.0;

    const AlongSide axisK = alongAndSide(unitVector(k), bow);
    int row = 0;
    QString labelMin;
    QString labelMax;
    if (k == 2) {
        // A sloped deck: the face whose two end heights are rounder above the base line (ties: lower).
        const double up = roundness(atMin + shift, baseMm) + roundness(atMax + shift, baseMm);
        const double down = roundness(atMin - shift, baseMm) + roundness(atMax - shift, baseMm);
        const double chosen = up > down ? shift : -shift;
        labelMin = heightLabel(atMin + chosen);
        labelMax = heightLabel(atMax + chosen);
        row = 2;
    } else if (std::abs(axisK.along) > 0.5) {
        // A sloped plate across the ship: the face toward the stern.
        const auto frameOf = [&](double v) {
            return frameLabel((v - sign(axisK.along) * shift) * axisK.along);
        };
        labelMin = frameOf(atMin);
        labelMax = frameOf(atMax);
        row = 0;
    } else {
        // A sloped longitudinal plate: the outboard face.
        const double outward = sign(middle * axisK.side - centreMm);
        labelMin = sideLabel(atMin * axisK.side + shift * outward);
        labelMax = sideLabel(atMax * axisK.side + shift * outward);
        row = 1;
    }

    QString wordMin;
    QString wordMax;
    if (j == 2) {
        wordMin = QStringLiteral("ALT");
        wordMax = QStringLiteral("ÜST");
    } else {
        const AlongSide axisJ = alongAndSide(unitVector(j), bow);
        if (std::abs(axisJ.along) > 0.5) {
            const bool towardBow = axisJ.along > 0.0;
            wordMin = towardBow ? QStringLiteral("KIÇ") : QStringLiteral("BAŞ");
            wordMax = towardBow ? QStringLiteral("BAŞ") : QStringLiteral("KIÇ");
        } else {
            const bool towardStarboard = axisJ.side > 0.0;
            wordMin = towardStarboard ? QStringLiteral("İSKELE") : QStringLiteral("SANCAK");
            wordMax = towardStarboard ? QStringLiteral("SANCAK") : QStringLiteral("İSKELE");
        }
    }
    // The end words are translated here, as the side labels are, so an English screen reads
    // "CL + 7062 STBD STERN / CL + 6997 STBD BOW"; their order follows the Turkish words.
    const QString endMin = labelMin + QLatin1Char(' ') + qv::tr(wordMin);
    const QString endMax = labelMax + QLatin1Char(' ') + qv::tr(wordMax);
    const QString text = comesFirst(wordMin) ? endMin + QStringLiteral(" / ") + endMax
                                             : endMax + QStringLiteral(" / ") + endMin;
    return std::make_pair(row, text);
}

std::vector<LocationRow> ShipReference::describe(const std::array<double, 3>& minMm,
                                                 const std::array<double, 3>& maxMm, BowAxis bow,
                                                 const std::optional<std::array<double, 3>>& normal,
                                                 double thicknessMm) const {
    std::vector<LocationRow> rows = _describeBox(minMm, maxMm, bow);
    if (normal) {
        if (const auto sloped = _sloped(minMm, maxMm, *normal, bow, thicknessMm)) {
            rows[static_cast<std::size_t>(sloped->first)].text = sloped->second;
        }
    }
    return rows;
}

}  // namespace qv
