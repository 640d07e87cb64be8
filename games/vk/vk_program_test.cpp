// The whole program, headless on its sample set, driven by keys from the
// menus (Play 1001, New 14003, Start 10003): a demo
// recorded in the session replays with the recording's per-tick hashes; a
// death leads through "Press a key" and the game-over music to the name
// entry and the high-score file; a slot saved, the game ended and the slot
// loaded gives the same level back; a failed save keeps the old slot; saved
// games changed after their caption was built and damaged demos in the
// attract list end the run with their error.
//
// In-process, wrapped hooks read the game's state; besides the keys they
// start the recorded demo as the attract list's demo item does, and for the
// failed save open the Saved Games menu as a save point's victory does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine3d/gen_obj.h"
#include "games/vk/vk.h"
#include "games/vk/vk_demo.h"
#include "games/vk/vk_level.h"
#include "games/vk/vk_map.h"
#include "games/vk/vk_player.h"
#include "games/vk/vk_run_test_util.h"
#include "games/vk/vk_saves.h"
#include "os/os_sys.h"
#include "os/os_test.h"
#include "platform/base/jx_base.h"
#include "tests/jx_harness.h"
#include "tests/jx_test_util.h"
#include "tools/mkdata/mk_vk.h"

namespace {

namespace h = jx_harness;

// Any key, then Play (1001), New (14003) and the Missions menu's Start
// (10003); Space leaves the briefing at 3 s.
h::Script from_the_menus() {
  h::Script s;
  s.press(300, h::KEY_SPACE).press(700, h::KEY_ENTER).press(1100, h::KEY_ENTER).press(1500, h::KEY_ENTER);
  return s.press(3000, h::KEY_SPACE);
}

// Main menu, Quit (1006), Yes (4001).
void quit(h::Script& s, uint32_t at) {
  for (int i = 0; i < 5; ++i) s.press(at + 300 * uint32_t(i), h::KEY_DOWN);
  s.press(at + 1600, h::KEY_ENTER).press(at + 2200, h::KEY_UP).press(at + 2600, h::KEY_ENTER);
}

uint32_t state_hash() { return vk::game().state_hash(); }

bool playing() {
  const vk::State& s = vk::state();
  return s.level_loaded && s.game_active && !s.briefing && !s.pause && !vk::menu_shown();
}

std::vector<uint8_t> record_bytes(const vk::Player& p) {
  std::vector<uint8_t> b(vk::PLAYER_RECORD_SIZE);
  vk::player_record_write(p, b.data());
  return b;
}

void expect_no_temporary_file(const std::string& dir) {
  for (const std::string& name : h::names_in(dir)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

// ---- A demo recorded in the session ----

struct DemoWatch {
  int phase = 0;  // 0 recording, 1 a second game, 2 and 3 the replays, 4 done
  std::vector<uint32_t> hashes[4];
  bool recorded = false, played_again = false;
};
DemoWatch& demo_watch() {
  static DemoWatch w;
  return w;
}

// Starts the recorded demo as the attract sequence's demo item does, with the
// menu put away.
void start_recorded_demo() {
  vk::State& s = vk::state();
  vk::demo_load_and_start("demo1.dat");
  landshell::menu_open(s.menus, vk::MENU_MAIN);
  jx_menu_activate(&s.menus.menus[vk::MENU_MAIN], 0);
  vk::app_set_key_map();
}

TEST(VkProgram, ARecordedDemoReplaysWithTheRecordingsHashes) {
  static void (*init)(int32_t, int32_t);
  static void (*tick)();
  static void (*after)();
  demo_watch() = DemoWatch{};
  h::Script s = from_the_menus();
  // Recorded: walk with Enter, turn, walk with Ctrl, aim and fire.
  s.press(3500, h::KEY_ENTER, 1500).press(5100, h::KEY_LEFT, 400).press(5600, h::KEY_CTRL, 1200);
  s.press(7000, h::KEY_SPACE, 700).press(8200, h::KEY_ESCAPE);
  // A second game, not recorded: the menu's End game, Yes, then Play again
  // and walk elsewhere.
  s.press(9000, h::KEY_ENTER).press(9400, h::KEY_UP).press(9800, h::KEY_ENTER);
  s.press(10600, h::KEY_ENTER).press(11000, h::KEY_ENTER).press(11400, h::KEY_ENTER).press(13000, h::KEY_SPACE);
  s.press(13500, h::KEY_RIGHT, 600).press(14200, h::KEY_CTRL, 2000).press(16500, h::KEY_ESCAPE);
  // The replays start at 18 s and 26 s.
  const h::Result r = vk_run::run("demo", s.command(34000, 40005), [](jxframe::Hooks& hooks) {
    init = hooks.init;
    tick = hooks.tick;
    after = hooks.after_frame;
    // Set in memory after start-up: level_load starts recording at its own step.
    hooks.init = [](int32_t columns, int32_t rows) {
      init(columns, rows);
      vk::state().preferences.demo_save_activated = 1;
    };
    // A tick counts when the rules ran in it (the demo's last one stops the level).
    hooks.tick = [] {
      const vk::State& st = vk::state();
      const bool ran = playing(), recording = st.recording, playback = st.playback;
      tick();
      DemoWatch& w = demo_watch();
      if (w.phase == 0 && recording && ran) w.hashes[0].push_back(state_hash());
      if (w.phase == 1 && ran) w.played_again = true;
      if ((w.phase == 2 || w.phase == 3) && playback && ran) w.hashes[w.phase].push_back(state_hash());
    };
    hooks.after_frame = [] {
      after();
      DemoWatch& w = demo_watch();
      vk::State& st = vk::state();
      if (w.phase == 0 && !w.hashes[0].empty() && !st.recording) {
        w.recorded = jx_test::file_exists("demo1.dat");
        st.preferences.demo_save_activated = 0;
        w.phase = 1;
      } else if (w.phase == 1 && os_tick_count() >= 18000) {
        w.phase = 2;
        start_recorded_demo();
      } else if (w.phase == 2 && os_tick_count() >= 26000) {
        w.phase = 3;
        start_recorded_demo();
      } else if (w.phase == 3 && !st.game_active) {
        w.phase = 4;
      }
    };
  });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.boxes.empty()) << (r.boxes.empty() ? "" : h::box_texts(r).front());
  const DemoWatch& w = demo_watch();
  EXPECT_TRUE(w.recorded);
  EXPECT_TRUE(w.played_again);
  EXPECT_EQ(w.phase, 4);
  ASSERT_GT(w.hashes[0].size(), 300u);
  EXPECT_EQ(w.hashes[2], w.hashes[0]);
  EXPECT_EQ(w.hashes[3], w.hashes[0]);
  // The file the recording wrote holds the keys of its ticks.
  const std::string bytes = jx_test::read_file("demo/demo1.dat");
  vk::DemoFile d;
  ASSERT_TRUE(vk::demo_parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), d));
  EXPECT_EQ(d.level, 1);
  size_t ticks = 0;
  for (const vk::DemoRecord& rec : d.records) ticks += size_t(rec.repeat) + 1;
  EXPECT_EQ(ticks, w.hashes[0].size());
}

