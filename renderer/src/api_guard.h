// Helpers for the C entry points: result codes and the barrier that keeps exceptions inside the
// library. Every entry point runs its body through one of the guards.
#pragma once

#include <cmath>
#include <new>

#include "kv_renderer.h"

namespace kvr::detail {

inline constexpr int kOk = int(RendererResult::Ok);
inline constexpr int kInvalidArgument = int(RendererResult::InvalidArgument);
inline constexpr int kUnknownId = int(RendererResult::UnknownId);
inline constexpr int kDuplicateId = int(RendererResult::DuplicateId);
inline constexpr int kFailed = int(RendererResult::Failed);

// Runs a body returning a result code; memory exhaustion or any other exception becomes `Failed`.
template <class Body>
int guardResult(Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return kFailed;
    }
}

// Runs a body returning a plain value (a handle, a flag); an exception becomes `onFailure`.
template <class Value, class Body>
Value guardValue(Value onFailure, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return onFailure;
    }
}

// Runs a body without a result; an exception is swallowed (the call then had no effect it reports).
template <class Body>
void guardVoid(Body&& body) noexcept {
    try {
        body();
    } catch (...) {
    }
}

inline bool allFinite(float a) {
    return std::isfinite(a);
}
template <class... Rest>
bool allFinite(float a, Rest... rest) {
    return std::isfinite(a) && allFinite(rest...);
}

}  // namespace kvr::detail
