// The VORNKEL2 benchmarks' in-process run: the whole program with its frame
// hook wrapped by the benchmark's own.
#pragma once
#include "bench/game_bench_util.h"
#include "games/vornkel2/vornkel2.h"

namespace v2_bench {

// Runs the program (resources installed and script loaded by the caller) with
// `frame` as its frame hook; `*game_frame` gets the game's own, which `frame`
// calls. Boxes go to the sink. What run() returns.
inline int run_with_frame(void (**game_frame)(), void (*frame)()) {
  return game_bench::run_with_frame(vornkel2::game(), game_frame, frame);
}

}  // namespace v2_bench
