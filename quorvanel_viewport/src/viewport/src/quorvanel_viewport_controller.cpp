/*
 * Drives one plug-in viewport over a ViewportChannel: create asks the plug-in for a texture, and
 * most later calls go through invoke, which stamps that texture id on the arguments and sends
 * nothing once the viewport is disposed. Camera-changing calls go through camera, which sends the
 * call, raises cameraRevision at once and, while a transition time is set, keeps raising it from a
 * follow timer until the transition's end plus a grace period. The selection (primaryId_ and
 * highlighted_) is kept here and pushed to the plug-in as per-object highlight switches.
 * Coroutines that touch members after a suspension first check a QPointer to this object.
 */
#include "viewport/quorvanel_viewport_controller.h"

#include "report_failure.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace qv {

using detail::reportFailure;

using embedding::EncodableList;
using embedding::EncodableMap;
using embedding::EncodableValue;

namespace {

// About thirty revision bumps a second while a camera transition is being followed.
constexpr auto kFollowTick = std::chrono::milliseconds(33);
// The follow timer keeps ticking a little past the transition's planned end, so overlays catch the
// final frame.
constexpr auto kFollowGrace = std::chrono::milliseconds(150);

// Argument and reply maps are keyed by string EncodableValues.
EncodableValue key(const char* name) { return EncodableValue(std::string(name)); }

// A reply member of the required kind, or a "bad_reply" error naming it.
template <typename T>
T required(const EncodableValue& reply, const char* name, const char* call) {
    // Any failure (missing member or wrong kind) ends in the same bad_reply error, so callers can
    // rely on the returned value.
    const EncodableValue* value = reply.Find(name);
    if (value) {
        // Integers are read through IntegerValue instead of an exact variant match.
        if constexpr (std::is_same_v<T, std::int64_t>) {
            if (auto integer = value->IntegerValue()) return *integer;
        } else if (auto typed = std::get_if<T>(value)) {
            return *typed;
        }
    }
    throw ViewportCallError("bad_reply", std::string(call) + " reply lacks \"" + name + "\" of the expected kind");
}


// Highlight sets are plain vectors kept in insertion order, so membership is a linear scan.
bool contains(const std::vector<std::int64_t>& set, std::int64_t id) {
    return std::find(set.begin(), set.end(), id) != set.end();
}

}  // namespace

QCoro::Task<std::unique_ptr<QuorVanelViewportController>> QuorVanelViewportController::create(
    std::shared_ptr<ViewportChannel> channel, int width, int height, Clock clock) {
    EncodableMap arguments{{key("width"), encodeInteger(width)}, {key("height"), encodeInteger(height)}};
    // Throws from here if the plug-in fails the call; no controller exists until both reply
    // members pass required.
    const EncodableValue reply = co_await channel->invoke("create", std::move(arguments));
    const auto textureId = required<std::int64_t>(reply, "textureId", "create");
    const auto backend = required<std::string>(reply, "backend", "create");
    // Without an injected clock the steady clock is used, which also drives followEnd_.
    if (!clock) clock = [] { return std::chrono::steady_clock::now(); };
    co_return std::unique_ptr<QuorVanelViewportController>(new QuorVanelViewportController(
        std::move(channel), textureId, QString::fromStdString(backend), std::move(clock)));
}

QuorVanelViewportController::QuorVanelViewportController(std::shared_ptr<ViewportChannel> channel,
                                                         std::int64_t textureId, QString backend, Clock clock)
    : channel_(std::move(channel)), textureId_(textureId), backend_(std::move(backend)), clock_(std::move(clock)) {
    // The timer is only configured here; followTransition starts it and the tick below stops it.
    followTimer_.setInterval(kFollowTick);
    connect(&followTimer_, &QTimer::timeout, this, [this] {
        // A tick after dispose stops the timer instead of bumping the revision.
        if (disposed_) {
            followTimer_.stop();
            return;
        }
        raiseRevision();
        // The check comes after the bump, so the last revision is raised on the first tick past
        // followEnd_.
        if (clock_() > followEnd_) followTimer_.stop();
    });
}

