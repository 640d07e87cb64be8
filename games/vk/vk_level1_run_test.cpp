// Sample level 1 played in the whole program, headless and in-process, by
// key scripts alone on the virtual clock (the seed follows from the moment
// Play is pressed, so the keys replay the run exactly).
//
// level1_keys.script walks with left and with right Ctrl, turns, touches a dead
// tree's thorns, takes a coin, a small coin, energy and the boots, aims
// with the weapon drawn at the eye (F9's frame against its golden), pauses
// with P; the first mission begins 10 s in, its bee is shot down and its
// save point plays the victory and opens the Saved Games menu in save mode.
//
// level1_day_night.script (the sky on) plays 38,000 ticks: the player made
// invulnerable, the first mission's bee left alone through a day and a night
// (F9 in each); the Play moment was picked so that the seed brings rain with
// the second turn; the bee comes down in it, the second mission's bees are
// made as VORNs, then its skeletons and snake; a stump and a grave shot from
// afar until their owl and ghost come.
//
// The scripts come from the steering aid below (DISABLED_, run by hand): after
// each tick it reads the player record, the level's objects and the enemy
// table and presses keys 5 ms ahead (walk to the next target, turn, aim at an
// enemy with the shot's fall allowed for, fire). Re-run it when the rules,
// the frame or the sample data change:
//   vk_tests --gtest_also_run_disabled_tests --gtest_filter='VkLevel1.DISABLED_Steer*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine3d/gen_obj.h"
#include "games/landshell/lsh_test_util.h"
#include "games/vk/vk.h"
#include "games/vk/vk_enemy.h"
#include "games/vk/vk_level.h"
#include "games/vk/vk_particle.h"
#include "games/vk/vk_player.h"
#include "games/vk/vk_run_test_util.h"
#include "games/vk/vk_timed.h"
#include "os/os_sys.h"
#include "platform/input/jx_input.h"
#include "tests/jx_harness.h"
#include "tests/jx_test_util.h"

namespace {

namespace h = jx_harness;
using vk::state;

enum { KEY_F9 = 67 };
const uint32_t kExitCommand = 40005;
// The walk (bit 32) in play: left Ctrl, and right Ctrl as button 1.
const int kLeftCtrl = 29, kRightCtrl = 157;
const char* const kKeysScript = "vk/level1_keys.script";
const char* const kDayNightScript = "vk/level1_day_night.script";

vk::Player& player() { return state().player; }

gen_obj_object object(int32_t n) {
  gen_obj_object o{};
  gen_obj_get(n, &o);
  return o;
}

bool in_play() {
  const vk::State& s = state();
  return s.level_loaded && s.game_active && !s.briefing && !s.playback && !vk::menu_shown();
}

bool save_menu_up() { return vk::menu_shown() && state().menus.current == vk::MENU_SAVED_GAMES; }

// ---- What the ticks showed ----

struct Seen {
  uint32_t play_start = 0;  // the first tick of play
  uint32_t ticks = 0;       // ticks of play (paused ones too)
  int pickups[200] = {};    // objects taken, by type
  int thorn_hits = 0;
  float energy_after_hit = -1;
  int walk_left_ctrl = 0, walk_right_ctrl = 0;  // steps begun with either key held
  bool turned = false;
  std::vector<std::vector<uint8_t>> paused;  // the stored record at each paused tick
  uint32_t mission_message_at = 0;           // tick of play message 6 came up
  int32_t mission_message_number = 0;
  uint32_t bee_shown_at = 0;
  uint32_t mission_complete_at = 0;
  std::string mission_score_text;
  bool finished_message = false;  // message 8 as the mission ended
  std::string music_at_complete;
  bool victory = false;
  bool save_menu = false;
  int32_t save_mode = 0;
  vk::Player end{};  // the record at the last tick of play
  int32_t coins_at_start = -1;
  uint32_t seed = 0;  // the level's
  uint32_t night_ms = 0;  // the clock as night fell
  float energy_after_potion = -1;
  float max_speed_bonus = 0, fast_unit = 0;
  int32_t bee_points = -1;
  int32_t enemy_points = 0;  // the value 2 of every enemy shot down
  int32_t alive_points[vk::ENEMY_SLOTS] = {};
  int enemies_down = 0;
  int shown_types[9] = {};  // enemies shown up, by kind
  uint32_t night_at = 0, day_again_at = 0, rain_at = 0, snake_at = 0;
  int rain_particles = 0;  // most type-210 particles at once
  bool rain_sound = false;
  std::vector<std::pair<uint32_t, int32_t>> made;  // (tick, kind) of each enemy made
  std::vector<uint32_t> mission_at;  // ticks each mission began
  std::vector<std::string> score_texts;  // every score message shown, in order
  std::string last_texts[vk::SCORE_MESSAGES];
};
Seen g_seen;
std::vector<int32_t> g_tracked;  // objects of the pick-up and hurt types at the first tick
std::function<void()> g_after_tick;
void (*g_tick)() = nullptr;

bool tracked_type(int t) { return (t >= 190 && t <= 195) || t == 158 || t == 159; }

uint32_t g_tick_no = 0;  // ticks of the run so far, this one counted

bool near_type(int type, float reach) {
  const vk::Player& p = player();
  for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next()) {
    const gen_obj_object o = object(n);
    if (o.type == type && std::hypot(float(o.x) - p.x, float(o.z) - p.z) < reach) return true;
  }
  return false;
}

