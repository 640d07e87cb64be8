// JXMOLTRA played headless and in-process on a copy of its sample set (320 x
// 200 window) through the shell on the virtual clock: the title menu over the
// attract sequence, a game started by keys, level 1 recorded from its entry
// flight and played by a pilot that presses the keys a player would (steer,
// fire, jump, take a pickup), the recording written by Escape and the program
// quit from the menu. Golden 8-bit frames at set ticks; the same keys give
// the same trace; the recording replays with its state hashes. Bad sample
// files end the built program with their box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "games/jxmoltra/moltra.h"
#include "games/jxmoltra/moltra_rules.h"
#include "games/twshell/tws_test_util.h"
#include "platform/base/jx_base.h"
#include "tests/jx_golden.h"
#include "tests/jx_harness.h"
#include "tests/jx_test_util.h"
#include "tileworld/tw_world.h"
#include "tools/mkdata/mk_moltra.h"

namespace {

using moltra::demo;
using moltra::flow;

namespace h = jx_harness;
using h::le32;
using h::names_in;
using h::state_hashes;
using namespace moltra;
using twshell::tws;

enum : uint8_t { K_ESCAPE = 1, K_ENTER = 28, K_S = 31, K_SPACE = 57, K_UP = 72, K_LEFT = 75, K_RIGHT = 77, K_DOWN = 80 };

// What a run showed: flow steps as "tick what" lines, frames by name.
struct Seen {
  std::vector<std::string> events;
  std::map<std::string, tws_test::Screen> frames;
  int32_t best_weapon = 0;
  bool jumped = false;
  // The last picture presented during the name entry, and the first two
  // presented once it has ended.
  tws_test::Presented naming_last;
  std::vector<tws_test::Presented> after_name;
};
Seen* g_seen = nullptr;

void note(const std::string& what) { g_seen->events.push_back(std::to_string(jxframe::ticks_run()) + " " + what); }

// The tick of the n-th step `what`; 0 when there is none.
uint32_t step_tick(const Seen& seen, const std::string& what, int n = 0) {
  for (const std::string& e : seen.events)
    if (e.substr(e.find(' ') + 1) == what && n-- == 0) return uint32_t(std::stoul(e));
  return 0;
}

// The pilot of a game: from the first tick the ship can be steered until it
// is switched off, it goes under the nearest pickup, else under the lowest
// enemy, and fires when one is above it; it jumps once.
struct Pilot {
  bool on = true;        // plays; off: the ship sits still and is shot
  uint32_t off_at = 0;   // the tick it stops playing (0: plays on)
  uint32_t jump_at = 0;  // a jump on this tick of play
  int32_t off_level = 0; // the level it stops playing at (0: plays on)
} g_pilot;

double target_x() {
  double best = 1e9, x = player.ship_x, lowest = -1e9;
  for (int16_t b : play.bullets) {
    if (object_free(b)) continue;
    const int16_t kind = objects[b].words[0];
    if (kind >= 51 && kind <= 54 && std::fabs(objects[b].x - player.ship_x) < best) {
      best = std::fabs(objects[b].x - player.ship_x);
      x = objects[b].x;
    }
  }
  if (best < 1e9) return x;
  for (int16_t o : play.enemies)
    if (!object_free(o) && objects[o].z > lowest && objects[o].x > field.lx - 2 && objects[o].x < field.rx + 2) {
      lowest = objects[o].z;
      x = objects[o].x;
    }
  return x;
}

void pilot() {
  uint8_t* k = jxframe::key_map();
  if (!k) return;
  k[K_LEFT] = k[K_RIGHT] = 0;
  const bool playing = !demo.playback && !flow.menu_open && !flow.paused && tws.game_over_countdown <= 0 &&
                       !player.entry && !player.finished && !player.dead;
  if (g_pilot.off_at && jxframe::ticks_run() >= g_pilot.off_at) g_pilot.on = false;
  if (g_pilot.off_level && state.level >= g_pilot.off_level) g_pilot.on = false;
  if (!playing || !g_pilot.on) return;
  const double dx = target_x() - player.ship_x;
  if (dx < -0.6) k[K_LEFT] = 32;
  if (dx > 0.6) k[K_RIGHT] = 32;
  if (std::fabs(dx) < 1.5 && jxframe::ticks_run() % 4 == 0) k[K_SPACE] = 1;
  if (g_pilot.jump_at && jxframe::ticks_run() >= g_pilot.jump_at && !g_seen->jumped) {
    k[K_ENTER] = 1;
    g_seen->jumped = true;
  }
}

uint8_t g_was_entry = 0, g_was_finished = 0, g_was_scored = 0;
bool g_was_over = false, g_was_naming = false, g_was_menu = false;

void tick() {
  pilot();
  moltra::update_game();
  g_seen->best_weapon = std::max<int32_t>(g_seen->best_weapon, player.weapon);
  if (g_was_entry && !player.entry) note("level " + std::to_string(state.level) + " play");
  if (!g_was_finished && player.finished) note("level " + std::to_string(state.level) + " end");
  if (!g_was_scored && bonus.scored) note("bonus result");
  if (flow.life_lost) note("life lost");
  g_was_entry = player.entry;
  g_was_finished = player.finished;
  g_was_scored = bonus.scored;
}

// Frames by name, taken at the first picture at or after their tick.
std::vector<std::pair<uint32_t, std::string>> g_shots;

// Pictures as presented around the end of the name entry (from both picture
// hooks: a level view may come next).
void note_after_name() {
  std::vector<tws_test::Presented>& after = g_seen->after_name;
  const bool named = !g_seen->naming_last.pixels.empty();
  if (tws.name_entry)
    g_seen->naming_last = tws_test::presented();
  else if (named && after.size() < 2)
    after.push_back(tws_test::presented());
}

void draw_level_view() {
  note_after_name();
  moltra::game().draw_level_view();
}

void frame() {
  note_after_name();
  auto flag = [](bool& was, bool now, const char* what) {
    if (was != now) note(std::string(what) + (now ? " on" : " off"));
    was = now;
  };
  flag(g_was_over, tws.game_over_countdown > 0, "game over");
  flag(g_was_naming, tws.name_entry, "name entry");
  flag(g_was_menu, flow.menu_open, "menu");
  for (const auto& [at, name] : g_shots)
    if (jxframe::ticks_run() >= at && !g_seen->frames.count(name)) g_seen->frames[name] = tws_test::capture_screen();
  moltra::draw_frame();
}

twshell::Game g_game;
uint32_t g_close_ms = 60000;  // the run ends here at the latest

// The game's own menu hook (the joystick's fourth button).
void menu_changed() { moltra::game().menu_changed(); }

struct Played {
  h::Result result;
  Seen seen;
};

void write_sample(const std::string& folder) {
  std::string error;
  ASSERT_TRUE(mk::write_set_packed(mk::moltra_set(), folder, &error)) << error;
  jx_test::write_file(folder + "/JXMOLTRA.INI", mk::crlf({"[Display]", "Fullscreen=0", "WindowPosition=64,48,320,200"}));
}

Played play(const std::string& folder, const h::Script& script) {
  // The game's values as a fresh program finds them.
  player = Player{};
  camera = Camera{};
  bonus = Bonus{};
  enemies = Enemies{};
  state = Play{};
  credits_position = 99999;
  cheat = 0;
  flow.score = flow.lives = 0;
  flow.level = 1;
  tws.menu_page = twshell::PAGE_MAIN;
  tws.menu_item = 0;
  flow.menu_open = flow.paused = demo.playback = tws.level_view = demo.recording = false;
  jx_rand_seed(1);
  Played r;
  g_seen = &r.seen;
  g_was_entry = g_was_finished = g_was_scored = 0;
  g_was_over = g_was_naming = g_was_menu = false;
  g_game = moltra::game();
  g_game.update_game = tick;
  g_game.draw_frame = frame;
  g_game.draw_level_view = draw_level_view;
  g_game.menu_changed = menu_changed;
  moltra::install_resources();
  r.result = tws_test::run_game(g_game, script, folder, g_close_ms);
  g_seen = nullptr;
  return r;
}

// The game by keys: Space over the attract sequence opens the menu, Enter
// starts; S in level 1's entry flight records; the pilot plays and jumps;
// Escape writes the recording and opens the menu over the paused game; Up
// (quit), Enter, Up (yes), Enter ends the program.
h::Script game_script() {
  h::Script s;
  s.press(500, h::KEY_SPACE).press(800, h::KEY_ENTER);
  s.press(1500, h::KEY_S);
  s.press(14000, h::KEY_ESCAPE);
  tws_test::quit_by_menu(s, 14800);
  return s;
}

// A run leaves its flow in the shell's values and its preferences in the
// game's: back to how the other tests find them.
class MoltraGame : public testing::Test {
 protected:
  void TearDown() override {
    moltra::stars = 1;
    moltra::floor_mode = 1;
    moltra::floor_dirty = false;
    tws.level_view = demo.playback = flow.menu_open = flow.paused = demo.recording = false;
    tws.menu_page = twshell::PAGE_MAIN;
    tws.menu_item = 0;
  }
};

// Some 1600 ticks, each drawn, twice, and the recording replayed.
TEST_F(MoltraGame, PlayedByKeysRecordedAndReplayed) {
  write_sample("game");
  g_pilot = Pilot{};
  g_pilot.jump_at = 400;
  g_shots = {{60, "jxmoltra/game_title_menu.pcx"}, {150, "jxmoltra/game_entry.pcx"}, {1000, "jxmoltra/game_play.pcx"}};
  const Played a = play("game", game_script());
  h::expect_clean_end(a.result, 0);
  EXPECT_TRUE(a.result.boxes.empty()) << h::box_texts(a.result).front();
  std::vector<std::string> steps;
  for (const std::string& e : a.seen.events) steps.push_back(e.substr(e.find(' ') + 1));
  EXPECT_EQ(steps, (std::vector<std::string>{"level 1 play", "menu on"}));
  for (const auto& [name, screen] : a.seen.frames) EXPECT_TRUE(tws_test::match_screen(name, screen)) << name;
  EXPECT_EQ(a.seen.frames.size(), 3u);
  EXPECT_TRUE(a.seen.jumped);
  EXPECT_GT(a.seen.best_weapon, 0) << "a pickup taken";
  EXPECT_GT(flow.score, 0);

  // The same keys again: the same trace, tick by tick, both columns.
  write_sample("again");
  const Played b = play("again", game_script());
  EXPECT_EQ(b.result.trace, a.result.trace);
  // The recording, played as the attract sequence's demo of a fresh set: the
  // recording's state hashes from its first tick on (the stars and sparks apart).
  const std::string dem = jx_test::read_file("game/LEVEL/LEVEL01.DEM");
  ASSERT_GE(dem.size(), 12u);
  const uint32_t moves = uint8_t(dem[4]) | uint8_t(dem[5]) << 8;
  EXPECT_EQ(uint8_t(dem[0]), 1);
  write_sample("replay");
  jx_test::write_file("replay/LEVEL/LEVEL01.DEM", dem);
  g_shots.clear();
  g_pilot.on = false;
  // The level view and the title movie (about 4 s) come before the demo.
  const Played c = play("replay", h::Script().command(9000 + 10 * moves, 40005));
  const uint32_t recorded = step_tick(a.seen, "level 1 play"), replayed = step_tick(c.seen, "level 1 play");
  ASSERT_GT(moves, 500u);
  ASSERT_GT(replayed, 0u);
  const std::vector<std::string> want = state_hashes(a.result, recorded + 1, moves);
  EXPECT_EQ(want.size(), moves);
  const std::vector<std::string> got = state_hashes(c.result, replayed + 1, moves);
  EXPECT_EQ(got, want);
  for (size_t i = 0; i < std::min(got.size(), want.size()); ++i)
    if (got[i] != want[i]) {
      ADD_FAILURE() << "first difference at " << i << " of " << moves;
      break;
    }
}

// The built program on its sample set packed with one member changed: a game
// started by keys meets the fault at its level start, first tick or first HUD.
struct BadFile {
  const char* name;
  const char* path;  // the member changed
  std::function<std::string(std::string)> edit;
  std::string box;
};

class MoltraBadFiles : public testing::TestWithParam<BadFile> {};

TEST_P(MoltraBadFiles, GiveTheirBoxAndANonZeroExit) {
  const BadFile& c = GetParam();
  std::vector<mk::SetFile> files = mk::moltra_set();
  for (mk::SetFile& f : files)
    if (f.path == c.path) {
      const std::string edited = c.edit(std::string(f.bytes.begin(), f.bytes.end()));
      f.bytes.assign(edited.begin(), edited.end());
    }
  std::string error;
  ASSERT_TRUE(mk::write_set_packed(files, "game", &error)) << error;
  const h::Result r = h::run_child(JXMOLTRA_PROGRAM, "game",
                                   h::Script().press(300, h::KEY_SPACE).press(600, h::KEY_ENTER).command(3000, 40005));
  h::expect_clean_end(r, 1);
  EXPECT_EQ(h::box_texts(r), std::vector<std::string>{"Error: Error: " + c.box});
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Files, MoltraBadFiles,
    testing::Values(
        BadFile{"FloorLetterWithoutTile", "DATA\\LEVELS.TXT",
                [](std::string t) { return replace_all(t, "=EEEEEEEEEEEEEE", "=EEEEEEFEEEEEEE"); },
                "Tile not defined: 6, for floor type F in level 1"},
        BadFile{"NoPlayer", "level\\moltra.def", [](std::string t) { return replace_all(t, "PLAYER", "PILOT"); },
                "Cant find animated sprite bitmap 'player'"},
        BadFile{"NoJumpsSprite", "level\\moltra.def",
                [](std::string t) {
                  const size_t at = t.find("&297=");
                  return at == std::string::npos ? t : t.erase(at, t.find('\n', at) + 1 - at);
                },
                "you must define sprite number 297 (jumps)"}),
    [](const testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The whole game: the pilot plays level 1 to its end and the bonus stage
// after it, and stops in level 3, where the ship is shot until no life is
// left; a name typed into the high-score table, then quit from the menu.
enum : uint32_t { NAME_AT = 86000 };  // ms: the name entry is open by then

h::Script whole_game_script() {
  h::Script s;
  s.press(500, h::KEY_SPACE).press(800, h::KEY_ENTER);
  // The name, confirmed by Space (fire).
  tws_test::type_name_b_eq_d(s, NAME_AT, h::KEY_SPACE);
  // The menu is open over the demos again.
  tws_test::quit_by_menu(s, NAME_AT + 5000);
  return s;
}

// ~8900 ticks, each drawn: the whole game takes several seconds.
TEST_F(MoltraGame, PlayedToTheEndOfItsLivesAndTheHighScoreTable) {
  write_sample("whole");
  std::vector<std::string> files = names_in("whole");
  g_pilot = Pilot{};
  g_pilot.off_level = 3;
  g_close_ms = 120000;
  g_shots = {{4620, "jxmoltra/game_level_end.pcx"},
             {6640, "jxmoltra/game_bonus_result.pcx"},
             {8380, "jxmoltra/game_over.pcx"},
             {(NAME_AT + 3600) / 10, "jxmoltra/game_name_entry.pcx"}};
  const Played a = play("whole", whole_game_script());
  g_close_ms = 60000;
  h::expect_clean_end(a.result, 0);
  EXPECT_TRUE(a.result.boxes.empty()) << h::box_texts(a.result).front();
  std::vector<std::string> steps;
  for (const std::string& e : a.seen.events) steps.push_back(e.substr(e.find(' ') + 1));
  EXPECT_EQ(steps, (std::vector<std::string>{
                       "level 1 play", "life lost", "level 1 play", "life lost", "level 1 play", "level 1 end",
                       "level 2 play", "bonus result", "level 2 end", "level 3 play", "life lost", "game over on",
                       "name entry on", "game over off", "name entry off", "menu on",
                       "level 1 play"}));  // the attract demo under the menu
  for (const auto& [name, screen] : a.seen.frames) EXPECT_TRUE(tws_test::match_screen(name, screen)) << name;
  EXPECT_EQ(a.seen.frames.size(), 4u);
  // The pass that ends the name entry presents nothing of its own (its
  // picture would be the title menu drawn over the table): the table stays
  // until the next entry's first picture shows under the menu.
  ASSERT_EQ(a.seen.after_name.size(), 2u);
  EXPECT_EQ(tws_test::differing(a.seen.after_name[0], a.seen.naming_last), 0);
  EXPECT_TRUE(jx_golden::match_rgb("jxmoltra/game_after_name_menu.tga", a.seen.after_name[1].pixels, 320, 200, 0));

  // The table: the new score first, the nine default entries after it; saved
  // by a temporary file and a rename, none left over.
  std::string table = le32(flow.score) + std::string("B=D\0", 4);
  for (int i = 1; i < 10; ++i) table += le32(100) + std::string("AAA\0", 4);
  EXPECT_EQ(jx_test::read_file("whole/highscor.dat"), table);
  files.push_back("highscor.dat");
  std::sort(files.begin(), files.end());
  EXPECT_EQ(names_in("whole"), files);
}

}  // namespace
