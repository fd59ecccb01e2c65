#pragma once

// A synthesised transverse cut through a whole midship section at ship size, shared by the
// benchmarks of the drawing build and of the drawing page: shell, bilge, decks and girders as plate
// loops, longitudinal stiffeners as profile loops, pipes as pairs of 48-gons, plus sight lines of the
// next web frame and of the stiffener ends. The segments of each part come in scrambled order and
// direction, the way a mesh's triangles deliver them, with shared ends bit-identical.

#include "section_drawing/section_drawing.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace qv::bench {


struct P2 {
    float y, z; // scene metres in the cut plane x = kPlaneX
};

constexpr float kPlaneX = 50.0f;
constexpr double kPi = std::numbers::pi;

class SectionSynth {
public:
    explicit SectionSynth(unsigned seed) : random_(seed) {}

    // A closed loop of points as one part's segments, scrambled.
    void loop(std::vector<P2> points, float x, qv::PartId id, std::uint32_t color, qv::LineArrays& out)
    {
        std::vector<std::size_t> order(points.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), random_);
        for (const std::size_t i : order) {
            P2 a = points[i], b = points[(i + 1) % points.size()];
            if (random_() & 1)
                std::swap(a, b);
            out.segments.insert(out.segments.end(), {x, a.y, a.z, x, b.y, b.z});
            out.ids.push_back(id);
            out.colors.push_back(color);
        }
    }

    // Points from a to b in steps of about `step` metres, a included, b excluded.
    static void run(std::vector<P2>& to, double ay, double az, double by, double bz, double step)
    {
        const int n = std::max(1, static_cast<int>(std::ceil(std::hypot(by - ay, bz - az) / step)));
        for (int i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / n;
            to.push_back({static_cast<float>(ay + t * (by - ay)), static_cast<float>(az + t * (bz - az))});
        }
    }

    // A straight plate between (ay, az) and (by, bz), thickness t (m), cut into triangle-sized pieces.
    void plate(double ay, double az, double by, double bz, double t, float x, qv::PartId id, qv::LineArrays& out)
    {
        const double len = std::hypot(by - ay, bz - az);
        const double ny = -(bz - az) / len * t, nz = (by - ay) / len * t;
        std::vector<P2> p;
        run(p, ay, az, by, bz, 0.3);
        run(p, by, bz, by + ny, bz + nz, 1.0);
        run(p, by + ny, bz + nz, ay + ny, az + nz, 0.3);
        run(p, ay + ny, az + nz, ay, az, 1.0);
        loop(std::move(p), x, id, 0x8899AA, out);
    }

    // A bent plate along a circular arc (bilge), inner radius r, thickness t.
    void bentPlate(double cy, double cz, double r, double t, double fromDeg, double toDeg, qv::PartId id, qv::LineArrays& out)
    {
        std::vector<P2> p;
        const int n = static_cast<int>(std::abs(toDeg - fromDeg) / 5.0);
        for (int i = 0; i <= n; ++i) {
            const double a = (fromDeg + (toDeg - fromDeg) * i / n) * kPi / 180;
            p.push_back({static_cast<float>(cy + r * std::cos(a)), static_cast<float>(cz + r * std::sin(a))});
        }
        for (int i = n; i >= 0; --i) {
            const double a = (fromDeg + (toDeg - fromDeg) * i / n) * kPi / 180;
            p.push_back({static_cast<float>(cy + (r + t) * std::cos(a)), static_cast<float>(cz + (r + t) * std::sin(a))});
        }
        loop(std::move(p), kPlaneX, id, 0x8899AA, out);
    }

    // An L-profile standing on (y, z) with its web along (dy, dz) and the flange turned to the left.
    void profile(double y, double z, double dy, double dz, float x, qv::PartId id, qv::LineArrays& out)
    {
        const double web = 0.2, tw = 0.01, flange = 0.09, tf = 0.012;
        const double ly = -dz, lz = dy; // left of the web
        auto at = [&](double along, double side) {
            return P2{static_cast<float>(y + along * dy + side * ly), static_cast<float>(z + along * dz + side * lz)};
        };
        std::vector<P2> p = {at(0, 0), at(0.1, 0), at(web - tf, 0), at(web - tf, flange), at(web, flange),
                             at(web, 0.045), at(web, -tw), at(0.1, -tw), at(0, -tw)};
        loop(std::move(p), x, id, 0xCC3333, out);
    }

    void pipe(double cy, double cz, double r, double wall, qv::PartId id, qv::LineArrays& out)
    {
        for (const double radius : {r, r - wall}) {
            std::vector<P2> p;
            for (int i = 0; i < 48; ++i) {
                const double a = 2 * kPi * i / 48;
                p.push_back({static_cast<float>(cy + radius * std::cos(a)), static_cast<float>(cz + radius * std::sin(a))});
            }
            loop(std::move(p), kPlaneX, id, 0x33CC33, out);
        }
    }

    std::mt19937& random() { return random_; }

