// Frames a second of VK's whole frame (game_frame: the landscape with sky,
// fog and far view, the placed objects, the particles, the weather, the
// messages, the cross-hair while the figure aims, the swap) at 640 x 480 on
// the headless OpenGL context: the program run in-process on its sample set
// (written at run time into a temporary folder), left alone until its attract
// sequence plays the first sample demo, which walks, turns, aims and fires on
// level 1; heavy rain is set when the demo starts. Only the passes that play
// that demo are timed, each to its glFinish. The empty frame (clear and swap)
// of the same OpenGL context runs in the same run as the reference, once the
// demo is over.
// Goal: 60 frames a second; the last line gives frames a second / 60.
#include <GL/gl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/game_bench_util.h"
#include "engine3d/gen_gl.h"
#include "engine3d/gen_obj.h"
#include "games/landshell/lsh_attract.h"
#include "games/landshell/lsh_particles.h"
#include "games/vk/vk.h"
#include "games/vk/vk_demo.h"
#include "games/vk/vk_particle.h"
#include "os/os_sys.h"
#include "os/os_test.h"
#include "platform/base/jx_base.h"
#include "tools/mkdata/mk_vk.h"
#include "tools/mkdata/mk_zardek.h"

namespace {

constexpr int kDemoItem = 3;  // the list's first recorded demo

struct Seen {
  game_bench::FrameTimer timer;  // demo passes, and those timed
  int cross_frames = 0, particle_frames = 0, rain_frames = 0;
  int most_particles = 0;
  double empty_fps = 0;
  int viewport[4] = {};
  int objects = 0;
  bool rain_set = false;
};
Seen g_seen;
void (*g_frame)() = nullptr;

bool playing_demo() {
  const vk::State& s = vk::state();
  const landshell::DemoList* l = vk::demo_list();
  return l && l->running && l->current == kDemoItem && s.playback && s.level_loaded && s.game_active &&
         !vk::menu_shown();
}

void timed_frame() {
  if (!playing_demo()) {
    // Once the demo is over: the empty frame of the same context.
    if (g_seen.timer.frames > 0 && g_seen.empty_fps == 0) g_seen.empty_fps = game_bench::empty_frame_fps();
    g_frame();
    return;
  }
  vk::Player& p = vk::state().player;
  if (!g_seen.rain_set) {
    g_seen.rain_set = true;
    p.raining = p.rain_next = 1;
    p.rain_strength = 10;
  }
  if (!g_seen.timer.run(g_frame)) return;
  const int busy = landshell::particles_busy(vk::particles());
  if (busy > g_seen.most_particles) g_seen.most_particles = busy;
  g_seen.particle_frames += busy > 0;
  g_seen.rain_frames += p.raining != 0;
  g_seen.cross_frames += p.aiming && p.camera_distance == 0 && vk::state().preferences.cross >= 1;
  glGetIntegerv(GL_VIEWPORT, g_seen.viewport);
  g_seen.objects = gen_obj_count();
}

int game_run(const std::string& script) {
  vk::install_resources();
  jx_profile_set(JX_PROFILE_VK);
  return game_bench::run_script(vk::game(), script, &g_frame, timed_frame);
}

}  // namespace

int main() {
  std::vector<mk::SetFile> files = mk::vk_set();
  // Everything the Options menu can turn on for the view, as a hardware mode would have it.
  for (mk::SetFile& f : files)
    if (f.path == "VK.INI")
      f.bytes = mk::text_bytes(mk::vk_settings_ini() +
                               mk::crlf({"", "[Preferences]", "Sky=1", "Fog=1", "View_distance=2", "Shadows=2", "Cross=1"}));
  std::string dir;
  if (!game_bench::enter_sample(files, "jxvkframebench", dir)) return 1;
  // Left alone: the attract sequence plays; the close comes after the first demo.
  const std::string script = dir + "/bench.script";
  if (FILE* f = fopen(script.c_str(), "w")) {
    fputs("40000 command 40005\n", f);
    fclose(f);
  }
  const int code = game_run(script);
  if (chdir("/") != 0) return 1;
  std::filesystem::remove_all(dir);
  const Seen& s = g_seen;
  if (code != 0 || s.timer.frames == 0 || s.empty_fps <= 0) {
    printf("the run failed (exit %d, %d demo frames timed)\n", code, s.timer.frames);
    return 1;
  }
  const double game = s.timer.fps();
  printf("sample demo 1 (level 1) at %d x %d: %d passes, %d objects\n", s.viewport[2], s.viewport[3], s.timer.passes,
         s.objects);
  printf("game frame: %.1f frames per second over %d frames (%d with the cross-hair, %d with particles, at most %d;"
         " %d in the rain)\n",
         game, s.timer.frames, s.cross_frames, s.particle_frames, s.most_particles, s.rain_frames);
  printf("empty frame (reference): %.1f frames per second; the game frame runs at %.3f of its rate\n", s.empty_fps,
         game / s.empty_fps);
  printf("ratio %.3f (goal at least 1)\n", game / 60.0);
  return 0;
}
