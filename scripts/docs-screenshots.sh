#!/usr/bin/env bash
# Makes the pictures of docs/ from the running program: builds the program, then starts it under a
# private Xvfb with the local company test server, on the sample model, in English, and saves each
# screen into docs/images/. Run it again after a change to a screen the guide shows.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
images="$root/docs/images"
mkdir -p "$images"

bash scripts/install-deps.sh
bash scripts/build.sh --target program

# The program in English with the guide already seen, so that the first start shows the viewer.
english='mkdir -p "$XDG_DATA_HOME/Quenmoor/Quenmoor" &&
  printf "{\"language\": \"en\", \"guideSeen\": true}\n" > "$XDG_DATA_HOME/Quenmoor/Quenmoor/settings.json" &&'
# The main window opens at (10, 10) with 1280 x 720 pixels; the pictures show the window alone.
shot() {  # shot NAME [--signed-in] [app-screenshot.sh options]
  local name="$1"; shift
  local server_options=()
  if [ "${1:-}" = --signed-in ]; then server_options+=(--signed-in); shift; fi
  bash scripts/with-test-server.sh "${server_options[@]}" bash -c \
    "$english bash scripts/app-screenshot.sh \"\$0\" --size 1400x800 \"\$@\"" "$images/$name.png" "$@"
  convert "$images/$name.png" -crop 1280x720+10+10 +repage "$images/$name.png"
  rm -f "$images/$name.log"
}

shot sign-in --wait 8
shot viewer --signed-in --wait 14
# The title row's help button opens the guide.
shot guide --signed-in --wait 14 --click 261,48
# The rail's section button, then the drawing button of the plane's row on the section card.
shot section-drawing --signed-in --wait 14 --click 1249,343 --click 1192,470