QuorVanelViewportController::~QuorVanelViewportController() = default;

// --- The four operations every call goes through ---

QCoro::Task<EncodableValue> QuorVanelViewportController::invoke(std::string method, EncodableMap arguments) {
    // After dispose every call through here resolves to a null value without reaching the channel.
    if (disposed_) co_return EncodableValue();
    arguments[key("textureId")] = encodeInteger(textureId_);
    co_return co_await channel_->invoke(std::move(method), std::move(arguments));
}

// The revision is raised before the reply arrives, so observers re-read the camera right away
// instead of after the round trip.
QCoro::Task<> QuorVanelViewportController::camera(std::string method, EncodableMap arguments) {
    auto call = invoke(std::move(method), std::move(arguments));  // sent now
    raiseRevision();
    followTransition();
    co_await std::move(call);
}

// Packs the operation number and three numeric operands into one cameraOp call, so it counts as a
// camera change.
QCoro::Task<> QuorVanelViewportController::op(int op, double a, double b, double c) {
    return camera("cameraOp", {{key("op"), encodeInteger(op)}, {key("a"), a}, {key("b"), b}, {key("c"), c}});
}

QCoro::Task<std::vector<double>> QuorVanelViewportController::query(int kind, std::vector<double> values) {
    // Arguments are built as named values: GCC 12 miscompiles braced initialiser lists inside
    // co_await expressions ("array used as initializer"), and a list would copy the values.
    EncodableMap arguments;
    arguments.emplace(key("kind"), encodeInteger(kind));
    arguments.emplace(key("args"), EncodableValue(std::move(values)));
    EncodableValue reply = co_await invoke("query", std::move(arguments));
    // A reply that already is a double list is handed over unchanged.
    if (auto doubles = std::get_if<std::vector<double>>(&reply)) co_return std::move(*doubles);
    // Other list shapes are converted element by element; list members that are neither double nor
    // integer become NaN, keeping positions aligned. Any other reply, such as the null value after
    // dispose, gives an empty vector.
    std::vector<double> converted;
    if (auto list = std::get_if<EncodableList>(&reply)) {
        for (const EncodableValue& v : *list) {
            if (auto d = std::get_if<double>(&v)) converted.push_back(*d);
            else if (auto i = v.IntegerValue()) converted.push_back(double(*i));
            else converted.push_back(std::nan(""));
        }
    } else if (auto ints = std::get_if<std::vector<std::int32_t>>(&reply)) {
        converted.assign(ints->begin(), ints->end());
    } else if (auto longs = std::get_if<std::vector<std::int64_t>>(&reply)) {
        for (std::int64_t v : *longs) converted.push_back(double(v));
    }
    co_return converted;
}

void QuorVanelViewportController::raiseRevision() {
    ++cameraRevision_;
    emit cameraRevisionChanged();
}

void QuorVanelViewportController::followTransition() {
    // The negated test also rejects NaN; a zero transition means camera changes are not followed
    // at all.
    if (!(transitionSeconds_ > 0) || disposed_) return;
    // For example, 0.4 s gives now + 400 ms + 150 ms, about seventeen 33 ms ticks. A new camera
    // call restarts the window from its own time.
    followEnd_ = clock_() + std::chrono::milliseconds(std::llround(transitionSeconds_ * 1000)) + kFollowGrace;
    followTimer_.start();
}

// --- Life cycle and camera ---

QCoro::Task<> QuorVanelViewportController::dispose() {
    // A second dispose does nothing.
    if (disposed_) co_return;
    // Set before the call is sent, so any call made meanwhile is already refused by invoke.
    disposed_ = true;
    followTimer_.stop();
    EncodableMap arguments{{key("textureId"), encodeInteger(textureId_)}};
    // Sent straight to the channel because invoke refuses every call once disposed_ is set.
    co_await channel_->invoke("dispose", std::move(arguments));
}

