// The whole-game benchmarks' shared parts: the program run in-process with
// its frame hook wrapped by the benchmark's own, on its sample set written
// into a temporary folder, and the empty frame of the same OpenGL context as
// the reference.
#pragma once
#include <GL/gl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/gl_bench_util.h"
#include "engine3d/gen_gl.h"
#include "games/common/jx_frame.h"
#include "os/os_test.h"
#include "tools/mkdata/mk_zardek.h"

namespace game_bench {

// Runs `game` with `frame` as its frame hook; `*game_frame` gets the game's
// own, which `frame` calls. Boxes go to the sink. What run() returns.
inline int run_with_frame(const jxframe::Game& game, void (**game_frame)(), void (*frame)()) {
  static jxframe::Hooks hooks;
  static jxframe::Game wrapped;
  wrapped = game;
  hooks = *game.hooks;
  *game_frame = hooks.frame;
  hooks.frame = frame;
  wrapped.hooks = &hooks;
  os_msgbox_sink_enable(1);
  return jxframe::run(wrapped, jxframe::RunOptions{true}, "");
}

// The same along the key script in `script`: -1 when it cannot be read or a
// box was shown.
inline int run_script(const jxframe::Game& game, const std::string& script, void (**game_frame)(), void (*frame)()) {
  std::string error;
  if (!os_script_load_file(script.c_str(), &error)) {
    printf("cannot read the key script %s: %s\n", script.c_str(), error.c_str());
    return -1;
  }
  const int code = run_with_frame(game, game_frame, frame);
  return os_msgbox_sink_log().empty() ? code : -1;
}

// The measured passes: the first `warm_up` run untimed (the driver compiles
// what the frame needs), then each is timed to its glFinish.
struct FrameTimer {
  int warm_up = 20;
  int passes = 0, frames = 0;
  double seconds = 0;
  static double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
  // Runs `frame`; true when this pass was timed.
  bool run(void (*frame)()) {
    if (passes++ == warm_up) glFinish();
    const double t0 = now();
    frame();
    if (passes <= warm_up) return false;
    glFinish();
    seconds += now() - t0;
    frames++;
    return true;
  }
  double fps() const { return seconds > 0 ? frames / seconds : 0; }
};

// Frames a second of the empty frame (clear and swap) of the current context.
inline double empty_frame_fps() {
  return gl_bench::fps(120, [] {
    glClearColor(0.55f, 0.7f, 0.9f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gen_gl_swap_buffers();
  });
}

// The sample set packed into a new temporary folder named from `prefix`,
// made the working folder (and the runtime folder, so that a copy of the game
// running elsewhere on this machine does not make this one the second copy);
// headless unless the caller chose a driver. False (with a line) on failure.
inline bool enter_sample(const std::vector<mk::SetFile>& files, const std::string& prefix, std::string& dir) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  dir = (std::filesystem::temp_directory_path() / (prefix + ".XXXXXX")).string();
  std::string error;
  if (!mkdtemp(dir.data()) || chdir(dir.c_str()) != 0 || !mk::write_set_packed(files, dir, &error)) {
    printf("cannot write the sample set in %s: %s\n", dir.c_str(), error.c_str());
    return false;
  }
  setenv("JX_RUNTIME_DIR", dir.c_str(), 1);
  return true;
}

}  // namespace game_bench
