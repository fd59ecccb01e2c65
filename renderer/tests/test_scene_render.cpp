// Objects drawn with the OpenGL back end and read back: where they appear, hiding, removal, highlight
// colours, section planes and the helper mesh's vertex colours.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "box_mesh.h"
#include "render_support.h"

namespace {

using kvtest::BoxMesh;
using kvtest::boxMesh;
using kvtest::clearColour;
using kvtest::Image;
using kvtest::makeRenderer;
using kvtest::renderAndRead;
using kvtest::RendererPtr;
using kvtest::Rgba;

// The frame size shared by every test here; each renderAndRead call must pass the same size.
constexpr uint32_t kWidth = 160;
constexpr uint32_t kHeight = 120;

// Builds an axis-aligned box between min and max with boxMesh and adds it in one colour. It
// returns the engine's result code, 0 on success.
int addBox(KvRenderer* renderer, uint32_t id, std::array<float, 3> min, std::array<float, 3> max,
           const float rgba[4]) {
    const BoxMesh box = boxMesh(min, max);
    return kv_renderer_add_mesh(renderer, id, box.xyz.data(), box.vertexCount(), box.indices.data(),
                                box.indices.size(), rgba);
}

// Projects one world point and truncates it to pixel indices. The EXPECTs mark the test failed
// without stopping it when the call or the point's flag fails.
std::array<uint32_t, 2> pixelOf(KvRenderer* renderer, std::array<float, 3> point) {
    float pixel[2];
    uint8_t ok = 0;
    EXPECT_EQ(kv_renderer_project(renderer, point.data(), 1, pixel, &ok), 0);
    EXPECT_EQ(ok, 1);
    return {uint32_t(pixel[0]), uint32_t(pixel[1])};
}

// Looks along -X at the box's +X face, in the near-parallel view, so that the face is seen head-on
// everywhere and shows its colour unshaded.
void lookHeadOnAlongMinusX(KvRenderer* renderer, std::array<float, 3> centre, float radius) {
    const CameraState state{centre[0], centre[1], centre[2], 10.0, 0.0, 0.0};
    // An ASSERT in a void helper returns only from the helper, so the caller goes on even when the
    // state was refused.
    ASSERT_EQ(kv_renderer_set_camera_state(renderer, &state), 0);
    kv_renderer_set_parallel(renderer, 1);
    kv_renderer_frame_sphere(renderer, centre[0], centre[1], centre[2], radius);
}

TEST(SceneRender, BoxAppearsAtItsProjectedCentre) {
    RendererPtr renderer = makeRenderer(kWidth, kHeight);
    ASSERT_TRUE(renderer);
    // A box in the upper left of the default view: an image read upside down or mirrored would put it
    // elsewhere.
    const double yaw = -0.6, pitch = 0.45;
    // These are the default camera's right and up vectors, so the box centre lies 2.5 units left
    // and 1.6 units up of the origin on screen.
    const double right[3] = {-std::sin(yaw), std::cos(yaw), 0.0};
    const double up[3] = {-std::sin(pitch) * std::cos(yaw), -std::sin(pitch) * std::sin(yaw),
                          std::cos(pitch)};
    std::array<float, 3> centre;
    for (int i = 0; i < 3; ++i) centre[i] = float(-2.5 * right[i] + 1.6 * up[i]);
    const float green[4] = {0.2f, 0.8f, 0.3f, 1.0f};
    ASSERT_EQ(addBox(renderer.get(), 1, {centre[0] - 0.3f, centre[1] - 0.3f, centre[2] - 0.3f},
                     {centre[0] + 0.3f, centre[1] + 0.3f, centre[2] + 0.3f}, green),
              0);
    const auto [x, y] = pixelOf(renderer.get(), centre);
    // Upper-left quarter: x below 80 and y below 60.
    ASSERT_LT(x, kWidth / 2);
    ASSERT_LT(y, kHeight / 2);
    const Image image = renderAndRead(renderer.get(), kWidth, kHeight);
    ASSERT_FALSE(image.pixels.empty());
    const Rgba atCentre = image.at(x, y);
    EXPECT_NE(atCentre, clearColour());
    // With the colour 0.2, 0.8, 0.3, green stays the strongest channel after shading.
    EXPECT_GT(atCentre[1], atCentre[0]) << "green dominates";
    EXPECT_GT(atCentre[1], atCentre[2]);
    // Mirror positions show the background.
    EXPECT_EQ(image.at(x, kHeight - 1 - y), clearColour());
    EXPECT_EQ(image.at(kWidth - 1 - x, y), clearColour());
}

TEST(SceneRender, HiddenAndRemovedObjectsVanish) {
    RendererPtr renderer = makeRenderer(kWidth, kHeight);
    ASSERT_TRUE(renderer);
    const float red[4] = {0.9f, 0.1f, 0.1f, 1.0f};
    const float blue[4] = {0.1f, 0.1f, 0.9f, 1.0f};
    ASSERT_EQ(addBox(renderer.get(), 1, {-1.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, 0.5f}, red), 0);
    ASSERT_EQ(addBox(renderer.get(), 2, {0.5f, -0.5f, -0.5f}, {1.5f, 0.5f, 0.5f}, blue), 0);
    // 160 x 120 = 19200: the background count when nothing is drawn.
    const size_t background = kWidth * kHeight;
    const Image both = renderAndRead(renderer.get(), kWidth, kHeight);
    const size_t bothBackground = both.count(clearColour());
    EXPECT_LT(bothBackground, background);

    ASSERT_EQ(kv_renderer_set_visible(renderer.get(), 1, 0), 0);
    const Image oneHidden = renderAndRead(renderer.get(), kWidth, kHeight);
    EXPECT_GT(oneHidden.count(clearColour()), bothBackground);
    // A pixel counts as red when its red channel is more than 20 above blue; with box 1 hidden, no
    // pixel may count.
    auto reddish = [](const Rgba& c) { return c[0] > c[2] + 20; };
    EXPECT_EQ(oneHidden.countWhere(reddish), 0u);

    ASSERT_EQ(kv_renderer_set_visible(renderer.get(), 1, 1), 0);
    const Image shownAgain = renderAndRead(renderer.get(), kWidth, kHeight);
    // Showing the box again restores the first image exactly, so hiding leaves no trace.
    EXPECT_EQ(shownAgain.pixels, both.pixels);

    ASSERT_EQ(kv_renderer_remove_object(renderer.get(), 2), 0);
    // Box 2 is removed and box 1 is hidden, so nothing is left to draw.
    ASSERT_EQ(kv_renderer_set_visible(renderer.get(), 1, 0), 0);
    const Image none = renderAndRead(renderer.get(), kWidth, kHeight);
    EXPECT_EQ(none.count(clearColour()), background);

    // Box 1 is shown again before the clear, so the empty image proves that clear removed it, not
    // that it was hidden.
    ASSERT_EQ(kv_renderer_set_visible(renderer.get(), 1, 1), 0);
    kv_renderer_clear(renderer.get());
    const Image cleared = renderAndRead(renderer.get(), kWidth, kHeight);
    EXPECT_EQ(cleared.count(clearColour()), background);
}

TEST(SceneRender, HighlightStylesReadBackTheirColours) {
    RendererPtr renderer = makeRenderer(kWidth, kHeight);
    ASSERT_TRUE(renderer);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    ASSERT_EQ(addBox(renderer.get(), 1, {-1, -1, -1}, {1, 1, 1}, grey), 0);
    lookHeadOnAlongMinusX(renderer.get(), {0, 0, 0}, 1.8f);
    const auto [x, y] = pixelOf(renderer.get(), {1, 0, 0});

    // A grey of 0.5 reads back as 128 on each channel (0.5 x 255 = 127.5 rounds up), because the
    // face is seen head-on and unshaded.
    EXPECT_EQ(renderAndRead(renderer.get(), kWidth, kHeight).at(x, y), (Rgba{128, 128, 128, 255}));
    // Styles 1 and 2 each replace the face colour with a fixed colour of their own.
    ASSERT_EQ(kv_renderer_set_highlight_style(renderer.get(), 1, 1), 0);
    EXPECT_EQ(renderAndRead(renderer.get(), kWidth, kHeight).at(x, y), (Rgba{255, 115, 13, 255}));
    ASSERT_EQ(kv_renderer_set_highlight_style(renderer.get(), 1, 2), 0);
    EXPECT_EQ(renderAndRead(renderer.get(), kWidth, kHeight).at(x, y), (Rgba{30, 160, 255, 255}));
    // Turning the highlight off brings back the object's own grey, whatever style was set.
    ASSERT_EQ(kv_renderer_set_highlighted(renderer.get(), 1, 0), 0);
    EXPECT_EQ(renderAndRead(renderer.get(), kWidth, kHeight).at(x, y), (Rgba{128, 128, 128, 255}));
}

TEST(SceneRender, SectionPlaneCutsAnObject) {
    RendererPtr renderer = makeRenderer(kWidth, kHeight);
    ASSERT_TRUE(renderer);
    const float orange[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    ASSERT_EQ(addBox(renderer.get(), 1, {-1, -1, -1}, {1, 1, 1}, orange), 0);
    lookHeadOnAlongMinusX(renderer.get(), {0, 0, 0}, 1.8f);
    // Probes half a unit above and below the cut plane z = 0, on the +X face.
    const auto [upperX, upperY] = pixelOf(renderer.get(), {1, 0, 0.5f});
    const auto [lowerX, lowerY] = pixelOf(renderer.get(), {1, 0, -0.5f});
    // The orange 1.0, 0.5, 0.0 reads back as 255, 128, 0.
    const Rgba face{255, 128, 0, 255};
    const Image whole = renderAndRead(renderer.get(), kWidth, kHeight);
    EXPECT_EQ(whole.at(upperX, upperY), face);
    EXPECT_EQ(whole.at(lowerX, lowerY), face);

    // Everything above z = 0 is cut away; looking level, nothing of the box is left above the cut.
    const float plane[4] = {0, 0, 1, 0};
    ASSERT_EQ(kv_renderer_set_section_planes(renderer.get(), plane, 1), 0);
    const Image cut = renderAndRead(renderer.get(), kWidth, kHeight);
    EXPECT_EQ(cut.at(upperX, upperY), clearColour());
    EXPECT_EQ(cut.at(lowerX, lowerY), face);
    // The plane cuts the face through its middle, so about half its pixels remain; the 40% to 60%
    // band allows for edge pixels.
    EXPECT_LT(cut.count(face), whole.count(face) * 6 / 10);
    EXPECT_GT(cut.count(face), whole.count(face) * 4 / 10);
}

TEST(SceneRender, HelperMeshShowsItsVertexColours) {
    RendererPtr renderer = makeRenderer(kWidth, kHeight);
    ASSERT_TRUE(renderer);
    // Two triangles in the plane x = 0, each with its own colour at all three corners (R, G, B, A bytes
    // in memory order).
    const float xyz[18] = {0, -1, -1, 0, 1, -1, 0, -1, 1, 0, 1, -1, 0, 1, 1, 0, -1, 1};
    const uint8_t bytes[6][4] = {{200, 40, 40, 255}, {200, 40, 40, 255}, {200, 40, 40, 255},
                                 {40, 60, 220, 255}, {40, 60, 220, 255}, {40, 60, 220, 255}};
    uint32_t colours[6];
    // memcpy keeps the bytes in memory order, so each colour holds R, G, B, A in that order
    // whatever the host's byte order.
    std::memcpy(colours, bytes, sizeof colours);
    const uint32_t indices[6] = {0, 1, 2, 3, 4, 5};
    ASSERT_EQ(kv_renderer_set_helper_mesh(renderer.get(), xyz, colours, 6, indices, 6), 0);
    lookHeadOnAlongMinusX(renderer.get(), {0, 0, 0}, 1.5f);
    const Image image = renderAndRead(renderer.get(), kWidth, kHeight);
    const auto [lowX, lowY] = pixelOf(renderer.get(), {0, -0.4f, -0.4f});
    const auto [highX, highY] = pixelOf(renderer.get(), {0, 0.4f, 0.4f});
    EXPECT_EQ(image.at(lowX, lowY), (Rgba{200, 40, 40, 255}));
    EXPECT_EQ(image.at(highX, highY), (Rgba{40, 60, 220, 255}));

    // Vertex count 0 removes it.
    ASSERT_EQ(kv_renderer_set_helper_mesh(renderer.get(), nullptr, nullptr, 0, nullptr, 0), 0);
    // With the helper mesh gone, all 19200 pixels are background.
    EXPECT_EQ(renderAndRead(renderer.get(), kWidth, kHeight).count(clearColour()), size_t(kWidth) * kHeight);
}

TEST(SceneRender, ObjectsAcrossSeveralChunksAllDraw) {
    RendererPtr renderer = makeRenderer(kWidth, kHeight);
    ASSERT_TRUE(renderer);
    // 9000 boxes of 8 vertices fill more than one chunk of 65536 vertices.
    const float white[4] = {1, 1, 1, 1};
    // Ids start at 1. With 8 vertices per box, ids 1 to 8192 use exactly 65536 vertices, and 9000
    // boxes use 72000.
    uint32_t id = 1;
    for (int i = 0; i < 90; ++i) {
        for (int j = 0; j < 100; ++j) {
            // The boxes are 0.08 wide on a 0.1 grid, so neighbours never touch; the grid covers x
            // from -4.5 and y from -5.0.
            const float x = float(i) * 0.1f - 4.5f, y = float(j) * 0.1f - 5.0f;
            ASSERT_EQ(addBox(renderer.get(), id++, {x, y, 0}, {x + 0.08f, y + 0.08f, 0.08f}, white), 0);
        }
    }
    // Framing everything brings the whole grid into view.
    kv_renderer_frame_all(renderer.get());
    const Image all = renderAndRead(renderer.get(), kWidth, kHeight);
    const size_t covered = size_t(kWidth) * kHeight - all.count(clearColour());
    EXPECT_GT(covered, size_t(kWidth) * kHeight / 10);
    // Hiding every object of the second chunk and beyond shrinks the drawing; showing restores it.
    for (uint32_t hidden = 8193; hidden < id; ++hidden)
        ASSERT_EQ(kv_renderer_set_visible(renderer.get(), hidden, 0), 0);
    // Drawn with ids 8193 onward hidden, which are the 808 boxes beyond the first 8192.
    const Image part = renderAndRead(renderer.get(), kWidth, kHeight);
    EXPECT_GT(part.count(clearColour()), all.count(clearColour()));
    for (uint32_t hidden = 8193; hidden < id; ++hidden)
        ASSERT_EQ(kv_renderer_set_visible(renderer.get(), hidden, 1), 0);
    // Showing every box again must give back the first image exactly.
    EXPECT_EQ(renderAndRead(renderer.get(), kWidth, kHeight).pixels, all.pixels);
}

}  // namespace
