// The real program, signed in, on a package with one square plate of known size: a person chooses the
// distance tool, taps two corners of the plate seen from above, reads the distance in the measure bar,
// and finds the measurement again after the program is started anew on the same folder.
#include <company_test_server/app_sign_in.h>
#include <gtest/gtest.h>
#include <shipgen/package_writer.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <optional>

#include "app_window.h"
#include "host_plugins.h"
#include "in_host.h"
#include "in_host_menu.h"
#include "in_host_main.h"

namespace {

using qv::test::kStageData;
using qv::test::runUntil;
using qv::test::statusLine;

constexpr double kSideMm = 1500;
// Thin, so that whichever face's corner the snap takes, two corners lie kSideMm apart within 0.01 mm.
constexpr double kThicknessMm = 5;

// A package with one red plate kSideMm square and kThicknessMm thick, its top face at z = thickness.
void writePlatePackage(const QString& folder) {
    kv::shipgen::PackageInfo info;
    info.source_file_name = "plaka.3dm";
    info.origin_mm = {10000, 2000, 500};
    info.layers.push_back(kv::shipgen::LayerSpec{"Saclar", std::nullopt, {200, 40, 40, 255}, true});
    kv::shipgen::PackageWriter writer(folder.toStdString(), info);
    kv::shipgen::ObjectSpec plate;
    plate.name = "Sac 1";
    plate.layer = 0;
    plate.color = {200, 40, 40, 255};
    const double x0 = info.origin_mm[0], y0 = info.origin_mm[1], z0 = info.origin_mm[2];
    for (int corner = 0; corner < 8; ++corner) {
        plate.positions_mm.push_back(x0 + ((corner & 1) ? kSideMm : 0));
        plate.positions_mm.push_back(y0 + ((corner & 2) ? kSideMm : 0));
        plate.positions_mm.push_back(z0 + ((corner & 4) ? kThicknessMm : 0));
    }
    // Two triangles per side of the box, wound outwards.
    plate.indices = {0, 2, 1, 1, 2, 3,   // bottom
                     4, 5, 6, 5, 7, 6,   // top
                     0, 1, 4, 1, 5, 4,   // y = 0
                     2, 6, 3, 3, 6, 7,   // y = side
                     0, 4, 2, 2, 4, 6,   // x = 0
                     1, 3, 5, 3, 7, 5};  // x = side
    writer.add(plate);
    writer.finish();
}

// The viewport's picture once it has stayed the same for two seconds (at most 30 s).
QImage settled(QWidget& viewport) {
    QImage last = viewport.grab().toImage();
    QElapsedTimer timer;
    timer.start();
    QElapsedTimer stable;
    stable.start();
    while (timer.elapsed() < 30000 && stable.elapsed() < 2000) {
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QImage now = viewport.grab().toImage();
        if (now != last) stable.restart();
        last = std::move(now);
    }
    return last;
}

// The plate's lowest and leftmost red pixels (two neighbouring corners of the square, nearest the
// camera, in the default view), each moved a few pixels toward the middle so that the tap lands on the plate;
// none without red.
std::optional<std::pair<QPoint, QPoint>> plateCorners(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    std::optional<QPoint> bottom, left;
    QRect box;
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            const QColor c = QColor::fromRgb(rgb.pixel(x, y));
            // The far corner is drawn darker: any clearly reddish pixel is the plate.
            if (!(c.red() > c.green() + 24 && c.red() > c.blue() + 24)) continue;
            box |= QRect(x, y, 1, 1);
            if (!bottom || y >= bottom->y()) bottom = QPoint(x, y);
            if (!left || x < left->x()) left = QPoint(x, y);
        }
    }
    if (!bottom || !left || box.width() < 100) return std::nullopt;
    const auto inward = [&](QPoint p) {
        const QPoint towards = box.center() - p;
        const double length = std::hypot(towards.x(), towards.y());
        return length < 1 ? p
                          : p + QPoint(int(std::lround(4 * towards.x() / length)),
                                       int(std::lround(4 * towards.y() / length)));
    };
    return std::pair{inward(*bottom), inward(*left)};
}

// The number after "Mesafe" in the measure bar's result rows, or none.
std::optional<double> shownDistance(const QWidget& window) {
    const auto* details = window.findChild<QWidget*>(QStringLiteral("measure-details"));
    if (!details || !details->isVisible()) return std::nullopt;
    static const QRegularExpression distance(QStringLiteral("^(Mesafe|Distance): </span>([0-9.]+) mm$"));
    // One label per row of the result card.
    for (const QLabel* row : details->findChildren<QLabel*>(QStringLiteral("measure-row"))) {
        if (!row->isVisible()) continue;
        const QString text = row->text();
        const auto match = distance.match(text.mid(text.indexOf(QStringLiteral(">")) + 1));
        if (match.hasMatch()) return match.captured(2).toDouble();
    }
    return std::nullopt;
}

