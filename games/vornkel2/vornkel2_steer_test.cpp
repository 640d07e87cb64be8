// Sample level 1 played whole, in-process through the program frame, by
// scripts of keys on the virtual clock. Both start alike: Play, the character,
// mission 1, its briefing, Space into level 1. The first script walks, jumps,
// takes every key, is hit once and reaches the goal; the victory ticks run out
// into level 2's briefing (golden, read back as F9 writes it) and
// Last_Avaliable_Mission is written at once. Two runs of it give identical
// traces. The second walks onto the lava and stands there: three lives lost,
// the dying and the Restart menu, whose Restart line loads level 1 again.
//
// The scripts come from a steering aid (DISABLED_, run by hand): it steers the
// player from the game's own state after each tick (bearing to the next
// target, walk, jump where stuck) by pressing keys 5 ms ahead as script
// events. The game is deterministic, so the keys alone replay it. Re-run the
// aid when the rules, the frame or level 1 change:
//   vornkel2_tests --gtest_also_run_disabled_tests --gtest_filter='V2Level1.DISABLED_Steer*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine3d/gen_obj.h"
#include "games/landshell/lsh_test_util.h"
#include "games/vornkel2/vornkel2.h"
#include "games/vornkel2/vornkel2_rules.h"
#include "games/vornkel2/vornkel2_run_test_util.h"
#include "os/os_sys.h"
#include "tests/jx_harness.h"
#include "tests/jx_test_util.h"

namespace {

namespace h = jx_harness;
using vornkel2::player;
using vornkel2::state;

const char* const kScript = "vornkel2/level1_keys.script";
const char* const kLavaScript = "vornkel2/level1_lava.script";
const char* const kFolder = "level1";
enum { KEY_F9 = 67 };
const uint32_t kExitCommand = 40005;
// Level 1's lava pool: one cell of 40.
const double kLavaX = 500, kLavaZ = 900;

bool on_lava() { return std::fabs(player().x - kLavaX) < 20 && std::fabs(player().z - kLavaZ) < 20; }
bool restart_menu_up() { return state().menus.current == vornkel2::MENU_RESTART && vornkel2::menu_shown(); }

// What the ticks showed.
struct Seen {
  int hits = 0;              // lives lost (not the last)
  int lava_hits = 0;         // lives lost on the lava, the last too
  int lowest_lives = 3;
  int jumps = 0;             // ticks a jump started
  int keys_left = -1;        // when the level was won
  uint32_t won_at = 0;       // tick the level was won
  uint32_t briefing2_at = 0; // ms level 2's briefing came up
  uint32_t dead_at = 0;      // tick the dead flag came up
  uint32_t restart_menu_at = 0;  // tick the Restart menu came up
  int restart_menu_opened = 0;   // times it came up
  uint32_t restarted_at = 0;     // ms level 1's briefing came up again
  int lives_restarted = 0;       // the player's lives then
  std::string ini;           // the settings file as the briefing came up
};
Seen g_seen;
std::function<void()> g_after_tick;
void (*g_tick)() = nullptr;
bool g_menu_was_up = false;
bool g_level1_seen = false;  // level 1 played (before its briefing comes again)

void seen_tick() {
  const int lives = player().lives;
  const bool level1 = state().current_level == 1 && state().game_active && !state().briefing;
  const bool jumping = player().jumping, lava = on_lava();
  g_tick();
  if (level1 && player().lives < lives && player().lives > 0) g_seen.hits++;
  if (level1 && player().lives < lives && lava) g_seen.lava_hits++;
  if (level1) g_seen.lowest_lives = std::min(g_seen.lowest_lives, int(player().lives));
  if (level1 && player().jumping && !jumping) g_seen.jumps++;
  if (level1 && player().won && !g_seen.won_at) {
    g_seen.won_at = jxframe::ticks_run();
    g_seen.keys_left = player().keys_left;
  }
  if (level1 && player().dead && !g_seen.dead_at) g_seen.dead_at = jxframe::ticks_run();
  g_level1_seen = g_level1_seen || level1;
  // The menu opens after a pass: seen by the next pass's first tick.
  const bool menu = restart_menu_up();
  if (menu && !g_menu_was_up) {
    g_seen.restart_menu_opened++;
    if (!g_seen.restart_menu_at) g_seen.restart_menu_at = jxframe::ticks_run();
  }
  g_menu_was_up = menu;
  if (g_seen.restart_menu_at && !g_seen.restarted_at && state().current_level == 1 && state().briefing) {
    g_seen.restarted_at = os_tick_count();
    g_seen.lives_restarted = player().lives;
  }
  if (!g_seen.briefing2_at && state().current_level == 2 && state().briefing) {
    g_seen.briefing2_at = os_tick_count();
    g_seen.ini = jx_test::read_file("VORNKEL2.INI");
  }
  if (g_after_tick) g_after_tick();
}

h::Result run(const h::Script& script) {
  g_seen = Seen{};
  g_menu_was_up = g_level1_seen = false;
  return v2_run::run(
      kFolder, script,
      [](jxframe::Hooks& hooks) {
        g_tick = hooks.tick;
        hooks.tick = seen_tick;
      },
      [] {
        // Only mission 1 open, so winning it opens mission 2.
        jx_test::write_file("VORNKEL2.INI", jx_test::read_file("VORNKEL2.INI") + "Last_Avaliable_Mission=1\r\n");
      });
}

h::Script read_script(const char* name) {
  std::ifstream in(jx_test::fixture(name));
  EXPECT_TRUE(in) << name;
  h::Script s;
  std::string line;
  int lines = 0;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') s.line(line), lines++;
  EXPECT_GT(lines, 20) << name;
  return s;
}

// Play, the character, mission 1 (loading, its briefing), Space into level 1.
h::Script into_level1() {
  h::Script s;
  s.press(300, h::KEY_SPACE).press(700, h::KEY_ENTER).press(1100, h::KEY_ENTER).press(1500, h::KEY_ENTER);
  s.press(2900, h::KEY_SPACE);
  return s;
}

TEST(V2Level1, TheScriptTakesEveryKeyIsHitOnceWinsIntoLevel2sBriefing) {
  const h::Script s = read_script(kScript);
  const h::Result first = run(s);
  const Seen seen = g_seen;
  EXPECT_EQ(first.exit_code, 0);
  EXPECT_TRUE(first.boxes.empty()) << (first.boxes.empty() ? "" : h::box_texts(first).front());
  EXPECT_FALSE(jx_test::file_exists(std::string(kFolder) + "/error.txt"));
  EXPECT_GE(seen.jumps, 1);
  EXPECT_EQ(seen.hits, 1);
  ASSERT_NE(seen.won_at, 0u);
  EXPECT_EQ(seen.keys_left, 0);
  ASSERT_NE(seen.briefing2_at, 0u);
  // Written at once: the settings file has it while the briefing is up.
  EXPECT_NE(seen.ini.find("Last_Avaliable_Mission=2\r\n"), std::string::npos) << seen.ini;
  EXPECT_TRUE(lsh_test::snapshot_matches(kFolder, "vornkel2/briefing_level2.tga"));
  // A second run: the same trace, tick by tick.
  const h::Result second = run(s);
  EXPECT_EQ(g_seen.won_at, seen.won_at);
  ASSERT_GT(first.trace.size(), 1000u);
  EXPECT_EQ(first.trace, second.trace);
}

// Three lives lost on the lava, the dying, the Restart menu once (Down, Up,
// Enter on its Restart line), level 1's briefing again with three lives.
TEST(V2Level1, ThreeLivesLostOnLavaThenTheRestartMenuLoadsLevel1Again) {
  const h::Result r = run(read_script(kLavaScript));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.boxes.empty()) << (r.boxes.empty() ? "" : h::box_texts(r).front());
  EXPECT_FALSE(jx_test::file_exists(std::string(kFolder) + "/error.txt"));
  EXPECT_EQ(g_seen.lava_hits, 3);
  EXPECT_EQ(g_seen.lowest_lives, 0);  // a dead player on the lava loses nothing more
  ASSERT_NE(g_seen.dead_at, 0u);
  ASSERT_NE(g_seen.restart_menu_at, 0u);
  EXPECT_GE(g_seen.restart_menu_at, g_seen.dead_at);
  EXPECT_EQ(g_seen.restart_menu_opened, 1);
  ASSERT_NE(g_seen.restarted_at, 0u);
  EXPECT_EQ(g_seen.lives_restarted, 3);
}

