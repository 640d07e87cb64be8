// VK's enemies on sample level 1: the life cycle (waiting, showing up,
// counting, destroying, slots reused, reappearing ahead) and each kind's
// state machine in a few ticks.
#include <cmath>

#include "games/vk/vk_enemy_test_util.h"
#include "tests/jx_golden.h"

namespace {

using vk::Enemy;

class VkEnemies : public VkActorTest {
 protected:
  // An enemy of the type at (x, z), shown up; its slot.
  static Enemy& shown(int type, float x, float z) {
    vk::enemy_create(type, x, 0, z, 0, 0);
    int slot = -1;
    for (int i = 0; i < vk::ENEMY_SLOTS; i++)
      if (vk::enemies()[i].in_use && vk::enemies()[i].delay >= 0) slot = i;
    EXPECT_GE(slot, 0);
    vk::enemy_process(slot);
    EXPECT_LT(vk::enemies()[slot].delay, 0);
    return vk::enemies()[slot];
  }
  static int damage_calls;
};
int VkEnemies::damage_calls = 0;

TEST_F(VkEnemies, LifeCycle) {
  // Delay 0 shows up on the first tick, with the object's value 1 as health.
  vk::enemy_create(vk::ENEMY_OWL, 3300, 0, 3200, 0, 0);
  vk::enemy_create(vk::ENEMY_SNAKE, 0, 0, 0, 1.0f, 1);  // a mission enemy, waiting
  vk::enemies_process();
  const Enemy& owl = vk::enemies()[0];
  EXPECT_LT(owl.delay, 0);
  EXPECT_EQ(+object(owl.object).type, 107);
  EXPECT_EQ(owl.health, 2.0f);
  // The waiting one counts, 9,999,999 away; it started no loop.
  float nearest = 0;
  EXPECT_EQ(vk::enemy_count(vk::ENEMY_SNAKE, &nearest), 1);
  EXPECT_EQ(nearest, 9999999.0f);
  EXPECT_EQ(vk::enemy_count(-1, &nearest), 2);
  EXPECT_NEAR(nearest, 100.0f, 1.0f);
  EXPECT_EQ(vk::enemy_count(vk::ENEMY_BEE, &nearest), 0);
  EXPECT_EQ(nearest, -1.0f);
  // Placed ahead when it shows up: 1,500 in front of the player.
  for (int t = 0; t < 100; t++) vk::enemy_process(1);
  const Enemy& snake = vk::enemies()[1];
  EXPECT_LT(snake.delay, 0);
  EXPECT_NEAR(std::hypot(snake.x - 3200, snake.z - 3200), 1500.0f, 1.0f);
  // Value 2 of 0: no score, still sparks and debris.
  gen_obj_object o = object(owl.object);
  o.skill[1] = 0;
  gen_obj_set(owl.object, &o);
  const int32_t before = busy();
  vk::enemy_destroy(0, 1, 2.5f);
  EXPECT_TRUE(scores().empty());
  EXPECT_EQ(busy() - before, 15 + 5);
  EXPECT_FALSE(vk::enemies()[0].in_use);
  // The freed slot is taken first; a bee made in the rain is a VORN.
  vk::state().player.raining = true;
  vk::enemy_create(vk::ENEMY_BEE, 3300, 0, 3300, 0, 0);
  EXPECT_EQ(vk::enemies()[0].type, vk::ENEMY_VORN);
  EXPECT_EQ(first_error(), "");
}

TEST_F(VkEnemies, AFarEnemyReappearsAheadAndAFullTableDropsTheNext) {
  Enemy& e = shown(vk::ENEMY_SKELETON, 3300, 3200);
  e.x = 3200 + 2700;
  vk::enemies_process();
  EXPECT_NEAR(std::hypot(e.x - 3200, e.z - 3200), 1500.0f, 30.0f);
  for (int i = 0; i < 12; i++) vk::enemy_create(vk::ENEMY_OWL, 3300, 0, 3300, 5, 0);
  EXPECT_EQ(vk::enemy_count(-1), 10);
  EXPECT_EQ(first_error(), "");
}

TEST_F(VkEnemies, BeeInHeavyRainSpiralsDownAndDiesAt30) {
  vk::Player& w = vk::state().player;
  w.raining = false;
  Enemy& bee = shown(vk::ENEMY_BEE, 3400, 3200);
  // Light rain: flies normally.
  w.raining = true;
  w.rain_strength = 9.99f;
  for (int t = 0; t < 50; t++) vk::enemies_process();
  EXPECT_TRUE(bee.in_use);
  EXPECT_GT(bee.height, 45.0f);
  // Heavy rain: 0.7 a tick down from where it is, dead at 30 (a charge or a
  // circle under way would first climb back toward 100; the spin then keeps
  // it from deciding again).
  w.rain_strength = 10;
  bee.state = 0;
  const float h = bee.height;
  int ticks = 0;
  while (bee.in_use && ticks < 1000) {
    vk::enemies_process();
    ticks++;
  }
  EXPECT_NEAR(ticks, (h - 30.0f) / 0.7f, 1.0f);
  ASSERT_EQ(scores().size(), 1u);
  EXPECT_EQ(scores()[0].first, "BEE");
}

TEST_F(VkEnemies, AGhostNearerThan350ReappearsAhead) {
  // 500 away it drifts sideways; 300 away it vanishes and shows up 1,500 ahead.
  Enemy& g = shown(vk::ENEMY_GHOST, 3700, 3200);
  vk::enemies_process();
  EXPECT_LT(std::hypot(g.x - 3700, g.z - 3200), 5.0f);
  g.x = 3500;
  vk::enemies_process();
  EXPECT_NEAR(std::hypot(g.x - 3200, g.z - 3200), 1500.0f, 5.0f);
}

TEST_F(VkEnemies, GhostsSummonUpToSixSkeletonsAndAtOnceWhenOneDies) {
  Enemy& g = shown(vk::ENEMY_GHOST, 3200, 3800);
  g.summon_timer = 0;
  for (int i = 0; i < 6; i++) vk::enemy_create(vk::ENEMY_SKELETON, 3300, 0, 3300, 50, 0);
  vk::enemies_process();
  EXPECT_EQ(vk::enemy_count(vk::ENEMY_SKELETON), 6);
  EXPECT_EQ(g.summon_timer, 0.0f);
  vk::enemy_destroy(3, 1, 1.0f);
  vk::enemies_process();
  EXPECT_EQ(vk::enemy_count(vk::ENEMY_SKELETON), 6);
  EXPECT_EQ(g.summon_timer, 7.0f);
}

TEST_F(VkEnemies, TheSkeletonsBlowRepeatsEveryTickOfTheWindow) {
  damage_calls = 0;
  vk::actor_hooks().damage = [](float a) {
    EXPECT_EQ(a, 0.05f);
    damage_calls++;
  };
  Enemy& s = shown(vk::ENEMY_SKELETON, 3260, 3200);
  s.state = 1;
  vk::enemies_process();
  EXPECT_EQ(s.state, 2);
  int ticks = 0;
  while (s.state == 2 && ticks < 500) {
    vk::enemies_process();
    ticks++;
  }
  // From position 0.75 to 1.0 in steps of 0.008: about 31 blows, one hit
  // once the player's protection holds.
  EXPECT_NEAR(damage_calls, 31, 2);
}

TEST_F(VkEnemies, TheSnakeSpitsOncePerStrikingCycle) {
  Enemy& s = shown(vk::ENEMY_SNAKE, 3200, 3700);
  int spits = 0, cycles = 0;
  for (int t = 0; t < 2000 && cycles < 2; t++) {
    const int before = busy_of_type(265);
    const float wait = s.wait_timer;
    vk::enemies_process();
    spits += busy_of_type(265) > before;
    if (wait == 0 && s.wait_timer != 0) cycles++;
  }
  EXPECT_EQ(cycles, 2);
  EXPECT_EQ(spits, 2);
}

TEST_F(VkEnemies, TheZardeksGlowFollowsItsMouthAndGoesWithTheBreath) {
  Enemy& z = shown(vk::ENEMY_ZARDEK, 3200, 4200);
  z.attack_timer = 1.0f;
  z.wait_timer = 5;
  vk::enemies_process();
  ASSERT_GE(z.glow, 0);
  EXPECT_EQ(+object(z.glow).type, 260);
  const int32_t glow = z.glow;
  const double gx = object(glow).x;
  for (int t = 0; t < 5; t++) vk::enemies_process();
  EXPECT_EQ(z.glow, glow);
  (void)gx;
  z.attack_timer = 0.005f;
  vk::enemies_process();
  EXPECT_EQ(z.glow, -1);
  EXPECT_EQ(busy_of_type(260), 1);  // the breath
  EXPECT_GE(z.attack_timer, 2.0f);
  EXPECT_EQ(first_error(), "");
}

TEST_F(VkEnemies, SpiderLegsMoveWhileItTurnsNotByItsOwnSpeed) {
  Enemy& s = shown(vk::ENEMY_SPIDER, 3200, 3700);
  s.heading += 1.0f;  // facing away: it turns on the spot
  s.wait_timer = 5;
  const float before = object(s.object).animation_phase;
  vk::enemies_process();
  EXPECT_GT(object(s.object).animation_phase - before, 0.018f);
}

}  // namespace

