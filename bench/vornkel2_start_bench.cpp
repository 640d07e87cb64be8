// VORNKEL2's start-up to its first presented frame, headless on its sample
// set (written at run time into a temporary folder): from the frame's run()
// to the end of the first game frame (which swaps the buffers), on the
// virtual clock, each run in a fresh child process, best of several. A bare
// os-layer window's first OpenGL swap (a window, a context, one swap) runs in
// the same run as the reference. Goal: the game at most twice the bare
// window's time.
#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "bench/bench_child.h"
#include "bench/vornkel2_bench_util.h"
#include "games/common/jx_frame.h"
#include "games/vornkel2/vornkel2.h"
#include "os/os_gl.h"
#include "os/os_test.h"
#include "os/os_window.h"
#include "tools/mkdata/mk_vornkel2.h"

namespace {

constexpr double kGoal = 2.0;

double now_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double g_start = 0, g_first_frame = -1;
void (*g_frame)() = nullptr;
void timed_frame() {
  g_frame();
  if (g_first_frame < 0) g_first_frame = now_ms() - g_start;
}

double game_run() {
  vornkel2::install_resources();
  std::string error;
  if (!os_script_load_text("300 close\n", &error)) return -1;
  g_start = now_ms();
  v2_bench::run_with_frame(&g_frame, timed_frame);
  // A run that showed a box failed: what it said, for the failure line.
  for (const auto& e : os_msgbox_sink_log()) fprintf(stderr, "box %s: %s\n", e.caption.c_str(), e.text.c_str());
  return os_msgbox_sink_log().empty() ? g_first_frame : -1;
}

OS_LRESULT plain_proc(OS_WINDOW* w, uint32_t m, OS_WPARAM wp, OS_LPARAM lp) { return os_def_window_proc(w, m, wp, lp); }

// A bare window of the game's size with an OpenGL context and one swap.
double bare_window() {
  const double start = now_ms();
  OS_WINDOW_CLASS c{};
  c.proc = plain_proc;
  c.class_name = "BenchClass";
  if (!os_register_class(&c)) return -1;
  OS_WINDOW* w = os_create_window("BenchClass", "Bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr);
  if (!w) return -1;
  OS_GL_CONTEXT* gl = os_gl_create(w, 32, 16, 0, nullptr);
  if (!gl) return -1;
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  os_gl_swap(w);
  glFinish();
  const double ms = now_ms() - start;
  os_gl_destroy(gl);
  os_destroy_window(w);
  return ms;
}


}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::string dir = (std::filesystem::temp_directory_path() / "jxv2bench.XXXXXX").string();
  std::string error;
  if (!mkdtemp(dir.data()) || chdir(dir.c_str()) != 0 || !mk::write_set_packed(mk::vornkel2_set(), dir, &error)) {
    printf("cannot write the sample set in %s: %s\n", dir.c_str(), error.c_str());
    return 1;
  }
  const double window = bench::best_of(runs, bare_window);
  const double game = bench::best_of(runs, game_run);
  if (chdir("/") != 0) return 1;
  std::filesystem::remove_all(dir);
  if (window <= 0 || game < 0) {
    printf("a run failed (window %.1f ms, vornkel2 %.1f ms)\n", window, game);
    return 1;
  }
  printf("bare OpenGL window, first swap: %.1f ms (best of %d)\n", window, runs);
  printf("vornkel2, start-up to its first presented frame: %.1f ms (best of %d)\n", game, runs);
  printf("ratio %.3f (goal at most %.1f)\n", game / window, kGoal);
  return 0;
}
