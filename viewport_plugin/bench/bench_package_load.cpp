// Loads a large generated ship into a viewport over the channel with the real renderer and prints the
// load figures, how responsive the UI thread and the render thread stayed during the load, the rate of
// reading and adding meshes alone (no frames in between), and how long a snap takes to be answered.
// Run under xvfb-run:
//
//   bench_package_load [meshes.bin]      (default: a 100,000-object ship generated into a temporary folder)
//
// Environment: QV_BENCH_OBJECTS (objects of the generated ship), QV_BENCH_SIZE ("1280x720").

#include <embedding/event_loop_messenger.h>
#include <malloc.h>
#include <shipgen/ship_model.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "mesh_file_reader.h"
#include "quorvanel_viewport_plugin.h"
#include "renderer_api.h"
#include "viewport_host.h"

using embedding::EncodableMap;
using embedding::EncodableValue;
using quorvanel::QuorvanelViewportPlugin;
namespace fs = std::filesystem;

namespace {

// Steady-clock time in milliseconds; only differences between readings mean anything.
double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Pumps the Qt event loop in slices of up to 5 ms until done holds or ms elapse, and returns
// done's final value so a caller can tell a timeout from success. Channel replies only arrive
// through this pumping.
template <typename Pred>
bool RunUntil(Pred done, double ms) {
    const double end = NowMs() + ms;
    while (!done() && NowMs() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Builds a channel argument map keyed by strings, the shape every call here sends.
EncodableValue Map(std::initializer_list<std::pair<const char*, EncodableValue>> items) {
    EncodableMap map;
    for (const auto& [key, value] : items) map[EncodableValue(key)] = value;
    return EncodableValue(map);
}

// Shared with the channel callbacks: done turns true on success, error or not-implemented; at_ms
// stamps the reply's arrival, except that not-implemented leaves it 0.
struct Reply {
    bool done = false;
    std::string error;
    EncodableValue value;
    double at_ms = 0;
};

// Sends without waiting; the caller polls the returned reply with RunUntil. Each callback captures
// the shared_ptr, so the reply stays alive however late it comes.
std::shared_ptr<Reply> Send(embedding::MethodChannel& client, const std::string& method,
                            EncodableValue args) {
    auto reply = std::make_shared<Reply>();
    client.InvokeMethod(
        method, std::move(args),
        std::make_unique<embedding::MethodResultFunctions>(
            [reply](const EncodableValue& v) {
                reply->value = v;
                reply->at_ms = NowMs();
                reply->done = true;
            },
            [reply](const std::string& code, const std::string& message, const EncodableValue&) {
                reply->error = code + ": " + message;
                reply->at_ms = NowMs();
                reply->done = true;
            },
            [reply] {
                reply->error = "not implemented";
                reply->done = true;
            }));
    return reply;
}

}  // namespace

int main(int argc, char** argv) {
    // As the host program does: glibc's trimming makes llvmpipe randomly slower.
    mallopt(M_ARENA_MAX, 1);
    // Allocations below 256 MiB come from the heap rather than separate mappings, and free memory
    // is handed back to the system only beyond 1 GiB at the top.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    QCoreApplication app(argc, argv);

    fs::path mesh_file;
    fs::path generated;
    // A path argument uses that meshes.bin as is; otherwise a ship is generated, and only then is
    // generated non-empty, which decides the cleanup at the end.
    if (argc > 1) {
        mesh_file = argv[1];
    } else {
        kv::shipgen::ShipOptions options;
        options.target_objects = 100000;
        if (const char* objects = std::getenv("QV_BENCH_OBJECTS"))
            options.target_objects = std::strtoull(objects, nullptr, 10);
        char pattern[] = "/tmp/qv_bench_ship_XXXXXX";
        // mkdtemp replaces the XXXXXX in place, which is why pattern is a writable array rather
        // than a literal.
        generated = mkdtemp(pattern);
        const double start = NowMs();
        const auto ship = kv::shipgen::writeShipPackage(generated / "ship", options);
        mesh_file = ship.folder / "meshes.bin";
        std::printf("generated ship: %zu objects, %llu triangles in %.0f ms\n", ship.objects.size(),
                    (unsigned long long)ship.triangle_count, NowMs() - start);
    }
    int width = 1280, height = 720;
    // A dimension sscanf cannot parse keeps its default, e.g. "1920" sets width 1920 and leaves
    // height 720.
    if (const char* size = std::getenv("QV_BENCH_SIZE")) std::sscanf(size, "%dx%d", &width, &height);

    embedding::EventLoopMessenger messenger;
    embedding::TextureRegistrar textures;
    // The client channel below shares this messenger, so calls reach the plug-in in the same
    // process.
    embedding::PluginRegistrar registrar("QuorvanelViewportPluginCApi", &messenger, &textures);
    auto plugin = std::make_unique<QuorvanelViewportPlugin>(&registrar);
    embedding::MethodChannel client(&messenger, "quorvanel/viewport");

    auto created =
        Send(client, "create", Map({{"width", EncodableValue(width)}, {"height", EncodableValue(height)}}));
    // Either a 60 s timeout or an error reply ends the run; after a timeout error is empty, so
    // nothing follows the colon in the message.
    if (!RunUntil([&] { return created->done; }, 60000) || !created->error.empty()) {
        std::fprintf(stderr, "viewport could not be created: %s\n", created->error.c_str());
        return 1;
    }
    // The texture id names the viewport in every later call; with_id adds it to each argument map.
    const int64_t id = std::get<int64_t>(*created->value.Find("textureId"));
    quorvanel::ViewportHost* host = plugin->HostForTesting(id);
    auto with_id = [id](EncodableValue args) {
        std::get<EncodableMap>(args)[EncodableValue("textureId")] = EncodableValue(id);
        return args;
    };

    // UI-thread ticks every millisecond, and a render-thread probe task every 5 ms: the longest gap
    // between ticks shows the UI thread stays free, the longest wait of a probe shows the slices hold.
    double last_tick = NowMs(), longest_tick_gap = 0;
    // Atomic because probe tasks update it on the render thread; longest_tick_gap needs none,
    // since the ticker fires on the UI thread only.
    std::atomic<double> longest_task_wait{0};
    std::atomic<int> probes{0};
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double now = NowMs();
        longest_tick_gap = std::max(longest_tick_gap, now - last_tick);
        last_tick = now;
    });
    QTimer prober;
    QObject::connect(&prober, &QTimer::timeout, [&] {
        const double posted = NowMs();
        host->PostTask([&, posted](KvRenderer*) {
            const double wait = NowMs() - posted;
            double seen = longest_task_wait.load();
            // The compare-exchange loop keeps the maximum: it retries only while this wait is
            // still larger than the value another probe stored.
            while (wait > seen && !longest_task_wait.compare_exchange_weak(seen, wait)) {
            }
            ++probes;
        });
    });

