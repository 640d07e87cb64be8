#!/usr/bin/env bash
# Installs what is missing, builds, and starts the main game on the sample data.
set -eu
cd "$(dirname "$0")"
scripts/deps.sh
# The tests and benchmarks need what only ./test.sh installs.
scripts/build.sh build -DJX_TESTS=OFF -DJX_BENCH=OFF
if [ -x build/games/vornkel2/vornkel2 ]; then
  cd build/data/vornkel2 && exec ../../games/vornkel2/vornkel2 "$@"
fi
echo "Built the libraries and tools in build/. The main game is not part of this build yet; ./test.sh runs the tests."
