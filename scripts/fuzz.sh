#!/usr/bin/env bash
# fuzz.sh [BUDGET]: builds every fuzz/NAME_fuzz.cpp with clang (ASan, UBSan, stop at the
# first report) in build-fuzz/, replays each target's seeds, then fuzzes all targets side by side on
# JX_JOBS (default: every) cores, the whole run within BUDGET seconds of wall time
# (default 600, or $FUZZ_BUDGET): each target gets an equal share of what is left after
# the replay. A target joins by its file alone. Its seeds are the files in
# fuzz/corpus/NAME_fuzz/ and, when fuzz/NAME_fuzz_seeds.cpp exists, what that program
# writes into the folder it is given (seeds made by tools/mkdata's writers), and
# when fuzz/NAME_fuzz_seeds.sh exists, what that script writes there (seeds made
# by the Debian tools the tests use: ImageMagick, sox, lame).
# Fails when a seed or a fuzzed input crashes, leaks, trips a sanitizer or runs over
# 10 s; the input is kept in build-fuzz/artifacts/. Prints each step's time and,
# for each target, the coverage its corpus (the seeds, on a fresh folder) reaches
# before fuzzing (libFuzzer's edges "cov" and features "ft") and the inputs it
# ran a second on its core.
set -eu
cd "$(dirname "$0")/.."
budget=${1:-${FUZZ_BUDGET:-600}}
jobs=${JX_JOBS:-$(nproc)}
out=build-fuzz
t0=$SECONDS

