// kvclash: finds penetrations and clearance violations between the objects of model packages.
#include <malloc.h>

#include <iostream>
#include <string>
#include <vector>

#include "heap_pages.h"
#include "program.h"

int main(int argc, char** argv) {
    kv::kvclash::restart_with_heap_huge_pages(argv);
    // One heap for all threads: the clash run's mesh loader threads then reuse the memory that the
    // package reading and the meshes freed before them left behind, instead of each growing its own
    // (on huge pages, megabytes apiece). They allocate little per mesh, so sharing costs no time.
    mallopt(M_ARENA_MAX, 1);
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    return kv::kvclash::program_main(args, std::cout, std::cerr);
}
