// The briefing and help screens on the 8-bit virtual screen, with the main
// game's rows and the sample set's levels file, pictures and small font.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "games/landshell/lsh_briefing.h"
#include "games/landshell/lsh_shell.h"
#include "games/landshell/lsh_test_util.h"
#include "platform/bit/jx_bit.h"
#include "platform/menu/jx_menu_test_util.h"
#include "platform/pal/jx_pal.h"
#include "tests/jx_golden.h"
#include "tools/mkdata/mk_vornkel2.h"
#include "tools/mkdata/mk_vornkel2_files.h"

namespace {

// Briefing::message is a plain function pointer, so its lambda can't capture the fixture; message
// numbers are collected in this static list instead, which SetUp empties.
std::vector<int>& messages_drawn() {
  static std::vector<int> m;
  return m;
}

class BriefingScreen : public lsh_test::ShellTest {
 protected:
  // Builds the setting each test starts from: picture files, the small font, a 320 x 240 screen
  // and its palette. The levels file is left to the test, since the cases differ there.
  void SetUp() override {
    ShellTest::SetUp();
    world_.start();
    // Memory counts from here: the modules' registrations stay till the error module goes.
    jx_font_free(&world_.font);
    jx_font_deinit();
    rebase();
    for (const mk::V2File& f : mk::v2_briefing_pictures()) write(f.path, f.bytes);
    const mk::Palette palette = mk::palette_spectrum();
    write("DATA\\SMALL.FNT", mk::text_bytes(mk::vornkel2_font_ini("Small", "SMALL.PCX", 6, 8)));
    write("DATA\\SMALL.PCX", mk::pcx_bytes(mk::vornkel2_font_sheet(1), palette));
    ASSERT_EQ(jx_font_load(&small_, "DATA\\SMALL.FNT", 3), 1);
    const JX_RECT r = {0, 0, 320, 240};
    ASSERT_EQ(jx_bit_alloc(&screen_, &r, 8), 1);
    // The source palette is a flat run of three bytes a colour, so channel 1 of colour 2 comes
    // from byte 7.
    JX_PALETTE colours{};
    for (int i = 0; i < 256; i++)
      for (int c = 0; c < 3; c++) colours.colors[i][c] = palette[size_t(i * 3 + c)];
    screen_.palette = jx_pal_alloc(&colours);
    messages_drawn().clear();
  }
  // Releases what the test and SetUp took before the base class closes down; the levels go first,
  // and freeing them is harmless when a test loaded none.
  void TearDown() override {
    landshell::free_levels_information();
    jx_bit_free(&screen_);
    jx_font_free(&small_);
    world_.stop();
    ShellTest::TearDown();
  }
  // Turns "DATA\\SMALL.FNT" into "DATA/SMALL.FNT" first, so that parent_path finds the folder on
  // systems where a backslash is no separator.
  static void write(std::string path, const mk::Bytes& bytes) {
    for (char& c : path)
      if (c == '\\') c = '/';
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    mk::write_file(path, bytes);
  }
  // A second load is refused while one is in place, so a test that loads again must call
  // free_levels_information first.
  static void levels(const std::string& text) {
    jx_test::write_file("levels.eng", text);
    landshell::init_levels_information(landshell::main_levels_format(), "levels.eng");
  }
  // Uses the main game's hooks and numbers, with level 29 as the help page, the last of the
  // format's 30 levels.
  landshell::Briefing briefing(int level, bool playback) {
    landshell::Briefing b{};
    b.level = level;
    b.playback = playback;
    b.help_level = 29;
    b.screen = &screen_;
    b.small_font = &small_;
    b.picture = landshell::main_briefing_picture;
    b.message = [](int32_t n) { messages_drawn().push_back(n); };
    b.name_message = 10;
    b.number_message = 6;
    b.goals = landshell::main_briefing_goals;
    return b;
  }

