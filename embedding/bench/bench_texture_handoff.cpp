// Cost of the frame hand-off from a render thread to the UI thread (mark, coalesced copy into an
// image, release) and of encoding and decoding large typed lists with the standard codec.

#include <benchmark/benchmark.h>
#include <embedding/binary_semaphore.h>
#include <embedding/standard_codec.h>
#include <embedding/texture_registrar.h>
#include <malloc.h>

#include <QCoreApplication>
#include <vector>

namespace {

// Marking a frame that is already pending: what a render thread pays per frame when the UI thread
// lags behind.
void BM_MarkFrameAvailableCoalesced(benchmark::State& state) {
    embedding::TextureRegistrar registrar;
    embedding::TextureVariant texture{embedding::PixelBufferTexture([](size_t, size_t) { return nullptr; })};
    const int64_t id = registrar.RegisterTexture(&texture);
    registrar.MarkTextureFrameAvailable(id);
    for (auto _ : state) benchmark::DoNotOptimize(registrar.MarkTextureFrameAvailable(id));
    QCoreApplication::processEvents();
}
BENCHMARK(BM_MarkFrameAvailableCoalesced);

// One frame of the given size: mark, then the UI thread's copy into an image and the release.
void BM_FrameCopy(benchmark::State& state) {
    const size_t width = size_t(state.range(0)), height = size_t(state.range(1));
    std::vector<uint8_t> pixels(width * height * 4, 0x7f);
    embedding::BinarySemaphore semaphore;
    embedding::PixelBuffer buffer{pixels.data(), width, height,
                                  [](void* s) { static_cast<embedding::BinarySemaphore*>(s)->release(); },
                                  &semaphore};
    embedding::TextureRegistrar registrar;
    embedding::TextureVariant texture{embedding::PixelBufferTexture([&](size_t, size_t) {
        semaphore.acquire();
        return &buffer;
    })};
    const int64_t id = registrar.RegisterTexture(&texture);
    for (auto _ : state) {
        registrar.MarkTextureFrameAvailable(id);
        QCoreApplication::processEvents();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}
BENCHMARK(BM_FrameCopy)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

// A query reply of section lines at its largest: 250,000 segments of 8 values.
void BM_CodecFloat64ListRoundTrip(benchmark::State& state) {
    const embedding::EncodableValue value(std::vector<double>(size_t(state.range(0)), 1.25));
    const auto& codec = embedding::StandardMessageCodec::GetInstance();
    for (auto _ : state) {
        auto bytes = codec.EncodeMessage(value);
        auto decoded = codec.DecodeMessage(bytes);
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * 8);
}
BENCHMARK(BM_CodecFloat64ListRoundTrip)->Arg(2000000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The program's malloc settings, so that large buffers are reused as they are in quorvanel_client.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
