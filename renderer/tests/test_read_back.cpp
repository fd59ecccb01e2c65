// A read-back that arrives only after the call gave up (result 4) must never write into the caller's
// buffer: the engine reads into the renderer's own staging buffer.
#include <gtest/gtest.h>

#include <vector>

#include "gpu/gpu_state.h"
#include "renderer_state.h"

namespace kvr::detail {
namespace {

TEST(ReadBack, AGivenUpCopyNeverReachesTheCallersBuffer) {
    const RendererConfig config{0, 32, 24, 1};
    KvRenderer* renderer = kv_renderer_create(&config);
    ASSERT_NE(renderer, nullptr);
    std::vector<uint8_t> abandoned(32 * 24 * 4, 0xAB);
    // No wait at all: the copy cannot have arrived, so the call gives up.
    EXPECT_FALSE(drawAndReadFrame(*renderer->gpu, 32, 24, abandoned.data(), 0));

    // The next frames flush the engine, which completes the earlier copy.
    std::vector<uint8_t> next(32 * 24 * 4, 0);
    EXPECT_EQ(kv_renderer_render_and_read(renderer, next.data(), next.size()), 0);
    EXPECT_EQ(kv_renderer_render_and_read(renderer, next.data(), next.size()), 0);
    for (uint8_t byte : abandoned) ASSERT_EQ(byte, 0xAB);
    EXPECT_EQ(next[3], 255);

    // Destroying the renderer with a copy still in flight frees it without touching the buffer.
    std::vector<uint8_t> last(32 * 24 * 4, 0xCD);
    EXPECT_FALSE(drawAndReadFrame(*renderer->gpu, 32, 24, last.data(), 0));
    kv_renderer_destroy(renderer);
    for (uint8_t byte : last) ASSERT_EQ(byte, 0xCD);
}

}  // namespace
}  // namespace kvr::detail
