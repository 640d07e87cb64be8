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

#include "engine3d/gen_gl.h"
#include "engine3d/gen_info.h"
#include "engine3d/gen_keyb.h"
#include "engine3d/lnd_load.h"
#include "games/vornkel2/vornkel2.h"
#include "games/vornkel2/vornkel2_rules.h"
#include "os/os_menu.h"
#include "os/os_test.h"
#include "os/os_window.h"
#include "platform/dsp/jx_dsp.h"
#include "platform/dsp/jx_dsp_modes.h"
#include "platform/io/jx_io.h"
#include "tools/mkdata/mk_vornkel2_files.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kFrames = 120;

OS_LRESULT game_proc(OS_WINDOW* w, uint32_t m, OS_WPARAM wp, OS_LPARAM lp) { return jx_dsp_window_proc(w, m, wp, lp); }

JX_RESOLUTION g_resolutions[] = {{kWidth, kHeight, JX_RES_HIGHRES}, {0, 0, 0}};
const OS_MENU_DEF kMenu[] = {{0, OS_MF_POPUP, 0, "Game"}, {1, 0, 40000, "Quit"}, {-1, 0, 0, nullptr}};

int32_t g_active, g_ready, g_fullscreen, g_lowres, g_highres;
JX_VIDEO_MODE g_mode;
PCX_BITMAP g_screen;

bool start_display(JX_DISPLAY_CONFIG* config) {
  OS_RECT work{0, 0, 1024, 738};
  os_screen_set_test_geometry(1024, 768, &work);
  config->class_name = "JXVORNKEL2BENCH";
  config->title = "vornkel2 frame bench";
  config->menu_name = "MENU";
  config->resolutions = g_resolutions;
  config->window_x = config->window_y = -1;
  config->design_width = config->min_width = kWidth;
  config->design_height = config->min_height = kHeight;
  config->active = &g_active;
  config->display_ready = &g_ready;
  config->fullscreen = &g_fullscreen;
  config->lowres = &g_lowres;
  config->highres = &g_highres;
  config->window_proc = game_proc;
  static JX_DISPLAY_START start{0, &g_mode, &g_screen, nullptr, 1, 1, 8};
  gen_platform_ties_install();
  os_menu_resource_add("MENU", 0, kMenu);
  return jx_dsp_window_init(config) == 1 && jx_dsp_start(&start) == 1 && gen_gl_is_inited();
}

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
  for (int i = 0; i < 20; i++) frame();
  glFinish();
  double best = 0.0;
  for (int run = 0; run < 3; run++) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; i++) frame();
    glFinish();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    best = std::max(best, double(kFrames) / s);
  }
  return best;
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
  JX_DISPLAY_CONFIG config{};
  if (!start_display(&config)) {
    fprintf(stderr, "vornkel2_frame_bench: no OpenGL display\n");
    return 1;
  }
  glViewport(0, 0, kWidth, kHeight);
  const gen_information info{1, 64, 0};
  lnd_init(&info);
  gen_keyb_init();
  vornkel2::State& s = vornkel2::state();
  s.screen = &g_screen;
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
