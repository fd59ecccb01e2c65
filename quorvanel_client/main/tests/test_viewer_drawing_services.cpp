// The viewer's services of the drawing page over a scripted viewport channel, on a package made for
// them with its frame system (reference.json) and bow in the model folder: plane steps, local
// sections, sections at a part, going back, part information and the section that the context menu
// opens; then the real page over this viewer, stepped with the arrow keys.
#include <model_orientation/model_orientation.h>
#include <section_drawing_page/section_drawing_page.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>

#include "../src/destroyed_awaiter.h"
#include "call_text.h"
#include "main/drawing_services.h"
#include "main/page_stack.h"
#include "package_fixture.h"
#include "recording_navigator.h"
#include "viewer_fixture.h"

namespace qv::testing {
namespace {

using Context = ViewerScreenState::DrawingPageContext;

// Frames 700 mm apart from x = 0, bow along +X; frame 46 lies at x = 32200, frame 47 at 32900.
constexpr double kFrame46 = 46 * 700;
constexpr double kFrame47 = 47 * 700;

FixtureObject part(const char* name, int layer, std::array<double, 6> box) {
    FixtureObject object;
    object.name = name;
    object.layer = layer;
    object.boundsMm = box;
    return object;
}

// A web in the plane of frame 46 with a stiffener on its aft face and a bracket through it, and a
// 40 mm plate whose aft face lies 1 mm forward of frame 47.
FixturePackage frameBay() {
    FixturePackage package;
    package.layers = {{"Tekne", std::nullopt, {1, 2, 3, 255}, true},
                      {"Braket", std::nullopt, {4, 5, 6, 255}, true}};
    package.objects = {
        part("Döşek", 0, {kFrame46 - 6, 0, 0, kFrame46 + 6, 2000, 3000}),             // 1
        part("Stifner", 0, {kFrame46 - 156, 500, 100, kFrame46 - 6, 700, 300}),       // 2
        part("Braket", 1, {kFrame46 - 106, 1500, 2500, kFrame46 + 106, 1900, 2900}),  // 3
        part("Kalın levha", 0, {kFrame47 + 1, 0, 0, kFrame47 + 41, 1000, 1000}),      // 4
    };
    package.boundsMm = std::array<double, 6>{kFrame46 - 156, 0, 0, kFrame47 + 41, 2000, 3000};
    return package;
}

// A square outline of part 1 in whatever plane is asked: [total, n, then id, colour, six ends].
std::vector<double> outline() {
    return {4, 4, 1,        0xFFFF00, 1, 0, 0, 1, 2, 0, 1,        0xFFFF00, 1, 2, 0, 1, 2,
            3, 1, 0xFFFF00, 1,        2, 3, 1, 0, 3, 1, 0xFFFF00, 1,        0, 3, 1, 0, 0};
}

class DrawingServices : public ViewerFixture {
protected:
    DrawingServices() {
        auto base = channel->responder;
        channel->responder = [this, base](const std::string& method, const EncodableMap& arguments) {
            if (method == "query") {
                const auto kind = *arguments.at(EncodableValue("kind")).IntegerValue();
                if (failingKinds.count(kind)) throw ViewportCallError("query_failed", "lost the scene");
                if (kind == 9) return EncodableValue(sectionReply);
                if (kind == 12) return EncodableValue(std::vector<double>{0, 0});
                if (kind == 11) return EncodableValue(normalReply);
            }
            return base(method, arguments);
        };
        adjustServices = [this](ViewerServices& services) { services.navigator = navigator; };
    }

    void open(bool withBow = true) {
        folder = temp.filePath(withBow ? QStringLiteral("model") : QStringLiteral("model-without-bow"));
        writePackageFiles(folder, buildPackageFiles(frameBay()));
        ShipReference frames;
        frames.zones = {FrameZone{0, 700}};
        ASSERT_TRUE(frames.save(folder));
        if (withBow) ModelOrientation::load(folder).setBow(BowAxis::plusX);
        start(folder);
        ASSERT_TRUE(state->activeModel()) << state->loadError().value_or(QString()).toStdString();
        ASSERT_EQ(state->activeReference().has_value(), withBow);
    }

