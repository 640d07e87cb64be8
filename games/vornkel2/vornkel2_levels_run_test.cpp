// The built program, run headless as a child on a copy of its sample set,
// into its first level: Play, the character, the mission, the briefing
// (golden, read back as F9 writes it), then Space into level 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "games/landshell/lsh_test_util.h"
#include "tests/jx_harness.h"
#include "tools/mkdata/mk_vornkel2_levels.h"
#include "tests/jx_test_util.h"

namespace {

namespace h = jx_harness;

enum { KEY_F9 = 67, KEY_ENTER_KEY = 28, KEY_SPACE_BAR = 57, KEY_UP_ARROW = 200 };

TEST(Vornkel2Levels, MissionOneShowsItsBriefingAndSpaceStartsTheLevel) {
  const std::string dir = h::sample(VORNKEL2_DATA, "mission1");
  h::Script s;
  s.press(300, KEY_SPACE_BAR)       // the main menu
      .press(700, KEY_ENTER_KEY)    // Play: the Characters menu
      .press(1100, KEY_ENTER_KEY)   // the first character: the Missions menu
      .press(1500, KEY_ENTER_KEY)   // mission 1: loading, then its briefing
      .press(2500, KEY_F9)
      .press(2900, KEY_SPACE_BAR)   // into the level
      .key(3200, KEY_UP_ARROW, true)
      .key(4200, KEY_UP_ARROW, false)
      .press(4600, KEY_F9)
      .command(5000, 40005);
  const h::Result r = h::run_child(VORNKEL2_PROGRAM, dir, s);
  h::expect_clean_end(r, 0);
  EXPECT_TRUE(r.boxes.empty()) << (r.boxes.empty() ? "" : h::box_texts(r).front());
  EXPECT_FALSE(jx_test::file_exists(dir + "/error.txt")) << jx_test::read_file(dir + "/error.txt");
  EXPECT_TRUE(lsh_test::snapshot_matches(dir, "vornkel2/briefing_mission1.tga"));
  // The second snapshot: a second's walk into level 1.
  std::filesystem::create_directories(dir + "/level");
  std::filesystem::copy_file(dir + "/Snap0001.tga", dir + "/level/Snap0000.tga");
  EXPECT_TRUE(lsh_test::snapshot_matches(dir + "/level", "vornkel2/level1_walked.tga"));
}

}  // namespace

namespace {

}  // namespace

namespace mk {
// gtest names a row by its name.
inline void PrintTo(const V2BadLevel& row, std::ostream* out) { *out << row.name; }
}  // namespace mk

namespace {

// Each level of mkdata's bad-level table as mission 1 (its files on disk,
// named by the levels file): error.txt holds its one entry, the frame's box
// shows it, and the program ends with a non-zero exit.
class Vornkel2BadLevel : public testing::TestWithParam<mk::V2BadLevel> {};

TEST_P(Vornkel2BadLevel, EndsWithItsErrorAndBox) {
  const mk::V2BadLevel& row = GetParam();
  const std::string dir = h::sample(VORNKEL2_DATA, "bad_" + row.name, [&row] {
    jx_test::write_file("BAD.DEF", row.def_text);
    mk::write_file("BAD.MAP", mk::map_file(row.map));
    std::string levels = jx_test::read_file("DATA/LEVELS.ENG");
    for (const char* from : {"levels\\level1.def", "levels\\level1.map"}) {
      const std::string to = std::string(from).find(".def") != std::string::npos ? "BAD.DEF" : "BAD.MAP";
      levels.replace(levels.find(from), std::string(from).size(), to);
    }
    jx_test::write_file("DATA/LEVELS.ENG", levels);
  });
  h::Script s;
  s.press(300, KEY_SPACE_BAR).press(700, KEY_ENTER_KEY).press(1100, KEY_ENTER_KEY).press(1500, KEY_ENTER_KEY);
  s.press(2500, KEY_SPACE_BAR).command(4000, 40005);  // a fault of the first ticks shows once the level plays
  const h::Result r = h::run_child(VORNKEL2_PROGRAM, dir, s);
  h::expect_clean_end(r, 1);
  const std::string entry = "* * * E R R O R ! * * *\r\n" + std::string(63, '-') + "\r\nError: " + row.error +
                            "\r\n" + std::string(63, '-') + "\r\n";
  EXPECT_EQ(jx_test::read_file(dir + "/error.txt"), entry);
  // The last box is the frame's error box (a map of another size than its
  // definition file's first shows the engine's warning).
  const std::vector<std::string> boxes = h::box_texts(r);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), "Error: " + entry);
  EXPECT_EQ(boxes.size(), row.name == "not_square" ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Rows, Vornkel2BadLevel, testing::ValuesIn(mk::v2_bad_levels()),
                         [](const testing::TestParamInfo<mk::V2BadLevel>& info) { return info.param.name; });

}  // namespace

namespace {

// As a child: a damaged demo in the list and a demo of an undefined level
// each stop the run with its error.txt entry, the box and a non-zero exit.
TEST(Vornkel2Demos, ABadDemoInTheListEndsTheRunWithItsError) {
  const struct {
    const char* name;
    std::string bytes;
    std::string error;
  } rows[] = {
      {"damaged", std::string("\x01\0\0\0\xff\xff\xff\xff\0\0\0\0", 12), "demo_load_and_start: bad demo file DEMOS\\DEMO1.DAT"},
      {"undefined_level", std::string("\x05\0\0\0\0\0\0\0\0\0\0\0", 12), "start game:level 5 has not been defined"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string dir =
        h::sample(VORNKEL2_DATA, std::string("demo_") + row.name, [&row] { jx_test::write_file("DEMOS/DEMO1.DAT", row.bytes); });
    const h::Result r = h::run_child(VORNKEL2_PROGRAM, dir, h::Script().command(15000, 40005));
    h::expect_clean_end(r, 1);
    const std::string entry = "* * * E R R O R ! * * *\r\n" + std::string(63, '-') + "\r\nError: " + row.error + "\r\n" +
                              std::string(63, '-') + "\r\n";
    EXPECT_EQ(jx_test::read_file(dir + "/error.txt"), entry);
    const std::vector<std::string> boxes = h::box_texts(r);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.back(), "Error: " + entry);
  }
}

// Demo_Save_Activated=1 in the settings is read as 0: a level played and
// left for the menu writes no demo.
TEST(Vornkel2Demos, TheSettingsNeverStartARecording) {
  const std::string dir = h::sample(VORNKEL2_DATA, "no_recording", [] {
    jx_test::write_file("VORNKEL2.INI", jx_test::read_file("VORNKEL2.INI") + "Demo_Save_Activated=1\r\n");
  });
  h::Script s;
  s.press(300, KEY_SPACE_BAR).press(700, KEY_ENTER_KEY).press(1100, KEY_ENTER_KEY).press(1500, KEY_ENTER_KEY);
  s.press(2900, KEY_SPACE_BAR).key(3000, KEY_UP_ARROW, true).key(4000, KEY_UP_ARROW, false);
  s.press(4200, 1).command(4800, 40005);  // Escape: the menu over the level
  const h::Result r = h::run_child(VORNKEL2_PROGRAM, dir, s);
  h::expect_clean_end(r, 0);
  for (const std::string& name : h::names_in(dir)) EXPECT_EQ(name.find("demo"), std::string::npos) << name;
  EXPECT_NE(jx_test::read_file(dir + "/VORNKEL2.INI").find("Demo_Save_Activated=0\r\n"), std::string::npos);
}

}  // namespace
