// Ticks per second of VK's game tick (game_tick: the landscape step, the
// player's tick with the weather, missions and sounds, the enemies and the
// particles) on sample level 1
// from a fixed seed, headless without drawing: all ten enemy slots full of
// every kind shown up near the player, the 200 particles kept full of
// explosions with lights, debris and shots, heavy rain. Best of several runs.
// Goal: a tick within a millisecond (100 ticks a second then take under a
// tenth of a core); the last line gives ticks a second / 1000.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/gl_bench_util.h"
#include "engine3d/gen_info.h"
#include "engine3d/gen_keyb.h"
#include "engine3d/gen_obj.h"
#include "engine3d/lnd_info.h"
#include "engine3d/lnd_load.h"
#include "games/vk/vk.h"
#include "games/vk/vk_actors.h"
#include "games/vk/vk_enemy.h"
#include "games/vk/vk_level.h"
#include "games/vk/vk_particle.h"
#include "games/vk/vk_weather.h"
#include "platform/base/jx_base.h"
#include "platform/dsp/jx_dsp.h"
#include "platform/io/jx_io.h"
#include "games/landshell/lsh_shell.h"
#include "tools/mkdata/mk_vk.h"
#include "tools/mkdata/mk_vk_levels.h"

namespace {

constexpr int kTicks = 2000, kRuns = 5;
constexpr uint32_t kSeed = 4242;

gl_bench::Display g_display;

// Every slot back to an enemy shown up 300-700 from the player, kinds in turn.
void fill_enemies(int& kind) {
  const vk::Player& w = vk::state().player;
  while (vk::enemy_count(-1) < vk::ENEMY_SLOTS) {
    const float a = float(kind) * 0.63f;
    vk::enemy_create(1 + kind % 8, w.x + std::sin(a) * float(300 + kind % 5 * 100), 0,
                     w.z - std::cos(a) * float(300 + kind % 5 * 100), 0, 0);
    kind++;
  }
}

// The pool back to full: explosions with lights, debris, shots.
void fill_particles(int& n) {
  const vk::Player& w = vk::state().player;
  while (landshell::particles_busy(vk::particles()) < vk::PARTICLE_SLOTS - 30) {
    const float a = float(n) * 0.37f;
    const float x = w.x + std::sin(a) * 400, z = w.z - std::cos(a) * 400;
    switch (n++ % 4) {
      case 0: vk::particle_explosion(280, x, w.y + 100, z, 0, 0, 0.5f, 0, 0.01f, 1.0f, false); break;
      case 1: vk::particle_debris(218, x, w.y + 50, z, 0, 1.0f); break;
      case 2: vk::player_shot_create(w.x, w.y + 60, w.z); break;
      default: vk::particle_explosion(230, x, w.y + 80, z, 0, 0, 0.8f, 0, 0.033f, 1.0f, true); break;
    }
  }
}

}  // namespace

int main() {
  jx_profile_set(JX_PROFILE_VK);
  std::string dir = (std::filesystem::temp_directory_path() / "vktickbench.XXXXXX").string();
  if (!mkdtemp(dir.data()) || chdir(dir.c_str()) != 0) return 1;
  if (!mk::write_set(mk::vk_level_files(), ".", ".", nullptr)) return 1;
  JX_IO_INIT io{0, nullptr, "bench_settings.ini"};
  jx_io_init(&io);
  if (!gl_bench::start_display(g_display, "JXVKTICK", "vk tick bench", 320, 240)) {
    fprintf(stderr, "vk_tick_bench: no OpenGL display\n");
    return 1;
  }
  const gen_information info{1, 64, 0};
  lnd_init(&info);
  gen_keyb_init();
  vk::reset_state();
  // The levels file: missions and the phrases the scores name.
  {
    const std::string levels = mk::vk_levels(0);
    FILE* f = fopen("levels.eng", "wb");
    if (!f) return 1;
    fwrite(levels.data(), 1, levels.size(), f);
    fclose(f);
  }
  landshell::init_levels_information(vk::levels_format(), "levels.eng");
  vk::State& s = vk::state();
  s.screen = &g_display.screen;
  s.current_level = 1;
  s.playback = 1;
  jx_rand_seed(kSeed);
  vk::level_load(mk::vk_def_path(1).c_str(), mk::vk_map_path(1).c_str());
  s.playback = 0;
  s.briefing = 0;
  s.game_active = 1;
  const vk::Player& w = vk::state().player;
  gen_global_var_set(LNDVAR_CAMERA_X, w.x);
  gen_global_var_set(LNDVAR_CAMERA_Y, w.y + 200);
  gen_global_var_set(LNDVAR_CAMERA_Z, w.z);
  vk::Player& sky = vk::state().player;
  sky.raining = sky.rain_next = 1;
  sky.rain_strength = 10;
  sky.time_of_day = 1.0f;
  int kind = 0, n = 0;
  double best = 0;
  for (int run = 0; run < kRuns; run++) {
    const auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < kTicks; t++) {
      fill_enemies(kind);
      fill_particles(n);
      vk::game_tick();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = std::max(best, kTicks / seconds);
  }
  const bool errors = gen_error_happened();
  printf("sample level 1 (seed %u): %d enemies, %d particles, rain %g%s\n", kSeed, vk::enemy_count(-1),
         landshell::particles_busy(vk::particles()), double(sky.rain_strength),
         errors ? " (engine errors: error.txt)" : "");
  if (errors) {
    char line[256] = {};
    if (FILE* f = fopen("error.txt", "r")) {
      for (int i = 0; i < 3 && fgets(line, sizeof line, f); i++) {
      }
      fclose(f);
    }
    printf("first engine error: %s", line);
  }
  printf("game tick: %.0f ticks per second (best of %d runs of %d ticks)\n", best, kRuns, kTicks);
  vk::level_free();
  landshell::free_levels_information();
  gen_keyb_end();
  lnd_end();
  jx_dsp_deinit();
  jx_io_deinit();
  std::filesystem::remove_all(dir);
  printf("ratio %.3f (goal at least 1)\n", best / 1000.0);
  return 0;
}
