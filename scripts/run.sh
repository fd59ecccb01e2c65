#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the program. Arguments go to the program
# (the first one is a model file, an import source or a package folder to open; none opens the sample).
#
# The program signs in to a company server before it shows anything. When none is configured
# (neither QUENMOOR_SERVER_URL and QUENMOOR_SERVER_KEY nor a server.json beside the program), this
# script starts the local company test server with a demo account, keeping its state in
# build/company-test-server, prints the demo account's sign-in data (the password is new at every
# start) and points the program at it; the server stops when the program ends.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QV_BUILD_DIR:-$root/build}"

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"

stage="$build/stage"
if [ -n "${QUENMOOR_SERVER_URL:-}" ] && [ -n "${QUENMOOR_SERVER_KEY:-}" ] || \
   [ -f "$stage/server.json" ] || [ -f "$stage/data/server.json" ]; then
  exec "$stage/quorvanel_client" "$@"
fi

log="$(mktemp)"
"$stage/tools/company_test_server" --data "$build/company-test-server" --demo-account >"$log" 2>&1 &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null; rm -f "$log"' EXIT
for _ in $(seq 100); do
  grep -q '^Demo account:' "$log" && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$log" >&2; exit 1; }
  sleep 0.1
done
export QUENMOOR_SERVER_URL="$(sed -n 's/^QUENMOOR_SERVER_URL=//p' "$log")"
export QUENMOOR_SERVER_KEY="$(sed -n 's/^QUENMOOR_SERVER_KEY=//p' "$log")"
echo "No company server is configured: using the local test server at $QUENMOOR_SERVER_URL"
grep '^Demo account:' "$log"
"$stage/quorvanel_client" "$@"
