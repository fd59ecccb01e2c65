// The real page widget, offscreen, with fake callbacks: layouts, wheel, drag, tap, keys, closing.
#include <gtest/gtest.h>
#include <l10n/app_locale.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "page_fixtures.h"
#include "section_drawing_page/drawing_canvas.h"
#include "section_drawing_page/section_drawing_page.h"

namespace qv {
namespace {

using test::drawingOf;
using test::line;

// The gate holds back a plane step until the test opens it; `steps` counts step requests,
// `infoAsked` records the parts whose info was asked, and `next` is the drawing a step answers
// with.
struct Fakes {
    test::Gate gate;
    int steps = 0;
    std::vector<PartId> infoAsked;
    SharedDrawing next = drawingOf({line(0, 0, 400, 0, 2)});

    // Only when stepping is on are the plane label and plane step set, and without them the page
    // shows no step bar.
    SectionDrawingCallbacks callbacks(bool stepping) {
        SectionDrawingCallbacks c;
        c.nameOf = [](PartId id) {
            // Only part 1 has a name, so other parts are shown under a fallback such as "Parça 3".
            return id == 1 ? std::optional<QString>(QStringLiteral("Döşek")) : std::optional<QString>();
        };
        c.infoOf = [this](PartId id, std::vector<PartId>) -> QCoro::Task<std::vector<DrawingInfoRow>> {
            infoAsked.push_back(id);
            co_return std::vector<DrawingInfoRow>{{QStringLiteral("Malzeme"), QStringLiteral("AH36")}};
        };
        if (stepping) {
            c.planeLabel = [] { return std::optional<QString>(QStringLiteral("Posta 42")); };
            c.stepPlane = [this](int, double, bool) -> QCoro::Task<SharedDrawing> {
                ++steps;
                // While the gate is shut the step stays in flight and the page stays busy.
                co_await qCoro(&gate, &test::Gate::opened);
                // The copy keeps `next` intact for the test to compare against after the step
                // ends.
                SharedDrawing given = next;
                co_return given;
            };
        }
        return c;
    }
};

// A drawing of part 1: a 1000 mm plate line and a 200 mm profile line below it.
SharedDrawing plateDrawing() {
    // The drawing spans −500…500 mm in x, so fitting it centres the view on x = 0.
    return drawingOf({line(-500, 100, 500, 100, 1), line(-100, -100, 100, -100, 3)});
}

// Looks up a child widget by object name and returns null if there is none; T defaults to QWidget.
template <typename T = QWidget>
T* child(QWidget& page, const char* key) {
    return page.findChild<T*>(QLatin1String(key));
}

bool shown(QWidget& page, const char* key) {
    QWidget* w = child(page, key);
    return w && w->isVisible();
}

void sendMouse(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    // The global position is taken from the target itself, so the local and global points of the
    // event agree.
    QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Widths 599 and 600 fall on either side of the phone threshold.
TEST(SectionDrawingPage, PhoneBelow600WideFrom600) {
    Fakes fakes;
    for (const int width : {599, 600}) {
        SCOPED_TRACE(width);
        SectionDrawingPage page(plateDrawing(), std::nullopt, fakes.callbacks(false));
        page.resize(width, 500);
        page.show();
        QCoreApplication::processEvents();
        const bool phone = width < 600;
        EXPECT_EQ(page.phone(), phone);
        EXPECT_EQ(child(page, "drawing-app-bar")->height(), phone ? 48 : 56);
        EXPECT_EQ(child<QLabel>(page, "drawing-status")->text(),
                  phone
                      ? QStringLiteral("Çizgiye dokunun: parça adı")
                      : QStringLiteral(
                            "Sürükle: kaydır · Tekerlek / iki parmak: yakınlaş · Çizgiye dokun: parça adı"));
        EXPECT_TRUE(shown(page, "drawing-legend"));
        EXPECT_TRUE(shown(page, "drawing-fit"));
        EXPECT_TRUE(shown(page, "drawing-close"));
        EXPECT_FALSE(shown(page, "drawing-step-bar"));  // no stepping offered
        EXPECT_FALSE(shown(page, "drawing-empty"));
        // The legend lies at the top left of the canvas and the status line at its bottom left.
        QWidget* canvas = child(page, "drawing-canvas");
        EXPECT_EQ(child(page, "drawing-legend")->pos(), QPoint(12, 12));
        QWidget* status = child(page, "drawing-status");
        const QPoint statusBottom = status->mapTo(canvas, QPoint(0, status->height()));
        // The status line ends 64 px above the canvas bottom on a phone and 10 px above it
        // otherwise.
        EXPECT_EQ(statusBottom.y(), canvas->height() - (phone ? 64 : 10));
    }
}

TEST(SectionDrawingPage, WheelZoomsAboutThePointerDownZoomsOut) {
    Fakes fakes;
    SectionDrawingPage page(plateDrawing(), std::nullopt, fakes.callbacks(false));
    page.resize(800, 600);
    page.show();
    QCoreApplication::processEvents();
    SectionDrawingPageState& state = *page.state();
    DrawingCanvas* canvas = page.canvas();
    const QPointF at(150, 120);
    const QPointF under = state.toDrawing(at);
    const double scale = state.scale();
    // dy is the wheel's angle delta, where 120 is one notch of a mouse wheel.
    auto wheel = [&](int dy) {
        QWheelEvent event(at, canvas->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas, &event);
    };
    // One notch down divides the scale by 1.2, and the drawing point under the pointer stays where
    // it was.
    wheel(-120);
    EXPECT_NEAR(state.scale(), scale / 1.2, 1e-12);
    EXPECT_NEAR(state.toDrawing(at).x(), under.x(), 1e-9);
    EXPECT_NEAR(state.toDrawing(at).y(), under.y(), 1e-9);
    // Two notches up after one down give scale / 1.2 × 1.2 × 1.2 = scale × 1.2.
    wheel(120);
    wheel(120);
    EXPECT_NEAR(state.scale(), scale * 1.2, 1e-12);
    // A touchpad's small deltas add up to one step.
    wheel(40);
    wheel(40);
    EXPECT_NEAR(state.scale(), scale * 1.2, 1e-12);
    wheel(40);
    EXPECT_NEAR(state.scale(), scale * 1.44, 1e-12);
}

TEST(SectionDrawingPage, DragPansHoverKeepsTheLinesLayerAndATapPicks) {
    Fakes fakes;
    SectionDrawingPage page(plateDrawing(), std::nullopt, fakes.callbacks(false));
    page.resize(800, 600);
    page.show();
    QCoreApplication::processEvents();
    SectionDrawingPageState& state = *page.state();
    DrawingCanvas* canvas = page.canvas();
    // This repaint fixes the count of lines-layer renders that the checks below compare against.
    canvas->repaint();
    const int renders = canvas->linesRenders();

    // Hovering the plate line names it; the lines layer is not painted again.
    const QPointF onPlate = state.toScreen(0, 100);
    sendMouse(canvas, QEvent::MouseMove, onPlate, Qt::NoButton, Qt::NoButton);
    canvas->repaint();
    EXPECT_EQ(state.hoverLine(), 0);
    EXPECT_EQ(canvas->linesRenders(), renders);
    EXPECT_TRUE(shown(page, "drawing-part"));
    // The label shows the name and the line's length with one decimal: the plate line runs from
    // −500 to 500, so 1000.0 mm.
    EXPECT_EQ(child<QLabel>(page, "drawing-part")->text(), QStringLiteral("Döşek · boy 1000.0 mm"));

    // A tap on the profile line picks it: its name, its info card.
    const QPointF onProfile = state.toScreen(50, -100);
    // A press and release at the same point count as a tap.
    sendMouse(canvas, QEvent::MouseButtonPress, onProfile, Qt::LeftButton, Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseButtonRelease, onProfile, Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(test::runUntil([&] { return shown(page, "drawing-info"); }));
    EXPECT_EQ(state.pickedLine(), 1);
    // The info card asks once, for part 3, the part under the tap.
    EXPECT_EQ(fakes.infoAsked, std::vector<PartId>{3});
    EXPECT_EQ(child<QLabel>(page, "drawing-part")->text(), QStringLiteral("Parça 3 · boy 200.0 mm"));
    EXPECT_TRUE(child<QLabel>(page, "drawing-info-rows")->text().contains(QStringLiteral("AH36")));

    // A drag pans by the pointer's movement and picks nothing.
    const QPointF from(400, 300), to(460, 260);
    const QPointF drawingAt = state.toDrawing(from);
    sendMouse(canvas, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // A drag is a press, moves with the button held, and a release; afterwards the drawing point
    // first under the pointer sits under its end point.
    sendMouse(canvas, QEvent::MouseMove, QPointF(430, 280), Qt::NoButton, Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    EXPECT_NEAR(state.toDrawing(to).x(), drawingAt.x(), 1e-9);
    EXPECT_NEAR(state.toDrawing(to).y(), drawingAt.y(), 1e-9);
    EXPECT_EQ(state.pickedLine(), 1);
    canvas->repaint();
    // The pan makes the lines layer render exactly once more, where hovering did not.
    EXPECT_EQ(canvas->linesRenders(), renders + 1);

    // Tapping empty space drops the pick and its card.
    sendMouse(canvas, QEvent::MouseButtonPress, QPointF(5, 595), Qt::LeftButton, Qt::LeftButton);
    sendMouse(canvas, QEvent::MouseButtonRelease, QPointF(5, 595), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(state.pickedLine());
    EXPECT_FALSE(shown(page, "drawing-info"));
}

TEST(SectionDrawingPage, PartNamesAndPlaneLabelsFromTheModelAreShownAsWritten) {
    // Markup in model texts must be shown as characters, not rendered as rich text.
    const QString name = QStringLiteral("<i>A</i><b>B</b><img src=\"x.png\">");
    const QString plane = QStringLiteral("<b>Posta</b> 42");
    Fakes fakes;
    SectionDrawingCallbacks c = fakes.callbacks(true);
    c.nameOf = [name](PartId) { return std::optional<QString>(name); };
    c.planeLabel = [plane] { return std::optional<QString>(plane); };
    SectionDrawingPage page(plateDrawing(), std::nullopt, c);
    page.resize(800, 600);
    page.show();
    QCoreApplication::processEvents();
    sendMouse(page.canvas(), QEvent::MouseMove, page.state()->toScreen(0, 100), Qt::NoButton, Qt::NoButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(shown(page, "drawing-part"));

    struct Row {
        const char* key;
        QString text;
    };
    const Row rows[] = {
        {"drawing-part", name + QStringLiteral(" · boy 1000.0 mm")},
        {"drawing-step-place", plane},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        auto* label = child<QLabel>(page, row.key);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->text(), row.text);
        // Drawn as written: every character of the tags takes its room.
        EXPECT_GE(label->sizeHint().width(), label->fontMetrics().horizontalAdvance(row.text));
    }
}

TEST(SectionDrawingPage, FitButtonRestoresTheFirstView) {
    Fakes fakes;
    SectionDrawingPage page(plateDrawing(), std::nullopt, fakes.callbacks(false));
    page.resize(800, 600);
    page.show();
    QCoreApplication::processEvents();
    SectionDrawingPageState& state = *page.state();
    const double fitted = state.scale();
    // After a zoom and a pan, the fit button brings back the first scale and the centre x = 0 of
    // the symmetric plate drawing.
    state.zoomAt({10, 10}, 7);
    state.panBy({100, 50});
    QTest::mouseClick(child<QToolButton>(page, "drawing-fit"), Qt::LeftButton);
    EXPECT_NEAR(state.scale(), fitted, 1e-12);
    EXPECT_NEAR(state.centreX(), 0, 1e-9);
}

TEST(SectionDrawingPage, ArrowsStepOncePerPressAndNotWhileBusyEscapeKeepsThePage) {
    Fakes fakes;
    // The page lives on the heap so that closing it can delete it, and the QPointer becomes null
    // when that happens.
    auto* page = new SectionDrawingPage(plateDrawing(), std::nullopt, fakes.callbacks(true));
    QPointer<SectionDrawingPage> alive(page);
    page->resize(800, 600);
    page->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(shown(*page, "drawing-step-bar"));
    EXPECT_EQ(child<QLabel>(*page, "drawing-step-place")->text(), QStringLiteral("Posta 42"));
    const double scale = page->state()->scale();

    // Up and Down do not step the plane.
    QTest::keyClick(page, Qt::Key_Up);
    QTest::keyClick(page, Qt::Key_Down);
    EXPECT_EQ(fakes.steps, 0);
    // A single press starts one step, and the forward button is disabled while it runs.
    QTest::keyPress(page, Qt::Key_Right);
    EXPECT_EQ(fakes.steps, 1);
    EXPECT_FALSE(child(*page, "drawing-step-forward")->isEnabled());
    // Held: repeats are not presses. Another press while the step is in flight does nothing.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(page, &repeat);
    QTest::keyClick(page, Qt::Key_Left);
    EXPECT_EQ(fakes.steps, 1);
    fakes.gate.open();
    ASSERT_TRUE(test::runUntil([&] { return !page->state()->busy(); }));
    // The step's answer is shown, and the scale from before the step is kept.
    EXPECT_EQ(page->state()->drawing(), fakes.next);
    EXPECT_EQ(page->state()->scale(), scale);  // stepping keeps the view
    EXPECT_TRUE(child(*page, "drawing-step-forward")->isEnabled());

    // Escape must leave the page open and visible.
    QTest::keyClick(page, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(alive && page->isVisible());

    // The close button closes it.
    page->setAttribute(Qt::WA_DeleteOnClose);
    QTest::mouseClick(child<QToolButton>(*page, "drawing-close"), Qt::LeftButton);
    ASSERT_TRUE(test::runUntil([&] { return alive.isNull(); }));
}

TEST(SectionDrawingPage, EmptyDrawingSizeNoticeAndTheMouseBackButton) {
    Fakes fakes;
    // An empty drawing that reports 900 parts with 400 shown, which yields the size notice checked
    // below.
    auto* page = new SectionDrawingPage(drawingOf({}, 900, 400), std::nullopt, fakes.callbacks(false));
    page->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<SectionDrawingPage> alive(page);
    page->resize(800, 600);
    page->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown(*page, "drawing-empty"));
    EXPECT_EQ(child<QLabel>(*page, "drawing-empty")->text(),
              QStringLiteral("Bu düzlem görünen hiçbir parçayı kesmiyor."));
    EXPECT_FALSE(shown(*page, "drawing-legend"));
    EXPECT_TRUE(shown(*page, "drawing-size-notice"));
    EXPECT_EQ(child<QLabel>(*page, "drawing-size-notice")->text(),
              QStringLiteral("Çizim çok büyük: 900 parçanın ilk 400 tanesi gösteriliyor."));
    // The mouse back button alone closes the page, and delete-on-close then destroys it.
    sendMouse(page->canvas(), QEvent::MouseButtonPress, QPointF(100, 100), Qt::BackButton, Qt::BackButton);
    ASSERT_TRUE(test::runUntil([&] { return alive.isNull(); }));
}

TEST(SectionDrawingPage, TheTitleIsElidedAndTextsFollowTheLanguage) {
    Fakes fakes;
    SectionDrawingPage page(plateDrawing(), std::nullopt, fakes.callbacks(false));
    // At 200 px wide the title no longer fits and ends in an ellipsis (U+2026), while its tooltip
    // keeps the full text.
    page.resize(200, 400);
    page.show();
    QCoreApplication::processEvents();
    auto* title = child<QLabel>(page, "drawing-title");
    EXPECT_TRUE(title->text().endsWith(QChar(0x2026))) << title->text().toStdString();
    EXPECT_EQ(title->toolTip(), QStringLiteral("Kesit çizimi · X = 1.000 m"));
    page.resize(900, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(title->text(), QStringLiteral("Kesit çizimi · X = 1.000 m"));

    // AppLocale reads and writes its settings file inside a temporary directory, which is removed
    // when the test ends.
    QTemporaryDir settings;
    AppLocale::instance().load(settings.filePath(QStringLiteral("settings.json")), QStringLiteral("tr_TR"));
    // Switching the language retranslates tooltips and the status line as soon as events are
    // processed.
    AppLocale::instance().setLanguage(AppLanguage::en);
    QCoreApplication::processEvents();
    EXPECT_EQ(child<QToolButton>(page, "drawing-fit")->toolTip(), QStringLiteral("Fit all"));
    EXPECT_EQ(child<QLabel>(page, "drawing-status")->text(),
              QStringLiteral("Drag: pan · Wheel / two fingers: zoom · Tap a line: part name"));
    // Turkish is restored, so the texts go back to the language the other tests expect.
    AppLocale::instance().setLanguage(AppLanguage::tr);
    QCoreApplication::processEvents();
    EXPECT_EQ(child<QToolButton>(page, "drawing-fit")->toolTip(), QStringLiteral("Tümünü sığdır"));
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
    // A QApplication, not just a QCoreApplication, is needed because these tests create and show
    // widgets.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
