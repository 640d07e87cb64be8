// The high-score table: reading with its bounds, a new score's place, the
// name typed with the menu keys, the rows, and the write back in one piece.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "games/landshell/lsh_test_util.h"
#include "games/vk/vk.h"
#include "os/os_test.h"

namespace {

using vk::state;

class VkScores : public lsh_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    vk::reset_state();
    state().menus.count = vk::MENU_COUNT;  // no menus loaded: opening one only makes it current
  }
  void TearDown() override {
    vk::high_scores_free(state().scores);
    vk::reset_state();
    ShellTest::TearDown();
  }
  // SCORES.INI with these lines under [High-Scores].
  static void write(const std::string& lines) { jx_test::write_file("SCORES.INI", "[High-Scores]\r\n" + lines); }
  static std::string table(const std::vector<std::pair<std::string, int>>& ranks, int name_size = 10,
                           int score_size = 6) {
    std::string t = "NumScores=" + std::to_string(ranks.size()) + "\r\nMaxSizeName=" + std::to_string(name_size) +
                    "\r\nMaxSizeScore=" + std::to_string(score_size) + "\r\nDefaultName=NEW\r\n";
    for (size_t i = 0; i < ranks.size(); ++i) {
      const std::string n = (i < 9 ? "0" : "") + std::to_string(i + 1);
      t += "Name_" + n + "=" + ranks[i].first + "\r\nScore_" + n + "=" + std::to_string(ranks[i].second) + "\r\n";
    }
    return t;
  }
  static std::vector<int> scores() {
    std::vector<int> out;
    const vk::ScoreTable* t = state().scores;
    for (int i = 0; t && i < t->count; ++i) out.push_back(t->entries[i] ? t->entries[i]->score : -1);
    return out;
  }
  static std::string name(int rank) { return state().scores->entries[rank - 1]->name; }
};