    // The page callbacks over a fresh context drawn at `index`, with `cuts` installed.
    SectionDrawingCallbacks servicesOn(std::vector<SectionCut> cuts, int index = 0) {
        run(state->setSections(std::move(cuts)));
        context = std::make_shared<Context>();
        context->sectionIndex = index;
        return state->drawingPageCallbacks(context);
    }

    std::size_t sectionQueries() const {
        std::size_t n = 0;
        for (const auto& call : channel->calls)
            n += call.method == "query" && *argOf(call, "kind").IntegerValue() == 9;
        return n;
    }

    std::vector<double> sectionReply = outline();
    std::vector<double> normalReply{1, 0, 0, 0.1};  // too little area for a plate normal
    std::set<std::int64_t> failingKinds;
    QString folder;
    std::shared_ptr<Context> context;
    std::shared_ptr<RecordingNavigator> navigator = std::make_shared<RecordingNavigator>();
};

std::string label(const SectionDrawingCallbacks& callbacks) {
    const std::optional<QString> text = callbacks.planeLabel ? callbacks.planeLabel() : std::nullopt;
    return text ? text->toStdString() : std::string("(none)");
}

TEST_F(DrawingServices, FramePlanesStepToTheNextFrameJustOnTheBowSide) {
    open();
    SectionDrawingCallbacks services = servicesOn({SectionCut(2, 1000), SectionCut(0, kFrame46)}, 1);
    EXPECT_EQ(label(services), "FR 46");

    const auto forward = run(services.stepPlane(+1, -1, false));
    ASSERT_TRUE(forward);
    ASSERT_EQ(state->sections().size(), 2u);
    EXPECT_NEAR(state->sections()[1].positionMm(), kFrame47 + 0.3, 1e-9);
    EXPECT_EQ(state->sections()[0], SectionCut(2, 1000));  // the other cut stays
    EXPECT_EQ(label(services), "FR 47");
    EXPECT_TRUE(forward->attached());
    EXPECT_EQ(context->drawing, forward);

    const auto back = run(services.stepPlane(-1, 300, true));
    ASSERT_TRUE(back);
    EXPECT_NEAR(state->sections()[1].positionMm(), kFrame46 + 0.3, 1e-9);
    EXPECT_EQ(label(services), "FR 46");
    EXPECT_DOUBLE_EQ(back->depthMm(), 300);
    EXPECT_TRUE(back->farOnly());
    EXPECT_EQ(context->sectionIndex, 1);
    EXPECT_TRUE(context->backStack.empty());
}

TEST_F(DrawingServices, NoLabelAndNoStepForATurnedPlaneOrWithoutAReference) {
    open();
    const SectionCut turned(0, kFrame46, false, 0.5, 0, {kFrame46, 0, 0});
    SectionDrawingCallbacks services = servicesOn({turned});
    EXPECT_EQ(label(services), "(none)");
    const std::size_t before = sectionQueries();
    EXPECT_FALSE(run(services.stepPlane(+1, -1, false)));
    EXPECT_EQ(state->sections(), std::vector<SectionCut>{turned});
    EXPECT_EQ(sectionQueries(), before);

    // An index outside the cuts.
    services = servicesOn({SectionCut(0, kFrame46)}, 3);
    EXPECT_EQ(label(services), "(none)");
    EXPECT_FALSE(run(services.stepPlane(+1, -1, false)));

    state.reset();
    open(false);
    services = servicesOn({SectionCut(0, kFrame46)});
    EXPECT_EQ(label(services), "(none)");
    EXPECT_FALSE(run(services.stepPlane(+1, -1, false)));
    EXPECT_EQ(state->sections()[0].positionMm(), kFrame46);
}

TEST_F(DrawingServices, LocalSectionsReplaceTheCutsAndGoBackToThem) {
    open();
    const std::vector<SectionCut> frame{SectionCut(0, kFrame46)};
    SectionDrawingCallbacks services = servicesOn(frame);
    struct Case {
        double depth;
        double box;     // half-thickness of the box about the drawing plane
        bool attached;  // the new drawing is in the attached mode
        double drawnDepth;
    };
    for (const Case& c : {Case{0, 500, true, 0}, Case{-1, 500, true, 0}, Case{300, 500, false, 300},
                          Case{800, 800, false, 800}}) {
        SCOPED_TRACE(c.depth);
        const auto drawing =
            run(services.localSection({kFrame46, -1000, 2000}, {kFrame46, 1000, 2000}, {1, 0, 0}, c.depth));
        ASSERT_TRUE(drawing);
        const std::optional<std::vector<SectionCut>> expected =
            localSection({kFrame46, -1000, 2000}, {kFrame46, 1000, 2000}, {1, 0, 0}, BowAxis::plusX, c.box);
        ASSERT_TRUE(expected);
        EXPECT_EQ(state->sections(), *expected);
        EXPECT_NEAR(state->sections()[3].positionMm(), kFrame46 + c.box, 1e-9);
        EXPECT_EQ(drawing->attached(), c.attached);
        if (!c.attached) {
            EXPECT_DOUBLE_EQ(drawing->depthMm(), c.drawnDepth);
        }
        EXPECT_EQ(context->sectionIndex, 0);
        ASSERT_EQ(context->backStack.size(), 1u);
        EXPECT_EQ(context->backStack.back().first, frame);

        // Back: the frame cut and its index come back, the stack is empty again.
        ASSERT_TRUE(run(services.sectionBack(-1)));
        EXPECT_EQ(state->sections(), frame);
        EXPECT_TRUE(context->backStack.empty());
    }
    // Back with an empty stack: nothing, and nothing changes.
    const std::size_t before = sectionQueries();
    EXPECT_FALSE(run(services.sectionBack(-1)));
    EXPECT_EQ(sectionQueries(), before);
    EXPECT_EQ(state->sections(), frame);

    // A line too short to be a section: nothing changes.
    EXPECT_FALSE(run(services.localSection({kFrame46, 0, 0}, {kFrame46, 0.5, 0}, {1, 0, 0}, 0)));
    EXPECT_EQ(state->sections(), frame);
}

TEST_F(DrawingServices, ASectionAtAPartDrawsItsOwnPlaneAndBackRestoresTheCutsAndIndex) {
    open();
    const std::vector<SectionCut> before{SectionCut(2, 1000), SectionCut(0, kFrame46)};
    SectionDrawingCallbacks services = servicesOn(before, 1);
    // The 40 mm plate 1 mm forward of frame 47: its plane lies 0.3 mm inside that face.
    const auto drawing = run(services.sectionAtPart(4, 0));
    ASSERT_TRUE(drawing);
    EXPECT_TRUE(drawing->attached());
    ASSERT_EQ(state->sections().size(), 1u);
    EXPECT_EQ(state->sections()[0].axis(), 0);
    EXPECT_NEAR(state->sections()[0].positionMm(), kFrame47 + 1.3, 1e-9);
    EXPECT_TRUE(state->sections()[0].flipped());
    EXPECT_EQ(context->sectionIndex, 0);
    ASSERT_EQ(context->backStack.size(), 1u);

    ASSERT_TRUE(run(services.sectionBack(-1)));
    EXPECT_EQ(state->sections(), before);
    EXPECT_EQ(context->sectionIndex, 1);
    EXPECT_TRUE(context->backStack.empty());

    // An id of no part: nothing.
    EXPECT_FALSE(run(services.sectionAtPart(99, 0)));
    EXPECT_EQ(state->sections(), before);
}

TEST_F(DrawingServices, AFailedSectionAtAPartLeavesTheCutsAndTheStack) {
    open();
    const std::vector<SectionCut> before{SectionCut(0, kFrame46)};
    SectionDrawingCallbacks services = servicesOn(before);
    ASSERT_TRUE(run(services.localSection({kFrame46, -1000, 2000}, {kFrame46, 1000, 2000}, {1, 0, 0}, 0)));
    const std::vector<SectionCut> local = state->sections();
    ASSERT_EQ(context->backStack.size(), 1u);

    // A malformed section reply: no drawing.
    sectionReply = {3, 1, 1};
    EXPECT_FALSE(run(services.sectionAtPart(4, 0)));
    EXPECT_EQ(state->sections(), local);
    EXPECT_EQ(context->backStack.size(), 1u);
    EXPECT_EQ(context->sectionIndex, 0);

    // A channel error: the same, and the error is kept for the page's status line.
    sectionReply = outline();
    failingKinds = {9};
    EXPECT_FALSE(run(services.sectionAtPart(4, 0)));
    EXPECT_EQ(state->sections(), local);
    EXPECT_EQ(context->backStack.size(), 1u);
    ASSERT_TRUE(context->failure);
    EXPECT_TRUE(context->failure->contains(QStringLiteral("lost the scene")));

    // Going back without a drawing keeps the entry, and the page's cuts.
    EXPECT_FALSE(run(services.sectionBack(-1)));
    EXPECT_EQ(state->sections(), local);
    EXPECT_EQ(context->backStack.size(), 1u);

    // Working again: the text goes.
    failingKinds.clear();
    ASSERT_TRUE(run(services.redraw(-1, false)));
    EXPECT_FALSE(context->failure);
}

TEST_F(DrawingServices, AStepWithoutADrawingPutsThePlaneBack) {
    open();
    SectionDrawingCallbacks services = servicesOn({SectionCut(0, kFrame46)});
    sectionReply = {3, 1, 1};
    EXPECT_FALSE(run(services.stepPlane(+1, -1, false)));
    EXPECT_EQ(state->sections(), std::vector<SectionCut>{SectionCut(0, kFrame46)});
    EXPECT_EQ(label(services), "FR 46");
    failingKinds = {9};
    EXPECT_FALSE(run(services.stepPlane(+1, -1, false)));
    EXPECT_EQ(state->sections(), std::vector<SectionCut>{SectionCut(0, kFrame46)});
    ASSERT_TRUE(context->failure);
}

TEST_F(DrawingServices, PartInformationTellsWhereAPartStandsOnItsPlate) {
    open();
    SectionDrawingCallbacks services = servicesOn({SectionCut(0, kFrame46)});
    const auto rowsOf = [&](PartId id, std::vector<PartId> plane) {
        std::map<QString, QString> rows;
        for (const DrawingInfoRow& row : run(services.infoOf(id, std::move(plane))))
            rows[row.label] = row.value;
        return rows;
    };
    auto stiffener = rowsOf(2, {1});
    EXPECT_EQ(stiffener[QStringLiteral("Saca göre")], QStringLiteral("yalnız KIÇ tarafında 150 mm"));
    EXPECT_EQ(stiffener[QStringLiteral("Katman")], QStringLiteral("Tekne"));
    EXPECT_TRUE(stiffener.count(QStringLiteral("Posta")));
    EXPECT_TRUE(stiffener.count(QStringLiteral("Kutu ölçüsü")));  // no extents: the box size
    EXPECT_FALSE(stiffener.count(QStringLiteral("Kalınlık")));

    const auto bracket = run(services.infoOf(3, {1}));
    std::vector<QString> labels;
    for (const DrawingInfoRow& row : bracket) labels.push_back(row.label);
    EXPECT_EQ(labels,
              (std::vector<QString>{"Posta", "Merkez hattı", "Taban", "Saca göre", "Kutu ölçüsü", "Katman"}));
    EXPECT_EQ(bracket[3].value, QStringLiteral("ortalı: iki yana 100 mm"));
    EXPECT_EQ(bracket[5].value, QStringLiteral("Braket"));

    // Without the web among the plane's parts, the plane is the reference.
    EXPECT_EQ(rowsOf(2, {})[QStringLiteral("Kesite göre")], QStringLiteral("yalnız KIÇ tarafında 156 mm"));
    // The web itself lies in the plane: no side row.
    EXPECT_FALSE(rowsOf(1, {1}).count(QStringLiteral("Saca göre")));
    // No part: no rows.
    EXPECT_TRUE(run(services.infoOf(99, {1})).empty());
}

TEST_F(DrawingServices, TheContextMenusSectionOpensThePartsPlaneWithItsLinesHighlighted) {
    open();
    const std::shared_ptr<SceneModel> model = state->activeModel();
    const std::optional<ModelObject> plate = model->objectBySceneId(4);
    ASSERT_TRUE(plate);
    QCoro::Task<> opening = state->openPartSection(model, *plate);
    ASSERT_TRUE(waitUntil([&] { return navigator->pages.size() == 1 && navigator->pages[0]; }));
    auto* page = qobject_cast<SectionDrawingPage*>(navigator->pages[0].data());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->state()->sourceId(), PartId(4));
    ASSERT_EQ(state->sections().size(), 1u);
    EXPECT_NEAR(state->sections()[0].positionMm(), kFrame47 + 1.3, 1e-9);
    // The page names the plane and steps it.
    EXPECT_TRUE(page->state()->canStep());
    EXPECT_EQ(page->state()->planeLabel(), QStringLiteral("FR 47+1"));
    page->close();
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !state->drawingPageContext();
    }));

    // A part without bounds, or no viewport: no cut, no page.
    ModelObject boundless = *plate;
    boundless.boundsMinMm.reset();
    run(state->openPartSection(model, boundless));
    EXPECT_EQ(navigator->pages.size(), 1u);
}

