// The VORNKEL2 benchmarks' in-process run: the whole program with its frame
// hook wrapped by the benchmark's own.
#pragma once
#include "games/common/jx_frame.h"
#include "games/vornkel2/vornkel2.h"
#include "os/os_test.h"

namespace v2_bench {

// Runs the program (resources installed and script loaded by the caller) with
// `frame` as its frame hook; `*game_frame` gets the game's own, which `frame`
// calls. Boxes go to the sink. What run() returns.
inline int run_with_frame(void (**game_frame)(), void (*frame)()) {
  static jxframe::Hooks hooks;
  static jxframe::Game game;
  game = vornkel2::game();
  hooks = *game.hooks;
  *game_frame = hooks.frame;
  hooks.frame = frame;
  game.hooks = &hooks;
  os_msgbox_sink_enable(1);
  return jxframe::run(game, jxframe::RunOptions{true}, "");
}

}  // namespace v2_bench
