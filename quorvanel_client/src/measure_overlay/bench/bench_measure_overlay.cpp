// One refresh of the measure overlay on a generated ship of about 100,000 parts: 500 finished
// measurements between parts of the ship (100 of them between two faces whose outlines hold 400
// points each) and a hover outline of 5,000 points. Prints, per refresh, the time to build the items,
// to project them (the overlay's whole projection round through the app's viewport channel, whose
// answer a stand-in for the plug-in computes with a fixed camera), and to paint them at 1920 x 1080
// (the widget's own painting), each as wall time and as processor time of the UI thread (the painting
// shares its rows with helper threads, whose time the latter leaves out).
// Goal: under 33 ms in all, the rate of the camera revision during a camera transition.
#include <embedding/event_loop_messenger.h>
#include <embedding/method_channel.h>
#include <measure_overlay/measure_overlay.h>
#include <model_package/model_package.h>
#include <shipgen/ship_model.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <numbers>
#include <random>

#include "fake_viewport_channel.h"

using namespace qv;
using namespace qv::testing;

namespace {

// The scene box the stand-in camera frames (scene metres).
Vec3d frameLow{}, frameHigh{};

// Projects query kind 5 with a fixed camera that frames the ship in a 1920 x 1080 viewport seen from
// the side and a little from above, loop by loop, as the plug-in answers it.
std::vector<double> projectReply(const std::vector<double>& args) {
    const std::size_t count = std::size_t(args.at(0));
    std::vector<double> reply{double(count)};
    std::size_t points = 0;
    for (std::size_t i = 0; i < count; ++i) {
        reply.push_back(args[1 + 2 * i]);
        points += std::size_t(args[1 + 2 * i]);
    }
    reply.reserve(reply.size() + 2 * points);
    const double scale = 1700 / std::max(frameHigh[0] - frameLow[0], 1e-9);
    for (std::size_t k = 0, at = 1 + 2 * count; k < points; ++k, at += 3) {
        const double x = args[at] - frameLow[0], y = args[at + 1] - frameLow[1],
                     z = args[at + 2] - frameLow[2];
        reply.push_back(110 + scale * (x + 0.2 * y));
        reply.push_back(980 - scale * (z + 0.3 * y));
    }
    return reply;
}

OutlineLoops squareOutline(const Vec3d& centre, double side, int points) {
    std::vector<Vec3d> loop;
    loop.reserve(std::size_t(points));
    for (int i = 0; i < points; ++i) {
        const double a = 2 * std::numbers::pi * i / points;
        loop.push_back({centre[0] + side * std::cos(a), centre[1] + side * std::sin(a), centre[2]});
    }
    return {loop};
}

// The CPU time of this thread in ms: on a machine busy with other work the wall-clock times include
// the time the thread waited for a processor, so both are printed.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Arguments: [objects] [refreshes] [PNG file for the last refresh's painting].
    const std::uint64_t target = argc > 1 ? std::stoull(argv[1]) : 100000;
    const int runs = std::max(1, argc > 2 ? std::stoi(argv[2]) : 20);
    const QString imagePath = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    QTemporaryDir temp;
    kv::shipgen::ShipOptions options;
    options.target_objects = target;
    options.detail = 1;
    const QString folder = temp.filePath(QStringLiteral("ship"));
    QElapsedTimer clock;
    clock.start();
    kv::shipgen::writeShipPackage(folder.toStdString(), options);
    const auto package = ModelPackage::load(folder);
    std::printf("generated and read a ship of %d objects in %.1f s\n", package->objectCount(),
                clock.elapsed() / 1000.0);

