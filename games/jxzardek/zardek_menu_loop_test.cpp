// The window menu over a game in play, the built program run headless: F10
// opens it and stops the ticks, Escape leaves it and the game goes on at once
// (no click, no "Back to Game"), and a key then moves the player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/jx_harness.h"
#include "tests/jx_test_util.h"

namespace {

namespace h = jx_harness;

constexpr int kF10 = 68;
// Space opens the title menu over the attract demo, Enter starts level 1; its
// entry flight is over before F10.
enum : uint32_t { F10_AT = 3000, ESCAPE_AT = 3300, RIGHT_AT = 3600, RIGHT_UP = 4100, EXIT_AT = 4600 };

h::Result play(const std::string& name, bool right) {
  h::Script s;
  s.press(500, h::KEY_SPACE).press(800, h::KEY_ENTER);
  s.press(F10_AT, kF10).press(ESCAPE_AT, h::KEY_ESCAPE);
  if (right) s.key(RIGHT_AT, h::KEY_RIGHT, true).key(RIGHT_UP, h::KEY_RIGHT, false);
  s.command(EXIT_AT, 40005);
  return h::run_child(JXZARDEK_PROGRAM, h::sample(JXZARDEK_DATA, name), s);
}

TEST(ZardekMenuLoop, F10ThenEscapeAndTheTicksGoOnAndAKeyMovesThePlayer) {
  const h::Result still = play("still", false), moved = play("moved", true);
  h::expect_clean_end(still, 0);
  h::expect_clean_end(moved, 0);
  EXPECT_TRUE(still.boxes.empty()) << h::box_texts(still).front();
  // A tick each 10 ms but while the menu is open (F10 to Escape): the game
  // went on after Escape to the Exit.
  const size_t want = (EXIT_AT - (ESCAPE_AT - F10_AT)) / 10;
  EXPECT_GE(still.trace.size(), want - 5);
  EXPECT_LE(still.trace.size(), want + 5);
  ASSERT_EQ(moved.trace.size(), still.trace.size());
  // The same game up to the menu and after it, another one once Right is
  // held (the ticks the menu held back run at once after it, so Right comes
  // some 20 ticks after its time less the menu's).
  const uint32_t menu_tick = F10_AT / 10;
  EXPECT_EQ(h::state_hashes(moved, menu_tick, 20), h::state_hashes(still, menu_tick, 20));
  const uint32_t later = uint32_t(RIGHT_UP / 10);
  EXPECT_NE(h::state_hashes(moved, later, 1), h::state_hashes(still, later, 1));
}

}  // namespace