TEST_F(VkScores, ReadWithinBoundsOrNoTable) {
  struct Case {
    const char* name;
    std::string lines;
    bool table;
    size_t boxes = 0;
  } cases[] = {
      {"five ranks", table({{"A", 5}, {"B", 4}, {"C", 3}, {"D", 2}, {"E", 1}}), true},
      {"no ranks", "NumScores=0\r\nMaxSizeName=10\r\nMaxSizeScore=6\r\n", true},
      {"NumScores missing", "MaxSizeName=10\r\nMaxSizeScore=6\r\n", false},
      {"MaxSizeScore missing", "NumScores=1\r\nMaxSizeName=10\r\nName_01=A\r\n", false},
      {"NumScores 100", "NumScores=100\r\nMaxSizeName=10\r\nMaxSizeScore=6\r\n", false},
      {"NumScores -1", "NumScores=-1\r\nMaxSizeName=10\r\nMaxSizeScore=6\r\n", false},
      {"MaxSizeName 0", "NumScores=1\r\nMaxSizeName=0\r\nMaxSizeScore=6\r\n", false},
      {"MaxSizeName 256", "NumScores=1\r\nMaxSizeName=256\r\nMaxSizeScore=6\r\n", false},
      {"MaxSizeScore 12", "NumScores=1\r\nMaxSizeName=10\r\nMaxSizeScore=12\r\n", false},
      {"the largest bounds, no names", "NumScores=99\r\nMaxSizeName=255\r\nMaxSizeScore=11\r\n", true, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write(c.lines);
    vk::ScoreTable* t = vk::high_scores_read("SCORES.INI", "High-Scores");
    EXPECT_EQ(t != nullptr, c.table);
    EXPECT_EQ(boxes().size(), c.boxes);
    vk::high_scores_free(t);
  }
  EXPECT_EQ(vk::high_scores_read("NONE.INI", "High-Scores"), nullptr);
  EXPECT_EQ(vk::high_scores_read(nullptr, "High-Scores"), nullptr);
}

TEST_F(VkScores, AMissingNameLeavesItsRankEmpty) {
  write("NumScores=3\r\nMaxSizeName=4\r\nMaxSizeScore=3\r\nName_01=A\r\nScore_01=9\r\nName_03=C\r\n");
  state().scores = vk::high_scores_read("SCORES.INI", "High-Scores");
  ASSERT_NE(state().scores, nullptr);
  EXPECT_EQ(scores(), std::vector<int>({9, -1, 0}));
  EXPECT_EQ(boxes(), std::vector<std::string>{"Sorry, I can't find key Name_02 in SCORES.INI"});
  // Names have room for MaxSizeName places, right-aligned in it.
  EXPECT_EQ(name(1), "   A");
  char row[64];
  EXPECT_TRUE(vk::high_score_row(1, row, sizeof row));
  EXPECT_STREQ(row, "1    A   9");
  EXPECT_FALSE(vk::high_score_row(2, row, sizeof row));
  EXPECT_FALSE(vk::high_score_row(4, row, sizeof row));
}

TEST_F(VkScores, ANewScoreTakesItsPlace) {
  write(table({{"A", 100}, {"B", 80}, {"C", 80}, {"D", 50}, {"E", 10}}));
  state().scores = vk::high_scores_read("SCORES.INI", "High-Scores");
  ASSERT_NE(state().scores, nullptr);
  // Above the equal scores; 10 drops out and its entry comes back named DefaultName.
  EXPECT_TRUE(vk::high_score_enter(80));
  EXPECT_EQ(scores(), std::vector<int>({100, 80, 80, 80, 50}));
  EXPECT_EQ(name(2), "       NEW");
  EXPECT_EQ(name(3), "         B");
  EXPECT_EQ(name(4), "         C");
  EXPECT_EQ(state().edited, state().scores->entries[1]);
  EXPECT_EQ(state().cursor, 0);
  EXPECT_EQ(state().menus.current, vk::MENU_ENTER_HIGH_SCORE);
  // Lower than every entry: no place.
  EXPECT_FALSE(vk::high_score_enter(5));
  EXPECT_EQ(scores(), std::vector<int>({100, 80, 80, 80, 50}));
}

TEST_F(VkScores, TheNameIsTypedWithTheMenuKeys) {
  write(table({{"AB", 100}}, 3, 6));
  state().scores = vk::high_scores_read("SCORES.INI", "High-Scores");
  ASSERT_NE(state().scores, nullptr);
  // A default name longer than the room is cut to it.
  state().scores->default_name[0] = 0;
  ASSERT_TRUE(vk::high_score_enter(200));
  EXPECT_EQ(name(1), "   ");
  auto key = [](int event) { vk::name_entry_event(event); };
  // Up on a blank gives "!", down on a blank "Z", up on "Z" a blank.
  key(JX_MENU_EVENT_UP);
  EXPECT_EQ(name(1), "!  ");
  key(JX_MENU_EVENT_DOWN);
  key(JX_MENU_EVENT_DOWN);
  EXPECT_EQ(name(1), "Z  ");
  key(JX_MENU_EVENT_UP);
  EXPECT_EQ(name(1), "   ");
  key(JX_MENU_EVENT_DOWN);
  key(JX_MENU_EVENT_LEFT);  // already at the first place
  EXPECT_EQ(state().cursor, 0);
  key(JX_MENU_EVENT_RIGHT);
  key(JX_MENU_EVENT_RIGHT);
  key(JX_MENU_EVENT_RIGHT);  // stays on the last place
  EXPECT_EQ(state().cursor, 2);
  key(JX_MENU_EVENT_DOWN);
  EXPECT_EQ(name(1), "Z Z");
  // Select on the last place ends the entry with the High-Scores menu.
  key(JX_MENU_EVENT_SELECT);
  EXPECT_EQ(state().edited, nullptr);
  EXPECT_EQ(state().cursor, -1);
  EXPECT_EQ(state().menus.current, vk::MENU_HIGH_SCORES);
  // Escape ends one too.
  ASSERT_TRUE(vk::high_score_enter(300));
  key(JX_MENU_EVENT_ESCAPE);
  EXPECT_EQ(state().edited, nullptr);
  EXPECT_EQ(state().menus.current, vk::MENU_HIGH_SCORES);
}

TEST_F(VkScores, WrittenBackPaddedInOnePiece) {
  write(table({{"AB", 100}, {"ALONGERNAME", 7}}));
  state().scores = vk::high_scores_read("SCORES.INI", "High-Scores");
  ASSERT_NE(state().scores, nullptr);
  // Names padded with leading blanks to 10 (a longer one whole), scores to 6.
  EXPECT_TRUE(vk::high_scores_write(state().scores, "SCORES.INI", "High-Scores"));
  const std::string written = jx_test::read_file("SCORES.INI");
  EXPECT_EQ(written,
            "[High-Scores]\r\nNumScores=2\r\nMaxSizeName=10\r\nMaxSizeScore=6\r\nDefaultName=NEW\r\n"
            "Name_01=        AB\r\nScore_01=   100\r\nName_02=ALONGERNAME\r\nScore_02=     7\r\n");
  // A failed rewrite keeps the old bytes and leaves no temporary file.
  state().scores->entries[0]->score = 999;
  os_file_test_fail_next_replace();
  EXPECT_FALSE(vk::high_scores_write(state().scores, "SCORES.INI", "High-Scores"));
  EXPECT_EQ(jx_test::read_file("SCORES.INI"), written);
  for (const std::string& n : jx_harness::names_in(".")) EXPECT_EQ(n.find(".tmp"), std::string::npos) << n;
  // A file that is not there is not made.
  EXPECT_FALSE(vk::high_scores_write(state().scores, "OTHER.INI", "High-Scores"));
  EXPECT_FALSE(jx_test::file_exists("OTHER.INI"));
}

}  // namespace
