#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -eu
cd "$(dirname "$0")"
scripts/deps.sh --test
dir=${JX_BUILD_DIR:-build}
scripts/build.sh "$dir" -DJX_TESTS=ON -DJX_BENCH=ON "$@"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
cd "$dir" && ctest --output-on-failure -j "${JX_JOBS:-$(nproc)}"