    // Frame counters are cumulative, so the load's share is the difference between readings taken
    // before and after it.
    auto stats_before = Send(client, "stats", with_id(Map({})));
    RunUntil([&] { return stats_before->done; }, 10000);
    // Frames times average frame time gives the rendering time so far, e.g. 200 frames averaging
    // 4.5 ms make 900 ms.
    auto total_frame_ms = [](const Reply& stats) {
        return double(std::get<int64_t>(*stats.value.Find("frames"))) *
               std::get<double>(*stats.value.Find("averageFrameMs"));
    };
    const int64_t frames_before = std::get<int64_t>(*stats_before->value.Find("frames"));
    const double frame_ms_before = total_frame_ms(*stats_before);

    const double load_start = NowMs();
    // The first tick gap is measured from the load's start, not from when the timer was set up.
    last_tick = load_start;
    ticker.start(1);
    prober.start(5);
    auto loaded = Send(client, "loadPackage", with_id(Map({{"path", mesh_file.string()}})));
    // At most thirty minutes; the ticker and prober fire only while this loop processes events.
    RunUntil([&] { return loaded->done; }, 30 * 60 * 1000.0);
    ticker.stop();
    prober.stop();
    if (!loaded->error.empty()) {
        std::fprintf(stderr, "load failed: %s\n", loaded->error.c_str());
        return 1;
    }
    const auto objects = std::get<int64_t>(*loaded->value.Find("objects"));
    const auto triangles = std::get<int64_t>(*loaded->value.Find("triangles"));
    const double load_ms = std::get<double>(*loaded->value.Find("loadMs"));
    auto stats = Send(client, "stats", with_id(Map({})));
    RunUntil([&] { return stats->done; }, 10000);
    const auto frames_during_load = std::get<int64_t>(*stats->value.Find("frames")) - frames_before;
    const double frame_ms_during_load = total_frame_ms(*stats) - frame_ms_before;
    std::printf("viewport %dx%d\n", width, height);
    std::printf("loaded: %lld objects, %lld triangles, loadMs %.1f (reply after %.1f ms)\n",
                (long long)objects, (long long)triangles, load_ms, loaded->at_ms - load_start);
    std::printf("triangles per second: %.3g\n", double(triangles) / (load_ms / 1000.0));
    std::printf("frames rendered during the load: %lld, taking %.1f ms together\n",
                (long long)frames_during_load, frame_ms_during_load);
    // What is left is the loader's own work in its slices: reading the file and handing meshes over.
    const double slice_ms = load_ms - frame_ms_during_load;
    std::printf("time in load slices (reading and adding meshes): %.1f ms, %.3g triangles per second\n",
                slice_ms, double(triangles) / (slice_ms / 1000.0));
    std::printf("longest gap between 1 ms UI-thread timer ticks during the load: %.1f ms\n",
                longest_tick_gap);
    std::printf("longest wait of a render-thread task posted during the load: %.1f ms (%d probes)\n",
                longest_task_wait.load(), probes.load());

