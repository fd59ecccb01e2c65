/*
 * Runs sodium_init once through a function-local static, whose initialisation C++ makes
 * thread-safe. A failure is printed to stderr and aborts.
 */
#include "sodium_ready.h"

#include <sodium.h>

#include <cstdio>
#include <cstdlib>

namespace qv::detail {

void ensureSodium() {
    static const bool ready = [] {
        if (sodium_init() < 0) {
            std::fputs("libsodium could not be initialised\n", stderr);
            std::abort();
        }
        return true;
    }();
    (void)ready;
}

}  // namespace qv::detail
