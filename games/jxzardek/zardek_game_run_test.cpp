// JXZARDEK played whole, headless and in-process on a copy of its sample set
// (320 x 200 window) through the shell, steered only by a script of keys on
// the virtual clock: the title menu over the attract demo, a game started,
// a demo recorded, level 1 played to its end (every creature burnt or
// stomped), level 2's entry, every life lost on lava,
// the name typed into the high-score table and the quit page. Golden 8-bit
// frames at set ticks; highscor.dat's exact bytes, or the old ones after a
// failed write; the recorded demo replayed with the recording's hashes as
// the attract sequence's first entry, the level view and the movie after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "games/jxzardek/zardek_rules.h"
#include "games/twshell/tws_local.h"
#include "games/twshell/tws_test_util.h"
#include "os/os_sys.h"
#include "os/os_test.h"
#include "tests/jx_golden.h"
#include "tests/jx_test_util.h"
#include "tileworld/tw_engine.h"
#include "tools/mkdata/mk_zardek.h"

namespace {

using zardek::demo;
using zardek::flow;

namespace h = jx_harness;
using h::le32;
using h::names_in;
using h::state_hashes;
using twshell::tws;
using zardek::zk;

// What a run showed besides its result.
struct Seen {
  std::map<std::string, tws_test::Screen> frames;
  std::vector<std::string> events;  // "tick what" lines of the flow's steps
  // The attract sequence's entries as they start: "ms demo" (a recording's
  // level started), "ms view" (a level view's first picture), ms of the clock.
  std::vector<std::pair<uint32_t, std::string>> entries;
  uint32_t view_last = 0;  // ms of a level view's last picture
  int32_t score = 0;       // at the game over
  // The first two pictures presented after the name entry ended, below the
  // window's bar (320 x 200).
  std::vector<tws_test::Presented> after_name;
};

struct Shot {
  uint32_t tick;
  const char* name;
};

Seen* g_seen = nullptr;
std::vector<Shot> g_shots;
std::function<void()> g_after_tick;
bool g_viewing = false;  // a level view is up

// Flow steps as "tick what" lines, seen at each picture.
void note_steps() {
  static bool over = false, naming = false, menu = false;
  if (jxframe::ticks_run() == 0) over = naming = menu = false;
  g_viewing = false;
  auto note = [](bool& was, bool now, const char* what) {
    if (was != now) g_seen->events.push_back(std::to_string(jxframe::ticks_run()) + " " + what + (now ? " on" : " off"));
    was = now;
  };
  if (!over && tws.game_over_countdown > 0) g_seen->score = flow.score;
  note(over, tws.game_over_countdown > 0, "game over");
  note(naming, tws.name_entry, "name entry");
  note(menu, flow.menu_open, "menu");
}

// The first two pictures presented once the name entry has ended (taken
// from both picture hooks: a level view may come next).
void note_after_name() {
  static bool was_naming = false;
  if (jxframe::ticks_run() == 0) was_naming = false;
  std::vector<tws_test::Presented>& after = g_seen->after_name;
  if ((was_naming && !tws.name_entry) || after.size() == 1) after.push_back(tws_test::presented());
  was_naming = tws.name_entry;
}

void frame() {
  note_after_name();
  note_steps();
  // The screen as the previous pass presented it, texts and menu included.
  for (const Shot& s : g_shots)
    if (jxframe::ticks_run() >= s.tick && !g_seen->frames.count(s.name)) g_seen->frames[s.name] = tws_test::capture_screen();
  zardek::draw_frame();
}

void tick() {
  const bool entering = zk.level_entry, finished = zk.level_finished;
  zardek::update_game();
  const std::string level = std::to_string(jxframe::ticks_run()) + " level " + std::to_string(flow.level);
  if (entering && !zk.level_entry) g_seen->events.push_back(level + " flight end");
  if (!finished && zk.level_finished)
    g_seen->events.push_back(level + " finished, enemies " + std::to_string(zk.enemy_count));
  if (g_after_tick) g_after_tick();
}

void start_level() {
  if (demo.playback) g_seen->entries.push_back({os_tick_count(), "demo"});
  zardek::flow_start_level();
}

void draw_level_view() {
  note_after_name();
  if (!g_viewing) g_seen->entries.push_back({os_tick_count(), "view"});
  g_seen->view_last = os_tick_count();
  g_viewing = true;
  zardek::draw_level_view();
}

struct Played {
  h::Result result;
  Seen seen;
};

// The sample set in `folder`, its window at 320 x 200.
void write_sample(const std::string& folder) {
  std::string error;
  ASSERT_TRUE(mk::write_set_packed(mk::zardek_set(), folder, &error)) << error;
  jx_test::write_file(folder + "/JXZARDEK.INI",
                      mk::crlf({"[Display]", "Fullscreen=0", "WindowPosition=64,48,320,200"}));
}

// The game's record with the test's frame and tick; the shell keeps its
// address after the run.
twshell::Game g_game;

Played play(const std::string& folder, const h::Script& script, std::vector<Shot> shots = {}) {
  Played r;
  g_seen = &r.seen;
  g_shots = std::move(shots);
  g_game = zardek::game();
  g_game.update_game = tick;
  g_game.draw_frame = frame;
  g_game.start_level = start_level;
  g_game.draw_level_view = draw_level_view;
  zardek::install_resources();
  r.result = tws_test::run_game(g_game, script, folder, 90000);
  g_seen = nullptr;
  g_shots.clear();
  return r;
}

// The tick of the n-th "what" step, 0 when there is none.
uint32_t step_tick(const Seen& seen, const std::string& what, int n = 0) {
  for (const std::string& e : seen.events)
    if (e.substr(e.find(' ') + 1) == what && n-- == 0) return uint32_t(std::stoul(e));
  return 0;
}

// A key held from `from` to `to` (ms).
void hold(h::Script& s, uint32_t from, uint32_t to, int key) { s.key(from, key, true).key(to, key, false); }

// The start of the game (the ticks follow the milliseconds: one tick each
// 10 ms): a key during the attract demo opens the menu, Enter starts a game,
// S in level 1's entry flight records; Escape writes the recording and opens
// the menu over the paused game, Escape again plays on.
h::Script game_start() {
  h::Script s;
  s.press(500, h::KEY_SPACE).press(800, h::KEY_ENTER);
  s.press(2000, h::KEY_S);
  s.press(7000, h::KEY_ESCAPE).press(7700, h::KEY_ESCAPE);
  return s;
}

// Level 1 played to its end by keys: script lines the steering aid at the
// end of this file found and wrote.
const char kLevel1Keys[] = "jxzardek/level1_keys.script";
// From the last key of level 1 (ms): left let go after the game over, the
// name typed once its entry shows.
enum : uint32_t { LEFT_HELD = 15000, NAME_AT = 15600 };

// The whole game: level 1 by its keys, then the rest at times from the last
// of them (`*level1_end`, ms).
h::Script game_script(uint32_t* level1_end = nullptr) {
  h::Script s = game_start();
  uint32_t end = 0;
  std::istringstream keys(jx_test::read_file(jx_golden::path_of(kLevel1Keys)));
  for (std::string line; std::getline(keys, line);)
    if (!line.empty() && line[0] != '#') {
      s.line(line);
      end = uint32_t(std::stoul(line));
    }
  if (level1_end) *level1_end = end;
  // The leave flight, level 2's entry; left walks into the lava pit beside
  // its start after every entry flight, until no life is left.
  hold(s, end + 3000, end + LEFT_HELD, h::KEY_LEFT);
  // The name, confirmed by Enter.
  const uint32_t n = end + NAME_AT;
  tws_test::type_name_b_eq_d(s, n, h::KEY_ENTER);
  // The menu is open over the demos again.
  tws_test::quit_by_menu(s, n + 5000);
  return s;
}

// ~6400 ticks, each drawn, and a replay of ~900: the whole game takes several
// seconds.
TEST(ZardekGame, PlayedByKeysFromTheMenuToTheHighScoreTable) {
  write_sample("game");
  uint32_t end = 0;
  const h::Script script = game_script(&end);
  const Played a = play("game", script,
                        {{70, "jxzardek/game_title_menu.pcx"},
                         {1510, "jxzardek/game_level1.pcx"},  // the walker of the ground burnt
                         {end / 10 + 60, "jxzardek/game_level_end.pcx"},
                         {(end + LEFT_HELD) / 10 - 15, "jxzardek/game_over.pcx"},
                         {(end + NAME_AT + 3600) / 10, "jxzardek/game_name_entry.pcx"}});
  EXPECT_EQ(a.result.exit_code, 0);
  EXPECT_TRUE(a.result.boxes.empty()) << h::box_texts(a.result).front();
  std::vector<std::string> steps;
  for (const std::string& e : a.seen.events) steps.push_back(e.substr(e.find(' ') + 1));
  const std::vector<std::string> want_steps = {
      "menu on",       "menu off",           "level 1 flight end", "menu on",
      "menu off",      "level 1 finished, enemies 0", "level 2 flight end", "level 2 flight end",
      "level 2 flight end", "game over on",  "name entry on",      "game over off",
      "name entry off", "menu on"};
  EXPECT_EQ(steps, want_steps);
  for (const auto& [name, screen] : a.seen.frames) EXPECT_TRUE(tws_test::match_screen(name, screen)) << name;
  EXPECT_EQ(a.seen.frames.size(), 5u);
  // After the name entry: "PLEASE WAIT" over the game's last world picture
  // (the table gone), then the level view under the title menu; never the
  // menu drawn over the table.
  ASSERT_EQ(a.seen.after_name.size(), 2u);
  EXPECT_TRUE(jx_golden::match_rgb("jxzardek/game_after_name_wait.tga", a.seen.after_name[0].pixels, 320, 200, 0));
  EXPECT_TRUE(jx_golden::match_rgb("jxzardek/game_after_name_menu.tga", a.seen.after_name[1].pixels, 320, 200, 0));

  // The five creatures' points and the husk's value.
  EXPECT_EQ(a.seen.score, 3650);
  std::string table = le32(a.seen.score) + std::string("B=D\0", 4);
  for (int i = 1; i < 10; ++i) table += le32(100) + std::string("AAA\0", 4);
  EXPECT_EQ(jx_test::read_file("game/highscor.dat"), table);

  // The recording of level 1, played as the attract sequence's demo of a
  // fresh set: the same state hashes tick by tick from its first
  // controllable tick (the spawn pool's column apart).
  const std::string dem = jx_test::read_file("game/LEVEL/LEVEL01.DEM");
  ASSERT_GE(dem.size(), 12u);
  const uint32_t moves = uint8_t(dem[4]) | uint8_t(dem[5]) << 8;
  write_sample("replay");
  jx_test::write_file("replay/LEVEL/LEVEL01.DEM", dem);
  const Played b = play("replay", h::Script().command(12500, 40005));  // the title movie runs some 3.5 s
  EXPECT_EQ(b.result.exit_code, 0);
  EXPECT_TRUE(b.result.boxes.empty()) << h::box_texts(b.result).front();
  const uint32_t recorded = step_tick(a.seen, "level 1 flight end"), replayed = step_tick(b.seen, "level 1 flight end");
  ASSERT_GT(moves, 300u);
  ASSERT_GT(recorded, 0u);
  ASSERT_GT(replayed, 0u);
  const std::vector<std::string> want = state_hashes(a.result, recorded + 1, moves);
  EXPECT_EQ(want.size(), moves);
  EXPECT_EQ(state_hashes(b.result, replayed + 1, moves), want);
  // Its end moved the attract sequence on: the level view, the movie (its
  // frames and fade take their own loop turns), the demo again.
  ASSERT_EQ(b.seen.entries.size(), 3u);
  EXPECT_EQ(b.seen.entries[0].second + b.seen.entries[1].second + b.seen.entries[2].second, "demoviewdemo");
  EXPECT_GT(b.seen.entries[2].first, b.seen.view_last + 250);
}

TEST(ZardekGame, AFailedHighScoreWriteEndsWithItsBoxAndKeepsTheOldTable) {
  write_sample("game");
  std::string old;
  for (int i = 0; i < 10; ++i) old += le32(200 - 10 * i) + std::string("OLD\0", 4);
  jx_test::write_file("game/highscor.dat", old);
  const std::vector<std::string> files = names_in("game");
  // The gem of level 1 (250 points) by keys, as in the whole game; then the
  // game is cut short: the last life lost at once.
  h::Script s;
  s.press(500, h::KEY_SPACE).press(800, h::KEY_ENTER);
  hold(s, 4000, 6000, h::KEY_RIGHT);
  for (uint32_t at : {9000, 9800, 10600, 11400}) s.press(at, h::KEY_ENTER);
  g_after_tick = [] {
    if (jxframe::ticks_run() != 700) return;
    flow.lives = 1;
    zardek::kill_player();
    os_file_test_fail_next_replace();  // the table's save, the next file replaced
  };
  const Played r = play("game", s);
  g_after_tick = nullptr;
  EXPECT_EQ(r.result.exit_code, 1);
  EXPECT_EQ(h::box_texts(r.result), std::vector<std::string>{"Error: Error: Cant create hi_score file"});
  ASSERT_NE(step_tick(r.seen, "name entry on"), 0u);
  EXPECT_EQ(jx_test::read_file("game/highscor.dat"), old);
  EXPECT_EQ(names_in("game"), files);  // no temporary file left
}

}  // namespace

