// Lays out 20 hull plates over 300 synthesised stations: a bottom, a bilge and a side, each plate a
// closed 15 mm thick outline, with frames crossing at every station, stringers along the plates and
// a couple of thousand segments of inner structure per station.

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "shell_expansion/shell_expansion.h"

namespace {

constexpr int kPlates = 20;
constexpr int kFrameId = 100;      // crossing part ids 100 … 399, one per station
constexpr int kStringerId = 1000;  // stringer ids 1000 … 1009
constexpr int kInnerId = 5000;     // inner structure

struct Hull {
    double halfBreadth, depth, bilgeRadius;
};

// The point at girth s (from the centre line at the keel) of the moulded section, and its inboard
// normal.
std::array<double, 4> sectionAt(const Hull& hull, double s) {
    const double flat = hull.halfBreadth - hull.bilgeRadius;
    const double arc = hull.bilgeRadius * std::numbers::pi / 2;
    if (s <= flat) return {s, 0, 0, 1};
    if (s <= flat + arc) {
        const double a = (s - flat) / hull.bilgeRadius;  // 0 … π/2 from the bottom
        const double cu = flat, cv = hull.bilgeRadius;
        return {cu + hull.bilgeRadius * std::sin(a), cv - hull.bilgeRadius * std::cos(a), -std::sin(a),
                std::cos(a)};
    }
    return {hull.halfBreadth, hull.bilgeRadius + (s - flat - arc), -1, 0};
}

std::vector<qv::ExpansionStation> stations(int count) {
    std::vector<qv::ExpansionStation> out;
    const double length = 120000;
    for (int j = 0; j < count; ++j) {
        qv::ExpansionStation st;
        st.atMm = length * j / (count - 1);
        const double x = 2 * st.atMm / length - 1;  // −1 … 1
        const Hull hull{9000 * (1 - 0.35 * std::pow(x, 4)), 12000, 2500};
        const auto add = [&](std::array<double, 2> a, std::array<double, 2> b, int id) {
            st.segments.insert(st.segments.end(), {a[0], a[1], b[0], b[1]});
            st.ids.push_back(id);
        };
        const double flat = hull.halfBreadth - hull.bilgeRadius;
        const double girth = flat + hull.bilgeRadius * std::numbers::pi / 2 + hull.depth - hull.bilgeRadius;
        for (int p = 0; p < kPlates; ++p) {
            // Plates along the girth, each outline 24 points a face and 15 mm thick outward.
            const double from = girth * p / kPlates, to = girth * (p + 1) / kPlates;
            std::vector<std::array<double, 2>> inner, outer;
            for (int i = 0; i <= 24; ++i) {
                const auto q = sectionAt(hull, from + (to - from) * i / 24);
                inner.push_back({q[0], q[1]});
                outer.push_back({q[0] - 15 * q[2], q[1] - 15 * q[3]});
            }
            std::vector<std::array<double, 2>> ring = inner;
            ring.insert(ring.end(), outer.rbegin(), outer.rend());
            for (std::size_t i = 0; i < ring.size(); ++i) add(ring[i], ring[(i + 1) % ring.size()], p + 1);
        }
        // The frame of this station: a web 10 mm inside the plates, in pieces.
        for (int i = 0; i < 60; ++i) {
            const auto a = sectionAt(hull, girth * i / 60), b = sectionAt(hull, girth * (i + 1) / 60);
            add({a[0] + 10 * a[2], a[1] + 10 * a[3]}, {b[0] + 10 * b[2], b[1] + 10 * b[3]}, kFrameId + j);
        }
        // Stringers: their flanges lying on the plates.
        for (int k = 0; k < 10; ++k) {
            const auto q = sectionAt(hull, girth * (k + 0.5) / 10);
            add({q[0] + 5 * q[2], q[1] + 5 * q[3]}, {q[0] + 20 * q[2], q[1] + 20 * q[3]}, kStringerId + k);
        }
        // Inner structure far from the plates.
        for (int k = 0; k < 2000; ++k) {
            const double u = 1000 + (k % 50) * 100, v = 3000 + (k / 50) * 150;
            add({u, v}, {u + 80, v + 40}, kInnerId + k % 200);
        }
        out.push_back(std::move(st));
    }
    return out;
}

void BM_Layout20PlatesOver300Stations(benchmark::State& state) {
    const std::vector<qv::ExpansionStation> input = stations(static_cast<int>(state.range(0)));
    std::set<std::int64_t> plates, crossing;
    for (int p = 1; p <= kPlates; ++p) plates.insert(p);
    for (int j = 0; j < state.range(0); ++j) crossing.insert(kFrameId + j);
    std::size_t outlines = 0, marks = 0;
    double girth = 0;
    for (auto _ : state) {
        // The request hands its stations over; the copy is not part of the layout.
        state.PauseTiming();
        std::vector<qv::ExpansionStation> given = input;
        state.ResumeTiming();
        const auto expansion = qv::ShellExpansion::build({0, 6000}, plates, std::move(given), crossing, 0);
        outlines = expansion->outlines.size();
        marks = expansion->marks.size();
        girth = expansion->girthMm;
        benchmark::DoNotOptimize(expansion->laidMm.data());
    }
    std::size_t segments = 0;
    for (const auto& s : input) segments += s.ids.size();
    state.counters["segments"] = static_cast<double>(segments);
    state.counters["outlines"] = static_cast<double>(outlines);
    state.counters["marks"] = static_cast<double>(marks);
    state.counters["girth_mm"] = girth;
}
BENCHMARK(BM_Layout20PlatesOver300Stations)->Arg(300)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
