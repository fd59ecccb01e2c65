#!/usr/bin/env bash
# Installs what is missing, builds the program (not the test programs) and starts it. Arguments go to the program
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
bash "$root/scripts/build.sh" --target program

stage="$build/stage"
if [ -n "${QUENMOOR_SERVER_URL:-}" ] && [ -n "${QUENMOOR_SERVER_KEY:-}" ] || \
   [ -f "$stage/server.json" ] || [ -f "$stage/data/server.json" ]; then
  exec "$stage/quorvanel_client" "$@"
fi

source "$root/scripts/test-server-lib.sh"
log="$(mktemp)"
test_server_pid=""
trap '[ -n "$test_server_pid" ] && kill "$test_server_pid" 2>/dev/null; rm -f "$log"' EXIT
start_test_server "$stage/tools/company_test_server" "$build/company-test-server" "$log"
echo "No company server is configured: using the local test server at $QUENMOOR_SERVER_URL"
grep '^Demo account:' "$log"
"$stage/quorvanel_client" "$@"
