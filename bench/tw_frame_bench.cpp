// The tile-world games' pictures on one thread, at 640 x 480.
//
// JXZARDEK: frames a second of draw_frame (background, textured sky, the
// world from the camera behind the player, and the HUD) on the sample level
// 1, along a scripted play (walking right and left, flying, the flame), and
// ticks a second of update_game along the same play.
// JXMOLTRA: frames a second of draw_frame and draw_hud (background, the star
// field, the floor band, a full formation of level 1 and the ship) on its
// sample world, the camera sweeping across the field and the stars moving
// between frames.
//
// A plain 640 x 480 memset loop runs in the same run for scale. The sample
// sets are written at run time into temporary folders. Goal: 1000 frames a
// second or more for each game; the ratio printed last is the slower game's.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "games/jxmoltra/moltra.h"
#include "games/jxzardek/zardek_rules.h"
#include "platform/base/jx_base.h"
#include "platform/io/jx_io.h"
#include "tileworld/tw_back.h"
#include "tileworld/tw_engine.h"
#include "tileworld/tw_object.h"
#include "tileworld/tw_render.h"
#include "tools/mkdata/mk_moltra.h"
#include "tools/mkdata/mk_zardek.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr double kGoal = 1000;  // frames a second

double seconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The keys of tick i: right, then flying, left, the flame now and then.
void keys(uint8_t* k, int i) {
  memset(k, 0, jxframe::KEY_MAP_SIZE);
  const int phase = (i / 200) % 4;
  k[phase == 2 ? OS_SCAN_LEFT : OS_SCAN_RIGHT] = 32;
  if (phase == 1 || i % 90 < 20) k[OS_SCAN_UP] = 32;
  if (i % 150 == 0) k[OS_SCAN_SPACE] = 1;
}

// A temporary folder holding the packed set, made the working folder; "" on failure.
std::string enter_set(const std::vector<mk::SetFile>& set) {
  std::string dir = (std::filesystem::temp_directory_path() / "jxframebench.XXXXXX").string();
  std::string error;
  if (!mkdtemp(dir.data()) || !mk::write_set_packed(set, dir, &error) || chdir(dir.c_str()) != 0) {
    printf("cannot write the sample set in %s: %s\n", dir.c_str(), error.c_str());
    return "";
  }
  return dir;
}