// ---- Death, the name entry and the high-score file ----

struct DeathWatch {
  bool hit = false, pressed_a_key = false, game_over_music = false, name_entry = false;
};
DeathWatch& death_watch() {
  static DeathWatch w;
  return w;
}

// A hit of twice the full energy at 5 s kills the player (the sample level's
// enemies would take about 94 s: too long under the sanitizers); a table
// whose last rank holds 0 takes any score.
TEST(VkProgram, ADeathLeadsToTheNameEntryAndTheTable) {
  static void (*tick)();
  death_watch() = DeathWatch{};
  h::Script s = from_the_menus();
  s.press(13000, h::KEY_SPACE);  // "Press a key"
  // The name: the first letter down from blank to Z, Enter through the rest.
  s.press(15000, h::KEY_DOWN);
  for (int i = 0; i < 10; ++i) s.press(15500 + 400 * uint32_t(i), h::KEY_ENTER);
  s.press(20500, h::KEY_ENTER);  // the High-Scores menu's Back
  quit(s, 21500);
  const std::string scores =
      "[High-Scores]\r\nNumScores=3\r\nMaxSizeName=10\r\nMaxSizeScore=6\r\nDefaultName=PLAYER\r\n"
      "Name_01=ZARDEK\r\nScore_01=50000\r\nName_02=KELA\r\nScore_02=25000\r\nName_03=BEE\r\nScore_03=0\r\n";
  const h::Result r = vk_run::run(
      "death",
      s,
      [](jxframe::Hooks& hooks) {
        tick = hooks.tick;
        hooks.tick = [] {
          tick();
          DeathWatch& w = death_watch();
          const vk::State& st = vk::state();
          if (!w.hit && playing() && os_tick_count() >= 5000) {
            w.hit = true;
            vk::player_damage(2.0f);
          }
          if (!vk::menu_shown()) return;
          if (st.menus.current == vk::MENU_PRESS_A_KEY) w.pressed_a_key = true;
          if (st.menus.current == vk::MENU_ENTER_HIGH_SCORE) {
            w.name_entry = w.pressed_a_key;
            w.game_over_music = w.game_over_music || std::string(vk::app_music_name()) == "snd\\gameover.s3m";
          }
        };
      },
      [&] { jx_test::write_file("SCORES.INI", scores); });
  EXPECT_EQ(r.exit_code, 0);
  // No box: no memory report either.
  EXPECT_TRUE(r.boxes.empty()) << (r.boxes.empty() ? "" : h::box_texts(r).front());
  EXPECT_EQ(jx_test::read_file("death/error.txt"), "");
  const DeathWatch& w = death_watch();
  EXPECT_TRUE(w.pressed_a_key);
  EXPECT_TRUE(w.game_over_music);
  EXPECT_TRUE(w.name_entry);
  EXPECT_EQ(jx_test::read_file("death/SCORES.INI"),
            "[High-Scores]\r\nNumScores=3\r\nMaxSizeName=10\r\nMaxSizeScore=6\r\nDefaultName=PLAYER\r\n"
            "Name_01=    ZARDEK\r\nScore_01= 50000\r\nName_02=      KELA\r\nScore_02= 25000\r\n"
            "Name_03=Z   PLAYER\r\nScore_03=     0\r\n");
  expect_no_temporary_file("death");
}

