// Actor movement on the sloped plane and the start of the player's death, as
// tables of ticks on the rules' test level.
#include <gtest/gtest.h>

#include "games/jxzardek/zardek_rules_test_util.h"

namespace {

using zardek::demo;
using zardek::flow;

using zardek::zk;
using zardek_test::CELL;
using zardek_test::samples;
using zardek_test::START_ROW;

class ZardekActor : public zardek_test::Rules {
 protected:
  // The up face of every cell of a row at height h (tile 2).
  static void row_height(int row, int h) {
    for (int c = 0; c < zardek_test::COLUMNS; c++) {
      World_Cell* w = tw_cell(row, c);
      w->tile = 2;
      w->up_near_left = w->up_far_left = w->up_near_right = w->up_far_right = int16_t(h);
    }
  }
  static void block(int row, int column, int h) {
    World_Cell* w = tw_cell(row, column);
    w->tile = 2;
    w->up_near_left = w->up_far_left = w->up_near_right = w->up_far_right = int16_t(h);
  }
  // The player at height y on the plane, at x, with its words.
  void put(double x, double y, std::array<int16_t, 6> w) {
    const double plane = double(zk.start_y) + double(zk.start_z);
    position_object(zk.player, x, y, plane - y);
    set_words(w);
  }
  double plane() const { return double(zk.start_y) + double(zk.start_z); }
};

TEST_F(ZardekActor, StandsWalksAndKeepsToThePlane) {
  ASSERT_NO_FATAL_FAILURE(play());
  EXPECT_EQ(+player().x, 42.0);
  EXPECT_EQ(plane(), 66.0);
  // Standing: lands one unit above the floor; walking right at 200 with
  // friction 0 keeps the speed, and every tick y + z stays on the plane.
  put(42, 0, {200, 0, 1, 1, 0, 0});
  for (int t = 1; t <= 10; t++) {
    zardek::move_actor(zk.player, 0, true);
    SCOPED_TRACE(t);
    EXPECT_EQ(word(0), 200);
    EXPECT_EQ(word(3), 1);
    EXPECT_DOUBLE_EQ(+player().x, 42 + 0.2 * t);
    EXPECT_EQ(+player().y, 1.0);
    EXPECT_DOUBLE_EQ(player().y + player().z, plane());
  }
  // Friction 1 slows it by one a tick.
  zardek::move_actor(zk.player, 1, true);
  EXPECT_EQ(word(0), 199);
}

TEST_F(ZardekActor, BumpsIntoAWallAndTurns) {
  ASSERT_NO_FATAL_FAILURE(play());
  block(START_ROW, 18, 24);
  const double x = 18 * CELL - 6 - 0.2;  // the leading edge reaches the wall this tick
  put(x, 1, {500, 0, 1, 1, 0, 0});
  zardek::move_actor(zk.player, 0, true);
  EXPECT_EQ(word(0), -500);
  EXPECT_EQ(+player().x, x);
  EXPECT_EQ(word(2), 0);  // faces the way it now goes
  // Leftward into the wall's other side likewise.
  block(START_ROW, 1, 24);
  put(2 * CELL + 6 + 0.2, 1, {-500, 0, 0, 1, 0, 0});
  zardek::move_actor(zk.player, 0, true);
  EXPECT_EQ(word(0), 500);
  EXPECT_EQ(word(2), 1);
}

TEST_F(ZardekActor, LandsOnAFloorFourAboveTheFeetNotFive) {
  ASSERT_NO_FATAL_FAILURE(play());
  struct Case {
    int floor;  // floor height of the row the player falls in
    double y;   // after the tick
    int state, speed_x;
    bool moved;
  } cases[] = {
      {14, 15, 1, 100, true},    // 4 above: landed on, one unit above it
      {15, 10, 0, -100, false},  // 5 above: a wall, stops it sideways only
      {9, 10, 1, 100, true},     // 1 below: the feet reach it
      {8, 10, 0, 100, true},     // 2 below: falls on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.floor);
    const double z = plane() - 10;
    row_height(int(z) / CELL, c.floor);
    put(42, 10, {100, 10, 1, 0, 0, 0});  // the speed up cancels this tick's gravity
    zardek::move_actor(zk.player, 0, true);
    EXPECT_EQ(+player().y, c.y);
    EXPECT_EQ(word(3), c.state);
    EXPECT_EQ(word(0), c.speed_x);
    EXPECT_EQ(player().x != 42, c.moved);
    EXPECT_DOUBLE_EQ(player().y + player().z, plane());
  }
}

TEST_F(ZardekActor, StepPhaseSoundsAndWingBeats) {
  ASSERT_NO_FATAL_FAILURE(play());
  samples.clear();
  // 3300 on the ground: two footsteps in one tick, 100 kept.
  put(42, 1, {0, 0, 1, 1, 3300, 0});
  zardek::move_actor(zk.player, 0, true);
  EXPECT_EQ(word(4), 100);
  EXPECT_EQ(samples, (std::vector<int>{18, 18}));
  // Walking at 500 adds 27 a tick.
  put(42, 1, {500, 0, 1, 1, 0, 0});
  zardek::move_actor(zk.player, 0, true);
  EXPECT_EQ(word(4), 27);

  // Wing beats: +20 a beat against gravity's -10, 35 of step phase each,
  // a wing sound in the air at 1600; silent without sounds.
  samples.clear();
  put(42, 1, {0, 0, 1, 1, 1550, 3});
  const int speeds[] = {20, 40, 60, 50, 40};
  for (int t = 0; t < 5; t++) {
    zardek::move_actor(zk.player, 0, true);
    SCOPED_TRACE(t);
    EXPECT_EQ(word(1), speeds[t]);
    EXPECT_EQ(word(3), 0);
  }
  EXPECT_EQ(word(5), 0);
  EXPECT_EQ(word(4), 1550 + 3 * 35 - 1600);
  EXPECT_EQ(samples, (std::vector<int>{16}));
  EXPECT_GT(+player().y, 1.0);
  put(42, 1, {0, 0, 1, 1, 3300, 0});
  samples.clear();
  zardek::move_actor(zk.player, 0, false);
  EXPECT_TRUE(samples.empty());
}

TEST_F(ZardekActor, SkidsSlowAndABumpEndsThem) {
  ASSERT_NO_FATAL_FAILURE(play());
  put(42, 1, {300, 0, 1, 2, 0, 0});
  const int speeds[] = {292, 284, 276};
  for (int s : speeds) {
    zardek::move_actor(zk.player, 0, true);
    EXPECT_EQ(word(0), s);
    EXPECT_EQ(word(3), 2);
    EXPECT_EQ(word(4), 0);  // no steps while skidding
  }
  block(START_ROW, 18, 24);
  const double x = 18 * CELL - 6 - 0.2;
  put(x, 1, {300, 0, 1, 2, 0, 0});
  zardek::move_actor(zk.player, 0, true);
  EXPECT_EQ(word(0), -292);
  EXPECT_EQ(word(3), 1);
  // Skidding to a stop leaves the skid state with speed 0, no longer skidding.
  put(42, 1, {8, 0, 1, 2, 0, 0});
  zardek::move_actor(zk.player, 0, true);
  EXPECT_EQ(word(0), 0);
  zardek::move_actor(zk.player, 0, true);
  EXPECT_EQ(word(0), 0);
}

TEST_F(ZardekActor, CeilingsTurnTheRiseAndNoFloorIsAWall) {
  ASSERT_NO_FATAL_FAILURE(play());
  // Rising into a row whose floor lies above: no vertical move, speed down.
  const double z = plane() - 10;
  row_height(int(z) / CELL - 1, 40);
  put(42, 10, {0, 200, 1, 0, 0, 0});
  const double before = player().z;
  // Close under the row's edge, the probe enters it this tick.
  position_object(zk.player, 42, plane() - (int(z) / CELL) * CELL - 0.02, (int(z) / CELL) * CELL + 0.02);
  zardek::move_actor(zk.player, 0, true);
  EXPECT_EQ(word(1), -190);
  EXPECT_EQ(+player().z, (int(z) / CELL) * CELL + 0.02);
  (void)before;
  // A tile without an up face ahead stops a walker like a wall.
  World_Cell* c = tw_cell(START_ROW, 10);
  c->tile = 3;
  put(10 * CELL - 6 - 0.1, 1, {200, 0, 1, 1, 0, 0});
  zardek::move_actor(zk.player, 0, true);
  EXPECT_EQ(word(0), -200);
  EXPECT_EQ(zardek::has_no_floor(10 * CELL + 1, START_ROW * CELL + 1), 1);
  EXPECT_EQ(zardek::has_no_floor(9 * CELL + 1, START_ROW * CELL + 1), 0);
  EXPECT_EQ(zardek::has_no_floor(-1, 1), 1);
  EXPECT_EQ(zardek::has_no_floor(1, zardek_test::ROWS * CELL), 1);
}

TEST_F(ZardekActor, KillPlayerStartsTheDeathOnce) {
  ASSERT_NO_FATAL_FAILURE(play());
  samples.clear();
  zk.invulnerable = 1;
  zardek::kill_player();
  EXPECT_FALSE(flow.dying);
  EXPECT_TRUE(samples.empty());
  zk.invulnerable = 0;
  player().height = 3;
  player().blend = 2;
  zardek::kill_player();
  EXPECT_TRUE(flow.dying);
  EXPECT_EQ(zk.death_stage, 1);
  EXPECT_EQ(samples, (std::vector<int>{10}));
  EXPECT_EQ(+player().height, 16);
  EXPECT_EQ(+player().blend, 0);
  EXPECT_EQ(Object_EStuff[zk.player].repeat, 1);
  EXPECT_EQ(Object_EStuff[zk.player_shadow].repeat, 1);
  zardek::kill_player();  // already dying
  EXPECT_EQ(samples.size(), 1u);
}

}  // namespace
