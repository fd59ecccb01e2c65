// kvclash: finds penetrations and clearance violations between the objects of model packages.
#include <iostream>
#include <string>
#include <vector>

#include "heap_pages.h"
#include "program.h"

int main(int argc, char** argv) {
    kv::kvclash::restart_with_heap_huge_pages(argv);
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    return kv::kvclash::program_main(args, std::cout, std::cerr);
}
