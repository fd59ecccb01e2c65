/*
 * Answers a viewport's geometric queries as flat lists of doubles on the render thread.
 * ViewportHost::Query posts a task, and RunQuery checks the arguments for the kind, calls the
 * renderer's API and hands the answer to the completion; an empty answer means the arguments were
 * refused or the renderer failed. Snap and face outline are answered later: the host tracks their
 * completion and a renderer callback answers it, so RunQuery returns without calling it. The line
 * queries collect segments through callbacks that append to a local answer during the renderer
 * call.
 */
#include "geometric_queries.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>

#include "channel_args.h"
#include "object_distance.h"
#include "viewport_host.h"

namespace quorvanel {
namespace {

using detail::ToFloat;
using Answer = std::vector<double>;
using Completion = std::function<void(Answer)>;

// Object ids run from 1 to 2^32-1; 0 is never accepted by InIdRange.
constexpr double kMaxId = 4294967295.0;
constexpr double kMaxPixel = 16384.0;
// Limits on counts read from the arguments, compared as doubles before any conversion to size_t.
constexpr double kMaxPolylines = 1'000'000;
constexpr double kMaxPolylinePoints = 10'000'000;

bool InIdRange(double value) {
    return value >= 1.0 && value <= kMaxId;
}

bool InPixelRange(double value) {
    return value >= 0.0 && value <= kMaxPixel;
}

void AppendVec3(Answer& answer, const float* v) {
    answer.insert(answer.end(), {double(v[0]), double(v[1]), double(v[2])});
}

// Kinds 1 and 4: the renderer answers during the next frame through these callbacks.
void OnSnap(const SnapResult* r, void* user) {
    auto* query = static_cast<PendingQuery*>(user);
    // The snap answer has 18 numbers: id, kind, then point, normal, edge start, edge end and
    // circle centre at three each, and the circle radius.
    Answer answer{double(r->id), double(r->kind)};
    answer.reserve(18);
    AppendVec3(answer, r->point);
    AppendVec3(answer, r->normal);
    AppendVec3(answer, r->edgeStart);
    AppendVec3(answer, r->edgeEnd);
    AppendVec3(answer, r->circleCentre);
    answer.push_back(double(r->circleRadius));
    query->host->AnswerQuery(query, std::move(answer));
}

void OnFaceOutline(uint32_t id, bool planar, const float* points, const uint32_t* loop_sizes,
                   size_t loop_count, void* user) {
    auto* query = static_cast<PendingQuery*>(user);
    // Face answer: id, planar flag, loop count, each loop's point count, then all points as x, y,
    // z; two loops of 4 and 3 points give 3 + 2 + 21 = 26 numbers.
    Answer answer{double(id), planar ? 1.0 : 0.0, double(loop_count)};
    uint64_t point_count = 0;
    for (size_t i = 0; i < loop_count; ++i) {
        answer.push_back(double(loop_sizes[i]));
        point_count += loop_sizes[i];
    }
    answer.insert(answer.end(), points, points + point_count * 3);
    query->host->AnswerQuery(query, std::move(answer));
}

// Lines answer: total, stored, then per segment id, colour word, x0, y0, z0, x1, y1, z1.
void AppendSegments(Answer& answer, const float* coords, const uint32_t* ids, const uint8_t* colours,
                    const uint8_t* flags, size_t stored, size_t total) {
    answer.reserve(8 * stored + 2);
    answer.push_back(double(total));
    answer.push_back(double(stored));
    for (size_t i = 0; i < stored; ++i) {
        // The three colour bytes pack into one number as R*65536 + G*256 + B, e.g. (255, 128, 0)
        // gives 16744448; a sight segment's flag byte goes above them, times 16777216.
        double colour =
            double(colours[3 * i]) * 65536 + double(colours[3 * i + 1]) * 256 + colours[3 * i + 2];
        if (flags) colour += double(flags[i]) * 16777216;
        answer.push_back(double(ids[i]));
        answer.push_back(colour);
        answer.insert(answer.end(), coords + 6 * i, coords + 6 * i + 6);
    }
}

void OnSegments(const float* coords, const uint32_t* ids, const uint8_t* colours, size_t stored, size_t total,
                void* user) {
    // user is the Answer the caller passed, filled while the renderer call runs.
    AppendSegments(*static_cast<Answer*>(user), coords, ids, colours, nullptr, stored, total);
}

void OnSightSegments(const float* coords, const uint32_t* ids, const uint8_t* colours, const uint8_t* flags,
                     size_t stored, size_t total, void* user) {
    AppendSegments(*static_cast<Answer*>(user), coords, ids, colours, flags, stored, total);
}

bool PlaneFrom(const Answer& args, float plane[4]) {
    // Reads the first four arguments as plane coefficients; each caller checks the argument count
    // first, so at least four are there.
    for (int i = 0; i < 4; ++i) plane[i] = ToFloat(args[size_t(i)]);
    return true;
}

Answer Project(ViewportHost& host, KvRenderer* renderer, const Answer& args) {
    // Per point the answer holds pixel x, y and 1 or 0 for whether the renderer projected it;
    // arguments that are not whole x, y, z triples give an empty answer.
    if (args.size() % 3 != 0) return {};
    const size_t count = args.size() / 3;
    std::vector<float> points(args.size());
    for (size_t i = 0; i < args.size(); ++i) points[i] = ToFloat(args[i]);
    std::vector<float> pixels(count * 2);
    std::vector<uint8_t> ok(count);
    if (host.Api().project(renderer, points.data(), count, pixels.data(), ok.data()) != 0) return {};
    Answer answer;
    answer.reserve(count * 3);
    for (size_t i = 0; i < count; ++i)
        answer.insert(answer.end(), {double(pixels[2 * i]), double(pixels[2 * i + 1]), ok[i] ? 1.0 : 0.0});
    return answer;
}

Answer PairDistance(ViewportHost& host, KvRenderer* renderer, const Answer& args) {
    if (args.size() != 2) return {};
    ObjectMesh a, b;
    // Both meshes are fetched from the renderer first; an unknown or out-of-range id gives an
    // empty answer.
    if (!FetchObjectMesh(host, renderer, args[0], &a) || !FetchObjectMesh(host, renderer, args[1], &b))
        return {};
    kv::clash::NarrowResult result;
    if (mesh_pair_distance(a.positions.data(), a.positions.size() / 3, a.indices.data(), a.indices.size(),
                           b.positions.data(), b.positions.size() / 3, b.indices.data(), b.indices.size(),
                           kObjectDistanceTolerance, &result) != 0)
        return {};
    // Answer: the distance, the nearest point on each object, and the result kind as a number.
    return {result.distance,   result.point_a[0], result.point_a[1], result.point_a[2],
            result.point_b[0], result.point_b[1], result.point_b[2], double(uint8_t(result.kind))};
}

// Kind 5: polylines to pixels, with the parts nearer than the near limit cut away.
Answer ProjectLoops(ViewportHost& host, KvRenderer* renderer, const Answer& args) {
    if (args.empty()) return {};
    const double n_value = args[0];
    // A count outside 0 to 1,000,000 is read as 0 polylines, so such a call succeeds only if
    // nothing follows the count.
    const size_t n = n_value >= 0 && n_value <= kMaxPolylines ? size_t(n_value) : 0;
    // Arguments: n, then a point count and a closed flag per polyline, then all points as x, y, z.
    if (args.size() < 1 + 2 * n) return {};
    float eye[3], dir[3], near_distance = 0;
    if (host.Api().camera(renderer, eye, dir, &near_distance) != 0) return {};

    std::vector<size_t> counts(n);
    uint64_t total_points = 0;
    for (size_t k = 0; k < n; ++k) {
        const double c = args[1 + 2 * k];
        if (!(c >= 0 && c <= kMaxPolylinePoints)) return {};
        counts[k] = size_t(c);
        total_points += counts[k];
    }
    // Compared in 64 bits so the sum cannot wrap; two polylines of 3 and 4 points need 1 + 4 + 21
    // = 26 arguments.
    if (uint64_t(args.size()) != 1 + 2 * uint64_t(n) + 3 * total_points) return {};

    // depth is the distance along dir from the eye; only points at least 5% beyond the near
    // distance are kept.
    const double limit = 1.05 * double(near_distance);
    auto depth = [&](size_t p) {
        const double* q = &args[p];
        return (q[0] - eye[0]) * dir[0] + (q[1] - eye[1]) * dir[1] + (q[2] - eye[2]) * dir[2];
    };
    Answer answer;
    answer.reserve(1 + n);
    answer.push_back(double(n));
    std::vector<float> output;  // x, y, z per output point
    size_t first = 1 + 2 * n;   // argument index of the polyline's first point
    for (size_t k = 0; k < n; ++k) {
        const size_t c = counts[k];
        // A polyline with fewer than three points is treated as open whatever its flag says.
        const bool closed = args[2 + 2 * k] != 0 && c >= 3;
        const size_t before = output.size();
        for (size_t i = 0; i < c; ++i) {
            const size_t p = first + 3 * i;
            const double d = depth(p);
            // Points beyond the limit are kept as they are; where an edge crosses the limit its
            // crossing point is added, so a cut polyline keeps its shape up to the cut.
            if (d >= limit)
                for (int a = 0; a < 3; ++a) output.push_back(ToFloat(args[p + size_t(a)]));
            if (!closed && i + 1 == c) break;
            const size_t q = first + 3 * ((i + 1) % c);
            const double e = depth(q);
            if ((d >= limit) != (e >= limit)) {
                // t is the fraction along the edge where depth reaches the limit, e.g. depths 0
                // and 10 with limit 5 give t = 0.5; d and e differ because they lie on opposite
                // sides.
                const double t = (limit - d) / (e - d);
                for (int a = 0; a < 3; ++a) {
                    const double from = args[p + size_t(a)];
                    output.push_back(ToFloat(from + (args[q + size_t(a)] - from) * t));
                }
            }
        }
        // The answer is n, then each polyline's output point count, then x, y per output point;
        // the projection's per-point flags are not returned.
        answer.push_back(double((output.size() - before) / 3));
        first += 3 * c;
    }
    const size_t out_count = output.size() / 3;
    if (out_count > 0) {
        std::vector<float> pixels(out_count * 2);
        std::vector<uint8_t> ok(out_count);
        if (host.Api().project(renderer, output.data(), out_count, pixels.data(), ok.data()) != 0) return {};
        answer.reserve(answer.size() + 2 * out_count);
        for (float value : pixels) answer.push_back(double(value));
    }
    return answer;
}

struct GridMesh {
    std::vector<float> positions;
    std::vector<uint32_t> colours;
    std::vector<uint32_t> indices;
    double xmin, ymin, xmax, ymax, z;
    double minor_width, major_width;
    uint32_t minor_colour, major_colour;
    bool fits = true;  // false once a corner lies beyond the float range
};

uint32_t ColourWord(double r, double g, double b) {
    // Each channel is clamped to 0 to 1 and rounded to a byte, e.g. 0.5 gives 128.
    auto byte = [](double c) { return uint32_t(std::lround(std::clamp(c, 0.0, 1.0) * 255)); };
    // Bytes R, G, B, A in memory order.
    const uint8_t bytes[4] = {uint8_t(byte(r)), uint8_t(byte(g)), uint8_t(byte(b)), 255};
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word;
}

// One grid line as a quad at height z; axis 0 is a line at x = coordinate, axis 1 at y = coordinate.
void AppendGridLine(GridMesh& grid, int axis, double coordinate, bool major) {
    // Half the width goes on each side, so a line of width 0.2 at x = 3 spans 2.9 to 3.1.
    const double w = (major ? grid.major_width : grid.minor_width) / 2;
    double corners[4][2];
    if (axis == 0) {
        const double c[4][2] = {{coordinate - w, grid.ymin},
                                {coordinate + w, grid.ymin},
                                {coordinate + w, grid.ymax},
                                {coordinate - w, grid.ymax}};
        std::memcpy(corners, c, sizeof corners);
    } else {
        const double c[4][2] = {{grid.xmin, coordinate - w},
                                {grid.xmax, coordinate - w},
                                {grid.xmax, coordinate + w},
                                {grid.xmin, coordinate + w}};
        std::memcpy(corners, c, sizeof corners);
    }
    // Each quad adds four vertices after those already there and two triangles, 0-1-2 and 0-2-3,
    // over them.
    const uint32_t first = uint32_t(grid.positions.size() / 3);
    for (const auto& corner : corners) {
        // A corner beyond the float range still goes in as an infinity through ToFloat, but marks
        // the grid so the request is refused once it is built.
        if (!(std::abs(corner[0]) <= FLT_MAX && std::abs(corner[1]) <= FLT_MAX)) grid.fits = false;
        grid.positions.insert(grid.positions.end(),
                              {ToFloat(corner[0]), ToFloat(corner[1]), ToFloat(grid.z)});
        grid.colours.push_back(major ? grid.major_colour : grid.minor_colour);
    }
    grid.indices.insert(grid.indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
}

// Kind 6: the floor grid as the renderer's helper mesh.
Answer Grid(ViewportHost& host, KvRenderer* renderer, const Answer& args) {
    if (args.empty()) {
        // No arguments clear the helper mesh and answer {0}.
        host.Api().set_helper_mesh(renderer, nullptr, nullptr, 0, nullptr, 0);
        return {0.0};
    }
    // 17 values: x and y bounds, height, step, major interval, x and y offsets, minor and major
    // widths, then minor and major colours as RGB.
    if (args.size() != 17) return {};
    for (double value : args)
        if (!std::isfinite(value)) return {};
    GridMesh grid;
    grid.xmin = args[0];
    grid.ymin = args[1];
    grid.xmax = args[2];
    grid.ymax = args[3];
    grid.z = args[4];
    const double step = args[5], interval = args[6], x_offset = args[7], y_offset = args[8];
    if (!(grid.xmax > grid.xmin && grid.ymax > grid.ymin && step > 0 && interval >= 1)) return {};
    // Counted in double and compared before any conversion: finite but huge extents give counts far
    // beyond any integer type (or infinities), which are refused here.
    const double nx = std::floor((grid.xmax - grid.xmin) / step + 1e-6) + 1;
    const double ny = std::floor((grid.ymax - grid.ymin) / step + 1e-6) + 1;
    // The negated comparison also refuses infinite counts, and the height must fit a float.
    if (!(nx + ny <= kMaxGridLines) || !std::isfinite(grid.z) || std::abs(grid.z) > FLT_MAX) return {};
    grid.minor_width = args[9];
    grid.major_width = args[10];
    grid.minor_colour = ColourWord(args[11], args[12], args[13]);
    grid.major_colour = ColourWord(args[14], args[15], args[16]);
    // Rounding and the remainder stay in double, exact for every integer value, so no offset or
    // interval is ever converted to an integer type.
    const double m = std::trunc(interval);
    auto is_major = [m](double index, double offset) {
        // A line is major when its index plus offset, rounded, is a multiple of the interval;
        // interval 5 with offset 2 makes indices 3, 8 and 13 major.
        return std::fmod(std::round(index + offset), m) == 0;
    };
    const auto lines_x = size_t(nx), lines_y = size_t(ny);
    grid.positions.reserve((lines_x + lines_y) * 12);
    for (size_t i = 0; i < lines_x; ++i)
        AppendGridLine(grid, 0, grid.xmin + double(i) * step, is_major(double(i), x_offset));
    for (size_t j = 0; j < lines_y; ++j)
        AppendGridLine(grid, 1, grid.ymin + double(j) * step, is_major(double(j), y_offset));
    if (!grid.fits) return {};
    if (host.Api().set_helper_mesh(renderer, grid.positions.data(), grid.colours.data(),
                                   grid.positions.size() / 3, grid.indices.data(), grid.indices.size()) != 0)
        return {};
    // The answer is the number of lines drawn, x and y together.
    return {nx + ny};
}

Answer Pose(ViewportHost& host, KvRenderer* renderer, const Answer& args) {
    // No arguments only read the pose; six arguments set target, distance, yaw and pitch, and the
    // pose is then read back from the renderer either way.
    if (args.size() != 0 && args.size() != 6) return {};
    if (args.size() == 6) {
        const CameraState state{args[0], args[1], args[2], args[3], args[4], args[5]};
        if (host.Api().set_camera_state(renderer, &state) != 0) return {};
    }
    CameraState state{};
    if (host.Api().get_camera_state(renderer, &state) != 0) return {};
    return {state.targetX, state.targetY, state.targetZ, state.distance, state.yaw, state.pitch};
}

Answer SectionLines(ViewportHost& host, KvRenderer* renderer, const Answer& args) {
    if (args.size() != 4) return {};
    float plane[4];
    PlaneFrom(args, plane);
    Answer answer;
    // kMaxLineSegments caps how many segments are stored; the answer's first number still gives
    // the total found.
    if (host.Api().section_lines(renderer, plane, kMaxLineSegments, &OnSegments, &answer) != 0) return {};
    return answer;
}

Answer ViewLines(ViewportHost& host, KvRenderer* renderer, const Answer& args) {
    if (args.size() != 6) return {};
    float plane[4];
    PlaneFrom(args, plane);
    Answer answer;
    // The two values after the plane are passed to the renderer as floats.
    if (host.Api().view_lines(renderer, plane, ToFloat(args[4]), ToFloat(args[5]), kMaxLineSegments,
                              &OnSegments, &answer) != 0)
        return {};
    return answer;
}

Answer ObjectNormal(ViewportHost& host, KvRenderer* renderer, const Answer& args) {
    if (args.size() != 1 || !InIdRange(args[0])) return {};
    float normal[3], fraction = 0;
    // Answer: the object's normal and a fraction, both from the renderer.
    if (host.Api().object_normal(renderer, uint32_t(args[0]), normal, &fraction) != 0) return {};
    return {double(normal[0]), double(normal[1]), double(normal[2]), double(fraction)};
}

Answer SightLines(ViewportHost& host, KvRenderer* renderer, const Answer& args) {
    if (args.size() < 6) return {};
    float plane[4];
    PlaneFrom(args, plane);
    const float a = ToFloat(args[4]), b = ToFloat(args[5]);
    // With fewer than eight arguments the second pair repeats the first; ids start at index 8, and
    // values outside 0 to 2^32-1 are skipped, not refused.
    const float c = args.size() >= 8 ? ToFloat(args[6]) : a;
    const float d = args.size() >= 8 ? ToFloat(args[7]) : b;
    std::vector<uint32_t> ids;
    for (size_t i = 8; i < args.size(); ++i)
        if (args[i] >= 0 && args[i] <= kMaxId) ids.push_back(uint32_t(args[i]));
    Answer answer;
    if (host.Api().sight_lines_attached(renderer, plane, a, b, c, d, ids.data(), ids.size(), kMaxLineSegments,
                                        &OnSightSegments, &answer) != 0)
        return {};
    return answer;
}

Answer ClearView(ViewportHost& host, KvRenderer* renderer, const Answer& args) {
    if (args.size() < 4) return {};
    std::vector<uint32_t> ids;
    // Ids start at index 3; out-of-range ones are skipped, and if none remain the query is
    // refused.
    for (size_t i = 3; i < args.size(); ++i)
        if (InIdRange(args[i])) ids.push_back(uint32_t(args[i]));
    if (ids.empty()) return {};
    // yaw and pitch start from the arguments and are overwritten with the renderer's result.
    float yaw = ToFloat(args[0]), pitch = ToFloat(args[1]), fraction = 0;
    if (host.Api().clear_view(renderer, ids.data(), ids.size(), ToFloat(args[2]), &yaw, &pitch, &fraction) !=
        0)
        return {};
    return {double(yaw), double(pitch), double(fraction)};
}

}  // namespace

// Asks the renderer twice: first with no buffers to learn the vertex and index counts, then with
// buffers sized to those counts.
bool FetchObjectMesh(ViewportHost& host, KvRenderer* renderer, double id, ObjectMesh* mesh) {
    if (!InIdRange(id)) return false;
    const uint32_t object = uint32_t(id);
    size_t vertex_count = 0, index_count = 0;
    if (host.Api().object_mesh(renderer, object, nullptr, 0, nullptr, 0, &vertex_count, &index_count) != 0)
        return false;
    // positions holds x, y, z per vertex, hence three floats for each.
    mesh->positions.resize(vertex_count * 3);
    mesh->indices.resize(index_count);
    return host.Api().object_mesh(renderer, object, mesh->positions.data(), mesh->positions.size(),
                                  mesh->indices.data(), mesh->indices.size(), &vertex_count,
                                  &index_count) == 0;
}

void RunQuery(ViewportHost& host, KvRenderer* renderer, int32_t kind, const std::vector<double>& args,
              Completion completion) {
    Answer answer;
    // A kind that matches no case leaves the answer empty and is completed at the end.
    switch (QueryKind(kind)) {
        case QueryKind::Snap: {
            // Refused arguments break out of the switch and are completed with an empty answer.
            if (args.size() != 3 || !InPixelRange(args[0]) || !InPixelRange(args[1])) break;
            // Once tracked, the completion is answered by the host: at once and empty if the
            // renderer call fails, otherwise from OnSnap; RunQuery returns without calling it.
            PendingQuery* query = host.TrackQuery(std::move(completion));
            if (host.Api().snap(renderer, uint32_t(args[0]), uint32_t(args[1]), ToFloat(args[2]), &OnSnap,
                                query) != 0)
                host.AnswerQuery(query, {});
            return;
        }
        case QueryKind::OutlineFace: {
            if (args.size() != 2 || !InPixelRange(args[0]) || !InPixelRange(args[1])) break;
            PendingQuery* query = host.TrackQuery(std::move(completion));
            if (host.Api().face_outline(renderer, uint32_t(args[0]), uint32_t(args[1]), &OnFaceOutline,
                                        query) != 0)
                host.AnswerQuery(query, {});
            return;
        }
        case QueryKind::Project:
            answer = Project(host, renderer, args);
            break;
        case QueryKind::PairDistance:
            answer = PairDistance(host, renderer, args);
            break;
        case QueryKind::ProjectLoops:
            answer = ProjectLoops(host, renderer, args);
            break;
        case QueryKind::Grid:
            answer = Grid(host, renderer, args);
            break;
        case QueryKind::Pose:
            answer = Pose(host, renderer, args);
            break;
        case QueryKind::PlaneSection:
            answer = SectionLines(host, renderer, args);
            break;
        case QueryKind::ViewEdges:
            answer = ViewLines(host, renderer, args);
            break;
        case QueryKind::DominantNormal:
            answer = ObjectNormal(host, renderer, args);
            break;
        case QueryKind::SightEdges:
            answer = SightLines(host, renderer, args);
            break;
        case QueryKind::ClearView:
            answer = ClearView(host, renderer, args);
            break;
    }
    completion(std::move(answer));
}

void ViewportHost::Query(int32_t kind, std::vector<double> arguments,
                         std::function<void(std::vector<double>)> completion) {
    // The task runs on the render thread; arguments and completion move into the closure, so it
    // owns them after Query returns.
    PostTask([this, kind, arguments = std::move(arguments),
              completion = std::move(completion)](KvRenderer* renderer) mutable {
        RunQuery(*this, renderer, kind, arguments, std::move(completion));
    });
}

}  // namespace quorvanel
