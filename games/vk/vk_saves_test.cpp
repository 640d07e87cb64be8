// VK's saved games: sizes, a load and save round trip, captions, refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "games/vk/vk_demo.h"
#include "games/vk/vk_player_test_util.h"
#include "games/vk/vk_saves.h"
#include "os/os_test.h"
#include "tests/jx_test_util.h"

namespace {

// Saves and loads a real level 1 and compares files, player fields, map bytes and captions. SetUp
// replaces the levels information with a text that adds the two caption phrases and two missions,
// because captions and the mission range depend on them. play_level_1 builds the level, and
// remove_saveable brings it to a known object count so that file sizes and offsets can be worked
// out. The refusal test then patches copies of one good save.
class VkSaves : public vk_test::VkPlayer {
 protected:
  void SetUp() override {
    VkPlayer::SetUp();
    std::string t = vk_test::player_levels_text(true);
    // Two missions make 1 the last valid index: the round trip saves mission 1, and the refusal
    // test uses 2.
    t += "PHRASE SAVED GAME=SAVED GAME\r\nPHRASE EMPTY SLOT=EMPTY SLOT\r\nMISSION [1] *\r\nMISSION [2]\r\n";
    landshell::free_levels_information();
    jx_test::write_file("levels.eng", t);
    landshell::init_levels_information(vk::levels_format(), "levels.eng");
    vk::demo_tables_init();
  }
  void TearDown() override {
    vk::demo_tables_free();
    VkPlayer::TearDown();
  }
  // Level 1 in play as a player starts it (its own seed).
  static void play_level_1() {
    vk::level_free();
    vk::State& s = vk::state();
    s.current_level = 1;
    s.playback = s.loading_saved_game = 0;
    vk::level_load(mk::vk_def_path(1).c_str(), mk::vk_map_path(1).c_str());
  }
  static void remove_saveable() {
    // The numbers are gathered first because destroying an object during the search could upset
    // the walk.
    std::vector<int32_t> found;
    for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next()) {
      gen_obj_object o = object(n);
      if (vk::is_saveable_object(&o)) found.push_back(n);
    }
    for (int32_t n : found) gen_obj_destroy("test", 0, n);
  }
  // The player record closes the file, so its start is counted from the end, whatever the number
  // of objects.
  static size_t record_at(const std::string& save) { return save.size() - vk::PLAYER_RECORD_SIZE; }
  // Turns a Player member's offset into its offset in the stored record. An unknown field fails
  // the test but still returns, since a fatal assertion needs a void function.
  static size_t stored(size_t natural) {
    for (size_t i = 0; i < vk::PLAYER_FIELD_COUNT; i++)
      if (vk::PLAYER_FIELDS[i].natural == natural) return vk::PLAYER_FIELDS[i].stored;
    ADD_FAILURE() << "no field";
    return 0;
  }
  // Clears the file and the engine's error state together, so that first_error shows the message
  // of the case in hand.
  static void reset_errors() {
    jx_test::write_file("error.txt", "");
    gen_info_reset();
  }
};

TEST_F(VkSaves, SizesByTheSaveableObjects) {
  play_level_1();
  remove_saveable();
  vk::save_game("game1.sav");
  // 8 header bytes, the 4-byte end tag and the 348-byte player record.
  EXPECT_EQ(jx_test::read_file("game1.sav").size(), 360u);
  const vk::Player& p = player();
  for (int i = 0; i < 3; i++) gen_obj_create("test", 0, 190 + i, p.x + 100 * i, p.y, p.z);
  vk::save_game("game1.sav");
  const std::string save = jx_test::read_file("game1.sav");
  // Three objects add 3 * 145 = 435 bytes to the 360.
  EXPECT_EQ(save.size(), 795u);
  EXPECT_EQ(vk::read_i32(reinterpret_cast<const uint8_t*>(save.data())), 1);
  EXPECT_EQ(uint32_t(vk::read_i32(reinterpret_cast<const uint8_t*>(save.data()) + 4)), vk::level().seed);
  EXPECT_TRUE(vk::saved_game_check(reinterpret_cast<const uint8_t*>(save.data()), save.size()));
}

