// The page's view options with the real widgets, offscreen: the depth menu and its labels, the look
// items, the position-number switches and dialog, and the section buttons.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include "page_fixtures.h"
#include "section_drawing_page/balloon_painter.h"
#include "section_drawing_page/drawing_canvas.h"
#include "section_drawing_page/drawing_options.h"
#include "section_drawing_page/section_drawing_page.h"

namespace qv {
namespace {

using test::drawingOf;
using test::line;

// A drawing built from line replies (so it can be rebuilt): two section lines of parts 3 and 4 and,
// when asked, one sight line of part 5.
SharedDrawing built(double depth, bool farOnly = false, bool attached = false, bool withSight = false,
                    bool touching = true) {
    LineArrays a;
    a.segments = {0, 0, 0, 0, 1, 0, 0, 2, 0, 0, 2, 1};
    a.ids = {3, 4};
    a.colors = {0x00FF00, 0x00FF00};
    SectionBuildArgs args;
    args.normal = {1, 0, 0};
    args.section = std::make_shared<const LineArrays>(a);
    args.depthMm = depth;
    args.reachMm = depth;
    args.farOnly = farOnly;
    args.attached = attached;
    args.touching = touching;
    // Only with withSight does the drawing carry a sight line, and the sight entry of the depth
    // menu is enabled only in that case.
    if (withSight) {
        LineArrays s;
        s.segments = {0.1, 0, 0.5, 0.1, 1, 0.5};
        s.ids = {5};
        s.colors = {0x1FFFFFF};
        args.sightLines = std::make_shared<const LineArrays>(s);
    }
    return std::make_shared<const SectionDrawing>(SectionDrawing::build(args));
}

// Callback fakes that record what the page asks for; Page declares them before the page, so they
// are built first and outlive it.
struct Fakes {
    test::Gate gate;
    // Each redraw's depth and farOnly, recorded before the callback waits on the gate.
    std::vector<std::pair<double, bool>> redraws;
    // What the next redraw hands back: a 600 mm drawing with the default look.
    SharedDrawing answer = built(600);
    std::vector<std::pair<QString, PozMode>> kinds{{QStringLiteral("DECK PLATE"), PozMode::seen},
                                                   {QStringLiteral("Bracket-B12"), PozMode::never}};
    std::vector<std::pair<QString, PozMode>> chosen;
    int steps = 0;

