#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test the games.
# Does nothing when everything is already there.
set -eu
pkgs=(
  build-essential cmake ninja-build ccache pkg-config git
  libsdl2-dev libgl-dev libglu1-mesa-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  # menus and the splash text: DejaVu Sans through SDL2_ttf, found with fontconfig
  libsdl2-ttf-dev libfontconfig-dev fonts-dejavu-core
  zlib1g-dev libgtest-dev libgmock-dev
  # fuzzing (libFuzzer) and the independent oracles the tests compare against
  clang libclang-rt-14-dev
  netpbm imagemagick libpng-dev ffmpeg lame mpg123 xmp openmpt123 sox
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "deps.sh: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" != 0 ]; then
  command -v sudo >/dev/null || { echo "deps.sh: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=sudo
fi
export DEBIAN_FRONTEND=noninteractive
# Wait for another apt run (a parallel build on the same machine) instead of failing.
lock=(-o DPkg::Lock::Timeout=900)
$sudo apt-get "${lock[@]}" update -qq
$sudo apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
