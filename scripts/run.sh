#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the program. Arguments go to the program
# (the first one is a model file, an import source or a package folder to open).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QV_BUILD_DIR:-$root/build}"

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"

stage="$build/stage"
if [ -x "$stage/quorvanel_client" ]; then
  exec "$stage/quorvanel_client" "$@"
fi
# Until the desktop program is built, show what the renderer draws.
out="${1:-$build/kv_renderer_demo.png}"
"$build/renderer/kv_renderer_demo" "$out"
echo "wrote $out"
