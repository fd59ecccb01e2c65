#include "shipgen/ship_model.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <stdexcept>

#include "mesh_builder.h"

namespace kv::shipgen {

namespace {

using detail::MeshBuilder;
using detail::Vec3;

constexpr double kFrameSpacing = 700.0;
constexpr int kFirstFrame = 40;
constexpr double kShellThickness = 12.0;
constexpr double kGap = 2.0;            // between neighbouring structural members
constexpr double kWebInner = 14.0;      // frame web from the shell, inward
constexpr double kWebOuter = 314.0;
constexpr double kDeckEdge = 330.0;     // decks and brackets stop this far inside the shell
constexpr double kPipeRadius = 80.0;
constexpr double kEquipmentGap = 100.0; // equipment stands on foundations that are not modelled

enum Layer : std::uint64_t {
    kHull, kShell, kFrames, kLongitudinals, kDecks, kCentreLine, kBrackets,
    kPipes, kBallast, kFuel, kFire,
    kOutfit, kPumps, kPanels, kFoundations,
    // Only in clash-dense ships, after the others so that the usual layer table stays as it is.
    kVentilation, kCooling, kJunctionBoxes,
};

std::vector<LayerSpec> layer_table() {
    return {
        {"Tekne", std::nullopt, {150, 150, 160, 255}, true},
        {"Dış kabuk", kHull, {120, 130, 150, 255}, true},
        {"Postalar", kHull, {170, 120, 90, 255}, true},
        {"Boyuna elemanlar", kHull, {140, 160, 110, 255}, true},
        {"Güverteler", kHull, {180, 180, 170, 255}, true},
        {"Merkez hattı", kHull, {160, 110, 160, 255}, true},
        {"Braketler", kHull, {200, 160, 80, 255}, true},
        {"Boru", std::nullopt, {60, 120, 200, 255}, true},
        {"Balast", kPipes, {40, 160, 80, 255}, true},
        {"Yakıt", kPipes, {200, 140, 40, 255}, false},
        {"Yangın", kPipes, {210, 40, 40, 255}, true},
        {"Donatım", std::nullopt, {90, 90, 200, 255}, true},
        {"Pompalar", kOutfit, {70, 90, 210, 255}, true},
        {"Panolar", kOutfit, {230, 200, 60, 255}, true},
        {"Temeller", kOutfit, {110, 110, 110, 255}, true},
    };
}

std::vector<LayerSpec> clash_dense_layers() {
    return {
        {"Havalandırma", std::nullopt, {150, 190, 200, 255}, true},
        {"Soğutma", kPipes, {80, 190, 220, 255}, true},
        {"Buat kutuları", kOutfit, {220, 120, 40, 255}, true},
    };
}

// Clash-dense outfitting: ducts hang under the main deck with a cooling pipe a designed gap below,
// junction boxes stand a designed gap from the fore face of a frame web (2, 3, … 9 mm in turn).
constexpr int kFeetPerBay = 8;
constexpr double kDuctBelowDeck = 400.0;
constexpr double kDuctHeight = 300.0;
constexpr double kDuctHalfWidth = 300.0;
constexpr double kDuctSpacing = 1000.0;
constexpr double kDuctSideMargin = 1200.0;  // clear of the brackets under the deck edge
constexpr double kCoolingRadius = 40.0;
constexpr double kBoxSize = 100.0;          // junction boxes are 100 mm cubes…
constexpr double kBoxInner = 240.0;         // …between 240 and 300 mm inside the shell, in the web's depth
constexpr double kBoxDeckClear = 600.0;     // box centres this far from decks and the brackets under them

double designed_gap(std::uint64_t n) { return 2.0 + static_cast<double>(n % 8); }

// The hull section: flat bottom, bilge radius, vertical side; the half-breadth narrows towards the
// block ends so that every plate is curved in both directions near the ends.
struct Hull {
    double breadth, depth, bilge_radius, x_mid, half_length;

