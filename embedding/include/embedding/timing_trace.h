#pragma once

// An opt-in timing trace of how long the program takes to open a model. With the environment variable
// QUENMOOR_TIMING_TRACE set to a non-empty value, TraceTiming writes one line per event to standard
// error:
//
//   quenmoor-timing <event> <milliseconds on CLOCK_MONOTONIC> [detail]
//
// so that a program that started this one (bench_app_open) can put the events on its own clock. The
// events are named where they are traced (the app's open, the viewport's mesh load and its frames).
// Without the variable a trace point costs one test of a flag read once per library.

#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace embedding {

inline bool TimingTraceOn() {
    static const bool on = [] {
        const char* value = std::getenv("QUENMOOR_TIMING_TRACE");
        return value != nullptr && value[0] != '\0';
    }();
    return on;
}

inline void TraceTiming(const char* event, const char* detail = nullptr) {
    if (!TimingTraceOn()) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double ms = double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1'000'000.0;
    // One call, so lines from two threads do not interleave.
    std::fprintf(stderr, "quenmoor-timing %s %.3f%s%s\n", event, ms, detail ? " " : "", detail ? detail : "");
}

}  // namespace embedding
