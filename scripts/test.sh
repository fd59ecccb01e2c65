#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
# Drawing tests need an X display and get one from Xvfb; the others run without a display.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QV_BUILD_DIR:-$root/build}"

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"

cd "$build"
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
  ctest --output-on-failure --no-tests=error -j "$(nproc)" "$@"
