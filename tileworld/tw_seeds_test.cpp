// The fuzz targets' world loads cleanly, and their seeds are the fixture
// builder's (JX_GOLDEN_UPDATE=1 rewrites them).
#include "tests/jx_golden.h"
#include "tileworld/tw_test_util.h"

using TwSeeds = TwTest;

TEST_F(TwSeeds, FuzzWorldLoadsWithoutAMessage) {
  ASSERT_TRUE(mk::fuzz_level().write(jx_test::work_dir(), "F.DEF", "F.MAP"));
  ASSERT_EQ(Load_Level("F.DEF", "F.MAP", 1), 0);
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(last_object, 4);
  EXPECT_EQ(tw_background.loaded, 1);
}

TEST_F(TwSeeds, CorpusIsTheBuilders) {
  for (const mk::Seed& s : mk::tileworld_seeds())
    EXPECT_TRUE(jx_golden::match_bytes(jx_test::source_dir() + "/fuzz/corpus/" + s.target + "/" + s.name, s.bytes));
}
