// Frames per second of VK's whole frame (game_frame: game_render with the
// landscape, the sky, fog and the placed objects, then the swap) on sample
// level 1 built from a fixed seed, at 640 x 480 on the headless OpenGL
// context, seen from the player's own camera along a scripted walk (the
// figure steps forward and turns now and then, two ticks a frame); best of
// several runs. It
// also prints how long create_map took. Goal: 60 frames a second; the last line gives
// frames a second / 60.
#include <GL/gl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench/gl_bench_util.h"
#include "engine3d/gen_gl.h"
#include "engine3d/gen_info.h"
#include "engine3d/gen_keyb.h"
#include "engine3d/gen_obj.h"
#include "engine3d/gen_tex.h"
#include "engine3d/lnd_info.h"
#include "engine3d/lnd_load.h"
#include "games/vk/vk.h"
#include "games/vk/vk_level.h"
#include "games/vk/vk_map.h"
#include "games/vk/vk_player.h"
#include "platform/base/jx_base.h"
#include "platform/dsp/jx_dsp.h"
#include "platform/io/jx_io.h"
#include "tools/mkdata/mk_vk_levels.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kFrames = 150, kRuns = 3;
constexpr uint32_t kSeed = 4242;

gl_bench::Display g_display;

using Clock = std::chrono::steady_clock;
Clock::time_point g_build_start, g_build_end;

void note_step(int32_t step) {
  if (step == 1) g_build_start = Clock::now();
  if (step == 22) g_build_end = Clock::now();
}

// The scripted walk: Ctrl held (steps forward), a turn to the right for a
// second every three, two player ticks a frame (the player's camera follows).
void walk_ticks(int frame) {
  gen_keyb_set(29, 1);
  gen_keyb_set(77, (frame / 60) % 3 == 0);
  vk::player_update();
  vk::player_update();
}

}  // namespace

int main() {
  jx_profile_set(JX_PROFILE_VK);
  std::string dir = (std::filesystem::temp_directory_path() / "vkbench.XXXXXX").string();
  if (!mkdtemp(dir.data()) || chdir(dir.c_str()) != 0) return 1;
  if (!mk::write_set(mk::vk_level_files(), ".", ".", nullptr)) return 1;
  JX_IO_INIT io{0, nullptr, "bench_settings.ini"};
  jx_io_init(&io);
  if (!gl_bench::start_display(g_display, "JXVKBENCH", "vk frame bench", kWidth, kHeight)) {
    fprintf(stderr, "vk_frame_bench: no OpenGL display\n");
    return 1;
  }
  glViewport(0, 0, kWidth, kHeight);
  const gen_information info{1, 64, 0};
  lnd_init(&info);
  gen_keyb_init();
  vk::reset_state();
  vk::State& s = vk::state();
  s.screen = &g_display.screen;
  s.preferences.sky = s.preferences.fog = 1;
  s.preferences.view_distance = 2;
  s.current_level = 1;
  // Built from a fixed seed as a demo would, then played without the demo.
  s.playback = 1;
  jx_rand_seed(kSeed);
  vk::map_build().after_step = note_step;
  vk::level_load(mk::vk_def_path(1).c_str(), mk::vk_map_path(1).c_str());
  s.playback = 0;
  s.briefing = 0;
  const double build_ms = std::chrono::duration<double, std::milli>(g_build_end - g_build_start).count();
  int frame = 0;
  double best = 0;
  for (int run = 0; run < kRuns; run++) {
    const double f = gl_bench::fps(kFrames, [&] {
      walk_ticks(frame++);
      vk::game_frame();
    });
    if (f > best) best = f;
  }
  const bool errors = gen_error_happened();
  printf("sample level 1 (seed %u) at %d x %d, %d objects%s\n", kSeed, kWidth, kHeight, gen_obj_count(),
         errors ? " (engine errors: error.txt)" : "");
  const vk::Player& p = s.player;
  printf("create_map: %.1f ms; the walk ended %.0f units from the start\n", build_ms,
         std::hypot(p.x - p.start[0], p.z - p.start[2]));
  printf("game frame: %.1f frames per second (best of %d runs of %d frames)\n", best, kRuns, kFrames);
  if (errors) {
    char line[256] = {};
    if (FILE* f = fopen("error.txt", "r")) {
      for (int i = 0; i < 3 && fgets(line, sizeof line, f); i++) {
      }
      fclose(f);
    }
    printf("first engine error: %s", line);
  }
  vk::level_free();
  gen_keyb_end();
  lnd_end();
  jx_dsp_deinit();
  jx_io_deinit();
  std::filesystem::remove_all(dir);
  printf("ratio %.3f (goal at least 1)\n", best / 60.0);
  return 0;
}