QCoro::Task<> QuorVanelViewportController::resize(int width, int height) {
    // A resize goes through camera so the revision rises and overlays re-project.
    return camera("resize", {{key("width"), encodeInteger(width)}, {key("height"), encodeInteger(height)}});
}

QCoro::Task<> QuorVanelViewportController::orbit(double dx, double dy) {
    return camera("orbit", {{key("dx"), dx}, {key("dy"), dy}});
}

QCoro::Task<> QuorVanelViewportController::pan(double dx, double dy) {
    return camera("pan", {{key("dx"), dx}, {key("dy"), dy}});
}

QCoro::Task<> QuorVanelViewportController::frameAll() { return camera("frameAll"); }

QCoro::Task<> QuorVanelViewportController::setView(double yaw, double pitch) { return op(1, yaw, pitch); }

QCoro::Task<> QuorVanelViewportController::setParallel(bool on) { return op(2, on ? 1 : 0); }

QCoro::Task<> QuorVanelViewportController::setTransition(double seconds) {
    // Non-finite or non-positive values store 0, which turns following off, and a running follow
    // timer is stopped at once.
    transitionSeconds_ = (std::isfinite(seconds) && seconds > 0) ? seconds : 0;
    if (transitionSeconds_ == 0) followTimer_.stop();
    return op(3, seconds);
}

QCoro::Task<> QuorVanelViewportController::zoomAt(double factor, double x, double y) { return op(4, factor, x, y); }

// With no point an empty map is sent.
QCoro::Task<> QuorVanelViewportController::setPivot(std::optional<Vec3d> point) {
    EncodableMap arguments;
    if (point) arguments = {{key("x"), (*point)[0]}, {key("y"), (*point)[1]}, {key("z"), (*point)[2]}};
    return camera("setPivot", std::move(arguments));
}

QCoro::Task<> QuorVanelViewportController::frameSphere(Vec3d centre, double radius) {
    return camera("frameSphere",
                  {{key("x"), centre[0]}, {key("y"), centre[1]}, {key("z"), centre[2]}, {key("radius"), radius}});
}

QCoro::Task<> QuorVanelViewportController::removeObjects(std::int64_t first, std::int64_t count) {
    // Ids first to first + count - 1 count as removed; for first = 10 and count = 3 that is 10, 11
    // and 12. A count of zero or less matches nothing.
    const auto inRange = [&](std::int64_t id) { return id >= first && id - first < count; };
    // Local selection state is pruned before the call so it never names a removed object.
    if (inRange(primaryId_)) primaryId_ = 0;
    std::vector<std::int64_t> kept;
    for (std::int64_t id : highlighted_)
        if (!inRange(id)) kept.push_back(id);
    highlighted_ = std::move(kept);
    return camera("removeObjects", {{key("first"), encodeInteger(first)}, {key("count"), encodeInteger(count)}});
}

// --- Scene content ---

QCoro::Task<> QuorVanelViewportController::setVisible(const std::vector<std::int64_t>& ids, bool visible) {
    // An empty list sends nothing.
    if (ids.empty()) co_return;
    std::vector<std::int32_t> ids32;
    ids32.reserve(ids.size());
    // Each id is sent as a 32-bit integer.
    for (std::int64_t id : ids) ids32.push_back(std::int32_t(id));
    EncodableMap arguments{{key("ids"), std::move(ids32)}, {key("visible"), visible}};
    co_await invoke("setVisible", std::move(arguments));
}

QCoro::Task<> QuorVanelViewportController::setSectionPlanes(const std::vector<std::vector<double>>& planes) {
    // Checked before anything is sent: seven planes, or a plane with three values, throws
    // ViewportArgumentError.
    const bool wellFormed =
        planes.size() <= 6 && std::all_of(planes.begin(), planes.end(), [](const auto& p) { return p.size() == 4; });
    if (!wellFormed) throw ViewportArgumentError("planes", "at most 6 planes of 4 values each");
    std::vector<double> values;
    // Planes are flattened in order, so two planes become eight doubles.
    for (const auto& plane : planes) values.insert(values.end(), plane.begin(), plane.end());
    EncodableMap arguments{{key("planes"), std::move(values)}};
    co_await invoke("setSectionPlanes", std::move(arguments));
}

