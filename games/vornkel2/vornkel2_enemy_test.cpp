// The enemies: walkers noticing the player, paths, the spawner, the turning
// platform, the goal, the bouncer.
#include <cmath>

#include "games/vornkel2/vornkel2_rules_test_util.h"

namespace {

using v2_test::flat_map;
using vornkel2::Enemy;
using vornkel2::player;
using vornkel2::state;

// Searches the enemy table for the entry in use that holds this object number, and gives null if
// there is none, so tests assert on the result before reading it. The pointer leads into the live
// table: fields read through it after a tick show the values of that tick.
Enemy* enemy_of(int32_t object) {
  for (int i = 0; i < vornkel2::ENEMIES; i++)
    if (vornkel2::enemies()[i].in_use && vornkel2::enemies()[i].object == object) return &vornkel2::enemies()[i];
  return nullptr;
}

class V2Enemy : public V2Test {
 protected:
  // Outside playback level_load leaves a level waiting behind its briefing without setting the
  // game active, so the fixture does that itself. The empty key list makes each test begin with no
  // key held.
  void start(const mk::Map& map, int type = 0) {
    load(map, type);
    vornkel2::set_game_active();
    keys({});
  }
};

TEST_F(V2Enemy, ASquareWalkerSees60By60AndARoundOneNot85Away) {
  struct Case {
    int type;
    bool chases;
  };
  // The walker stands 60 from the player on each axis, which is about 84.9 in a straight line.
  // Type 200 is expected to compare the axes one by one and notice, type 201 to compare the
  // straight distance and miss.
  for (const Case c : {Case{200, true}, Case{201, false}}) {
    SCOPED_TRACE(c.type);
    mk::Map m = flat_map();
    m.objects.push_back(v2_test::object(m, c.type, 700, 700));
    start(m);
    // Sounds logged while loading are dropped, so the count below belongs to the single tick.
    v2_test::log().sounds.clear();
    tick();
    const Enemy* e = enemy_of(find(c.type));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->alerted, c.chases ? 1 : 0);
    EXPECT_EQ(sounds(vornkel2::SND_FIGHTER_ALERTED), c.chases ? 1 : 0);
    if (c.chases) {
      EXPECT_EQ(e->state, 0);
      EXPECT_NEAR(e->target_x, player().x, 1e-3);
      EXPECT_NEAR(e->target_z, player().z, 1e-3);
    }
    // Both cases run inside one test, so the first level is freed before the second map loads. The
    // enemy pointer must not be read after this.
    vornkel2::level_free();
  }
}

TEST_F(V2Enemy, APathFollowsTheTypeOfItsNearestFirstWaypoint) {
  mk::Map m = flat_map();
  m.objects.push_back(v2_test::object(m, 210, 400, 400, 0, 10));
  m.objects.push_back(v2_test::object(m, 191, 410, 400, 0, 10));
  m.objects.push_back(v2_test::object(m, 190, 430, 400, 0, 10));
  m.objects.push_back(v2_test::object(m, 190, 430, 480, 0, 10));
  m.objects.push_back(v2_test::object(m, 191, 410, 520, 0, 10));
  m.objects.push_back(v2_test::object(m, 191, 520, 520, 0, 10));
  start(m);
  const Enemy* e = enemy_of(find(210));
  ASSERT_NE(e, nullptr);
  // The nearest waypoint is the 191 at distance 10, against 30 for the nearest 190, so the path
  // takes the three 191s. The 190 at 430, 480 stays out although it is nearer to the first step
  // (about 82) than the next 191 (120).
  ASSERT_EQ(e->step_count, 3);
  const float expected[3][2] = {{410, 400}, {410, 520}, {520, 520}};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(e->steps[i].x, expected[i][0]);
    EXPECT_EQ(e->steps[i].z, expected[i][1]);
  }
  // It starts on the first step; the waypoints leave the map.
  EXPECT_EQ(+object(e->object).x, 410.0);
  // A used waypoint still exists as an object and can be found; it is just parked far outside the
  // map.
  EXPECT_EQ(+object(find(191)).x, -999999.0);
  // Round the path: back at the first step after its length / 0.7 ticks and the turns.
  tick(2000);
  // The closed path is 120 + 110 + about 163 = 393 long, about 561 ticks at 0.7 a tick before the
  // turns. The check here is for reported errors, not for a position.
  EXPECT_EQ(errors(), "");
}

