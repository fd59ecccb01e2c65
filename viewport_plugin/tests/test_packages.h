#pragma once

// Small generated packages for the loader and query tests: boxes written with the ship generator's
// package writer into a private temporary folder, and byte patches of the written mesh file.

#include <shipgen/package_writer.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testpkg {

struct Box {
    std::array<double, 3> min_mm, max_mm;
    std::array<uint8_t, 4> colour{160, 160, 160, 255};
    bool visible = true;
};

// Eight corners and twelve outward triangles of an axis-aligned box.
inline kv::shipgen::ObjectSpec BoxObject(const Box& box, const std::string& name) {
    kv::shipgen::ObjectSpec spec;
    spec.name = name;
    spec.color = box.colour;
    spec.visible = box.visible;
    for (int k = 0; k < 8; ++k) {
        spec.positions_mm.push_back(k & 1 ? box.max_mm[0] : box.min_mm[0]);
        spec.positions_mm.push_back(k & 2 ? box.max_mm[1] : box.min_mm[1]);
        spec.positions_mm.push_back(k & 4 ? box.max_mm[2] : box.min_mm[2]);
    }
    spec.indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                    2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    return spec;
}

// A private folder removed with the object.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qv_plugin_XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Writes the boxes as a package into folder/name and returns the path of its meshes.bin.
inline std::filesystem::path WriteBoxes(const std::filesystem::path& folder, const std::vector<Box>& boxes) {
    kv::shipgen::PackageInfo info;
    kv::shipgen::PackageWriter writer(folder, info);
    for (size_t i = 0; i < boxes.size(); ++i) writer.add(BoxObject(boxes[i], "box " + std::to_string(i)));
    writer.finish();
    return folder / "meshes.bin";
}

// Byte offsets in a mesh file.
inline uint64_t RecordOffset(size_t record) {
    return 16 + 32 * uint64_t(record);
}

template <typename T>
void Patch(const std::filesystem::path& file, uint64_t offset, T value) {
    std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
    stream.seekp(std::streamoff(offset));
    stream.write(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T>
T ReadValue(const std::filesystem::path& file, uint64_t offset) {
    std::ifstream stream(file, std::ios::binary);
    stream.seekg(std::streamoff(offset));
    T value{};
    stream.read(reinterpret_cast<char*>(&value), sizeof value);
    return value;
}

}  // namespace testpkg