QCoro::Task<PackageLoadStats> QuorVanelViewportController::loadMeshes(QString path, LoadMeshesOptions options) {
    // A load that does not append replaces the scene, so the old primary and highlighted ids are
    // dropped first.
    if (!options.append) {
        primaryId_ = 0;
        highlighted_.clear();
    }
    // The texture id is added here because this call goes to the channel directly, not through
    // invoke.
    EncodableMap arguments{{key("textureId"), encodeInteger(textureId_)},
                           {key("path"), path.toStdString()},
                           {key("append"), options.append},
                           {key("idBase"), encodeInteger(options.idBase)}};
    if (options.translation) {
        const Vec3d& t = *options.translation;
        arguments[key("translation")] = std::vector<double>{t[0], t[1], t[2]};
    }
    // The controller may be destroyed while the load is awaited; self turns null then.
    QPointer<QuorVanelViewportController> self(this);
    const EncodableValue reply = co_await channel_->invoke("loadPackage", std::move(arguments));
    // The object and triangle counts are only validated; only the load time is returned.
    required<std::int64_t>(reply, "objects", "loadPackage");
    required<std::int64_t>(reply, "triangles", "loadPackage");
    const double loadMs = required<double>(reply, "loadMs", "loadPackage");
    if (self) raiseRevision();  // the plug-in framed the loaded model
    co_return PackageLoadStats{loadMs};
}

QCoro::Task<ViewportStats> QuorVanelViewportController::stats() {
    EncodableMap arguments{{key("textureId"), encodeInteger(textureId_)}};
    const EncodableValue reply = co_await channel_->invoke("stats", std::move(arguments));
    ViewportStats stats;
    stats.frames = required<std::int64_t>(reply, "frames", "stats");
    stats.lastFrameMs = required<double>(reply, "lastFrameMs", "stats");
    required<double>(reply, "averageFrameMs", "stats");
    required<std::int64_t>(reply, "width", "stats");
    required<std::int64_t>(reply, "height", "stats");
    co_return stats;
}

QCoro::Task<std::int64_t> QuorVanelViewportController::setGrid(GridSpec g) {
    // Seventeen values in a fixed order: the extent, height, step, major spacing, first indices,
    // line widths, then two RGB colours.
    std::vector<double> values{g.minX,
                               g.minY,
                               g.maxX,
                               g.maxY,
                               g.z,
                               g.step,
                               double(g.majorEvery),
                               double(g.firstXIndex),
                               double(g.firstYIndex),
                               g.minorWidth,
                               g.majorWidth,
                               0.42, 0.45, 0.5,     // minor line colour
                               0.58, 0.62, 0.68};  // major line colour
    QPointer<QuorVanelViewportController> self(this);
    // Grid setting and grid clearing share query kind 6.
    const std::vector<double> reply = co_await query(6, std::move(values));
    if (self) raiseRevision();
    // The first reply value is the result: 41.7 gives 41, and a value beyond ±9e18 is clamped
    // first so the conversion stays within int64. An empty reply gives 0.
    co_return reply.empty() ? 0 : std::int64_t(std::trunc(std::clamp(reply[0], -9.0e18, 9.0e18)));
}

QCoro::Task<> QuorVanelViewportController::clearGrid() {
    QPointer<QuorVanelViewportController> self(this);
    // Kind 6 with no values clears the grid.
    co_await query(6, std::vector<double>());
    if (self) raiseRevision();
}

// --- Selection ---