TEST_F(V2Enemy, AFarSpawnerReleasesNothingAndKeepsCounting) {
  mk::Map m = flat_map();
  m.objects.push_back(v2_test::object(m, 215, 640 + 450, 300));
  m.objects.push_back(v2_test::object(m, 215, 640 - 350, 300));
  start(m, 1);
  // Relies on find giving the first of the two spawners, the one 450 away along x.
  const Enemy* far = enemy_of(find(215));
  ASSERT_NE(far, nullptr);
  tick(200);
  // The timer loses 1 a tick, and with no release nothing sets it again, so it runs on below 0.
  EXPECT_NEAR(far->timer, -200.0f, 1e-3);
  // The near one released falling objects from the pool of 30.
  int released = 0;
  for (int i = 0; i < vornkel2::ENEMIES; i++) {
    const Enemy& e = vornkel2::enemies()[i];
    // A released object is recognised by its state and assigned to a spawner by its home. The
    // spawners are 800 apart, so a margin of 60 cannot mix them up.
    released += e.in_use && (e.state == -711 || e.state == -713) && std::abs(e.home_x - (640 + 450)) < 60;
  }
  EXPECT_EQ(released, 0);
  int near = 0;
  for (int i = 0; i < vornkel2::ENEMIES; i++) {
    const Enemy& e = vornkel2::enemies()[i];
    near += e.in_use && (e.state == -711 || e.state == -713);
  }
  EXPECT_GT(near, 0);
  EXPECT_EQ(errors(), "");
}

// A spawner whose delay range (value 7) is 0 waits its fixed delay alone.
TEST_F(V2Enemy, ASpawnerWithoutADelayRangeNeverDividesByZero) {
  mk::Map m = flat_map();
  m.objects.push_back(v2_test::object(m, 216, 600, 300));
  load(m, 1,
       {"OBJECT_TYPE 216", "CATEGORY 1", "VAR MARK", "SKILL 1 = 40", "SKILL 5 = 50", "SKILL 6 = 0", "SKILL 7 = -1"});
  vornkel2::set_game_active();
  keys({});
  const Enemy* e = enemy_of(find(216));
  ASSERT_NE(e, nullptr);
  tick(1);
  EXPECT_EQ(e->timer, 50.0f);  // released one at once, then the delay
  tick(50);
  // Fifty ticks bring the timer from 50 to 0, and the release in that same tick sets it to 50
  // again, so 0 is not seen here.
  EXPECT_EQ(e->timer, 50.0f);
  EXPECT_EQ(errors(), "");
}

TEST_F(V2Enemy, AplatformOnItsPathCarriesAndTurnsThePlayer) {
  mk::Map m = flat_map();
  m.objects.push_back(v2_test::object(m, 210, 640, 640, 0, 10));
  m.objects.push_back(v2_test::object(m, 190, 640, 640, 0, 10));
  m.objects.push_back(v2_test::object(m, 190, 740, 640, 0, 10));
  start(m);
  for (int i = 0; i < 400 && player().airborne; i++) tick();
  const Enemy* e = enemy_of(find(210));
  ASSERT_NE(e, nullptr);
  // ground_object holds an index into the enemy table, not an object number, hence the pointer
  // difference.
  EXPECT_EQ(player().ground_object, int(e - vornkel2::enemies()));
  EXPECT_NEAR(player().y, 10 + 10 + 12 + 3, 1e-3);  // terrain, waypoint height, slab, support
  const float angle = player().model_angle, walk = player().walk_direction;
  const double x = player().x;
  tick(50);
  // The platform's turn of 0.004 a tick is added to both the model and the walking direction: 50
  // ticks give 0.2.
  EXPECT_NEAR(player().model_angle - angle, 50 * 0.004f, 1e-3);
  EXPECT_NEAR(player().walk_direction - walk, 50 * 0.004f, 1e-3);
  EXPECT_GT(player().x, x + 20);  // carried east
}

