// VK's changing objects step by step, and the score messages add_score
// fills, on a loaded sample level.
#include <gtest/gtest.h>

#include <cmath>

#include "engine3d/gen_ligh.h"
#include "games/vk/lnd_dlight.h"
#include "games/vk/vk_co.h"
#include "games/vk/vk_player_test_util.h"
#include "games/vk/vk_timed.h"

namespace {

using namespace vk_test;

class VkChanging : public VkPlayer {
 protected:
  // A pooled object of `type` at (x, z) with placement flags and values.
  static int32_t pooled(int type, float x, float z, int flags, float v0 = 0, float v4 = 0) {
    // Only creates the object and fills its values; it joins the pool when the test calls co_add
    // or co_init_from_map.
    const int32_t n = gen_obj_create("test", 0, type, x, 0, z);
    gen_obj_object o = object(n);
    o.skill[0] = v0;
    o.skill[3] = float(flags);
    o.skill[4] = v4;
    gen_obj_set(n, &o);
    return n;
  }
  static int32_t slot_of(int32_t n) {
    const vk::ChangingObjects& c = vk::changing_objects();
    for (int32_t i = 0; i < c.count; ++i)
      if (c.records[i].in_use && c.records[i].object == n) return i;
    return -1;
  }
  static float ground(const gen_obj_object& o) { return vk::ground_height(&map(), float(o.x), float(o.z)); }
};

TEST_F(VkChanging, PoolAndLightsFromThePlacementFlags) {
  start();
  // Emptied first because co_init_from_map adds to the pool without clearing it, so objects
  // already there would get a second slot.
  vk::co_free();
  const int32_t plain = pooled(162, 3000, 3000, 0x20);  // a light without 0x10: nothing
  const int32_t torch = pooled(vk::CO_FLICKER, 3100, 3000, 0x30);
  const int32_t mover = pooled(vk::CO_WALKER, 3200, 3000, 0x10);
  int32_t lights_before = 0;
  for (int32_t l = 0; l < gen_light_capacity(); ++l) {
    gen_light g{};
    if (gen_light_get(l, &g) && g.in_use) lights_before++;
  }
  vk::co_init_from_map();
  EXPECT_EQ(slot_of(plain), -1);
  EXPECT_GE(slot_of(torch), 0);
  EXPECT_GE(slot_of(mover), 0);
  gen_light light{};
  ASSERT_TRUE(gen_light_get(int32_t(object(torch).skill[7]), &light));
  EXPECT_EQ(+light.in_use, 1);
  EXPECT_EQ(light.radius, 600.0f);
  EXPECT_EQ(light.blue, -0.25f);
  // The flicker: intensity 0.50 to 1.49 at each step.
  float low = 9, high = -9;
  // Both ends of the draw, 0 and 99, have to turn up within 400 steps, so the outcome rests on the
  // random sequence at this point.
  for (int i = 0; i < 400; ++i) {
    vk::co_process(slot_of(torch));
    gen_light_get(int32_t(object(torch).skill[7]), &light);
    low = std::fmin(low, light.intensity);
    high = std::fmax(high, light.intensity);
  }
  EXPECT_NEAR(low, 0.50f, 1e-5);
  EXPECT_NEAR(high, 1.49f, 1e-5);

  // Parked: destroyed at its next step, its slot taken by the next add.
  const int32_t slot = slot_of(mover);
  gen_obj_object o = object(mover);
  o.x = -99999;
  gen_obj_set(mover, &o);
  const int32_t count = gen_obj_count();
  vk::co_process(slot);
  EXPECT_EQ(gen_obj_count(), count - 1);
  EXPECT_EQ(+vk::changing_objects().records[slot].in_use, 0);
  // The pool was filled afresh and only this slot has been freed, so the search for the first free
  // slot must return it.
  EXPECT_EQ(vk::co_add(plain), slot);
  // Shows that removing a parked object reports nothing. It has to come before the calls below,
  // which raise errors on purpose.
  EXPECT_EQ(first_error(), "");

  vk::co_process(vk::changing_objects().count);
  EXPECT_TRUE(has_error("co_process: number " + std::to_string(vk::changing_objects().count) + " out of range"));
  // This first call succeeds and frees the slot, which sets up both the "not in use" report and
  // the failed second removal.
  vk::co_eliminate(plain);
  vk::co_process(slot);
  EXPECT_TRUE(has_error("co_process: number " + std::to_string(slot) + " not in use"));
  vk::co_eliminate(plain);
  EXPECT_TRUE(has_error("co_eliminate: cant find object " + std::to_string(plain)));
}

TEST_F(VkChanging, FlyersCircleByParityAndClimbAtNightOrInRain) {
  start();
  vk::co_free();
  const int32_t left = pooled(vk::CO_FLYER, 3000, 3000, 0x10, 32769);
  const int32_t right = pooled(vk::CO_FLYER, 3000, 3400, 0x10, 32768);
  const int32_t a = vk::co_add(left), b = vk::co_add(right);
  vk::Player& p = player();
  struct Case {
    const char* name;
    float time_of_day;
    bool rain;
    float height, alpha;
  } cases[] = {{"day", 1.57f, false, 1000, 1}, {"night", 4.0f, false, 5000, 0}, {"rain", 1.57f, true, 5000, 0}};
  // The cases run one after another on the same two flyers, so night climbs from the height day
  // left. Rain uses the daytime angle, so rain alone must keep them high and faded.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p.time_of_day = c.time_of_day;
    p.raining = c.rain;
    const double h0 = object(left).angle_y, h1 = object(right).angle_y;
    // 1000 steps turn 1000 * 0.01 = 10 radians and allow 6000 units of climb and a fade of 1.5,
    // more than any case needs. The tolerance of 40 leaves room for terrain that changes under a
    // flyer faster than 6 a step.
    for (int i = 0; i < 1000; ++i) {
      vk::co_process(a);
      vk::co_process(b);
    }
    EXPECT_NEAR(object(left).angle_y - h0, 10.0, 1e-3);
    EXPECT_NEAR(object(right).angle_y - h1, -10.0, 1e-3);
    EXPECT_NEAR(object(left).y, ground(object(left)) + c.height, 40.0);
    EXPECT_NEAR(object(left).alpha_factor, c.alpha, 1e-4);
  }
}