// ---- The steering aid ----

enum { K_LEFT, K_RIGHT, K_UP, K_DOWN, K_JUMP, K_COUNT };
const int kScan[K_COUNT] = {h::KEY_LEFT, h::KEY_RIGHT, h::KEY_UP, h::KEY_DOWN, h::KEY_SPACE};

struct Target {
  double x, z;
  int32_t key;  // the key object to take, -1 a place
};

struct Steer {
  bool lava = false;  // stand on the lava, then restart from the Restart menu
  bool held[K_COUNT] = {};
  lsh_test::KeyLog keys;
  std::vector<Target> targets;
  size_t next = 0;
  std::vector<std::pair<double, double>> trail;
  int jump_hold = 0, ticks = 0;
  bool chose_restart = false, ended = false;
};
Steer g_steer;

gen_obj_object object(int32_t n) {
  gen_obj_object o{};
  gen_obj_get(__FILE__, __LINE__, n, &o);
  return o;
}

void push_key(int scan, uint32_t at, bool down) { g_steer.keys.key(scan, at, down); }
void push_press(int scan, uint32_t at) { g_steer.keys.press(scan, at); }
void push_exit(uint32_t at) {
  g_steer.keys.command(kExitCommand, at);
  g_steer.ended = true;
}

void press_keys(uint8_t bits) {
  const uint32_t at = os_tick_count() + 5;
  for (int k = 0; k < K_COUNT; ++k) {
    const bool want = bits & (1 << k);
    if (want == g_steer.held[k]) continue;
    g_steer.held[k] = want;
    push_key(kScan[k], at, want);
  }
}

