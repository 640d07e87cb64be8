// A level in the whole program, headless and in-process on the sample set:
// Play, New and the Missions menu's start load level 1 with its briefing,
// Space starts it (seen from a camera the test puts over the start), F1
// shows the help screen; levels the game refuses and an unknown collectable
// met in play, each with its error.txt entry, the shell's box and a
// non-zero exit; and a busy level's frames draw no random numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine3d/gen_info.h"
#include "engine3d/lnd_info.h"
#include "games/landshell/lsh_test_util.h"
#include "games/vk/vk.h"
#include "games/vk/vk_enemy.h"
#include "games/vk/vk_level.h"
#include "games/vk/vk_particle.h"
#include "games/vk/vk_run_test_util.h"
#include "tests/jx_harness.h"
#include "tests/jx_test_util.h"
#include "tools/mkdata/mk_vk.h"
#include "tools/mkdata/mk_vk_levels.h"

namespace {

namespace h = jx_harness;

enum { KEY_F9 = 67 };

struct Seen {
  int loads = 0;
  int level = -1;
  int briefing = -1;
};
Seen& seen() {
  static Seen s;
  return s;
}

// Each pass: once play runs, the camera hangs behind the start looking north
// and down, so that the ground is inside the view distance the frame sets
// (8 cells for the sample's View_distance 0).
void camera_over_the_start() {
  const vk::State& s = vk::state();
  if (!s.level_loaded || s.briefing || !s.map) return;
  const vk::Level& l = vk::level();
  gen_global_var_set(LNDVAR_CAMERA_X, l.start_x);
  gen_global_var_set(LNDVAR_CAMERA_Y, lnd_get_height(__FILE__, __LINE__, s.map, l.start_x, l.start_z) + 250.0);
  gen_global_var_set(LNDVAR_CAMERA_Z, l.start_z + 300.0);
  gen_global_var_set(LNDVAR_CAMERA_ANGLE_X, 0.5);
  gen_global_var_set(LNDVAR_CAMERA_ANGLE_Y, 0.0);
  gen_global_var_set(LNDVAR_CAMERA_ANGLE_Z, 0.0);
}

h::Result play(const char* folder, const h::Script& script) {
  static void (*frame)();
  static void (*tick)();
  seen() = Seen{};
  return vk_run::run(folder, script, [](jxframe::Hooks& hooks) {
    frame = hooks.frame;
    tick = hooks.tick;
    hooks.frame = [] {
      camera_over_the_start();
      frame();
    };
    hooks.tick = [] {
      const vk::State& s = vk::state();
      if (s.level_loaded && seen().level != s.current_level) {
        seen().loads++;
        seen().level = s.current_level;
        seen().briefing = s.briefing;
      }
      tick();
    };
  });
}

// Any key, Play, New, the Missions menu's start: level 1's briefing.
h::Script into_level_one() {
  h::Script s;
  s.press(300, h::KEY_SPACE).press(700, h::KEY_ENTER).press(1100, h::KEY_ENTER).press(1500, h::KEY_ENTER);
  return s;
}

TEST(VkLevelRun, PlayLoadsLevelOneThroughItsBriefing) {
  h::Script s = into_level_one();
  s.press(2500, KEY_F9).press(3000, h::KEY_SPACE).press(4000, KEY_F9).press(4400, h::KEY_F1).press(5000, KEY_F9);
  const h::Result r = play("play", s.command(5500, 40005));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.boxes.empty()) << (r.boxes.empty() ? "" : h::box_texts(r).front());
  EXPECT_EQ(jx_test::read_file("play/error.txt"), "");
  EXPECT_EQ(seen().level, 1);
  EXPECT_EQ(seen().briefing, 1);
  EXPECT_TRUE(lsh_test::snapshot_matches("play", "vk/briefing_level1.tga", lsh_test::GL_TOLERANCE, "Snap0000.tga"));
  EXPECT_TRUE(lsh_test::snapshot_matches("play", "vk/level1_start.tga", 8, "Snap0001.tga"));
  EXPECT_TRUE(lsh_test::snapshot_matches("play", "vk/help_screen.tga", lsh_test::GL_TOLERANCE, "Snap0002.tga"));
  // The same keys again: the same map and the same trace, tick for tick.
  const h::Result again = play("again", s);
  EXPECT_FALSE(r.trace.empty());
  EXPECT_EQ(again.trace, r.trace);
}

}  // namespace

