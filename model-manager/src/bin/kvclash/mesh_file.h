#pragma once
// meshes.bin, the triangle meshes of a package, and the last stage of opening a package.
//
// The file is opened once per package; its header and record table are read and checked then, and
// each object's data block is read on demand with one positioned read of exactly its size. Reads
// keep no state in the file object (no shared read position), so one package serves readers on
// several threads at once.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model_manager/errors.h"
#include "model_manager/package.h"

namespace kv::model {

class MeshFileError : public ModelError {
public:
    enum class Kind { Io, NotMeshFile, Corrupt, MissingRecord };
    MeshFileError(Kind kind, const std::string& message, std::string file = {})
        : ModelError(message, std::move(file)), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

struct MeshRecord {
    std::uint64_t data_offset = 0;
    std::uint32_t id = 0;
    std::uint32_t vertex_count = 0;
    std::uint32_t triangle_count = 0;
    std::array<std::uint8_t, 4> color{};
    bool visible = false;
};

// One object's mesh in model millimetres.
struct ObjectMesh {
    std::vector<double> positions;       // x, y, z per vertex
    std::vector<std::uint32_t> indices;  // three per triangle, below positions.size() / 3
};

class MeshFile {
public:
    // Opens and checks the file. Throws MeshFileError whose message is "{path}: {error text}".
    explicit MeshFile(const std::string& path);
    ~MeshFile();
    MeshFile(const MeshFile&) = delete;
    MeshFile& operator=(const MeshFile&) = delete;

    // The record of `id`, or null. Of records with the same id the later one counts.
    const MeshRecord* find(std::uint32_t id) const;

    // Reads the record's block and converts it: metres relative to `origin_mm` become millimetres.
    // Throws MeshFileError with a bare text (no path). Safe to call from several threads at once.
    ObjectMesh read(const MeshRecord& record, const std::array<double, 3>& origin_mm) const;
    // The same into `mesh`, whose arrays keep their memory for the next read: a thread that reads
    // many meshes one after the other then asks the heap for nothing. After a failure `mesh` holds
    // nothing usable.
    void read_into(const MeshRecord& record, const std::array<double, 3>& origin_mm, ObjectMesh& mesh) const;

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::vector<MeshRecord> records_;  // by id, one per id
};

// Reads manifest.json, objects.jsonl and objects.idx, then opens meshes.bin. Throws ModelError:
// a PackageError with the message "{folder}: {package error text}", or a MeshFileError with the
// message "{folder/meshes.bin}: {mesh error text}".
Package open_package(const std::string& folder, UserStrings user_strings = UserStrings::Keep);

// Reads the mesh of object `object_index` (below package.objects.size()) by its render id.
// Throws MeshFileError with a bare text: "meshes.bin'de {} numaralı nesne yok" when the render id has
// no record, else the mesh file's I/O or corrupt text. The package stays usable after a failure.
// Only reads the package: calls for one package may run on several threads at once.
ObjectMesh read_object_mesh(Package& package, std::size_t object_index);
// The same into `mesh`, reusing its memory (see MeshFile::read_into).
void read_object_mesh_into(Package& package, std::size_t object_index, ObjectMesh& mesh);

}  // namespace kv::model