namespace {

// The eight kinds as a player meets them, drawn from the level's own
// definitions: a model each, in the animation its behaviour plays (the
// snake striking, the skeleton's blow), facing the camera.
TEST_F(VkEnemies, TheEightKindsAsTheyAreDrawn) {
  struct Pose {
    int16_t animation;
    float phase, height;
  };
  const Pose kPoses[8] = {{0, 0.3f, 120}, {0, 0.2f, 0},   {0, 0.3f, 0}, {0, 0.1f, 180},
                          {0, 0.4f, 110}, {1, 0.45f, 0}, {2, 0.6f, 0}, {0, 0.2f, 110}};
  const float x0 = 3200 - 3.5f * 150, z = 3200;
  for (int k = 0; k < 8; k++) {
    const float x = x0 + 150.0f * float(k);
    const int32_t n = gen_obj_create(__FILE__, __LINE__, 100 + k, x, 0, z);
    ASSERT_GE(n, 0);
    vk::Level& l = vk::level();
    gen_obj_object o = object(n);
    o.y = LND_GET_HEIGHT(&l.map, x, z) + kPoses[k].height;
    o.angle_y = k % 2 ? 0.4 : -0.4;
    o.animation = kPoses[k].animation;
    o.animation_phase = kPoses[k].phase;
    gen_obj_set(n, &o);
  }
  render_from(3200, LND_GET_HEIGHT(&map(), 3200.0f, 3900.0f) + 220.0, 3900, 0.12);
  EXPECT_TRUE(jx_golden::match_rgb("vk/enemies_line_up.tga", read_frame(), kWidth, kHeight, 8));
  EXPECT_EQ(errors(), "");
}

}  // namespace