void watch_tick() {
  g_tick_no++;
  const bool was_play = in_play();
  const vk::Player before = player();
  const bool left_ctrl = jx_input_get_key(29), right_ctrl = jx_input_get_key(157);
  g_tick();
  Seen& s = g_seen;
  const vk::Player& p = player();
  if (!s.play_start && in_play()) {
    s.play_start = g_tick_no;
    s.coins_at_start = p.coins_left;
    s.seed = vk::level().seed;
    for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next())
      if (tracked_type(object(n).type)) g_tracked.push_back(n);
  }
  if (s.play_start && save_menu_up() && !s.save_menu) {
    s.save_menu = true;
    s.save_mode = state().save_mode;
  }
  if (!was_play || !s.play_start) {
    if (g_after_tick) g_after_tick();
    return;
  }
  s.ticks = g_tick_no - s.play_start;
  if (state().pause) {
    std::vector<uint8_t> b(vk::PLAYER_RECORD_SIZE);
    vk::player_record_write(p, b.data());
    s.paused.push_back(b);
  }
  for (int32_t& n : g_tracked) {
    if (n < 0) continue;
    const gen_obj_object o = object(n);
    if (o.x < -900000) {
      s.pickups[o.type]++;
      if (o.type == 191 && s.energy_after_potion < 0) s.energy_after_potion = p.energy;
      n = -1;
    }
  }
  if (p.energy < before.energy && near_type(159, 80)) {
    s.thorn_hits++;
    if (s.energy_after_hit < 0) s.energy_after_hit = p.energy;
  }
  if (before.action == vk::ACTION_NONE && p.action == vk::ACTION_STEP) {
    s.walk_left_ctrl += left_ctrl && !right_ctrl;
    s.walk_right_ctrl += right_ctrl && !left_ctrl;
  }
  if (p.turn_rate != 0) s.turned = true;
  if (p.speed_bonus > s.max_speed_bonus) s.max_speed_bonus = p.speed_bonus;
  if (p.speed_bonus > 0 && p.walking_speed > 0) s.fast_unit = p.walking_speed;
  const vk::MessageTables& m = vk::message_tables();
  if (!s.mission_message_at && m.timed[vk::MSG_MISSION].display > 0) {
    s.mission_message_at = s.ticks;
    s.mission_message_number = vk::message_value(vk::MSG_MISSION).number;
  }
  for (int i = 0; i < vk::ENEMY_SLOTS; ++i) {
    const vk::Enemy& e = vk::enemies()[i];
    if (e.in_use && e.delay < 0) {
      s.alive_points[i] = int32_t(object(e.object).skill[1]);
    } else if (s.alive_points[i] >= 0 && !e.in_use && s.alive_points[i] != 0) {
      s.enemy_points += s.alive_points[i];
      s.enemies_down++;
      s.alive_points[i] = 0;
    }
  }
  static bool was_shown[vk::ENEMY_SLOTS], was_used[vk::ENEMY_SLOTS];
  if (s.ticks == 1)
    for (int i = 0; i < vk::ENEMY_SLOTS; ++i) was_shown[i] = was_used[i] = false;
  for (int i = 0; i < vk::ENEMY_SLOTS; ++i) {
    const vk::Enemy& e = vk::enemies()[i];
    if (e.in_use && !was_used[i]) s.made.push_back({s.ticks, e.type});
    if (e.in_use && e.delay < 0 && !was_shown[i] && e.type >= 1 && e.type <= 8) {
      s.shown_types[e.type]++;
      if (e.type == vk::ENEMY_SNAKE && !s.snake_at) s.snake_at = s.ticks;
    }
    was_used[i] = e.in_use, was_shown[i] = e.in_use && e.delay < 0;
  }
  if (p.mission_number != before.mission_number) s.mission_at.push_back(s.ticks);
  if (p.night && !s.night_at) s.night_at = s.ticks, s.night_ms = os_tick_count();
  if (!p.night && s.night_at && !s.day_again_at) s.day_again_at = s.ticks;
  if (p.raining && !s.rain_at) s.rain_at = s.ticks;
  if (p.raining) {
    int n = 0;
    const landshell::ParticlePool& pool = vk::particles();
    for (const landshell::Particle& q : pool.slots) n += q.in_use && object(q.object).type == 210;
    s.rain_particles = std::max(s.rain_particles, n);
    s.rain_sound = s.rain_sound || vk::app_sound_is_playing(9);
  }
  for (int i = 0; i < vk::ENEMY_SLOTS && !s.bee_shown_at; ++i) {
    const vk::Enemy& e = vk::enemies()[i];
    if (e.in_use && e.type == vk::ENEMY_BEE && e.delay < 0) {
      s.bee_shown_at = s.ticks;
      s.bee_points = int32_t(object(e.object).skill[1]);
    }
  }
  if (!before.mission_complete && p.mission_complete && !s.mission_complete_at) {
    s.mission_complete_at = s.ticks;
    s.finished_message = m.timed[vk::MSG_LEVEL_FINISHED].display > 0;
    s.music_at_complete = vk::app_music_name();
  }
  if (p.action == vk::ACTION_VICTORY) s.victory = true;
  for (int i = 0; i < vk::SCORE_MESSAGES; ++i) {
    const std::string t = vk::score_message_text(i);
    if (!t.empty() && t != s.last_texts[i]) s.score_texts.push_back(t);
    s.last_texts[i] = t;
  }
  s.end = p;
  if (g_after_tick) g_after_tick();
}

