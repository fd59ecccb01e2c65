// A viewport created over the channel with the real renderer delivers rendered frames to a texture
// view. Needs an X display (run under Xvfb).

#include <embedding/event_loop_messenger.h>
#include <embedding/texture_view.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>

#include "quorvanel_viewport_plugin.h"

namespace quorvanel {
namespace {

using embedding::EncodableMap;
using embedding::EncodableValue;

// Pumps the Qt event loop in 10 ms slices until the predicate holds or ms milliseconds pass, then
// checks the predicate once more so a condition met on the last slice still counts; the default
// limit is 30 seconds.
template <typename Pred>
bool RunUntil(Pred done, int ms = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

TEST(ViewportRender, ACreatedViewportShowsRenderedFramesInATextureView) {
    embedding::EventLoopMessenger messenger;
    embedding::TextureRegistrar textures;
    embedding::PluginRegistrar registrar("QuorvanelViewportPluginCApi", &messenger, &textures);
    auto plugin = std::make_unique<QuorvanelViewportPlugin>(&registrar);
    embedding::MethodChannel client(&messenger, "quorvanel/viewport");

    EncodableMap args;
    args[EncodableValue("width")] = EncodableValue(int32_t(160));
    args[EncodableValue("height")] = EncodableValue(int32_t(120));
    EncodableValue reply;
    std::string error;
    bool done = false;
    // The reply comes back asynchronously through the messenger, so both callbacks only record the
    // outcome and set done, and RunUntil below pumps events until one of them fires.
    client.InvokeMethod("create", EncodableValue(args),
                        std::make_unique<embedding::MethodResultFunctions>(
                            [&](const EncodableValue& v) {
                                reply = v;
                                done = true;
                            },
                            [&](const std::string& code, const std::string& message, const EncodableValue&) {
                                error = code + ": " + message;
                                done = true;
                            },
                            nullptr));
    ASSERT_TRUE(RunUntil([&] { return done; }));
    ASSERT_TRUE(error.empty()) << error;
    // The reply must carry textureId as an int64_t, because std::get throws bad_variant_access for
    // any other alternative.
    const int64_t id = std::get<int64_t>(*reply.Find("textureId"));
    EXPECT_EQ(std::get<std::string>(*reply.Find("backend")), "opengl");

    // One large red triangle facing the camera, framed.
    ViewportHost* host = plugin->HostForTesting(id);
    ASSERT_NE(host, nullptr);
    // Scene edits go through PostTask, which hands the lambda the host's KvRenderer; three x,y,z
    // points give 3 vertices and 3 indices, and mesh id 1 is what the pick below expects back.
    host->PostTask([](KvRenderer* renderer) {
        // The points (-1,0,-1), (1,0,-1) and (0,0,1) all lie in the y=0 plane.
        const float xyz[] = {-1, 0, -1, 1, 0, -1, 0, 0, 1};
        const uint32_t indices[] = {0, 1, 2};
        const float red[] = {1, 0, 0, 1};
        kv_renderer_add_mesh(renderer, 1, xyz, 3, indices, 3, red);
        kv_renderer_set_view(renderer, -1.5707963f, 0);
        kv_renderer_frame_all(renderer);
    });

    embedding::TextureView view(&textures, id);
    view.resize(160, 120);
    view.show();
    // Samples pixel (80,60), the centre of the 160x120 frame, and accepts any strongly red colour
    // rather than exactly (255,0,0).
    auto centre_is_red = [&] {
        QImage frame = textures.LatestFrame(id);
        if (frame.isNull()) return false;
        QColor centre(frame.pixel(80, 60));
        return centre.red() > 150 && centre.green() < 80 && centre.blue() < 80;
    };
    // Frames arrive asynchronously, so the test polls the registrar until the centre turns red or
    // 30 seconds pass.
    ASSERT_TRUE(RunUntil(centre_is_red)) << "the triangle never reached the texture";
    QImage frame = textures.LatestFrame(id);
    EXPECT_EQ(frame.size(), QSize(160, 120));
    // The corner (1,1) must differ from the centre, which shows the triangle does not cover the
    // whole frame.
    EXPECT_NE(QColor(frame.pixel(1, 1)), QColor(frame.pixel(80, 60))) << "the corner shows background";

    // Comparing the grabbed widget with the registrar's frame at the same pixel checks that the
    // view displays the texture, not merely that the texture receives frames.
    QImage shown = view.grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(80, 60)), QColor(frame.pixel(80, 60)));

    // Picking the centre finds the triangle.
    EncodableMap pick;
    pick[EncodableValue("textureId")] = EncodableValue(id);
    pick[EncodableValue("x")] = EncodableValue(int32_t(80));
    pick[EncodableValue("y")] = EncodableValue(int32_t(60));
    EncodableValue picked;
    bool pick_done = false;
    // Only a success callback is supplied; the error and not-implemented handlers are nullptr.
    client.InvokeMethod("pick", EncodableValue(pick),
                        std::make_unique<embedding::MethodResultFunctions>(
                            [&](const EncodableValue& v) {
                                picked = v;
                                pick_done = true;
                            },
                            nullptr, nullptr));
    ASSERT_TRUE(RunUntil([&] { return pick_done; }));
    // A hit returns the id that was passed to kv_renderer_add_mesh.
    EXPECT_EQ(picked, EncodableValue(int64_t(1)));

    // Destroying the plugin must unregister the texture, so LatestFrame then yields a null image.
    plugin.reset();
    EXPECT_TRUE(textures.LatestFrame(id).isNull()) << "the texture was unregistered";
}

}  // namespace
}  // namespace quorvanel
