// The real program, signed in, on a generated ship whose bow lies along +X and which keeps three
// measurements (a distance, an angle between two faces, a distance between two parts): the
// measurements are drawn over the 3D view, the floor grid lies under the ship with its four
// ship-side words, and both follow the camera when the view turns. With QV_SAVE_SCREENSHOTS set, the
// pictures are saved there.
#include <company_test_server/app_sign_in.h>
#include <gtest/gtest.h>
#include <measure/measure_geometry.h>
#include <model_files/model_notes.h>
#include <model_orientation/model_orientation.h>
#include <model_package/model_package.h>
#include <shipgen/ship_model.h>

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <deque>

#include "app_window.h"
#include "host_plugins.h"
#include "in_host.h"
#include "in_host_menu.h"
#include "in_host_main.h"

namespace {

using qv::test::changedShare;
using qv::test::kStageData;
using qv::test::runUntil;
using qv::test::statusLine;

// What one overlay paints by itself, on a transparent picture.
QImage painted(QWidget& overlay) {
    QImage image(overlay.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    overlay.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Pixels in the measurements' yellow (0xFFD54F).
int yellowPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.alpha() > 200 && c.red() > 230 && std::abs(c.green() - 0xD5) < 25 && c.blue() < 120;
        }
    return count;
}

// Separate painted patches (a word on its box is one patch).
int patches(const QImage& image) {
    std::vector<bool> seen(std::size_t(image.width()) * std::size_t(image.height()), false);
    int count = 0;
    for (int y0 = 0; y0 < image.height(); ++y0)
        for (int x0 = 0; x0 < image.width(); ++x0) {
            const auto at = [&](int x, int y) {
                return std::size_t(y) * std::size_t(image.width()) + std::size_t(x);
            };
            if (seen[at(x0, y0)] || qAlpha(image.pixel(x0, y0)) == 0) continue;
            ++count;
            std::deque<QPoint> open{QPoint(x0, y0)};
            seen[at(x0, y0)] = true;
            while (!open.empty()) {
                const QPoint p = open.front();
                open.pop_front();
                for (const QPoint& d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint q = p + d;
                    if (q.x() < 0 || q.y() < 0 || q.x() >= image.width() || q.y() >= image.height()) continue;
                    if (seen[at(q.x(), q.y())] || qAlpha(image.pixel(q.x(), q.y())) == 0) continue;
                    seen[at(q.x(), q.y())] = true;
                    open.push_back(q);
                }
            }
        }
    return count;
}

// Three measurements over the ship's box: a distance, an angle between a deck face and a side face
// (with both faces' outlines), and a distance between two parts.
std::vector<qv::MeasurementPtr> measurementsOver(const qv::Vec3d& lo, const qv::Vec3d& hi) {
    const auto at = [&](double fx, double fy, double fz) {
        return qv::Vec3d{lo[0] + fx * (hi[0] - lo[0]), lo[1] + fy * (hi[1] - lo[1]),
                         lo[2] + fz * (hi[2] - lo[2])};
    };
    std::vector<qv::MeasurementPtr> list;
    list.push_back(std::make_shared<const qv::Measurement>(
        qv::MeasureTool::distance, std::vector<qv::Vec3d>{at(0.2, 0.3, 0.5), at(0.6, 0.7, 0.5)}));
    const qv::Vec3d deck = at(0.45, 0.5, 0.8), side = at(0.5, 0.5, 0.6);
    const double half = 0.1 * (hi[1] - lo[1]);
    const qv::OutlineLoops deckOutline{{{deck[0] - half, deck[1] - half, deck[2]},
                                        {deck[0] + half, deck[1] - half, deck[2]},
                                        {deck[0] + half, deck[1] + half, deck[2]},
                                        {deck[0] - half, deck[1] + half, deck[2]}}};
    const qv::OutlineLoops sideOutline{{{side[0], side[1] - half, side[2] - half},
                                        {side[0], side[1] + half, side[2] - half},
                                        {side[0], side[1] + half, side[2] + half},
                                        {side[0], side[1] - half, side[2] + half}}};
    const auto first = qv::MeasureEntity::plane(deck, {0, 0, 1}, deckOutline, true);
    const auto second = qv::MeasureEntity::plane(side, {1, 0, 0}, sideOutline, true);
    const auto wedge = qv::faceWedge(first, second);
    qv::Measurement::Extras faces;
    faces.entities = std::array<qv::MeasureEntity, 2>{first, second};
    faces.entityKinds = std::array<qv::EntityKind, 2>{qv::EntityKind::plane, qv::EntityKind::plane};
    if (wedge)
        list.push_back(std::make_shared<const qv::Measurement>(
            qv::MeasureTool::angle, std::vector<qv::Vec3d>{(*wedge)[0], (*wedge)[1], (*wedge)[2]}, faces));
    qv::Measurement::Extras parts;
    parts.objectNames = std::array<QString, 2>{QStringLiteral("Posta 3"), QStringLiteral("Posta 4")};
    list.push_back(std::make_shared<const qv::Measurement>(
        qv::MeasureTool::objects, std::vector<qv::Vec3d>{at(0.3, 0.2, 0.2), at(0.7, 0.2, 0.2)}, parts));
    return list;
}

TEST(OverlaysInHost, MeasurementsGridAndShipSideWordsFollowTheCamera) {
    QTemporaryDir temp;
    kv::shipgen::ShipOptions options;
    options.target_objects = 60;
    options.detail = 1;
    const QString folder = temp.filePath(QStringLiteral("gemi"));
    kv::shipgen::writeShipPackage(folder.toStdString(), options);
    const auto package = qv::ModelPackage::load(folder);
    ASSERT_TRUE(package->boundsMinMm() && package->boundsMaxMm());
    const auto measurements = measurementsOver(*package->boundsMinMm(), *package->boundsMaxMm());
    ASSERT_EQ(measurements.size(), 3u);
    ASSERT_TRUE(qv::ModelNotes::saveMeasurements(folder, measurements));
    qv::ModelOrientation::load(folder).setBow(qv::BowAxis::plusX);

    qv::test::AppSignIn signIn;
    quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {folder.toStdString()}},
                                     &quorvanel_host::RegisterHostPlugins);
    ASSERT_TRUE(window.OpenWindow(QStringLiteral("Quenmoor"), QPoint(10, 10), QSize(1280, 720)))
        << window.ErrorText();
    ASSERT_TRUE(signIn.signIn(window)) << signIn.failure();
    const QRegularExpression loaded(QStringLiteral(" · \\d+ (nesne|objects)"));
    ASSERT_TRUE(runUntil([&] { return loaded.match(statusLine(window)).hasMatch(); }))
        << statusLine(window).toStdString();
    ASSERT_TRUE(qv::test::closeGuide(window));
    auto* screen = window.findChild<QWidget*>(QStringLiteral("viewer-screen"));
    auto* overlay = window.findChild<QWidget*>(QStringLiteral("measure-overlay"));
    auto* words = window.findChild<QWidget*>(QStringLiteral("floor-grid-labels"));
    ASSERT_TRUE(screen && overlay && words);

    // The measurements in yellow, the grid named with its scale in the view menu, the four words.
    ASSERT_TRUE(runUntil([&] { return overlay->isVisible() && yellowPixels(painted(*overlay)) > 200; }));
    auto* gridItem = screen->findChild<QCheckBox*>(QStringLiteral("view-grid"));
    ASSERT_NE(gridItem, nullptr);
    EXPECT_TRUE(runUntil([&] {
        return gridItem->text().contains(QRegularExpression(QStringLiteral("\\(\\d+ m+\\)")));
    })) << gridItem->text().toStdString();
    (void)qv::test::waitFor(*window.findChild<QWidget*>(QStringLiteral("viewport")),
                            [](const QImage&) { return true; });
    // The bow is known from the model's orientation file: its four words lie past the grid's edges.
    EXPECT_TRUE(runUntil([&] { return words->isVisible() && patches(painted(*words)) == 4; }))
        << patches(painted(*words));
    const QImage drawingBefore = painted(*overlay);
    const QImage wordsBefore = painted(*words);
    qv::test::saveScreenshot(window, "overlays-before.png");

    // The view turns to the top view: drawing and words are projected anew.
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window);
    QTest::keyClick(screen, Qt::Key_5);
    ASSERT_TRUE(runUntil([&] { return changedShare(painted(*overlay), drawingBefore) > 0.002; }));
    (void)qv::test::waitFor(*window.findChild<QWidget*>(QStringLiteral("viewport")),
                            [](const QImage&) { return true; });
    EXPECT_GT(yellowPixels(painted(*overlay)), 200);
    EXPECT_TRUE(runUntil([&] { return changedShare(painted(*words), wordsBefore) > 0.0005; }));
    EXPECT_EQ(patches(painted(*words)), 4);
    qv::test::saveScreenshot(window, "overlays-after.png");
    window.close();
}

}  // namespace

int main(int argc, char** argv) {
    return qv::test::runWithPrivateDataHome(argc, argv);
}