// `sky`: the Sky preference on, as the settings file gives it.
h::Result run(const std::string& folder, const h::Script& script, bool sky = false) {
  g_seen = Seen{};
  g_tracked.clear();
  g_tick_no = 0;
  return vk_run::run(
      folder, script,
      [](jxframe::Hooks& hooks) {
        g_tick = hooks.tick;
        hooks.tick = watch_tick;
      },
      [sky] {
        if (sky) jx_test::write_file("VK.INI", jx_test::read_file("VK.INI") + "[Preferences]\r\nSky=1\r\n");
      });
}

h::Script read_script(const char* name) {
  std::ifstream in(jx_test::fixture(name));
  EXPECT_TRUE(in) << name;
  h::Script s;
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') s.line(line);
  return s;
}

// The script's events before `ms`, then the exit.
h::Script until(const h::Script& script, uint32_t ms) {
  h::Script s;
  size_t at = 0;
  const std::string& text = script.text();
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    if (!line.empty() && std::stoul(line) < ms) s.line(line);
  }
  return s.command(ms, kExitCommand);
}

// Any key, Play, New, the Missions menu's start; Space leaves the briefing.
h::Script into_level1(uint32_t play_at) {
  h::Script s;
  s.press(300, h::KEY_SPACE).press(play_at, h::KEY_ENTER).press(play_at + 400, h::KEY_ENTER);
  s.press(play_at + 800, h::KEY_ENTER).press(play_at + 2300, h::KEY_SPACE);
  return s;
}

// ---- The keys replayed ----

TEST(VkLevel1, KeysAloneWalkCollectAimAndWinTheFirstMission) {
  const h::Script script = read_script(kKeysScript);
  const h::Result r = run("level1", script);
  const Seen seen = g_seen;
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.boxes.empty()) << (r.boxes.empty() ? "" : h::box_texts(r).front());
  EXPECT_FALSE(jx_test::file_exists("level1/error.txt"));
  ASSERT_NE(seen.play_start, 0u);
  // Steps by either key, and turns.
  EXPECT_GT(seen.walk_left_ctrl, 0);
  EXPECT_GT(seen.walk_right_ctrl, 0);
  EXPECT_TRUE(seen.turned);
  // The thorns: one hit of 0.05; the potion brings it back, held to 1.0.
  EXPECT_EQ(seen.thorn_hits, 1);
  EXPECT_FLOAT_EQ(seen.energy_after_hit, 0.95f);
  EXPECT_EQ(seen.pickups[191], 1);
  EXPECT_FLOAT_EQ(seen.energy_after_potion, 1.0f);
  // The boots: 20 s of steps at 4.6.
  EXPECT_EQ(seen.pickups[193], 1);
  EXPECT_FLOAT_EQ(seen.max_speed_bonus, 20.0f);
  EXPECT_FLOAT_EQ(seen.fast_unit, 4.6f);
  // Coins and small coins, the bee and the mission: the score as computed.
  const int coins = seen.pickups[195], small = seen.pickups[190];
  EXPECT_GE(coins, 1);
  EXPECT_GE(small, 1);
  ASSERT_GE(seen.bee_points, 0);
  EXPECT_GE(seen.enemies_down, 1);
  EXPECT_GE(seen.enemy_points, seen.bee_points);
  EXPECT_EQ(seen.end.score, 1000 * coins + 100 * small + seen.enemy_points + 1000);
  EXPECT_EQ(seen.end.coins_left, seen.coins_at_start - coins);
  for (const char* text : {"COIN 1000", "SMALL COIN 100", "MISSION 1000"})
    EXPECT_NE(std::find(seen.score_texts.begin(), seen.score_texts.end(), text), seen.score_texts.end()) << text;
  // P: the ticks stop and the record stays as it was.
  ASSERT_GT(seen.paused.size(), 50u);
  for (const auto& b : seen.paused) EXPECT_EQ(b, seen.paused.front());
  // The first mission 10 s in (message 6 with its number), its bee shown up
  // 5 s later and shot down: message 8, the dance music, the victory, the
  // Saved Games menu in save mode.
  EXPECT_NEAR(double(seen.mission_message_at), 1000.0, 2.0);
  EXPECT_EQ(seen.mission_message_number, 1);
  EXPECT_NEAR(double(seen.bee_shown_at), 1500.0, 3.0);
  EXPECT_GT(seen.mission_complete_at, seen.bee_shown_at);
  EXPECT_TRUE(seen.finished_message);
  EXPECT_EQ(seen.music_at_complete, "snd\\dance.s3m");
  EXPECT_TRUE(seen.victory);
  EXPECT_TRUE(seen.save_menu);
  EXPECT_EQ(seen.save_mode, 1);
  // The weapon drawn at the eye, and the menu, as F9 read them.
  EXPECT_TRUE(lsh_test::snapshot_matches("level1", "vk/level1_aim.tga", 8, "Snap0000.tga"));
  EXPECT_TRUE(lsh_test::snapshot_matches("level1", "vk/level1_save_menu.tga", 8, "Snap0001.tga"));
  // The keys again: the same per-tick state hashes.
  const h::Result again = run("level1_again", script);
  ASSERT_GT(r.trace.size(), 2000u);
  EXPECT_EQ(again.trace, r.trace);
}

