// The moulded face of a closed plate outline: the half of the outline, between its two farthest-apart
// points, that looks toward the ship's inside structure, without the short end caps.

#include <algorithm>
#include <cmath>

#include "expansion_steps.h"

namespace qv::detail {
namespace {

// A turn sharper than about 45.6 degrees (cosine below 0.7) marks the corner of an end cap.
constexpr double kCornerCosine = 0.7;
// An end cap is the plate's thickness: a corner farther than this from a half's end is no cap.
constexpr double kCapReachMm = 60;

double distance(UV a, UV b) {
    return std::hypot(b.u - a.u, b.v - a.v);
}

// The half from its first sharp corner within the cap reach of its start, or whole.
void cutCorner(std::vector<UV>& half) {
    double walked = 0;
    for (std::size_t a = 1; a + 1 < half.size(); ++a) {
        walked += distance(half[a - 1], half[a]);
        if (walked > kCapReachMm) return;
        const double inU = half[a].u - half[a - 1].u, inV = half[a].v - half[a - 1].v;
        const double outU = half[a + 1].u - half[a].u, outV = half[a + 1].v - half[a].v;
        const double inLength = std::hypot(inU, inV), outLength = std::hypot(outU, outV);
        if (inLength > 0 && outLength > 0 && inU * outU + inV * outV < kCornerCosine * inLength * outLength) {
            half.erase(half.begin(), half.begin() + static_cast<std::ptrdiff_t>(a));
            return;
        }
    }
}

std::vector<UV> trimmed(std::vector<UV> half) {
    cutCorner(half);
    std::reverse(half.begin(), half.end());
    cutCorner(half);
    std::reverse(half.begin(), half.end());
    return half;
}

// Distance from `inside` to the point half-way along the half.
double middle(const std::vector<UV>& half, UV inside) {
    double total = 0;
    for (std::size_t i = 0; i + 1 < half.size(); ++i) total += distance(half[i], half[i + 1]);
    const double target = total / 2;
    UV mid = half.front();
    double walked = 0;
    for (std::size_t i = 0; i + 1 < half.size(); ++i) {
        const double length = distance(half[i], half[i + 1]);
        if (length > 0 && walked + length >= target) {
            const double t = (target - walked) / length;
            mid =
                UV{half[i].u + t * (half[i + 1].u - half[i].u), half[i].v + t * (half[i + 1].v - half[i].v)};
            break;
        }
        walked += length;
    }
    return distance(mid, inside);
}

}  // namespace

std::vector<UV> _mouldSide(const std::vector<UV>& points, UV inside) {
    if (points.size() < 4 || !(points.front() == points.back())) return points;
    const std::vector<UV> ring(points.begin(), points.end() - 1);
    const std::size_t n = ring.size();
    const auto apart = [&](std::size_t i, std::size_t j) {
        const double du = ring[j].u - ring[i].u, dv = ring[j].v - ring[i].v;
        return du * du + dv * dv;
    };
    // Ties keep the earliest index.
    const auto farthest = [&](std::size_t i) {
        std::size_t best = i;
        double bestApart = apart(i, i);
        for (std::size_t j = 0; j < n; ++j)
            if (apart(i, j) > bestApart) {
                best = j;
                bestApart = apart(i, j);
            }
        return best;
    };
    const std::size_t r = farthest(0);
    const std::size_t s = farthest(r);
    const auto walk = [&](std::size_t from, std::size_t to) {
        std::vector<UV> half{ring[from]};
        for (std::size_t i = from; i != to;) {
            i = (i + 1) % n;
            half.push_back(ring[i]);
        }
        return half;
    };
    const std::vector<UV> a = walk(r, s);
    const std::vector<UV> b = walk(s, r);
    if (middle(a, inside) <= middle(b, inside)) return trimmed(a);
    std::vector<UV> result = trimmed(b);
    std::reverse(result.begin(), result.end());
    return result;
}

}  // namespace qv::detail
