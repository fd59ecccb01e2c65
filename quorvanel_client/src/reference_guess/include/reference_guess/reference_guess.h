#pragma once

#include <model_orientation/bow_axis.h>
#include <ship_reference/ship_reference.h>

#include <QString>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

// One named part: its name and its box in model millimetres.
struct GuessPart {
    QString name;
    std::array<double, 3> minMm{};
    std::array<double, 3> maxMm{};
};

// A ship reference worked out from part names.
struct GuessedReference {
    BowAxis bow = BowAxis::plusX;
    // True when port and starboard names back the bow side; otherwise the bow is only assumed to lie
    // toward rising frame numbers.
    bool bowConfirmed = false;
    ShipReference reference;  // one frame zone from frame 0
    // The lowest and highest frame numbers whose plates fit the guessed spacing.
    int firstFrame = 0;
    int lastFrame = 0;

    bool operator==(const GuessedReference&) const = default;
};

// Works out the bow axis and a complete ship reference from shipyard part names and part boxes:
// transverse plates named by frame ("FR34", "B2-FR12", "FR12P3"), longitudinals by their distance from
// the centre line ("L1500P", "CL0S") and horizontal plates by their height above the base line
// ("BL7600"). Names are matched upper-cased; parts whose box has a coordinate that is not a finite
// number are skipped. None when the names do not give a consistent frame system (fewer than three
// frame numbers, a spacing outside 200 ... 5000 mm, too few plates fitting the spacing).
// Pure function: any thread; cost linear in the parts plus the pairs of distinct frame numbers
// (at most 1000 numbers).
std::optional<GuessedReference> guessReference(const std::vector<GuessPart>& parts);

namespace detail {

// The element at index floor(count / 2) of the sorted values (the upper middle of an even count);
// NaN for no values.
double _median(std::vector<double> values);
// Each value rounded to the nearest multiple of 0.5 mm; the most frequent of these (on a tie the one
// that appears first in the input) and how many values it got. (NaN, 0) for no values; NaN values
// are not counted.
std::pair<double, int> _mode(const std::vector<double>& values);
// Greatest common divisor, non-negative.
long long _gcd(long long a, long long b);

}  // namespace detail

}  // namespace qv
