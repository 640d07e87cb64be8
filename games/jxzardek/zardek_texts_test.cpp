// The levels file, the game messages and credits, and the preferences, read
// on the file module alone: files accepted and refused with their exact texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "games/jxzardek/zardek.h"
#include "os/os_file.h"
#include "tests/jx_harness.h"
#include "tests/jx_test_util.h"
#include "tileworld/tw_engine.h"
#include "tools/mkdata/mk_zardek.h"

namespace {

// The recording exit hook lets a fatal error return to the test, which can then read the box and
// the exit code. The shell's texts and preferences are reached through the game's own description,
// set here as the current game. Teardown frees the texts first and ends with the base fixture,
// which was set up first.
class Texts : public jx_harness::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    tw_set_exit_hook(record_exit);
    twshell::tws.game = &zardek::game();
  }
  void TearDown() override {
    twshell::free_game_messages();
    twshell::free_credits();
    twshell::tws.game = nullptr;
    tw_set_exit_hook(nullptr);
    ModuleTest::TearDown();
  }
};

std::string lines(int n, const std::string& text) {
  std::vector<std::string> l(size_t(n), text);
  return mk::crlf(l);
}

// A "}" line closes a level's block and moves on to the next level, so n blocks raise the level
// count by n.
std::string blocks(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += mk::crlf({"!2", "}7"});
  return out;
}

// Levels are numbered from 1, so a file that closes no block leaves the count at 1 and 48 blocks
// bring it to 49, the highest accepted. A box names the level being read: after "}1" the bad
// altitude belongs to level 2. The two long lines sit on either side of the limit: "!1" with 997
// spaces is 999 bytes and passes, one more space is refused.
TEST_F(Texts, LevelsFilesAcceptedAndRefused) {
  const struct {
    const char* what;
    std::string file;  // DATA\LEVELS.TXT; "-" for none
    std::string box;   // "" when accepted
    int32_t count;
  } kCases[] = {
      {"comments only", mk::crlf({"; comment", "", "hello"}), "", 1},
      {"the sample", mk::zardek_levels_txt(), "", 3},
      {"background 0", mk::crlf({"!0"}), "Error: Level background should be 1 to 4!", 1},
      {"background 5", mk::crlf({"!4", "}1", "!5"}), "Error: Level background should be 1 to 4!", 2},
      {"sky 0", mk::crlf({"@0"}), "Error: Level sky should be 1 to 4!", 1},
      {"altitude 0", mk::crlf({"}1", "&0"}), "Error: Sky altitude must be at least 1, level 2", 2},
      {"height 9", mk::crlf({"*9"}), "Error: Sky height must be at least 10%, level 1", 1},
      {"height 10", mk::crlf({"*10", "}1"}), "", 2},
      {"48 blocks", blocks(48), "", 49},
      {"49 blocks", blocks(49), "Error: Too many levels", 50},
      {"no file", "-", "Error: Cant open levels.txt file", 1},
      {"999 bytes", mk::crlf({"!1" + std::string(997, ' ')}), "", 1},
      {"1000 bytes", mk::crlf({"!1" + std::string(998, ' ')}), "ERROR : Line is too long! ( maximun 999 )", 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("DATA/LEVELS.TXT");
    if (c.file != "-") jx_test::write_file("DATA/LEVELS.TXT", c.file);
    // Every row writes the same file name, so what the file module remembers of the previous row
    // must go before the next read.
    os_file_cache_clear();
    zardek::level_count = 1;
    zardek::Levels_Init();
    EXPECT_EQ(boxes(), c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box});
    EXPECT_EQ(exit_code(), c.box.empty() ? 0 : 1);
    // The count is compared for accepted files only. After a refusal the box and the exit code are
    // what matter.
    if (c.box.empty()) {
      EXPECT_EQ(zardek::level_count, c.count);
    }
    // The exit code stays set until it is cleared, so without this an accepted row after a refused
    // one would still see 1.
    exit_code_ref() = 0;
  }
}

TEST_F(Texts, LevelValuesGoToTheirLevelAndMissingKeysKeepTheirDefaults) {
  // The sample fills levels 1 and 2, so the appended lines describe level 3: "*60" replaces "*50"
  // as the sky height, "#-3" sets the scroll in x, and "}0" sets the shade step to 0 and closes
  // the block, which makes the count 4.
  jx_test::write_file("DATA/LEVELS.TXT", mk::zardek_levels_txt() + mk::crlf({"*50", "*60", "#-3", "}0"}));
  zardek::Levels_Init();
  EXPECT_TRUE(boxes().empty());
  const zardek::LevelTable& t = zardek::level_table;
  EXPECT_EQ(zardek::level_count, 4);
  // Level 49 lies past the count of 4 and still holds the defaults, which shows that reading a
  // file leaves the unused levels alone.
  const struct {
    int level;
    int16_t background, sky, scroll_x, scroll_z, width, depth, altitude, height, start, step;
  } kRows[] = {
      {0, 1, 1, 0, 0, 500, 80, 15, 33, 5, 2},       // level 0 keeps the defaults
      {1, 1, 1, 10, -5, 500, 80, 15, 33, 5, 2},
      {2, 2, 2, -20, 8, 400, 90, 12, 40, 3, 3},
      {3, 1, 1, -3, 0, 500, 80, 15, 60, 5, 0},      // the key given twice keeps its last value
      {49, 1, 1, 0, 0, 500, 80, 15, 33, 5, 2},
  };
  for (const auto& r : kRows) {
    SCOPED_TRACE(r.level);
    const int l = r.level;
    EXPECT_EQ(t.background[l], r.background);
    EXPECT_EQ(t.sky[l], r.sky);
    EXPECT_EQ(t.sky_scroll_x[l], r.scroll_x);
    EXPECT_EQ(t.sky_scroll_z[l], r.scroll_z);
    EXPECT_EQ(t.sky_width[l], r.width);
    EXPECT_EQ(t.sky_depth[l], r.depth);
    EXPECT_EQ(t.sky_altitude[l], r.altitude);
    EXPECT_EQ(t.sky_height[l], r.height);
    EXPECT_EQ(t.shade_start[l], r.start);
    EXPECT_EQ(t.shade_step[l], r.step);
  }
}