void find_targets() {
  if (g_steer.lava) {
    g_steer.targets = {{kLavaX, kLavaZ, -1}};
    return;
  }
  std::vector<int32_t> keys;
  for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next())
    if (object(n).type == 299) keys.push_back(n);
  auto key_at = [&](double x, double z) {
    for (int32_t n : keys)
      if (std::fabs(object(n).x - x) < 1 && std::fabs(object(n).z - z) < 1) return n;
    return -1;
  };
  // The lava cell first (one hit), the three keys, then the goal.
  g_steer.targets = {{kLavaX, kLavaZ, -1},
                     {640, 560, key_at(640, 560)},
                     {360, 760, key_at(360, 760)},
                     {920, 760, key_at(920, 760)},
                     {640, 240, -1}};
}

// Outside level 1's play: level 2's briefing ends the first script (a
// snapshot, then the exit); the Restart menu and level 1's briefing after it
// the second.
void steer_outside() {
  Steer& st = g_steer;
  press_keys(0);
  const uint32_t now = os_tick_count();
  if (!st.lava && state().current_level == 2 && state().briefing) {
    push_press(KEY_F9, now + 300);
    push_exit(now + 700);
  } else if (st.lava && !st.chose_restart && restart_menu_up()) {
    push_press(h::KEY_DOWN, now + 300);
    push_press(h::KEY_UP, now + 600);
    push_press(h::KEY_ENTER, now + 900);
    st.chose_restart = true;
  } else if (st.lava && st.chose_restart && state().current_level == 1 && state().briefing) {
    push_exit(now + 500);
  }
}

void steer_tick() {
  Steer& st = g_steer;
  const bool level1 = state().current_level == 1 && state().game_active && !state().briefing &&
                      !vornkel2::menu_shown();
  if (st.ended) return;
  if (!level1 || player().won || player().dying_timer > 0 || player().dead) {
    steer_outside();
    return;
  }
  if (st.targets.empty()) find_targets();
  st.ticks++;
  const Target& target = st.targets[st.next];
  const double dx = target.x - player().x, dz = target.z - player().z;
  const bool reached = target.key >= 0 ? object(target.key).x == -100000.0 : std::hypot(dx, dz) < 8.0;
  if (reached && st.next + 1 < st.targets.size()) {
    st.next++;
    return;
  }
  if (reached && st.lava) {  // stand on it
    press_keys(0);
    return;
  }
  // Of the walks the arrows give (each turns the heading a little too), the
  // one nearest the bearing.
  const float bearing = float(std::atan2(dx, -dz));
  const float hd = player().heading, q = 0.7854f, e = 0.3927f;
  const float back = player().backwards ? e : -e;
  const struct {
    uint8_t bits;
    float walk;
  } choices[] = {{4, hd},         {4 | 2, hd + q},       {4 | 1, hd - q},           {2, hd + 2 * q},
                 {1, hd - 2 * q}, {8, hd + 4 * q + back}, {8 | 2, hd + 4 * q - e - q}, {8 | 1, hd + 4 * q + e + q}};
  uint8_t bits = 4;
  float best = 10.0f;
  for (const auto& c : choices) {
    const float off = std::fabs(std::remainder(bearing - c.walk, 6.2831853f));
    if (off < best) {
      best = off;
      bits = c.bits;
    }
  }
  // A jump when the last 40 ticks went nowhere, and one early on to show it.
  st.trail.push_back({player().x, player().z});
  if (st.trail.size() > 40) {
    const auto& then = st.trail[st.trail.size() - 41];
    if (std::hypot(player().x - then.first, player().z - then.second) < 8.0 && st.jump_hold == 0) st.jump_hold = 12;
  }
  if (st.ticks == 30) st.jump_hold = 12;
  if (st.jump_hold > 0) {
    if (st.jump_hold > 6) bits |= 16;
    st.jump_hold--;
  }
  press_keys(bits);
}

void steer(bool lava, const char* script, const char* what) {
  g_steer = Steer{};
  g_steer.lava = lava;
  g_after_tick = steer_tick;
  h::Script s = into_level1();
  s.close(120000);
  const h::Result r = run(s);
  g_after_tick = nullptr;
  ASSERT_TRUE(g_steer.ended) << "stuck before target " << g_steer.next << " at " << player().x << ", "
                             << player().z;
  EXPECT_EQ(r.exit_code, 0);
  std::string text = std::string("# VORNKEL2's level 1 played by keys: the menus into mission 1, ") + what + ",\n" +
                     "# written by: vornkel2_tests --gtest_also_run_disabled_tests "
                     "--gtest_filter='V2Level1.DISABLED_Steer*'\n";
  text += into_level1().text();
  text += g_steer.keys.text();
  jx_test::write_file(jx_test::fixture(script), text);
}

TEST(V2Level1, DISABLED_SteerLevel1) {
  steer(false, kScript, "level 1 to its goal, level 2's briefing");
  EXPECT_NE(g_seen.won_at, 0u);
}

TEST(V2Level1, DISABLED_SteerLevel1OntoLava) {
  steer(true, kLavaScript, "onto the lava until the Restart menu, Restart, level 1's briefing");
  EXPECT_NE(g_seen.restarted_at, 0u);
}

}  // namespace