    SectionDrawingCallbacks callbacks() {
        SectionDrawingCallbacks c;
        c.nameOf = [](PartId id) { return std::optional<QString>(QStringLiteral("P%1").arg(id)); };
        c.infoOf = [](PartId, std::vector<PartId>) -> QCoro::Task<std::vector<DrawingInfoRow>> {
            co_return {};
        };
        // The redraw holds until the gate opens, so a test can check the busy state and send a
        // second request while the first is pending.
        c.redraw = [this](double depth, bool farOnly) -> QCoro::Task<SharedDrawing> {
            redraws.emplace_back(depth, farOnly);
            co_await qCoro(&gate, &test::Gate::opened);
            SharedDrawing given = answer;
            co_return given;
        };
        c.planeLabel = [] { return std::optional<QString>(QStringLiteral("FR 42")); };
        // steps counts calls; the answer is a fresh 300 mm drawing with the default look, so any
        // look kept after a step must come from the page.
        c.stepPlane = [this](int, double, bool) -> QCoro::Task<SharedDrawing> {
            ++steps;
            co_return built(300);
        };
        c.pozKinds = [this] { return kinds; };
        // The mode is stored in kinds too, so a dialog that reads pozKinds again sees the choice.
        c.setPozKind = [this](const QString& kind, PozMode mode) {
            chosen.emplace_back(kind, mode);
            for (auto& [k, m] : kinds)
                if (k == kind) m = mode;
        };
        // sectionAtPart answers with a one-line drawing of part 9, and sectionBack with a short
        // line of part 1.
        c.sectionAtPart = [this](PartId, double) -> QCoro::Task<SharedDrawing> {
            co_return drawingOf({line(0, 0, 500, 0, 9)});
        };
        c.sectionBack = [](double) -> QCoro::Task<SharedDrawing> {
            co_return drawingOf({line(0, 0, 5, 0, 1)});
        };
        return c;
    }
};

template <typename T = QWidget>
T* child(QObject& parent, const QString& key) {
    return parent.findChild<T*>(key);
}

bool shown(QWidget& page, const char* key) {
    // An absent widget counts as not shown.
    QWidget* w = child(page, QLatin1String(key));
    return w && w->isVisible();
}

// A distance measured along the drawing's first line, with the distance tool.
void measureFirstLine(SectionDrawingPageState& state) {
    // Two taps on the line's ends with the distance tool make one measure, which the tests assert
    // afterwards.
    const DrawingLine l = state.drawing()->lines().front();
    state.setTool(DrawingTool::distance);
    state.tapAt(state.toScreen(l.x1, l.y1));
    state.tapAt(state.toScreen(l.x2, l.y2));
    state.setTool(DrawingTool::distance);
}

// Opens a menu's entries as the menu does when it is shown, and gives the entry of `key`.
QAction* entry(QMenu* menu, const char* key) {
    // aboutToShow lets the menu update its entries as it would before opening, and only then is
    // the entry looked up.
    emit menu->aboutToShow();
    return child<QAction>(*menu, QLatin1String(key));
}

// fakes comes first: the page's callbacks capture it, so it is built before the page and destroyed
// after it.
struct Page {
    Fakes fakes;
    SectionDrawingPage page;
    explicit Page(SharedDrawing drawing, int width = 900)
        : page(std::move(drawing), std::nullopt, fakes.callbacks()) {
        // Resizing and showing, then processing events, gives the canvas its size, so the first
        // fit happens before a test looks at the view.
        page.resize(width, 600);
        page.show();
        QCoreApplication::processEvents();
    }
    SectionDrawingPageState& state() { return *page.state(); }
    DrawingOptions& options() { return *page.options(); }
};

TEST(DrawingOptions, DepthLabels) {
    struct Row {
        const char* name;
        SharedDrawing drawing;
        const char* wide;
        const char* compact;
    } rows[] = {
        {"300 mm", built(300), "± 300 mm", "± 300"},
        {"far only", built(300, true), "→ 300 mm", "→ 300"},
        {"299.6 mm rounds", built(299.6), "± 300 mm", "± 300"},
        {"attached", built(600, false, true), "Saca değenler", "Değen"},
        {"section only", built(0), "Yalnızca kesit", "0"},
    };
    // Each row checks the wide and the compact label: 299.6 rounds to 300, and the attached and
    // zero-depth cases use words instead of a number.
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(depthLabel(*row.drawing, false), QString::fromUtf8(row.wide));
        EXPECT_EQ(depthLabel(*row.drawing, true), QString::fromUtf8(row.compact));
    }
    // On the real page: the wide face, then the compact one below 600 px.
    Page wide(built(300));
    QToolButton* depth = child<QToolButton>(wide.page, QStringLiteral("drawing-depth"));
    ASSERT_TRUE(depth && depth->isVisible());
    EXPECT_EQ(depth->text(), QStringLiteral("± 300 mm"));
    // At 400 px, below 600, the wide button hides and the compact one takes over its object name
    // and the same menu.
    wide.page.resize(400, 600);
    QCoreApplication::processEvents();
    EXPECT_FALSE(depth->isVisible());
    QToolButton* compact = wide.options().compactDepthButton();
    ASSERT_TRUE(compact->isVisible());
    EXPECT_EQ(compact->objectName(), QStringLiteral("drawing-depth"));
    EXPECT_EQ(compact->text(), QStringLiteral("± 300"));
    EXPECT_EQ(compact->menu(), wide.options().depthMenu());
}

TEST(DrawingOptions, CheckItemsNeedADepthAndSightLines) {
    struct Row {
        const char* name;
        SharedDrawing drawing;
        bool far, touching, single, sight;
        const char* marked;
    } rows[] = {
        {"depth 0: all four disabled", built(0), false, false, false, false, "drawing-depth-0"},
        {"100 mm without sight lines", built(100), true, true, true, false, "drawing-depth-100"},
        {"100 mm with sight lines", built(100, false, false, true), true, true, true, true,
         "drawing-depth-100"},
        {"attached at 600", built(600, false, true), true, true, true, false, "drawing-depth-attached"},
    };
    // Each row builds a page of its own. Depth 0 disables all four check items, and the sight item
    // needs sight lines as well.
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        Page p(row.drawing);
        QMenu* menu = p.options().depthMenu();
        EXPECT_EQ(entry(menu, "drawing-depth-far")->isEnabled(), row.far);
        EXPECT_EQ(entry(menu, "drawing-depth-touching")->isEnabled(), row.touching);
        EXPECT_EQ(entry(menu, "drawing-depth-single")->isEnabled(), row.single);
        EXPECT_EQ(entry(menu, "drawing-depth-sight")->isEnabled(), row.sight);
        EXPECT_TRUE(entry(menu, "drawing-depth-touching")->isChecked());
        // Only entries that belong to an action group are counted, so the touching check item,
        // ticked in every row, is not among the marked depths.
        QStringList marked;
        for (QAction* action : menu->actions())
            if (action->isChecked() && action->actionGroup()) marked << action->objectName();
        EXPECT_EQ(marked, QStringList{QString::fromLatin1(row.marked)});
        QStringList keys;
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) keys << action->objectName();
        // Eleven entries that are not separators: attached first, 0 second and 2000 at index 6.
        EXPECT_EQ(keys.size(), 11);
        EXPECT_EQ(keys.first(), QStringLiteral("drawing-depth-attached"));
        EXPECT_EQ(keys[1], QStringLiteral("drawing-depth-0"));
        EXPECT_EQ(keys[6], QStringLiteral("drawing-depth-2000"));
    }
}