    frameLow = *package->boundsMinMm();
    frameHigh = *package->boundsMaxMm();
    for (int axis = 0; axis < 3; ++axis) {
        frameLow[std::size_t(axis)] /= 1000;
        frameHigh[std::size_t(axis)] /= 1000;
    }
    // Measurements between parts spread over the whole ship: their boxes' corners.
    std::vector<qint64> indexes;
    // Pairs of parts next to each other in the package, spread over the ship.
    for (int i = 0; i < 500; ++i) {
        const qint64 base = qint64(i) * (package->objectCount() - 1) / 500;
        indexes.push_back(base);
        indexes.push_back(base + 1);
    }
    std::vector<ModelPackage::Box> boxes;
    for (const auto& box : package->boxesAt(indexes))
        if (box) boxes.push_back(*box);
    if (boxes.size() < 20) {
        std::printf("too few parts with boxes\n");
        return 1;
    }
    std::mt19937 random(7);
    const auto corner = [&](std::size_t i) {
        const auto& box = boxes[i % boxes.size()];
        return Vec3d{random() % 2 ? box.min[0] : box.max[0], random() % 2 ? box.min[1] : box.max[1],
                     random() % 2 ? box.min[2] : box.max[2]};
    };
    std::vector<MeasurementPtr> measurements;
    for (std::size_t i = 0; i < 500; ++i) {
        // Between corners of one part or of two neighbouring parts, as a person measures.
        const Vec3d a = corner(2 * i), b = corner(2 * i + (i % 2)), c = corner(2 * i + 1);
        if (i < 100) {
            Measurement::Extras extras;
            const auto first = MeasureEntity::plane(a, {0, 0, 1}, squareOutline(a, 400, 400), true);
            const auto second = MeasureEntity::plane(b, {1, 0, 0}, squareOutline(b, 300, 400), true);
            extras.entities = std::array<MeasureEntity, 2>{first, second};
            extras.entityKinds = std::array<EntityKind, 2>{EntityKind::plane, EntityKind::plane};
            measurements.push_back(
                std::make_shared<const Measurement>(MeasureTool::distance, std::vector<Vec3d>{a, b}, extras));
            continue;
        }
        switch (i % 5) {
            case 0:
                measurements.push_back(
                    std::make_shared<const Measurement>(MeasureTool::distance, std::vector<Vec3d>{a, b}));
                break;
            case 1:
                measurements.push_back(
                    std::make_shared<const Measurement>(MeasureTool::angle, std::vector<Vec3d>{a, b, c}));
                break;
            case 2:
                measurements.push_back(
                    std::make_shared<const Measurement>(MeasureTool::arc, std::vector<Vec3d>{a, b, c}));
                break;
            case 3:
                measurements.push_back(
                    std::make_shared<const Measurement>(MeasureTool::length, std::vector<Vec3d>{a, b, c}));
                break;
            default:
                measurements.push_back(
                    std::make_shared<const Measurement>(MeasureTool::objects, std::vector<Vec3d>{a, b}));
                break;
        }
    }
    MeasureSession session;
    session.restore(measurements);
    auto hoverPreview = std::make_shared<HoverPreview>();
    hoverPreview->kind = SnapKind::face;
    hoverPreview->pointMm = corner(3);
    hoverPreview->outlineMm = squareOutline(corner(4), 2000, 5000);
    hoverPreview->outlinePlanar = true;
    HoverPreviewValue hover;
    hover.set(hoverPreview);

    // The app's own channel to the viewport, over the engine's event-loop messenger: the query and its
    // answer are encoded, delivered and decoded as in the program. The plug-in's side is a stand-in
    // that answers on the UI thread (the plug-in projects on its render thread).
    embedding::EventLoopMessenger messenger;
    embedding::MethodChannel plugin(&messenger, kViewportChannelName);
    plugin.SetMethodCallHandler(
        [](const embedding::MethodCall& call, std::unique_ptr<embedding::MethodResult> result) {
            const auto* arguments = std::get_if<EncodableMap>(&call.arguments());
            if (call.method_name() == "query" && arguments) {
                const auto& args = std::get<std::vector<double>>(arguments->at(EncodableValue("args")));
                result->Success(EncodableValue(projectReply(args)));
                return;
            }
            result->Success(liveViewportReply(call.method_name(), arguments ? *arguments : EncodableMap()));
        });
    auto channel = makeMessengerViewportChannel(&messenger);
    auto controller = awaitTask(QuorVanelViewportController::create(channel, 1920, 1080));
    ModelScene scene;
    MeasureOverlay overlay(measure_overlay::PaintStyle{QFont(), QFont()});
    overlay.resize(1920, 1080);
    int drawn = 0;
    QObject::connect(&overlay, &MeasureOverlay::drawingChanged, [&] { ++drawn; });
    // Runs the event loop until the overlay took `count` answers in all, or 5 s have passed.
    const auto awaitDrawing = [&](int count) {
        QElapsedTimer waited;
        waited.start();
        while (drawn < count && waited.elapsed() < 5000) QCoreApplication::processEvents();
        return drawn == count;
    };
    overlay.setInputs(controller.get(), &scene, &session, &hover);
    if (!awaitDrawing(1)) {
        std::printf("the overlay did not draw\n");
        return 1;
    }
    std::size_t points = 0;
    for (const auto& item : overlay.items())
        for (const auto& loop : item.loops) points += loop.size();
    std::printf("%zu measurements, %zu items, %zu points per refresh\n", measurements.size(),
                overlay.items().size(), points);

