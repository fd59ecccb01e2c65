// Selection, visibility, framing, section cuts and the floor-grid box of the viewer: the exact
// viewport calls each command sends over a scripted channel, on packages made for each case.
#include <model_package/model_package.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cmath>
#include <numbers>

#include "call_text.h"
#include "package_fixture.h"
#include "viewer_fixture.h"

namespace qv::testing {
namespace {

// Wraps the base responder so tests script replies per call. A query whose kind has an entry in
// queryReplies answers with that vector, every pick answers pickReply, and everything else falls
// through to the fixture's own responder. Tests change queryReplies or pickReply before a command,
// and the change applies from the next call on.
class Selection : public ViewerFixture {
protected:
    Selection() {
        // The previous responder is captured by value before it is replaced, so unmatched calls
        // still get the fixture's default answers.
        auto base = channel->responder;
        channel->responder = [this, base](const std::string& method, const EncodableMap& arguments) {
            if (method == "query") {
                // A query kind with no scripted reply is not answered here; it drops to the base
                // responder below.
                const auto kind = *arguments.at(EncodableValue("kind")).IntegerValue();
                if (auto it = queryReplies.find(kind); it != queryReplies.end())
                    return EncodableValue(it->second);
            }
            // pickReply starts at 0, which these tests use as a pick on empty space that clears
            // the selection.
            if (method == "pick") return EncodableValue(pickReply);
            return base(method, arguments);
        };
    }

    // Returns the folder path so the same package can go to start() or openModel().
    QString writePackage(const QString& name, const FixturePackage& package) {
        const QString folder = temp.filePath(name);
        writePackageFiles(folder, buildPackageFiles(package));
        return folder;
    }

    // Starts on a package and forgets the calls of the opening.
    void open(const FixturePackage& package) {
        // Marking after the opening checks means since() shows only the calls made by the command
        // under test.
        start(writePackage(QStringLiteral("model"), package));
        ASSERT_TRUE(state->activeModel()) << state->loadError().value_or(QString()).toStdString();
        mark();
    }

    // Stores an index into channel->calls. Call mark() again before each command whose calls are
    // compared.
    void mark() { marked = channel->calls.size(); }
    // Describes every call from the marked index to the end as text such as "setVisible off
    // 1,3,4", so whole sequences compare with one Calls literal.
    Calls since() const {
        Calls calls;
        for (std::size_t i = marked; i < channel->calls.size(); ++i)
            calls.push_back(describe(channel->calls[i]));
        return calls;
    }

    // Highlights ids in the viewport as taps would and reports the tap to the screen.
    void tapSelect(std::vector<std::int64_t> highlighted, SceneId picked) {
        // The viewport highlight goes first and the screen is told afterwards, the same order as a
        // real tap. picked becomes the primary part.
        run(controller->highlightOnly(highlighted));
        state->onSelectionChanged(picked);
    }

    // The floor grids sent to the viewport so far (a clear sends no values).
    std::size_t gridsSent() const {
        // Counts from call 0, not from the mark, so the calls made while opening are included.
        std::size_t count = 0;
        for (const auto& call : describeFrom(*channel, 0))
            count += call.rfind("query 6 ", 0) == 0 && call.size() > 8;
        return count;
    }