// Invulnerable (Shift+Ctrl+I), the stump and the grave shot from afar until
// their owl and ghost come ("SECRET"); the first mission's bee is left alone
// while day turns into night and back (F9 in each, the sky on); the Play
// moment gave a seed that brings rain with the second turn: rain particles,
// its sound, the bee spiralling down in it, and the second mission's bees
// are made as VORNs, with the spider, then skeletons and the snake.
TEST(VkLevel1, KeysAloneTurnDayIntoNightAndBackIntoRain) {
  const h::Script script = read_script(kDayNightScript);
  const h::Result r = run("day_night", script, true);
  const Seen seen = g_seen;
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.boxes.empty()) << (r.boxes.empty() ? "" : h::box_texts(r).front());
  EXPECT_FALSE(jx_test::file_exists("day_night/error.txt"));
  ASSERT_NE(seen.play_start, 0u);
  EXPECT_NEAR(double(seen.mission_message_at), 1000.0, 2.0);
  EXPECT_EQ(seen.mission_message_number, 1);
  // The hidden objects: an owl from the stump, a ghost from the grave that
  // calls up its skeletons.
  for (const char* text : {"SECRET 500", "SECRET 3000"})
    EXPECT_NE(std::find(seen.score_texts.begin(), seen.score_texts.end(), text), seen.score_texts.end()) << text;
  EXPECT_GE(seen.shown_types[vk::ENEMY_OWL], 1);
  EXPECT_GE(seen.shown_types[vk::ENEMY_GHOST], 1);
  EXPECT_GE(seen.shown_types[vk::ENEMY_SKELETON], 1);
  // A day from 0.25 to pi by 0.000174444 a tick, a night of pi by 0.000314.
  EXPECT_NEAR(double(seen.night_at), (3.14159 - 0.25) / 0.000174444, 40.0);
  EXPECT_NEAR(double(seen.day_again_at - seen.night_at), 3.14159 / 0.000314, 40.0);
  // Rain with the second turn: drops, the rain sound.
  EXPECT_EQ(seen.rain_at, seen.day_again_at);
  EXPECT_GT(seen.rain_particles, 0);
  EXPECT_TRUE(seen.rain_sound);
  // No bee made once it rains: the second mission's first wave, [1 1 2], is
  // two VORNs and the spider.
  uint32_t wave_at = 0;
  for (const auto& m : seen.made) {
    if (m.first < seen.rain_at) continue;
    EXPECT_NE(m.second, vk::ENEMY_BEE) << "made at " << m.first;
    if (m.second == vk::ENEMY_SPIDER && !wave_at) wave_at = m.first;
  }
  std::vector<int32_t> wave;
  for (const auto& m : seen.made)
    if (m.first == wave_at) wave.push_back(m.second);
  std::sort(wave.begin(), wave.end());
  EXPECT_EQ(wave, (std::vector<int32_t>{vk::ENEMY_SPIDER, vk::ENEMY_VORN, vk::ENEMY_VORN}));
  EXPECT_GE(seen.shown_types[vk::ENEMY_SNAKE], 1);
  // The night sky and the rainy day sky as F9 read them.
  EXPECT_TRUE(lsh_test::snapshot_matches("day_night", "vk/level1_night.tga", 8, "Snap0000.tga"));
  EXPECT_TRUE(lsh_test::snapshot_matches("day_night", "vk/level1_rain_day.tga", 8, "Snap0001.tga"));
  // The keys again, to 2 s after nightfall and the weather's first turn
  // (the whole run twice is too long a test): the same per-tick state hashes.
  const h::Result again = run("day_night_again", until(script, seen.night_ms + 2000), true);
  ASSERT_GT(r.trace.size(), 30000u);
  ASSERT_GT(again.trace.size(), size_t(seen.night_at));
  ASSERT_LE(again.trace.size(), r.trace.size());
  EXPECT_TRUE(std::equal(again.trace.begin(), again.trace.end(), r.trace.begin()));
}

// ---- The steering aid ----

enum Goal {
  TOUCH,      // walk into an object of `type` until the energy drops
  COLLECT,    // walk to an object of `type` until it is taken
  AIM_SNAP,   // draw at the eye, F9, let go
  PAUSE,      // P, a second, P
  FIGHT,      // shoot the shown-up enemies until the mission is complete
  SAVE_MENU,  // F9 on the Saved Games menu, then the end
  PLAY_ON,    // the Saved Games menu's first line back into play
  SECRET,     // shoot a hidden object of `type` from afar until its enemy comes
  WAIT,       // play on, fighting what comes but the bee until it rains, F9 once night and once day is back,
              // until a snake has shown up (`type` ticks later)
  INVULNERABLE,  // Shift+Ctrl+I
};
struct Step {
  Goal goal;
  int type = 0;          // TOUCH, COLLECT, SECRET: the object type
  int walk_scan = 29;    // left or right Ctrl
};