namespace {

// Level 1's files replaced: its definition (in the archive, packed again) and
// its map (on disk).
void level_one_files(const std::string& def_text, const mk::Bytes& map) {
  std::vector<mk::SetFile> files = mk::vk_set();
  for (mk::SetFile& f : files) {
    if (f.path == mk::vk_def_path(1)) f.bytes = mk::Bytes(def_text.begin(), def_text.end());
    if (f.path == mk::vk_map_path(1)) f.bytes = map;
  }
  std::string error;
  EXPECT_TRUE(mk::write_set_packed(files, ".", &error)) << error;
}

// The refusal's error.txt entry first, and the shell's box with it.
void expect_refusal(const std::string& dir, const h::Result& r, const std::string& message) {
  const std::string entry =
      "* * * E R R O R ! * * *\n" + std::string(63, '-') + "\nError: " + message + "\n" + std::string(63, '-') + "\n";
  const std::string errors = jx_test::read_file(dir + "/error.txt");
  EXPECT_EQ(errors.substr(0, entry.size()), entry);
  ASSERT_FALSE(r.boxes.empty());
  EXPECT_EQ(h::box_texts(r).front().substr(0, entry.size() + 7), "Error: " + entry);
}

// Each refused level: its error.txt entry first, the shell's box with it, a
// non-zero exit, no sanitizer report.
TEST(VkLevelRun, RefusedLevelsEndTheProgram) {
  struct Case {
    std::string name;
    std::function<void()> edit;
    std::string message;
  };
  std::vector<Case> cases;
  for (const mk::VkBadLevel& bad : mk::vk_bad_levels()) {
    if (bad.name != "width_20" && bad.name != "not_square" && bad.name != "rand2_zero" && bad.name != "no_road")
      continue;
    std::string message = bad.error;
    const size_t at = message.find("BAD.DEF");
    if (at != std::string::npos) message.replace(at, 7, "levels\\area1.def");  // as the levels file names it
    cases.push_back({bad.name, [bad] { level_one_files(bad.def_text, bad.map); }, message});
  }
  cases.push_back({"no_picture", [] { std::filesystem::remove("GFX/BRIEF1.PCX"); }, "cant open file gfx\\brief1.pcx"});
  ASSERT_EQ(cases.size(), 5u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = h::sample(VK_DATA, "bad_" + c.name, c.edit);
    h::Script s = into_level_one();
    const h::Result r = h::run_child(VK_PROGRAM, dir, s.command(6000, 40005));
    h::expect_clean_end(r, 1);
    expect_refusal(dir, r, c.message);
  }
}

// A collectable whose sphere id the pick-up table does not know ends the
// program when the figure walks into one: the sample's own objects plus
// many of such a type, so that the first steps meet one.
TEST(VkLevelRun, AnUnknownCollectableEndsTheProgram) {
  const std::string def = mk::vk_def_text(
      1, {},
      {"OBJECT_TYPE 194", "CATEGORY 0", "VAR CHEST", "SKILL 0 = 400", "SKILL 1 = 400", "SKILL 2 = 0", "SKILL 3 = 0",
       "SKILL 4 = 0", "SKILL 7 = 215", "COLLISION_SPHERE RADIOUS = 60 Y = 10 VALUE = 105"});
  const std::string dir =
      h::sample(VK_DATA, "unknown_collectable", [&def] { level_one_files(def, mk::vk_map_bytes(1)); });
  h::Script s = into_level_one();
  s.press(3000, h::KEY_SPACE).press(3500, h::KEY_CTRL, 6000);
  const h::Result r = h::run_child(VK_PROGRAM, dir, s.command(12000, 40005));
  h::expect_clean_end(r, 1);
  expect_refusal(dir, r, "unknown collectable item type 194");
}

}  // namespace

namespace {

struct FrameDraws {
  bool busy = false;
  int frames = 0;      // frames drawn of the running level
  int with_draws = 0;  // of them, those that moved the generator
};
FrameDraws& frame_draws() {
  static FrameDraws f;
  return f;
}

// Every random number comes from a tick: a frame of a running level, with
// every enemy kind shown up around the figure, explosions, shots and rain,
// takes none.
TEST(VkLevelRun, AFrameDrawsNoRandomNumbers) {
  static void (*frame)();
  static void (*tick)();
  frame_draws() = FrameDraws{};
  h::Script s = into_level_one();
  s.press(3000, h::KEY_SPACE).press(3500, h::KEY_CTRL, 1500).press(5200, h::KEY_SPACE, 800);
  const h::Result r = vk_run::run("frame_draws", s.command(7000, 40005), [](jxframe::Hooks& hooks) {
    frame = hooks.frame;
    tick = hooks.tick;
    hooks.tick = [] {
      tick();
      vk::State& st = vk::state();
      if (frame_draws().busy || !st.level_loaded || !st.game_active || st.briefing) return;
      frame_draws().busy = true;
      vk::Player& p = st.player;
      p.raining = 1;
      p.rain_strength = 20;
      for (int k = 1; k <= 8; k++) {
        const float a = 0.7f * float(k);
        vk::enemy_create(k, p.x + 500.0f * std::sin(a), 0, p.z - 500.0f * std::cos(a), 0, 0);
      }
      vk::particle_explosion(280, p.x, p.y + 100, p.z - 400, 0, 0, 0.5f, 0, 0.01f, 1.0f, true);
      vk::particle_explosion(230, p.x + 200, p.y + 100, p.z - 400, 0, 0, 0.8f, 0, 0.033f, 2.3f, true);
      vk::player_shot_create(p.x, p.y + 40, p.z);
      vk::bullet_create(260, p.x, p.y + 200, p.z - 600, 7.0f, 0, 0, 800, 1.0f);
    };
    hooks.frame = [] {
      const vk::State& st = vk::state();
      const bool running = frame_draws().busy && st.level_loaded && st.game_active && !st.briefing;
      const uint32_t before = jx_rand_state();
      frame();
      if (!running) return;
      frame_draws().frames++;
      if (jx_rand_state() != before) frame_draws().with_draws++;
    };
  });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(jx_test::read_file("frame_draws/error.txt"), "");
  EXPECT_GT(frame_draws().frames, 50);
  EXPECT_EQ(frame_draws().with_draws, 0);
}

}  // namespace