private:
    std::mt19937 random_;
};

struct Cut {
    std::shared_ptr<const qv::LineArrays> section;
    std::shared_ptr<const qv::LineArrays> sight;
};

inline Cut midshipCut(int pipes)
{
    SectionSynth s(12345);
    qv::LineArrays section, sight;
    qv::PartId id = 1;
    const double halfBreadth = 16, depth = 20, bilge = 2, t = 0.016;

    // Shell: bottom, bilges, sides, in plates of about 2.5 m.
    for (double y = -halfBreadth + bilge; y < halfBreadth - bilge - 1e-9; y += 2.5)
        s.plate(y, 0, std::min(y + 2.5, halfBreadth - bilge), 0, -t, kPlaneX, id++, section);
    s.bentPlate(-halfBreadth + bilge, bilge, bilge - t, t, 180, 270, id++, section);
    s.bentPlate(halfBreadth - bilge, bilge, bilge - t, t, 270, 360, id++, section);
    for (const double side : {-halfBreadth, halfBreadth})
        for (double z = bilge; z < depth - 1e-9; z += 2.5)
            s.plate(side, z, side, std::min(z + 2.5, depth), side < 0 ? -t : t, kPlaneX, id++, section);
    // Decks and inner bottom, girders in the double bottom.
    for (const double z : {2.0, 8.0, 14.0, 20.0})
        for (double y = -halfBreadth; y < halfBreadth - 1e-9; y += 2.5)
            s.plate(y, z, std::min(y + 2.5, halfBreadth), z, 0.012, kPlaneX, id++, section);
    for (double y = -12; y <= 12; y += 4)
        s.plate(y, 0, y, 2, 0.014, kPlaneX, id++, section);
    // Longitudinal stiffeners on the bottom, the decks and the sides, 700 mm apart.
    std::vector<qv::PartId> stiffeners;
    for (const double z : {0.0, 2.0, 8.0, 14.0})
        for (double y = -halfBreadth + 0.7; y < halfBreadth - 0.3; y += 0.7) {
            stiffeners.push_back(id);
            s.profile(y, z + (z == 0.0 ? 0.0 : 0.012), 0, 1, kPlaneX, id++, section);
        }
    for (const double side : {-halfBreadth, halfBreadth})
        for (double z = bilge + 0.5; z < depth - 0.3; z += 0.7) {
            stiffeners.push_back(id);
            s.profile(side, z, side < 0 ? 1 : -1, 0, kPlaneX, id++, section);
        }
    // Pipes in the engine-room-like spaces between the decks.
    std::uniform_real_distribution<double> across(-14.0, 14.0), up(2.5, 19.5), size(0.03, 0.25);
    for (int i = 0; i < pipes; ++i)
        s.pipe(across(s.random()), up(s.random()), size(s.random()), 0.006, id++, section);

    // Sight lines: the next web frame 250 mm on (both faces of a 12 mm plate, a flat bar seen
    // edge-on from the cut), and the stiffener outlines where they pass it, half of them covered.
    for (const float x : {kPlaneX + 0.25f, kPlaneX + 0.262f})
        for (const double z : {2.0, 8.0, 14.0})
            s.plate(-halfBreadth, z + 0.3, halfBreadth, z + 0.3, 0.0, x, 100000, sight);
    for (std::size_t k = 0; k < stiffeners.size(); ++k) {
        const std::size_t before = sight.count();
        s.profile(-halfBreadth + 0.7 * static_cast<double>(k % 45), 2.0 + 6.0 * static_cast<double>(k / 45 % 3), 0, 1,
                  kPlaneX + 0.3f, stiffeners[k], sight);
        if (k % 2)
            for (std::size_t i = before; i < sight.count(); ++i)
                sight.colors[i] |= qv::kSightCovered;
    }
    return {std::make_shared<const qv::LineArrays>(std::move(section)), std::make_shared<const qv::LineArrays>(std::move(sight))};
}

inline qv::SectionBuildArgs argsOf(const Cut& cut)
{
    qv::SectionBuildArgs a;
    a.bowAxis = qv::BowAxis::plusX;
    a.section = cut.section;
    a.sightLines = cut.sight;
    a.normal = {1, 0, 0};
    a.pointMm = {kPlaneX * 1000.0, 0, 0};
    a.title = QStringLiteral("Kesit çizimi");
    a.depthMm = 300;
    a.reachMm = 3000;
    return a;
}

} // namespace qv::bench
