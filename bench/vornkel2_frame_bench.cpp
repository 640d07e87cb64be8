// Frames a second of the main game's whole frame (game_frame: landscape,
// objects and models, shadows, life icons, the keys-left messages, menu
// hidden, swap) on sample level 1, the program run in-process on its sample
// set (written at run time into a temporary folder) along the level-1 key
// script of the tests (walks, jumps, takes every key, reaches the goal). Only
// the passes that play level 1 are timed, each to its glFinish. The empty
// frame (clear and swap) of the same OpenGL context runs in the same run as
// the reference, once level 1 is over.
// Goal: 60 frames a second; the last line gives frames a second / 60.
#include <GL/gl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/gl_bench_util.h"
#include "bench/game_bench_util.h"
#include "engine3d/gen_gl.h"
#include "engine3d/gen_obj.h"
#include "games/vornkel2/vornkel2.h"
#include "games/vornkel2/vornkel2_rules.h"
#include "os/os_sys.h"
#include "os/os_test.h"
#include "platform/base/jx_base.h"
#include "tools/mkdata/mk_vornkel2.h"

#ifndef JX_BENCH_SOURCE_DIR
#define JX_BENCH_SOURCE_DIR "."
#endif

namespace {

struct Seen {
  game_bench::FrameTimer timer;  // level-1 passes, and those timed
  int message_frames = 0;        // timed frames that drew a keys-left message
  double empty_fps = 0;
  int viewport[4] = {};
  int objects = 0, keys_left = -1;
  bool won = false;
};
Seen g_seen;
void (*g_frame)() = nullptr;

bool playing_level1() {
  const vornkel2::State& s = vornkel2::state();
  return s.current_level == 1 && s.level_loaded && s.game_active && !s.briefing && !vornkel2::menu_shown();
}

void timed_frame() {
  if (!playing_level1()) {
    // Once level 1 is over: the empty frame of the same context.
    if (g_seen.timer.frames > 0 && g_seen.empty_fps == 0) g_seen.empty_fps = game_bench::empty_frame_fps();
    g_frame();
    return;
  }
  if (!g_seen.timer.run(g_frame)) return;
  if (vornkel2::player().key_timer > 0) g_seen.message_frames++;
  glGetIntegerv(GL_VIEWPORT, g_seen.viewport);
  g_seen.objects = gen_obj_count();
  g_seen.keys_left = vornkel2::player().keys_left;
  g_seen.won = g_seen.won || vornkel2::player().won;
}

int game_run(const std::string& script) {
  vornkel2::install_resources();
  jx_profile_set(JX_PROFILE_MAIN);
  return game_bench::run_script(vornkel2::game(), script, &g_frame, timed_frame);
}

}  // namespace

int main() {
  const char* source = getenv("JX_SOURCE_DIR");
  const std::string script =
      std::string(source ? source : JX_BENCH_SOURCE_DIR) + "/tests/fixtures/vornkel2/level1_keys.script";
  std::string dir;
  if (!game_bench::enter_sample(mk::vornkel2_set(), "jxv2framebench", dir)) return 1;
  const int code = game_run(script);
  if (chdir("/") != 0) return 1;
  std::filesystem::remove_all(dir);
  const Seen& s = g_seen;
  if (code != 0 || s.timer.frames == 0 || s.empty_fps <= 0) {
    printf("the run failed (exit %d, %d level-1 frames timed)\n", code, s.timer.frames);
    return 1;
  }
  const double game = s.timer.fps();
  printf("sample level 1 at %d x %d along the level-1 key script: %d passes, %d objects, level %s with %d keys left\n",
         s.viewport[2], s.viewport[3], s.timer.passes, s.objects, s.won ? "won" : "NOT won", s.keys_left);
  printf("game frame: %.1f frames per second over %d frames (%d with a keys-left message)\n", game, s.timer.frames,
         s.message_frames);
  printf("empty frame (reference): %.1f frames per second; the game frame runs at %.3f of its rate\n", s.empty_fps,
         game / s.empty_fps);
  printf("ratio %.3f (goal at least 1.0)\n", game / 60.0);
  return 0;
}
