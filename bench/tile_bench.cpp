// Frames a second of the tile world's renderer at 640 x 480 on one thread:
// the background, render_world with cell and object shading, and a line of
// 3D text, along a fixed camera path through the fixture builder's render
// world (built at run time in a temporary folder). A plain memset of the
// screen runs in the same run for scale. Goal: 1000 frames a second or more.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tileworld/tw_back.h"
#include "tileworld/tw_engine.h"
#include "tileworld/tw_level.h"
#include "tileworld/tw_render.h"
#include "tools/mkdata/mk_tileworld.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr double kGoal = 1000;  // frames a second

double seconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Camera i of n: down the street and back, swaying across it, rising and
// falling, the view tilting a little.
void frame(int i, int n) {
  const double s = tw_settings.cell_size, t = double(i) / n;
  const double z = (38.5 - 26 * (t < 0.5 ? 2 * t : 2 - 2 * t)) * s;
  const double x = (11.5 + 4 * std::sin(t * 12.566)) * s;
  const double y = 18 + 8 * std::sin(t * 31.4);
  tw_view.shift = int32_t(6 * std::sin(t * 6.283));
  draw_background(x, y * 4);
  render_world(x, y, z, 0);
  draw_text("SCORE 004200", 20, 16, 0, 15, 0, 16, 12, 0, 0, 13);
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? atoi(argv[1]) : 3000;
  std::string dir = (std::filesystem::temp_directory_path() / "jxtilebench.XXXXXX").string();
  if (!mkdtemp(dir.data()) || chdir(dir.c_str()) != 0) return 1;
  tw_set_wait_hook([](int32_t) {});
  if (!mk::render_level().write(dir, "LEVEL.DEF", "LEVEL.MAP") ||
      !mk::write_file(dir + "/TRANSP.TAB", mk::transp_tab(mk::render_tables())) ||
      Load_Level("LEVEL.DEF", "LEVEL.MAP", 1) != 0) {
    printf("cannot build the world in %s\n", dir.c_str());
    return 1;
  }
  load_transparency_tables("TRANSP.TAB");
  std::vector<uint8_t> screen(size_t(kWidth) * kHeight);
  tw_view.screen = screen.data();
  set_viewport(kHeight - 1, kWidth - 1);
  init_3d_engine();
  tw_shading.cells = tw_shading.objects = 1;
  tw_shading.start = 6;
  tw_shading.step = 1.0;

  double best = 1e30, best_memset = 1e30;
  uint32_t check = 0;
  for (int run = 0; run < 3; run++) {
    double t0 = seconds();
    for (int i = 0; i < frames; i++) frame(i, frames);
    best = std::min(best, seconds() - t0);
    check = check * 31 + screen[size_t(kWidth) * 300 + 320];
    t0 = seconds();
    for (int i = 0; i < frames; i++) {
      memset(screen.data(), i & 255, screen.size());
      check += screen[size_t(i) % screen.size()];
    }
    best_memset = std::min(best_memset, seconds() - t0);
  }
  close_3d_engine();
  free_level();
  free_transparency_tables();
  std::filesystem::remove_all(dir);

  const double fps = frames / best, memset_fps = frames / best_memset;
  printf("tile_bench: %d x %d, %d frames along the street (check %08x)\n", kWidth, kHeight, frames, unsigned(check));
  printf("background + render_world + 3D text: %9.0f frames/s (%.3f ms a frame)\n", fps, 1e3 / fps);
  printf("memset of the screen:                %9.0f frames/s (%.3f ms a frame)\n", memset_fps, 1e3 / memset_fps);
  printf("ratio %.2f (goal at least 1.0: %.0f frames a second)\n", fps / kGoal, kGoal);
  return 0;
}