targets=()
for src in fuzz/*_fuzz.cpp; do [ -e "$src" ] && targets+=("$(basename "$src" .cpp)"); done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets"; exit 0; }

scripts/deps.sh --test
# A new folder gets the fuzz targets alone; CI's, where the tests ran first, keeps them.
opts=(-DJX_FUZZ=ON -DJX_BENCH=OFF)
[ -f "$out/CMakeCache.txt" ] || opts+=(-DJX_TESTS=OFF)
CC=clang CXX=clang++ scripts/build.sh "$out" "${opts[@]}"
echo "fuzz build: $((SECONDS - t0)) s"

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# ASan keeps 256 MB of freed blocks away from reuse by default: inputs that
# allocate a few megabytes then run on fresh pages, and page faults take most
# of their time. With 16 MB they reuse warm memory; a use after free is still
# caught until the freed block's turn comes (after 16 MB of later frees).
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16}
# Each input has 10 s; a report or an over-long input ends the target with its input kept.
flags=(-timeout=10 -rss_limit_mb=2048 -close_fd_mask=1)
mkdir -p "$out/artifacts" "$out/logs"
abs=$(cd "$out" && pwd)

# Runs target NAME with ARGS in a working folder of its own, in memory where the
# system has such a folder: many targets write each input to a file, which a
# disk's file system may flush on every rewrite.
run_target() {
  local name=$1 work rc=0
  shift
  work=$(mktemp -d "$( [ -d /dev/shm ] && [ -w /dev/shm ] && echo /dev/shm || echo "$abs")/jxfuzz-$name.XXXXXX")
  (cd "$work" && JX_FUZZ_TMPDIR="$work" "$abs/$name" "$@") || rc=$?
  rm -rf "$work"
  return $rc
}

# Runs "STEP NAME" for every target, at most $jobs at a time; STEP leaves NAME's verdict
# in $out/logs/NAME.STEP.rc.
run_all() {
  local step=$1 name
  for name in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    "$step" "$name" &
  done
  wait
}

# Replays the seeds, each input once: the checked-in files and the generated ones.
replay() {
  local name=$1 seeds=$out/seeds/$1 rc=0
  rm -rf "$seeds" && mkdir -p "$seeds" "$out/corpus/$name"
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$seeds/"
  : >"$out/logs/$name.seeds.log"
  if [ -x "$out/${name}_seeds" ]; then "$out/${name}_seeds" "$seeds" >>"$out/logs/$name.seeds.log" 2>&1 || rc=$?; fi
  if [ $rc -eq 0 ] && [ -f "fuzz/${name}_seeds.sh" ]; then
    bash "fuzz/${name}_seeds.sh" "$seeds" >>"$out/logs/$name.seeds.log" 2>&1 || rc=$?
  fi
  if [ $rc -eq 0 ] && [ -n "$(ls -A "$seeds")" ]; then
    run_target "$name" "${flags[@]}" -artifact_prefix="$abs/artifacts/$name-" "$abs/seeds/$name"/* \
      >"$out/logs/$name.replay.log" 2>&1 || rc=$?
    cp -n "$seeds"/* "$out/corpus/$name/" 2>/dev/null || true
  fi
  echo $rc >"$out/logs/$name.replay.rc"
}

fuzz() {
  local name=$1 rc=0
  # The CPU time too: on a machine shared with other work, inputs per CPU second
  # say what one core of its own would run.
  local TIMEFORMAT='%U %S'
  { time run_target "$name" "${flags[@]}" -max_total_time="$share" -artifact_prefix="$abs/artifacts/$name-" \
    "$abs/corpus/$name" >"$out/logs/$name.fuzz.log" 2>&1; } 2>"$out/logs/$name.fuzz.cpu" || rc=$?
  echo $rc >"$out/logs/$name.fuzz.rc"
  local log=$out/logs/$name.fuzz.log inited runs secs cpu
  inited=$(grep -m1 -o 'INITED cov: [0-9]* ft: [0-9]* corp: [0-9]*' "$log" | sed 's/INITED //; s/corp:/inputs:/' || true)
  runs=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$log" | awk '{ print $2 }' || true)
  secs=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$log" | awk '{ print $5 }' || true)
  cpu=$(awk '{ printf "%.2f", $1 + $2 }' "$out/logs/$name.fuzz.cpu" 2>/dev/null || echo 0)
  if [ -n "$runs" ] && [ "${secs:-0}" -gt 0 ]; then
    printf '  %-22s start %-34s %9d runs in %3d s: %6d inputs/s, %6d per CPU second\n' "$name" "$inited" "$runs" \
      "$secs" $((runs / secs)) "$(awk -v r="$runs" -v c="$cpu" 'BEGIN { print (c > 0 ? int(r / c) : 0) }')"
  else
    printf '  %-22s start %-34s stopped, exit %s\n' "$name" "$inited" "$rc"
  fi
}

# Prints the failures of a step and says whether there were any.
verdict() {
  local step=$1 name log bad=0
  for name in "${targets[@]}"; do
    local rc
    rc=$(cat "$out/logs/$name.$step.rc" 2>/dev/null || echo 1)
    [ "$rc" = 0 ] && continue
    bad=1
    echo "--- $name: $step failed (exit $rc)"
    for log in "$out/logs/$name.seeds.log" "$out/logs/$name.$step.log"; do
      [ -f "$log" ] && tail -40 "$log"
    done
    ls "$out/artifacts/$name-"* 2>/dev/null | sed 's/^/    kept: /' || true
  done
  return $bad
}

t1=$SECONDS
rm -f "$out"/logs/* "$out"/artifacts/*
run_all replay
echo "fuzz seed replay: $((SECONDS - t1)) s, ${#targets[@]} targets"
verdict replay || exit 1

# What is left of the budget, shared out: a round of $jobs targets at a time, each
# target's start and end (about 2 s) taken off its share.
left=$((budget - (SECONDS - t1)))
rounds=$(((${#targets[@]} + jobs - 1) / jobs))
share=$((left / rounds - 2))
if [ "$share" -lt 10 ]; then
  echo "fuzz budget of $budget s leaves $share s a target: fuzzing each for 10 s, over budget"
  share=10
fi
t2=$SECONDS
echo "fuzzing ${#targets[@]} targets for $share s each, $jobs at a time"
run_all fuzz
echo "fuzzing: $((SECONDS - t2)) s"
verdict fuzz || exit 1