// A saved game the captions take: level 1, a seed, no objects, a zero record.
std::string minimal_save() {
  std::vector<uint8_t> b;
  vk::put_i32(b, 1);
  vk::put_i32(b, 1234);
  vk::put_i32(b, 0);
  const std::vector<uint8_t> record = record_bytes(vk::Player{});
  b.insert(b.end(), record.begin(), record.end());
  return std::string(b.begin(), b.end());
}

// ---- A slot saved, the game ended, the slot loaded ----

// The level a saved game gives back: the ground and roads, the objects the
// map builder makes (not saved: by number and type) and the saved ones by
// their stored form (they are made anew, so under new numbers, and the
// engine's list position is its own).
struct LevelPicture {
  uint32_t ground = 0;
  std::vector<std::pair<int32_t, int32_t>> built;
  std::vector<std::string> saved;
  bool operator==(const LevelPicture&) const = default;
};

LevelPicture level_picture() {
  LevelPicture p;
  const lnd_map& m = vk::level().map;
  p.ground = jxframe::hash_bytes(jxframe::HASH_START, m.cell, size_t(m.width) * size_t(m.height) * LND_CELL_SIZE);
  uint8_t bytes[GEN_OBJ_RECORD_SIZE];
  for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next()) {
    gen_obj_object o{};
    if (!gen_obj_get(n, &o)) continue;
    if (!vk::is_saveable_object(&o)) {
      p.built.emplace_back(n, int32_t(o.type));
      continue;
    }
    o.list_position = 0;
    gen_obj_object_write(&o, bytes);
    p.saved.emplace_back(reinterpret_cast<char*>(bytes), sizeof bytes);
  }
  std::sort(p.built.begin(), p.built.end());
  std::sort(p.saved.begin(), p.saved.end());
  return p;
}

