// Pools, the state arrays and the player's callbacks.
#include <gtest/gtest.h>

#include "platform/base/jx_base.h"
#include "platform/mem/jx_mem.h"
#include "sound/mod_test_util.h"

namespace {

using mod_test::pool_entries;

// Exercises the pool functions on pools of their own, then the state arrays and callbacks through
// the shared g_mod. Failures are provoked with mod_pool_fail_after, which is global, so the tests
// that arm it set it back to -1 before going on. Tests that use Rig start from a player already
// set up, and its destructor also checks that shutdown and the pool's destruction succeed. The
// last test makes those calls by hand, because it looks at the steps between them.
TEST(ModPool, SeventeenthEntryTakesASecondBlockAndDestroyWaitsForEveryEntry) {
  MOD_POOL* pool = mod_pool_create();
  ASSERT_NE(pool, nullptr);
  void* p[17];
  // Sizes run from 10 to 26 and alignments alternate between 4 and 8. The first 16 entries fill
  // the pool's own block, so p[16] is the one that forces a second.
  for (int i = 0; i < 17; ++i) {
    p[i] = mod_pool_alloc(pool, 10 + i, i % 2 ? 8 : 4, 0);
    ASSERT_NE(p[i], nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p[i]) % (i % 2 ? 8 : 4), 0u);
  }
  EXPECT_EQ(pool->next != nullptr, true);
  EXPECT_EQ(pool_entries(pool).first, 17);
  EXPECT_EQ(mod_pool_free(pool, p[16]), 1);
  EXPECT_EQ(mod_pool_free(pool, p[16]), 0);  // no longer an entry
  EXPECT_EQ(mod_pool_free(pool, nullptr), 0);
  EXPECT_EQ(mod_pool_destroy(pool), 0);  // 16 still held: nothing freed
  EXPECT_EQ(pool_entries(pool).first, 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(mod_pool_free(pool, p[i]), 1);
  EXPECT_EQ(mod_pool_destroy(pool), 1);
  EXPECT_EQ(mod_pool_destroy(nullptr), 0);
}

TEST(ModPool, BlocksComeFromTheMemoryManagerByName) {
  JX_MEM_INIT init{0, 0};
  ASSERT_EQ(jx_mem_init(&init), 1);
  // Read before the pool exists, so the growth checked below covers the pool block and the 1007
  // bytes requested for the entry (1000 + 8 - 1).
  const int32_t before = jx_mem_get_used();
  MOD_POOL* pool = mod_pool_create();
  ASSERT_NE(mod_pool_alloc(pool, 1000, 8, 0), nullptr);
  EXPECT_STREQ(jx_mem_get_name(pool), "mod pool");
  EXPECT_STREQ(jx_mem_get_name(pool->entries[0].raw), "mod pool entry");
  EXPECT_GE(jx_mem_get_used() - before, 1000);
  EXPECT_EQ(mod_pool_free(pool, pool->entries[0].aligned), 1);
  EXPECT_EQ(mod_pool_destroy(pool), 1);
  EXPECT_EQ(jx_mem_deinit(), 1);  // everything given back
}

TEST(ModPool, RollbackFreesOnlyProvisionalEntriesAndCommitKeepsThem) {
  MOD_POOL* pool = mod_pool_create();
  void* kept = mod_pool_alloc(pool, 32, 4, 0);
  void* first = mod_pool_alloc(pool, 32, 4, 1);
  mod_pool_commit(pool);
  // With the two committed entries this makes 22, which is 16 in the first block and 6 in a
  // second, so the rollback has to follow the chain.
  for (int i = 0; i < 20; ++i) ASSERT_NE(mod_pool_alloc(pool, 8, 4, 1), nullptr);
  EXPECT_EQ(pool_entries(pool), std::make_pair(22, 20));
  mod_pool_rollback(pool);
  EXPECT_EQ(pool_entries(pool), std::make_pair(2, 0));
  EXPECT_EQ(mod_pool_free(pool, kept), 1);
  EXPECT_EQ(mod_pool_free(pool, first), 1);
  EXPECT_EQ(mod_pool_destroy(pool), 1);
}

TEST(ModPool, AFailedRequestLeavesTheEntryFree) {
  MOD_POOL* pool = mod_pool_create();
  // The new pool still has free entries, so the refusal hits the request for the entry's memory
  // and not one for another block.
  mod_pool_fail_after(0);
  EXPECT_EQ(mod_pool_alloc(pool, 16, 4, 0), nullptr);
  EXPECT_EQ(mod_pool_create(), nullptr);
  mod_pool_fail_after(-1);
  EXPECT_EQ(pool_entries(pool).first, 0);
  EXPECT_EQ(mod_pool_alloc(pool, 16, 3, 0), nullptr);  // not a power of two
  EXPECT_EQ(mod_pool_destroy(pool), 1);
}

TEST(ModArrays, GrowingVoiceSlotsKeepsEachVoicesSlotsAndShrinkingKeepsTheLeadingElements) {
  mod_test::Rig rig(4);
  for (uint32_t v = 0; v < 4; ++v) {
    // Each voice gets different values, so a slot that lands on the wrong voice after the resize
    // shows up.
    uint32_t i = mod_slot_index(v, 0);
    g_mod.vc.slot_code[i] = uint8_t(40 + v);
    g_mod.vc.slot_param[i] = 0x100 + v;
    g_mod.vc.slot_rows[i] = 7 + v;
    g_mod.vc.slot_subticks[i] = uint16_t(3 + v);
    g_mod.vc.tag[v] = uint8_t(60 + v);
  }
  // A resize is requested by writing the wanted count and then calling mod_arrays_alloc, which
  // returns 0 on success.
  g_mod.voice_slots.count = 5;
  ASSERT_EQ(mod_arrays_alloc(), 0);
  for (uint32_t v = 0; v < 4; ++v) {
    uint32_t i = mod_slot_index(v, 0);
    EXPECT_EQ(g_mod.vc.slot_code[i], 40 + v);
    EXPECT_EQ(g_mod.vc.slot_param[i], 0x100 + v);
    EXPECT_EQ(g_mod.vc.slot_rows[i], 7 + v);
    EXPECT_EQ(g_mod.vc.slot_subticks[i], 3 + v);
    EXPECT_EQ(g_mod.vc.tag[v], 60 + v);
    for (uint32_t s = 1; s < 5; ++s) EXPECT_EQ(g_mod.vc.slot_code[mod_slot_index(v, s)], 0);
  }
  g_mod.voices.count = 2;
  ASSERT_EQ(mod_arrays_alloc(), 0);
  // Voice 1 is the last one kept, with its values from above: 40 + 1 and 60 + 1.
  EXPECT_EQ(g_mod.vc.slot_code[mod_slot_index(1, 0)], 41);
  EXPECT_EQ(g_mod.vc.tag[1], 61);
}

TEST(ModArrays, AFailedResizeKeepsTheOldBlockAndCounts) {
  mod_test::Rig rig(4);
  g_mod.vc.tag[3] = 99;
  const uint8_t* before = g_mod.vc.tag;
  g_mod.voice_slots.count = 9;
  mod_pool_fail_after(0);
  EXPECT_EQ(mod_arrays_alloc(), 1);
  mod_pool_fail_after(-1);
  // The count written above has gone back to the rig's single slot per voice, so counts and arrays
  // still agree.
  EXPECT_EQ(g_mod.voice_slots.count, 1u);
  EXPECT_EQ(g_mod.vc.tag, before);
  EXPECT_EQ(g_mod.vc.tag[3], 99);
}

TEST(ModArrays, EmptySetsTakeNoBlock) {
  mod_test::Rig rig(4);
  EXPECT_EQ(g_mod.channels.count, 0u);
  EXPECT_EQ(mod_array_set_size(0), 0u);
  EXPECT_EQ(g_mod.ch.volume, nullptr);
  auto before = pool_entries(g_mod.pool);
  EXPECT_EQ(mod_array_set_alloc(0), 0);
  EXPECT_EQ(pool_entries(g_mod.pool), before);
}

TEST(ModCallbacks, DefaultRandomDrawsThreeValuesOfThePlayersOwnGenerator) {
  mod_test::Rig rig;
  // Gives the games' generator a known state, so that a stray draw from it would be noticed below.
  jx_rand_seed(1234);
  uint32_t game_state = jx_rand_state();
  // From state 1 the generator gives 16838, 5758, 10113, then 17515, 31051,
  // 5627 (worked out by hand): values r1 x 32768 + r2 + r3 x 131072.
  g_mod.random_state = 1;
  uint32_t value = 0;
  g_mod.random(&value);
  EXPECT_EQ(value, 1877284478u);  // 551747584 + 5758 + 1325531136
  EXPECT_EQ(g_mod.random_state, 662824084u);
  EXPECT_EQ(jx_rand_state(), game_state);  // the games' sequence is untouched
  // The random waveform: (value & 511) - 255; 1311504715 & 511 = 331.
  EXPECT_EQ(mod_waveform(3, 0, false), 76);
  // The waveform went on from the state the first call left: 17515 x 32768 + 31051 + 5627 x 131072
  // = 1311504715, again three draws.
  EXPECT_EQ(g_mod.random_state, 2516284547u);
}

TEST(ModCallbacks, InitNeedsTheInternalPoolAndShutdownReportsHeldMemory) {
  EXPECT_EQ(mod_init(16, 1, 1, 0, 0, 8, 360), 1);  // no callbacks yet
  ASSERT_EQ(mod_use_default_callbacks(), 0);
  ASSERT_EQ(mod_init(16, 1, 1, 0, 0, 8, 360), 0);
  // The refused shutdown has already cleared the callbacks but keeps the pool, which is why the
  // arrays can still be freed and the second attempt succeeds.
  EXPECT_EQ(mod_shutdown(), 0);  // the arrays are still held
  mod_arrays_free();
  EXPECT_EQ(mod_shutdown(), 1);
  EXPECT_EQ(g_mod.random, nullptr);
}

}  // namespace
