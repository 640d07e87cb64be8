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
#include "games/vk/vk_player.h"
#include "games/vk/vk_run_test_util.h"
#include "games/vk/vk_timed.h"
#include "os/os_sys.h"
#include "platform/input/jx_input.h"
#include "os/os_test.h"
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
  float energy_after_potion = -1;
  float max_speed_bonus = 0, fast_unit = 0;
  int32_t bee_points = -1;
  int32_t enemy_points = 0;  // the value 2 of every enemy shot down
  int32_t alive_points[vk::ENEMY_SLOTS] = {};
  int enemies_down = 0;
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

h::Result run(const std::string& folder, const h::Script& script) {
  g_seen = Seen{};
  g_tracked.clear();
  g_tick_no = 0;
  return vk_run::run(folder, script, [](jxframe::Hooks& hooks) {
    g_tick = hooks.tick;
    hooks.tick = watch_tick;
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

// ---- The steering aid ----

enum Goal { TOUCH, COLLECT, AIM_SNAP, PAUSE, FIGHT, SAVE_MENU };
struct Step {
  Goal goal;
  int type = 0;          // TOUCH, COLLECT: the object type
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
  float last_heading[vk::ENEMY_SLOTS] = {}, last_pitch[vk::ENEMY_SLOTS] = {};
  int last_target = -1;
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

// The shown-up enemy nearest the player, or -1.
int nearest_enemy() {
  int best = -1;
  float best_d = 1e9f;
  for (int i = 0; i < vk::ENEMY_SLOTS; ++i) {
    const vk::Enemy& e = vk::enemies()[i];
    if (!e.in_use || e.delay >= 0 || e.object < 0) continue;
    const float d = vk::enemy_distance_to_player(e);
    if (d < best_d) best_d = d, best = i;
  }
  return best;
}

// The heading and pitch a shot let go now needs to meet enemy `i` (moving
// as it did over the last tick), and the distance to it.
void aim_at(int i, float* heading, float* pitch, float* distance) {
  const vk::Player& p = player();
  const vk::Enemy& e = vk::enemies()[i];
  const float* last = g_steer.enemy_last[i];
  const float vx = e.x - last[0], vy = e.y - last[1], vz = e.z - last[2];
  const bool moved = std::fabs(vx) < 50 && std::fabs(vz) < 50;
  float pt = p.pitch, t = 0;
  // The middle of what walks; a flier's object is its middle.
  const bool walks = e.type == vk::ENEMY_VORN || e.type == vk::ENEMY_SNAKE || e.type == vk::ENEMY_SKELETON;
  const float body = walks ? 30.0f : 0.0f;
  for (int k = 0; k < 4; ++k) {
    const float tx = e.x + (moved ? vx * t : 0), ty = e.y + body + (moved ? vy * t : 0), tz = e.z + (moved ? vz * t : 0);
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

uint8_t fight(int i) {
  Steer& st = g_steer;
  const vk::Player& p = player();
  float hd = 0, pt = 0, d = 0;
  aim_at(i, &hd, &pt, &d);
  const float turning = wrap(hd - st.last_heading[i]), tilting = pt - st.last_pitch[i];
  st.last_heading[i] = hd, st.last_pitch[i] = pt;
  const bool fresh = st.last_target != i;
  st.last_target = i;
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
  }
  return true;
}

void steer_tick() {
  Steer& st = g_steer;
  if (st.ended || st.next >= st.steps.size()) return;
  if (st.steps[st.next].goal == FIGHT && (player().mission_complete || save_menu_up())) next_step();
  if (st.next >= st.steps.size()) return;
  const Step& g = st.steps[st.next];
  const uint32_t now = os_tick_count();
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
  } else {
    if (play_goal(g, &bits)) next_step();
    press_keys(bits);
  }
  remember_enemies();
}

void steer(const std::vector<Step>& steps, uint32_t play_at, const char* script, const char* what) {
  g_steer = Steer{};
  g_steer.steps = steps;
  g_steer.energy_at_start = 1.0f;
  g_after_tick = steer_tick;
  h::Script s = into_level1(play_at);
  s.close(400000);
  const h::Result r = run("steer", s);
  g_after_tick = nullptr;
  const Seen& w = g_seen;
  std::printf("play at %u, %u ticks; thorn %d, picked 195:%d 190:%d 191:%d 193:%d; mission %u, bee %u, done %u, "
              "victory %d, save menu %d; score %d energy %.3f\n",
              w.play_start, w.ticks, w.thorn_hits, w.pickups[195], w.pickups[190], w.pickups[191], w.pickups[193],
              w.mission_message_at, w.bee_shown_at, w.mission_complete_at, w.victory, w.save_menu, w.end.score,
              double(w.end.energy));
  ASSERT_TRUE(g_steer.ended) << "stuck at goal " << g_steer.next << " at " << player().x << ", " << player().z;
  EXPECT_EQ(r.exit_code, 0);
  std::string text = std::string("# VK's level 1 played by keys: ") + what + ",\n" +
                     "# written by: vk_tests --gtest_also_run_disabled_tests "
                     "--gtest_filter='VkLevel1.DISABLED_Steer*'\n";
  text += into_level1(play_at).text();
  text += g_steer.keys.text();
  jx_test::write_file(jx_test::fixture(script), text);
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

}  // namespace