TEST_F(DrawingServices, ArrowKeysOnThePageStepOncePerPressAndTheLabelFollows) {
    open();
    run(state->setSections({SectionCut(0, kFrame46)}));
    QCoro::Task<> opening = state->openSectionDrawing(0);
    ASSERT_TRUE(waitUntil([&] { return navigator->pages.size() == 1 && navigator->pages[0]; }));
    auto* page = qobject_cast<SectionDrawingPage*>(navigator->pages[0].data());
    ASSERT_NE(page, nullptr);
    auto* place = page->findChild<QLabel*>(QStringLiteral("drawing-step-place"));
    ASSERT_NE(place, nullptr);
    ASSERT_TRUE(waitUntil([&] { return place->isVisible(); }));
    EXPECT_EQ(place->text(), QStringLiteral("FR 46"));

    const auto press = [&](Qt::Key key, bool autoRepeat = false) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(page, &event);
    };
    // Right: one step forward, the label follows.
    std::size_t queries = sectionQueries();
    press(Qt::Key_Right);
    ASSERT_TRUE(waitUntil([&] { return place->text() == QStringLiteral("FR 47"); }));
    EXPECT_EQ(sectionQueries(), queries + 1);
    EXPECT_NEAR(state->sections()[0].positionMm(), kFrame47 + 0.3, 1e-9);

    // A held key repeats: only the press counts.
    queries = sectionQueries();
    press(Qt::Key_Right, true);
    press(Qt::Key_Right, true);
    QCoreApplication::processEvents();
    EXPECT_EQ(sectionQueries(), queries);
    EXPECT_EQ(place->text(), QStringLiteral("FR 47"));

    // Two presses while the first answer is on its way: one step.
    channel->held = {"query"};
    queries = sectionQueries();
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    ASSERT_TRUE(waitUntil([&] { return sectionQueries() == queries + 1; }));
    EXPECT_TRUE(page->state()->busy());
    channel->held.clear();
    channel->answer(channel->calls.size() - 1, EncodableValue(outline()));
    ASSERT_TRUE(waitUntil([&] { return !page->state()->busy(); }));
    EXPECT_EQ(place->text(), QStringLiteral("FR 46"));
    EXPECT_EQ(sectionQueries(), queries + 1);
    EXPECT_NEAR(state->sections()[0].positionMm(), kFrame46 + 0.3, 1e-9);

    // The page's local-section request, as its section tool makes it: the viewer cuts along the line,
    // the page shows the new plane, named by its height; back returns to the frame.
    const auto local = run(page->state()->callbacks().localSection({kFrame46, -1000, 2000},
                                                                   {kFrame46, 1000, 2000}, {1, 0, 0}, -1));
    ASSERT_TRUE(local);
    page->state()->show(local);
    ASSERT_EQ(state->sections().size(), 5u);
    EXPECT_EQ(state->sections()[0].axis(), 2);
    ASSERT_TRUE(waitUntil([&] { return place->text() == QStringLiteral("BL + 2000"); }));
    const auto previous = run(page->state()->callbacks().sectionBack(-1));
    ASSERT_TRUE(previous);
    page->state()->show(previous);
    EXPECT_EQ(state->sections().size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return place->isVisible() && place->text() == QStringLiteral("FR 46"); }));

    page->close();
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !state->drawingPageContext();
    }));
}

}  // namespace
}  // namespace qv::testing

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