    // The loader's own work without the frames between its slices: on the render thread, every record
    // read by the mesh file reader and handed to the renderer, as the load's slices do (colours and
    // the hidden flag included); the viewport then holds the same objects as after the load.
    {
        // These locals are captured by reference by a task on the render thread while RunUntil
        // waits below; done is atomic because it is the signal between the two threads.
        std::atomic<bool> done{false};
        double read_add_ms = 0;
        uint64_t read_add_triangles = 0;
        std::string failure;
        host->PostTask([&](KvRenderer* renderer) {
            const quorvanel::detail::RendererApi& api = host->Api();
            // Clearing first means the objects are added again from scratch rather than on top of
            // the loaded ones.
            api.clear(renderer);
            const double start = NowMs();
            quorvanel::MeshFileReader reader;
            std::vector<float> vertices;
            std::vector<uint32_t> indices;
            if (!reader.Open(mesh_file.string(), &failure)) {
                done = true;
                return;
            }
            for (size_t i = 0; i < reader.Records().size(); ++i) {
                // A read failure sets failure and stops the loop, which ends the run with an error
                // below.
                if (!reader.ReadRecord(i, &vertices, &indices, &failure)) break;
                const quorvanel::MeshRecord& record = reader.Records()[i];
                // Colour bytes 0 to 255 become floats 0 to 1, e.g. 128 gives about 0.502.
                const float rgba[4] = {record.colour[0] / 255.0f, record.colour[1] / 255.0f,
                                       record.colour[2] / 255.0f, record.colour[3] / 255.0f};
                if (api.add_mesh(renderer, record.id, vertices.data(), record.vertex_count, indices.data(),
                                 indices.size(), rgba) != 0) {
                    failure = "renderer rejected a mesh";
                    break;
                }
                // Hidden records are added and then hidden, as the load's slices do.
                if (!record.visible) api.set_visible(renderer, record.id, 0);
                read_add_triangles += record.triangle_count;
            }
            read_add_ms = NowMs() - start;
            done = true;
        });
        RunUntil([&] { return done.load(); }, 30 * 60 * 1000.0);
        if (!failure.empty()) {
            std::fprintf(stderr, "reading and adding failed: %s\n", failure.c_str());
            return 1;
        }
        std::printf("reading and adding without frames: %.1f ms, %.3g triangles per second\n", read_add_ms,
                    double(read_add_triangles) / (read_add_ms / 1000.0));
    }

    // Snap latency on the loaded ship: from the call to the reply on the UI thread.
    std::vector<double> latencies;
    for (int i = 0; i < 10; ++i) {
        // Each snap moves 7 px right and 5 px up from the centre, so ten different points are
        // asked, the last at (703, 315) in a 1280x720 view.
        const double x = width / 2.0 + 7 * i, y = height / 2.0 - 5 * i;
        const double sent = NowMs();
        auto snap = Send(client, "query",
                         with_id(Map({{"kind", EncodableValue(1)},
                                      {"args", EncodableValue(std::vector<double>{x, y, 8})}})));
        RunUntil([&] { return snap->done; }, 60000);
        latencies.push_back(snap->at_ms - sent);
    }
    // After sorting, index 5 of the ten is taken as the median and the last as the worst.
    std::sort(latencies.begin(), latencies.end());
    stats = Send(client, "stats", with_id(Map({})));
    RunUntil([&] { return stats->done; }, 10000);
    std::printf("snap latency: median %.1f ms, worst %.1f ms; frame time: last %.1f ms, average %.1f ms\n",
                latencies[latencies.size() / 2], latencies.back(),
                std::get<double>(*stats->value.Find("lastFrameMs")),
                std::get<double>(*stats->value.Find("averageFrameMs")));

    // The plug-in and its viewports go before the generated folder and its mesh file are removed.
    plugin.reset();
    if (!generated.empty()) fs::remove_all(generated);
    return 0;
}