    double half_breadth(double x) const {
        const double t = (x - x_mid) / half_length;
        return 0.5 * breadth * (1.0 - 0.12 * t * t);
    }
    double girth(double x) const {
        const double w = half_breadth(x) - bilge_radius;
        return w + 0.5 * std::numbers::pi * bilge_radius + depth - bilge_radius;
    }
    // Point on the port contour at girth fraction f (0 keel, 1 deck edge) and depth d inward along the
    // normal; `along` moves along the contour (tangent, towards the deck). Starboard mirrors y.
    Vec3 at(double x, double f, double d, double along, int side) const {
        const double hb = half_breadth(x);
        const double w = hb - bilge_radius;
        const double arc = 0.5 * std::numbers::pi * bilge_radius;
        const double u = f * girth(x);
        double y, z, ny, nz, ty, tz;
        if (u < w) {
            y = u; z = 0.0; ny = 0.0; nz = 1.0; ty = 1.0; tz = 0.0;
        } else if (u < w + arc) {
            const double a = (u - w) / bilge_radius;
            y = w + bilge_radius * std::sin(a);
            z = bilge_radius - bilge_radius * std::cos(a);
            ny = -std::sin(a); nz = std::cos(a); ty = std::cos(a); tz = std::sin(a);
        } else {
            y = hb; z = bilge_radius + (u - w - arc); ny = -1.0; nz = 0.0; ty = 0.0; tz = 1.0;
        }
        y += ny * d + ty * along;
        z += nz * d + tz * along;
        return {x, side * y, z};
    }
    double half_width_at(double x, double z) const {
        if (z >= bilge_radius) return half_breadth(x);
        const double w = half_breadth(x) - bilge_radius;
        const double h = bilge_radius - z;
        return w + std::sqrt(std::max(0.0, bilge_radius * bilge_radius - h * h));
    }
};

struct Detail {
    int plate_along_x, plate_along_girth, frame_per_strake, pipe_segments, deck_stations;
};

Detail detail_for(int level) {
    if (level <= 1) return {3, 4, 2, 12, 4};
    if (level == 2) return {6, 10, 4, 24, 8};
    return {8, 14, 6, 32, 12};
}

// The attributes of an EBMX export for one structural part: its frame bay's panel and its subpanel (a
// name in the frame system); the position number is given in order of writing.
struct EbmxNames {
    int bay = -1;  // -1: outfitting, no panel
    std::string subpanel;
};

class ShipBuilder {
public:
    ShipBuilder(const std::filesystem::path& folder, const ShipOptions& options)
        : options_(options), detail_(detail_for(options.detail)) {
        strakes_ = static_cast<int>(std::clamp<double>(std::round(std::sqrt(options.target_objects / 40.0)), 1, 24));
        const double per_bay = 6.0 * strakes_ + 15.5;
        set_bays(std::max<int>(4, static_cast<int>(std::ceil(options.target_objects / per_bay))));
        if (options.clash_dense) {
            // The dense outfitting of a midship bay counts towards the objects wanted.
            const double x = hull_.x_mid;
            const double dense =
                kFeetPerBay + 2.0 * duct_count(x, x + kFrameSpacing) + 2.0 * web_box_fractions(x).size();
            set_bays(std::max<int>(4, static_cast<int>(std::ceil(options.target_objects / (per_bay + dense)))));
        }

        PackageInfo info;
        info.seed = options.seed;
        info.source_file_name = options.source_file_name;
        info.origin_mm = {hull_.x_mid, 0.0, 0.0};
        info.layers = layer_table();
        if (options.clash_dense) {
            for (LayerSpec& layer : clash_dense_layers()) info.layers.push_back(std::move(layer));
        }
        writer_ = std::make_unique<PackageWriter>(folder, info);
        result_.folder = folder;
        for (std::size_t i = 0; i < info.layers.size(); ++i) {
            const auto& l = info.layers[i];
            result_.layer_paths.push_back(l.parent ? result_.layer_paths[*l.parent] + "::" + l.name : l.name);
        }
    }

