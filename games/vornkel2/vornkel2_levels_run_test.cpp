// The built program, run headless as a child on a copy of its sample set,
// into its first level: Play, the character, the mission, the briefing
// (golden, read back as F9 writes it), then Space into level 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "games/landshell/lsh_test_util.h"
#include "tests/jx_harness.h"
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
