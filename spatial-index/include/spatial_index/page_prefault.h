// Taking the memory pages of freshly allocated arrays from the kernel in one call before they are
// written, instead of one page fault per page.
//
// Process-wide and off by default. A program that builds many triangle meshes and their hierarchies
// one after another on one thread (the clash program) turns it on at start: most of the arrays of a
// new mesh then lie in heap memory the process has never touched, and a fault per page costs far
// more than the writes themselves (several times more on virtual machines). Only pages that are
// about to be written, or the heap's own small padding at its end, are made resident, so the peak
// memory stays as it is. Where the kernel lacks the request it changes nothing; no result ever
// depends on it.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <utility>

namespace kv::spatial {

void set_prefault_new_memory(bool on) noexcept;

// Call after the arrays are allocated and before they are written. Takes what the main heap grew by
// since the previous call (arrays of small and middling size come from there), up to the end of the
// last listed array inside that growth, and the whole pages inside each listed array of 128 KiB or
// more that lies outside it (such an array may be a mapping of its own). Does nothing while the
// switch is off.
void prefault_new_memory(std::initializer_list<std::pair<const void*, std::size_t>> arrays) noexcept;

}  // namespace kv::spatial