    ShipPackage build() {
        const int k = std::max(0, bays_ / 2 - 2);  // bay of the deliberate clashes
        for (int i = 0; i <= bays_; ++i) {
            frame(i, +1);
            frame(i, -1);
            if (i == bays_) break;
            for (int side : {+1, -1}) {
                for (int s = 0; s < strakes_; ++s) {
                    shell_plate(i, s, side);
                    stiffener(i, s, 0.25, side);
                    stiffener(i, s, 0.75, side);
                }
                deck_plate(i, "İç dip", inner_bottom_, 0.0, 12.0, side);
                deck_plate(i, "2. güverte", second_deck_, 0.0, 10.0, side);
                deck_plate(i, "Ana güverte", hull_.depth, camber_, 10.0, side);
                bracket(i, second_deck_, 0.0, side);
                bracket(i, hull_.depth, camber_, side);
            }
            girder(i);
            if (i % 2 == 0) pipes(i);
            if (i % 10 == 5) weld_line(i);
            if (i < k || i > k + 3) {
                if (i % 3 == 1) pump(i);
                if (i % 3 == 2) panel(i);
            }
        }
        deliberate_clashes(k);
        if (options_.clash_dense) {
            for (int i = 0; i < bays_; ++i) dense_feet(i);
            for (int i = 0; i < bays_; ++i) ducts(i);
            // Not at the frames around the deliberate clashes (the pipe through the web of frame k).
            for (int i = 0; i <= bays_; ++i) {
                if (i < k || i > k + 3) {
                    for (int side : {+1, -1}) web_boxes(i, side);
                }
            }
        }
        writer_->finish();
        result_.model_id = writer_->model_id();
        result_.objects = writer_->objects();
        result_.triangle_count = writer_->triangle_count();
        return std::move(result_);
    }

private:
    void set_bays(int bays) {
        bays_ = bays;
        const double length = bays_ * kFrameSpacing;
        const double x0 = kFirstFrame * kFrameSpacing;
        hull_ = Hull{8000.0 + 1000.0 * strakes_, 6000.0 + 700.0 * strakes_, 0.0, x0 + 0.5 * length,
                     0.5 * length + 2.0 * kFrameSpacing};
        hull_.bilge_radius = 0.12 * hull_.breadth;
        inner_bottom_ = 1200.0 + 25.0 * strakes_;
        second_deck_ = std::round(0.55 * hull_.depth);
        camber_ = std::round(hull_.breadth / 50.0);
    }

    double frame_x(int i) const { return (kFirstFrame + i) * kFrameSpacing; }
    int frame_number(int i) const { return kFirstFrame + i; }
    static std::string side_name(int side) { return side > 0 ? "İskele" : "Sancak"; }
    std::string bay_name(int i) const {
        return "FR" + std::to_string(frame_number(i)) + "-FR" + std::to_string(frame_number(i + 1));
    }

    // `value` with leading zeros to `digits` digits.
    static std::string padded(int value, std::size_t digits) {
        const std::string number = std::to_string(value);
        return std::string(digits > number.size() ? digits - number.size() : 0, '0') + number;
    }

    static std::string panel_name(int bay) { return "P" + padded(bay + 1, 2); }

    static std::string side_letter(int side) { return side > 0 ? "P" : "S"; }

    const WrittenObject& add(ObjectSpec spec, MeshBuilder&& mesh, const EbmxNames& ebmx = {}) {
        spec.positions_mm = std::move(mesh.positions);
        spec.indices = std::move(mesh.indices);
        spec.user_strings.insert(spec.user_strings.begin(), {"Blok", "B12"});
        if (options_.flavour == ShipOptions::Flavour::ebmx) {
            std::vector<std::pair<std::string, std::string>> names = {{"block", "B12"}};
            if (ebmx.bay >= 0) {
                const std::string panel = panel_name(std::min(ebmx.bay, bays_ - 1));
                names.push_back({"panel", panel});
                if (!ebmx.subpanel.empty()) names.push_back({"subpanel", ebmx.subpanel});
                names.push_back({"NCG_Part", "B12-" + panel + "-" + padded(++part_numbers_[panel], 3)});
            }
            spec.user_strings.insert(spec.user_strings.begin(), names.begin(), names.end());
        }
        return writer_->add(spec);
    }

    void frame(int i, int side) {
        const double x = frame_x(i);
        MeshBuilder m;
        std::vector<std::vector<Vec3>> rings;
        const int stations = strakes_ * detail_.frame_per_strake;
        for (int j = 0; j <= stations; ++j) {
            // The first station starts off the centre line so that port and starboard webs do not meet.
            const double f = std::max(static_cast<double>(j) / stations, kGap / hull_.girth(x));
            rings.push_back({hull_.at(x - 6, f, kWebInner, 0, side), hull_.at(x + 6, f, kWebInner, 0, side),
                             hull_.at(x + 6, f, kWebOuter, 0, side), hull_.at(x - 6, f, kWebOuter, 0, side)});
        }
        m.loft(rings);
        ObjectSpec spec;
        spec.name = "FR" + std::to_string(frame_number(i)) + " " + side_name(side);
        spec.layer = kFrames;
        spec.color = {170, 120, 90, 255};
        spec.user_strings = {{"Posta", "FR" + std::to_string(frame_number(i))}, {"Profil", "T 300x12"},
                             {"Malzeme", "AH36"}};
        const auto& w = add(std::move(spec), std::move(m),
                            {i, "FR" + std::to_string(frame_number(i)) + "-" + side_letter(side)});
        frames_[{i, side}] = w.id;
    }

