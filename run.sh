#!/usr/bin/env bash
# Installs what is missing, builds, and starts the main game on the sample data.
set -eu
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh build
if [ -x build/games/vornkel2/vornkel2 ]; then
  cd build/data/vornkel2 && exec ../../games/vornkel2/vornkel2 "$@"
fi
echo "Built everything in build/. The main game is not part of this build yet; ./test.sh runs the tests."
