#include "mesh_file.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace kv::model {

namespace {

constexpr std::uint64_t kHeaderSize = 16;
constexpr std::uint64_t kRecordSize = 32;
constexpr char kMagic[8] = {'K', 'V', 'M', 'E', 'S', 'H', 0x00, 0x01};

std::string os_text(int error_number) {
    return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) + ")";
}

MeshFileError io_error(const std::string& text) {
    return MeshFileError(MeshFileError::Kind::Io, "mesh file I/O error: " + text);
}
MeshFileError corrupt(const std::string& detail) {
    return MeshFileError(MeshFileError::Kind::Corrupt, "corrupt mesh file: " + detail);
}
MeshFileError not_mesh_file() {
    return MeshFileError(MeshFileError::Kind::NotMeshFile, "not a QuorVanel mesh file (or unsupported version)");
}

// Reads exactly first_n bytes into `first` and then second_n bytes into `second` from `offset` on,
// with one positioned read per step. A read that meets the end of the file first fails the way a
// buffered reader reports it.
void read_exact_into_two(int fd, std::uint64_t offset, char* first, std::size_t first_n, char* second,
                         std::size_t second_n) {
    std::size_t done = 0;
    const std::size_t n = first_n + second_n;
    while (done < n) {
        iovec parts[2];
        int count = 0;
        if (done < first_n) parts[count++] = {first + done, first_n - done};
        const std::size_t into_second = done > first_n ? done - first_n : 0;
        if (second_n > into_second) parts[count++] = {second + into_second, second_n - into_second};
        const ssize_t got = ::preadv(fd, parts, count, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            throw io_error(os_text(errno));
        }
        if (got == 0) throw io_error("failed to fill whole buffer");
        done += static_cast<std::size_t>(got);
    }
}

// Reads exactly n bytes at `offset`. A read that meets the end of the file first fails the way a
// buffered reader reports it.
void read_exact(int fd, std::uint64_t offset, char* out, std::size_t n) {
    read_exact_into_two(fd, offset, out, n, nullptr, 0);
}

bool by_id(const MeshRecord& a, const MeshRecord& b) { return a.id < b.id; }