TEST(DrawingOptions, UntickingTouchingRebuildsWithoutARequestAndSurvivesAStep) {
    Page p(built(300));
    measureFirstLine(p.state());
    ASSERT_EQ(p.state().measures().size(), 1u);
    const SharedDrawing before = p.state().drawing();
    // Unticking touching rebuilds the drawing on the spot, with no redraw request, and drops the
    // measure.
    entry(p.options().depthMenu(), "drawing-depth-touching")->trigger();
    EXPECT_TRUE(p.state().measures().empty());
    EXPECT_NE(p.state().drawing(), before);
    EXPECT_FALSE(p.state().drawing()->touching());
    EXPECT_TRUE(p.fakes.redraws.empty());
    EXPECT_FALSE(entry(p.options().depthMenu(), "drawing-depth-touching")->isChecked());
    // The next frame comes with the default look and is brought to the one chosen.
    QCoro::Task<> step = p.state().stepPlane(+1);
    ASSERT_TRUE(test::runUntil([&] { return p.fakes.steps == 1 && !p.state().busy(); }));
    EXPECT_FALSE(p.state().drawing()->touching());
}

TEST(DrawingOptions, ADepthChangeKeepsTheViewAndDropsThePick) {
    Page p(built(300));
    SectionDrawingPageState& state = p.state();
    measureFirstLine(state);
    ASSERT_EQ(state.measures().size(), 1u);
    const DrawingLine& first = state.drawing()->lines().front();
    // Tapping the middle of the first line picks it, and the zoom moves the view away from the
    // fit, so that keeping the view can be checked.
    state.tapAt(state.toScreen((first.x1 + first.x2) / 2, (first.y1 + first.y2) / 2));
    ASSERT_TRUE(state.pickedLine());
    state.zoomAt({100, 100}, 1.5);
    const double scale = state.scale(), cx = state.centreX();
    entry(p.options().depthMenu(), "drawing-depth-600")->trigger();
    // Busy straight after the trigger, because the redraw waits on the gate.
    EXPECT_TRUE(state.busy());
    // Busy: another depth starts nothing.
    entry(p.options().depthMenu(), "drawing-depth-2000")->trigger();
    p.fakes.gate.open();
    ASSERT_TRUE(test::runUntil([&] { return !state.busy(); }));
    // The second trigger was ignored: only one redraw was asked for.
    EXPECT_EQ(p.fakes.redraws, (std::vector<std::pair<double, bool>>{{600, false}}));
    EXPECT_EQ(state.drawing()->depthMm(), 600);
    // After the depth change the test expects the measure to stay, the pick to go, the scale and
    // centre to stay unchanged and the button to show the new depth.
    EXPECT_EQ(state.measures().size(), 1u);
    EXPECT_FALSE(state.pickedLine());
    EXPECT_EQ(state.scale(), scale);
    EXPECT_EQ(state.centreX(), cx);
    EXPECT_EQ(child<QToolButton>(p.page, QStringLiteral("drawing-depth"))->text(),
              QStringLiteral("± 600 mm"));
}