    void shell_plate(int i, int s, int side) {
        const double x0 = frame_x(i) + 8.0;
        const double x1 = frame_x(i + 1) - 8.0;
        MeshBuilder m;
        std::vector<std::vector<Vec3>> rings;
        const int nu = detail_.plate_along_x;
        const int nv = detail_.plate_along_girth;
        for (int j = 0; j < nv; ++j) {
            std::vector<Vec3> ring;
            for (int pass = 0; pass < 2; ++pass) {
                for (int a = 0; a < nu; ++a) {
                    const int aa = pass == 0 ? a : nu - 1 - a;
                    const double x = x0 + (x1 - x0) * aa / (nu - 1);
                    const double g = hull_.girth(x);
                    const double f0 = static_cast<double>(s) / strakes_ + 1.0 / g;
                    const double f1 = static_cast<double>(s + 1) / strakes_ - 1.0 / g;
                    const double f = f0 + (f1 - f0) * j / (nv - 1);
                    ring.push_back(hull_.at(x, f, pass == 0 ? 0.0 : kShellThickness, 0, side));
                }
            }
            rings.push_back(std::move(ring));
        }
        m.loft(rings);
        ObjectSpec spec;
        spec.name = "Kabuk " + bay_name(i) + " S" + std::to_string(s + 1) + " " + side_name(side);
        spec.layer = kShell;
        spec.color = {120, 130, 150, 255};
        spec.user_strings = {{"Posta", bay_name(i)}, {"Sıra", "S" + std::to_string(s + 1)},
                             {"Malzeme", "AH36"}, {"Kalınlık", "12 mm"}};
        add(std::move(spec), std::move(m), {i, "S" + std::to_string(s + 1) + side_letter(side)});
    }

    void stiffener(int i, int s, double where, int side) {
        const double f = (s + where) / strakes_;
        MeshBuilder m;
        std::vector<std::vector<Vec3>> rings;
        const double x0 = frame_x(i) + 8.0;
        const double x1 = frame_x(i + 1) - 8.0;
        for (int a = 0; a < 3; ++a) {
            const double x = x0 + (x1 - x0) * a / 2.0;
            // L 200x80x12 in the section plane: web normal to the shell, flange along the girth.
            rings.push_back({hull_.at(x, f, kWebInner, -6, side), hull_.at(x, f, kWebInner, 6, side),
                             hull_.at(x, f, 202, 6, side), hull_.at(x, f, 202, 80, side),
                             hull_.at(x, f, 214, 80, side), hull_.at(x, f, 214, -6, side)});
        }
        m.loft(rings, 2);
        ObjectSpec spec;
        spec.name = "Boyuna L" + std::to_string(2 * s + (where < 0.5 ? 1 : 2)) + " " + bay_name(i) + " " +
                    side_name(side);
        spec.layer = kLongitudinals;
        spec.color = {140, 160, 110, 255};
        spec.user_strings = {{"Posta", bay_name(i)}, {"Profil", "L 200x80x12"}};
        // Named by its distance from the centre line, on its side.
        const double off_centre = std::abs(hull_.at(x0, f, kWebInner, 0, side)[1]);
        add(std::move(spec), std::move(m),
            {i, "L" + std::to_string(static_cast<long>(std::lround(off_centre))) + side_letter(side)});
    }

    // Deck half (port or starboard) between two frames; `camber` raises the centre line.
    void deck_plate(int i, const std::string& deck, double z, double camber, double thickness, int side) {
        const double x0 = frame_x(i) + 8.0;
        const double x1 = frame_x(i + 1) - 8.0;
        const double y_end = std::min(hull_.half_width_at(x0, z), hull_.half_width_at(x1, z)) - kDeckEdge;
        const double hb = hull_.half_breadth(hull_.x_mid);
        MeshBuilder m;
        std::vector<std::vector<Vec3>> rings;
        const int n = detail_.deck_stations;
        for (int j = 0; j < n; ++j) {
            const double y = 3.0 + (y_end - 3.0) * j / (n - 1);
            const double top = z + camber * (1.0 - (y / hb) * (y / hb));
            rings.push_back({{x0, side * y, top - thickness}, {x1, side * y, top - thickness},
                             {x1, side * y, top}, {x0, side * y, top}});
        }
        m.loft(rings);
        ObjectSpec spec;
        spec.name = deck + " " + bay_name(i) + " " + side_name(side);
        spec.layer = kDecks;
        spec.color = {180, 180, 170, 255};
        spec.user_strings = {{"Posta", bay_name(i)}, {"Güverte", deck}};
        const std::string height = std::to_string(static_cast<long>(std::lround(z)));
        const auto& w = add(std::move(spec), std::move(m), {i, "BL" + height + "-" + side_letter(side)});
        if (deck == "İç dip") inner_bottom_plates_[{i, side}] = w.id;
    }