// Loaded and saved again before any tick: the same bytes; the same ground,
// roads and other objects under their numbers; no new seed drawn.
TEST_F(VkSaves, LoadGivesTheSavedGameBack) {
  play_level_1();
  vk::Player& p = player();
  // These values are set by hand so that a freshly started player would not pass for the loaded
  // one.
  p.score = 1234;
  p.energy = 0.5f;
  p.time_of_day = 0.7f;
  p.raining = 1;
  p.mission_number = 1;
  snprintf(p.stages_text, sizeof p.stages_text, "%s", "[2]");
  p.stages_cursor = 2;
  vk::save_game("game2.sav");
  const uint32_t seed = vk::level().seed;
  const std::string first = jx_test::read_file("game2.sav");
  // Objects the save leaves out must come back from the map builder, under the same numbers and
  // with the same bytes.
  std::vector<std::pair<int32_t, std::string>> others;
  uint8_t bytes[GEN_OBJ_RECORD_SIZE];
  for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next()) {
    gen_obj_object o = object(n);
    if (vk::is_saveable_object(&o)) continue;
    o.list_position = 0;  // the engine's own bookkeeping
    gen_obj_object_write(&o, bytes);
    others.emplace_back(n, std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
  }
  const size_t cells = size_t(map().width) * size_t(map().height) * LND_CELL_SIZE;
  // Copied now, since the map is freed and built again before the comparison.
  const std::string ground(reinterpret_cast<const char*>(map().cell), cells);

  // Replaces the level, so that a match afterwards comes from the file and not from state left in
  // memory.
  start(1234);  // another level state in between
  vk::state().playback = 0;
  vk::state().loading_saved_game = 1;
  vk::load_saved_game("game2.sav");
  // Fatal, because the comparisons below mean nothing after a failed load.
  ASSERT_EQ(first_error(), "");
  EXPECT_EQ(vk::state().loading_saved_game, 0);
  EXPECT_EQ(vk::state().current_level, 1);
  EXPECT_EQ(vk::level().seed, seed);  // the saved one, no new draw
  EXPECT_EQ(player().score, 1234);
  EXPECT_EQ(player().raining, 1);
  EXPECT_EQ(player().mission_number, 1);
  EXPECT_EQ(player().energy, 0.5f);
  EXPECT_EQ(player().time_of_day, 0.7f);
  EXPECT_STREQ(player().stages_text, "[2]");
  EXPECT_EQ(player().stages_cursor, 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(map().cell), cells), ground);
  for (const auto& [n, want] : others) {
    gen_obj_object o = object(n);
    o.list_position = 0;
    gen_obj_object_write(&o, bytes);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), sizeof bytes), want) << n;
  }
  // Saved again: the same bytes but for each object's index-list position,
  // which the engine gives anew.
  vk::save_game("again.sav");
  std::string again = jx_test::read_file("again.sav");
  ASSERT_EQ(again.size(), first.size());
  std::string want = first;
  // Steps over the 145-byte entries and stops before the end tag and the player record.
  for (size_t at = vk::SAVE_HEADER; at + vk::SAVE_ENTRY <= first.size() - 4 - vk::PLAYER_RECORD_SIZE;
       at += vk::SAVE_ENTRY) {
    // The tag fills at to at + 3 and the stored object starts at at + 4, so at + 5 and at + 6 are
    // its bytes 1 and 2. They are zeroed on both sides, and all the other bytes still have to
    // match.
    want[at + 5] = want[at + 6] = again[at + 5] = again[at + 6] = 0;
  }
  EXPECT_EQ(again, want);
}

