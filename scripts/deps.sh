#!/usr/bin/env bash
# deps.sh [--test]: installs what a fresh Debian machine lacks to build and run the
# games (./run.sh); with --test also what the tests, sanitizer passes and fuzzers
# need (./test.sh, .ci/run): GoogleTest, clang with its libFuzzer runtime, the
# oracle programs and the benchmarks' reference libraries.
# Does nothing when everything is already there.
set -eu
run=(
  build-essential cmake ninja-build ccache pkg-config git
  libsdl2-dev libgl-dev libglu1-mesa-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  # menus and the splash text: DejaVu Sans through SDL2_ttf, found with fontconfig
  libsdl2-ttf-dev libfontconfig-dev fonts-dejavu-core
  zlib1g-dev
)
test=(
  libgtest-dev libgmock-dev
  # fuzzing: libFuzzer's runtime follows the installed clang (below)
  clang
  # the independent oracles the tests compare against, and the benchmarks' references
  netpbm imagemagick ffmpeg lame mpg123 xmp openmpt123 sox libpng-dev
)
pkgs=("${run[@]}")
[ "${1:-}" = --test ] && pkgs+=("${test[@]}")

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# Root, or sudo in front of the command; `what` names what needs it.
as_root() {
  local what=$1; shift
  if [ "$(id -u)" = 0 ]; then "$@"; return; fi
  command -v sudo >/dev/null || { echo "deps.sh: need root or sudo to install: $what" >&2; exit 1; }
  sudo "$@"
}

install() {
  local missing=() p
  for p in "$@"; do installed "$p" || missing+=("$p"); done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "deps.sh: installing ${missing[*]}"
  # Wait for another apt run (a parallel build on the same machine) instead of failing.
  local lock=(-o DPkg::Lock::Timeout=900)
  # An earlier run stopped halfway (Ctrl+C) leaves packages unconfigured: finish them first.
  if [ -n "$(dpkg --audit 2>/dev/null)" ]; then as_root "${missing[*]}" dpkg --configure -a; fi
  as_root "${missing[*]}" env DEBIAN_FRONTEND=noninteractive apt-get "${lock[@]}" update -qq
  as_root "${missing[*]}" env DEBIAN_FRONTEND=noninteractive apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
}

install "${pkgs[@]}"
if [ "${1:-}" = --test ]; then
  clang_major=$(clang -dumpversion | cut -d. -f1)
  install "libclang-rt-$clang_major-dev"
  # The string tests read numbers under a comma-decimal locale.
  if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    install locales
    echo "deps.sh: generating the de_DE.UTF-8 locale"
    as_root "the de_DE.UTF-8 locale" localedef -i de_DE -f UTF-8 de_DE.UTF-8
  fi
fi