    double deck_bottom(double z, double camber, double thickness, double y) const {
        const double hb = hull_.half_breadth(hull_.x_mid);
        return z + camber * (1.0 - (y / hb) * (y / hb)) - thickness;
    }

    void bracket(int i, double z, double camber, int side) {
        const double x = frame_x(i);
        const double y = hull_.half_width_at(x, z) - kDeckEdge;
        const double top = deck_bottom(z, camber, 10.0, y) - kGap;
        MeshBuilder m;
        m.prism_x(x + 8.0, x + 20.0, {{{side * y, top}, {side * (y - 400.0), top}, {side * y, top - 400.0}}});
        ObjectSpec spec;
        spec.name = "Braket FR" + std::to_string(frame_number(i)) + " " + side_name(side) +
                    (camber > 0 ? " ana güverte" : " 2. güverte");
        spec.layer = kBrackets;
        spec.color = {200, 160, 80, 255};
        spec.user_strings = {{"Posta", "FR" + std::to_string(frame_number(i))}, {"Kalınlık", "12 mm"}};
        // Not a frame plate: its subpanel keeps the frame number out of the frame pattern.
        add(std::move(spec), std::move(m), {i, "BR" + std::to_string(frame_number(i)) + side_letter(side)});
    }

    void girder(int i) {
        MeshBuilder m;
        m.box({frame_x(i) + 8.0, -6.0, kShellThickness + 4.0},
              {frame_x(i + 1) - 8.0, 6.0, inner_bottom_ - 12.0 - kGap});
        ObjectSpec spec;
        spec.name = "Merkez kuşağı " + bay_name(i);
        spec.layer = kCentreLine;
        spec.color = {160, 110, 160, 255};
        spec.user_strings = {{"Posta", bay_name(i)}, {"Kalınlık", "15 mm"}};
        add(std::move(spec), std::move(m), {i, "CL0"});
    }

    double pipe_z() const { return inner_bottom_ + 700.0; }

    void pipes(int i) {
        const int end = std::min(i + 2, bays_);
        const double x0 = frame_x(i) + 3.0;
        const double x1 = frame_x(end) - 3.0;
        struct Run { const char* name; Layer layer; double y; const char* system; };
        const Run runs[] = {{"Balast borusu", kBallast, 0.25 * hull_.breadth, "Balast"},
                            {"Yakıt borusu", kFuel, 0.25 * hull_.breadth + 400.0, "Yakıt"},
                            {"Yangın borusu", kFire, -0.25 * hull_.breadth, "Yangın"}};
        for (const Run& run : runs) {
            MeshBuilder m;
            m.cylinder_x(x0, x1, run.y, pipe_z(), kPipeRadius, detail_.pipe_segments);
            ObjectSpec spec;
            spec.name = std::string(run.name) + " " + bay_name(i);
            spec.layer = run.layer;
            spec.geometry = "extrusion";
            spec.color = {60, 120, 200, 255};
            // The first fire-main spool comes from a source whose mesh misses a few faces.
            spec.mesh_complete = !(run.layer == kFire && i == 0);
            spec.user_strings = {{"Sistem", run.system}, {"Çap", "DN150"}};
            add(std::move(spec), std::move(m));
        }
    }

    void weld_line(int i) {
        ObjectSpec spec;
        spec.name = "Kaynak hattı " + bay_name(i);
        spec.layer = kShell;
        spec.geometry = "curve";
        spec.has_mesh = false;
        writer_->add(spec);
    }

    void pump(int i) {
        const double x = frame_x(i) + 100.0;
        const double y = 0.125 * hull_.breadth;
        const double z = inner_bottom_ + kEquipmentGap;
        const std::string tag = "P-" + std::to_string(++pumps_);
        MeshBuilder body;
        body.box({x, y - 500.0, z}, {x + 500.0, y + 500.0, z + 900.0});
        ObjectSpec spec;
        spec.name = "Pompa gövdesi";
        spec.instance_name = tag;
        spec.instance_path = "Pompalar/" + tag;
        spec.layer = kPumps;
        spec.geometry = "mesh";
        spec.visible = pumps_ % 7 != 0;  // a few pumps hidden in the source model
        spec.user_strings = {{"Etiket", tag}};
        add(spec, std::move(body));
        MeshBuilder motor;
        motor.box({x + 50.0, y - 200.0, z + 900.0}, {x + 450.0, y + 200.0, z + 1300.0});
        spec.name = "Pompa motoru";
        add(std::move(spec), std::move(motor));
    }

