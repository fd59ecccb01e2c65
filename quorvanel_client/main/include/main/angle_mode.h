#pragma once

namespace qv {

// How the angle tool takes its input: two faces, two edges, or three points (vertex in the middle).
enum class AngleMode { faces, edges, points };

}  // namespace qv
