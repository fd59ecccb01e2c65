// The real program on the generated sample: a section cut, the drawing page opened for it from the
// section card's drawing button, its legend and lines, then zoom, pan, picking a part and closing.
#include <company_test_server/app_sign_in.h>
#include <gtest/gtest.h>
#include <section_drawing_page/drawing_canvas.h>
#include <section_drawing_page/section_drawing_page.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "app_window.h"
#include "host_plugins.h"
#include "in_host.h"
#include "in_host_main.h"
#include "in_host_menu.h"

namespace {

using qv::test::kStageData;
using qv::test::runUntil;

bool visible(const QWidget& window, const char* name) {
    const auto* widget = window.findChild<QWidget*>(QLatin1String(name));
    return widget && widget->isVisible();
}

// Pixels of the canvas close to a colour.
int countNear(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += std::abs(qRed(p) - qRed(colour)) < 8 && std::abs(qGreen(p) - qGreen(colour)) < 8 &&
                 std::abs(qBlue(p) - qBlue(colour)) < 8;
        }
    return n;
}

void mouse(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

TEST(DrawingPageInHost, ACutOfTheSampleOpensOnTheDrawingPageToZoomPanAndPick) {
    qv::test::AppSignIn signIn;
    quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {}},
                                     &quorvanel_host::RegisterHostPlugins);
    ASSERT_TRUE(qv::test::openOnSample(window, signIn));
    // The guide opens on a first start; it is not what this test is about.
    ASSERT_TRUE(qv::test::closeGuideIfShown(window));

    // The section button cuts the model.
    auto* sectionButton = window.findChild<QToolButton*>(QStringLiteral("section-toggle"));
    ASSERT_TRUE(sectionButton && sectionButton->isVisible());
    QTest::mouseClick(sectionButton, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] {
        return sectionButton->toolTip() == QStringLiteral("Kesiti kapat") ||
               sectionButton->toolTip() == QStringLiteral("Close section");
    }));

    // The section card's drawing button opens the page for the cut.
    QToolButton* drawingButton = nullptr;
    ASSERT_TRUE(runUntil([&] {
        drawingButton = window.findChild<QToolButton*>(QStringLiteral("section-0-drawing"));
        return drawingButton && drawingButton->isVisible();
    }));
    QTest::mouseClick(drawingButton, Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return visible(window, "drawing-page"); }, 60000));
    auto* page =
        static_cast<qv::SectionDrawingPage*>(window.findChild<QWidget*>(QStringLiteral("drawing-page")));
    QPointer<QWidget> pageAlive(page);
    qv::DrawingCanvas* canvas = page->canvas();
    ASSERT_TRUE(runUntil([&] { return canvas->width() > 600 && page->state()->fitted(); }));
    EXPECT_TRUE(visible(window, "drawing-legend"));
    EXPECT_FALSE(visible(window, "drawing-empty"));
    EXPECT_GT(page->state()->drawing()->lines().size(), 100u);
    const QString title = page->findChild<QLabel*>(QStringLiteral("drawing-title"))->toolTip();
    EXPECT_TRUE(title.startsWith(QStringLiteral("Kesit çizimi")) ||
                title.startsWith(QStringLiteral("Section drawing")))
        << title.toStdString();

    // Cut plates yellow, cut profiles red (lifted), on black.
    const QImage fitted = canvas->grab().toImage();
    qv::test::saveScreenshot(window.grab().toImage(), "drawing-page.png");
    EXPECT_GT(countNear(fitted, qRgb(255, 255, 0)), 500);
    EXPECT_GT(countNear(fitted, qRgb(255, 86, 86)), 50);
    EXPECT_GT(countNear(fitted, qRgb(0, 0, 0)), fitted.width() * fitted.height() / 2);

    // Zoom in at the middle by two wheel steps.
    const double scale = page->state()->scale();
    const QPointF middle(canvas->width() / 2.0, canvas->height() / 2.0);
    for (int i = 0; i < 2; ++i) {
        QWheelEvent wheel(middle, canvas->mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas, &wheel);
    }
    EXPECT_NEAR(page->state()->scale(), scale * 1.44, scale * 1e-9);

    // Pan by dragging 80 px to the right.
    const double centreX = page->state()->centreX();
    mouse(canvas, QEvent::MouseButtonPress, middle, Qt::LeftButton, Qt::LeftButton);
    mouse(canvas, QEvent::MouseMove, middle + QPointF(40, 0), Qt::NoButton, Qt::LeftButton);
    mouse(canvas, QEvent::MouseMove, middle + QPointF(80, 0), Qt::NoButton, Qt::LeftButton);
    mouse(canvas, QEvent::MouseButtonRelease, middle + QPointF(80, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_NEAR(page->state()->centreX(), centreX - 80 / page->state()->scale(), 1e-6);

    // Pick a cut plate: tap on a yellow pixel of the zoomed canvas.
    QCoreApplication::processEvents();
    const QImage zoomed = canvas->grab().toImage();
    // A line pixel (yellow plate or red member) away from the legend, the arrows and the status row.
    std::optional<QPoint> onPlate;
    auto isLine = [](QRgb p) {
        return qRed(p) > 240 && ((qGreen(p) > 240 && qBlue(p) < 40) || (qGreen(p) > 70 && qGreen(p) < 100));
    };
    for (int y = 80; y < zoomed.height() - 60 && !onPlate; y += 2)
        for (int x = 20; x < zoomed.width() - 220 && !onPlate; ++x)
            if (isLine(zoomed.pixel(x, y))) onPlate = QPoint(x, y);
    qv::test::saveScreenshot(zoomed, "drawing-page-zoomed.png");
    ASSERT_TRUE(onPlate);
    const QPointF tap = QPointF(*onPlate) / zoomed.devicePixelRatio();
    mouse(canvas, QEvent::MouseButtonPress, tap, Qt::LeftButton, Qt::LeftButton);
    mouse(canvas, QEvent::MouseButtonRelease, tap, Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(page->state()->pickedLine());
    ASSERT_TRUE(runUntil([&] { return visible(window, "drawing-part"); }));
    const QString part = page->findChild<QLabel*>(QStringLiteral("drawing-part"))->text();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^.+ · (boy|length|Ø|R) \\d+\\.\\d mm$")).match(part).hasMatch())
        << part.toStdString();
    qv::test::saveScreenshot(window.grab().toImage(), "drawing-page-picked.png");

    // The close button ends the page; the viewer is back.
    QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("drawing-close")), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return pageAlive.isNull(); }));
    EXPECT_TRUE(visible(window, "viewer-screen"));
    window.close();
}

}  // namespace

int main(int argc, char** argv) {
    return qv::test::runWithPrivateHome(argc, argv);
}
