#pragma once

// The numbered geometric queries of the channel method "query". Each kind takes a flat list of
// doubles whose layout the kind fixes and answers a list of doubles; an argument list that does not
// fit, a refused renderer call or an unknown kind gives an empty answer, never an error.
//
// Thread: RunQuery and everything it calls run on the viewport's render thread, which owns the
// renderer. Kinds 1 and 4 are answered by the renderer during a later frame.

#include <kv_renderer.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace quorvanel {

class ViewportHost;

enum class QueryKind : int32_t {
    Snap = 1,
    Project = 2,
    PairDistance = 3,
    OutlineFace = 4,
    ProjectLoops = 5,
    Grid = 6,
    Pose = 7,
    PlaneSection = 9,
    ViewEdges = 10,
    DominantNormal = 11,
    SightEdges = 12,
    ClearView = 13,
};

// Most segments a line query (kinds 9, 10, 12) answers; the total tells when it cut the answer.
inline constexpr size_t kMaxLineSegments = 250000;
// Most lines the floor grid may have.
inline constexpr double kMaxGridLines = 4000;
// The tolerance of the object distance: one millimetre in viewport metres.
inline constexpr double kObjectDistanceTolerance = 0.001;

// One object's mesh copied out of the renderer.
struct ObjectMesh {
    std::vector<float> positions;   // x, y, z per vertex
    std::vector<uint32_t> indices;  // object-relative, three per triangle
};

// Runs the query on the render thread; completion is called exactly once, now or (kinds 1 and 4)
// from a later frame or at the host's stop.
void RunQuery(ViewportHost& host, KvRenderer* renderer, int32_t kind, const std::vector<double>& arguments,
              std::function<void(std::vector<double>)> completion);

// Copies the mesh of object id (a float from the argument list); false unless 1 <= id <= 4294967295
// and both renderer calls succeed.
bool FetchObjectMesh(ViewportHost& host, KvRenderer* renderer, double id, ObjectMesh* mesh);

}  // namespace quorvanel
