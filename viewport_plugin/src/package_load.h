#pragma once

// Loading a package's mesh file into a viewport's renderer in time slices on the render thread (the
// ViewportHost members LoadPackage, BeginLoad, StepLoad and FinishLoad live in package_load.cpp).
// A load either completes with every record added, or fails and removes what it added: only its own
// objects when it appends, everything otherwise.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mesh_file_reader.h"

namespace quorvanel {

struct LoadOptions {
    bool append = false;               // keep the objects already in the viewport
    uint32_t id_base = 0;              // added to each record's id to form its render id
    float translation[3] = {0, 0, 0};  // added to every vertex, viewport metres
};

struct LoadResult {
    bool ok = false;
    std::string message;  // why the load failed; empty when ok
    uint32_t objects = 0;
    uint64_t triangles = 0;
    double load_ms = 0;  // 0 when the load failed before its first slice
};

using LoadCompletion = std::function<void(const LoadResult& result)>;

// The load in progress; owned by the host's active-load member, render thread only.
struct LoadJob {
    MeshFileReader reader;
    LoadOptions options;
    uint64_t next = 0;  // next record to add; equals the number of objects added
    LoadResult result;
    LoadCompletion completion;
    int64_t start_ns = 0;         // steady clock, taken before the file is opened
    std::vector<float> vertices;  // reused for every record
    std::vector<uint32_t> indices;
};

// The loading time slice: how long the render thread adds records before it runs queued tasks and
// renders again.
inline constexpr int64_t kLoadSliceNs = 8'000'000;

// While a load runs, the frames that show its progress get at most a quarter of the render thread's
// time: after a frame, the load runs for three times that frame's duration before the next one. With
// a large model on a software rasteriser a frame costs far more than a slice, and a frame after every
// slice made the frames, not the reading, what a load waited for.
inline constexpr double kLoadTimePerFrameTime = 3.0;

// Records whose red, green and blue bytes are all below this are drawn in kDarkColourReplacement:
// near-black parts would be invisible against the dark viewport background.
inline constexpr uint8_t kDarkColourLimit = 48;
inline constexpr float kDarkColourReplacement[3] = {0.62f, 0.64f, 0.68f};

}  // namespace quorvanel
