#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the program. Arguments go to the program
# (the first one is a model file, an import source or a package folder to open; none opens the sample).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QV_BUILD_DIR:-$root/build}"

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"

exec "$build/stage/quorvanel_client" "$@"
