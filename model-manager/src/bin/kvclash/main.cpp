// kvclash: finds penetrations and clearance violations between the objects of model packages.
#include <iostream>
#include <string>
#include <vector>

#include <clash_engine/narrow/tri_mesh.h>

#include "program.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    // One thread builds every mesh of the run, one after another.
    kv::clash::set_prefault_mesh_memory(true);
    std::vector<std::string> args(argv + 1, argv + argc);
    return kv::kvclash::program_main(args, std::cout, std::cerr);
}
