#!/usr/bin/env bash
# build.sh DIR [cmake options...]: configures (once) and builds the tree into DIR
# (only the targets named in $JX_TARGET, separated by spaces, when set).
set -eu
cd "$(dirname "$0")/.."
dir=$1; shift
gen=()
command -v ninja >/dev/null && gen=(-G Ninja)
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" "${gen[@]}" "$@" >/dev/null
else
  cmake -S . -B "$dir" "$@" >/dev/null
fi
targets=()
[ -n "${JX_TARGET:-}" ] && read -r -a targets <<<"$JX_TARGET"
cmake --build "$dir" -j "${JX_JOBS:-$(nproc)}" ${targets[@]+--target "${targets[@]}"}
