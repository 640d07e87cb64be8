// The whole program's flow, headless as a child on a copy of its sample set:
// the attract sequence, the title menu, a game started, a recording written,
// the quit page; the same script gives the same trace.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "games/twshell/tws_test_util.h"
#include "tests/jx_harness.h"
#include "tests/jx_test_util.h"

namespace {

namespace h = jx_harness;

// A key during the demo opens the menu, Enter starts a game, S in the entry
// flight records, Escape writes the recording and opens the menu; Up, Enter
// (the quit page), Up (yes) and Enter end the program.
h::Script game_script() {
  h::Script s;
  s.press(500, h::KEY_SPACE).press(800, h::KEY_ENTER);
  s.press(1500, h::KEY_S);
  s.press(4000, h::KEY_ESCAPE);
  tws_test::quit_by_menu(s, 4400);
  s.close(20000);  // not reached when the quit page works
  return s;
}

TEST(ZardekFlowRun, AGameFromTheMenuRecordsAndQuitsThroughThePage) {
  ASSERT_TRUE(h::copy_folder(JXZARDEK_DATA, "game"));
  const std::string shipped = jx_test::read_file("game/LEVEL/LEVEL01.DEM");
  const h::Result r = h::run_child(JXZARDEK_PROGRAM, "game", game_script());
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(r.boxes.empty()) << h::box_texts(r).front();
  EXPECT_EQ(r.output.find("runtime error"), std::string::npos) << r.output;
  // Quit at 5600: a tick each 10 ms, fewer while the menu pauses nothing.
  EXPECT_GT(r.trace.size(), 400u);
  EXPECT_LT(r.trace.size(), 700u);
  // The recording replaced the shipped demo: level 1, the movement bytes from
  // the flight's end to Escape.
  const std::string dem = jx_test::read_file("game/LEVEL/LEVEL01.DEM");
  EXPECT_NE(dem, shipped);
  ASSERT_GE(dem.size(), 12u);
  EXPECT_EQ(dem.substr(0, 4), std::string("\x01\0\0\0", 4));
  const uint32_t moves = uint8_t(dem[4]) | uint8_t(dem[5]) << 8;
  const uint32_t rands = uint8_t(dem[8]) | uint8_t(dem[9]) << 8;
  EXPECT_GT(moves, 0u);
  EXPECT_EQ(dem.size(), 12u + moves + 4u * rands);
  const std::string ini = jx_test::read_file("game/JXZARDEK.INI");
  EXPECT_NE(ini.find("[Preferences]\r\nTextured_Sky=1\r\nAntialiasing=0\r\n"), std::string::npos) << ini;

  // The same script again: the same ticks and state.
  ASSERT_TRUE(h::copy_folder(JXZARDEK_DATA, "again"));
  const h::Result again = h::run_child(JXZARDEK_PROGRAM, "again", game_script());
  EXPECT_EQ(again.exit_code, 0);
  EXPECT_EQ(again.trace, r.trace);
}

}  // namespace
