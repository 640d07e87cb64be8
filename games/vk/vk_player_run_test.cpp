// The player in the whole program, headless and in-process on the sample
// set: scripted keys walk (Ctrl), turn, aim with the weapon drawn (the
// frame F9 reads back, against its golden), touch a thorn and collect a
// coin, a small coin, energy and the speed boots; P pauses the ticks with
// the record unchanged; the same keys give the same trace.
//
// The sample level's own objects are parked in a corner at the first tick
// of play and the targets put on the walking line, so that the keys alone
// reach them and every value is known.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine3d/gen_obj.h"
#include "engine3d/lnd_info.h"
#include "games/landshell/lsh_test_util.h"
#include "games/vk/vk.h"
#include "games/vk/vk_player.h"
#include "games/vk/vk_run_test_util.h"
#include "games/vk/vk_timed.h"
#include "tests/jx_harness.h"
#include "tests/jx_test_util.h"

namespace {

namespace h = jx_harness;

enum { KEY_F9 = 67 };

struct Watch {
  bool placed = false;
  int32_t energy_pct = -1;
  std::vector<std::vector<uint8_t>> paused;  // the stored record at each paused tick
  vk::Player end{};
  std::string texts[3];
  float aim_distance = -1;
};
Watch& watch() {
  static Watch w;
  return w;
}

// The targets along the walking line (heading h: forward is (sin h, -cos h)),
// a thorn beside it first.
void place_targets() {
  vk::State& s = vk::state();
  const vk::Player& p = s.player;
  for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next()) {
    if (n == p.body_object || n == p.weapon_object || n == p.projectile_object) continue;
    gen_obj_object o{};
    gen_obj_get(n, &o);
    o.x = o.z = 10.0;
    gen_obj_set(n, &o);
  }
  struct Target {
    int type;
    float ahead, side;
  } targets[] = {{159, 80, 40}, {195, 160, 0}, {190, 220, 0}, {191, 280, 0}, {193, 340, 0}};
  const float fx = std::sin(p.heading), fz = -std::cos(p.heading);
  for (const Target& t : targets) {
    const float x = p.x + fx * t.ahead - fz * t.side, z = p.z + fz * t.ahead + fx * t.side;
    const int32_t n = gen_obj_create("test", 0, t.type, x, lnd_get_height("test", 0, s.map, x, z), z);
    gen_obj_object o{};
    gen_obj_get(n, &o);
    gen_obj_set(n, &o);
  }
}

h::Result play(const char* folder, const h::Script& script) {
  static void (*tick)();
  watch() = Watch{};
  return vk_run::run(folder, script, [](jxframe::Hooks& hooks) {
    tick = hooks.tick;
    hooks.tick = [] {
      tick();
      vk::State& s = vk::state();
      if (!s.level_loaded || !s.game_active || s.briefing) return;
      Watch& w = watch();
      if (!w.placed) {
        place_targets();
        w.placed = true;
      }
      if (s.pause) {
        std::vector<uint8_t> b(vk::PLAYER_RECORD_SIZE);
        vk::player_record_write(s.player, b.data());
        w.paused.push_back(b);
      }
      w.end = s.player;
      for (int i = 0; i < 3; ++i) w.texts[i] = vk::score_message_text(i);
    };
  });
}

TEST(VkPlayerRun, KeysWalkTurnAimAndCollect) {
  h::Script s;
  // Any key, Play, New, the Missions menu's start; Space leaves the briefing.
  s.press(300, h::KEY_SPACE).press(700, h::KEY_ENTER).press(1100, h::KEY_ENTER).press(1500, h::KEY_ENTER);
  s.press(3000, h::KEY_SPACE);
  s.press(3500, h::KEY_CTRL, 3500);    // walk
  s.press(7200, h::KEY_RIGHT, 300);    // turn
  s.press(7700, h::KEY_SPACE, 1600);   // aim, draw; fires when let go
  s.press(9000, KEY_F9);               // the weapon drawn, at the eye
  s.press(10000, h::KEY_P).press(11000, h::KEY_P);
  const h::Result r = play("walk", s.command(11500, 40005));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.boxes.empty()) << (r.boxes.empty() ? "" : h::box_texts(r).front());
  EXPECT_EQ(jx_test::read_file("walk/error.txt"), "");
  const Watch w = watch();
  ASSERT_TRUE(w.placed);
  const vk::Player& p = w.end;
  // Thorn: one hit; coin 1000 and small coin 100; energy back to full; the boots.
  EXPECT_EQ(p.score, 1100);
  EXPECT_FLOAT_EQ(p.energy, 1.0f);
  EXPECT_EQ(p.coins_left, 16);
  EXPECT_GT(p.speed_bonus, 0.0f);
  EXPECT_LT(p.speed_bonus, 20.0f);
  EXPECT_NEAR(p.reload_delay, 0.0f, 0.6f);
  EXPECT_NE(p.heading, 0.0f);
  // The paused ticks keep the record byte for byte.
  ASSERT_GT(w.paused.size(), 50u);
  for (const auto& b : w.paused) EXPECT_EQ(b, w.paused.front());
  EXPECT_TRUE(lsh_test::snapshot_matches("walk", "vk/aim_weapon_drawn.tga", 8, "Snap0000.tga"));
  // The same keys again: the same trace, tick for tick.
  const h::Result again = play("walk_again", s);
  EXPECT_FALSE(r.trace.empty());
  EXPECT_EQ(again.trace, r.trace);
}

}  // namespace
