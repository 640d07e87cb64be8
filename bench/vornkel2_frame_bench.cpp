// Frames per second of the main game's whole frame (game_frame: landscape,
// objects and models, shadows, life icons, menu hidden, swap) on sample
// level 1 at 640 x 480, the player walking a fixed key script, beside the
// empty frame (clear and swap) of the same OpenGL context, in one run.
// Goal: 60 frames a second; the last line gives frames a second / 60.
#include <GL/gl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/gl_bench_util.h"
#include "engine3d/gen_gl.h"
#include "engine3d/gen_info.h"
#include "engine3d/gen_keyb.h"
#include "engine3d/lnd_load.h"
#include "games/vornkel2/vornkel2.h"
#include "games/vornkel2/vornkel2_rules.h"
#include "platform/dsp/jx_dsp.h"
#include "platform/io/jx_io.h"
#include "tools/mkdata/mk_vornkel2_files.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kFrames = 120;

gl_bench::Display g_display;

// The key script: walk, turn while walking, jump, in a loop of 400 ticks.
void keys_for(int tick) {
  const int t = tick % 400;
  gen_keyb_set(72, t < 300);
  gen_keyb_set(77, t >= 100 && t < 160);
  gen_keyb_set(75, t >= 220 && t < 260);
  gen_keyb_set(57, t % 90 == 0);
}

template <typename F>
double fps(F frame) {
  return gl_bench::fps(kFrames, frame);
}

}  // namespace

int main() {
  // The sample level's files in a folder of the run's own.
  std::string dir = (std::filesystem::temp_directory_path() / "v2bench.XXXXXX").string();
  if (!mkdtemp(dir.data()) || chdir(dir.c_str()) != 0) return 1;
  for (const mk::V2File& f : mk::v2_level_files()) {
    std::string p = f.path;
    for (char& c : p)
      if (c == '\\') c = '/';
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    mk::write_file(p, f.bytes);
  }
  JX_IO_INIT io{0, nullptr, "bench_settings.ini"};
  jx_io_init(&io);
  if (!gl_bench::start_display(g_display, "JXVORNKEL2BENCH", "vornkel2 frame bench", kWidth, kHeight)) {
    fprintf(stderr, "vornkel2_frame_bench: no OpenGL display\n");
    return 1;
  }
  glViewport(0, 0, kWidth, kHeight);
  const gen_information info{1, 64, 0};
  lnd_init(&info);
  gen_keyb_init();
  vornkel2::State& s = vornkel2::state();
  s.screen = &g_display.screen;
  s.preferences.sky = s.preferences.fog = 1;
  vornkel2::Host host{};
  host.level = [](int32_t n) {
    return vornkel2::LevelInfo{n == 1, 0, "LEVELS\\LEVEL1.DEF", "LEVELS\\LEVEL1.MAP", nullptr};
  };
  vornkel2::set_host(host);
  s.current_level = 1;
  vornkel2::start_game();
  s.briefing = 0;
  vornkel2::set_game_active();
  int tick = 0;
  const double game = fps([&] {
    keys_for(tick++);
    vornkel2::game_tick();
    vornkel2::game_frame();
  });
  const double empty = fps([] {
    glClearColor(0.55f, 0.7f, 0.9f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gen_gl_swap_buffers();
  });
  const bool errors = gen_error_happened();
  printf("sample level 1 at %d x %d, %d objects, player at (%.0f, %.0f) after %d ticks%s\n", kWidth, kHeight,
         gen_obj_count(), vornkel2::player().x, vornkel2::player().z, tick, errors ? " (engine errors: error.txt)" : "");
  printf("game frame: %.1f frames per second\n", game);
  printf("empty frame (reference): %.1f frames per second; the game frame runs at %.3f of its rate\n", empty,
         game / empty);
  vornkel2::level_free();
  gen_keyb_end();
  lnd_end();
  jx_dsp_deinit();
  jx_io_deinit();
  std::filesystem::remove_all(dir);
  printf("ratio %.3f (goal at least 1.0)\n", game / 60.0);
  return 0;
}