enum { K_LEFT, K_RIGHT, K_UP, K_DOWN, K_FIRE, K_WALK, K_COUNT };

struct Steer {
  std::vector<Step> steps;
  size_t next = 0;
  bool held[K_COUNT] = {};
  int walk_scan = 29;  // the scan code K_WALK holds
  lsh_test::KeyLog keys;
  bool ended = false;
  // The current goal's state.
  int32_t target = -1;
  std::vector<int32_t> given_up;
  float energy_at_start = 0;
  uint32_t step_ticks = 0;
  float best_distance = 1e9f;
  uint32_t best_at = 0;
  uint32_t wait_until = 0;  // ms
  bool snapped = false;
  float enemy_last[vk::ENEMY_SLOTS][3] = {};
  int released_for = 0;
  float last_heading[vk::ENEMY_SLOTS + 1] = {}, last_pitch[vk::ENEMY_SLOTS + 1] = {};
  uint32_t night_at = 0, day_at = 0;  // ticks of play night fell and day came back
  int snaps = 0;
  int last_target = -1;
  bool no_rain = false;   // night fell with no rain to come: another Play moment
  uint32_t play_on_at = 0;  // ms Play On was pressed
};
Steer g_steer;

void push_key(int scan, uint32_t at, bool down) { g_steer.keys.key(scan, at, down); }
void push_press(int scan, uint32_t at) { g_steer.keys.press(scan, at); }
void push_exit(uint32_t at) {
  g_steer.keys.command(kExitCommand, at);
  g_steer.ended = true;
}

void press_keys(uint8_t bits) {
  static const int scans[K_COUNT] = {h::KEY_LEFT, h::KEY_RIGHT, h::KEY_UP, h::KEY_DOWN, h::KEY_SPACE, 0};
  const uint32_t at = os_tick_count() + 5;
  for (int k = 0; k < K_COUNT; ++k) {
    const bool want = bits & (1 << k);
    if (want == g_steer.held[k]) continue;
    g_steer.held[k] = want;
    push_key(k == K_WALK ? g_steer.walk_scan : scans[k], at, want);
  }
}

float wrap(float a) { return std::remainder(a, 6.2831853f); }

// Keys that bring `value` to `wanted` (moving by `drift` a tick): `more`
// raises its rate by a little a tick, `less` lowers it; with neither held
// the rate decays by 0.76 a tick, the quickest way to slow down.
uint8_t approach(float value, float rate, float wanted, float drift, int more, int less) {
  // Half a turn away: keep the way it turns, or the two ways would alternate.
  if (std::fabs(wanted - value) > 2.5f) wanted = value + (rate >= 0 ? 3.0f : -3.0f);
  const float want_rate = std::clamp((wanted - value) * 0.08f + drift, -0.025f, 0.025f);
  const float eps = 0.0003f;
  if (rate > want_rate + eps) return rate > 0.002f ? 0 : uint8_t(1 << less);
  if (rate < want_rate - eps) return rate < -0.002f ? 0 : uint8_t(1 << more);
  return want_rate > 0 ? uint8_t(1 << more) : want_rate < 0 ? uint8_t(1 << less) : 0;
}

// The nearest object of `type` still in the level and not given up.
int32_t nearest_of(int type) {
  const vk::Player& p = player();
  int32_t best = -1;
  float best_d = 1e9f;
  for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next()) {
    const gen_obj_object o = object(n);
    if (o.type != type || o.x < -900000) continue;
    if (std::find(g_steer.given_up.begin(), g_steer.given_up.end(), n) != g_steer.given_up.end()) continue;
    const float d = std::hypot(float(o.x) - p.x, float(o.z) - p.z);
    if (d < best_d) best_d = d, best = n;
  }
  return best;
}

// Walks toward (x, z): turn keys, and the walk key when facing it.
uint8_t walk_to(float x, float z) {
  const vk::Player& p = player();
  const float bearing = std::atan2(x - p.x, -(z - p.z));
  const float off = wrap(bearing - p.heading);
  uint8_t bits = approach(0, p.turn_rate, off, 0, K_RIGHT, K_LEFT);
  if (std::fabs(off) < 0.5f) bits |= 1 << K_WALK;
  return bits;
}

// The shown-up enemy nearest the player, or -1; bees only when `bees`.
int nearest_enemy(bool bees = true) {
  int best = -1;
  float best_d = 1e9f;
  for (int i = 0; i < vk::ENEMY_SLOTS; ++i) {
    const vk::Enemy& e = vk::enemies()[i];
    if (!e.in_use || e.delay >= 0 || e.object < 0) continue;
    if (!bees && e.type == vk::ENEMY_BEE) continue;
    const float d = vk::enemy_distance_to_player(e);
    if (d < best_d) best_d = d, best = i;
  }
  return best;
}

