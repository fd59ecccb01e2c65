// The viewer's shell expansion: stations chosen along the selected plates, one section query per
// station with the user's cuts set aside, the layout of the plates, and the drawing with its frame
// guides shown on the section drawing page behind a progress dialog.
#include <l10n/tr.h>
#include <section_drawing_page/section_drawing_page.h>
#include <shell_expansion/shell_expansion.h>
#include <worker/worker_task.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "detached_task.h"
#include "main/progress_dialog.h"
#include "main/viewer_screen_state.h"

namespace qv {

namespace {

using namespace std::chrono_literals;

// Parts not longer than this along the ship count as crossing the plates (frames); a selection not
// longer than this has nothing to unfold.
constexpr double kShortPartMm = 60;
// How far around the plates' box a crossing part may lie.
constexpr double kCrossingReachMm = 50;
// Stations sit this far inside the plates' ends, and are at least this far apart.
constexpr double kStationInsetMm = 1;
// Regular stations: one per sixtieth of the plates' length, within these bounds.
constexpr double kMinStepMm = 100;
constexpr double kMaxStepMm = 500;
constexpr double kStepsPerLength = 60;
constexpr std::size_t kMaxStations = 300;
// More frame guides than this would only blacken the drawing.
constexpr std::size_t kMaxGuides = 400;

struct Box {
    Vec3 min{};
    Vec3 max{};
};

bool finite(const Box& box) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(box.min[i]) || !std::isfinite(box.max[i])) return false;
    return true;
}

// A part box of a package (package millimetres) in world millimetres, as the viewer places the
// model: through the package's scene position plus the model's translation, then from the origin.
Box worldBox(const ModelPackage& package, const Vec3& translation, const Vec3& origin, const PartBox& part) {
    const auto world = [&](const std::array<double, 3>& pointMm) {
        const Vec3 scene = package.toScene(pointMm);
        Vec3 out{};
        for (int i = 0; i < 3; ++i) out[i] = (scene[i] + translation[i]) * 1000.0 + origin[i];
        return out;
    };
    const Vec3 a = world(part.min), b = world(part.max);
    Box box;
    for (int i = 0; i < 3; ++i) {
        box.min[i] = std::min(a[i], b[i]);
        box.max[i] = std::max(a[i], b[i]);
    }
    return box;
}

// The stations queried: candidates inside the plates' span on the station axis, sorted, each at
// least 1 mm beyond the last kept one, thinned to at most kMaxStations by keeping every h-th.
std::vector<double> chooseStations(std::vector<double> candidates, double minMm, double maxMm) {
    const double step = std::clamp((maxMm - minMm) / kStepsPerLength, kMinStepMm, kMaxStepMm);
    for (int i = 0;; ++i) {
        const double at = minMm + kStationInsetMm + i * step;
        if (!(at < maxMm)) break;
        candidates.push_back(at);
    }
    std::sort(candidates.begin(), candidates.end());
    std::vector<double> kept;
    for (const double at : candidates) {
        if (at < minMm || at > maxMm) continue;
        if (!kept.empty() && at < kept.back() + kStationInsetMm) continue;
        kept.push_back(at);
    }
    if (kept.size() <= kMaxStations) return kept;
    const std::size_t every = (kept.size() + kMaxStations - 1) / kMaxStations;
    std::vector<double> thinned;
    for (std::size_t i = 0; i < kept.size(); i += every) thinned.push_back(kept[i]);
    return thinned;
}

// Six numbers in metres per line (station axis: horizontal, Z: girth, across: 0) and its id.
LineArrays pack(const std::vector<ExpansionLine>& lines, int axis) {
    LineArrays packed;
    packed.segments.reserve(lines.size() * 6);
    packed.ids.reserve(lines.size());
    for (const ExpansionLine& line : lines) {
        std::array<float, 6> six{};
        six[std::size_t(axis)] = float(line.fromAlongMm / 1000);
        six[2] = float(line.fromGirthMm / 1000);
        six[std::size_t(axis) + 3] = float(line.toAlongMm / 1000);
        six[5] = float(line.toGirthMm / 1000);
        packed.segments.insert(packed.segments.end(), six.begin(), six.end());
        packed.ids.push_back(PartId(line.id));
    }
    packed.colors.assign(lines.size(), 0);
    return packed;
}