std::uint32_t u32_at(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

MeshFile::MeshFile(const std::string& path) {
    do {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) throw MeshFileError(MeshFileError::Kind::Io, path + ": " + os_text(errno), path);
    try {
        const off_t end = ::lseek(fd_, 0, SEEK_END);
        if (end < 0) throw io_error(os_text(errno));
        size_ = static_cast<std::uint64_t>(end);

        char header[kHeaderSize];
        if (size_ < kHeaderSize) throw not_mesh_file();
        try {
            read_exact(fd_, 0, header, kHeaderSize);
        } catch (const MeshFileError&) {
            throw not_mesh_file();
        }
        if (std::memcmp(header, kMagic, 8) != 0) throw not_mesh_file();

        const std::uint64_t count = u32_at(header + 8);
        const std::uint64_t table_end = kHeaderSize + kRecordSize * count;  // < 2^38: no wrap
        if (table_end > size_) throw corrupt("record table extends past end of file");

        // The table is read in slices so that memory stays small for any count.
        records_.reserve(static_cast<std::size_t>(count));
        constexpr std::uint64_t kSlice = 2048;
        std::vector<char> slice(kSlice * kRecordSize);
        for (std::uint64_t first = 0; first < count; first += kSlice) {
            const std::uint64_t n = std::min(kSlice, count - first);
            read_exact(fd_, kHeaderSize + kRecordSize * first, slice.data(), static_cast<std::size_t>(n * kRecordSize));
            for (std::uint64_t k = 0; k < n; ++k) {
                const char* r = slice.data() + k * kRecordSize;
                MeshRecord rec;
                rec.id = u32_at(r);
                rec.vertex_count = u32_at(r + 4);
                rec.triangle_count = u32_at(r + 8);
                std::memcpy(rec.color.data(), r + 12, 4);
                rec.visible = (static_cast<unsigned char>(r[16]) & 1u) != 0;
                std::memcpy(&rec.data_offset, r + 24, 8);
                // 12 * (V + T) < 2^37, so only the addition to the offset can wrap.
                const std::uint64_t block = 12 * (std::uint64_t{rec.vertex_count} + rec.triangle_count);
                if (rec.data_offset < table_end || rec.data_offset > UINT64_MAX - block ||
                    rec.data_offset + block > size_) {
                    throw corrupt("mesh data lies outside the file");
                }
                records_.push_back(rec);
            }
        }
        // Writers give records in id order, so the sort is mostly a check. A stable sort keeps records
        // of one id in file order, and the last of each such run is the one kept.
        if (!std::is_sorted(records_.begin(), records_.end(), by_id)) {
            std::stable_sort(records_.begin(), records_.end(), by_id);
        }
        const auto last_of_each = std::unique(records_.rbegin(), records_.rend(),
                                              [](const MeshRecord& a, const MeshRecord& b) { return a.id == b.id; });
        records_.erase(records_.begin(), last_of_each.base());
    } catch (const MeshFileError& e) {
        ::close(fd_);
        fd_ = -1;
        throw MeshFileError(e.kind(), path + ": " + e.what(), path);
    }
}

const MeshRecord* MeshFile::find(std::uint32_t id) const {
    const auto it = std::lower_bound(records_.begin(), records_.end(), id,
                                     [](const MeshRecord& r, std::uint32_t key) { return r.id < key; });
    return it != records_.end() && it->id == id ? &*it : nullptr;
}

MeshFile::~MeshFile() {
    if (fd_ >= 0) ::close(fd_);
}

ObjectMesh MeshFile::read(const MeshRecord& record, const std::array<double, 3>& origin_mm) const {
    ObjectMesh mesh;
    read_into(record, origin_mm, mesh);
    return mesh;
}

void MeshFile::read_into(const MeshRecord& record, const std::array<double, 3>& origin_mm, ObjectMesh& mesh) const {
    const std::size_t v = record.vertex_count;
    const std::size_t t = record.triangle_count;
    // Offsets were checked against the file size when the file was opened, so the block size is
    // bounded by the file; a file truncated since then fails the read.
    //
    // The block is read straight into the result: the indices into their own array, and the 3V
    // floats into the upper half of the positions array (which holds 3V doubles, twice their size),
    // from where they are widened in place front to back. Writing double i ends at byte 8i + 8,
    // never past the start of float i + 1 at 12V + 4(i + 1), so every float is read before it is
    // overwritten.
    mesh.positions.resize(3 * v);
    mesh.indices.resize(3 * t);
    char* const bytes = reinterpret_cast<char*>(mesh.positions.data());
    char* const floats = bytes + 12 * v;
    read_exact_into_two(fd_, record.data_offset, floats, 12 * v, reinterpret_cast<char*>(mesh.indices.data()),
                        12 * t);
    for (const std::uint32_t index : mesh.indices) {
        if (index >= v) throw corrupt("triangle index out of range");
    }
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        float metres;
        std::memcpy(&metres, floats + 4 * i, 4);
        const double mm = static_cast<double>(metres) * 1000.0 + origin_mm[i % 3];
        std::memcpy(bytes + 8 * i, &mm, 8);
    }
}

Package open_package(const std::string& folder, UserStrings user_strings) {
    Package package;
    try {
        package = read_package_manifest(folder, user_strings);
    } catch (const PackageError& e) {
        throw PackageError(e.kind(), folder + ": " + e.what(), e.file(), e.position());
    }
    package.mesh_file = std::make_shared<MeshFile>((std::filesystem::path(folder) / "meshes.bin").string());
    return package;
}

ObjectMesh read_object_mesh(Package& package, std::size_t object_index) {
    ObjectMesh mesh;
    read_object_mesh_into(package, object_index, mesh);
    return mesh;
}

void read_object_mesh_into(Package& package, std::size_t object_index, ObjectMesh& mesh) {
    if (!package.mesh_file) {
        throw MeshFileError(MeshFileError::Kind::Io, "mesh file I/O error: the package's mesh file is not open");
    }
    const std::uint32_t render_id = package.objects.at(object_index).render_id;
    const MeshRecord* record = package.mesh_file->find(render_id);
    if (!record) {
        throw MeshFileError(MeshFileError::Kind::MissingRecord,
                            "meshes.bin'de " + std::to_string(render_id) + " numaralı nesne yok");
    }
    package.mesh_file->read_into(*record, package.header.origin_mm, mesh);
}

}  // namespace kv::model
