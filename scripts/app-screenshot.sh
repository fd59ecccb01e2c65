#!/usr/bin/env bash
# Starts the built program under a private Xvfb with software GL, waits, optionally clicks and types,
# and saves a screenshot of the whole screen:
#
#   bash scripts/app-screenshot.sh OUT.png [--wait SECONDS] [--size WxH] [--click X,Y]... [--keys "K ..."]
#                                         [-- PROGRAM ARGUMENTS]
#
# Clicks come first, one a second, then the keys (xdotool key names, e.g. "ctrl+a Escape 1").
# The program's output goes to OUT.log. Run it under scripts/with-test-server.sh so that the program
# can sign in (--signed-in opens the viewer straight away). Installs ImageMagick when it is missing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QV_BUILD_DIR:-$root/build}"
program="${QV_PROGRAM:-$build/stage/quorvanel_client}"

out="${1:?usage: app-screenshot.sh OUT.png [--wait S] [--size WxH] [--click X,Y]... [--keys \"...\"] [-- args]}"
shift
wait_s=8 size=1400x800 keys="" clicks=()
while [ $# -gt 0 ]; do
  case "$1" in
    --wait) wait_s="$2"; shift 2 ;;
    --size) size="$2"; shift 2 ;;
    --keys) keys="$2"; shift 2 ;;
    --click) clicks+=("$2"); shift 2 ;;
    --) shift; break ;;
    *) echo "app-screenshot.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ -x "$program" ] || { echo "app-screenshot.sh: no $program (build first: bash scripts/build.sh --target program)" >&2; exit 1; }
if ! command -v import >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends imagemagick >/dev/null
fi

# Xvfb picks a free display itself and names it on the descriptor it is given, so screenshots taken
# side by side never share a display.
display_file="$(mktemp)"
Xvfb -displayfd 3 -screen 0 "${size}x24" -noreset 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null
  rm -f "$display_file"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
[ -s "$display_file" ] || { echo "app-screenshot.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$display_file")"

LIBGL_ALWAYS_SOFTWARE=1 "$program" "$@" >"${out%.png}.log" 2>&1 &
app_pid=$!
sleep "$wait_s"
for click in "${clicks[@]}"; do
  xdotool mousemove "${click%,*}" "${click#*,}" click 1
  sleep 1
done
if [ -n "$keys" ]; then
  # shellcheck disable=SC2086  # one xdotool argument per key name
  xdotool key $keys
  sleep 1
fi
import -window root "$out"
echo "screenshot: $out (program output: ${out%.png}.log)"
