// The light table: growth, reuse lowest first, whole-record copies.
#include "engine3d/gen_ligh.h"

#include "engine3d/gen_test_fixture.h"
#include "platform/base/jx_base.h"

namespace {

// Runs the light table through a fixture that starts it with 20 slots, which is also its growth
// step. After each test the table is ended first and then the count of live allocations must be 0,
// so a test that leaks fails even if its own checks pass. TearDown also puts back the main profile
// that one test changes.
class Lights : public GenTest {
 protected:
  void SetUp() override {
    GenTest::SetUp();
    gen_light_init(20);
  }
  void TearDown() override {
    gen_light_end();
    gen_mem_test_fail_after(-1);
    jx_profile_set(JX_PROFILE_MAIN);
    EXPECT_EQ(gen_mem_live_count(), 0);
    GenTest::TearDown();
  }
  static gen_light light(float x) {
    gen_light l{};
    l.x = x;
    l.radius = 5.0f;
    l.red = 0.5f;
    return l;
  }
};

TEST_F(Lights, TheTableGrowsByTwentyKeepingNumbersAndContents) {
  for (int i = 0; i < 20; i++) {
    gen_light l = light(float(i));
    ASSERT_EQ(gen_light_create(&l), i);
    // The unary plus makes a temporary, since a field of a packed record cannot be bound to the
    // reference the macro takes. It also turns the byte into an int.
    EXPECT_EQ(+l.in_use, 1);  // the caller's record
  }
  gen_light l = light(20.0f);
  // The 21st light finds no free slot and takes the first new one.
  EXPECT_EQ(gen_light_create(&l), 20);
  EXPECT_EQ(gen_light_capacity(), 40);
  for (int i = 0; i < 21; i++) {
    gen_light out{};
    ASSERT_EQ(gen_light_get(i, &out), int32_t(sizeof(gen_light)));
    EXPECT_EQ(+out.x, float(i));
    EXPECT_EQ(+out.in_use, 1);
  }
  gen_light out{};
  // The last slot of the grown table can be read and is still free.
  EXPECT_EQ(gen_light_get(39, &out), 34);
  EXPECT_EQ(+out.in_use, 0);
  EXPECT_FALSE(gen_error_happened());
}

TEST_F(Lights, FreedNumbersAreReusedLowestFirst) {
  for (int i = 0; i < 5; i++) {
    gen_light l = light(float(i));
    gen_light_create(&l);
  }
  gen_light_destroy(3);
  gen_light_destroy(1);
  // A destroyed light keeps its contents until the slot is reused.
  gen_light out{};
  EXPECT_EQ(gen_light_get(3, &out), 34);
  EXPECT_EQ(std::tuple(+out.in_use, +out.x, +out.radius), std::tuple(0, 3.0f, 5.0f));
  gen_light l = light(9.0f);
  // 3 was freed first, yet 1 is given out first; 5 follows once both gaps are filled.
  EXPECT_EQ(gen_light_create(&l), 1);
  EXPECT_EQ(gen_light_create(&l), 3);
  EXPECT_EQ(gen_light_create(&l), 5);
  gen_light_destroy(3);
  gen_light_destroy(3);
  EXPECT_TRUE(has_error("gen_light_destroy: light number 3 is already destroyed"));
  EXPECT_EQ(gen_light_get(3, &out), 34);
  EXPECT_EQ(+out.in_use, 0);
  gen_light_destroy(20);
  EXPECT_TRUE(has_error("gen_light_destroy: light number out of range -> 20"));
}

TEST_F(Lights, NumbersAreCheckedAgainstTheCapacity) {
  gen_light out = light(7.0f);
  // The first number past the end; the refused calls leave the record at 7.
  EXPECT_EQ(gen_light_get(20, &out), 0);
  EXPECT_EQ(gen_light_set(-1, &out), 0);
  EXPECT_EQ(+out.x, 7.0f);
  EXPECT_TRUE(has_error("gen_light_get: light number out of range -> 20"));
  EXPECT_TRUE(has_error("gen_light_set: light number out of range -> -1"));
  // The profile is asked at each report, so the wording changes without a new init.
  jx_profile_set(JX_PROFILE_VK);
  gen_light_get(20, &out);
  EXPECT_TRUE(has_error("gen_light_get: object number out of range -> 20"));
  gen_light_init(5);
  EXPECT_TRUE(has_error("ligths system have been already inited"));
}

TEST_F(Lights, AFailedGrowthKeepsTheTable) {
  gen_light l = light(1.0f);
  for (int i = 0; i < 20; i++) gen_light_create(&l);
  // Makes the next allocation fail, here the one for growth.
  gen_mem_test_fail_after(0);
  EXPECT_EQ(gen_light_create(&l), -1);
  EXPECT_TRUE(has_error("Not enough memory for more lights. Number of lights -> 20"));
  EXPECT_EQ(gen_light_capacity(), 20);
  gen_light_destroy(4);
  EXPECT_EQ(gen_light_create(&l), 4);
  // Growth works again once the failure has been used up.
  EXPECT_EQ(gen_light_create(&l), 20);
}

TEST_F(Lights, CallsOnATableThatIsDown) {
  // TearDown ends the table again, which then returns at once.
  gen_light_end();
  gen_light l = light(1.0f);
  EXPECT_EQ(gen_light_create(&l), -1);
  EXPECT_TRUE(has_error("gen_light_create: the lights system is not inited"));
  EXPECT_EQ(gen_light_get(0, &l), 0);
  EXPECT_TRUE(has_error("gen_light_get: the lights system is not inited"));
  gen_light_init_range(0, 5);
  EXPECT_TRUE(has_error("gen_light_init_range: the lights system is not inited"));
}

}  // namespace
