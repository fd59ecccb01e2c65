#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need. Safe to run again:
# it only asks apt for what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  libfilament-dev libfilament-tools
  qt6-base-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins
  qcoro-qt6-dev nlohmann-json3-dev rapidjson-dev libsimdjson-dev libsodium-dev libarchive-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth xdotool dbus-daemon libgl1-mesa-dri libegl-mesa0 libgl-dev libx11-dev
  fonts-dejavu-core fonts-material-design-icons-iconfont
  time
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
