/*
 * Tests ModelScene and SceneModel over packages written to a temporary folder. They cover how id
 * blocks and translations are given out and how removal and clearing keep or reset the origin and
 * counter. They also check the millimetre/metre conversion and which ids end up visible or shown
 * under layers, hiding and isolation. Further cases cover layer flags after a grouping, the
 * combined bounds and the changed() notices. Every package comes from makePackage, so in each test
 * render id 1 has no mesh and objects alternate between the two layers.
 */
#include <gtest/gtest.h>
#include <scene/model_scene.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "package_fixture.h"

namespace {

using qv::ModelScene;
using qv::SceneId;
using qv::Vec3;
using namespace qv::testing;

// A package of `count` objects: one layer "A" and, under it, "B"; objects alternate between them;
// object 0 has no mesh.
std::shared_ptr<qv::ModelPackage> makePackage(const QTemporaryDir& dir, const QString& name, int count,
                                              Vec3 originMm,
                                              std::optional<std::array<double, 6>> boundsMm = std::nullopt) {
    // Layer B's parent is layer index 0, so hiding A also hides B's objects.
    FixturePackage package;
    package.layers = {{"A", std::nullopt, {1, 2, 3, 255}, true}, {"B", 0, {1, 2, 3, 255}, true}};
    package.originMm = originMm;
    package.boundsMm = boundsMm;
    // Object i goes to layer i % 2, so even objects go to A and odd ones to B. Each object has a
    // mesh unless i is 0.
    for (int i = 0; i < count; ++i) {
        package.objects.push_back({"Parça", i % 2, true, i != 0, {}, {}, {}, {}});
    }
    writePackageFiles(dir.filePath(name), buildPackageFiles(package));
    return qv::ModelPackage::load(dir.filePath(name));
}

class SceneTest : public ::testing::Test {
protected:
    QTemporaryDir dir_;
};

TEST_F(SceneTest, IdBlocksAndTranslationsOfTwoModels) {
    ModelScene scene;
    // The first model placed into an empty scene gets block 0 and a zero translation.
    const auto first = scene.place(makePackage(dir_, "a", 500, {1000, 2000, 3000}), "a");
    EXPECT_EQ(first->idBase(), 0);
    EXPECT_EQ(first->translation(), (Vec3{0, 0, 0}));
    EXPECT_FALSE(scene.origin()) << "placing does not add";
    scene.add(first);
    EXPECT_EQ(scene.origin(), (Vec3{1000, 2000, 3000}));

    // Block 500 follows the first model's 500 objects. The translation is (4500 - 1000, 2000 -
    // 2000, -1000 - 3000) / 1000 m.
    const auto second = scene.place(makePackage(dir_, "b", 1000, {4500, 2000, -1000}), "b");
    EXPECT_EQ(second->idBase(), 500);
    EXPECT_EQ(second->translation(), (Vec3{3.5, 0, -4}));
    EXPECT_EQ(second->path(), QStringLiteral("b"));
    scene.add(second);
    EXPECT_EQ(scene.nextIdBase(), 1500);

    struct Row {
        const char* name;
        SceneId id;
        const qv::SceneModel* model;
        int renderId;
    };
    // The second model's id base, 500, belongs to the first block because blocks exclude their
    // base. Render ids are scene id minus id base, for example 1500 - 500 = 1000.
    const Row rows[] = {
        {"scene id 0 is no object", 0, nullptr, 0},
        {"first of the first block", 1, first.get(), 1},
        {"last of the first block", 500, first.get(), 500},
        {"a model's id base belongs to the block before", 500, first.get(), 500},
        {"first of the second block", 501, second.get(), 1},
        {"last of the second block", 1500, second.get(), 1000},
        {"past every block", 1501, nullptr, 0},
        {"negative", -3, nullptr, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(scene.modelOf(row.id).get(), row.model);
        const auto object = scene.objectBySceneId(row.id);
        EXPECT_EQ(object.has_value(), row.model != nullptr);
        if (object) {
            EXPECT_EQ(object->renderId, row.renderId);
        }
    }
    // A model answers only within its own block, even for an id that the scene knows.
    EXPECT_FALSE(first->objectBySceneId(501));
}

TEST_F(SceneTest, RemovingKeepsOriginAndBlocks) {
    ModelScene scene;
    const auto first = scene.place(makePackage(dir_, "a", 500, {1000, 0, 0}), "a");
    scene.add(first);
    const auto second = scene.place(makePackage(dir_, "b", 1000, {2000, 0, 0}), "b");
    scene.add(second);

    // Removing the first model keeps the origin it set and does not shift the second model's
    // block.
    scene.remove(first.get());
    EXPECT_EQ(scene.models().size(), 1u);
    EXPECT_EQ(scene.origin(), (Vec3{1000, 0, 0}));
    EXPECT_EQ(second->idBase(), 500);
    // The third block starts at 1500, and its translation is (0 - 1000) / 1000 = -1 m against the
    // kept origin.
    const auto third = scene.place(makePackage(dir_, "c", 10, {0, 0, 0}), "c");
    EXPECT_EQ(third->idBase(), 1500) << "continues after the highest block";
    EXPECT_EQ(third->translation(), (Vec3{-1, 0, 0}));
    scene.add(third);
    EXPECT_EQ(scene.modelOf(1501).get(), third.get());
    EXPECT_EQ(scene.modelOf(10), nullptr) << "a removed block stays unused";

    scene.remove(first.get());  // not placed any more: nothing happens
    EXPECT_EQ(scene.models().size(), 2u);
    // Removing the last model clears the scene, so the origin and the counter reset.
    scene.remove(second.get());
    scene.remove(third.get());
    EXPECT_TRUE(scene.isEmpty());
    EXPECT_FALSE(scene.origin());
    EXPECT_EQ(scene.nextIdBase(), 0);
    // With the origin gone, the new model will set it again, and it is placed with no translation.
    const auto fresh = scene.place(makePackage(dir_, "d", 5, {7000, 0, 0}), "d");
    EXPECT_EQ(fresh->idBase(), 0);
    EXPECT_EQ(fresh->translation(), (Vec3{0, 0, 0}));
}

TEST_F(SceneTest, OriginArithmetic) {
    ModelScene scene;
    EXPECT_EQ(scene.toScene({1500, -250, 0}), (Vec3{1.5, -0.25, 0})) << "origin (0, 0, 0) before any model";
    EXPECT_EQ(scene.toWorldMm({1.5, -0.25, 0}), (Vec3{1500, -250, 0}));
    scene.add(scene.place(makePackage(dir_, "a", 3, {100000, 20000, -5000}), "a"));
    // (101500 - 100000) / 1000 = 1.5 and (-6000 + 5000) / 1000 = -1, measured against the first
    // model's origin.
    EXPECT_EQ(scene.toScene({101500, 20000, -6000}), (Vec3{1.5, 0, -1}));
    EXPECT_EQ(scene.toWorldMm({1.5, 0, -1}), (Vec3{101500, 20000, -6000}));
    // Round trip far from the world origin stays within a micrometre.
    const Vec3 world{123456.789, -98765.4321, 42.125};
    const Vec3 back = scene.toWorldMm(scene.toScene(world));
    for (size_t axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(back[axis], world[axis], 1e-3);
    }
}

TEST_F(SceneTest, VisibleAndShownIds) {
    ModelScene scene;
    const auto first = scene.place(makePackage(dir_, "a", 4, {0, 0, 0}), "a");
    scene.add(first);
    const auto second = scene.place(makePackage(dir_, "b", 3, {0, 0, 0}), "b");
    scene.add(second);
    using Ids = std::vector<SceneId>;
    // Render id 1 has no mesh in each package.
    EXPECT_EQ(first->visibleIds(), (Ids{2, 3, 4}));
    // The second block starts at 4, so render ids 2 and 3 become 6 and 7.
    EXPECT_EQ(second->visibleIds(), (Ids{6, 7}));
    EXPECT_EQ(first->layerVisible(), (std::vector<bool>{true, true}));

    struct Row {
        const char* name;
        QSet<SceneId> hidden;
        std::optional<QSet<SceneId>> isolated;
        Ids expected;
    };
    // Id 1 in an isolation set is not visible to begin with, so only 4 and 7 come through.
    const Row rows[] = {
        {"everything visible", {}, std::nullopt, {2, 3, 4, 6, 7}},
        {"hidden removed", {3, 6}, std::nullopt, {2, 4, 7}},
        {"isolated kept", {}, QSet<SceneId>{4, 7, 1}, {4, 7}},
        {"empty isolation shows nothing", {}, QSet<SceneId>{}, {}},
        {"hidden beats isolated", {4}, QSet<SceneId>{4, 7}, {7}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(scene.shownIds(row.hidden, row.isolated), row.expected);
    }

    QSignalSpy sceneChanges(&scene, &ModelScene::changed);
    // Hiding the whole model drops its ids from shownIds while its own visibleIds stay as they
    // were.
    second->setShown(false);
    EXPECT_EQ(scene.shownIds({}, std::nullopt), (Ids{2, 3, 4}));
    first->setLayerVisible(1, false);  // B: objects 2 and 4 (index 1 and 3)
    EXPECT_EQ(first->visibleIds(), (Ids{3}));
    // Repeating the same flag and naming a missing layer both leave the count at 2.
    first->setLayerVisible(1, false);
    first->setLayerVisible(7, true);  // no such layer
    EXPECT_EQ(sceneChanges.count(), 2) << "one notice per real change";
    first->setLayerVisible(0, false);  // A hides its child B too
    EXPECT_EQ(first->visibleIds(), (Ids{}));
    first->resetLayers();
    EXPECT_EQ(first->visibleIds(), (Ids{2, 3, 4}));
    // All flags at once: one notice for a change, none for the same flags; extra entries ignored.
    const int beforeFlags = sceneChanges.count();
    const std::size_t layerCount = first->layerVisible().size();
    // Only the first two entries apply, so A stays shown and B is hidden, leaving scene id 3.
    first->setLayerFlags({true, false, true, true, true, true, true, true, true, true, false});
    EXPECT_EQ(first->visibleIds(), (Ids{3}));
    EXPECT_EQ(first->layerVisible()[1], false);
    EXPECT_EQ(first->layerVisible().size(), layerCount);
    // Passing the current flags changes nothing and emits nothing.
    first->setLayerFlags(first->layerVisible());
    EXPECT_EQ(sceneChanges.count(), beforeFlags + 1);
    first->setLayerFlags({true, true});
    EXPECT_EQ(first->visibleIds(), (Ids{2, 3, 4}));

    // After removal, the model's changed() is no longer forwarded to the scene.
    scene.remove(second.get());
    const int before = sceneChanges.count();
    second->setShown(true);
    EXPECT_EQ(sceneChanges.count(), before) << "a removed model no longer reaches the scene";
}

TEST_F(SceneTest, LayerFlagsFollowAGrouping) {
    ModelScene scene;
    const auto model = scene.place(makePackage(dir_, "a", 4, {0, 0, 0}), "a");
    scene.add(model);
    // This hidden flag belongs to the old layers, and resetLayers drops it.
    model->setLayerVisible(0, false);
    std::vector<qv::UserStrings> strings(4);
    // Only object index 2 carries a value for the grouping key.
    strings[2] = {{QStringLiteral("BLOK"), QStringLiteral("B1")}};
    model->package()->setGrouping(qv::LayerGrouping::build({QStringLiteral("BLOK")}, strings));
    model->resetLayers();
    // After the grouping the package again has two layers, and both start visible.
    EXPECT_EQ(model->layerVisible(), (std::vector<bool>{true, true}));
    EXPECT_EQ(model->visibleIds(), (std::vector<SceneId>{2, 3, 4}));
    // Hiding the first grouped layer removes scene id 3, which is object index 2 at render id 3.
    model->setLayerVisible(0, false);  // B1 holds object index 2 (render id 3)
    EXPECT_EQ(model->visibleIds(), (std::vector<SceneId>{2, 4}));
}

TEST_F(SceneTest, BoundsOverPackagesWithBounds) {
    ModelScene scene;
    EXPECT_FALSE(scene.boundsMm());
    // A package without bounds is skipped rather than making the result empty or zero.
    scene.add(scene.place(makePackage(dir_, "none", 2, {0, 0, 0}), "none"));
    EXPECT_FALSE(scene.boundsMm()) << "no package has bounds";
    scene.add(
        scene.place(makePackage(dir_, "a", 2, {0, 0, 0}, std::array<double, 6>{0, -5, 2, 10, 5, 8}), "a"));
    scene.add(
        scene.place(makePackage(dir_, "b", 2, {0, 0, 0}, std::array<double, 6>{-3, 0, 4, 6, 9, 20}), "b"));
    EXPECT_EQ(scene.boundsMm(), (qv::BoundsMm{{-3, -5, 2}, {10, 9, 20}}));
}

TEST_F(SceneTest, NoticesOnAddRemoveClear) {
    ModelScene scene;
    QSignalSpy spy(&scene, &ModelScene::changed);
    // Placing alone does not notify; only add and clear do.
    const auto model = scene.place(makePackage(dir_, "a", 2, {0, 0, 0}), "a");
    EXPECT_EQ(spy.count(), 0);
    scene.add(model);
    EXPECT_EQ(spy.count(), 1);
    scene.clear();
    EXPECT_EQ(spy.count(), 2);
    EXPECT_TRUE(scene.isEmpty());
}

}  // namespace
