#include <gtest/gtest.h>

#include <random>

#include "picking.h"
#include "picking_scene.h"

namespace kvr::test {
namespace {

// A unit box seen obliquely from above; the pixel over a point of its top face.
struct BoxView : PickingScene {
    BoxView() {
        add(7, box(1, 1, 1));
        look({0.5, 0.5, 0.5}, 5, 0.4, 0.9);
    }
    std::array<uint32_t, 2> topAt(double x, double y) { return pixelOf({x, y, 1}); }
};

TEST(Pick, VisibleHiddenRemovedAndBackground) {
    BoxView view;
    EXPECT_EQ(view.pick(view.topAt(0.5, 0.5)), 7u);
    EXPECT_EQ(view.pick(0, 0), 0u);
    ASSERT_EQ(kv_renderer_set_visible(&view.renderer, 7, 0), 0);
    EXPECT_EQ(view.pick(view.topAt(0.5, 0.5)), 0u);
    ASSERT_EQ(kv_renderer_set_visible(&view.renderer, 7, 1), 0);
    EXPECT_EQ(view.pick(view.topAt(0.5, 0.5)), 7u);
    ASSERT_EQ(kv_renderer_remove_object(&view.renderer, 7), 0);
    EXPECT_EQ(view.pick(view.topAt(0.5, 0.5)), 0u);
}

TEST(Pick, SectionPlanesCutAwayWhatLiesBeyond) {
    BoxView view;
    // From nearly straight above, so that the ray under the cut side stays within x > 0.5 through the
    // whole box (seen obliquely, it would meet the inside of the uncut far wall).
    view.look({0.5, 0.5, 0.5}, 5, 0.4, 1.5);
    const auto visibleSide = view.topAt(0.25, 0.5);
    const auto cutSide = view.topAt(0.75, 0.5);
    // x > 0.5 is cut away: the box is only partly cut and is still hit on its visible part; under the
    // cut part the ray meets only cut-away triangles.
    view.setPlanes({1, 0, 0, -0.5f});
    EXPECT_EQ(view.pick(visibleSide), 7u);
    EXPECT_EQ(view.pick(cutSide), 0u);
    // The whole box beyond a plane.
    view.setPlanes({0, 0, 1, 2.0f});
    EXPECT_EQ(view.pick(visibleSide), 0u);
    view.setPlanes({});
    EXPECT_EQ(view.pick(cutSide), 7u);
}

TEST(Pick, NearerOfTwoQuadsWinsWhateverTheOrder) {
    for (bool lowerFirst : {true, false}) {
        SCOPED_TRACE(lowerFirst ? "lower added first" : "upper added first");
        PickingScene scene;
        const Mesh lower = plate(2, 2, 1, 1, 0), upper = plate(2, 2, 1, 1, 1);
        if (lowerFirst) {
            scene.add(1, lower);
            scene.add(2, upper);
        } else {
            scene.add(2, upper);
            scene.add(1, lower);
        }
        scene.look({1, 1, 0.5}, 6, 0.2, 1.2);
        EXPECT_EQ(scene.pick(scene.pixelOf({1, 1, 1})), 2u);
        // Seen from below the lower quad is nearer.
        scene.look({1, 1, 0.5}, 6, 0.2, -1.2);
        EXPECT_EQ(scene.pick(scene.pixelOf({1, 1, 0})), 1u);
    }
}

TEST(Pick, OnlyHitsBetweenTheNearAndFarPlanes) {
    BoxView view;
    const auto pixel = view.topAt(0.5, 0.5);
    detail::PickHit hit;
    ASSERT_EQ(detail::pickRay(view.renderer, pixel[0], pixel[1], &hit), 7u);
    const double top = hit.t;
    detail::ClipRange& clip = view.renderer.camera.clip;
    // Far plane before the top face: the box's far walls are beyond it too, nothing is hit.
    clip.farDistance = top - 1e-3;
    EXPECT_EQ(detail::pickRay(view.renderer, pixel[0], pixel[1], nullptr), 0u);
    // Near plane past the top face: the ray then hits the inside of the bottom or a side wall.
    clip.farDistance = 1000;
    clip.nearDistance = top + 1e-3;
    ASSERT_EQ(detail::pickRay(view.renderer, pixel[0], pixel[1], &hit), 7u);
    EXPECT_GT(hit.t, top + 1e-3);
    EXPECT_EQ(detail::pickRay(view.renderer, pixel[0], pixel[1], nullptr),
              detail::pickRayWithoutIndex(view.renderer, pixel[0], pixel[1], nullptr));
}

TEST(Pick, ClearedSceneRefilledWithOtherObjects) {
    // The same number of objects in the same chunks, elsewhere: the pick index must not keep the old
    // boxes.
    PickingScene scene;
    for (uint32_t i = 0; i < 50; ++i) scene.add(i + 1, box(1, 1, 1, 2.0 * i, 0, 0));
    scene.look({50, 0.5, 0.5}, 130, 0.0, 1.4);
    ASSERT_EQ(scene.pick(scene.pixelOf({0.5, 0.5, 1})), 1u);
    kv_renderer_clear(&scene.renderer);
    for (uint32_t i = 0; i < 50; ++i) scene.add(i + 101, box(1, 1, 1, 2.0 * i + 1, 0, 0));
    kv_renderer_render(&scene.renderer);
    EXPECT_EQ(scene.pick(scene.pixelOf({0.5, 0.5, 1})), 0u);
    EXPECT_EQ(scene.pick(scene.pixelOf({1.5, 0.5, 1})), 101u);
    EXPECT_EQ(scene.pick(scene.pixelOf({97.5, 0.5, 1})), 149u);
}

TEST(Pick, HitNormalFacesTheEyeWhateverTheWinding) {
    BoxView view;
    for (double pitch : {0.9, -0.9}) {
        view.look({0.5, 0.5, 0.5}, 5, 0.4, pitch);
        const double z = pitch > 0 ? 1 : 0;
        const auto pixel = view.pixelOf({0.5, 0.5, z});
        detail::PickHit hit;
        ASSERT_EQ(detail::pickRay(view.renderer, pixel[0], pixel[1], &hit), 7u);
        EXPECT_NEAR(hit.point.z, z, 1e-9);
        EXPECT_EQ(hit.normal.z, pitch > 0 ? 1.0 : -1.0);
        EXPECT_EQ(hit.entry->id, 7u);
    }
}

TEST(Pick, PickQueuedFromAPickCallbackIsAnsweredInTheNextRender) {
    BoxView view;
    struct Log {
        KvRenderer* renderer;
        std::array<uint32_t, 2> pixel;
        std::vector<uint32_t> answers;
        bool requeued = false;
    } log{&view.renderer, view.topAt(0.5, 0.5), {}, false};
    const PickCallback callback = [](uint32_t id, void* user) {
        Log& l = *static_cast<Log*>(user);
        l.answers.push_back(id);
        if (!l.requeued) {
            l.requeued = true;
            EXPECT_EQ(
                kv_renderer_pick(
                    l.renderer, l.pixel[0], l.pixel[1],
                    +[](uint32_t id2, void* u) { static_cast<Log*>(u)->answers.push_back(1000 + id2); }, &l),
                0);
        }
    };
    ASSERT_EQ(kv_renderer_pick(&view.renderer, log.pixel[0], log.pixel[1], callback, &log), 0);
    kv_renderer_render(&view.renderer);
    EXPECT_EQ(log.answers, std::vector<uint32_t>{7});
    kv_renderer_render(&view.renderer);
    EXPECT_EQ(log.answers, (std::vector<uint32_t>{7, 1007}));
}

TEST(Pick, QueueingRefusesBadArguments) {
    PickingScene scene(10, 8);
    const PickCallback noop = [](uint32_t, void*) {};
    const SnapCallback snapNoop = [](const SnapResult*, void*) {};
    const FaceOutlineCallback outlineNoop = [](uint32_t, bool, const float*, const uint32_t*, size_t, void*) {
    };
    EXPECT_EQ(kv_renderer_pick(&scene.renderer, 10, 0, noop, nullptr), 1);
    EXPECT_EQ(kv_renderer_pick(&scene.renderer, 9, 8, noop, nullptr), 1);
    EXPECT_EQ(kv_renderer_pick(&scene.renderer, 9, 7, nullptr, nullptr), 1);
    EXPECT_EQ(kv_renderer_pick(nullptr, 0, 0, noop, nullptr), 1);
    EXPECT_EQ(kv_renderer_pick(&scene.renderer, 9, 7, noop, nullptr), 0);
    EXPECT_EQ(kv_renderer_snap(&scene.renderer, 0, 0, std::nanf(""), snapNoop, nullptr), 1);
    EXPECT_EQ(kv_renderer_snap(&scene.renderer, 0, 0, INFINITY, snapNoop, nullptr), 1);
    EXPECT_EQ(kv_renderer_snap(&scene.renderer, 0, 0, -3.0f, snapNoop, nullptr), 0);
    EXPECT_EQ(kv_renderer_snap(&scene.renderer, 10, 0, 1.0f, snapNoop, nullptr), 1);
    EXPECT_EQ(kv_renderer_face_outline(&scene.renderer, 0, 8, outlineNoop, nullptr), 1);
    EXPECT_EQ(kv_renderer_face_outline(&scene.renderer, 0, 7, nullptr, nullptr), 1);
    EXPECT_EQ(kv_renderer_face_outline(&scene.renderer, 0, 7, outlineNoop, nullptr), 0);
}

// The pick index must change nothing: same object, same triangle, same depth as the plain walk over
// every chunk and object, through hiding, removal, later additions and section planes.
TEST(Pick, IndexAgreesWithThePlainWalk) {
    PickingScene scene(160, 120);
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> place(-20, 20), size(0.2, 3);
    uint32_t nextId = 1;
    const auto addSome = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const double x = place(random), y = place(random), z = place(random) / 4;
            Mesh m = (i % 3 == 0) ? cylinder(size(random) / 2, size(random), 12, x, y).translated(0, 0, z)
                                  : box(size(random), size(random), size(random), x, y, z);
            scene.add(nextId++, m);
        }
    };
    const auto compareAll = [&](const char* stage) {
        SCOPED_TRACE(stage);
        int hits = 0;
        for (uint32_t y = 0; y < 120; y += 3) {
            for (uint32_t x = 0; x < 160; x += 3) {
                detail::PickHit a, b;
                const uint32_t ida = detail::pickRay(scene.renderer, x, y, &a);
                const uint32_t idb = detail::pickRayWithoutIndex(scene.renderer, x, y, &b);
                ASSERT_EQ(ida, idb) << x << "," << y;
                if (ida == 0) continue;
                ++hits;
                EXPECT_EQ(a.t, b.t);
                EXPECT_EQ(a.indexPosition, b.indexPosition);
                EXPECT_EQ(a.chunk, b.chunk);
            }
        }
        EXPECT_GT(hits, 200);
    };
    addSome(2500);  // several chunks
    scene.look({0, 0, 0}, 45, 0.7, 0.6);
    compareAll("built");
    for (uint32_t id = 1; id < nextId; id += 7) ASSERT_EQ(kv_renderer_set_visible(&scene.renderer, id, 0), 0);
    for (uint32_t id = 3; id < nextId; id += 11) ASSERT_EQ(kv_renderer_remove_object(&scene.renderer, id), 0);
    compareAll("hidden and removed");
    addSome(300);  // appended after the index was built
    kv_renderer_render(&scene.renderer);
    compareAll("appended");
    scene.setPlanes({0.3f, -0.2f, 1, -1.5f, -1, 0, 0, -10});
    compareAll("cut");
}

}  // namespace
}  // namespace kvr::test