// ---- Finding the keys of level 1 (a steering aid, run by hand) ----
//
// Steers the player from the game's own state, tick by tick, through goals
// (places to reach, creatures to burn or stomp, the husk to take) by pressing
// keys of the script 5 ms ahead, and writes the keys it pressed into the
// fixture the whole-game script reads. The run is deterministic, so the keys
// alone replay it. Run it again when the rules or level 1 change:
//
//   build/games/jxzardek/zardek_tests --gtest_also_run_disabled_tests --gtest_filter='*SteerLevel1'

namespace {

using namespace zardek;
enum { K_LEFT, K_RIGHT, K_UP, K_FIRE, K_COUNT };
const int kScan[K_COUNT] = {h::KEY_LEFT, h::KEY_RIGHT, h::KEY_UP, h::KEY_SPACE};

struct Steer {
  bool held[K_COUNT] = {};
  bool want[K_COUNT] = {};
  std::vector<std::string> lines;
  std::vector<std::function<bool()>> goals;
  size_t goal = 0;
  bool cleared = false;  // level 1 finished with no enemy left
};
Steer g_steer;

const World_Object& player() { return objects[zk.player]; }

// Presses or releases the keys for the next tick (events 5 ms ahead).
void apply_keys() {
  const uint32_t at = os_tick_count() + 5;
  for (int k = 0; k < K_COUNT; ++k) {
    if (g_steer.want[k] == g_steer.held[k]) continue;
    OS_SCRIPT_EVENT e{};
    e.kind = OS_SE_KEY;
    e.code = kScan[k];
    e.down = g_steer.want[k] ? 1 : 0;
    os_script_push(at, &e);
    g_steer.held[k] = g_steer.want[k];
    std::string line = h::Script().key(at, kScan[k], e.down != 0).text();
    g_steer.lines.push_back(line.substr(0, line.size() - 1));
  }
}

// Horizontal: towards x at no more than vmax (thousandths a tick).
void steer_x(double x, int vmax) {
  const World_Object& p = player();
  const double v = p.words[WORD_SPEED_X];
  const double want = std::clamp((x - p.x) * 15.0, double(-vmax), double(vmax));
  g_steer.want[K_LEFT] = want - v < -40;
  g_steer.want[K_RIGHT] = want - v > 40;
}

// Vertical: flaps while the height reached after letting go stays below y.
void steer_y(double y) {
  const World_Object& p = player();
  double v = p.words[WORD_SPEED_Y];
  const int beats = g_steer.held[K_UP] ? 18 : p.words[WORD_BEATS];
  double apex = p.y;
  for (int i = 0; i < beats; ++i) {
    v = std::min(500.0, v + 20);
    apex += v * 0.0005;
  }
  while (v > 0) {
    v -= 10;
    apex += std::max(0.0, v) * 0.0005;
  }
  g_steer.want[K_UP] = apex < y - 1;
}

bool near(double a, double b, double d) { return std::fabs(a - b) < d; }

std::function<bool()> go(double x, double y, double tolerance = 3, int vmax = 300, bool stop = true) {
  return [=] {
    const World_Object& p = player();
    steer_x(x, vmax);
    steer_y(y);
    return near(p.x, x, tolerance) && (!stop || std::abs(p.words[WORD_SPEED_X]) < 60) && near(p.y, y, 6);
  };
}

// Burns creature `object`: at height y on our side of it, facing it; waits
// for it when it comes this way, else follows; fires when it is in reach.
std::function<bool()> burn(int32_t object, double y) {
  return [=] {
    const World_Object& c = objects[object];
    if (c.sprite < 0) return true;
    const World_Object& p = player();
    const bool left_of = p.x < c.x;
    const bool coming = (((c.sprite - 60) & 1) == 1) == !left_of;
    const bool facing = (p.words[WORD_FACING] == 1) == left_of;
    const double dx = std::fabs(c.x - p.x), dy = c.y - p.y;
    steer_x(coming && dx < 50 ? p.x : c.x + (left_of ? -1 : 1) * (coming ? 30 : 16), 300);
    if (!facing && dx < 40) {
      g_steer.want[K_LEFT] = !left_of;
      g_steer.want[K_RIGHT] = left_of;
    }
    steer_y(y);
    g_steer.want[K_FIRE] = !g_steer.held[K_FIRE] && facing && dx > 4 && dx < 23 && dy > -2 && dy < 16 &&
                           zk.fire_cooldown == 0;
    return false;
  };
}

// Lands on creature `object` from above.
std::function<bool()> stomp(int32_t object) {
  return [=] {
    const World_Object& c = objects[object];
    if (c.sprite < 60) return true;
    const World_Object& p = player();
    steer_x(c.x, 300);
    steer_y(near(p.x, c.x, 4) ? c.y : c.y + 14);
    return false;
  };
}

// Takes the husk `object` once it may be taken; done when no enemy is left.
std::function<bool()> collect(int32_t object) {
  return [=] {
    const World_Object& c = objects[object];
    if (zk.enemy_count == 0) return true;
    steer_x(c.x, 300);
    steer_y(c.y + 2);
    return false;
  };
}

void steer_tick() {
  // Nothing held around the menu the script opens at 7000 ms (Space would choose in it).
  const uint32_t now = os_tick_count();
  const bool menu_time = now >= 6900 && now < 7800;
  if (objects && flow.level == 1 && zk.level_finished && zk.enemy_count == 0) g_steer.cleared = true;
  if (menu_time || !objects || zk.player < 0 || zk.level_entry || flow.level != 1 || zk.level_finished) {
    for (bool& w : g_steer.want) w = false;
    apply_keys();
    return;
  }
  g_steer.want[K_FIRE] = false;
  if (g_steer.goal < g_steer.goals.size() && g_steer.goals[g_steer.goal]()) {
    printf("goal %zu done at %u p(%.1f,%.1f) enemies %d\n", g_steer.goal, jxframe::ticks_run(), player().x, player().y,
           zk.enemy_count);
    g_steer.goal++;
  }
  apply_keys();
}

TEST(ZardekGame, DISABLED_SteerLevel1) {
  write_sample("steer");
  g_steer = Steer{};
  // Level 1's creatures are objects 11-16 in the map's order.
  g_steer.goals = {
      go(40, 64, 8, 500, false),  // up over the first door
      go(228, 80, 4, 500),        // over the second and the platform of row 15
      go(228, 10, 3),             // down the shaft to the ground
      burn(11, 13),               // the walker of the ground
      burn(16, 138),              // the floaters: row 9's
      burn(15, 170),              // row 6's
      burn(12, 104),              // row 12's
      stomp(13),                  // the turner of row 15
      collect(13),
  };
  g_after_tick = steer_tick;
  h::Script s = game_start();
  s.close(55000);
  play("steer", s);
  g_after_tick = nullptr;
  ASSERT_TRUE(g_steer.cleared);
  std::string text =
      "# JXZARDEK's level 1 played to its end by keys after the start of the whole-game script,\n"
      "# written by: zardek_tests --gtest_also_run_disabled_tests --gtest_filter=ZardekGame.DISABLED_SteerLevel1\n";
  for (const std::string& l : g_steer.lines) text += l + "\n";
  jx_test::write_file(jx_golden::path_of(kLevel1Keys), text);
}

}  // namespace
