// The fuzz targets' world loads cleanly, and their seeds are the fixture
// builder's (JX_GOLDEN_UPDATE=1 rewrites them).
#include <set>
#include <string>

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
  std::set<std::string> built;
  for (const mk::Seed& s : mk::tileworld_seeds()) {
    EXPECT_TRUE(built.insert(s.target + "/" + s.name).second) << s.name;
    EXPECT_TRUE(jx_golden::match_bytes(jx_test::source_dir() + "/fuzz/corpus/" + s.target + "/" + s.name, s.bytes));
  }
  // The seeds every target starts from were compared (the builder may add more).
  for (const char* name :
       {"tw_def_fuzz/level.def", "tw_def_fuzz/plain.def", "tw_def_fuzz/faults.def", "tw_map_fuzz/level.map",
        "tw_map_fuzz/old.map", "tw_map_fuzz/rescaled.map", "tw_map_fuzz/bigger.map", "tw_pcx_fuzz/numbered.pcx",
        "tw_pcx_fuzz/wide.pcx", "tw_pcx_fuzz/moved.pcx", "tw_pcx_fuzz/runs.pcx", "tw_tables_fuzz/one.tab",
        "tw_tables_fuzz/none.tab", "tw_tables_fuzz/short.tab", "tw_tables_fuzz/font.dat"})
    EXPECT_EQ(built.count(name), 1u) << name;
}