// The heading and pitch a shot let go now needs to meet a point moving by
// `v` a tick, and the distance to it.
void aim_at_point(const float at[3], const float v[3], float* heading, float* pitch, float* distance) {
  const vk::Player& p = player();
  float pt = p.pitch, t = 0;
  for (int k = 0; k < 4; ++k) {
    const float tx = at[0] + v[0] * t, ty = at[1] + v[1] * t, tz = at[2] + v[2] * t;
    const float q = -pt;
    const float sx = p.x + std::sin(p.heading) * 20 * std::cos(q), sz = p.z - std::cos(p.heading) * 20 * std::cos(q);
    const float sy = p.y + 40 - p.height_above_ground + 20 * std::sin(q);
    const float d = std::hypot(tx - sx, tz - sz);
    t = d / (23.0f * std::max(std::cos(pt), 0.3f));
    *heading = std::atan2(tx - sx, -(tz - sz));
    const float s = std::clamp(-(ty - sy + 0.023f * t * t) / (23.0f * std::max(t, 1.0f)), -0.99f, 0.99f);
    pt = std::asin(s);
    *distance = d;
  }
  *pitch = pt;
}

// The same for enemy `i`, moving as it did over the last tick.
void aim_at(int i, float* heading, float* pitch, float* distance) {
  const vk::Enemy& e = vk::enemies()[i];
  const float* last = g_steer.enemy_last[i];
  float v[3] = {e.x - last[0], e.y - last[1], e.z - last[2]};
  if (std::fabs(v[0]) > 50 || std::fabs(v[2]) > 50) v[0] = v[1] = v[2] = 0;  // it jumped (placed ahead)
  // The middle of what walks; a flier's object is its middle.
  const bool walks = e.type == vk::ENEMY_VORN || e.type == vk::ENEMY_SNAKE || e.type == vk::ENEMY_SKELETON;
  const float at[3] = {e.x, e.y + (walks ? 30.0f : 0.0f), e.z};
  aim_at_point(at, v, heading, pitch, distance);
}

// Keys that turn, tilt and fire at what `aim` gives; `track` ids the target.
uint8_t shoot(int track, float hd, float pt, float d) {
  Steer& st = g_steer;
  const vk::Player& p = player();
  const float turning = wrap(hd - st.last_heading[track]), tilting = pt - st.last_pitch[track];
  st.last_heading[track] = hd, st.last_pitch[track] = pt;
  const bool fresh = st.last_target != track;
  st.last_target = track;
  uint8_t bits = approach(0, p.turn_rate, wrap(hd - p.heading), fresh ? 0 : turning, K_RIGHT, K_LEFT);
  if (p.aiming)
    bits |= approach(p.pitch, p.pitch_rate, std::clamp(pt, -0.8f, 0.4f), fresh ? 0 : tilting, K_DOWN, K_UP);
  if (!p.aiming) {
    // A new draw needs the fire key let go first.
    if (st.held[K_FIRE] && !p.fire_released) return bits;
    if (st.held[K_FIRE] && st.released_for == 0) {
      st.released_for = 1;
      return bits;
    }
    st.released_for = 0;
    return bits | 1 << K_FIRE;
  }
  const gen_obj_object w = object(p.weapon_object);
  const bool ready = p.drawing && p.camera_distance == 0 && p.weapon_drop <= 0 && w.animation_phase >= 0.9f;
  const float tolerance = std::atan(12.0f / std::max(d, 1.0f));
  if (ready && std::fabs(wrap(hd - p.heading)) < tolerance && std::fabs(pt - p.pitch) < tolerance) return bits;
  return bits | 1 << K_FIRE;  // held: drawing, or the next draw late in the reload
}

uint8_t fight(int i) {
  float hd = 0, pt = 0, d = 0;
  aim_at(i, &hd, &pt, &d);
  return shoot(i, hd, pt, d);
}

void remember_enemies() {
  for (int i = 0; i < vk::ENEMY_SLOTS; ++i) {
    const vk::Enemy& e = vk::enemies()[i];
    g_steer.enemy_last[i][0] = e.x, g_steer.enemy_last[i][1] = e.y, g_steer.enemy_last[i][2] = e.z;
  }
}

void next_step() {
  Steer& st = g_steer;
  std::printf("goal %zu done at tick %u (ms %u): energy %.3f score %d\n", st.next, g_seen.ticks, os_tick_count(),
              double(player().energy), player().score);
  st.next++;
  st.target = -1;
  st.step_ticks = 0;
  st.best_distance = 1e9f;
  st.snapped = false;
  st.wait_until = 0;
  st.energy_at_start = player().energy;
}

