// The real program, signed in, on a generated EBMX ship whose frame system comes from its part names:
// the drawing of a section is stepped to the next frame with the arrow key (the 3-D cut follows), a
// part of the drawing shows its information, and a bracket found in the layer list is sectioned from
// the selection dock, its own lines in green.
#include <company_test_server/app_sign_in.h>
#include <gtest/gtest.h>
#include <section_drawing_page/drawing_canvas.h>
#include <section_drawing_page/section_drawing_page.h>
#include <viewer_panels/layer_list_roles.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app_window.h"
#include "host_plugins.h"
#include "in_host.h"
#include "in_host_main.h"
#include "generated_ship.h"
#include "in_host_menu.h"

namespace {

using qv::test::changedShare;
using qv::test::kStageData;
using qv::test::openOn;
using qv::test::runUntil;
using qv::test::shownChild;
using qv::test::tap;
using qv::test::waitFor;
using qv::test::waitForViewMenuItem;

int countNear(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += std::abs(qRed(p) - qRed(colour)) < 12 && std::abs(qGreen(p) - qGreen(colour)) < 12 &&
                 std::abs(qBlue(p) - qBlue(colour)) < 12;
        }
    return n;
}

// The drawing page shown now, once it has fitted its drawing; null when none opens.
qv::SectionDrawingPage* shownPage(QWidget& window) {
    QPointer<QWidget> found = shownChild<QWidget>(window, QStringLiteral("drawing-page"));
    if (!found) return nullptr;
    auto* page = static_cast<qv::SectionDrawingPage*>(found.data());
    if (!runUntil([&] { return page->canvas()->width() > 400 && page->state()->fitted(); })) return nullptr;
    return page;
}

void closePage(QWidget& window, qv::SectionDrawingPage* page) {
    QPointer<QWidget> alive(page);
    tap(page->findChild<QToolButton*>(QStringLiteral("drawing-close")));
    ASSERT_TRUE(runUntil([&] { return alive.isNull(); }));
    ASSERT_TRUE(shownChild<QWidget>(window, QStringLiteral("viewer-screen")));
}

// "FR 46" → 46, "FR 46+350" → 46; none for other labels.
std::optional<int> frameOf(const QString& label) {
    static const QRegularExpression frame(QStringLiteral("^FR (-?\\d+)([+-]\\d+)?$"));
    const QRegularExpressionMatch match = frame.match(label);
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1).toInt();
}

// The page's bottom rows and bars, where shown, in page coordinates.
std::vector<std::pair<QString, QRect>> bottomRows(qv::SectionDrawingPage& page) {
    std::vector<std::pair<QString, QRect>> rows;
    for (const char* key : {"drawing-result", "drawing-status", "drawing-size-notice", "drawing-part",
                            "drawing-step-bar", "drawing-info", "drawing-section-buttons", "drawing-phone-tools"})
        for (QWidget* w : page.findChildren<QWidget*>(QLatin1String(key)))  // shown now; no waiting
            if (w->isVisible())
                rows.emplace_back(QLatin1String(key), QRect(w->mapTo(&page, QPoint(0, 0)), w->size()));
    return rows;
}

// Nothing on the page covers anything else: no two bottom rows meet, and, when `fitted`, the whole
// drawing lies below the legend and above every bottom row.
void expectNothingCovered(qv::SectionDrawingPage& page, bool fitted) {
    const auto rows = bottomRows(page);
    ASSERT_GE(rows.size(), 2u);
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = i + 1; j < rows.size(); ++j)
            EXPECT_FALSE(rows[i].second.intersects(rows[j].second))
                << rows[i].first.toStdString() << " / " << rows[j].first.toStdString();
    if (!fitted) return;
    const qv::SectionDrawingPageState& state = *page.state();
    const qv::SectionDrawing& d = *state.drawing();
    const auto onPage = [&](double x, double y) { return page.canvas()->mapTo(&page, state.toScreen(x, y).toPoint()); };
    const QRect drawn = QRect(onPage(d.minX(), d.maxY()), onPage(d.maxX(), d.minY())).normalized();
    QWidget* legend = page.findChild<QWidget*>(QStringLiteral("drawing-legend"));
    if (legend && legend->isVisible()) EXPECT_GT(drawn.top(), legend->mapTo(&page, QPoint(0, legend->height())).y());
    for (const auto& [key, rect] : rows)
        if (key == QStringLiteral("drawing-step-bar") || key == QStringLiteral("drawing-status") ||
            key == QStringLiteral("drawing-result"))
            EXPECT_LT(drawn.bottom(), rect.top()) << key.toStdString();
}

