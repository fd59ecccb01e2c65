#!/usr/bin/env bash
# Configures and builds the tree into build/ (or $QV_BUILD_DIR): everything, or only the targets named
# with --target (e.g. --target program: the program without the test programs). Other arguments go to
# CMake's configure step, e.g. -DQV_BUILD_BENCH=ON.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QV_BUILD_DIR:-$root/build}"

configure=()
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --target) targets+=(--target "$2"); shift 2 ;;
    *) configure+=("$1"); shift ;;
  esac
done

# ccache keyed on paths relative to the source root, so a fresh clone in another folder still hits.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${configure[@]}"
cmake --build "$build" "${targets[@]}"
