// The numbered geometric queries of the viewport: each packs its numbers into one flat list of
// doubles and decodes the flat reply.
#include "viewport/quorvanel_viewport_controller.h"

namespace qv {

// Query kind 1 takes the pixel position and the search radius.
QCoro::Task<std::optional<SnapPoint>> QuorVanelViewportController::snapAt(int x, int y, double radius) {
    std::vector<double> values{double(x), double(y), radius};
    co_return decode::snap(co_await query(1, std::move(values)));
}

QCoro::Task<std::vector<std::optional<ScreenPoint>>> QuorVanelViewportController::project(std::vector<Vec3d> points) {
    // No points means no call and an empty result.
    if (points.empty()) co_return {};
    std::vector<double> values;
    values.reserve(points.size() * 3);
    for (const Vec3d& p : points) values.insert(values.end(), p.begin(), p.end());
    // The point count is passed so the decoder knows how many results to expect from the flat
    // reply.
    co_return decode::projected(co_await query(2, std::move(values)), points.size());
}

QCoro::Task<std::optional<ObjectDistance>> QuorVanelViewportController::objectDistance(std::int64_t a,
                                                                                       std::int64_t b) {
    std::vector<double> values{double(a), double(b)};
    co_return decode::objectDistance(co_await query(3, std::move(values)));
}

QCoro::Task<std::optional<FaceOutline>> QuorVanelViewportController::faceOutlineAt(int x, int y) {
    std::vector<double> values{double(x), double(y)};
    co_return decode::faceOutline(co_await query(4, std::move(values)));
}

QCoro::Task<std::vector<std::vector<ScreenPoint>>> QuorVanelViewportController::projectLoops(
    std::vector<std::vector<Vec3d>> polylines, std::vector<bool> closed) {
    // An empty set of polylines returns without a call.
    if (polylines.empty()) co_return {};
    // Sized once: an overlay sends tens of thousands of points at every camera step.
    std::size_t points = 0;
    for (const auto& polyline : polylines) points += polyline.size();
    std::vector<double> values;
    // One count, a size and closed flag per polyline, then three coordinates per point.
    values.reserve(1 + 2 * polylines.size() + 3 * points);
    // Layout example: polylines of 3 and 2 points, the first closed, give 2, 3, 1, 2, 0 and then
    // 15 coordinates, 20 values in all.
    values.push_back(double(polylines.size()));
    for (std::size_t i = 0; i < polylines.size(); ++i) {
        values.push_back(double(polylines[i].size()));
        // Entries missing from closed count as open.
        values.push_back(i < closed.size() && closed[i] ? 1 : 0);
    }
    for (const auto& polyline : polylines)
        for (const Vec3d& p : polyline) {
            values.push_back(p[0]);
            values.push_back(p[1]);
            values.push_back(p[2]);
        }
    co_return decode::projectedLoops(co_await query(5, std::move(values)), polylines.size());
}

QCoro::Task<std::optional<CameraPose>> QuorVanelViewportController::cameraPose() {
    // Kind 7 with no values reads the pose; with six values (setCameraPose) it sets it.
    co_return decode::cameraPose(co_await query(7, std::vector<double>()));
}

// Follows the same order as camera: the query is sent, then the revision rises and any transition
// is followed, then the reply is awaited.
QCoro::Task<> QuorVanelViewportController::setCameraPose(CameraPose pose) {
    std::vector<double> values{pose.target[0], pose.target[1], pose.target[2], pose.distance, pose.yaw, pose.pitch};
    auto call = query(7, std::move(values));
    raiseRevision();
    followTransition();
    co_await std::move(call);
}

QCoro::Task<std::optional<SectionLines>> QuorVanelViewportController::sectionLines(std::array<double, 4> plane) {
    // Kind 9 takes just the four plane values.
    std::vector<double> values(plane.begin(), plane.end());
    co_return decode::lines(co_await query(9, std::move(values)));
}

QCoro::Task<std::optional<SectionLines>> QuorVanelViewportController::sightLines(std::array<double, 4> plane,
                                                                                 std::vector<std::int64_t> ids,
                                                                                 double a, double b, double c,
                                                                                 double d) {
    // Layout: four plane values, then the four band values, then every object id.
    std::vector<double> values{plane.begin(), plane.end()};
    for (double band : {a, b, c, d}) values.push_back(band);
    for (std::int64_t id : ids) values.push_back(double(id));
    co_return decode::lines(co_await query(12, std::move(values)));
}

QCoro::Task<std::optional<ObjectNormal>> QuorVanelViewportController::objectNormal(std::int64_t id) {
    std::vector<double> values{double(id)};
    co_return decode::objectNormal(co_await query(11, std::move(values)));
}

QCoro::Task<std::optional<ClearView>> QuorVanelViewportController::clearView(std::vector<std::int64_t> ids,
                                                                             double yaw, double pitch,
                                                                             double radius) {
    // Layout: yaw, pitch and radius, then every object id.
    std::vector<double> values{yaw, pitch, radius};
    for (std::int64_t id : ids) values.push_back(double(id));
    co_return decode::clearView(co_await query(13, std::move(values)));
}

}  // namespace qv
