#!/usr/bin/env bash
# ./run.sh [NAME] [ARGS...]: installs what is missing, builds the game NAME and
# its sample data, and starts it in a real window. Without NAME: the main game,
# or JXZARDEK while the main game is not built. ARGS go to the game.
set -eu
cd "$(dirname "$0")"

# The games this tree builds: games/NAME/NAME_main.cpp.
known=()
for main in games/*/*_main.cpp; do
  n=$(basename "$(dirname "$main")")
  [ "$main" = "games/$n/${n}_main.cpp" ] && known+=("$n")
done
about() {
  case $1 in
    jxzardek) echo "JXZARDEK, a little dragon's platform game: Left/Right walk, Up flaps, Space breathes fire, P pauses, Escape opens the game's menu; Alt+F4 or QUIT in the title menu ends it." ;;
    jxmoltra) echo "JXMOLTRA, a space shooter: the arrows steer, Space fires, Enter jumps, P pauses, Escape opens the game's menu; Alt+F4 or QUIT in the title menu ends it." ;;
    vk) echo "VK, a flying and fighting game (its levels are not built yet): the arrows choose in the menus, Enter or Space takes, Escape goes back, F1 shows the help; Alt+F4 or QUIT in the main menu ends it." ;;
    *) echo "${1^^}: Alt+F4 ends it." ;;
  esac
}

name=""
if [ $# -gt 0 ]; then
  for n in "${known[@]}"; do
    if [ "$1" = "$n" ]; then name=$n; fi
  done
  if [ -z "$name" ]; then
    echo "run.sh: no game is called '$1'. Known: ${known[*]}" >&2
    echo "Usage: ./run.sh [NAME] [ARGS...]" >&2
    exit 2
  fi
  shift
fi
if [ -z "$name" ]; then
  # The main game plays no levels or demos yet (./run.sh vornkel2 starts what there is).
  echo "VORNKEL2, the main game, is not complete yet, so this starts JXZARDEK, one of the two smaller games."
  name=jxzardek
fi

scripts/deps.sh
# The build folder ./test.sh uses: made with the tests off when it is new (the
# test tools may be missing), otherwise kept as it is configured; only this
# game and its data are built, so the test binaries stay and nothing is redone.
opts=()
[ -f build/CMakeCache.txt ] || opts=(-DJX_TESTS=OFF -DJX_BENCH=OFF)
JX_TARGET="$name ${name}_data" scripts/build.sh build "${opts[@]}"
if [ ! -x "build/games/$name/$name" ] || [ ! -f "build/data/$name.stamp" ]; then
  echo "run.sh: the build did not make $name or its data; ./run.sh again retries." >&2
  exit 1
fi
about "$name"
cd "build/data/$name" && exec "../../games/$name/$name" "$@"
