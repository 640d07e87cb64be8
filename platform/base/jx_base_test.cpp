/*
 * Checks the generator against known values and a caller's own state, then the profile switch.
 */
#include "platform/base/jx_base.h"

#include <gtest/gtest.h>

TEST(Random, SequenceFromSeedOneMatchesTheClassicGenerator) {
  // The classic LCG from seed 1 yields 16838, 5758, 10113, 17515, 31051.
  jx_rand_seed(1);
  // Seed 1 steps to 1103527590, whose upper half is 16838.
  const int expected[] = {16838, 5758, 10113, 17515, 31051};
  for (int e : expected) EXPECT_EQ(jx_rand(), e);
}

TEST(Random, CallerStateIsIndependentOfTheProgramGenerator) {
  jx_rand_seed(7);
  uint32_t a = 7;
  int first = jx_rand_step(&a);
  EXPECT_EQ(jx_rand(), first);
  EXPECT_EQ(a, jx_rand_state());
  for (int i = 0; i < 1000; ++i) {
    int v = jx_rand_step(&a);
    ASSERT_GE(v, 0);
    ASSERT_LE(v, JX_RAND_MAX);
  }
}

TEST(Profile, SetAndGet) {
  jx_profile_set(JX_PROFILE_VK);
  EXPECT_TRUE(jx_profile_is_vk());
  jx_profile_set(JX_PROFILE_TILEWORLD);
  EXPECT_EQ(jx_profile_get(), JX_PROFILE_TILEWORLD);
  // The profile is global, so the default is put back for later tests.
  jx_profile_set(JX_PROFILE_MAIN);
}
