// A generated ship block loaded over the channel into a viewport with the real renderer: the frame
// shows the model, and picks and queries answer against it. Needs an X display (run under Xvfb).

#include <embedding/event_loop_messenger.h>
#include <gtest/gtest.h>
#include <shipgen/ship_model.h>

#include <QCoreApplication>
#include <QImage>
#include <cmath>

#include "channel_client.h"
#include "quorvanel_viewport_plugin.h"
#include "test_packages.h"

namespace quorvanel {
namespace {

using embedding::EncodableMap;
using embedding::EncodableValue;

using channeltest::Map;
using channeltest::Reply;

// Frames of the software renderer are slow: drawing waits get a minute.
template <typename Pred>
bool RunUntil(Pred done, int ms = 60000) {
    return channeltest::RunUntil(done, ms, 10);
}

class LoadRenderTest : public ::testing::Test {
protected:
    Reply Call(const std::string& method, EncodableValue args) {
        auto reply = channeltest::Send(client, method, std::move(args));
        EXPECT_TRUE(RunUntil([&] { return reply->done; })) << method;
        return *reply;
    }

    EncodableValue WithId(EncodableValue args) {
        std::get<EncodableMap>(args)[EncodableValue("textureId")] = EncodableValue(id);
        return args;
    }

    std::optional<std::vector<double>> Query(int kind, std::vector<double> args) {
        Reply reply =
            Call("query", WithId(Map({{"kind", EncodableValue(kind)}, {"args", EncodableValue(args)}})));
        EXPECT_TRUE(reply.ok()) << reply.Describe();
        if (reply.value.IsNull()) return std::nullopt;
        return std::get<std::vector<double>>(reply.value);
    }

    embedding::EventLoopMessenger messenger;
    embedding::TextureRegistrar textures;
    embedding::PluginRegistrar registrar{"QuorvanelViewportPluginCApi", &messenger, &textures};
    std::unique_ptr<QuorvanelViewportPlugin> plugin = std::make_unique<QuorvanelViewportPlugin>(&registrar);
    embedding::MethodChannel client{&messenger, "quorvanel/viewport"};
    int64_t id = -1;
};

TEST_F(LoadRenderTest, AGeneratedShipLoadsShowsAndAnswersQueries) {
    testpkg::TempFolder temp;
    kv::shipgen::ShipOptions options;
    // The options of the program's sample model.
    options.target_objects = 400;
    options.seed = 12;
    const kv::shipgen::ShipPackage ship = kv::shipgen::writeShipPackage(temp.path() / "ship", options);

    Reply created = Call("create", Map({{"width", EncodableValue(200)}, {"height", EncodableValue(150)}}));
    ASSERT_TRUE(created.ok()) << created.Describe();
    id = std::get<int64_t>(*created.value.Find("textureId"));

    Reply loaded = Call("loadPackage", WithId(Map({{"path", (ship.folder / "meshes.bin").string()}})));
    ASSERT_TRUE(loaded.ok()) << loaded.Describe();
    size_t meshed = 0;
    for (const auto& object : ship.objects) meshed += object.has_mesh;
    EXPECT_EQ(*loaded.value.Find("objects"), EncodableValue(int64_t(meshed)));
    EXPECT_EQ(*loaded.value.Find("triangles"), EncodableValue(int64_t(ship.triangle_count)));

    // The framed model covers the middle of the frame: many pixels differ from the clear colour,
    // which the corner shows.
    ASSERT_TRUE(Call("frameAll", WithId(Map({}))).ok());
    QImage frame;
    auto model_shows = [&] {
        frame = textures.LatestFrame(id);
        if (frame.isNull()) return false;
        const QRgb background = frame.pixel(0, 0);
        int differing = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) differing += frame.pixel(x, y) != background;
        return differing > frame.width() * frame.height() / 10;
    };
    ASSERT_TRUE(RunUntil(model_shows)) << "the loaded model never showed in the frame";
    EXPECT_EQ(frame.size(), QSize(200, 150));

    // The centre pixel shows an object; a pick and a snap there find one.
    Reply picked = Call("pick", WithId(Map({{"x", EncodableValue(100)}, {"y", EncodableValue(75)}})));
    ASSERT_TRUE(picked.ok()) << picked.Describe();
    const int64_t centre_id = std::get<int64_t>(picked.value);
    EXPECT_GT(centre_id, 0);
    const auto snap = Query(1, {100, 75, 6});
    ASSERT_TRUE(snap);
    ASSERT_EQ(snap->size(), 18u);
    EXPECT_GT((*snap)[0], 0.0);
    EXPECT_GE((*snap)[1], 1.0);
    EXPECT_LE((*snap)[1], 4.0);

    // A section across the ship cuts visible objects.
    // Just beside the snapped surface point, so the plane cuts the model and no face lies in it.
    const double cut_x = (*snap)[2] + 0.0123;
    const auto section = Query(9, {1, 0, 0, -cut_x});
    ASSERT_TRUE(section);
    ASSERT_GE(section->size(), 2u);
    EXPECT_GT((*section)[1], 0.0);
    EXPECT_EQ(section->size(), size_t(2 + 8 * (*section)[1]));

    // Camera set, then read back.
    const std::vector<double> pose = {1, 2, 3, 40, 0.5, 0.25};
    EXPECT_EQ(Query(7, pose), pose);
    EXPECT_EQ(Query(7, {}), pose);

    // The designed clashes: the penetrating pair crosses, the contact pair touches within 1 mm.
    auto render_id = [&](const kv::model::Uuid& uuid) {
        for (const auto& object : ship.objects)
            if (object.id == uuid) return double(object.render_id);
        return 0.0;
    };
    for (const auto& clash : ship.clashes) {
        SCOPED_TRACE(clash.description);
        const auto answer = Query(3, {render_id(clash.first), render_id(clash.second)});
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->size(), 8u);
        switch (clash.kind) {
            case kv::shipgen::ExpectedClash::Kind::Penetration:
                EXPECT_EQ((*answer)[7], 1.0);
                EXPECT_EQ((*answer)[0], 0.0);
                break;
            case kv::shipgen::ExpectedClash::Kind::Contact:
                EXPECT_EQ((*answer)[7], 0.0);
                EXPECT_LE((*answer)[0], 0.001);
                break;
            case kv::shipgen::ExpectedClash::Kind::Clearance:
                EXPECT_EQ((*answer)[7], 0.0);
                EXPECT_NEAR((*answer)[0], clash.gap_mm / 1000.0, 1e-4);
                break;
        }
    }

    EXPECT_TRUE(Call("dispose", WithId(Map({}))).ok());
}

}  // namespace
}  // namespace quorvanel
