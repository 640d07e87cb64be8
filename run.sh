#!/usr/bin/env bash
# ./run.sh [NAME] [ARGS...]: installs what is missing, builds, and starts the
# game NAME (jxzardek, and the others once built) on its sample data in a real
# window. Without NAME: the main game, or JXZARDEK while the main game is not built.
set -eu
cd "$(dirname "$0")"
scripts/deps.sh
# The tests and benchmarks need what only ./test.sh installs.
scripts/build.sh build -DJX_TESTS=OFF -DJX_BENCH=OFF
name=""
if [ $# -gt 0 ] && [ -d "games/$1" ]; then
  name=$1
  shift
fi
if [ -z "$name" ]; then
  # The main game has no levels and demos yet (./run.sh vornkel2 starts it).
  echo "The main game is not complete yet: starting JXZARDEK."
  name=jxzardek
fi
if [ ! -x "build/games/$name/$name" ] || [ ! -d "build/data/$name" ]; then
  echo "$name is not part of this build yet; ./test.sh runs the tests."
  exit 1
fi
cd "build/data/$name" && exec "../../games/$name/$name" "$@"