struct SaveWatch {
  int phase = 0;  // 0 playing, 1 the save menu open, 2 saved, 3 loaded
  LevelPicture saved_level, loaded_level;
  uint32_t loaded_at = 0;
  std::vector<uint8_t> saved_record, loaded_record;
  uint32_t saved_seed = 0, loaded_seed = 0;
  bool ended = false;
  // What the walk went through.
  float lowest_energy = 2;
  int32_t most_coins_left = 0, fewest_coins_left = 1 << 30, highest_mission = -1;
  float first_time_of_day = -1, last_time_of_day = -1;
  uint32_t opened_at = 0;
};
SaveWatch& save_watch() {
  static SaveWatch w;
  return w;
}

void watch_the_walk() {
  SaveWatch& w = save_watch();
  const vk::Player& p = vk::state().player;
  if (w.phase != 0 || !playing()) return;
  w.lowest_energy = std::min(w.lowest_energy, p.energy);
  w.most_coins_left = std::max(w.most_coins_left, p.coins_left);
  w.fewest_coins_left = std::min(w.fewest_coins_left, p.coins_left);
  w.highest_mission = std::max(w.highest_mission, p.mission_number);
  if (w.first_time_of_day < 0) w.first_time_of_day = p.time_of_day;
  w.last_time_of_day = p.time_of_day;
}

// The state just after the frame that opened the menu, saved or loaded
// (before any tick).
void watch_save_and_load(bool before_loaded) {
  SaveWatch& w = save_watch();
  vk::State& st = vk::state();
  if (w.phase == 0 && st.save_mode) {
    w.phase = 1;
    w.opened_at = os_tick_count();
  } else if (w.phase == 1 && !st.save_mode) {
    w.phase = 2;
    w.saved_level = level_picture();
    w.saved_record = record_bytes(st.player);
    w.saved_seed = vk::level().seed;
  } else if (w.phase == 2 && !st.level_loaded) {
    w.ended = true;
  } else if (w.phase == 2 && w.ended && !before_loaded && st.level_loaded) {
    w.phase = 3;
    w.loaded_level = level_picture();
    w.loaded_at = os_tick_count();
    w.loaded_record = record_bytes(st.player);
    w.loaded_seed = vk::level().seed;
  }
}

// `open_menu_at` (0: never) opens the Saved Games menu as the save point's
// victory does and calls `armed` then.
h::Result save_run(const std::string& folder, const h::Script& script, const std::function<void()>& edit,
                   uint32_t open_menu_at, void (*armed)()) {
  static void (*frame)();
  static void (*tick)();
  static void (*after)();
  static void (*arm)();
  static uint32_t open_at;
  arm = armed;
  open_at = open_menu_at;
  save_watch() = SaveWatch{};
  return vk_run::run(
      folder, script,
      [](jxframe::Hooks& hooks) {
        frame = hooks.frame;
        tick = hooks.tick;
        after = hooks.after_frame;
        hooks.frame = [] {
          const bool loaded = vk::state().level_loaded;
          frame();
          watch_save_and_load(loaded);
        };
        hooks.tick = [] {
          tick();
          watch_the_walk();
        };
        hooks.after_frame = [] {
          after();
          if (open_at && save_watch().phase == 0 && os_tick_count() >= open_at && playing()) {
            vk::app_open_save_menu();
            if (arm) arm();
          }
        };
      },
      edit);
}