TEST_F(VkSaves, CaptionsAndSlots) {
  play_level_1();
  vk::saved_games_captions();
  EXPECT_TRUE(vk::state().slots[0].empty);
  EXPECT_STREQ(vk::state().slots[0].text, "1 EMPTY SLOT");
  vk::save_game("game.sav");
  vk::saved_games_captions();
  // The quick save has no slot number in its name, so it must not fill a slot.
  for (const vk::SlotCaption& c : vk::state().slots) EXPECT_TRUE(c.empty);
  vk::save_game("game3.sav");
  vk::saved_games_captions();
  EXPECT_FALSE(vk::state().slots[2].empty);
  EXPECT_STREQ(vk::state().slots[2].text, "3 SAVED GAME");
  // A slot whose file fails the checks shows empty.
  jx_test::write_file("game4.sav", "\1\0\0\0");
  // The file is far below the 360-byte minimum and is refused by its size.
  vk::saved_games_captions();
  EXPECT_TRUE(vk::state().slots[3].empty);
  // A long translation is cut to 29 characters.
  gen_phrase_free_all();
  gen_phrase_add("EMPTY SLOT", "EMPTY SLOT");
  gen_phrase_add("SAVED GAME", "A SAVED GAME WITH A VERY LONG NAME INDEED");
  vk::saved_games_captions();
  // "3 " and the 41-character phrase would make 43 characters; 29 remain, 27 of them from the
  // phrase.
  EXPECT_EQ(strlen(vk::state().slots[2].text), 29u);
  // Slots that fail the check are shown as empty without an error entry.
  EXPECT_EQ(first_error(), "");
}

TEST_F(VkSaves, FailedWriteKeepsTheOldFile) {
  play_level_1();
  jx_test::write_file("game1.sav", "old");
  // Armed after "old" is written, right before the save whose write has to fail.
  os_file_test_fail_next_replace();
  vk::save_game("game1.sav");
  EXPECT_EQ(jx_test::read_file("game1.sav"), "old");
  EXPECT_EQ(first_error(), "save_game: cant create file game1.sav");
}

TEST_F(VkSaves, BadSavesAreRefusedBeforeTheLevelGoes) {
  play_level_1();
  remove_saveable();
  // Without objects the end tag sits at offset 8, which is where the "tag 2" case writes.
  vk::save_game("good.sav");
  const std::string good = jx_test::read_file("good.sav");
  const size_t r = record_at(good);
  // Patches four little-endian bytes in a copy, so 50 becomes 50, 0, 0, 0 and `good` stays intact
  // for the next case.
  auto with_i32 = [&](size_t at, int32_t v) {
    std::string s = good;
    for (int i = 0; i < 4; i++) s[at + i] = char(uint32_t(v) >> (8 * i));
    return s;
  };
  auto with_float = [&](size_t at, float f) {
    uint32_t v;
    memcpy(&v, &f, 4);
    return with_i32(at, int32_t(v));
  };
  std::string unterminated = good;
  // Fills the whole field, leaving no terminator within its width.
  memset(&unterminated[r + stored(offsetof(vk::Player, stages_text))], 'A', vk::STAGES_TEXT);
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Each case breaks one rule. Level 50, camera 11 and mission 2 are the first values past their
  // limits, while level 30 is in range but has no record.
  const Case cases[] = {
      {"truncated", good.substr(0, good.size() - 1)},
      {"one byte more", good + "x"},
      {"tag 2", with_i32(8, 2)},
      {"level 50", with_i32(0, 50)},
      {"undefined level", with_i32(0, 30)},
      {"action 6", with_i32(r + stored(offsetof(vk::Player, action)), 6)},
      {"camera 11", with_i32(r + stored(offsetof(vk::Player, camera_number)), 11)},
      {"mission past the last", with_i32(r + stored(offsetof(vk::Player, mission_number)), 2)},
      {"cursor 100", with_i32(r + stored(offsetof(vk::Player, stages_cursor)), 100)},
      {"energy 3", with_float(r + stored(offsetof(vk::Player, energy)), 3.0f)},
      {"a NaN", with_float(r + stored(offsetof(vk::Player, x)), std::nanf(""))},
      {"stages text unterminated", unterminated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_errors();
    jx_test::write_file("bad.sav", c.bytes);
    // Set as a caller would, so the check below proves that the refusal clears it.
    vk::state().loading_saved_game = 1;
    vk::load_saved_game("bad.sav");
    EXPECT_EQ(first_error(), "load_saved_game: bad saved game bad.sav");
    // The level is still loaded, so the refusal came before level_free.
    EXPECT_EQ(vk::state().level_loaded, 1);
    EXPECT_EQ(vk::state().loading_saved_game, 0);
  }
  // A missing file gives its own message, different from that of a file that fails the check.
  reset_errors();
  vk::load_saved_game("none.sav");
  EXPECT_EQ(first_error(), "load_saved_game: cant open file none.sav");
}

}  // namespace