    void panel(int i) {
        const double x = frame_x(i) + 150.0;
        const double y = -0.125 * hull_.breadth;
        const double z = second_deck_ + kEquipmentGap;
        MeshBuilder m;
        m.box({x, y - 400.0, z}, {x + 400.0, y + 400.0, z + 1800.0});
        ObjectSpec spec;
        spec.name = "Elektrik panosu E-" + std::to_string(++panels_);
        spec.layer = kPanels;
        spec.geometry = "mesh";
        spec.user_strings = {{"Etiket", "E-" + std::to_string(panels_)}, {"Gerilim", "400 V"}};
        add(std::move(spec), std::move(m));
    }

    // A height on the side shell for the pipe that crosses a frame: midway between two stiffeners and
    // as far as possible from decks and brackets.
    double side_pipe_fraction(double x) const {
        double best_f = 0.5;
        double best_score = -1e300;
        for (int j = 1; j < 2 * strakes_; ++j) {
            const double f = static_cast<double>(j) / (2 * strakes_);
            const Vec3 p = hull_.at(x, f, 0, 0, +1);
            if (p[2] < hull_.bilge_radius + 100.0 || p[2] > hull_.depth - 100.0) continue;
            double score = 1e300;
            for (double deck : {inner_bottom_, second_deck_, hull_.depth}) {
                score = std::min(score, std::abs(p[2] - deck) - 420.0);
            }
            if (score > best_score) {
                best_score = score;
                best_f = f;
            }
        }
        return best_f;
    }

    void deliberate_clashes(int k) {
        // 1. A ballast pipe routed through the web of frame k on the port side.
        {
            const double x = frame_x(k);
            const double f = side_pipe_fraction(x);
            const Vec3 c = hull_.at(x, f, 164.0, 0, +1);
            MeshBuilder m;
            m.cylinder_x(x - 300.0, x + 300.0, c[1], c[2], 40.0, detail_.pipe_segments);
            ObjectSpec spec;
            spec.name = "Balast borusu posta geçişi FR" + std::to_string(frame_number(k));
            spec.layer = kBallast;
            spec.geometry = "extrusion";
            spec.user_strings = {{"Sistem", "Balast"}, {"Çap", "DN80"}};
            const auto& pipe = add(std::move(spec), std::move(m));
            result_.clashes.push_back({ExpectedClash::Kind::Penetration, frames_.at({k, +1}), pipe.id,
                                       "Tekne::Postalar", "Boru::Balast", 0.0,
                                       "boru posta gövdesinden geçiyor"});
        }
        // 2. A foundation bracket standing 0.5 mm above the inner bottom: a contact.
        {
            const double x = frame_x(k + 1) + 200.0;
            const double y = -0.125 * hull_.breadth;
            const double z = inner_bottom_ + 0.5;
            MeshBuilder m;
            m.prism_x(x, x + 12.0, {{{y, z}, {y + 300.0, z}, {y, z + 300.0}}});
            ObjectSpec spec;
            spec.name = "Temel braketi";
            spec.layer = kFoundations;
            spec.user_strings = {{"Kalınlık", "12 mm"}};
            const auto& b = add(std::move(spec), std::move(m));
            result_.clashes.push_back({ExpectedClash::Kind::Contact, inner_bottom_plates_.at({k + 1, -1}), b.id,
                                       "Tekne::Güverteler", "Donatım::Temeller", 0.5,
                                       "braket iç dip sacına değiyor"});
        }
        // 3. A fire pump 30 mm from the fire main: a clearance violation for clearances above 30 mm.
        {
            const double x = frame_x(k + 2) + 100.0;
            const double y = -0.25 * hull_.breadth + kPipeRadius + 30.0;
            const double z = inner_bottom_ + kEquipmentGap;
            MeshBuilder m;
            m.box({x, y, z}, {x + 500.0, y + 700.0, z + 900.0});
            ObjectSpec spec;
            spec.name = "Yangın pompası";
            spec.instance_name = "YP-1";
            spec.instance_path = "Pompalar/YP-1";
            spec.layer = kPumps;
            spec.geometry = "mesh";
            spec.user_strings = {{"Etiket", "YP-1"}};
            const auto& p = add(std::move(spec), std::move(m));
            result_.clashes.push_back({ExpectedClash::Kind::Clearance, fire_main(k + 2), p.id, "Boru::Yangın",
                                       "Donatım::Pompalar", 30.0, "pompa yangın borusuna 30 mm yakın"});
        }
        // Objects the clash program skips: a cover without a mesh and an approximate SubD hood.
        {
            ObjectSpec spec;
            spec.name = "Pano kapağı";
            spec.layer = kPanels;
            spec.geometry = "brep";
            spec.has_mesh = false;
            writer_->add(spec);
        }
        {
            const double x = frame_x(k + 3) + 100.0;
            MeshBuilder m;
            m.box({x, 0.125 * hull_.breadth - 300.0, second_deck_ + kEquipmentGap},
                  {x + 600.0, 0.125 * hull_.breadth + 300.0, second_deck_ + kEquipmentGap + 600.0});
            ObjectSpec spec;
            spec.name = "Havalandırma kaportası";
            spec.layer = kOutfit;
            spec.geometry = "subd";
            spec.mesh_source = "subd_control_net";
            add(std::move(spec), std::move(m));
        }
    }

