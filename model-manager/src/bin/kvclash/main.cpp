// kvclash: finds penetrations and clearance violations between the objects of model packages.
#include <malloc.h>

#include <iostream>
#include <string>
#include <vector>

#include "heap_pages.h"
#include "model_manager/clash_runs.h"
#include "program.h"

int main(int argc, char** argv) {
    kv::kvclash::restart_with_heap_huge_pages(argv);
    // One heap per thread of the clash run (the pair loop and the mesh loaders), no more: with one
    // heap for all, the pair loop freeing finished meshes and the loaders allocating new ones queued
    // for its lock, a thread switch each time (hull against hull on 100,000 objects: twice the
    // system time). A heap each costs a few percent of peak memory, as each grows on its own.
    mallopt(M_ARENA_MAX, static_cast<int>(kv::model::program_clash_settings(1.0).loader_threads));
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    return kv::kvclash::program_main(args, std::cout, std::cerr);
}