TEST(DrawingServicesInHost, AFrameDrawingStepsWithTheArrowKeysAndABracketIsSectionedFromTheDock) {
    QTemporaryDir temp;
    const QString folder = temp.filePath(QStringLiteral("ebmx"));
    const int objects = qv::test::writeEbmxShip(folder);

    qv::test::AppSignIn signIn;
    quorvanel_host::AppWindow window(embedding::EngineProject{kStageData, {folder.toStdString()}},
                                     &quorvanel_host::RegisterHostPlugins);
    ASSERT_TRUE(openOn(window, signIn, objects));
    window.resize(1280, 760);
    ASSERT_TRUE(qv::test::closeGuideIfShown(window));
    // The frame system was read from the part names.
    ASSERT_TRUE(
        waitForViewMenuItem(window, "view-reference",
                            QRegularExpression(QStringLiteral("^(Geminin ölçü sistemi \\(posta 700\\)|"
                                                              "Ship's reference system \\(frame 700\\))$"))));

    // A section across the ship, drawn on the page.
    auto* sectionButton = window.findChild<QToolButton*>(QStringLiteral("section-toggle"));
    ASSERT_TRUE(sectionButton && sectionButton->isVisible());
    tap(sectionButton);
    QPointer<QToolButton> drawingButton =
        shownChild<QToolButton>(window, QStringLiteral("section-0-drawing"));
    ASSERT_NE(drawingButton, nullptr);
    auto* viewport = window.findChild<QWidget*>(QStringLiteral("viewport"));
    ASSERT_NE(viewport, nullptr);
    const QImage cutBefore = waitFor(*viewport, [](const QImage&) { return true; });
    tap(drawingButton);
    qv::SectionDrawingPage* page = shownPage(window);
    ASSERT_NE(page, nullptr);

    // The step bar names the plane by its frame.
    QPointer<QLabel> place = shownChild<QLabel>(*page, QStringLiteral("drawing-step-place"));
    ASSERT_NE(place, nullptr);
    const std::optional<int> before = frameOf(place->text());
    ASSERT_TRUE(before) << place->text().toStdString();
    runUntil([] { return false; }, 300);
    expectNothingCovered(*page, true);
    qv::test::saveScreenshot(window.grab().toImage(), "frame-drawing.png");

    // → steps to the next frame: the label follows and the drawing is new.
    const std::shared_ptr<const qv::SectionDrawing> first = page->state()->drawing();
    page->setFocus();
    QTest::keyClick(page, Qt::Key_Right);
    ASSERT_TRUE(runUntil([&] { return page->state()->drawing() != first && !page->state()->busy(); }, 60000));
    EXPECT_EQ(place->text(), QStringLiteral("FR %1").arg(*before + 1));
    EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("drawing-title"))
                    ->toolTip()
                    .contains(QStringLiteral("FR %1").arg(*before + 1)));
    // ← and → again: back and forth one frame per press.
    const std::shared_ptr<const qv::SectionDrawing> stepped = page->state()->drawing();
    QTest::keyClick(page, Qt::Key_Left);
    ASSERT_TRUE(
        runUntil([&] { return page->state()->drawing() != stepped && !page->state()->busy(); }, 60000));
    EXPECT_EQ(place->text(), QStringLiteral("FR %1").arg(*before));
    const std::shared_ptr<const qv::SectionDrawing> back = page->state()->drawing();
    QTest::keyClick(page, Qt::Key_Right);
    ASSERT_TRUE(runUntil([&] { return page->state()->drawing() != back && !page->state()->busy(); }, 60000));
    EXPECT_EQ(place->text(), QStringLiteral("FR %1").arg(*before + 1));
    runUntil([] { return false; }, 300);
    expectNothingCovered(*page, false);  // stepping keeps the view
    qv::test::saveScreenshot(window.grab().toImage(), "stepped-frame-drawing.png");

    // A tapped line shows its part's information with where it lies.
    qv::DrawingCanvas* canvas = page->canvas();
    const QImage drawn = canvas->grab().toImage();
    std::optional<QPoint> onLine;
    for (int y = 80; y < drawn.height() - 80 && !onLine; y += 3)
        for (int x = 20; x < drawn.width() - 240 && !onLine; ++x) {
            const QRgb p = drawn.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) < 60) onLine = QPoint(x, y);
        }
    ASSERT_TRUE(onLine);
    const QPointF at = QPointF(*onLine) / drawn.devicePixelRatio();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at.toPoint());
    QPointer<QLabel> rows = shownChild<QLabel>(*page, QStringLiteral("drawing-info-rows"));
    ASSERT_NE(rows, nullptr);
    EXPECT_TRUE(rows->text().contains(QStringLiteral("FR ")) || rows->text().contains(QStringLiteral("CL")))
        << rows->text().toStdString();
    qv::test::saveScreenshot(window.grab().toImage(), "drawing-part-info.png");

    // The section tool: a line drawn across the hold opens the view from above at that height.
    QToolButton* sectionTool = nullptr;
    for (QToolButton* button : page->findChildren<QToolButton*>(QStringLiteral("drawing-tool-section")))
        if (button->isVisible()) sectionTool = button;
    ASSERT_NE(sectionTool, nullptr);
    tap(sectionTool);
    const std::shared_ptr<const qv::SectionDrawing> frameDrawing = page->state()->drawing();
    const QSize area = canvas->size();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(area.width() * 12 / 100, area.height() * 40 / 100));
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(area.width() * 88 / 100, area.height() * 40 / 100));
    ASSERT_TRUE(
        runUntil([&] { return page->state()->drawing() != frameDrawing && !page->state()->busy(); }, 60000));
    const QString localTitle = page->findChild<QLabel*>(QStringLiteral("drawing-title"))->toolTip();
    EXPECT_TRUE(localTitle.contains(QStringLiteral("Z = "))) << localTitle.toStdString();
    EXPECT_GT(page->state()->drawing()->lines().size(), 10u);
    runUntil([] { return false; }, 500);
    qv::test::saveScreenshot(window.grab().toImage(), "local-section.png");

    // Seen from above, the frames are guide lines 700 mm apart: the distance tool snapped to two
    // neighbouring ones measures the frame spacing, and its result row stands clear of everything.
    {
        qv::SectionDrawingPageState& state = *page->state();
        const qv::SectionDrawing& local = *state.drawing();
        std::vector<double> frames;
        for (const qv::DrawingGuide& guide : local.guides())
            if (guide.vertical && guide.label.startsWith(QStringLiteral("FR "))) frames.push_back(guide.position);
        std::sort(frames.begin(), frames.end());
        std::optional<std::pair<double, double>> pair;
        for (std::size_t i = 0; i + 1 < frames.size() && !pair; ++i) {
            const double x = state.toScreen(frames[i], 0).x();
            if (std::abs(frames[i + 1] - frames[i] - 700) < 0.5 && x > 60 && x < canvas->width() - 340)
                pair = std::pair{frames[i], frames[i + 1]};
        }
        ASSERT_TRUE(pair) << "no two frames 700 mm apart on the local section";
        QToolButton* distanceTool = nullptr;
        for (QToolButton* button : page->findChildren<QToolButton*>(QStringLiteral("drawing-tool-distance")))
            if (button->isVisible()) distanceTool = button;
        ASSERT_NE(distanceTool, nullptr);
        tap(distanceTool);
        // Half way down the upper half, where no part lies.
        const double y = state.toDrawing(QPointF(0, canvas->height() * 0.3)).y();
        for (const double x : {pair->first, pair->second}) {
            const QPoint at = state.toScreen(x, y).toPoint();
            QTest::mouseMove(canvas, at);
            QTest::mouseClick(canvas, Qt::LeftButton, {}, at);
            QCoreApplication::processEvents();
        }
        QPointer<QLabel> result = shownChild<QLabel>(*page, QStringLiteral("drawing-result"));
        ASSERT_NE(result, nullptr);
        ASSERT_EQ(state.measures().size(), 1u);
        const auto& spacing = std::get<qv::DrawingDistance>(state.measures().back());
        EXPECT_NEAR(spacing.horizontal(), 700, 0.05) << result->text().toStdString();
        runUntil([] { return false; }, 300);
        expectNothingCovered(*page, false);
        qv::test::saveScreenshot(window.grab().toImage(), "measured-frame-spacing.png");
        tap(distanceTool);
    }

    // The viewer's cut followed the page: back in the viewer, it shows another plane.
    closePage(window, page);
    const QImage cutAfter =
        waitFor(*viewport, [&](const QImage& now) { return changedShare(cutBefore, now) > 0.005; });
    EXPECT_GT(changedShare(cutBefore, cutAfter), 0.005);
    qv::test::saveScreenshot(window.grab().toImage(), "viewer-cut-after-steps.png");

    // A bracket found in the layer list by name, selected, and sectioned from the selection dock
    // (which stands in for the selection card below 900 px).
    window.resize(880, 700);
    auto* search = window.findChild<QLineEdit*>(QStringLiteral("layer-search"));
    auto* list = window.findChild<QListView*>(QStringLiteral("layer-list"));
    auto* panel = window.findChild<QWidget*>(QStringLiteral("layer-list-panel"));
    ASSERT_TRUE(search && list && panel);
    QTest::mouseClick(search, Qt::LeftButton);
    QTest::keyClicks(search, QStringLiteral("Braket FR"));
    QAbstractItemModel* model = list->model();
    int bracketRow = -1;
    ASSERT_TRUE(runUntil([&] {
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 0).data(qv::kLayerListSecondLineRole).toString() ==
                QStringLiteral("Braketler"))
                return (bracketRow = row) >= 0;
        return false;
    }));
    list->scrollTo(model->index(bracketRow, 0));
    QRect rowRect;
    ASSERT_TRUE(QMetaObject::invokeMethod(panel, "controlRectAt", Q_RETURN_ARG(QRect, rowRect),
                                          Q_ARG(int, bracketRow),
                                          Q_ARG(int, int(qv::LayerListControl::Row))));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowRect.center());
    QPointer<QPushButton> dockSection = shownChild<QPushButton>(window, QStringLiteral("dock-section"));
    ASSERT_NE(dockSection, nullptr);
    tap(dockSection);
    page = shownPage(window);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->state()->sourceId());
    window.resize(1280, 760);
    runUntil([&] { return page->canvas()->width() > 1000; });
    tap(page->findChild<QToolButton*>(QStringLiteral("drawing-fit")));
    QCoreApplication::processEvents();
    const QImage bracket = page->canvas()->grab().toImage();
    EXPECT_GT(countNear(bracket, qRgb(0x00, 0xE6, 0x76)), 100);
    qv::test::saveScreenshot(window.grab().toImage(), "bracket-section.png");
    closePage(window, page);
    window.close();
}

}  // namespace

int main(int argc, char** argv) {
    return qv::test::runWithPrivateDataHome(argc, argv);
}
