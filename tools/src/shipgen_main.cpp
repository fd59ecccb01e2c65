// shipgen: writes a ship block model package for tests, benchmarks and the sample model.
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "shipgen/ship_model.h"

namespace {

// Text shown by --help, appended to errors for an unknown argument, and used alone as the error
// message when no folder is given.
constexpr const char* kUsage =
    "usage: shipgen <folder> [options]\n"
    "\n"
    "Writes a model package (manifest.json, objects.jsonl, objects.idx, meshes.bin) holding a ship\n"
    "block: curved shell plates, frames, longitudinals, decks, centre girder, brackets, pipes and\n"
    "equipment, with a few deliberate clashes. The same options always give the same bytes.\n"
    "\n"
    "  --objects <n>      objects wanted (default 200; 100000 gives about 10 million triangles)\n"
    "  --seed <n>         seed for ids (default 1)\n"
    "  --detail <1|2|3>   mesh density (default 2)\n"
    "  --source-name <s>  source file name recorded in the manifest\n"
    "  --flavour <f>      rhino (default) or ebmx: also the attributes of EBMX exports (block, panel,\n"
    "                     subpanel, NCG_Part) and, without --source-name, gemi_blok_B12.ebmx\n"
    "  --clash-dense      also equipment feet 3-7 mm above the inner bottom, cooling pipes 2-9 mm under\n"
    "                     ducts and junction boxes 2-9 mm from frame webs: thousands of clearance\n"
    "                     violations at 10 mm\n"
    "  --corrupt <kind>   damage the written package in one way (see --list-corruptions)\n"
    "  --list-corruptions print the corruption kinds and exit\n"
    "  --quiet            print nothing on success\n";

// Parses a whole argument as a base-10 unsigned number, or throws an error naming the option;
// "12x" fails because end stops at 'x', and "" fails because end stays at text.
std::uint64_t number(const char* option, const char* text) {
    char* end = nullptr;
    // strtoull reports overflow only by setting errno to ERANGE, so errno is cleared first to keep
    // a value left over from earlier calls from being read.
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 10);
    // strtoull accepts a leading minus and wraps it ("-1" becomes the largest value), so a minus
    // in the first position is refused here.
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-') {
        throw std::runtime_error(std::string(option) + " needs a non-negative integer");
    }
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        kv::shipgen::ShipOptions options;
        std::string folder;
        std::string corrupt;
        bool quiet = false;
        // Records whether --source-name was given, so the ebmx default name is set only when the
        // user named nothing.
        bool named = false;
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            // Takes the next argument as this option's value and advances i past it, so "--seed 7"
            // uses two entries of argv and the loop does not read 7 as the folder.
            const auto value = [&]() -> const char* {
                if (i + 1 >= argc) throw std::runtime_error(arg + " needs a value");
                return argv[++i];
            };
            if (arg == "--objects") {
                options.target_objects = number("--objects", value());
            } else if (arg == "--seed") {
                options.seed = number("--seed", value());
            } else if (arg == "--detail") {
                // The range is checked after the conversion to int, so the option accepts only 1,
                // 2 or 3.
                options.detail = static_cast<int>(number("--detail", value()));
                if (options.detail < 1 || options.detail > 3) throw std::runtime_error("--detail must be 1, 2 or 3");
            } else if (arg == "--source-name") {
                options.source_file_name = value();
                named = true;
            } else if (arg == "--flavour") {
                const std::string flavour = value();
                if (flavour == "ebmx") {
                    options.flavour = kv::shipgen::ShipOptions::Flavour::ebmx;
                } else if (flavour != "rhino") {
                    throw std::runtime_error("--flavour must be rhino or ebmx");
                }
            } else if (arg == "--clash-dense") {
                options.clash_dense = true;
            } else if (arg == "--corrupt") {
                corrupt = value();
            } else if (arg == "--list-corruptions") {
                // Returns before the folder check, so this works without a folder and ignores
                // every other option.
                for (const auto& c : kv::shipgen::corruptions()) std::cout << c.name << "\n";
                return 0;
            } else if (arg == "--quiet") {
                quiet = true;
            } else if (arg == "--help" || arg == "-h") {
                std::cout << kUsage;
                return 0;
            } else if (arg.rfind("--", 0) == 0 || !folder.empty()) {
                throw std::runtime_error("unexpected argument: " + arg + "\n\n" + kUsage);
            } else {
                folder = arg;
            }
        }
        if (folder.empty()) throw std::runtime_error(kUsage);
        // This runs after the loop, so the order of --flavour and --source-name on the command
        // line does not matter.
        if (options.flavour == kv::shipgen::ShipOptions::Flavour::ebmx && !named)
            options.source_file_name = "gemi_blok_B12.ebmx";

        // The package is written before the corruption name is looked up, so an unknown name still
        // leaves an undamaged package on disk, with exit status 1.
        const kv::shipgen::ShipPackage ship = kv::shipgen::writeShipPackage(folder, options);
        if (!corrupt.empty()) {
            bool found = false;
            // The loop does not stop at the first match, so every entry with the given name is
            // applied to the package.
            for (const auto& c : kv::shipgen::corruptions()) {
                if (corrupt == c.name) {
                    kv::shipgen::corruptPackage(folder, c.kind);
                    found = true;
                }
            }
            if (!found) throw std::runtime_error("unknown corruption: " + corrupt);
        }
        if (!quiet) {
            std::cout << "package   " << folder << "\n"
                      << "model     " << ship.model_id.to_string() << "\n"
                      << "objects   " << ship.objects.size() << "\n"
                      << "triangles " << ship.triangle_count << "\n";
            // The deliberate clashes are listed; those of a clash-dense ship only counted.
            constexpr std::size_t kListed = 3;
            for (std::size_t i = 0; i < ship.clashes.size() && i < kListed; ++i) {
                const auto& c = ship.clashes[i];
                std::cout << "clash     " << c.first_layer << " / " << c.second_layer << ": " << c.description << "\n";
            }
            if (ship.clashes.size() > kListed)
                std::cout << "clash     … and " << ship.clashes.size() - kListed << " more\n";
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
