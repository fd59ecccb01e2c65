// Packages shaped to hurt the reader and the clash plan: records nested deep enough to overflow the
// stack if they were built, a layer table whose parents form one long cycle, and a long chain of layers
// with long names. Each is written into a temporary folder by a small generator, read in the process
// and by the real kvclash program, and must give the package's own error or a correct result.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "kvclash/mesh_file.h"
#include "package_fixture.h"
#include "program.h"

namespace kv::kvclash {
namespace {

using model::test::long_layer_name;
using model::test::ProgramRun;
using model::test::quoted;
using model::test::run_kvclash_program;
using model::test::TempFolder;
namespace fs = std::filesystem;

constexpr std::size_t kDeep = 100000;  // far beyond any stack's reach for a recursive copy

std::string nested_arrays(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// Inserts `member` (`"key":value`) as the first member of the JSON object in `text`, so that the
// record's own members follow it.
std::string with_first_member(const std::string& text, const std::string& member) {
    return "{" + member + "," + text.substr(text.find('{') + 1);
}

model::Uuid id(std::uint32_t n) {
    model::Uuid u;
    u.bytes[12] = static_cast<std::uint8_t>(n >> 24);
    u.bytes[13] = static_cast<std::uint8_t>(n >> 16);
    u.bytes[14] = static_cast<std::uint8_t>(n >> 8);
    u.bytes[15] = static_cast<std::uint8_t>(n);
    u.bytes[6] = 0x40;
    u.bytes[8] = 0x80;
    return u;
}

// `depth` layers, each under the one before; a box on the root layer and an overlapping box on the
// deepest layer.
void write_layer_chain(const fs::path& folder, std::size_t depth, std::size_t name_length) {
    shipgen::PackageInfo info;
    info.model_id = id(900);
    for (std::size_t l = 0; l < depth; ++l) {
        info.layers.push_back({long_layer_name(l, name_length),
                               l == 0 ? std::nullopt : std::optional<std::size_t>(l - 1),
                               {1, 2, 3, 255},
                               true});
    }
    shipgen::PackageWriter writer(folder, info);
    auto top = model::test::box_object("Üst", {0, 0, 0}, 100, 0);
    top.id = id(1);
    writer.add(top);
    auto bottom = model::test::box_object("Dip", {50, 50, 50}, 100, depth - 1);
    bottom.id = id(2);
    writer.add(bottom);
    writer.finish();
}

std::string open_error(const fs::path& folder) {
    try {
        model::open_package(folder.string());
    } catch (const model::ModelError& e) {
        return e.what();
    }
    return "(opened)";
}

struct HostileRow {
    const char* name;
    std::function<void(const fs::path&)> make;  // turns a valid package into the hostile one
    std::string expected;                       // the error after "{folder}: "
};

TEST(UntrustedPackages, HostileInputGivesThePackagesOwnErrorInProcessAndInTheProgram) {
    ASSERT_NE(std::getenv("KVCLASH_EXE"), nullptr);
    const HostileRow rows[] = {
        {"manifest member nested too deeply",
         [](const fs::path& p) {
             const std::string text = model::test::read_bytes(p / "manifest.json");
             model::test::write_bytes(p / "manifest.json",
                                      with_first_member(text, "\"deep\":" + nested_arrays(kDeep)));
         },
         "paket bozuk: manifest.json: nesting deeper than 256 levels"},
        {"layers nested too deeply",
         [](const fs::path& p) {
             auto manifest = nlohmann::ordered_json::parse(model::test::read_bytes(p / "manifest.json"));
             manifest["layers"] = "@layers@";
             std::string text = manifest.dump();
             text.replace(text.find("\"@layers@\""), 10, nested_arrays(kDeep));
             model::test::write_bytes(p / "manifest.json", text);
         },
         "paket bozuk: manifest.json: nesting deeper than 256 levels"},
        {"object line nested too deeply",
         [](const fs::path& p) {
             std::string text = model::test::read_bytes(p / "objects.jsonl");
             const std::size_t second = text.find('\n') + 1;
             text.insert(second + 1, "\"ek\":{\"a\":" + nested_arrays(kDeep) + "},");
             model::test::write_bytes(p / "objects.jsonl", text);
             model::test::rebuild_index(p);
         },
         "paket bozuk: objects.jsonl: nesting deeper than 256 levels"},
        {"one level beyond the limit",
         [](const fs::path& p) {
             const std::string text = model::test::read_bytes(p / "manifest.json");
             model::test::write_bytes(p / "manifest.json",
                                      with_first_member(text, "\"deep\":" + nested_arrays(256)));
         },
         "paket bozuk: manifest.json: nesting deeper than 256 levels"},
        {"3,000 layers in one parent cycle",
         [](const fs::path& p) {
             auto manifest = nlohmann::ordered_json::parse(model::test::read_bytes(p / "manifest.json"));
             auto& layers = manifest["layers"];
             const nlohmann::ordered_json first = layers[0];
             layers = nlohmann::ordered_json::array();
             for (std::size_t l = 0; l < 3000; ++l) {
                 nlohmann::ordered_json layer = first;
                 layer["name"] = long_layer_name(l, 200);
                 layer["parent"] = (l + 1) % 3000;
                 layers.push_back(layer);
             }
             model::test::write_bytes(p / "manifest.json", manifest.dump());
         },
         "paket bozuk: manifest.json: layer 0 is its own ancestor"},
        {"cycle below a sound root",
         [](const fs::path& p) {
             auto manifest = nlohmann::ordered_json::parse(model::test::read_bytes(p / "manifest.json"));
             auto& layers = manifest["layers"];
             const nlohmann::ordered_json root = layers[0];
             for (const std::uint64_t parent : {0, 3, 2}) {  // 1 under the root; 2 and 3 each other's parent
                 nlohmann::ordered_json layer = root;
                 layer["parent"] = parent;
                 layers.push_back(layer);
             }
             model::test::write_bytes(p / "manifest.json", manifest.dump());
         },
         "paket bozuk: manifest.json: layer 2 is its own ancestor"},
    };
    for (const HostileRow& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder work;
        const fs::path package = work.path() / "p";
        model::test::write_small_package(package, 3);
        row.make(package);
        EXPECT_EQ(open_error(package), package.string() + ": " + row.expected);
        const ProgramRun run = run_kvclash_program(work.path(), quoted(package.string()) + " --quiet");
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.err, package.string() + ": " + row.expected + "\n");
    }
}

TEST(UntrustedPackages, ParentsOutsideTheTableAreRootsNotCycles) {
    TempFolder work;
    const fs::path package = work.path() / "p";
    model::test::write_small_package(package, 2);
    auto manifest = nlohmann::ordered_json::parse(model::test::read_bytes(package / "manifest.json"));
    manifest["layers"][0]["parent"] = 1;  // the table has one layer
    model::test::write_bytes(package / "manifest.json", manifest.dump());
    EXPECT_EQ(model::open_package(package.string()).header.layers.size(), 1u);
}

// 3,000 nested layers of 200-character names: 0.9 GB of path texts if they were spelled out. The
// root against itself takes in every layer; the root against the deepest path (600 kB, too long for a
// command line, so in the process) puts the deepest layer on both sides and the rest on one.
TEST(UntrustedPackages, DeepLayerChainWithLongNamesIsAnalysed) {
    ASSERT_NE(std::getenv("KVCLASH_EXE"), nullptr);
    constexpr std::size_t kDepth = 3000;
    TempFolder work;
    const fs::path package = work.path() / "zincir";
    write_layer_chain(package, kDepth, 200);
    const std::string root = long_layer_name(0, 200);

    const ProgramRun run =
        run_kvclash_program(work.path(), quoted(package.string()) + " --quiet --a " + quoted(root));
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("1 delip geçme"), std::string::npos) << run.out;

    std::string deepest;
    for (std::size_t l = 0; l < kDepth; ++l) {
        if (l > 0) deepest += "::";
        deepest += long_layer_name(l, 200);
    }
    const std::string report = (work.path() / "r.json").string();
    std::ostringstream out, err;
    ASSERT_EQ(program_main({package.string(), "--a", root, "--b", deepest, "--quiet", "--output", report},
                           out, err),
              0)
        << err.str();
    const auto json = nlohmann::ordered_json::parse(model::test::read_bytes(report));
    ASSERT_EQ(json["clashes"].size(), 1u);
    EXPECT_EQ(json["clashes"][0]["kind"], "penetration");
    EXPECT_EQ(json["rules"][0]["b"].get<std::string>().size(), deepest.size());

    // One character short of the deepest path names no layer.
    std::ostringstream out2, err2;
    EXPECT_EQ(
        program_main({package.string(), "--a", deepest.substr(0, deepest.size() - 1), "--quiet"}, out2, err2),
        1);
    EXPECT_NE(err2.str().find("refers to a layer that does not exist"), std::string::npos) << err2.str();
}

}  // namespace
}  // namespace kv::kvclash