// Level 1 played by keys from the steering aid's script (Enter, Ctrl and
// the arrows walk, Space aims and fires; no W or S, no mouse) through
// coins, pick-ups, a thorn, the first mission's wave, to its save point,
// whose victory opens the Saved Games menu in save mode.
h::Script level1_to_the_save_point(uint32_t* end) {
  std::ifstream in(jx_test::fixture("vk/level1_keys.script"));
  EXPECT_TRUE(in);
  h::Script s;
  *end = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line.find(" command ") != std::string::npos) continue;
    s.line(line);
    *end = std::max(*end, uint32_t(std::stoul(line)));
  }
  return s;
}

// Slot 1 (14005) saved; Escape, End game, Yes (7001); Play, the empty slot
// 2, then slot 1: it loads, with the record and the level as saved.
TEST(VkProgram, ASlotSavedEndedAndLoadedGivesTheSameLevel) {
  uint32_t t = 0;
  h::Script s = level1_to_the_save_point(&t);
  t += 500;
  s.press(t, h::KEY_DOWN).press(t + 400, h::KEY_ENTER);
  s.press(t + 1500, h::KEY_ESCAPE).press(t + 2100, h::KEY_ENTER).press(t + 2500, h::KEY_UP).press(t + 2900, h::KEY_ENTER);
  // The menu kept its line on slot 1.
  s.press(t + 3500, h::KEY_ENTER).press(t + 3900, h::KEY_DOWN).press(t + 4300, h::KEY_ENTER);
  s.press(t + 4700, h::KEY_UP).press(t + 5100, h::KEY_ENTER);
  const h::Result r = save_run("save", s.command(t + 7000, 40005), nullptr, 0, nullptr);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.boxes.empty()) << (r.boxes.empty() ? "" : h::box_texts(r).front());
  const SaveWatch& w = save_watch();
  // The walk: damage, coins taken, the first mission's wave, the day moving on.
  EXPECT_LT(w.lowest_energy, 1.0f);
  EXPECT_LT(w.fewest_coins_left, w.most_coins_left);
  EXPECT_GE(w.highest_mission, 0);
  EXPECT_NE(w.last_time_of_day, w.first_time_of_day);
  EXPECT_LT(w.opened_at, t);
  ASSERT_EQ(w.phase, 3);
  EXPECT_GE(w.loaded_at, t + 5100);
  EXPECT_EQ(w.loaded_seed, w.saved_seed);
  EXPECT_FALSE(w.saved_level.saved.empty());
  EXPECT_TRUE(w.loaded_level == w.saved_level);
  EXPECT_EQ(w.loaded_record, w.saved_record);
  const std::string save = jx_test::read_file("save/game1.sav");
  ASSERT_GT(save.size(), w.saved_record.size());
  EXPECT_EQ(save.substr(save.size() - w.saved_record.size()),
            std::string(w.saved_record.begin(), w.saved_record.end()));
  expect_no_temporary_file("save");
}

// The Saved Games menu opened after a short walk, the next replace set to
// fail: slot 1's save ends the run with its error and the old file stays.
TEST(VkProgram, AFailedSaveKeepsTheOldSlot) {
  const std::string old = minimal_save();
  h::Script s = from_the_menus();
  s.press(3500, h::KEY_CTRL, 1500).press(6500, h::KEY_DOWN).press(6900, h::KEY_ENTER);
  const h::Result r = save_run(
      "save_failed", s.command(9000, 40005), [&] { jx_test::write_file("game1.sav", old); }, 6000,
      [] { os_file_test_fail_next_replace(); });
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(h::box_texts(r).size(), 1u);
  EXPECT_NE(jx_test::read_file("save_failed/error.txt").find("Error: save_game: cant create file game1.sav\n"),
            std::string::npos);
  EXPECT_EQ(jx_test::read_file("save_failed/game1.sav"), old);
  expect_no_temporary_file("save_failed");
}

