// Randomly damaged packages: opening and reading either succeed or throw ModelError; never a crash,
// another exception or an allocation sized by a damaged count.
#include <gtest/gtest.h>

#include <random>

#include "kvclash/mesh_file.h"
#include "package_fixture.h"

namespace kv::model {
namespace {

using test::TempFolder;

TEST(PackageFuzz, MutatedBytesNeverCrash) {
    TempFolder source;
    test::write_small_package(source.path(), 3);
    const char* files[] = {"manifest.json", "objects.jsonl", "objects.idx", "meshes.bin"};
    std::string original[4];
    for (int f = 0; f < 4; ++f) original[f] = test::read_bytes(source.path() / files[f]);

    std::mt19937_64 rng(20261214);
    TempFolder work;
    std::string on_disk[4] = {"-", "-", "-", "-"};
    int opened = 0;
    int refused = 0;
    for (int iteration = 0; iteration < 5000; ++iteration) {
        const int f = static_cast<int>(rng() % 4);
        std::string bytes = original[f];
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const std::size_t at = rng() % bytes.size();
            switch (rng() % 4) {
            case 0: bytes[at] = static_cast<char>(rng()); break;
            case 1: bytes[at] = static_cast<char>(bytes[at] ^ (1 << (rng() % 8))); break;
            case 2: bytes.resize(at); break;
            default: bytes[at] = static_cast<char>(0xff); break;
            }
        }
        // Only files that differ from what is on disk are rewritten, and never truncated in place:
        // ext4 flushes a file that is truncated and rewritten, which would dominate the run time.
        for (int g = 0; g < 4; ++g) {
            const std::string& wanted = g == f ? bytes : original[g];
            if (on_disk[g] == wanted) continue;
            std::filesystem::remove(work.path() / files[g]);
            test::write_bytes(work.path() / files[g], wanted);
            on_disk[g] = wanted;
        }
        try {
            Package p = open_package(work.str());
            for (std::size_t i = 0; i < p.objects.size(); ++i) {
                try {
                    read_object_mesh(p, i);
                } catch (const MeshFileError&) {
                }
            }
            ++opened;
        } catch (const ModelError& e) {
            EXPECT_NE(std::string(e.what()), "");
            ++refused;
        }
    }
    // Both outcomes occur: the mutations are neither all harmless nor all fatal.
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace kv::model