// The item that goes over the limit is not counted: after 70 lines the count stays 69, and after
// 150 credits it stays 149. The long line is "#" and 999 letters, 1000 bytes in all, and is
// refused before it adds a message.
TEST_F(Texts, MessagesAndCreditsAcceptedAndRefused) {
  const struct {
    const char* what;
    bool credits;
    std::string file;  // "-" for none
    std::string box;
    int32_t count;
  } kCases[] = {
      {"the sample's messages", false, mk::zardek_messages(0), "", 54},
      {"69 messages", false, lines(69, "#m"), "", 69},
      {"70 messages", false, lines(70, "#m"), "Error: Too many game messages !!", 69},
      {"no messages file", false, "-", "Error: Cant open messages.txt file", 0},
      {"the sample's credits", true, mk::zardek_credits(1), "", 18},
      {"149 credits", true, lines(149, "#c"), "", 149},
      {"150 credits", true, lines(150, "#c"), "Error: Too many credits messages !!", 149},
      {"no credits file", true, "-", "Error: Cant open credits.txt file", 0},
      {"a long line", false, mk::crlf({"#" + std::string(999, 'x')}), "ERROR : Line is too long! ( maximun 999 )", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // Removing the previous row's file is what makes a "-" row a missing file.
    std::filesystem::remove("texts.txt");
    if (c.file != "-") jx_test::write_file("texts.txt", c.file);
    os_file_cache_clear();
    if (c.credits) {
      // The list is emptied before each load, so the count expected after a missing file is 0 and
      // not what the row before left.
      twshell::free_credits();
      twshell::Load_Credits("texts.txt");
    } else {
      twshell::free_game_messages();
      twshell::Load_Game_Messages("texts.txt");
    }
    EXPECT_EQ(boxes(), c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box});
    EXPECT_EQ(c.credits ? twshell::game_credit_count() : twshell::game_message_count(), c.count);
    exit_code_ref() = 0;
  }
}

// Only lines that begin with "#" take a number, counted from 1. "#FIRST" is 1, the bare "#" is 2
// with an empty text and "#THIRD" is 3. Numbers 0, 4 and -7 fall outside and read as empty text,
// so a caller gets a usable string for them too.
TEST_F(Texts, MessagesAreNumberedByTheirHashLinesAndReadEmptyPastTheCount) {
  jx_test::write_file("m.txt", mk::crlf({"; a comment takes no number", "#FIRST", "no hash: ignored", "#", "#THIRD"}));
  twshell::Load_Game_Messages("m.txt");
  EXPECT_EQ(twshell::game_message_count(), 3);
  const std::vector<std::string> got = {twshell::game_message(0), twshell::game_message(1), twshell::game_message(2),
                                        twshell::game_message(3), twshell::game_message(4),
                                        twshell::game_message(-7)};
  EXPECT_EQ(got, (std::vector<std::string>{"", "FIRST", "", "THIRD", "", ""}));
  // No credits were loaded in this test, so even the first number reads as empty.
  EXPECT_STREQ(twshell::game_credit(1), "");
  // Freed once: a second free finds nothing left to free.
  twshell::free_game_messages();
  twshell::free_game_messages();
  EXPECT_EQ(twshell::game_message_count(), 0);
  EXPECT_STREQ(twshell::game_message(1), "");
}

TEST_F(Texts, PreferencesAreReadAsTheirRangeAllowsAndWrittenBack) {
  const struct {
    const char* ini;
    int32_t textured, antialiasing;
  } kCases[] = {
      {"", 1, 0},
      {"[Preferences]\r\nTextured_Sky=0\r\nAntialiasing=1\r\n", 0, 1},
      {"[Preferences]\r\nTextured_Sky=7\r\nAntialiasing=-1\r\n", 1, 0},
      {"[Preferences]\r\nAntialiasing=1\r\n", 1, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.ini);
    jx_test::write_file("settings.ini", c.ini);
    os_file_cache_clear();
    // 5 is a value neither preference can be read as, so one that the reader left untouched would
    // show up in the checks.
    zardek::textured_sky = 5;
    zardek::antialiasing = 5;
    jxframe::read_preferences(zardek::game().frame);
    EXPECT_EQ(zardek::textured_sky, c.textured);
    EXPECT_EQ(zardek::antialiasing, c.antialiasing);
  }
  // Both values are the opposite of their defaults, so the file can only match if the writer takes
  // them from these variables.
  zardek::textured_sky = 0;
  zardek::antialiasing = 1;
  // With the last row's file gone, the exact comparison covers the whole of what the writer
  // creates, not keys left over from before.
  std::filesystem::remove("settings.ini");
  jxframe::write_preferences(zardek::game().frame);
  EXPECT_EQ(jx_test::read_file("settings.ini"), "[Preferences]\r\nTextured_Sky=0\r\nAntialiasing=1\r\n");
}

}  // namespace