QCoro::Task<> QuorVanelViewportController::setHighlights(std::vector<std::int64_t> newSet) {
    // Only differences are sent: going from {3, 5} to {5, 8} sends 3 off and 8 on, and 5 is not
    // touched.
    std::vector<std::pair<std::int64_t, bool>> changes;
    for (std::int64_t id : highlighted_)
        if (!contains(newSet, id)) changes.emplace_back(id, false);
    for (std::int64_t id : newSet)
        if (!contains(highlighted_, id)) changes.emplace_back(id, true);
    // The new set is stored before any reply, so a call made while these are in flight diffs
    // against it.
    highlighted_ = std::move(newSet);

    // Everything is sent first, then waited for together.
    std::vector<QCoro::Task<EncodableValue>> calls;
    // Calls are created, and so sent, in order; awaiting happens only afterwards.
    calls.reserve(changes.size());
    for (const auto& [id, on] : changes) {
        EncodableMap arguments{{key("objectId"), encodeInteger(id)}, {key("on"), on}};
        calls.push_back(invoke("setHighlighted", std::move(arguments)));
    }
    for (auto& call : calls) co_await std::move(call);
}

QCoro::Task<> QuorVanelViewportController::highlightOnly(const std::vector<std::int64_t>& ids) {
    primaryId_ = 0;
    std::vector<std::int64_t> newSet;
    for (std::int64_t id : ids)
        if (id > 0 && !contains(newSet, id)) newSet.push_back(id);
    return setHighlights(std::move(newSet));
}

QCoro::Task<> QuorVanelViewportController::highlightPair(std::int64_t a, std::int64_t b) {
    QPointer<QuorVanelViewportController> self(this);
    // Passing both ids through highlightOnly drops b when it is 0 or equals a.
    std::vector<std::int64_t> pair{a, b};
    co_await highlightOnly(pair);
    // Object b gets the second highlight style (blue instead of orange).
    if (self && b > 0 && b != a) co_await op(5, double(b), 2.0);
}

QCoro::Task<std::int64_t> QuorVanelViewportController::pick(int x, int y) {
    EncodableMap arguments{{key("x"), encodeInteger(x)}, {key("y"), encodeInteger(y)}};
    const EncodableValue reply = co_await invoke("pick", std::move(arguments));
    // A null or non-integer reply, as for a miss or after dispose, counts as no object, 0.
    co_return reply.IntegerValue().value_or(0);
}

QCoro::Task<std::int64_t> QuorVanelViewportController::selectAt(int x, int y, bool add) {
    QPointer<QuorVanelViewportController> self(this);
    const std::int64_t id = co_await pick(x, y);
    // If the controller is gone, the picked id is returned without touching state.
    if (!self) co_return id;
    // After dispose the selection is left alone and the current primary is returned.
    if (disposed_) co_return primaryId_;

    std::vector<std::int64_t> newSet;
    if (add) {
        // Adding with a miss leaves the selection unchanged.
        if (id == 0) co_return 0;
        newSet = highlighted_;
        if (auto it = std::find(newSet.begin(), newSet.end(), id); it != newSet.end()) newSet.erase(it);
        else newSet.push_back(id);
        // A toggled-on id becomes primary; after toggling off, the last remaining id does. With
        // {2, 6} highlighted, add-clicking 6 leaves {2} with primary 2.
        primaryId_ = contains(newSet, id) ? id : (newSet.empty() ? 0 : newSet.back());
    } else {
        primaryId_ = id;
        // A plain click replaces the selection with the hit, or clears it on a miss.
        if (id != 0) newSet.push_back(id);
    }
    // Not awaited: the id is returned at once and a failed highlight update is only logged.
    reportFailure(setHighlights(std::move(newSet)), "highlight update");
    co_return id;
}

QCoro::Task<std::int64_t> QuorVanelViewportController::contextSelectAt(int x, int y) {
    QPointer<QuorVanelViewportController> self(this);
    const std::int64_t id = co_await pick(x, y);
    if (!self) co_return id;
    if (disposed_) co_return primaryId_;
    // Right-clicking an object already in the selection keeps the selection and primary as they
    // are, so a menu can act on the whole set.
    if (id != 0 && contains(highlighted_, id)) co_return id;
    primaryId_ = id;
    std::vector<std::int64_t> newSet;
    if (id != 0) newSet.push_back(id);
    reportFailure(setHighlights(std::move(newSet)), "highlight update");
    co_return id;
}

}  // namespace qv
