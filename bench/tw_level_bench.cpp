// The tile-world games' level change (JXZARDEK, then JXMOLTRA): from the
// start of the tick that ends level 1 to the present of level 2's first
// frame, in wall-clock time, the games running on the real clock with their
// timer, sound device and window (the headless drivers), on their sample
// sets written into a temporary folder. A game is started from the attract
// sequence as the title menu starts one, and level 1 is left as Ctrl+Shift+L
// leaves it. Each run is a fresh child process; the best of several counts.
// The reference in the same run is an ordinary pass of level 1: from the
// start of a tick to the present of the next picture. Goal: a level change
// of at most 100 ms; the ratio printed last is the slower game's change over
// those 100 ms.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_child.h"
#include "games/jxmoltra/moltra.h"
#include "games/jxzardek/zardek.h"
#include "games/twshell/tws_local.h"
#include "os/os_window.h"
#include "platform/dsp/jx_dsp.h"
#include "tools/mkdata/mk_moltra.h"
#include "tools/mkdata/mk_zardek.h"

namespace {

constexpr double kGoalMs = 100;
// Ticks of level 1 played before it is left; a run that takes longer than
// the alarm has hung.
constexpr int kPlayTicks = 60;
constexpr unsigned kAlarmSeconds = 60;

double wall_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}
double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// What one run measured.
struct Measure {
  double change = -1, change_cpu = -1, pass = -1;
};

struct Run {
  const twshell::Game* record = nullptr;
  twshell::Game game;
  jxframe::EngineAdapter engine{};
  int play_ticks = 0;
  bool started = false;
  // The tick being timed: its start, and the level it began in.
  double tick_start = 0, tick_cpu = 0;
  int32_t tick_level = 0;
  // A level change under way (its tick's start) and the frame it waits for.
  double change_start = -1, change_cpu = -1;
  bool new_level_drawn = false;
  // An ordinary pass of level 1 under way.
  double pass_start = -1;
  Measure result;
  bool done = false;
} g_run;

void tick() {
  Run& r = g_run;
  jxframe::Flow& flow = *r.game.frame.flow;
  // The attract demo runs: a new game starts as from the title menu.
  if (!r.started && r.game.demo->playback) {
    r.started = true;
    twshell::new_game();
    return;
  }
  uint8_t* k = jxframe::key_map();
  if (r.started && !r.game.demo->playback && flow.level == 1 && ++r.play_ticks >= kPlayTicks && k)
    k[OS_SCAN_F5] = 1;
  r.tick_start = wall_ms();
  r.tick_cpu = cpu_ms();
  r.tick_level = flow.level;
  if (r.started && !r.game.demo->playback && flow.level == 1 && r.play_ticks == kPlayTicks / 2 && r.pass_start < 0)
    r.pass_start = r.tick_start;
  r.record->update_game();
  if (r.tick_level == 1 && flow.level == 2 && r.change_start < 0) {
    r.change_start = r.tick_start;
    r.change_cpu = r.tick_cpu;
    }
}

void draw_frame() {
  Run& r = g_run;
  r.record->draw_frame();
  if (r.change_start >= 0 && r.game.frame.flow->level == 2) r.new_level_drawn = true;
}

void present(PCX_BITMAP* screen) {
  Run& r = g_run;
  r.record->frame.engine->present(screen);
  if (r.pass_start >= 0 && r.result.pass < 0) r.result.pass = wall_ms() - r.pass_start;
  if (r.new_level_drawn && !r.done) {
    r.result.change = wall_ms() - r.change_start;
    r.result.change_cpu = cpu_ms() - r.change_cpu;
    r.done = true;
    os_post_message(jx_dsp_window(), WM_CLOSE, 0, 0);
  }
}

Measure game_run(const twshell::Game& record, void (*install_resources)()) {
  alarm(kAlarmSeconds);
  install_resources();
  Run& r = g_run;
  r.record = &record;
  r.game = record;
  r.engine = *record.frame.engine;
  r.engine.present = present;
  r.game.frame.engine = &r.engine;
  r.game.update_game = tick;
  r.game.draw_frame = draw_frame;
  twshell::run(r.game, jxframe::RunOptions{true}, "");
  return r.result;
}

// A game's best change (and the pass of that run) in its sample set's folder.
Measure game_best(int runs, const std::string& dir, const std::vector<mk::SetFile>& set,
                  const twshell::Game& record, void (*install_resources)()) {
  std::string error;
  Measure best;
  if (!std::filesystem::create_directories(dir) || chdir(dir.c_str()) != 0 || !mk::write_set_packed(set, dir, &error)) {
    printf("cannot write the sample set in %s: %s\n", dir.c_str(), error.c_str());
    return best;
  }
  for (int i = 0; i < runs; ++i) {
    Measure m;
    if (!bench::in_child_record<Measure>([&] { return game_run(record, install_resources); }, &m)) m = Measure{};
    if (m.change >= 0 && (best.change < 0 || m.change < best.change)) best = m;
  }
  return best;
}

void print(const char* name, const Measure& m, int runs) {
  printf("%s, level 1 to 2: %.1f ms wall, %.1f ms processor (best of %d); an ordinary pass (tick to picture) %.1f ms\n", name,
         m.change, m.change_cpu, runs, m.pass);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::string dir = (std::filesystem::temp_directory_path() / "jxlevelbench.XXXXXX").string();
  if (!mkdtemp(dir.data())) {
    printf("cannot make a folder in %s\n", dir.c_str());
    return 1;
  }
  const Measure zardek = game_best(runs, dir + "/jxzardek", mk::zardek_set(), zardek::game(), zardek::install_resources);
  const Measure moltra = game_best(runs, dir + "/jxmoltra", mk::moltra_set(), moltra::game(), moltra::install_resources);
  if (chdir("/") != 0) return 1;
  std::filesystem::remove_all(dir);
  if (zardek.change < 0 || moltra.change < 0) {
    printf("a run failed (jxzardek %.1f ms, jxmoltra %.1f ms)\n", zardek.change, moltra.change);
    return 1;
  }
  print("jxzardek", zardek, runs);
  print("jxmoltra", moltra, runs);
  printf("ratio %.2f (goal at most 1.0: %.0f ms)\n", std::max(zardek.change, moltra.change) / kGoalMs, kGoalMs);
  return 0;
}
