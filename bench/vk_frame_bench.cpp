// Frames per second of VK's whole frame (game_frame: game_render with the
// landscape, the sky, fog and the placed objects, then the swap) on sample
// level 1 built from a fixed seed, at 640 x 480 on the headless OpenGL
// context, the camera flying low from the start along the roads, so that
// roads, clearings and trees pass through the view; best of several runs. It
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

// Cell centres of a walk over the road cells: from the road cell nearest the
// start, on to a neighbouring road cell not yet visited, else to the nearest
// one not yet visited.
std::vector<std::pair<float, float>> road_walk(const lnd_map& m, float start_x, float start_z) {
  std::vector<int32_t> roads = {gen_tex_seek("ROAD")};
  for (int n = 2; n <= 15; n++) roads.push_back(gen_tex_seek(("ROAD" + std::to_string(n)).c_str()));
  std::vector<std::pair<int, int>> cells;
  for (int z = 0; z < m.height; z++)
    for (int x = 0; x < m.width; x++) {
      const int32_t t = lnd_get_cell_texture(&m, x, z);
      if (t >= 0 && std::find(roads.begin(), roads.end(), t) != roads.end()) cells.push_back({x, z});
    }
  std::vector<bool> seen(cells.size(), false);
  std::vector<std::pair<float, float>> walk;
  const float cs = m.cell_size;
  float x = start_x / cs, z = start_z / cs;
  for (size_t step = 0; step < cells.size(); step++) {
    size_t best = cells.size();
    float best_d = 1e30f;
    for (size_t i = 0; i < cells.size(); i++) {
      if (seen[i]) continue;
      const float d = std::hypot(float(cells[i].first) - x, float(cells[i].second) - z);
      if (d < best_d) best_d = d, best = i;
    }
    if (best == cells.size()) break;
    seen[best] = true;
    x = float(cells[best].first);
    z = float(cells[best].second);
    walk.push_back({(x + 0.5f) * cs, (z + 0.5f) * cs});
  }
  if (walk.empty()) walk.push_back({start_x, start_z});
  return walk;
}

std::vector<std::pair<float, float>> g_walk;

// The camera flies 10 units a frame along the walk, 260 above the ground,
// looking a little down.
void place_camera(int frame) {
  const vk::Level& l = vk::level();
  const float along = float(frame) * 10.0f / l.map.cell_size;
  const size_t i = size_t(along) % g_walk.size(), j = (i + 1) % g_walk.size();
  const float f = along - std::floor(along);
  const float x = g_walk[i].first + (g_walk[j].first - g_walk[i].first) * f;
  const float z = g_walk[i].second + (g_walk[j].second - g_walk[i].second) * f;
  const float ground = lnd_get_height(__FILE__, __LINE__, &l.map, x, z);
  gen_global_var_set(LNDVAR_CAMERA_X, x);
  gen_global_var_set(LNDVAR_CAMERA_Y, ground + 260.0);
  gen_global_var_set(LNDVAR_CAMERA_Z, z);
  gen_global_var_set(LNDVAR_CAMERA_ANGLE_X, 0.3);
  gen_global_var_set(LNDVAR_CAMERA_ANGLE_Y, frame * 0.004);
  gen_global_var_set(LNDVAR_CAMERA_ANGLE_Z, 0.0);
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
  g_walk = road_walk(vk::level().map, vk::level().start_x, vk::level().start_z);
  int frame = 0;
  double best = 0;
  for (int run = 0; run < kRuns; run++) {
    const double f = gl_bench::fps(kFrames, [&] {
      place_camera(frame++);
      vk::game_frame();
    });
    if (f > best) best = f;
  }
  const bool errors = gen_error_happened();
  printf("sample level 1 (seed %u) at %d x %d, %d objects%s\n", kSeed, kWidth, kHeight, gen_obj_count(),
         errors ? " (engine errors: error.txt)" : "");
  printf("create_map: %.1f ms; the camera's road walk: %zu cells\n", build_ms, g_walk.size());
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
