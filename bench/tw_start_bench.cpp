// The tile-world games' start-up to their first frame (JXZARDEK, then
// JXMOLTRA), headless on their sample sets (written at run time into a
// temporary folder): from the shell's run() to the first frame the loop draws
// and presents (a game frame or a level view of the attract sequence), on the
// virtual clock, each run in a fresh child process, best of several. A bare
// os-layer window's first present (a window, a canvas, one present) runs in
// the same run for scale. Goal: at most 300 ms each; the ratio is the slower
// game's.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "games/jxmoltra/moltra.h"
#include "games/jxzardek/zardek.h"
#include "games/twshell/tws_shell.h"
#include "os/os_canvas.h"
#include "os/os_test.h"
#include "os/os_window.h"
#include "tools/mkdata/mk_moltra.h"
#include "tools/mkdata/mk_zardek.h"

namespace {

constexpr double kGoalMs = 300;

double now_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double g_start = 0, g_first_frame = -1;
void (*g_draw)() = nullptr;
void (*g_draw_view)() = nullptr;

void first_frame() {
  if (g_first_frame < 0) g_first_frame = now_ms() - g_start;
}
void timed_draw() {
  g_draw();
  first_frame();
}
void timed_view() {
  g_draw_view();
  first_frame();
}

// A game from run() to its first drawn frame (the pass presents it next).
double game_run(const twshell::Game& record, void (*install_resources)()) {
  install_resources();
  static twshell::Game game;
  game = record;
  g_draw = game.draw_frame;
  g_draw_view = game.draw_level_view;
  game.draw_frame = timed_draw;
  if (g_draw_view) game.draw_level_view = timed_view;
  os_msgbox_sink_enable(1);
  std::string error;
  if (!os_script_load_text("200 close\n", &error)) return -1;
  g_start = now_ms();
  twshell::run(game, jxframe::RunOptions{true}, "");
  return os_msgbox_sink_log().empty() ? g_first_frame : -1;
}

OS_LRESULT plain_proc(OS_WINDOW* w, uint32_t m, OS_WPARAM wp, OS_LPARAM lp) { return os_def_window_proc(w, m, wp, lp); }

// A bare window of the same size and one present of a blank picture.
double bare_window() {
  const double start = now_ms();
  OS_WINDOW_CLASS c{};
  c.proc = plain_proc;
  c.class_name = "BenchClass";
  if (!os_register_class(&c)) return -1;
  OS_WINDOW* w = os_create_window("BenchClass", "Bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr);
  if (!w || !os_canvas_create(w, 640, 480) || !os_canvas_present(w)) return -1;
  const double ms = now_ms() - start;
  os_destroy_window(w);
  return ms;
}

// `measure` in a child process (a fresh layer and engine each time); -1 on failure.
double in_child(const std::function<double()>& measure) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const double ms = measure();
    if (write(fds[1], &ms, sizeof ms) != sizeof ms) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  double ms = -1;
  if (pid < 0 || read(fds[0], &ms, sizeof ms) != sizeof ms) ms = -1;
  close(fds[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return ms;
}

double best_of(int runs, const std::function<double()>& measure) {
  double best = -1;
  for (int i = 0; i < runs; i++) {
    const double ms = in_child(measure);
    if (ms >= 0 && (best < 0 || ms < best)) best = ms;
  }
  return best;
}

// A game's best start-up in its own sample set's folder; -1 on failure.
double game_best(int runs, const std::string& dir, const std::vector<mk::SetFile>& set, const twshell::Game& record,
                 void (*install_resources)()) {
  std::string error;
  if (!std::filesystem::create_directories(dir) || chdir(dir.c_str()) != 0 || !mk::write_set_packed(set, dir, &error)) {
    printf("cannot write the sample set in %s: %s\n", dir.c_str(), error.c_str());
    return -1;
  }
  return best_of(runs, [&] { return game_run(record, install_resources); });
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::string dir = (std::filesystem::temp_directory_path() / "jxstartbench.XXXXXX").string();
  if (!mkdtemp(dir.data())) {
    printf("cannot make a folder in %s\n", dir.c_str());
    return 1;
  }
  const double window = best_of(runs, bare_window);
  const double zardek = game_best(runs, dir + "/jxzardek", mk::zardek_set(), zardek::game(), zardek::install_resources);
  const double moltra = game_best(runs, dir + "/jxmoltra", mk::moltra_set(), moltra::game(), moltra::install_resources);
  if (chdir("/") != 0) return 1;
  std::filesystem::remove_all(dir);
  if (window < 0 || zardek < 0 || moltra < 0) {
    printf("a run failed (window %.1f ms, jxzardek %.1f ms, jxmoltra %.1f ms)\n", window, zardek, moltra);
    return 1;
  }
  printf("bare window, first present: %.1f ms (best of %d)\n", window, runs);
  printf("jxzardek, start-up to its first frame: %.1f ms (best of %d), ratio %.3f\n", zardek, runs, zardek / kGoalMs);
  printf("jxmoltra, start-up to its first frame: %.1f ms (best of %d), ratio %.3f\n", moltra, runs, moltra / kGoalMs);
  printf("ratio %.3f (goal at most 1.0)\n", std::max(zardek, moltra) / kGoalMs);
  return 0;
}