// "Kaplama açınımı · 2 sac · 41 istasyon · eğri boyu 5230 mm" (translated when shown).
QString expansionTitle(std::size_t plates, int stations, double girthMm) {
    return QStringLiteral("Kaplama açınımı · %1 sac · %2 istasyon · eğri boyu %3 mm")
        .arg(plates)
        .arg(stations)
        .arg(QString::number(std::round(girthMm), 'f', 0));
}

// Puts the user's cuts back when the request leaves early (no answer, a thrown query, the controller
// gone); nothing when the state went away meanwhile. The normal path restores them itself and
// awaits the viewport, then dismisses the guard.
class CutsGuard {
public:
    CutsGuard(ViewerScreenState* state, std::vector<SectionCut> saved)
        : state_(state), saved_(std::move(saved)) {}
    CutsGuard(const CutsGuard&) = delete;
    CutsGuard& operator=(const CutsGuard&) = delete;
    ~CutsGuard() {
        // setSections puts the cuts in force before its first wait, so they are back at once.
        if (armed_ && state_ && !state_->disposed()) detail::runDetached(state_->setSections(saved_));
    }
    void dismiss() { armed_ = false; }

private:
    QPointer<ViewerScreenState> state_;
    std::vector<SectionCut> saved_;
    bool armed_ = true;
};

// What the layout and the drawing build need, plain values for a worker.
struct ExpansionInput {
    std::set<std::int64_t> plates;
    std::set<std::int64_t> crossing;
    std::vector<ExpansionStation> stations;
    std::vector<double> chosen;  // the queried station positions
    std::array<double, 2> insidePoint{};
    double centreU = 0;
    int axis = 0;
    std::optional<BowAxis> drawingBow;
    BowAxis bow = BowAxis::plusX;
    std::optional<ShipReference> reference;
};

std::shared_ptr<const SectionDrawing> buildExpansion(ExpansionInput in) {
    const std::size_t plateCount = in.plates.size();
    const std::optional<ShellExpansion> expansion =
        ShellExpansion::build(in.insidePoint, in.plates, std::move(in.stations), in.crossing, in.centreU);
    if (!expansion) return nullptr;
    const int across = 1 - in.axis;

    SectionBuildArgs args;
    args.bowAxis = in.drawingBow;
    args.section = std::make_shared<const LineArrays>(pack(expansion->outlines, in.axis));
    args.viewLines = std::make_shared<const LineArrays>(pack(expansion->marks, in.axis));
    args.normal = {0, 0, 0};
    args.normal[std::size_t(across)] = 1;
    args.title = expansionTitle(plateCount, expansion->stationCount, expansion->girthMm);
    args.touching = false;
    args.single = false;
    auto drawing = std::make_shared<SectionDrawing>(SectionDrawing::build(std::move(args)));

    if (in.reference && !in.chosen.empty()) {
        // The along-ship component of the station axis (±1 for the four bow directions).
        const double c = direction(in.bow)[std::size_t(in.axis)];
        const std::optional<FrameAt> first = in.reference->frameAt(in.chosen.front() * c);
        const std::optional<FrameAt> last = in.reference->frameAt(in.chosen.back() * c);
        // The drawing's horizontal axis may run toward decreasing station coordinates.
        const double sign = drawing->frame().h[std::size_t(in.axis)] < 0 ? -1.0 : 1.0;
        std::vector<DrawingGuide> guides;
        bool tooMany = false;
        if (first && last && c != 0) {
            const int from = std::min(first->frame, last->frame) - 1;
            const int to = std::max(first->frame, last->frame) + 1;
            for (int n = from; n <= to && !tooMany; ++n) {
                const std::optional<double> laid = expansion->alongOf(in.reference->frameMm(n) / c);
                if (!laid) continue;
                guides.push_back(
                    DrawingGuide{true, sign * *laid, QStringLiteral("FR ") + QString::number(n), false});
                tooMany = guides.size() > kMaxGuides;
            }
        }
        if (!tooMany) drawing->setGuides(std::move(guides));
    }
    return drawing;
}