    // Keyed by query kind. The vector is returned as the whole reply.
    std::map<std::int64_t, std::vector<double>> queryReplies;
    std::int64_t pickReply = 0;
    std::size_t marked = 0;
};

// layer is optional so parts can have no layer. hasMesh defaults to true, and only parts with a
// mesh are sent to setVisible in these tests.
FixtureObject part(std::optional<int> layer, std::array<double, 6> box, bool hasMesh = true) {
    FixtureObject object;
    object.name = "Parça";
    object.layer = layer;
    object.hasMesh = hasMesh;
    object.boundsMm = box;
    return object;
}

// Six unit-metre parts along X: 1–4 on layer "Güverte" (0), 5–6 on "Perde" (1); part 6 has no mesh.
FixturePackage sixParts() {
    FixturePackage package;
    package.layers = {{"Güverte", std::nullopt, {1, 2, 3, 255}, true},
                      {"Perde", std::nullopt, {1, 2, 3, 255}, true}};
    // With i = 0..5 the boxes run from x to x + 1000 mm, covering 0–6000 mm. The first four go on
    // layer 0. The last one (part 6) gets no mesh because i == 5.
    for (int i = 0; i < 6; ++i) {
        const double x = 1000.0 * i;
        package.objects.push_back(part(i < 4 ? 0 : 1, {x, 0, 0, x + 1000, 1000, 1000}, i != 5));
    }
    package.boundsMm = std::array<double, 6>{0, 0, 0, 6000, 1000, 1000};
    return package;
}

// Covers both ways a selection can be undrawable. Neither hide nor isolate may send a call or
// change the hidden or isolated sets.
TEST_F(Selection, HideAndIsolateNeedADrawableSelection) {
    open(sixParts());
    struct Case {
        const char* name;
        std::optional<int> selectPart;
    };
    // The second case selects part 6, the one built without a mesh.
    for (const Case& c : {Case{"nothing selected", std::nullopt}, Case{"a part without mesh", 6}}) {
        SCOPED_TRACE(c.name);
        if (c.selectPart) {
            run(state->selectPart(*c.selectPart));
            ASSERT_TRUE(state->selectedObject());
            EXPECT_FALSE(state->selectedObject()->hasMesh);
        }
        mark();
        run(state->hideSelected());
        run(state->isolateSelected());
        EXPECT_EQ(since(), Calls{});
        EXPECT_TRUE(state->hiddenIds().isEmpty());
        EXPECT_FALSE(state->isolatedIds());
    }
}

// Isolation hides only what is shown, and showing all undoes only that isolation. Parts on a layer
// switched off stay off.
TEST_F(Selection, IsolateKeepsTheSelectionAndShowAllLeavesSwitchedOffLayersOff) {
    open(sixParts());
    run(state->setLayerVisible(1, false));
    // Layer 1 holds parts 5 and 6, but only 5 ever reached the viewport.
    EXPECT_EQ(since(), (Calls{"setVisible off 5"}));  // part 6 has no mesh and was never shown
    tapSelect({2}, 2);
    mark();
    run(state->isolateSelected());
    // Part 5 is already off with its layer, so isolating 2 hides just 1, 3 and 4, then frames the
    // whole scene.
    EXPECT_EQ(since(), (Calls{"setVisible off 1,3,4", "frameAll"}));
    EXPECT_EQ(state->selectedObject()->renderId, 2);
    EXPECT_EQ(controller->highlightedRenderIds(), (std::vector<std::int64_t>{2}));
    EXPECT_EQ(state->visibleIds(), (std::vector<SceneId>{2}));

    mark();
    // Only the parts hidden by the isolation come back. Part 5 stays off because layer 1 is still
    // switched off.
    run(state->showAllObjects());
    EXPECT_EQ(since(), (Calls{"setVisible on 1,3,4"}));
    EXPECT_EQ(state->visibleIds(), (std::vector<SceneId>{1, 2, 3, 4}));
    EXPECT_FALSE(state->isolatedIds());
}

// Checks that isolateLayer sends its show and its hide without waiting for either answer, and
// finishes only when both are answered.
TEST_F(Selection, ShowingAndHidingAreSentTogether) {
    open(sixParts());
    tapSelect({2}, 2);
    run(state->isolateSelected());
    // Held setVisible calls are recorded but stay unanswered until channel->answer is called for
    // them.
    channel->held.insert("setVisible");
    mark();
    bool done = false;
    auto isolate = [&]() -> QCoro::Task<> {
        co_await state->isolateLayer(1);
        done = true;
    };
    // The task is started and not awaited. It runs until its first held call, and the test then
    // drives it through the answers.
    isolate();
    // Both are sent before either is answered.
    ASSERT_TRUE(waitUntil([&] { return callsOf("setVisible").size() == 3; }));
    EXPECT_EQ(since(), (Calls{"highlight 2 off", "setVisible on 5", "setVisible off 2"}));
    EXPECT_FALSE(done);
    const auto sent = callsOf("setVisible");
    // The two new calls are answered in reverse order. done must wait for both.
    channel->answer(sent[2], EncodableValue());
    channel->answer(sent[1], EncodableValue());
    EXPECT_TRUE(waitUntil([&] { return done; }));
    // Isolating layer 1 shows part 5 and hides part 2, the only part shown before. Part 6 has no
    // mesh.
    EXPECT_EQ(state->visibleIds(), (std::vector<SceneId>{5}));
}

// Every highlight is removed first, then one setVisible carries all three ids. The selection is
// fully cleared afterwards.
TEST_F(Selection, HidingAMultiSelectionClearsItAndItsHighlight) {
    open(sixParts());
    tapSelect({2, 3, 5}, 5);
    EXPECT_EQ(state->selectedIds(), (std::vector<SceneId>{2, 3, 5}));
    EXPECT_EQ(state->selectedObject()->renderId, 5);
    mark();
    run(state->hideSelected());
    EXPECT_EQ(since(),
              (Calls{"highlight 2 off", "highlight 3 off", "highlight 5 off", "setVisible off 2,3,5"}));
    EXPECT_FALSE(state->selectedObject());
    EXPECT_FALSE(state->selectedModel());
    EXPECT_TRUE(state->selectedIds().empty());
    EXPECT_EQ(state->hiddenIds(), (QSet<SceneId>{2, 3, 5}));
    // Hiding more adds to the hidden parts.
    tapSelect({1}, 1);
    run(state->hideSelected());
    EXPECT_EQ(state->hiddenIds(), (QSet<SceneId>{1, 2, 3, 5}));
    EXPECT_EQ(state->visibleIds(), (std::vector<SceneId>{4}));
}

// Part 3 spans 2000–3000 mm on X and 0–1000 on Y and Z. Its pivot is the box centre in metres:
// 2.5, 0.5, 0.5.
TEST_F(Selection, APickOnEmptySpaceClearsTheSelectionAndThePivot) {
    open(sixParts());
    pickReply = 3;
    run(controller->selectAt(10, 10));
    state->onSelectionChanged(3);
    ASSERT_TRUE(state->selectedObject());
    EXPECT_EQ(since(), (Calls{"pick", "highlight 3 on", "setPivot 2.5 0.5 0.5"}));

    mark();
    // A pick answered with 0 takes the highlight off and clears the pivot. No model stays
    // selected.
    pickReply = 0;
    run(controller->selectAt(10, 10));
    state->onSelectionChanged(0);
    EXPECT_EQ(since(), (Calls{"pick", "highlight 3 off", "setPivot none"}));
    EXPECT_FALSE(state->selectedObject());
    EXPECT_FALSE(state->selectedModel());
}

// Uses the toggling pick (third argument true) to build the selection 2, 3, 5 one tap at a time.
TEST_F(Selection, RemovingAPartFromAMultiSelectionMakesTheLastRemainingOnePrimary) {
    open(sixParts());
    for (std::int64_t id : {2, 3, 5}) {
        pickReply = id;
        const std::int64_t picked = run(controller->selectAt(1, 1, true));
        state->onSelectionChanged(picked);
    }
    EXPECT_EQ(state->selectedIds(), (std::vector<SceneId>{2, 3, 5}));
    // Removing the primary part 5 makes 3, the last one still in the list, primary.
    pickReply = 5;  // tapping 5 again takes it out
    state->onSelectionChanged(run(controller->selectAt(1, 1, true)));
    EXPECT_EQ(state->selectedObject()->renderId, 3);
    EXPECT_EQ(state->selectedIds(), (std::vector<SceneId>{2, 3}));
    pickReply = 3;
    // After 3 is removed only 2 is left. selectedIds becomes empty, but selectedSceneIds still
    // reports 2 for commands such as hide.
    state->onSelectionChanged(run(controller->selectAt(1, 1, true)));
    EXPECT_EQ(state->selectedObject()->renderId, 2);
    EXPECT_TRUE(state->selectedIds().empty());  // one part is no multi-selection
    EXPECT_EQ(state->selectedSceneIds(), (std::vector<SceneId>{2}));
}

// Layer 1 has parent 0, so focusing layer 0 covers all 25000 parts. That many parts are framed
// without highlighting them, and the earlier selection's highlight is removed.
TEST_F(Selection, ALargeFocusedLayerIsFramedWithoutHighlightAndASecondPressClearsIt) {
    FixturePackage package;
    package.layers = {{"Blok", std::nullopt, {1, 2, 3, 255}, true}, {"Panel", 0, {1, 2, 3, 255}, true}};
    const int count = 25000;
    // Boxes are 10 mm wide and start every 10 mm, so the last one ends at 249990 + 10 = 250000 mm.
    // The centre is 125 m, 0.01 m, 0.015 m.
    for (int i = 0; i < count; ++i) {
        const double x = 10.0 * i;
        package.objects.push_back(part(i % 2, {x, 0, 0, x + 10, 20, 30}));
    }
    open(package);
    tapSelect({7}, 7);
    mark();
    run(state->focusLayer(0));
    // Box (0, 0, 0)–(250000, 20, 30): half the diagonal 125.0000026 m, radius 1.1 times that.
    const double half = 0.0005 * std::hypot(250000.0, 20.0, 30.0);
    EXPECT_EQ(since(), (Calls{"highlight 7 off", "frameSphere 125 0.01 0.015 r" + num(1.1 * half),
                              "setPivot 125 0.01 0.015"}));
    EXPECT_EQ(state->focusedLayer(), 0);
    EXPECT_FALSE(state->selectedObject());

    // A second press on the focused layer only clears the pivot and the focus. No framing or
    // highlight calls are sent.
    mark();
    run(state->focusLayer(0));
    EXPECT_EQ(since(), (Calls{"setPivot none"}));
    EXPECT_FALSE(state->focusedLayer());

    // A small sub-layer is highlighted.
    FixturePackage small;
    small.layers = package.layers;
    // Odd indices go to layer 1, so focusing it highlights parts 2 and 4. A 10 mm box gets the
    // 0.25 m radius, the same as the small rows of FramingRadii.
    for (int i = 0; i < 4; ++i) small.objects.push_back(part(i % 2, {0, 0, 0, 10, 10, 10}));
    run(state->openModel(writePackage(QStringLiteral("small"), small)));
    mark();
    run(state->focusLayer(1));
    EXPECT_EQ(since(), (Calls{"highlight 2 on", "highlight 4 on", "frameSphere 0.005 0.005 0.005 r0.25",
                              "setPivot 0.005 0.005 0.005"}));
}

// Focusing a layer and selecting a part frame the same box with different radii. The clear-view
// radius is 0.9 times half the diagonal with a floor of 0.15 m (0.9 × 5 m = 4.5, 0.9 × 0.24 =
// 0.216). The layer radius is 1.1 × 5 m = 5.5 for the 10 m part and 0.25 m in the other rows.
TEST_F(Selection, FramingRadiiWithAndWithoutClearView) {
    struct Case {
        const char* name;
        double sizeMm;  // along X; the box's diagonal
        double radius;
        double clearRadius;
    };
    const Case cases[] = {
        {"100 mm part", 100, 0.25, 0.15},
        {"10 m part", 10000, 5.5, 4.5},
        {"r = 0.24 m", 480, 0.25, 0.216},
        {"flat point", 0, 0.25, 0.15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixturePackage package;
        package.layers = {{"A", std::nullopt, {1, 2, 3, 255}, true}};
        package.objects.push_back(part(0, {0, 0, 0, c.sizeMm, 0, 0}));
        // The first row starts the fixture. Later rows open another package in the same state
        // under a folder named after the row.
        if (!state) {
            open(package);
        } else {
            run(state->openModel(writePackage(QString::fromLatin1(c.name), package)));
        }
        mark();
        run(state->focusLayer(0));
        // The box spans 0..sizeMm on X only, so the centre is sizeMm / 2000 metres on X and 0 on Y
        // and Z.
        const std::string centre = num(c.sizeMm / 2000) + " 0 0";
        EXPECT_EQ(since(), (Calls{"highlight 1 on", "frameSphere " + centre + " r" + num(c.radius),
                                  "setPivot " + centre}));
        mark();
        run(state->selectPart(1));
        // Selecting a part first sends a query of kind 7 with no values, then frames with the
        // clear-view radius.
        EXPECT_EQ(since(), (Calls{"query 7 ", "frameSphere " + centre + " r" + num(c.clearRadius),
                                  "setPivot " + centre}));
    }
}

// The reply to kind 13 carries a yaw and a pitch. setView is sent only when they differ from the
// yaw 0.3 and pitch 0.2 in the kind-7 reply. An empty reply turns nothing, and framing follows in
// every case.
TEST_F(Selection, AClearViewAnswerTurnsTheCameraOnlyWhenItDiffers) {
    open(sixParts());
    queryReplies[7] = {1, 2, 3, 40, 0.3, 0.2};  // target, distance, yaw, pitch
    struct Case {
        const char* name;
        std::vector<double> answer;
        Calls turn;
    };
    const Case cases[] = {
        {"same yaw and pitch", {0.3, 0.2, 0.9}, {}},
        {"another yaw", {1.1, 0.2, 0.4}, {"setView 1.1 0.2"}},
        {"another pitch", {0.3, -0.5, 0.4}, {"setView 0.3 -0.5"}},
        {"no answer", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        queryReplies[13] = c.answer;
        run(state->selectPart(2));
        mark();
        run(state->zoomToSelected());
        Calls expected{"query 7 ", "query 13 0.3,0.2,0.779423,2"};
        expected.insert(expected.end(), c.turn.begin(), c.turn.end());
        // Part 2 is a 1 m cube with diagonal √3 m. Half of that is 0.866 m, and 0.9 × 0.866 =
        // 0.779423.
        expected.push_back("frameSphere 1.5 0.5 0.5 r0.779423");  // 0.9 × half of √3 m
        expected.push_back("setPivot 1.5 0.5 0.5");
        EXPECT_EQ(since(), expected);
    }
}

// The package origin is 1000 mm on X. Plane values are sent in metres relative to it.
TEST_F(Selection, SectionsAreLimitedToSixAndSentRelativeToTheSceneOrigin) {
    FixturePackage package = sixParts();
    package.originMm = {1000, 0, 0};
    open(package);
    // The first cut goes through the box middle on X, 3000 mm. That is 2 m from the origin, so the
    // plane is 1, 0, 0, -2 with the kept side below.
    run(state->addSection());
    // The middle of the box on X, 3000 mm, is 2 m from the origin; kept side is below.
    EXPECT_EQ(since(), (Calls{"planes 1,0,0,-2"}));
    ASSERT_EQ(state->sections().size(), 1u);
    EXPECT_EQ(state->sections()[0], SectionCut(0, 3000, false, 0, 0, {3000, 500, 500}));
    mark();
    run(state->addSection());
    EXPECT_EQ(since(), (Calls{"planes 1,0,0,-2,-1,0,0,0.5"}));

    // A list of seven cuts is refused as a whole. No planes are sent and the two cuts already set
    // stay.
    std::vector<SectionCut> seven(7, SectionCut(2, 100));
    mark();
    run(state->setSections(seven));
    EXPECT_EQ(since(), Calls{});
    EXPECT_EQ(state->sections().size(), 2u);

    // Six cuts are accepted. Adding a seventh through addSection then sends nothing.
    std::vector<SectionCut> six(6, SectionCut(2, 100));
    run(state->setSections(six));
    mark();
    run(state->addSection());
    EXPECT_EQ(since(), Calls{});
    EXPECT_EQ(state->sections().size(), 6u);

    // An empty list still sends a planes call with no values, which clears the cuts in the
    // viewport.
    run(state->setSections({}));
    EXPECT_EQ(since(), (Calls{"planes "}));
    EXPECT_TRUE(state->sections().empty());

    // Closing everything drops the cuts.
    run(state->setSections(six));
    run(state->removeModel(state->activeModel()));
    EXPECT_TRUE(state->sections().empty());
}

// A broken package leaves the scene empty. Setting and adding cuts then send nothing and keep no
// cuts.
TEST_F(Selection, SectionsNeedAPlacedModel) {
    start(writeBrokenPackage(QStringLiteral("broken")));
    ASSERT_TRUE(state->openScene().isEmpty());
    mark();
    run(state->setSections({SectionCut(0, 1)}));
    run(state->addSection());
    EXPECT_EQ(since(), Calls{});
    EXPECT_TRUE(state->sections().empty());
}

// The second model's parts get scene ids after the first model's six, so id 8 is its part 2.
TEST_F(Selection, ZoomToSelectedFramesOnlyThePartsInThePrimaryPartsModel) {
    FixturePackage first = sixParts();
    FixturePackage second = sixParts();
    second.originMm = {0, 0, 0};
    start(writePackage(QStringLiteral("a"), first));
    run(state->openModel(writePackage(QStringLiteral("b"), second), true));
    ASSERT_EQ(state->openScene().models().size(), 2u);
    // Parts 1 and 3 of the first model, part 2 of the second (scene id 6 + 2).
    tapSelect({1, 8, 3}, 3);
    ASSERT_EQ(state->selectedModel(), state->openScene().models()[0]);
    mark();
    run(state->zoomToSelected());
    // Box of parts 1 and 3: (0, 0, 0)–(3000, 1000, 1000).
    const std::string radius = num(0.9 * 0.0005 * std::sqrt(3000.0 * 3000 + 2e6));
    EXPECT_EQ(since(), (Calls{"query 7 ", "frameSphere 1.5 0.5 0.5 r" + radius, "setPivot 1.5 0.5 0.5"}));
}

// Layers 0 and 1 are each other's parent. Walking layer 0's children reaches 1 and then 2, and
// stops when it comes back to 0.
TEST_F(Selection, LayerSubtreesEndOnParentCycles) {
    FixturePackage package;
    // 0 and 1 are each other's parent; 2 hangs under 1; 3 is a root.
    package.layers = {{"A", 1, {1, 2, 3, 255}, true},
                      {"B", 0, {1, 2, 3, 255}, true},
                      {"C", 1, {1, 2, 3, 255}, true},
                      {"D", std::nullopt, {1, 2, 3, 255}, true}};
    for (int i = 0; i < 4; ++i) package.objects.push_back(part(i, {0, 0, 0, 1000, 1000, 1000}));
    open(package);
    EXPECT_EQ(state->layerSubtree(0), (QSet<int>{0, 1, 2}));
    EXPECT_EQ(state->layerSubtree(2), (QSet<int>{2}));
    EXPECT_EQ(state->layerSubtree(3), (QSet<int>{3}));
    // A layer index that does not exist gives an empty set rather than failing.
    EXPECT_EQ(state->layerSubtree(9), QSet<int>{});
    run(state->isolateLayer(0));
    // Isolating layer 0 isolates the parts on layers 0, 1 and 2, scene ids 1 to 3. Part 4 is on
    // root layer 3.
    EXPECT_EQ(state->isolatedIds(), (std::optional<QSet<SceneId>>{{1, 2, 3}}));
}

// Panel (1) hangs under Blok (0), which is switched off first. Isolating Panel switches Blok back
// on, shows part 2 and hides part 3. The radius 0.952628 is 1.1 × 0.866, half the diagonal of a 1
// m cube.
TEST_F(Selection, IsolatingALayerSwitchesItAndItsAncestorsOn) {
    FixturePackage package;
    package.layers = {{"Blok", std::nullopt, {1, 2, 3, 255}, true},
                      {"Panel", 0, {1, 2, 3, 255}, true},
                      {"Diğer", std::nullopt, {1, 2, 3, 255}, true}};
    package.objects = {part(0, {0, 0, 0, 1000, 1000, 1000}), part(1, {1000, 0, 0, 2000, 1000, 1000}),
                       part(2, {2000, 0, 0, 3000, 1000, 1000})};
    open(package);
    run(state->setLayerVisible(0, false));
    tapSelect({3}, 3);
    mark();
    run(state->isolateLayer(1));
    EXPECT_EQ(since(), (Calls{"highlight 3 off", "setVisible on 2", "setVisible off 3",
                              "frameSphere 1.5 0.5 0.5 r0.952628", "setPivot 1.5 0.5 0.5"}));
    EXPECT_EQ(state->layerVisible(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(state->isolatedIds(), (std::optional<QSet<SceneId>>{{2}}));
}

// The grid box is taken from the parts shown when the models change, and not when parts are
// hidden. makeFloorGrid records each box it is asked for.
TEST_F(Selection, TheGridBoxIsKeptOnHideAndRetakenWhenModelsChange) {
    std::vector<BoundsMm> boxes;
    FixturePackage first = sixParts();
    const QString firstFolder = writePackage(QStringLiteral("a"), first);
    FixturePackage second;
    second.layers = {{"A", std::nullopt, {1, 2, 3, 255}, true}};
    second.objects = {part(0, {0, 5000, 0, 1000, 6000, 2000})};
    const QString secondFolder = writePackage(QStringLiteral("b"), second);

    queryReplies[6] = {40};  // the viewport draws every grid it is sent
    adjustServices = [&boxes](ViewerServices& services) {
        services.makeFloorGrid = [&boxes](const BoundsMm& box) {
            boxes.push_back(box);
            return FloorGrid::around(box.min, box.max);
        };
    };
    start(firstFolder);

    ASSERT_EQ(gridsSent(), 1u);
    // Part 6 has no mesh, so the box covers only parts 1–5, up to 5000 mm on X.
    const BoundsMm firstBox{{0, 0, 0}, {5000, 1000, 1000}};  // the parts shown: 1–5
    EXPECT_EQ(boxes.back(), firstBox);
    EXPECT_EQ(state->gridBoxMm(), std::optional<BoundsMm>(firstBox));
    EXPECT_EQ(state->floorGrid(), FloorGrid::around(firstBox.min, firstBox.max));

    // Hiding half the model leaves the grid where it is.
    tapSelect({4, 5}, 5);
    run(state->hideSelected());
    EXPECT_EQ(gridsSent(), 1u);
    EXPECT_EQ(state->gridBoxMm()->max[0], 5000);

    // A second model: the box is taken again from the parts shown now.
    run(state->openModel(secondFolder, true));
    ASSERT_EQ(gridsSent(), 2u);
    // Parts 4 and 5 are hidden, so the first model adds 0–3000 on X. The second model's part adds
    // Y up to 6000 and Z up to 2000.
    const BoundsMm bothBox{{0, 0, 0}, {3000, 6000, 2000}};
    EXPECT_EQ(state->gridBoxMm(), std::optional<BoundsMm>(bothBox));
    EXPECT_EQ(state->floorGrid(), FloorGrid::around(bothBox.min, bothBox.max));

    // G off clears the grid in the viewport; on sends it again.
    mark();
    // Switching the grid off sends a query of kind 6 with no values and drops the key. Switching
    // it on sends the same grid again, the third one sent.
    run(state->setGridVisible(false));
    EXPECT_EQ(since(), (Calls{"query 6 "}));
    EXPECT_FALSE(state->floorGridKey());
    run(state->setGridVisible(true));
    EXPECT_EQ(gridsSent(), 3u);
    EXPECT_EQ(state->floorGridKey(), FloorGrid::around(bothBox.min, bothBox.max)->key());

    // The last model removed takes the grid with it.
    mark();
    // Both models are removed. The last removal ends with a clear and leaves no grid key.
    run(state->removeModel(state->openScene().models()[1]));
    run(state->removeModel(state->openScene().models()[0]));
    EXPECT_FALSE(state->floorGridKey());
    EXPECT_EQ(since().back(), "query 6 ");
}

// An empty reply to kind 6 counts as a refusal. The viewer sends a clear after it and keeps no
// grid.
TEST_F(Selection, AGridTheViewportRefusesIsClearedAndNotShown) {
    queryReplies[6] = {};  // no lines drawn: the viewport kept its old grid
    adjustServices = [](ViewerServices& services) {
        services.makeFloorGrid = [](const BoundsMm& box) { return FloorGrid::around(box.min, box.max); };
    };
    start(writePackage(QStringLiteral("a"), sixParts()));
    ASSERT_EQ(gridsSent(), 1u);
    // The refused grid is followed by a clear, and the state shows no grid (no scale, no words).
    Calls grids;
    for (const auto& call : describeFrom(*channel, 0))
        if (call.rfind("query 6 ", 0) == 0) grids.push_back(call.size() > 8 ? "grid" : "clear");
    EXPECT_EQ(grids, (Calls{"grid", "clear"}));
    EXPECT_FALSE(state->floorGrid());
    EXPECT_FALSE(state->floorGridKey());

    // A grid the viewport draws is kept.
    queryReplies[6] = {12};
    run(state->setGridVisible(false));
    run(state->setGridVisible(true));
    EXPECT_EQ(gridsSent(), 2u);
    EXPECT_TRUE(state->floorGrid());
}

// One camera scenario. The projected step lengths and the behind flag go into the kind-2 reply,
// and resent says whether a widened grid must follow.
struct GridScaleRow {
    const char* name;
    double stepPx;   // how far one grid step along x projects from the grid's middle
    double stepPxY;  // the same along y
    bool behind;     // the viewport cannot project the grid's middle
    bool resent;     // a grid with other line widths goes to the viewport
};

// After the camera settles the viewer projects the grid's middle and one step along each axis; where
// a line would be thinner than a pixel it sends the same grid again with wider lines. Close views
// (lines wide enough) and a middle behind the camera send nothing.
class GridScale : public Selection, public ::testing::WithParamInterface<GridScaleRow> {};

TEST_P(GridScale, TheGridIsSentAgainWithLinesWideEnoughForTheSettledCamera) {
    const GridScaleRow& row = GetParam();
    {
        queryReplies[6] = {40};
        adjustServices = [](ViewerServices& services) {
            services.makeFloorGrid = [](const BoundsMm& box) { return FloorGrid::around(box.min, box.max); };
        };
        // The kind-2 reply is three points of x, y, flag: the grid's middle, one step along x and
        // one step along y. A 0 flag on the middle marks it as not projectable.
        queryReplies[2] = {700, 400, row.behind ? 0.0 : 1.0, 700 + row.stepPx, 400, 1, 700, 400 - row.stepPxY,
                           1};
        open(sixParts());
        ASSERT_EQ(gridsSent(), 1u);
        const FloorGrid first = *state->floorGrid();

        // The count is taken before the camera moves, so the wait sees a projection made after the
        // pose change.
        const std::size_t projections = channel->queriesOf(2).size();
        run(controller->setCameraPose(CameraPose{{1, 2, 3}, 40, 0.5, -0.4}));
        ASSERT_TRUE(waitUntil([&] { return channel->queriesOf(2).size() > projections; }));
        if (row.resent) EXPECT_TRUE(waitUntil([&] { return gridsSent() > 1; }));
        // The widened grid's own camera change measures the same scale again and sends nothing more.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 600) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(gridsSent(), row.resent ? 2u : 1u);
        // The smaller of the two projected steps, divided by the step, gives pixels per grid unit.
        // The widened width must reach kReadableLinePx at that scale.
        const double pxPerMm = std::min(row.stepPx, row.stepPxY) / first.step;
        const FloorGrid& shown = *state->floorGrid();
        EXPECT_EQ(shown.key(), first.key());
        if (row.resent) {
            EXPECT_GE(shown.width * pxPerMm, FloorGrid::kReadableLinePx - 1e-9);
            EXPECT_GT(shown.width, first.width);
            // The last kind-6 call carries the line widths in metres: value 9 is the width and
            // value 10 is 2.2 times it.
            const auto values = std::get<std::vector<double>>(
                channel->calls[channel->queriesOf(6).back()].arguments.at(EncodableValue("args")));
            EXPECT_DOUBLE_EQ(values[9], shown.width / 1000);
            EXPECT_DOUBLE_EQ(values[10], 2.2 * shown.width / 1000);
        } else {
            // Without a resend the kept grid must be equal to the first one in every field, not
            // only in its key.
            EXPECT_EQ(shown, first);
        }
    }
}

// Rows are named by index because test names may hold only letters, digits and underscores, and
// the row names have spaces and colons.
INSTANTIATE_TEST_SUITE_P(Rows, GridScale,
                         ::testing::Values(GridScaleRow{"far: a step spans 30 px", 30, 20, false, true},
                                           GridScaleRow{"close: a step spans 400 px", 400, 500, false, false},
                                           GridScaleRow{"middle behind the camera", 30, 20, true, false}),
                         [](const auto& info) { return std::to_string(info.index); });

// Without models, switching the grid off only flips the flag. A model opened while it is off keeps
// a box but makes no grid until the grid is switched on again.
TEST_F(Selection, GridSwitchedOffWithoutModelsOnlyFlipsTheFlag) {
    int made = 0;
    queryReplies[6] = {40};
    adjustServices = [&made](ViewerServices& services) {
        services.makeFloorGrid = [&made](const BoundsMm& box) {
            ++made;
            return FloorGrid::around(box.min, box.max);
        };
    };
    start(writeBrokenPackage(QStringLiteral("broken")));
    ASSERT_TRUE(state->openScene().isEmpty());
    mark();
    run(state->setGridVisible(false));
    EXPECT_FALSE(state->gridVisible());
    EXPECT_EQ(since(), Calls{});
    run(state->openModel(writePackage(QStringLiteral("a"), sixParts())));
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(state->floorGridKey());
    ASSERT_TRUE(state->gridBoxMm());  // the box is kept for when the grid is switched on
    run(state->setGridVisible(true));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(state->floorGridKey(),
              FloorGrid::around(state->gridBoxMm()->min, state->gridBoxMm()->max)->key());
}

// The focused layer is dropped in all three ways the active model changes: opening another model
// as active, removing the active model, and choosing another model with setActiveModel.
TEST_F(Selection, ChangingTheActiveModelDropsTheFocusedLayer) {
    const QString first = writePackage(QStringLiteral("a"), sixParts());
    const QString second = writePackage(QStringLiteral("b"), sixParts());
    start(first);
    run(state->focusLayer(1));
    ASSERT_EQ(state->focusedLayer(), 1);
    run(state->openModel(second, true));
    EXPECT_FALSE(state->focusedLayer());

    run(state->focusLayer(0));
    run(state->removeModel(state->activeModel()));
    EXPECT_FALSE(state->focusedLayer());

    run(state->openModel(second, true));
    run(state->focusLayer(0));
    state->setActiveModel(state->openScene().models()[0]);
    EXPECT_FALSE(state->focusedLayer());
}

// Removing the second model drops scene id 8. Only part 2 is left, so selectedIds is empty and 2
// stays primary.
TEST_F(Selection, RemovingAModelDropsItsPartsFromTheSelection) {
    start(writePackage(QStringLiteral("a"), sixParts()));
    run(state->openModel(writePackage(QStringLiteral("b"), sixParts()), true));
    tapSelect({2, 8}, 2);
    run(state->removeModel(state->openScene().models()[1]));
    EXPECT_TRUE(state->selectedIds().empty());
    EXPECT_EQ(state->selectedObject()->renderId, 2);
    // The other model's part alone is no multi-selection: hiding acts on the primary part.
    EXPECT_EQ(state->selectedSceneIds(), (std::vector<SceneId>{2}));
}

// Part 3 gets a box from -1e308 to 1e308 mm. Its 2e308 extent is beyond the largest double, so no
// pivot can come from it.
TEST_F(Selection, UnreadableRecordsAndNonFiniteBoxesCountAsAbsent) {
    std::vector<QString> messages;
    adjustServices = [&](ViewerServices& services) {
        services.showMessage = [&](const QString& text, std::chrono::milliseconds) {
            messages.push_back(text);
        };
    };
    FixturePackage package = sixParts();
    package.objects[2].boundsMm = std::array<double, 6>{-1e308, 0, 0, 1e308, 1000, 1000};
    PackageFiles files = buildPackageFiles(package);
    // The record of object 4 is no JSON any more.
    std::size_t line = 0;
    // The loop moves past three newlines to the first character of the fourth record, object 4. A
    // '#' there makes that line unreadable as JSON.
    for (int i = 0; i < 3; ++i) line = files.objects.find('\n', line) + 1;
    files.objects[line] = '#';
    const QString folder = temp.filePath(QStringLiteral("bozuk"));
    writePackageFiles(folder, files);
    start(folder);
    ASSERT_TRUE(state->activeModel());

    mark();
    // The viewport still highlights part 4, but the screen selects nothing and clears the pivot.
    // One message gives the reason.
    tapSelect({4}, 4);  // the viewport still draws it
    EXPECT_FALSE(state->selectedObject());
    EXPECT_EQ(since(), (Calls{"highlight 4 on", "setPivot none"}));
    // Why nothing is selected goes to the snack bar, once.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("objects.jsonl içindeki 3. nesne okunamadı: ")))
        << messages[0].toStdString();

    tapSelect({3}, 3);  // a box spanning beyond the doubles gives no pivot
    EXPECT_TRUE(state->selectedObject());
    EXPECT_EQ(since().back(), "setPivot none");
    EXPECT_EQ(messages.size(), 1u) << "a readable part says nothing";

    mark();
    // Choosing the unreadable part from the list sends no calls, but it gives a second message.
    run(state->selectPart(4));
    EXPECT_EQ(since(), Calls{});
    EXPECT_EQ(messages.size(), 2u);

    // Layer 0 holds parts 1–4: only parts 1 and 2 have a usable box.
    mark();
    // Part 3 is left out because its box is not finite. The framed box is that of parts 1 and 2,
    // 0–2000 mm on X: centre 1 m, radius 1.1 × half of √6 m = 1.34722.
    run(state->focusLayer(0));
    EXPECT_EQ(since(), (Calls{"highlight 1 on", "highlight 2 on", "highlight 4 on",
                              "frameSphere 1 0.5 0.5 r1.34722", "setPivot 1 0.5 0.5"}));
}

TEST_F(Selection, APartOfAModelWhoseFolderWentAwaySaysWhyItIsNotSelected) {
    std::vector<QString> messages;
    adjustServices = [&](ViewerServices& services) {
        services.showMessage = [&](const QString& text, std::chrono::milliseconds) {
            messages.push_back(text);
        };
    };
    open(sixParts());
    // Removing the model's folder after opening leaves objects.jsonl unreadable when a part is
    // tapped.
    const QString folder = state->activeModel()->path();
    ASSERT_TRUE(QDir(folder).removeRecursively());

    tapSelect({2}, 2);
    EXPECT_FALSE(state->selectedObject());
    ASSERT_EQ(messages.size(), 1u);
    // The reason after the colon is the system's own text.
    EXPECT_TRUE(messages[0].startsWith(folder + QStringLiteral("/objects.jsonl okunamadı: ")))
        << messages[0].toStdString();

    // The screen goes on: a pick on empty space clears the selection as ever.
    tapSelect({}, 0);
    EXPECT_FALSE(state->selectedObject());
    EXPECT_EQ(messages.size(), 1u);
}

}  // namespace
}  // namespace qv::testing