    // Four equipment feet per side of bay i, near the centre line between the frames, where no other
    // part stands: 3 to 7 mm above the inner bottom, so each is closer than 10 mm to its plate.
    void dense_feet(int i) {
        for (int side : {+1, -1}) {
            for (int n = 0; n < kFeetPerBay / 2; ++n) {
                const double gap = 3.0 + double((i + n) % 5);
                const double x = frame_x(i) + 120.0 + 140.0 * n;
                const double y0 = side * 0.03 * hull_.breadth;
                const double y1 = y0 + side * 150.0;
                const double z = inner_bottom_ + gap;
                MeshBuilder m;
                m.box({x, std::min(y0, y1), z}, {x + 100.0, std::max(y0, y1), z + 150.0});
                ObjectSpec spec;
                spec.name = "Cihaz ayağı " + bay_name(i) + " " + side_name(side) + " " + std::to_string(n + 1);
                spec.layer = kFoundations;
                spec.geometry = "mesh";
                const auto& foot = add(std::move(spec), std::move(m));
                result_.clashes.push_back({ExpectedClash::Kind::Clearance, inner_bottom_plates_.at({i, side}),
                                           foot.id, "Tekne::Güverteler", "Donatım::Temeller", gap,
                                           "cihaz ayağı iç dip sacına " + std::to_string(int(gap)) + " mm yakın"});
            }
        }
    }

    // Ducts across the bay between x0 and x1, spaced evenly about the centre line and clear of the
    // brackets at the side.
    int duct_count(double x0, double x1) const {
        const double half = std::min(hull_.half_breadth(x0), hull_.half_breadth(x1)) - kDuctSideMargin;
        return std::max(0, static_cast<int>(std::floor(2.0 * half / kDuctSpacing)));
    }

    // Ventilation ducts under the main deck, each with a cooling pipe just below it.
    void ducts(int i) {
        const double x0 = frame_x(i) + 100.0;
        const double x1 = frame_x(i + 1) - 100.0;
        const int n = duct_count(x0, x1);
        const double top = hull_.depth - kDuctBelowDeck;  // the cambered deck is lowest at the side
        const double bottom = top - kDuctHeight;
        for (int j = 0; j < n; ++j) {
            const double y = (j - 0.5 * (n - 1)) * kDuctSpacing;
            const std::string place = bay_name(i) + " K" + std::to_string(j + 1);
            MeshBuilder duct;
            duct.box({x0, y - kDuctHalfWidth, bottom}, {x1, y + kDuctHalfWidth, top});
            ObjectSpec spec;
            spec.name = "Havalandırma kanalı " + place;
            spec.layer = kVentilation;
            spec.geometry = "extrusion";
            spec.color = {150, 190, 200, 255};
            spec.user_strings = {{"Sistem", "Havalandırma"}, {"Ölçü", "600x300"}};
            const Uuid duct_id = add(std::move(spec), std::move(duct)).id;

            // Twelve segments put a vertex line on the top of the pipe, so the gap is exact.
            const double gap = designed_gap(dense_pairs_++);
            MeshBuilder pipe;
            pipe.cylinder_x(x0 + 50.0, x1 - 50.0, y, bottom - gap - kCoolingRadius, kCoolingRadius, 12);
            ObjectSpec pipe_spec;
            pipe_spec.name = "Soğutma borusu " + place;
            pipe_spec.layer = kCooling;
            pipe_spec.geometry = "extrusion";
            pipe_spec.color = {80, 190, 220, 255};
            pipe_spec.user_strings = {{"Sistem", "Soğutma"}, {"Çap", "DN80"}};
            const Uuid pipe_id = add(std::move(pipe_spec), std::move(pipe)).id;
            result_.clashes.push_back({ExpectedClash::Kind::Clearance, pipe_id, duct_id, "Boru::Soğutma",
                                       "Havalandırma", gap, "soğutma borusu kanalın hemen altında"});
        }
    }