// One tick of the current goal in play; true when it is done.
bool play_goal(const Step& g, uint8_t* bits) {
  Steer& st = g_steer;
  const vk::Player& p = player();
  const uint32_t now = os_tick_count();
  st.step_ticks++;
  switch (g.goal) {
    case TOUCH:
    case COLLECT: {
      if (g.goal == TOUCH && p.energy < st.energy_at_start) return true;
      if (st.target >= 0 && g.goal == COLLECT && object(st.target).x < -900000) return true;
      if (st.target < 0) {
        st.target = nearest_of(g.type);
        st.best_distance = 1e9f;
        st.best_at = st.step_ticks;
        if (st.target < 0) return true;
      }
      const gen_obj_object o = object(st.target);
      const float d = std::hypot(float(o.x) - p.x, float(o.z) - p.z);
      if (d < st.best_distance - 5) st.best_distance = d, st.best_at = st.step_ticks;
      if (st.step_ticks - st.best_at > 300) {  // stuck: another one
        st.given_up.push_back(st.target);
        st.target = -1;
        return false;
      }
      st.walk_scan = g.walk_scan;
      *bits = walk_to(float(o.x), float(o.z));
      return false;
    }
    case AIM_SNAP: {
      if (!p.aiming && st.snapped) return true;
      // Toward the open ground of the start first, when it is far enough.
      const float sx = p.start[0] - p.x, sz = p.start[2] - p.z;
      if (!p.aiming && !st.snapped && std::hypot(sx, sz) > 300) {
        const float off = wrap(std::atan2(sx, -sz) - p.heading);
        if (std::fabs(off) > 0.03f || std::fabs(p.turn_rate) > 0.002f) {
          *bits = approach(0, p.turn_rate, off, 0, K_RIGHT, K_LEFT);
          return false;
        }
      }
      const gen_obj_object w = object(p.weapon_object);
      if (!st.snapped && p.aiming && p.camera_distance == 0 && w.animation_phase >= 0.9f) {
        push_press(KEY_F9, now + 5);
        st.snapped = true;
        st.wait_until = now + 300;
      }
      if (!st.snapped || now < st.wait_until) *bits = 1 << K_FIRE;
      return false;
    }
    case PAUSE:
      if (!st.wait_until) {
        push_press(h::KEY_P, now + 5);
        push_press(h::KEY_P, now + 1005);
        st.wait_until = now + 1100;
      }
      return now >= st.wait_until;
    case FIGHT:
      return p.mission_complete && vk::enemy_count(-1) == 0;
    case SAVE_MENU: return false;  // outside play
    case PLAY_ON: return true;     // in play again
    case SECRET: {
      if (st.target < 0) {
        st.target = nearest_of(g.type);
        st.best_at = st.step_ticks;
      }
      if (st.target < 0) return true;
      const gen_obj_object o = object(st.target);
      if (o.skill[7] <= 0) return true;  // its enemy came
      if (st.step_ticks - st.best_at > 4000 && !p.aiming) {  // out of reach: another one
        st.given_up.push_back(st.target);
        st.target = -1;
        return false;
      }
      const float dx = float(o.x) - p.x, dz = float(o.z) - p.z, d = std::hypot(dx, dz);
      st.walk_scan = g.walk_scan;
      if (d > 1200 || d < 600) {
        // Walk to a point 900 from it on this side.
        const float k = 900.0f / std::max(d, 1.0f);
        if (p.aiming) return false;  // the weapon goes down first
        *bits = walk_to(float(o.x) - dx * k, float(o.z) - dz * k);
        return false;
      }
      const float at[3] = {float(o.x), float(o.y) + 15.0f, float(o.z)}, still[3] = {0, 0, 0};
      float hd = 0, pt = 0, dist = 0;
      aim_at_point(at, still, &hd, &pt, &dist);
      *bits = shoot(vk::ENEMY_SLOTS, hd, pt, dist);
      return false;
    }
    case WAIT: {
      if (st.snaps < 2) {
        if (p.night && !st.night_at) st.night_at = g_seen.ticks;
        if (!p.night && st.night_at && !st.day_at) st.day_at = g_seen.ticks;
        // Night 4 s in; the day 8 s in, the rain grown.
        const uint32_t since = st.snaps == 0 ? st.night_at : st.day_at;
        if (since && g_seen.ticks > since + (st.snaps == 0 ? 400 : 800) && !p.aiming) {
          push_press(KEY_F9, now + 5);
          st.snaps++;
        }
      }
      if (p.energy < 0.6f) {
        const int32_t potion = nearest_of(191) >= 0 ? nearest_of(191) : nearest_of(192);
        if (potion >= 0 && !p.aiming) {
          const gen_obj_object o = object(potion);
          st.walk_scan = g.walk_scan;
          *bits = walk_to(float(o.x), float(o.z));
        }
      }
      if (p.night && !p.rain_next && !p.raining) {  // no rain next: this seed will not do
        st.no_rain = true;
        push_exit(now + 5);
      }
      return st.snaps == 2 && g_seen.shown_types[vk::ENEMY_SNAKE] && g_seen.ticks >= g_seen.snake_at + uint32_t(g.type);
    }
    case INVULNERABLE:
      if (!st.wait_until) {
        push_key(h::KEY_SHIFT, now + 5, true);
        push_key(h::KEY_CTRL, now + 5, true);
        push_key(h::KEY_I, now + 5, true);
        push_key(h::KEY_I, now + 60, false);
        push_key(h::KEY_CTRL, now + 60, false);
        push_key(h::KEY_SHIFT, now + 60, false);
        st.wait_until = now + 100;
      }
      return now >= st.wait_until;
  }
  return true;
}

