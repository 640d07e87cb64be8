// Sample level 1 played by keys: the steering aid (DISABLED_, run by hand)
// drives the player from the game's own state (bearing to the next target,
// walk, jump where blocked) and writes the keys it pressed as a key script;
// the other test plays only that script. Re-run the aid when the rules or
// level 1 change:
//   vornkel2_tests --gtest_also_run_disabled_tests --gtest_filter=V2Steer.DISABLED_SteerLevel1
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "games/vornkel2/vornkel2_rules_test_util.h"

namespace {

using vornkel2::player;
using vornkel2::state;

const char* const kScript = "vornkel2/level1_keys.script";
// The script's keys: the player's key bits and their DirectInput scan codes.
const struct {
  int bit, scan, vector;
} kKeys[] = {{1, 203, vornkel2::SCAN_LEFT},
             {2, 205, vornkel2::SCAN_RIGHT},
             {4, 200, vornkel2::SCAN_UP},
             {8, 208, vornkel2::SCAN_DOWN},
             {16, 57, vornkel2::SCAN_SPACE}};

class V2Steer : public V2Test {
 protected:
  void start() {
    define(1, mk::v2_def_path(1), mk::v2_map_path(1));
    define(2, mk::v2_def_path(2), mk::v2_map_path(2), 1);
    jx_rand_seed(1);
    state().current_level = 1;
    vornkel2::start_game();
    state().briefing = 0;  // Space leaves the briefing
    vornkel2::set_game_active();
  }
  static void press(uint8_t bits) {
    for (const auto& k : kKeys) gen_keyb_set(k.vector, (bits & k.bit) ? 1 : 0);
  }
  static void step(uint8_t bits) {
    press(bits);
    vornkel2::player_update();
    vornkel2::particles_update();
  }
};

// Key bits a tick from the script: events at t ms apply from tick t / 10.
std::vector<uint8_t> read_script(const std::string& path) {
  std::ifstream in(path);
  std::vector<uint8_t> ticks;
  uint8_t held = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    unsigned ms = 0;
    std::string what, state_word;
    int scan = 0;
    words >> ms >> what >> scan >> state_word;
    if (what != "key") continue;
    while (ticks.size() < ms / 10) ticks.push_back(held);
    for (const auto& k : kKeys)
      if (k.scan == scan) held = uint8_t(state_word == "down" ? held | k.bit : held & ~k.bit);
  }
  ticks.push_back(held);
  return ticks;
}

TEST_F(V2Steer, DISABLED_SteerLevel1) {
  start();
  // The lava cell first (one hit), the three keys, then the goal.
  struct Target {
    double x, z;
    int key;  // the key object to take, -1 a place
  };
  std::vector<int32_t> keys;
  for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next())
    if (object(n).type == 299) keys.push_back(n);
  auto key_at = [&](double x, double z) {
    for (int32_t n : keys)
      if (std::fabs(object(n).x - x) < 1 && std::fabs(object(n).z - z) < 1) return int(n);
    return -1;
  };
  const std::vector<Target> targets = {{500, 900, -1},
                                       {640, 560, key_at(640, 560)},
                                       {360, 760, key_at(360, 760)},
                                       {920, 760, key_at(920, 760)},
                                       {640, 240, -1}};
  size_t next = 0;
  std::vector<uint8_t> pressed;
  std::vector<std::pair<double, double>> trail;
  int jump_hold = 0;
  for (int t = 0; t < 8000 && !player().won; t++) {
    const Target& target = targets[next];
    const double dx = target.x - player().x, dz = target.z - player().z;
    if (next + 1 < targets.size() &&
        (target.key >= 0 ? object(target.key).x == -100000.0 : std::hypot(dx, dz) < 8.0)) {
      next++;
      continue;
    }
    // Of the walks the arrows give (each turns the heading a little too), the
    // one nearest the bearing.
    const float bearing = float(std::atan2(dx, -dz));
    const float h = player().heading, q = 0.7854f, e = 0.3927f;
    const float back = player().backwards ? e : -e;
    const struct {
      uint8_t bits;
      float walk;
    } choices[] = {{4, h},          {4 | 2, h + q},         {4 | 1, h - q},         {2, h + 2 * q},
                   {1, h - 2 * q},  {8, h + 4 * q + back},  {8 | 2, h + 4 * q - e - q}, {8 | 1, h + 4 * q + e + q}};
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
    trail.push_back({player().x, player().z});
    if (trail.size() > 40) {
      const auto& then = trail[trail.size() - 41];
      if (std::hypot(player().x - then.first, player().z - then.second) < 8.0 && jump_hold == 0) jump_hold = 6;
    }
    if (t == 30) jump_hold = 6;
    if (jump_hold > 0) {
      if (jump_hold > 3) bits |= 16;
      jump_hold--;
    }
    pressed.push_back(bits);
    step(bits);
  }
  ASSERT_EQ(player().won, 1) << "stuck before target " << next << " at " << player().x << ", " << player().z
                             << " lives " << player().lives << " heading " << player().heading;
  // A second's rest, then the script ends with every key up.
  for (int i = 0; i < 100; i++) pressed.push_back(0);
  std::string text =
      "# VORNKEL2's level 1 played by keys from its first tick (0 ms: the tick after Space left the briefing),\n"
      "# written by: vornkel2_tests --gtest_also_run_disabled_tests --gtest_filter=V2Steer.DISABLED_SteerLevel1\n";
  uint8_t held = 0;
  for (size_t i = 0; i < pressed.size(); i++) {
    for (const auto& k : kKeys) {
      const bool now = pressed[i] & k.bit, before = held & k.bit;
      if (now != before)
        text += std::to_string(i * 10) + " key " + std::to_string(k.scan) + (now ? " down\n" : " up\n");
    }
    held = pressed[i];
  }
  jx_test::write_file(jx_test::fixture(kScript), text);
}

TEST_F(V2Steer, TheLevel1ScriptTakesEveryKeyIsHitOnceAndWins) {
  const std::vector<uint8_t> script = read_script(jx_test::fixture(kScript));
  ASSERT_GT(script.size(), 100u);
  start();
  v2_test::log().sounds.clear();
  for (uint8_t bits : script) step(bits);
  EXPECT_GE(sounds(vornkel2::SND_JUMP), 1);
  EXPECT_EQ(sounds(vornkel2::SND_KEY_FOUND), 2);
  EXPECT_EQ(sounds(vornkel2::SND_LAST_KEY), 1);
  EXPECT_EQ(sounds(vornkel2::SND_PLAYER_HIT), 1);
  EXPECT_EQ(player().lives, 2);
  EXPECT_EQ(player().keys_left, 0);
  ASSERT_EQ(player().won, 1);
  EXPECT_EQ(sounds(vornkel2::SND_LEVEL_WON), 1);
  // The victory ticks run out, then level 2 loads into its briefing.
  for (int i = 0; i < 700 && player().victory_timer > 0; i++) step(0);
  v2_test::log().calls.clear();
  vornkel2::next_level();
  EXPECT_EQ(state().current_level, 2);
  EXPECT_EQ(state().briefing, 1);
  EXPECT_EQ(v2_test::log().calls,
            (std::vector<std::string>{"write_preferences 3", "attract 0", "main_menu 0", "screen 1", "screen 12",
                                      "screen 12"}));
  EXPECT_EQ(errors(), "");
}

}  // namespace
