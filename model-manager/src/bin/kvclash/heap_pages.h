#pragma once
// kvclash's heap on transparent huge pages.
//
// A whole-ship run fills tens to hundreds of megabytes of fresh memory, and the kernel's work for each
// first touch of a small page is a large part of the run (on virtual machines especially). The C
// library backs its heap with transparent huge pages when its tunables ask for it, and does nothing
// where the system has them switched off. Tunables are read only when a program starts, so the
// program starts itself once more with the setting added.

#include <optional>
#include <string>

namespace kv::kvclash {

// The GLIBC_TUNABLES value to start with, given the current one (null when unset), or none when it
// already chooses a heap huge-page setting of its own, which is kept.
std::optional<std::string> tunables_with_heap_huge_pages(const char* current);

// Starts the program's file (found through /proc/self/exe) once more with `argv` and the setting
// added, when it is not there yet. Returns only when no restart was needed or it failed; the run then
// goes on as it is, with the caller's environment unchanged.
void restart_with_heap_huge_pages(char** argv);

}  // namespace kv::kvclash
