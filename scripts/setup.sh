#!/usr/bin/env bash
# Installs what building and testing Cradlewise needs, from Debian's
# archive, skipping what is already there. Run as root.
set -euo pipefail

packages=(
  g++ make cmake python3
  qt6-base-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-apps x11-utils libxtst6 imagemagick fonts-liberation
  clang libclang-rt-14-dev libfuzzer-14-dev
  regina-normal-dev regina-normal
  libeigen3-dev qt6-svg-dev
  libcli11-dev libcgal-dev libgmp-dev libmpfr-dev nlohmann-json3-dev
  desktop-file-utils appstream poppler-utils dpkg-dev lintian help2man
  openbox xdotool
  libopencv-dev libopencv-contrib-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
