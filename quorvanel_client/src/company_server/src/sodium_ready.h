#pragma once

namespace qv::detail {

// Initialises libsodium once per process (thread-safe); every entry point that calls libsodium
// calls this first. Aborts when libsodium cannot initialise: without it there is no safe random
// source and no key can be made.
void ensureSodium();

}  // namespace qv::detail