TEST(DrawingOptions, TheAttachedModeAsksAgainWithFarOnlySwitched) {
    Page p(built(600, false, true));
    // On an attached drawing, far asks again with depth −1 and farOnly switched on.
    entry(p.options().depthMenu(), "drawing-depth-far")->trigger();
    p.fakes.gate.open();
    ASSERT_TRUE(test::runUntil([&] { return !p.state().busy(); }));
    EXPECT_EQ(p.fakes.redraws, (std::vector<std::pair<double, bool>>{{-1, true}}));
}

TEST(DrawingOptions, SectionButtonsFollowThePickAndTheWayBack) {
    // A single line across the origin, so tapping (0,0) picks part 1.
    Page p(drawingOf({line(-500, 0, 500, 0, 1)}));
    SectionDrawingPageState& state = p.state();
    EXPECT_FALSE(shown(p.page, "drawing-section-back"));
    EXPECT_FALSE(shown(p.page, "drawing-section-here"));
    state.tapAt(state.toScreen(0, 0));
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown(p.page, "drawing-section-back"));
    ASSERT_TRUE(shown(p.page, "drawing-section-here"));
    child<QPushButton>(p.page, QStringLiteral("drawing-section-here"))->click();
    // Section-here asks sectionAtPart; the back count becomes 1, and the picked part becomes the
    // source.
    ASSERT_TRUE(test::runUntil([&] { return state.backCount() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(state.sourceId(), PartId(1));
    EXPECT_TRUE(shown(p.page, "drawing-section-back"));
    EXPECT_FALSE(shown(p.page, "drawing-section-here"));
    // Under the info card's column, at the canvas' bottom right.
    QWidget* back = child(p.page, QStringLiteral("drawing-section-back"));
    QWidget* canvas = p.page.canvas();
    // The back button's bottom-right corner, mapped into canvas coordinates, sits 12 px in from
    // the canvas' right edge.
    const QPoint corner = back->mapTo(canvas, QPoint(back->width(), back->height()));
    EXPECT_EQ(corner.x(), canvas->width() - 12);
    // Back returns to the earlier drawing: the back count drops to 0 and the source id is cleared.
    child<QPushButton>(p.page, QStringLiteral("drawing-section-back"))->click();
    ASSERT_TRUE(test::runUntil([&] { return state.backCount() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown(p.page, "drawing-section-back"));
    EXPECT_EQ(state.sourceId(), std::nullopt);
}

TEST(DrawingOptions, HiddenBalloonsHideTheKindsButtonAndDisableThePhoneEntry) {
    Page p(built(300));
    EXPECT_TRUE(shown(p.page, "drawing-poz"));
    EXPECT_TRUE(shown(p.page, "drawing-poz-kinds"));
    EXPECT_TRUE(shown(p.page, "drawing-colours"));
    EXPECT_FALSE(shown(p.page, "drawing-more"));
    // At 900 px the switches sit in the bar, and hiding the balloons also hides the kinds button.
    child<QToolButton>(p.page, QStringLiteral("drawing-poz"))->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(p.state().showPoz());
    EXPECT_FALSE(shown(p.page, "drawing-poz-kinds"));
    child<QToolButton>(p.page, QStringLiteral("drawing-colours"))->click();
    EXPECT_TRUE(p.state().partColours());

    // At 400 px they move into the more menu, which keeps their states: balloons off, kinds
    // disabled, colours on.
    p.page.resize(400, 600);
    QCoreApplication::processEvents();
    ASSERT_TRUE(shown(p.page, "drawing-more"));
    EXPECT_FALSE(shown(p.page, "drawing-poz"));
    QMenu* more = p.options().moreMenu();
    EXPECT_FALSE(entry(more, "drawing-poz")->isChecked());
    EXPECT_FALSE(entry(more, "drawing-poz-kinds")->isEnabled());
    EXPECT_TRUE(entry(more, "drawing-colours")->isChecked());
    QStringList values;
    // The menu entries carry these data values, in this order.
    for (QAction* action : more->actions()) values << action->data().toString();
    EXPECT_EQ(values, (QStringList{"poz", "kinds", "colours"}));
    entry(more, "drawing-poz")->trigger();
    EXPECT_TRUE(p.state().showPoz());
    EXPECT_TRUE(entry(more, "drawing-poz-kinds")->isEnabled());
    entry(more, "drawing-colours")->trigger();
    EXPECT_FALSE(p.state().partColours());
}

TEST(DrawingOptions, TheWideBarsTipsSayWhatAClickDoesFromTheCurrentState) {
    Page p(built(300));
    auto tip = [&](const char* key) {
        return child<QToolButton>(p.page, QLatin1String(key))->toolTip().toStdString();
    };
    struct Row {
        bool showPoz;
        bool partColours;
        std::string poz;
        std::string colours;
    };
    // The rows run in order on one page, so state carries over; a button is clicked only when its
    // state differs, and each row reaches its pair whatever the row before left.
    const Row rows[] = {
        {true, false, "Poz numaralarını gizle", "Renkler: tersane resmi düzeni (parçanın rengine geç)"},
        {false, true, "Poz numaralarını göster", "Renkler: parçanın rengi (tersane resmi düzenine dön)"},
        {true, true, "Poz numaralarını gizle", "Renkler: parçanın rengi (tersane resmi düzenine dön)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.poz + " / " + row.colours);
        // Through the buttons, as a user switches them.
        if (p.state().showPoz() != row.showPoz)
            child<QToolButton>(p.page, QStringLiteral("drawing-poz"))->click();
        if (p.state().partColours() != row.partColours)
            child<QToolButton>(p.page, QStringLiteral("drawing-colours"))->click();
        QCoreApplication::processEvents();
        ASSERT_EQ(p.state().showPoz(), row.showPoz);
        ASSERT_EQ(p.state().partColours(), row.partColours);
        EXPECT_EQ(tip("drawing-poz"), row.poz);
        EXPECT_EQ(tip("drawing-colours"), row.colours);
        // The kinds tip stays the same whatever the state.
        EXPECT_EQ(tip("drawing-poz-kinds"), "Poz numarası hangi parçalara yazılsın?");
    }
}

TEST(DrawingOptions, ThePositionNumberDialogStoresEachChoiceAndAsksForTheRowsAgain) {
    Page p(built(300));
    int repaints = 0;
    QObject::connect(p.page.state(), &SectionDrawingPageState::changed, [&] { ++repaints; });
    child<QToolButton>(p.page, QStringLiteral("drawing-poz-kinds"))->click();
    QCoreApplication::processEvents();
    QDialog* dialog = child<QDialog>(p.page, QStringLiteral("poz-dialog"));
    ASSERT_TRUE(dialog && dialog->isVisible());
    auto combo = [&](const QString& kind) {
        return child<QComboBox>(*dialog, QStringLiteral("poz-kind-") + kind);
    };
    QComboBox* bracket = combo(QStringLiteral("Bracket-B12"));
    ASSERT_TRUE(bracket);
    // Each kind's combo starts at the mode pozKinds gives, and each item's data joins the kind
    // name and a mode.
    EXPECT_EQ(bracket->currentData().toString(), QStringLiteral("poz-kind-Bracket-B12-never"));
    QStringList keys;
    for (int i = 0; i < bracket->count(); ++i) keys << bracket->itemData(i).toString();
    EXPECT_EQ(keys, (QStringList{"poz-kind-Bracket-B12-always", "poz-kind-Bracket-B12-seen",
                                 "poz-kind-Bracket-B12-never"}));
    EXPECT_EQ(combo(QStringLiteral("DECK PLATE"))->currentData().toString(),
              QStringLiteral("poz-kind-DECK PLATE-seen"));
    const int before = repaints;
    // activated is emitted by hand because setCurrentIndex alone does not emit it; Qt sends
    // activated only for a user's choice.
    bracket->setCurrentIndex(0);
    emit bracket->activated(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(p.fakes.chosen, (std::vector<std::pair<QString, PozMode>>{{"Bracket-B12", PozMode::always}}));
    // Storing a choice leads to at least one changed() signal.
    EXPECT_GT(repaints, before);
    // The rows were asked for again: a new drop-down showing the stored rule.
    p.fakes.kinds[0].second = PozMode::never;
    emit combo(QStringLiteral("Bracket-B12"))->activated(0);
    QCoreApplication::processEvents();
    QComboBox* deck = nullptr;
    // Combos of that name that are not visible are skipped, and the last visible one is kept.
    for (QComboBox* box : dialog->findChildren<QComboBox*>(QStringLiteral("poz-kind-DECK PLATE")))
        if (box->isVisible()) deck = box;
    ASSERT_TRUE(deck);
    EXPECT_EQ(deck->currentData().toString(), QStringLiteral("poz-kind-DECK PLATE-never"));
    child<QPushButton>(*dialog, QStringLiteral("poz-dialog-close"))->click();
    QCoreApplication::processEvents();
    // After closing, the dialog is either gone or hidden.
    EXPECT_FALSE(child<QDialog>(p.page, QStringLiteral("poz-dialog")) &&
                 child<QDialog>(p.page, QStringLiteral("poz-dialog"))->isVisible());
}

TEST(DrawingBalloonPainter, PaintsAPillAtEachBalloonAndKeepsTheTextsBounded) {
    SectionDrawingCallbacks c;
    c.nameOf = [](PartId) { return std::optional<QString>(QStringLiteral("ABCDEFGHIJ")); };
    c.pozModeOf = [](PartId) { return std::optional<PozMode>(PozMode::always); };
    // A line that is not cut, with the always mode, should give exactly one balloon.
    SectionDrawingPageState state(drawingOf({line(-100, 0, 100, 0, 1, false)}), std::nullopt, c);
    // layout fits the view to the 400×300 image, so the balloon has a position on screen.
    state.layout(QSizeF(400, 300));
    const std::vector<DrawingBalloon> balloons = state.balloons();
    ASSERT_EQ(balloons.size(), 1u);
    QImage image(400, 300, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        paintBalloons(painter, state);
    }
    const QPoint c0 = balloons[0].centre.toPoint();
    // Dark fill inside, the red outline at the pill's left end, white outside it.
    auto dark = [](QRgb p) { return qRed(p) < 120 && qGreen(p) < 120 && qBlue(p) < 120; };
    // A 57×13 pixel box around the balloon's centre, more than half of which must be dark.
    int darkInside = 0, inside = 0;
    for (int y = c0.y() - 6; y <= c0.y() + 6; ++y)
        for (int x = c0.x() - 28; x <= c0.x() + 28; ++x, ++inside) darkInside += dark(image.pixel(x, y));
    EXPECT_GT(darkInside, inside / 2);
    // 36 px left of the centre falls on the reddish outline; 40 px left and 10 px above are plain
    // white.
    const QRgb edge = image.pixel(c0.x() - 36, c0.y());
    EXPECT_GT(qRed(edge), 150);
    EXPECT_LT(qGreen(edge), qRed(edge) - 40);
    EXPECT_EQ(image.pixel(c0.x() - 40, c0.y()), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(c0.x(), c0.y() - 10), qRgb(255, 255, 255));

    // The text cache may reach one over its limit; the next look-up empties it first.
    for (int i = 0; pozTextCount() <= kPozTextLimit; ++i) pozText(QStringLiteral("T%1").arg(i));
    EXPECT_EQ(pozTextCount(), kPozTextLimit + 1);
    const QStaticText& laid = pozText(QStringLiteral("ABCDEFGHIJ"));
    EXPECT_EQ(pozTextCount(), 1);
    EXPECT_GT(laid.size().width(), 0);
}

}  // namespace
}  // namespace qv

// A QApplication exists before any test runs, since the tests build widgets.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