void steer_tick() {
  Steer& st = g_steer;
  if (st.ended) return;
  if (st.next >= st.steps.size()) {
    press_keys(0);
    push_exit(os_tick_count() + 300);
    return;
  }
  if (st.steps[st.next].goal == FIGHT && g_seen.play_start && (player().mission_complete || save_menu_up()))
    next_step();
  if (st.next >= st.steps.size()) return;
  const Step& g = st.steps[st.next];
  const uint32_t now = os_tick_count();
  if ((g.goal == PLAY_ON || g.goal == WAIT || g.goal == SECRET) && save_menu_up()) {
    press_keys(0);
    if (now > st.play_on_at + 1000) {
      push_press(h::KEY_ENTER, now + 500);
      st.play_on_at = now + 500;
    }
    return;
  }
  if (g.goal == SAVE_MENU) {
    press_keys(0);
    if (save_menu_up() && !st.wait_until) {
      push_press(KEY_F9, now + 300);
      st.wait_until = now + 700;
    }
    if (st.wait_until && now >= st.wait_until) {
      push_exit(now + 5);
    }
    return;
  }
  if (!in_play() || state().pause) {
    if (!state().pause) press_keys(0);
    return;
  }
  uint8_t bits = 0;
  const int enemy = nearest_enemy();
  if (player().action == vk::ACTION_VICTORY || player().action == vk::ACTION_DYING) {
    press_keys(0);
  } else if (enemy >= 0 && g.goal == FIGHT) {
    press_keys(fight(enemy));
  } else if (player().raining && st.snaps == 2 && enemy >= 0 && (g.goal == SECRET || g.goal == WAIT)) {
    press_keys(fight(enemy));
  } else {
    if (play_goal(g, &bits)) next_step();
    press_keys(bits);
  }
  remember_enemies();
}

void steer_once(const std::vector<Step>& steps, uint32_t play_at, const char* script, const char* what, bool sky) {
  g_steer = Steer{};
  g_steer.steps = steps;
  g_steer.energy_at_start = 1.0f;
  g_after_tick = steer_tick;
  h::Script s = into_level1(play_at);
  s.close(600000);
  const h::Result r = run("steer", s, sky);
  g_after_tick = nullptr;
  const Seen& w = g_seen;
  std::printf("missions at");
  for (uint32_t t : w.mission_at) std::printf(" %u", t);
  std::printf("; made");
  for (const auto& m : w.made) std::printf(" %u:%d", m.first, m.second);
  std::printf("\nnight %u day %u rain %u (%d particles, sound %d); shown", w.night_at, w.day_again_at, w.rain_at,
              w.rain_particles, w.rain_sound);
  for (int k = 1; k <= 8; ++k) std::printf(" %d", w.shown_types[k]);
  std::printf("\n");
  std::printf("play at %u, %u ticks; thorn %d, picked 195:%d 190:%d 191:%d 193:%d; mission %u, bee %u, done %u, "
              "victory %d, save menu %d; score %d energy %.3f\n",
              w.play_start, w.ticks, w.thorn_hits, w.pickups[195], w.pickups[190], w.pickups[191], w.pickups[193],
              w.mission_message_at, w.bee_shown_at, w.mission_complete_at, w.victory, w.save_menu, w.end.score,
              double(w.end.energy));
  if (g_steer.no_rain) return;
  ASSERT_TRUE(g_steer.ended) << "stuck at goal " << g_steer.next << " at " << player().x << ", " << player().z;
  EXPECT_EQ(r.exit_code, 0);
  std::string text = std::string("# VK's level 1 played by keys: ") + what + ",\n" +
                     "# written by: vk_tests --gtest_also_run_disabled_tests "
                     "--gtest_filter='VkLevel1.DISABLED_Steer*'\n";
  text += into_level1(play_at).text();
  text += g_steer.keys.text();
  jx_test::write_file(jx_test::fixture(script), text);
}

void steer(const std::vector<Step>& steps, uint32_t play_at, const char* script, const char* what, bool sky = false) {
  for (int tries = 0; tries < 16; ++tries, play_at += 30) {
    steer_once(steps, play_at, script, what, sky);
    if (!g_steer.no_rain) return;
    std::printf("Play at %u ms (seed %u): no rain next, again\n", play_at, g_seen.seed);
  }
  FAIL() << "no Play moment gave rain";
}

TEST(VkLevel1, DISABLED_SteerKeys) {
  const std::vector<Step> steps = {
      {COLLECT, 195, kLeftCtrl},  {TOUCH, 159, kRightCtrl},   {COLLECT, 191, kLeftCtrl}, {COLLECT, 193, kRightCtrl},
      {COLLECT, 190, kLeftCtrl},  {AIM_SNAP}, {PAUSE}, {FIGHT}, {SAVE_MENU},
  };
  steer(steps, 700, kKeysScript,
        "walks (left and right Ctrl), a thorn, a coin, a small coin, energy, the boots, aims (F9), pauses, "
        "mission 1's bee shot down, its save point's Saved Games menu (F9)");
}

TEST(VkLevel1, DISABLED_SteerDayAndNight) {
  const std::vector<Step> steps = {{INVULNERABLE}, {WAIT, 100}, {SECRET, 165}, {SECRET, 166}};
  steer(steps, 1000, kDayNightScript,
        "invulnerable (Shift+Ctrl+I), the first mission's bee left alone while day turns into night and back "
        "(F9 each) with rain, the bee down in it, Play On, the second mission's VORNs, spider, skeletons and "
        "snake, a stump and a grave shot until their owl and ghost come",
        true);
}

}  // namespace
