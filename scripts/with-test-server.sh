#!/usr/bin/env bash
# Runs a command with the local company test server and its demo account, so that the program it
# starts can sign in:
#
#   bash scripts/with-test-server.sh [--signed-in] [--] COMMAND [ARGS...]
#
# Starts build/stage/tools/company_test_server (build first) with a fresh data folder and the demo
# account (company code DEMO, user name demo, a random password) and gives COMMAND, in its
# environment:
#   QUENMOOR_SERVER_URL, QUENMOOR_SERVER_KEY  the server, as the program reads them;
#   XDG_DATA_HOME                             a private data home, so the program's support folder
#                                             (account.json, device-id) is not yours;
#   QUENMOOR_DEMO_FIRM, QUENMOOR_DEMO_USER    the demo account;
#   QUENMOOR_DEMO_KEYS                        the xdotool key names that sign in on the form from
#                                             its first field (for app-screenshot.sh --keys).
# With --signed-in the app in that data home is signed in before COMMAND runs (through the server,
# as the form does), so the program resumes the session and opens the viewer straight away.
# The server and its folders are removed when COMMAND ends.
#
# Screenshot of the viewer:    bash scripts/with-test-server.sh --signed-in bash scripts/app-screenshot.sh out.png
# Screenshot of the form:      bash scripts/with-test-server.sh bash scripts/app-screenshot.sh form.png
# Signing in by typing:        bash scripts/with-test-server.sh bash -c \
#                                'bash scripts/app-screenshot.sh in.png --wait 10 --keys "$QUENMOOR_DEMO_KEYS"'
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QV_BUILD_DIR:-$root/build}"
tools="$build/stage/tools"

signed_in=0
while [ $# -gt 0 ]; do
  case "$1" in
    --signed-in) signed_in=1; shift ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: with-test-server.sh [--signed-in] [--] COMMAND [ARGS...]" >&2; exit 2; }
[ -x "$tools/company_test_server" ] || { echo "no $tools/company_test_server: build first (bash scripts/build.sh)" >&2; exit 1; }

source "$root/scripts/test-server-lib.sh"
work="$(mktemp -d)"
test_server_pid=""
cleanup() {
  [ -n "$test_server_pid" ] && kill "$test_server_pid" 2>/dev/null && wait "$test_server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

start_test_server "$tools/company_test_server" "$work/server" "$work/server.out"
password="$(sed -n 's/^Demo account: .*, password //p' "$work/server.out")"
[ -n "$QUENMOOR_SERVER_URL" ] && [ -n "$password" ] || { cat "$work/server.out" >&2; exit 1; }
export QUENMOOR_DEMO_FIRM=DEMO QUENMOOR_DEMO_USER=demo
# The demo password is letters and digits only, so each character is its own xdotool key name.
export QUENMOOR_DEMO_KEYS="D E M O Tab d e m o Tab $(echo "$password" | sed 's/./& /g')Return"
export XDG_DATA_HOME="$work/data-home"
mkdir -p "$XDG_DATA_HOME"

if [ "$signed_in" = 1 ]; then
  printf '%s\n' "$password" | "$tools/company_test_sign_in" --firm DEMO --user demo
fi
"$@"
