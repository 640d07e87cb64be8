// JXZARDEK played whole, headless and in-process on a copy of its sample set
// (320 x 200 window) through the shell, steered only by a script of keys on
// the virtual clock: the title menu over the attract demo, a game started,
// level 1 played, a demo recorded, level 2's entry, every life lost on lava,
// the name typed into the high-score table and the quit page. Golden 8-bit
// frames at set ticks; highscor.dat's exact bytes, or the old ones after a
// failed write; the recorded demo replayed with the recording's hashes as
// the attract sequence's first entry, the level view and the movie after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "games/jxzardek/zardek_rules.h"
#include "games/twshell/tws_local.h"
#include "games/twshell/tws_test_util.h"
#include "os/os_sys.h"
#include "os/os_test.h"
#include "tests/jx_test_util.h"
#include "tools/mkdata/mk_zardek.h"

namespace {

namespace h = jx_harness;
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
  if (tws.ticks_run == 0) over = naming = menu = false;
  g_viewing = false;
  auto note = [](bool& was, bool now, const char* what) {
    if (was != now) g_seen->events.push_back(std::to_string(tws.ticks_run) + " " + what + (now ? " on" : " off"));
    was = now;
  };
  note(over, tws.game_over_countdown > 0, "game over");
  note(naming, tws.name_entry, "name entry");
  note(menu, tws.title_menu_open, "menu");
}

void frame() {
  note_steps();
  // The screen as the previous pass presented it, texts and menu included.
  for (const Shot& s : g_shots)
    if (tws.ticks_run >= s.tick && !g_seen->frames.count(s.name)) g_seen->frames[s.name] = tws_test::capture_screen();
  zardek::draw_frame();
}

void tick() {
  const bool entering = zk.level_entry;
  zardek::update_game();
  if (entering && !zk.level_entry)
    g_seen->events.push_back(std::to_string(tws.ticks_run) + " level " + std::to_string(tws.level) + " flight end");
  if (g_after_tick) g_after_tick();
}

void start_level() {
  if (tws.demo_playback) g_seen->entries.push_back({os_tick_count(), "demo"});
  zardek::flow_start_level();
}

void draw_level_view() {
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
  r.result = tws_test::run_game(g_game, script, folder);
  g_seen = nullptr;
  g_shots.clear();
  return r;
}

// The trace's state hash of each tick from `from` on, `count` of them.
std::vector<std::string> state_hashes(const h::Result& r, uint32_t from, uint32_t count) {
  std::vector<std::string> out;
  for (const std::string& line : r.trace) {
    const uint32_t t = uint32_t(std::stoul(line));
    if (t >= from && t < from + count) out.push_back(line.substr(line.find(' ') + 1, 8));
  }
  return out;
}

// The tick of the n-th "what" step, 0 when there is none.
uint32_t step_tick(const Seen& seen, const std::string& what, int n = 0) {
  for (const std::string& e : seen.events)
    if (e.substr(e.find(' ') + 1) == what && n-- == 0) return uint32_t(std::stoul(e));
  return 0;
}

std::string le32(int32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(char(uint32_t(v) >> (8 * i)));
  return s;
}

// A key held from `from` to `to` (ms).
void hold(h::Script& s, uint32_t from, uint32_t to, int key) { s.key(from, key, true).key(to, key, false); }

// The whole game (the ticks follow the milliseconds: one tick each 10 ms).
h::Script game_script() {
  h::Script s;
  // A key during the attract demo opens the menu; Enter starts a game.
  s.press(500, h::KEY_SPACE).press(800, h::KEY_ENTER);
  // S in level 1's entry flight records; right takes the key of the first
  // door, bumps into it while it sinks, then takes the gem behind it.
  s.press(2000, h::KEY_S);
  hold(s, 4000, 6000, h::KEY_RIGHT);
  // Escape writes the recording and opens the menu over the paused game;
  // Escape again plays on.
  s.press(7000, h::KEY_ESCAPE).press(7700, h::KEY_ESCAPE);
  // The level skip (Ctrl+Shift+L): the leave flight, then level 2's entry.
  s.key(8500, h::KEY_CTRL, true).key(8500, h::KEY_SHIFT, true).press(8510, h::KEY_L);
  s.key(8550, h::KEY_SHIFT, false).key(8550, h::KEY_CTRL, false);
  // Left walks into the lava pit beside level 2's start, after every
  // entry flight, until no life is left.
  hold(s, 12000, 23500, h::KEY_LEFT);
  // The name: Up (B), Enter, Down twice (the blank, then '='), Enter, Up
  // three times (D), Enter onto the end sign, Enter saves.
  s.press(24000, h::KEY_UP).press(24400, h::KEY_ENTER);
  s.press(24800, h::KEY_DOWN).press(25200, h::KEY_DOWN).press(25600, h::KEY_ENTER);
  s.press(26000, h::KEY_UP).press(26400, h::KEY_UP).press(26800, h::KEY_UP).press(27200, h::KEY_ENTER);
  s.press(28000, h::KEY_ENTER);
  // The menu is open over the demos again: Up (quit), Enter, Up (yes), Enter.
  s.press(29000, h::KEY_UP).press(29400, h::KEY_ENTER).press(29800, h::KEY_UP).press(30200, h::KEY_ENTER);
  return s;
}

// ~3000 ticks, each drawn: the whole game takes several seconds.
TEST(ZardekGame, PlayedByKeysFromTheMenuToTheHighScoreTable) {
  write_sample("game");
  const Played a = play("game", game_script(),
                        {{70, "jxzardek/game_title_menu.pcx"},
                         {690, "jxzardek/game_level1.pcx"},
                         {900, "jxzardek/game_level_end.pcx"},
                         {2330, "jxzardek/game_over.pcx"},
                         {2760, "jxzardek/game_name_entry.pcx"}});
  EXPECT_EQ(a.result.exit_code, 0);
  EXPECT_TRUE(a.result.boxes.empty()) << h::box_texts(a.result).front();
  std::vector<std::string> steps;
  for (const std::string& e : a.seen.events) steps.push_back(e.substr(e.find(' ') + 1));
  const std::vector<std::string> want_steps = {
      "menu on",         "menu off",      "level 1 flight end", "menu on",           "menu off",
      "level 2 flight end", "level 2 flight end", "level 2 flight end", "game over on", "name entry on",
      "game over off",   "name entry off", "menu on"};
  EXPECT_EQ(steps, want_steps);
  for (const auto& [name, screen] : a.seen.frames) EXPECT_TRUE(tws_test::match_screen(name, screen)) << name;
  EXPECT_EQ(a.seen.frames.size(), 5u);

  std::string table = le32(250) + std::string("B=D\0", 4);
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
  const Played b = play("replay", h::Script().command(9000, 40005));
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

// The file names in `folder`.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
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
    if (tws.ticks_run != 700) return;
    tws.lives = 1;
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