    // Girth fractions on the vertical side, midway between two stiffeners, where a junction box stays
    // clear of the bilge, the decks and the brackets under them.
    std::vector<double> web_box_fractions(double x) const {
        std::vector<double> fractions;
        for (int s = 0; s < strakes_; ++s) {
            const double f = (s + 0.5) / strakes_;
            const double z = hull_.at(x, f, 0, 0, +1)[2];
            if (z < hull_.bilge_radius + 2.0 * kBoxSize || z > hull_.depth - kBoxDeckClear) continue;
            if (std::abs(z - inner_bottom_) < kBoxDeckClear || std::abs(z - second_deck_) < kBoxDeckClear) continue;
            fractions.push_back(f);
        }
        return fractions;
    }

    // Junction boxes in front of the fore face of frame i's web, each a designed few millimetres from it.
    void web_boxes(int i, int side) {
        const double x = frame_x(i);
        const Uuid frame = frames_.at({i, side});
        for (const double f : web_box_fractions(x)) {
            const double z = hull_.at(x, f, 0, 0, side)[2];
            const double gap = designed_gap(dense_pairs_++);
            const double near = x + 6.0 + gap;
            const double far = near + kBoxSize;
            // Inside the web's depth wherever the hull narrows along the box.
            const double shell =
                std::min({hull_.half_breadth(x + 6.0), hull_.half_breadth(near), hull_.half_breadth(far)});
            const double inner = shell - kBoxInner - 60.0;
            const double outer = shell - kBoxInner;
            MeshBuilder m;
            m.box({near, side > 0 ? inner : -outer, z - 0.5 * kBoxSize},
                  {far, side > 0 ? outer : -inner, z + 0.5 * kBoxSize});
            ObjectSpec spec;
            spec.name = "Buat kutusu FR" + std::to_string(frame_number(i)) + " " + side_name(side) + " " +
                        std::to_string(++junction_boxes_);
            spec.layer = kJunctionBoxes;
            spec.geometry = "mesh";
            spec.color = {220, 120, 40, 255};
            spec.user_strings = {{"Etiket", "JB-" + std::to_string(junction_boxes_)}, {"Gerilim", "24 V"}};
            const Uuid box = add(std::move(spec), std::move(m)).id;
            result_.clashes.push_back({ExpectedClash::Kind::Clearance, frame, box, "Tekne::Postalar",
                                       "Donatım::Buat kutuları", gap, "buat kutusu posta gövdesine yakın"});
        }
    }

    Uuid fire_main(int bay) const {
        const int start = bay - bay % 2;
        const std::string name = "Yangın borusu " + bay_name(start);
        for (const WrittenObject& w : writer_->objects()) {
            if (w.name == name) return w.id;
        }
        throw std::logic_error("fire main missing");
    }

    ShipOptions options_;
    Detail detail_;
    int strakes_ = 1;
    int bays_ = 4;
    Hull hull_{};
    double inner_bottom_ = 0, second_deck_ = 0, camber_ = 0;
    int pumps_ = 0, panels_ = 0, junction_boxes_ = 0;
    std::uint64_t dense_pairs_ = 0;  // duct and web-box pairs laid out so far; picks the next designed gap
    std::map<std::string, int> part_numbers_;  // position numbers given so far, per panel
    std::unique_ptr<PackageWriter> writer_;
    ShipPackage result_;
    std::map<std::pair<int, int>, Uuid> frames_;
    std::map<std::pair<int, int>, Uuid> inner_bottom_plates_;
};

}  // namespace

ShipPackage writeShipPackage(const std::filesystem::path& folder, const ShipOptions& options) {
    ShipBuilder builder(folder, options);
    return builder.build();
}

}  // namespace kv::shipgen