// ---- Saved games changed after their caption was built ----

std::string& changed_save() {
  static std::string bytes;
  return bytes;
}

// Each: its error.txt entry, the shell's box with it, a non-zero exit; the
// high-score file and the slot keep their bytes. (The settings are written
// at the close, as after any fatal error once start-up is done.)
TEST(VkProgram, SavedGamesChangedAfterTheirCaptionEndTheRun) {
  static void (*init)(int32_t, int32_t);
  const std::string good = minimal_save();
  std::string level50 = good, tag2 = good;
  level50[0] = 50;
  tag2[8] = 2;
  const struct {
    const char* name;
    std::string bytes;
  } rows[] = {{"level50", level50}, {"tag2", tag2}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    changed_save() = row.bytes;
    h::Script s;
    // Play, down to slot 1 (14005), Enter: it loads.
    s.press(300, h::KEY_SPACE).press(700, h::KEY_ENTER).press(1100, h::KEY_DOWN).press(1500, h::KEY_ENTER);
    const std::string dir = std::string("changed_") + row.name;
    const h::Result r = vk_run::run(
        dir, s.command(4000, 40005),
        [](jxframe::Hooks& hooks) {
          init = hooks.init;
          hooks.init = [](int32_t columns, int32_t rows) {
            init(columns, rows);
            EXPECT_FALSE(vk::state().slots[0].empty);
            jx_test::write_file("game1.sav", changed_save());
          };
        },
        [&] { jx_test::write_file("game1.sav", good); });
    EXPECT_EQ(r.exit_code, 1);
    // This build writes error.txt with LF line ends.
    const std::string entry = "* * * E R R O R ! * * *\n" + std::string(63, '-') +
                              "\nError: load_saved_game: bad saved game game1.sav\n" + std::string(63, '-') + "\n";
    EXPECT_EQ(jx_test::read_file(dir + "/error.txt"), entry);
    EXPECT_EQ(h::box_texts(r), std::vector<std::string>{"Error: " + entry});
    EXPECT_EQ(jx_test::read_file(dir + "/game1.sav"), row.bytes);
    EXPECT_EQ(jx_test::read_file(dir + "/SCORES.INI"), jx_test::read_file(std::string(VK_DATA) + "/SCORES.INI"));
  }
}

// As children: a damaged demo in the attract list ends the run when its
// turn comes, with its error.txt entry, the box and a non-zero exit, and no
// sanitizer report.
TEST(VkProgram, ABadDemoInTheAttractListEndsTheRun) {
  auto demo = [](int32_t count, size_t records) {
    std::string b = h::le32(1) + h::le32(count) + h::le32(99);
    return b + std::string(records * vk::DEMO_RECORD_SIZE, '\0');
  };
  const struct {
    const char* name;
    std::string bytes;
  } rows[] = {{"truncated", demo(10, 9)}, {"records_6000", demo(6000, 6000)}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string dir = h::sample(VK_DATA, std::string("attract_") + row.name,
                                      [&] { jx_test::write_file("DEMOS/DEMO1.DAT", row.bytes); });
    // The list's first demo comes after the music, the picture and the movie.
    const h::Result r = h::run_child(VK_PROGRAM, dir, h::Script().command(20000, 40005));
    h::expect_clean_end(r, 1);
    const std::string entry = "* * * E R R O R ! * * *\n" + std::string(63, '-') +
                              "\nError: demo_load_and_start: bad demo file DEMOS\\DEMO1.DAT\n" +
                              std::string(63, '-') + "\n";
    EXPECT_EQ(jx_test::read_file(dir + "/error.txt"), entry);
    EXPECT_EQ(h::box_texts(r), std::vector<std::string>{"Error: " + entry});
    EXPECT_EQ(jx_test::read_file(dir + "/SCORES.INI"), jx_test::read_file(std::string(VK_DATA) + "/SCORES.INI"));
  }
}

}  // namespace