TEST_F(VkChanging, WalkersChooseAgainAtTheBorder) {
  start();
  vk::co_free();
  // Straight on (mode 32768, time left) into the x border.
  const int32_t straight = pooled(vk::CO_WALKER, 790, 3000, 0x10, 32768);
  const int32_t turning = pooled(vk::CO_WALKER, 790, 3400, 0x10, 32769);
  for (int32_t n : {straight, turning}) {
    gen_obj_object o = object(n);
    o.skill[1] = 300;
    o.angle_y = -1.57;  // walking toward -x
    gen_obj_set(n, &o);
  }
  const int32_t a = vk::co_add(straight), b = vk::co_add(turning);
  vk::co_process(a);
  vk::co_process(b);
  EXPECT_EQ(object(straight).skill[1], 0.0f);  // chooses again at its next step
  // One step takes 2 from 300, and touching the border leaves a turning walker's countdown alone.
  EXPECT_EQ(object(turning).skill[1], 298.0f);
  EXPECT_NEAR(object(turning).angle_y, -1.54, 1e-5);
  EXPECT_FLOAT_EQ(float(object(straight).y), ground(object(straight)));
  const uint32_t before = jx_rand_state();
  vk::co_process(a);
  // A new choice draws once for whether to turn, perhaps once for the side, and once for the
  // duration: two or three draws.
  EXPECT_GE(vk_test::draws_between(before, jx_rand_state()), 2);
}

TEST_F(VkChanging, OthersSpinAndHover) {
  start();
  vk::co_free();
  // A coin has no case of its own in co_process, so it takes the default step: 200 * 0.04 = 8
  // radians of spin. It never moves sideways, so its height settles exactly 40 above the ground.
  const int32_t n = pooled(vk::OBJ_COIN, 3000, 3000, 0x10, 0, 40);
  const int32_t slot = vk::co_add(n);
  const double h = object(n).angle_y;
  for (int i = 0; i < 200; ++i) vk::co_process(slot);
  EXPECT_NEAR(object(n).angle_y - h, 8.0, 1e-3);
  EXPECT_FLOAT_EQ(float(object(n).y), ground(object(n)) + 40.0f);
}

TEST_F(VkPlayer, ScoreMessagesFromAddScore) {
  start();
  vk::Player& p = player();
  vk::add_score("COIN", 1000);
  vk::add_score("SMALL COIN", 100);
  vk::add_score("ALL COINS", 10000);
  vk::add_score("COIN", 1);
  EXPECT_EQ(p.score, 11101);
  // The newest message comes first, and its wording is looked up from the name passed in: SMALL
  // COIN reads GEM here.
  EXPECT_STREQ(vk::score_message_text(0), "COIN 1");
  EXPECT_STREQ(vk::score_message_text(1), "ALL 10000");
  EXPECT_STREQ(vk::score_message_text(2), "GEM 100");
  EXPECT_EQ(vk::message_tables().score[0].timer, 2.0f);
  // 16 characters or more: the points only, reported.
  vk::add_score("LONG", 7);
  // The text with its points has 18 characters, so no message is stored and slot 0 keeps the
  // previous one, while the 7 points still count.
  EXPECT_EQ(p.score, 11108);
  EXPECT_STREQ(vk::score_message_text(0), "COIN 1");
  EXPECT_EQ(first_error(), "add_score: message too long -> A VERY LONG TEXT 7");
}

}  // namespace
