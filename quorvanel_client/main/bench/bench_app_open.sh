#!/usr/bin/env bash
# Runs bench_app_open (see its source for the figures it prints) the way a user starts the program:
# signed in on the company test server (scripts/with-test-server.sh --signed-in) and drawing on a
# private X server with the software renderer. Build first with -DQV_BUILD_BENCH=ON.
#
#   bash quorvanel_client/main/bench/bench_app_open.sh [--objects N] [--runs N] [--ship FOLDER]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
build="${QV_BUILD_DIR:-$root/build}"
bench="$build/quorvanel_client/main/bench_app_open"
[ -x "$bench" ] || { echo "no $bench: build with -DQV_BUILD_BENCH=ON" >&2; exit 1; }
exec bash "$root/scripts/with-test-server.sh" --signed-in \
  xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$bench" "$@"
