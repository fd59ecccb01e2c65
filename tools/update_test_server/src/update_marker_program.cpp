// Stands in for the program inside a test release package: writes the file that
// QUENMOOR_UPDATE_MARKER names with the number of arguments it was started with, then ends.
#include <cstdio>
#include <cstdlib>

int main(int argc, char**) {
    const char* marker = std::getenv("QUENMOOR_UPDATE_MARKER");
    if (marker == nullptr || *marker == '\0') return 2;
    std::FILE* file = std::fopen(marker, "w");
    if (file == nullptr) return 1;
    std::fprintf(file, "arguments %d\n", argc - 1);
    return std::fclose(file) == 0 ? 0 : 1;
}
