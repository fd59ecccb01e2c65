#pragma once

#include "viewport/viewport_channel.h"
#include "viewport/viewport_types.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

// How `loadMeshes` places a mesh file: added to the objects already shown or replacing them, the id
// base added to every record id, and a translation in scene metres.
struct LoadMeshesOptions {
    bool append = false;
    std::int64_t idBase = 0;
    std::optional<Vec3d> translation;
};

// The app's client of one 3D viewport served by the viewport plug-in. It packs every call into the
// map the plug-in expects, keeps the viewport's selection state (highlighted set and primary id),
// raises a camera revision after every call that can move the camera or the grid (and on each tick
// while a timed camera change runs), and makes every call after `dispose` harmless.
//
// Thread: UI thread. Calls reach the plug-in in the order they are made (each is sent before the
// operation first suspends); a caller that needs one call's effect before the next awaits it.
// Errors: a plug-in error completes the operation with ViewportCallError; state changed before the
// call stays changed.
class QuorVanelViewportController : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Creates the viewport (physical pixels) and completes once the plug-in reported it.
    static QCoro::Task<std::unique_ptr<QuorVanelViewportController>> create(std::shared_ptr<ViewportChannel> channel,
                                                                           int width, int height,
                                                                           Clock clock = {});
    ~QuorVanelViewportController() override;

    std::int64_t textureId() const { return textureId_; }
    const QString& backend() const { return backend_; }
    bool disposed() const { return disposed_; }
    std::int64_t primaryId() const { return primaryId_; }
    // A copy of the highlighted set in insertion order; callers compare snapshots.
    std::vector<std::int64_t> highlightedRenderIds() const { return highlighted_; }
    int cameraRevision() const { return cameraRevision_; }
    bool following() const { return followTimer_.isActive(); }

    QCoro::Task<> dispose();
    QCoro::Task<> resize(int width, int height);
    QCoro::Task<> orbit(double dx, double dy);
    QCoro::Task<> pan(double dx, double dy);
    QCoro::Task<> frameAll();
    QCoro::Task<> setView(double yaw, double pitch);
    QCoro::Task<> setParallel(bool on);
    QCoro::Task<> setTransition(double seconds);
    QCoro::Task<> zoomAt(double factor, double x, double y);
    QCoro::Task<> highlightPair(std::int64_t a, std::int64_t b);
    QCoro::Task<> setPivot(std::optional<Vec3d> point);
    QCoro::Task<> frameSphere(Vec3d centre, double radius);
    QCoro::Task<> setVisible(const std::vector<std::int64_t>& ids, bool visible);
    // Planes (a, b, c, d) in scene metres; at most six of four values each, else ViewportArgumentError.
    QCoro::Task<> setSectionPlanes(const std::vector<std::vector<double>>& planes);
    QCoro::Task<> removeObjects(std::int64_t first, std::int64_t count);
    QCoro::Task<> highlightOnly(const std::vector<std::int64_t>& ids);
    QCoro::Task<PackageLoadStats> loadMeshes(QString path, LoadMeshesOptions options = {});
    QCoro::Task<std::int64_t> pick(int x, int y);
    QCoro::Task<std::int64_t> selectAt(int x, int y, bool add = false);
    // For a secondary click: picks, and replaces the selection by the picked part unless that part
    // is already highlighted, so a multi-selection survives a secondary click on one of its parts.
    QCoro::Task<std::int64_t> contextSelectAt(int x, int y);
    QCoro::Task<ViewportStats> stats();
    QCoro::Task<std::int64_t> setGrid(GridSpec grid);
    QCoro::Task<> clearGrid();

    // Geometric queries; a short or empty reply, or a disposed controller, gives an empty result.
    QCoro::Task<std::optional<SnapPoint>> snapAt(int x, int y, double radius);
    QCoro::Task<std::vector<std::optional<ScreenPoint>>> project(std::vector<Vec3d> points);
    QCoro::Task<std::optional<ObjectDistance>> objectDistance(std::int64_t a, std::int64_t b);
    QCoro::Task<std::optional<FaceOutline>> faceOutlineAt(int x, int y);
    QCoro::Task<std::vector<std::vector<ScreenPoint>>> projectLoops(std::vector<std::vector<Vec3d>> polylines,
                                                                   std::vector<bool> closed);
    QCoro::Task<std::optional<CameraPose>> cameraPose();
    QCoro::Task<> setCameraPose(CameraPose pose);
    QCoro::Task<std::optional<SectionLines>> sectionLines(std::array<double, 4> plane);
    QCoro::Task<std::optional<SectionLines>> sightLines(std::array<double, 4> plane, std::vector<std::int64_t> ids,
                                                       double a, double b, double c, double d);
    QCoro::Task<std::optional<ObjectNormal>> objectNormal(std::int64_t id);
    QCoro::Task<std::optional<ClearView>> clearView(std::vector<std::int64_t> ids, double yaw, double pitch,
                                                     double radius);

signals:
    void cameraRevisionChanged();

private:
    QuorVanelViewportController(std::shared_ptr<ViewportChannel> channel, std::int64_t textureId, QString backend,
                                Clock clock);

    QCoro::Task<embedding::EncodableValue> invoke(std::string method, embedding::EncodableMap arguments);
    QCoro::Task<> camera(std::string method, embedding::EncodableMap arguments = {});
    QCoro::Task<> op(int op, double a, double b = 0, double c = 0);
    QCoro::Task<std::vector<double>> query(int kind, std::vector<double> values);
    QCoro::Task<> setHighlights(std::vector<std::int64_t> newSet);
    void raiseRevision();
    void followTransition();

    std::shared_ptr<ViewportChannel> channel_;
    std::int64_t textureId_;
    QString backend_;
    Clock clock_;
    bool disposed_ = false;
    std::int64_t primaryId_ = 0;
    std::vector<std::int64_t> highlighted_;
    int cameraRevision_ = 0;
    double transitionSeconds_ = 0;
    QTimer followTimer_;
    std::chrono::steady_clock::time_point followEnd_;
};

}  // namespace qv
