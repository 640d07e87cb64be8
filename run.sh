#!/usr/bin/env bash
# ./run.sh [NAME] [ARGS...]: installs what is missing, builds the game NAME and
# its sample data, and starts it in a real window. Without NAME: the main game,
# VORNKEL2. ARGS go to the game.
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
    vornkel2) echo "VORNKEL2, the main game, a 3D landscape adventure: it starts in its attract sequence; any key opens the menu (arrows choose, Enter takes, Escape goes back), PLAY leads to the missions. In a mission the arrows walk and turn, Space jumps (and starts the mission from its briefing), P pauses, Escape opens the menu, F1 shows the help, F9 writes a snapshot; Alt+F4 or QUIT ends it." ;;
    jxmoltra) echo "JXMOLTRA, a space shooter: the arrows steer, Space fires, Enter jumps, P pauses, Escape opens the game's menu; Alt+F4 or QUIT in the title menu ends it." ;;
    vk) echo "VK, a flying and fighting game: it starts in its attract sequence; any key opens the menu (arrows choose, Enter or Space takes, Escape goes back), PLAY leads to the saved games and the missions. In an area Ctrl or W steps forward, S back, Left and Right turn, Space raises the weapon (Up and Down aim, letting go fires), P pauses, Escape opens the menu, F1 shows the help, F9 writes a snapshot; Alt+F4 or QUIT ends it." ;;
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
[ -n "$name" ] || name=vornkel2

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
