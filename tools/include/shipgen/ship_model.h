#pragma once
// The ship block generator: a deterministic, shipyard-like model package for tests, benchmarks and the
// program's sample model.
//
// The block runs along +x (aft to fore) with frames every 700 mm, +y to port, +z up, all in model
// millimetres. It holds hull shell plates on a curved hull form (flat bottom, bilge radius, tapered
// ends), transverse frames named by frame number, longitudinal stiffeners, an inner bottom, a second
// and a main deck, a centre-line girder, brackets, pipe runs and equipment, in a layer tree with user
// strings, some hidden objects, objects without meshes and a few deliberate clashes (listed in
// ShipPackage::clashes).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "shipgen/package_writer.h"

namespace kv::shipgen {

struct ShipOptions {
    std::uint64_t seed = 1;
    // Objects wanted; the generator adds whole frame bays until it has at least this many (at least
    // two bays, about 40 objects). 100,000 gives a ship of about 10 million triangles.
    std::uint64_t target_objects = 200;
    // Mesh density: 1 coarse, 2 normal, 3 fine (more triangles per plate, frame and pipe).
    int detail = 2;
    std::string source_file_name = "gemi_blok_B12.3dm";
    // The exporter the attributes imitate. rhino: the Turkish user strings only. ebmx: first the
    // attributes of EBMX exports on every object, "block" ("B12"), and on structure "panel" (one per
    // frame bay, "P01", …), "subpanel" (named after the frame system: "FR44-P", "L3250S",
    // "BL1500-P", "CL0", …) and "NCG_Part" (the position number, "B12-P01-001"); outfitting has no
    // panel, subpanel or position number. Give such a ship an .ebmx source file name.
    enum class Flavour { rhino, ebmx };
    Flavour flavour = Flavour::rhino;
    // Clash-dense: also, in every frame bay and on both sides, four small equipment feet standing 3 to 7
    // mm above the inner bottom (Donatım::Temeller); ventilation ducts under the main deck, each with a
    // cooling pipe 2 to 9 mm below it; and junction boxes 2 to 9 mm in front of the side frames' webs.
    // Each is a clearance violation at 10 mm, listed in the expected clashes, and nothing else comes
    // within 50 mm of them. The frame bays are fewer for the same object count. Without it the ship
    // has few clashes and is written byte for byte as before.
    bool clash_dense = false;
};

struct ExpectedClash {
    enum class Kind { Penetration, Contact, Clearance };
    Kind kind;
    Uuid first;   // the object on the first layer named below
    Uuid second;
    std::string first_layer;   // layer paths, e.g. "Boru::Balast"
    std::string second_layer;
    double gap_mm = 0.0;       // designed gap for contact and clearance cases
    std::string description;
};

struct ShipPackage {
    std::filesystem::path folder;
    Uuid model_id;
    std::vector<WrittenObject> objects;     // in package order
    std::vector<std::string> layer_paths;   // one per layer, "Parent::Child"
    std::uint64_t triangle_count = 0;
    std::vector<ExpectedClash> clashes;     // clashes across the root layers, by construction
};

// Writes a complete package folder. Throws std::runtime_error when the folder cannot be written.
ShipPackage writeShipPackage(const std::filesystem::path& folder, const ShipOptions& options);

// Damaged variants of a written package for reader tests; each breaks exactly one rule.
enum class Corruption {
    ManifestBadJson,        // manifest.json is not JSON
    ManifestFormat1,        // "format": 1
    ManifestFormat3,        // "format": 3
    ManifestMissingField,   // no "model_id"
    ManifestDuplicateField, // "format" twice
    BlankLine,              // an empty line in the middle of objects.jsonl
    ExtraLineFeed,          // a second line feed after the last line
    CountMismatch,          // "object_count" one more than the lines
    BadUuid,                // an object id that is not a UUID
    UnknownGeometry,        // "geometry": "nurbs"
    UnknownMeshSource,      // mesh "source": "scan"
    IdxRecordMismatch,      // a flag bit of record 0 flipped
    IdxEndOffset,           // end offset one too large
    IdxSize,                // objects.idx one byte short
    IdxNotSorted,           // first two sorted entries swapped
    IdxNotPermutation,      // a sorted entry equal to N
    MeshTruncated,          // meshes.bin cut in the middle of the last data block
    MeshBadMagic,           // version byte 2
    MeshOffsetOutOfRange,   // a data offset pointing into the record table
    MeshTableTooLong,       // record count far beyond the file
    MeshIndexOutOfRange,    // a triangle index equal to the vertex count in the first record
};

struct CorruptionInfo {
    Corruption kind;
    const char* name;  // command-line name, e.g. "blank-line"
};
const std::vector<CorruptionInfo>& corruptions();

// Applies one corruption in place to a package that writeShipPackage or PackageWriter wrote (with at
// least two meshed objects). Throws std::runtime_error on I/O failure.
void corruptPackage(const std::filesystem::path& folder, Corruption kind);

}  // namespace kv::shipgen
