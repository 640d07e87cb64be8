// Sample level 1 played whole, in-process through the program frame, by a
// script of keys on the virtual clock: Play, the character, mission 1, its
// briefing, Space into level 1; the keys walk, jump, take every key, are hit
// once and reach the goal; the victory ticks run out into level 2's briefing
// (golden, read back as F9 writes it) and Last_Avaliable_Mission is written at
// once. Two runs of the script give identical traces.
//
// The script comes from a steering aid (DISABLED_, run by hand): it steers the
// player from the game's own state after each tick (bearing to the next
// target, walk, jump where stuck) by pressing keys 5 ms ahead as script
// events. The game is deterministic, so the keys alone replay it. Re-run the
// aid when the rules, the frame or level 1 change:
//   vornkel2_tests --gtest_also_run_disabled_tests --gtest_filter=V2Level1.DISABLED_SteerLevel1
#include <gtest/gtest.h>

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
#include "os/os_test.h"
#include "tests/jx_harness.h"
#include "tests/jx_test_util.h"

namespace {

namespace h = jx_harness;
using vornkel2::player;
using vornkel2::state;

const char* const kScript = "vornkel2/level1_keys.script";
const char* const kFolder = "level1";
enum { KEY_F9 = 67 };
const uint32_t kExitCommand = 40005;

// What the ticks showed.
struct Seen {
  int hits = 0;              // lives lost
  int jumps = 0;             // ticks a jump started
  int keys_left = -1;        // when the level was won
  uint32_t won_at = 0;       // tick the level was won
  uint32_t briefing2_at = 0; // ms level 2's briefing came up
  std::string ini;           // the settings file as the briefing came up
};
Seen g_seen;
std::function<void()> g_after_tick;
void (*g_tick)() = nullptr;

void seen_tick() {
  const int lives = player().lives;
  const bool level1 = state().current_level == 1 && state().game_active && !state().briefing;
  const bool jumping = player().jumping;
  g_tick();
  if (level1 && player().lives < lives && player().lives > 0) g_seen.hits++;
  if (level1 && player().jumping && !jumping) g_seen.jumps++;
  if (level1 && player().won && !g_seen.won_at) {
    g_seen.won_at = jxframe::ticks_run();
    g_seen.keys_left = player().keys_left;
  }
  if (!g_seen.briefing2_at && state().current_level == 2 && state().briefing) {
    g_seen.briefing2_at = os_tick_count();
    g_seen.ini = jx_test::read_file("VORNKEL2.INI");
  }
  if (g_after_tick) g_after_tick();
}

h::Result run(const h::Script& script) {
  g_seen = Seen{};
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

// Play, the character, mission 1 (loading, its briefing), Space into level 1.
h::Script into_level1() {
  h::Script s;
  s.press(300, h::KEY_SPACE).press(700, h::KEY_ENTER).press(1100, h::KEY_ENTER).press(1500, h::KEY_ENTER);
  s.press(2900, h::KEY_SPACE);
  return s;
}

TEST(V2Level1, TheScriptTakesEveryKeyIsHitOnceWinsIntoLevel2sBriefing) {
  std::ifstream in(jx_test::fixture(kScript));
  ASSERT_TRUE(in) << kScript;
  h::Script s;
  std::string line;
  int lines = 0;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') s.line(line), lines++;
  ASSERT_GT(lines, 50);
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

// ---- The steering aid ----

enum { K_LEFT, K_RIGHT, K_UP, K_DOWN, K_JUMP, K_COUNT };
const int kScan[K_COUNT] = {h::KEY_LEFT, h::KEY_RIGHT, h::KEY_UP, h::KEY_DOWN, h::KEY_SPACE};

struct Target {
  double x, z;
  int32_t key;  // the key object to take, -1 a place
};

struct Steer {
  bool held[K_COUNT] = {};
  std::vector<std::string> lines;
  std::vector<Target> targets;
  size_t next = 0;
  std::vector<std::pair<double, double>> trail;
  int jump_hold = 0, ticks = 0;
  bool ended = false;
};
Steer g_steer;

gen_obj_object object(int32_t n) {
  gen_obj_object o{};
  gen_obj_get(__FILE__, __LINE__, n, &o);
  return o;
}

void push(const OS_SCRIPT_EVENT& e, uint32_t at, const std::string& line) {
  os_script_push(at, &e);
  g_steer.lines.push_back(line.substr(0, line.size() - 1));
}

void press_keys(uint8_t bits) {
  const uint32_t at = os_tick_count() + 5;
  for (int k = 0; k < K_COUNT; ++k) {
    const bool want = bits & (1 << k);
    if (want == g_steer.held[k]) continue;
    OS_SCRIPT_EVENT e{};
    e.kind = OS_SE_KEY;
    e.code = kScan[k];
    e.down = want ? 1 : 0;
    g_steer.held[k] = want;
    push(e, at, h::Script().key(at, kScan[k], want).text());
  }
}

void find_targets() {
  std::vector<int32_t> keys;
  for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next())
    if (object(n).type == 299) keys.push_back(n);
  auto key_at = [&](double x, double z) {
    for (int32_t n : keys)
      if (std::fabs(object(n).x - x) < 1 && std::fabs(object(n).z - z) < 1) return n;
    return -1;
  };
  // The lava cell first (one hit), the three keys, then the goal.
  g_steer.targets = {{500, 900, -1},
                     {640, 560, key_at(640, 560)},
                     {360, 760, key_at(360, 760)},
                     {920, 760, key_at(920, 760)},
                     {640, 240, -1}};
}

void steer_tick() {
  Steer& st = g_steer;
  const bool level1 = state().current_level == 1 && state().game_active && !state().briefing &&
                      !vornkel2::menu_shown();
  if (st.ended) return;
  if (!level1 || player().won) {
    press_keys(0);
    if (player().won || state().current_level == 2) {
      // Level 2's briefing: a snapshot, then the program ends.
      if (state().current_level == 2 && state().briefing) {
        const uint32_t now = os_tick_count();
        OS_SCRIPT_EVENT e{};
        e.kind = OS_SE_KEY;
        e.code = KEY_F9;
        e.down = 1;
        push(e, now + 300, h::Script().key(now + 300, KEY_F9, true).text());
        e.down = 0;
        push(e, now + 320, h::Script().key(now + 320, KEY_F9, false).text());
        e = OS_SCRIPT_EVENT{};
        e.kind = OS_SE_COMMAND;
        e.code = int32_t(kExitCommand);
        push(e, now + 700, h::Script().command(now + 700, kExitCommand).text());
        st.ended = true;
      }
    }
    return;
  }
  if (st.targets.empty()) find_targets();
  st.ticks++;
  const Target& target = st.targets[st.next];
  const double dx = target.x - player().x, dz = target.z - player().z;
  if (st.next + 1 < st.targets.size() &&
      (target.key >= 0 ? object(target.key).x == -100000.0 : std::hypot(dx, dz) < 8.0)) {
    st.next++;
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

TEST(V2Level1, DISABLED_SteerLevel1) {
  g_steer = Steer{};
  g_after_tick = steer_tick;
  h::Script s = into_level1();
  s.close(120000);
  const h::Result r = run(s);
  g_after_tick = nullptr;
  ASSERT_NE(g_seen.won_at, 0u) << "stuck before target " << g_steer.next << " at " << player().x << ", "
                                << player().z;
  ASSERT_TRUE(g_steer.ended);
  EXPECT_EQ(r.exit_code, 0);
  std::string text =
      "# VORNKEL2's level 1 played whole by keys: the menus into mission 1, level 1 to its goal, level 2's briefing,\n"
      "# written by: vornkel2_tests --gtest_also_run_disabled_tests --gtest_filter=V2Level1.DISABLED_SteerLevel1\n";
  text += into_level1().text();
  for (const std::string& l : g_steer.lines) text += l + "\n";
  jx_test::write_file(jx_test::fixture(kScript), text);
}

}  // namespace
