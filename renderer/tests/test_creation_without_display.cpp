// Without an X display no engine can start here: creation returns null for every back end and the
// process lives on (the engine itself would end it). Runs with DISPLAY removed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "kv_renderer.h"

namespace {

TEST(CreationWithoutDisplay, EveryBackendGivesNullAndTheProcessLivesOn) {
    ASSERT_EQ(std::getenv("DISPLAY"), nullptr) << "this test must run without a display";
    for (uint32_t backend = 0; backend <= 4; ++backend) {
        SCOPED_TRACE(backend);
        const RendererConfig config{0, 64, 48, backend};
        KvRenderer* renderer = kv_renderer_create(&config);
        EXPECT_EQ(renderer, nullptr);
        kv_renderer_destroy(renderer);
    }
}

TEST(CreationWithoutDisplay, InvalidRecordsGiveNull) {
    const RendererConfig rows[] = {{0, 0, 48, 0}, {0, 64, 0, 0}, {0, 64, 48, 4}, {0, 64, 48, 0xffffffffu}};
    for (const RendererConfig& config : rows) {
        EXPECT_EQ(kv_renderer_create(&config), nullptr);
    }
    EXPECT_EQ(kv_renderer_create(nullptr), nullptr);
}

}  // namespace
