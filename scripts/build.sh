#!/usr/bin/env bash
# Configures and builds the whole tree into build/ (or $QV_BUILD_DIR). Extra arguments go to CMake's
# configure step, e.g. -DQV_BUILD_BENCH=ON.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QV_BUILD_DIR:-$root/build}"

# ccache keyed on paths relative to the source root, so a fresh clone in another folder still hits.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$build"