// Saves the window once the screen has placed its cards, which it does after the current events.
void saveWhenSettled(QWidget& window, const char* name) {
    if (qv::test::screenshotFolder().isEmpty()) return;
    QElapsedTimer pause;
    pause.start();
    while (pause.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    qv::test::saveScreenshot(window, name);
}

TEST(MeasuringInHost, ADistanceBetweenTwoCornersIsShownAndKeptAfterARestart) {
    QTemporaryDir temp;
    const QString folder = temp.filePath(QStringLiteral("plaka"));
    writePlatePackage(folder);
    const QRegularExpression loaded(QStringLiteral("^plaka\\.3dm · 1 (nesne|object)$"));
    qv::test::AppSignIn signIn;
    {
        quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {folder.toStdString()}},
                                         &quorvanel_host::RegisterHostPlugins);
        ASSERT_TRUE(window.OpenWindow(QStringLiteral("Quenmoor"), QPoint(10, 10), QSize(1400, 800)))
            << window.ErrorText();
        ASSERT_TRUE(signIn.signIn(window)) << signIn.failure();
        ASSERT_TRUE(runUntil([&] { return loaded.match(statusLine(window)).hasMatch(); }))
            << statusLine(window).toStdString();
        // The guide opens by itself on a first start; the person closes it.
        ASSERT_TRUE(qv::test::closeGuide(window));
        auto* viewport = window.findChild<QWidget*>(QStringLiteral("viewport"));
        ASSERT_NE(viewport, nullptr);
        window.activateWindow();
        (void)QTest::qWaitForWindowActive(&window);

        const QImage picture = settled(*viewport);
        const std::optional<std::pair<QPoint, QPoint>> corners = plateCorners(picture);
        ASSERT_TRUE(corners);

        auto* distanceTool = window.findChild<QToolButton*>(QStringLiteral("measure-distance"));
        ASSERT_NE(distanceTool, nullptr);
        ASSERT_TRUE(runUntil([&] { return distanceTool->isVisible(); }));
        distanceTool->click();
        ASSERT_TRUE(distanceTool->isChecked());

        // Two neighbouring corners; the snap takes the corner a few pixels away.
        const double ratio = viewport->devicePixelRatioF();
        const QPoint first(int(corners->first.x() / ratio), int(corners->first.y() / ratio));
        const QPoint second(int(corners->second.x() / ratio), int(corners->second.y() / ratio));
        // The screen follows the chosen tool: its hint shows.
        const auto* hint = window.findChild<QLabel*>(QStringLiteral("measure-hint"));
        ASSERT_NE(hint, nullptr);
        ASSERT_TRUE(runUntil([&] { return hint->isVisible(); }));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, first);
        // "1 of 2" in either language, with the corner caught.
        const auto oneTaken = [&] {
            return hint->text().contains(QStringLiteral("1 tanesi")) ||
                   hint->text().contains(QStringLiteral("1 of 2"));
        };
        const bool taken = runUntil(oneTaken, 30000);
        saveWhenSettled(window, "first-corner.png");
        ASSERT_TRUE(taken) << hint->text().toStdString();
        EXPECT_TRUE(hint->text().contains(QStringLiteral("köşeye yakalandı")) ||
                    hint->text().contains(QStringLiteral("snapped to corner")))
            << hint->text().toStdString();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, second);
        ASSERT_TRUE(runUntil([&] { return shownDistance(window).has_value(); }, 30000));
        EXPECT_NEAR(*shownDistance(window), kSideMm, 1.0);
        saveWhenSettled(window, "measured.png");
        window.close();
    }
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/measurements.json")));

    // Started anew on the same folder: the measurement is back in the bar.
    quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {folder.toStdString()}},
                                     &quorvanel_host::RegisterHostPlugins);
    ASSERT_TRUE(window.OpenWindow(QStringLiteral("Quenmoor"), QPoint(10, 10), QSize(1400, 800)))
        << window.ErrorText();
    // This device was signed in above and is remembered; the form shows only when it was not.
    const auto formShown = [&] {
        const auto* field = window.findChild<QWidget*>(QStringLiteral("login-firm"));
        return field && field->isVisible();
    };
    ASSERT_TRUE(runUntil([&] { return loaded.match(statusLine(window)).hasMatch() || formShown(); }));
    if (formShown()) {
        ASSERT_TRUE(signIn.signIn(window)) << signIn.failure();
    }
    ASSERT_TRUE(runUntil([&] { return loaded.match(statusLine(window)).hasMatch(); }))
        << statusLine(window).toStdString();
    ASSERT_TRUE(runUntil([&] { return shownDistance(window).has_value(); }));
    EXPECT_NEAR(*shownDistance(window), kSideMm, 1.0);
    if (auto* viewport = window.findChild<QWidget*>(QStringLiteral("viewport"))) (void)settled(*viewport);
    saveWhenSettled(window, "reopened.png");
    window.close();
}

}  // namespace

int main(int argc, char** argv) {
    return qv::test::runWithPrivateDataHome(argc, argv);
}
