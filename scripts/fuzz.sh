#!/usr/bin/env bash
# fuzz.sh SECONDS: builds every fuzz/*_fuzz.cpp with clang and runs each for SECONDS.
set -eu
cd "$(dirname "$0")/.."
secs=${1:-60}
ls fuzz/*_fuzz.cpp >/dev/null 2>&1 || { echo "no fuzz targets"; exit 0; }
CC=clang CXX=clang++ scripts/build.sh build-fuzz -DJX_FUZZ=ON -DJX_TESTS=OFF -DJX_BENCH=OFF
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
for src in fuzz/*_fuzz.cpp; do
  name=$(basename "$src" .cpp)
  corpus=fuzz/corpus/$name
  work=build-fuzz/corpus/$name
  mkdir -p "$work"
  [ -d "$corpus" ] && cp -n "$corpus"/* "$work"/ 2>/dev/null || true
  echo "--- $name for ${secs}s"
  rc=0
  (cd build-fuzz && ./"$name" -max_total_time="$secs" -rss_limit_mb=2048 -close_fd_mask=1 "corpus/$name" >"corpus/$name.log" 2>&1) || rc=$?
  tail -3 "build-fuzz/corpus/$name.log"
  [ $rc -eq 0 ] || { echo "$name failed"; tail -60 "build-fuzz/corpus/$name.log"; exit 1; }
done