// JXMOLTRA: seconds of the fastest of three runs of `frames` pictures; 0 on failure.
double moltra_frames(int frames, uint32_t* check) {
  const std::string dir = enter_set(mk::moltra_set());
  if (dir.empty()) return 0;
  static JX_IO_INIT io{0, "RESOURCE.DAT", nullptr};
  jx_io_init(&io);
  std::vector<moltra::Star> stars(moltra::STARS);
  moltra::star_field = stars.data();
  moltra::Levels_Init();
  moltra::load_level_files("level\\moltra.def", "level\\moltra.map");
  moltra::set_play_field();
  moltra::state.level = 1;
  moltra::floor_dirty = true;
  moltra::build_floor();
  // The level's whole formation in its slots.
  moltra::enemies.centre_x = moltra::field.mx;
  const moltra::Level& level = moltra::levels[1];
  int32_t used = 0;
  for (int32_t slot = 0; slot < moltra::SLOTS; ++slot) {
    const char letter = level.forces ? level.forces[slot / 8][slot % 8] : '.';
    if (letter < 'A' || letter > 'Z') continue;
    const int16_t o = moltra::play.enemies[used++];
    objects[o].sprite = int16_t(letter - 25);
    set_object_sprite(o);
    position_object(o, moltra::formation_x(slot), -10, moltra::formation_z(slot));
  }
  position_object(moltra::play.ship, moltra::field.mx, -10, moltra::field.zb + 2.5);
  tw_view.shift = moltra::camera.tilt * -22 / 50;
  moltra::flow.lives = 3;
  moltra::flow.score = 123450;
  moltra::player.weapon = 2;
  moltra::player.ammunition = 80;
  double best = 1e30;
  for (int run = 0; run < 3; run++) {
    double drawing = 0;
    for (int i = 0; i < frames; i++) {
      // The camera sweeps across the field; the stars come nearer.
      moltra::camera.x = moltra::camera.target = moltra::field.lx + (i % 400 < 200 ? i % 200 : 200 - i % 200) * 0.84;
      for (moltra::Star& s : stars)
        if (s.active) s.depth -= 0.075f;
      const double t0 = seconds();
      moltra::draw_frame();
      moltra::draw_hud();
      drawing += seconds() - t0;
      *check = *check * 31 + tw_view.screen[size_t(kWidth) * 240 + 320];
    }
    best = std::min(best, drawing);
  }
  moltra::unload_level_files();
  moltra::free_levels();
  free_background();
  moltra::star_field = nullptr;
  tw_view.shift = 0;
  jx_io_deinit();
  const bool left = chdir("/") == 0;
  std::filesystem::remove_all(dir);
  return left ? best : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? atoi(argv[1]) : 2000;
  const std::string dir = enter_set(mk::zardek_set());
  if (dir.empty()) return 1;
  tw_set_wait_hook([](int32_t) {});
  static JX_IO_INIT io{0, "RESOURCE.DAT", nullptr};
  jx_io_init(&io);
  std::vector<uint8_t> screen(size_t(kWidth) * kHeight);
  std::vector<uint8_t> key_map(jxframe::KEY_MAP_SIZE);
  tw_view.screen = screen.data();
  tw_view.max_x = kWidth - 1;
  tw_view.max_y = kHeight - 1;
  jxframe::attach_key_map(key_map.data());
  jxframe::set_time_step(0.3);
  zardek::flow.lives = 3;
  jx_rand_seed(1);
  zardek::Levels_Init();
  zardek::textured_sky = 1;
  zardek::flow.level = 1;
  if (!zardek::start_level()) {
    printf("cannot start level 1 of the sample set\n");
    return 1;
  }
  // The entry flight, then the play the frames are drawn along.
  for (int i = 0; i < 300; i++) zardek::update_game();

  double best_ticks = 1e30, best_frames = 1e30, best_memset = 1e30;
  uint32_t check = 0;
  for (int run = 0; run < 3; run++) {
    // Ticks: the same play from the same place each run.
    zardek::place_player();
    for (int i = 0; i < 276; i++) zardek::update_game();
    double t0 = seconds();
    for (int i = 0; i < frames; i++) {
      keys(key_map.data(), i);
      zardek::update_game();
      if (zardek::flow.dying || zardek::flow.life_lost) {
        zardek::flow.dying = zardek::flow.life_lost = false;
        zardek::place_player();
      }
    }
    best_ticks = std::min(best_ticks, seconds() - t0);
    // Frames: the camera along the play, one tick between frames untimed.
    zardek::place_player();
    for (int i = 0; i < 276; i++) zardek::update_game();
    double drawing = 0;
    for (int i = 0; i < frames; i++) {
      keys(key_map.data(), i);
      zardek::update_game();
      t0 = seconds();
      zardek::draw_frame();
      zardek::draw_hud();
      drawing += seconds() - t0;
      check = check * 31 + screen[size_t(kWidth) * 240 + 320];
    }
    best_frames = std::min(best_frames, drawing);
    t0 = seconds();
    for (int i = 0; i < frames; i++) {
      memset(screen.data(), i & 255, screen.size());
      check += screen[size_t(i) % screen.size()];
    }
    best_memset = std::min(best_memset, seconds() - t0);
  }
  zardek::unload_level_files();
  free_background();
  jx_io_deinit();
  if (chdir("/") != 0) return 1;
  std::filesystem::remove_all(dir);
  const double moltra_seconds = moltra_frames(frames, &check);
  if (moltra_seconds <= 0) return 1;

  const double fps = frames / best_frames, tps = frames / best_ticks, memset_fps = frames / best_memset;
  const double moltra_fps = frames / moltra_seconds;
  printf("tw_frame_bench: %d x %d, JXZARDEK level 1, %d ticks and frames along a play; JXMOLTRA level 1 (check %08x)\n",
         kWidth, kHeight, frames, unsigned(check));
  printf("JXZARDEK update_game:         %9.0f ticks/s (%.3f ms a tick)\n", tps, 1e3 / tps);
  printf("memset of the screen:         %9.0f frames/s (%.3f ms a frame)\n", memset_fps, 1e3 / memset_fps);
  printf("JXZARDEK draw_frame + HUD:    %9.0f frames/s (%.3f ms a frame), ratio %.2f\n", fps, 1e3 / fps, fps / kGoal);
  printf("JXMOLTRA draw_frame + HUD:    %9.0f frames/s (%.3f ms a frame), ratio %.2f\n", moltra_fps,
         1e3 / moltra_fps, moltra_fps / kGoal);
  printf("ratio %.2f (goal at least 1.0: %.0f frames a second, the slower game)\n", std::min(fps, moltra_fps) / kGoal,
         kGoal);
  return 0;
}