  menu_test::World world_;
  JX_FONT small_{};
  PCX_BITMAP screen_{};
};

TEST_F(BriefingScreen, LevelOneShowsItsPictureNameNumberAndGoals) {
  levels(mk::vornkel2_levels(0));
  landshell::briefing_draw(briefing(1, false));
  EXPECT_EQ(messages_drawn(), (std::vector<int>{10, 6}));
  EXPECT_TRUE(jx_golden::match_bitmap("vornkel2/briefing_level1.pcx", screen_, 0));
  EXPECT_EQ(errors(), "");
}

// The help page is drawn with playback off, so it is the level number alone that keeps both
// messages away.
TEST_F(BriefingScreen, TheHelpScreenShowsNoNameNumberOrLoadingText) {
  levels(mk::vornkel2_levels(0));
  landshell::briefing_draw(briefing(29, false));
  EXPECT_TRUE(messages_drawn().empty());
  EXPECT_TRUE(jx_golden::match_bitmap("vornkel2/help_screen.pcx", screen_, 0));
}

// Playback chooses the default picture before the level's own is looked at, so the lack of a
// BITMAP line is not an error here. It also returns ahead of the goals, so the MESSAGE line stays
// unprinted.
TEST_F(BriefingScreen, ADemoOfALevelWithoutBitmapShowsTheDefaultPicture) {
  levels("DEFAULT_BITMAP gfx\\default.pcx\r\nLEVEL 4\r\nNAME Four\r\nMESSAGE not shown\r\n");
  landshell::briefing_draw(briefing(4, true));
  EXPECT_TRUE(messages_drawn().empty());
  EXPECT_EQ(errors(), "");
  // The screen holds the default picture (320 x 240, drawn at its size).
  PCX_BITMAP picture{};
  ASSERT_EQ(jx_bit_load(&picture, "gfx\\default.pcx", 1), 1);
  // At 320 x 240 the left part lands on 256 columns and the right on 64, both unscaled, so the
  // pixels can be compared byte for byte.
  EXPECT_EQ(0, memcmp(picture.pixels, screen_.pixels, 320 * 240));
  jx_bit_free(&picture);
}

// Lines start at y 2, 15, 28 and so on, 12 + 1 apart; the twentieth would start at 2 + 19 * 13 =
// 249, below the 240-line screen.
TEST_F(BriefingScreen, TwentyGoalLinesStepOneBoxHeightPlusOne) {
  std::string text = "MISSION_GOAL_WIDTH 200\r\nMISSION_GOAL_HEIGHT 12\r\nMISSION_GOAL_FIRST_Y 2\r\nLEVEL 3\r\n";
  text += "BITMAP gfx\\brief3.pcx\r\n";
  for (int i = 1; i <= 20; i++) text += "MESSAGE goal " + std::to_string(i) + "\r\n";
  levels(text);
  landshell::briefing_draw(briefing(3, false));
  EXPECT_TRUE(jx_golden::match_bitmap("vornkel2/briefing_goals20.pcx", screen_, 0));
}

TEST_F(BriefingScreen, MissingPicturesAreReportedByTheNameTried) {
  struct Case {
    std::string levels;
    int level;
    bool playback;
    std::string error;
  };
  // The second row has a level bitmap but plays a demo: there is no falling back from a missing
  // default picture to the level's own.
  const Case cases[] = {
      {"LEVEL 2\r\nNAME Two\r\n", 2, false, "you have to define the bitmap for mission 2 in levels.txt"},
      {"LEVEL 2\r\nBITMAP gfx\\brief2.pcx\r\n", 2, true, "you have to define DEFAULT_BITMAP in levels.txt"},
      {"LEVEL 2\r\nBITMAP gfx\\nothere.pcx\r\n", 2, false, "cant open file gfx\\nothere.pcx"},
      {"DEFAULT_BITMAP gfx\\gone.pcx\r\nLEVEL 2\r\nBITMAP gfx\\brief2.pcx\r\n", 2, true, "cant open file gfx\\gone.pcx"},
  };
  // Clears the report state, error.txt and the levels each time round, so that one case's error
  // can't show up in the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    gen_info_reset();
    jx_test::write_file("error.txt", "");
    landshell::free_levels_information();
    levels(c.levels);
    landshell::briefing_draw(briefing(c.level, c.playback));
    EXPECT_EQ(errors(), entries({c.error}));
  }
}

// At 100 x 60 the right part, which starts at column 256, is empty and its copy is skipped without
// a report.
TEST_F(BriefingScreen, ASmallPictureDrawsWhatItHas) {
  mk::Picture small = mk::picture_fn(100, 60, [](int x, int y) { return uint8_t(16 + (x + y) % 200); });
  write("gfx\\small.pcx", mk::pcx_bytes(small));
  levels("LEVEL 5\r\nBITMAP gfx\\small.pcx\r\n");
  landshell::briefing_draw(briefing(5, false));
  EXPECT_EQ(errors(), "");
  // The picture's values run from 16 to 16 + 99 + 59 = 174, so it has no pixel of value 0 itself.
  EXPECT_NE(screen_.pixels[10 * 320 + 10], 0);
}

}  // namespace