    double lineLength = 0;
    std::size_t lineCount = 0;
    for (std::size_t i = 0; i < overlay.items().size(); ++i) {
        if (overlay.items()[i].kind != measure_overlay::Kind::line || overlay.projections()[i].empty())
            continue;
        const auto& loop = overlay.projections()[i][0];
        for (std::size_t k = 1; k < loop.size(); ++k)
            lineLength += std::hypot(loop[k][0] - loop[k - 1][0], loop[k][1] - loop[k - 1][1]);
        ++lineCount;
    }
    std::printf("lines on screen: %zu, %.0f px long on average\n", lineCount,
                lineLength / std::max<std::size_t>(lineCount, 1));
    QImage canvas(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> buildMs, projectMs, paintMs, totalMs, buildCpuMs, projectCpuMs, paintCpuMs,
        totalCpuMs;
    for (int run = 0; run < runs; ++run) {
        // The build alone, as the refresh below does it once more.
        QElapsedTimer timer;
        timer.start();
        double cpu = threadCpuMs();
        const auto items = measure_overlay::build(session, hoverPreview.get());
        buildMs.push_back(timer.nsecsElapsed() / 1e6);
        buildCpuMs.push_back(threadCpuMs() - cpu);
        // A camera turn: the overlay builds, projects and takes the answer.
        timer.restart();
        cpu = threadCpuMs();
        const int before = drawn;
        awaitTask(controller->orbit(0.01, 0));
        if (!awaitDrawing(before + 1)) {
            std::printf("a refresh was not drawn\n");
            return 1;
        }
        const double refreshed = timer.nsecsElapsed() / 1e6;
        const double refreshedCpu = threadCpuMs() - cpu;
        timer.restart();
        cpu = threadCpuMs();
        // The widget's own painting, as on the screen.
        canvas.fill(Qt::transparent);
        overlay.render(&canvas, QPoint(), QRegion(), QWidget::RenderFlags());
        paintMs.push_back(timer.nsecsElapsed() / 1e6);
        paintCpuMs.push_back(threadCpuMs() - cpu);
        // The refresh builds once as well: projection is what it took beyond the build.
        projectMs.push_back(std::max(0.0, refreshed - buildMs.back()));
        projectCpuMs.push_back(std::max(0.0, refreshedCpu - buildCpuMs.back()));
        totalMs.push_back(refreshed + paintMs.back());
        totalCpuMs.push_back(refreshedCpu + paintCpuMs.back());
        (void)items;
    }
    if (!imagePath.isEmpty()) canvas.save(imagePath);
    // Where the painting time goes: each kind of item alone.
    for (const auto kind : {measure_overlay::Kind::fill, measure_overlay::Kind::line,
                            measure_overlay::Kind::marker, measure_overlay::Kind::label}) {
        std::vector<measure_overlay::Item> only;
        measure_overlay::ItemProjections projected;
        for (std::size_t i = 0; i < overlay.items().size(); ++i) {
            if (overlay.items()[i].kind != kind) continue;
            only.push_back(overlay.items()[i]);
            projected.push_back(overlay.projections()[i]);
        }
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadCpuMs();
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        measure_overlay::paint(painter, canvas.size(), only, projected, 1,
                               measure_overlay::PaintStyle{QFont(), QFont()});
        painter.end();
        static const char* names[] = {"fills", "lines", "markers", "labels"};
        std::printf("  %zu %s alone: %.2f ms (CPU %.2f ms)\n", only.size(), names[int(kind)],
                    timer.nsecsElapsed() / 1e6, threadCpuMs() - cpu);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const auto best = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    const auto worst = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    std::printf("per refresh, median (best-worst) of %d, wall and CPU time of the UI thread:\n", runs);
    const auto row = [&](const char* name, const std::vector<double>& wall, const std::vector<double>& cpu) {
        std::printf("  %-10s wall %6.2f ms (%.2f-%.2f), CPU %6.2f ms (%.2f-%.2f)\n", name, median(wall),
                    best(wall), worst(wall), median(cpu), best(cpu), worst(cpu));
    };
    row("build", buildMs, buildCpuMs);
    row("projection", projectMs, projectCpuMs);
    row("paint", paintMs, paintCpuMs);
    row("in all", totalMs, totalCpuMs);
    std::printf("goal: under 33 ms in all\n");
    return 0;
}