// The part names and info rows of the expansion's page.
SectionDrawingCallbacks expansionCallbacks(QPointer<ViewerScreenState> self) {
    // The expansion's page gets part names and the info rows of a part alone, nothing else: there is
    // no plane to step, no cut, no source part.
    SectionDrawingCallbacks callbacks;
    callbacks.nameOf = [self](PartId id) -> std::optional<QString> {
        if (!self) return std::nullopt;
        return self->drawingNameOf(SceneId(id));
    };
    callbacks.infoOf = [self](PartId id, std::vector<PartId>) -> QCoro::Task<std::vector<DrawingInfoRow>> {
        if (!self) co_return std::vector<DrawingInfoRow>();
        QCoro::Task<std::vector<DrawingInfoRow>> asking = self->drawingInfoOf(SceneId(id));
        co_return co_await std::move(asking);
    };
    return callbacks;
}

}  // namespace

QCoro::Task<std::shared_ptr<const SectionDrawing>> ViewerScreenState::shellExpansion(
    QSet<SceneId> ids, std::function<void(double)> progress) {
    using Drawing = std::shared_ptr<const SectionDrawing>;
    QPointer<ViewerScreenState> self(this);
    QPointer<QuorVanelViewportController> controller = controller_;
    const std::optional<Vec3> origin = openScene_.origin();
    const std::shared_ptr<SceneModel> active = activeModel_;
    if (!alive() || !controller || !origin || !active || ids.isEmpty()) co_return Drawing();

    // Stations along X when the bow points mostly along X, else along Y.
    const BowAxis bow = orientationOf(*active).bow().value_or(BowAxis::plusX);
    const int axis = std::abs(direction(bow)[0]) > 0.5 ? 0 : 1;
    const int across = 1 - axis;

    // Every shown part's box in world millimetres, from the part boxes kept per package (one read of
    // the objects file per package, not a record per part).
    std::vector<std::pair<SceneId, Box>> parts;
    const std::vector<std::shared_ptr<SceneModel>> models = openScene_.models();
    for (const std::shared_ptr<SceneModel>& model : models) {
        const SceneId idBase = model->idBase();
        const Vec3 translation = model->translation();
        std::shared_ptr<ModelPackage> package = model->package();
        QCoro::Task<std::shared_ptr<const std::vector<PartBox>>> reading = boxesOf(package);
        const std::shared_ptr<const std::vector<PartBox>> boxes = co_await std::move(reading);
        if (!self || !alive()) co_return Drawing();
        parts.reserve(parts.size() + boxes->size());
        for (const PartBox& part : *boxes) {
            const Box box = worldBox(*package, translation, *origin, part);
            if (finite(box)) parts.emplace_back(idBase + part.id, box);
        }
    }

    // The plates' union box and their ends as candidates.
    std::optional<Box> plates;
    std::vector<double> candidates;
    for (const auto& [id, box] : parts) {
        if (!ids.contains(id)) continue;
        if (!plates) {
            plates = box;
        } else {
            for (int i = 0; i < 3; ++i) {
                plates->min[i] = std::min(plates->min[i], box.min[i]);
                plates->max[i] = std::max(plates->max[i], box.max[i]);
            }
        }
        candidates.push_back(box.min[axis] + kStationInsetMm);
        candidates.push_back(box.max[axis] - kStationInsetMm);
    }
    if (!plates || !(plates->max[axis] - plates->min[axis] > kShortPartMm)) co_return Drawing();
    const Box span = *plates;

    // Crossing parts: short shown parts around the plates.
    std::set<std::int64_t> crossing;
    const std::vector<SceneId> shown = visibleIds_;
    for (const auto& [id, box] : parts) {
        if (ids.contains(id) || !std::binary_search(shown.begin(), shown.end(), id)) continue;
        if (box.max[axis] - box.min[axis] > kShortPartMm) continue;
        bool near = true;
        for (int i = 0; i < 3 && near; ++i)
            near =
                box.min[i] <= span.max[i] + kCrossingReachMm && box.max[i] >= span.min[i] - kCrossingReachMm;
        if (!near) continue;
        crossing.insert(id);
        candidates.push_back((box.min[axis] + box.max[axis]) / 2);
    }
    const std::vector<double> chosen = chooseStations(std::move(candidates), span.min[axis], span.max[axis]);

    // The user's cuts would clip the section lines: set aside while the stations are queried.
    const std::vector<SectionCut> saved = sections_;
    CutsGuard guard(this, saved);
    if (!saved.empty()) {
        QCoro::Task<> clearing = setSections({});
        co_await std::move(clearing);
        if (!self || !alive()) co_return Drawing();
    }
    std::vector<ExpansionStation> stations;
    for (std::size_t j = 0; j < chosen.size(); ++j) {
        if (!controller) co_return Drawing();
        const SectionCut cut(axis, chosen[j]);
        QCoro::Task<std::optional<SectionLines>> asking = controller->sectionLines(cut.plane(*origin));
        const std::optional<SectionLines> lines = co_await std::move(asking);
        if (!self || !alive()) co_return Drawing();
        if (progress) progress(double(j + 1) / double(chosen.size()));
        if (!lines) continue;
        ExpansionStation station;
        station.atMm = chosen[j];
        const std::size_t count = std::min(lines->segments.size() / 6, lines->ids.size());
        station.segments.reserve(count * 4);
        for (std::size_t s = 0; s < count; ++s) {
            const float* six = &lines->segments[s * 6];
            station.segments.push_back(double(six[across]) * 1000 + (*origin)[across]);
            station.segments.push_back(double(six[2]) * 1000 + (*origin)[2]);
            station.segments.push_back(double(six[3 + across]) * 1000 + (*origin)[across]);
            station.segments.push_back(double(six[5]) * 1000 + (*origin)[2]);
        }
        station.ids.assign(lines->ids.begin(), lines->ids.begin() + std::ptrdiff_t(count));
        stations.push_back(std::move(station));
    }
    guard.dismiss();
    if (!saved.empty()) {
        QCoro::Task<> restoring = setSections(saved);
        co_await std::move(restoring);
        if (!self || !alive()) co_return Drawing();
    }

    ExpansionInput input;
    input.plates = std::set<std::int64_t>(ids.begin(), ids.end());
    input.crossing = std::move(crossing);
    input.stations = std::move(stations);
    input.chosen = chosen;
    input.axis = axis;
    input.bow = bow;
    input.reference = activeReference();
    input.drawingBow = orientationKnown() ? orientationOf(*active).bow() : std::nullopt;
    // The centre line on the across axis, and the inside point of stations that cut only the plates.
    if (input.reference) {
        Vec3 unit{0, 0, 0};
        unit[std::size_t(across)] = 1;
        input.centreU = input.reference->centreMm / ShipReference::alongAndSide(unit, bow).side;
    }
    const std::optional<BoundsMm> scene = openScene_.boundsMm();
    const double middleZ = scene ? (scene->min[2] + scene->max[2]) / 2 : (span.min[2] + span.max[2]) / 2;
    input.insidePoint = {input.centreU, middleZ};

    // The layout and the drawing's analysis of some hundred thousand lines: off the UI thread.
    std::function<Drawing()> building = [input = std::move(input)]() mutable {
        return buildExpansion(std::move(input));
    };
    Drawing drawing = co_await workerTask(std::move(building));
    if (!self || !alive()) co_return Drawing();
    co_return drawing;
}