TEST_F(V2Enemy, TheGoalEndsTheLevelOnceNoKeyIsLeft) {
  mk::Map m = flat_map();
  m.objects.push_back(v2_test::object(m, 214, 660, 640));
  m.objects.push_back(v2_test::object(m, 200, 300, 300));
  m.objects.push_back(v2_test::object(m, 70, 800, 800, 0, 50));
  start(m);
  for (int i = 0; i < 400 && !player().won; i++) tick();
  ASSERT_EQ(player().won, 1);
  EXPECT_EQ(player().frozen, 1);
  EXPECT_EQ(sounds(vornkel2::SND_LEVEL_WON), 1);
  // Enemies and the goal are gone, their shadows too; the gates moved away.
  EXPECT_EQ(find(214), -1);
  EXPECT_EQ(find(200), -1);
  // Type 6 is the enemies' shadow. The player's own shadow is type 5 and is not counted.
  EXPECT_EQ(count(6), 0);
  EXPECT_EQ(+object(find(70)).x, -100000.0);
  EXPECT_EQ(+object(player().object).animation, 4);
  const float timer = player().victory_timer;
  tick(100);
  EXPECT_EQ(player().victory_timer, timer - 100);
  EXPECT_GT(count(18), 0);  // fireworks
  EXPECT_EQ(errors(), "");
}

// On the last level (no next record) the victory waits at 150 with the
// ending shown until Space; then the main menu.
TEST_F(V2Enemy, TheLastLevelWaitsForSpaceAfterItsEnd) {
  mk::Map m = flat_map();
  m.objects.push_back(v2_test::object(m, 214, 660, 640));
  start(m);
  for (int i = 0; i < 400 && !player().won; i++) tick();
  ASSERT_EQ(player().won, 1);
  tick(700);
  EXPECT_EQ(player().victory_timer, 150);
  EXPECT_EQ(player().ending, 1);
  EXPECT_TRUE(state().player.ending);
  // victory_timer is still 150, so next_level returns at once and the level stays loaded.
  vornkel2::next_level();
  EXPECT_EQ(state().level_loaded, 1);
  keys({vornkel2::SCAN_SPACE});
  tick();
  keys({});
  tick();
  EXPECT_EQ(player().victory_timer, 0);
  v2_test::log().calls.clear();
  vornkel2::next_level();
  EXPECT_EQ(v2_test::log().calls, (std::vector<std::string>{"main_menu 1", "attract 1"}));
  EXPECT_EQ(state().level_loaded, 0);
}

TEST_F(V2Enemy, TheBouncerSquashesOnLanding) {
  mk::Map m = flat_map();
  m.objects.push_back(v2_test::object(m, 212, 900, 640, 0, 60));
  start(m);
  const int32_t n = find(212);
  const Enemy* e = enemy_of(n);
  ASSERT_NE(e, nullptr);
  const float base_x = e->base_scale_x, base_y = e->base_scale_y;
  int i = 0;
  // A positive timer marks the squash after landing. The bound of 300 ticks makes a bouncer that
  // does not land fail the test instead of hanging it.
  while (i < 300 && e->timer <= 0) {
    tick();
    i++;
  }
  ASSERT_GT(e->timer, 0);
  EXPECT_EQ(e->squash_period, 15);
  EXPECT_LT(e->bounce_speed, 0);
  // Seven ticks are about the middle of the 15-tick squash, where the body is clearly flatter and
  // wider than its base scale.
  tick(7);
  EXPECT_LT(+object(n).scale_y, base_y);
  EXPECT_GT(+object(n).scale_x, base_x);
  EXPECT_NEAR(+object(n).y, 11.0, 1e-3);
  // It goes up again with the speed it came down.
  tick(20);
  EXPECT_GT(+object(n).y, 11.0);
}

}  // namespace
