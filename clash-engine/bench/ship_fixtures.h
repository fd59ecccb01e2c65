// Generated stand-ins for a ship model: object boxes of plate, profile and pipe proportions spread
// over a hull-sized region, and closed box meshes of a chosen triangle count. Units are millimetres.
#pragma once

#include <cstdint>
#include <vector>

#include <clash_engine/broad_phase.h>
#include <clash_engine/narrow/tri_mesh.h>

namespace kv::clash::bench {

ObjectId bench_id(std::uint64_t n);

// `count` objects in `groups` groups (object k in group k % groups), fixed seed.
std::vector<BroadObject> ship_objects(std::size_t count, std::uint32_t groups, std::uint32_t seed);

// A closed box surface from lo to hi, each face cut into a grid so the mesh has about `triangles`
// triangles (at least 12).
TriMesh box_mesh(const spatial::Point3& lo, const spatial::Point3& hi, std::size_t triangles);

}  // namespace kv::clash::bench