QCoro::Task<> ViewerScreenState::openShellExpansion(QSet<SceneId> ids) {
    QPointer<ViewerScreenState> self(this);
    if (!alive()) co_return;
    auto progress = std::make_shared<ProgressValue>();
    // Closed when this frame ends, also when the request throws.
    std::shared_ptr<void> dialog;
    if (services_.showProgress)
        dialog = services_.showProgress(QStringLiteral("expansion-progress"),
                                        qv::tr("Kaplama açınımı hazırlanıyor"), progress);
    QCoro::Task<std::shared_ptr<const SectionDrawing>> making =
        shellExpansion(std::move(ids), [progress](double fraction) { progress->setValue(fraction); });
    std::shared_ptr<const SectionDrawing> drawing = co_await std::move(making);
    dialog.reset();
    if (!self || !alive()) co_return;

    if (!drawing || drawing->lines().empty()) {
        if (services_.showMessage)
            services_.showMessage(qv::tr("Açınım çıkarılamadı: seçilen parça gemi boyunca kesilemedi."), 4s);
        co_return;
    }
    if (!services_.navigator) co_return;
    auto page = std::make_unique<SectionDrawingPage>(drawing, std::nullopt, expansionCallbacks(self));
    std::shared_ptr<ViewerNavigator> navigator = services_.navigator;
    QCoro::Task<> showing = navigator->showPage(std::move(page));
    co_await std::move(showing);
}

}  // namespace qv
