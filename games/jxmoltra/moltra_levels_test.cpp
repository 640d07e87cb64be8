// The levels file on the file module alone: files accepted and refused with
// their exact texts, the level copies, and the wave text read group by group.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "games/jxmoltra/moltra.h"
#include "games/jxmoltra/moltra_test_util.h"
#include "tests/jx_test_util.h"
#include "tools/mkdata/mk_moltra.h"

namespace {

using moltra::levels;
using moltra::movements;
using moltra::waves;

// The fixture drives the real loader through a file on disk, so each test sees only what the game
// would see: the global levels and movements tables, and the error boxes. An empty result from
// load means the file was accepted.
class Levels : public moltra_test::FileTest {
 protected:
  // Reads `lines` as DATA\LEVELS.TXT; the boxes it showed.
  std::vector<std::string> load(const std::vector<std::string>& lines) {
    jx_test::write_file("DATA/LEVELS.TXT", mk::crlf(lines));
    moltra::Levels_Init();
    return boxes();
  }
};

// The extra lines follow the sample movements, so they meet numbers already taken: a second ">1"
// is refused as in use, while 5, 7 and 9 are free for the tests.
std::vector<std::string> movements_and(const std::vector<std::string>& more) {
  std::vector<std::string> l = mk::moltra_movement_lines();
  l.insert(l.end(), more.begin(), more.end());
  return l;
}

std::vector<std::string> block(int level = 1) { return mk::moltra_level_block(level); }

// Takes the list by value and returns the longer copy, so calls can be nested or assigned back to
// the same variable.
std::vector<std::string> with_block(std::vector<std::string> l, const std::vector<std::string>& b) {
  l.insert(l.end(), b.begin(), b.end());
  return l;
}

// A block with its line starting with `key` replaced (or removed for "").
std::vector<std::string> block_with(char key, const std::string& line) {
  std::vector<std::string> b = block(1);
  // Only the first line with the key changes. The break matters after an erase, which shifts the
  // later lines down, and for keys that repeat, such as '=' for the floor lines: one bad line is
  // enough for a refusal.
  for (size_t i = 0; i < b.size(); ++i)
    if (b[i][0] == key) {
      if (line.empty())
        b.erase(b.begin() + long(i));
      else
        b[i] = line;
      break;
    }
  return b;
}

// Builds movement 5 from five leading numbers (movement number, z, x, heading, spawn interval) and
// n frames of four numbers each. frames(2) therefore has 5 + 8 = 13 numbers; a frame with only
// three is refused as missing parameters.
std::string frames(int n) {
  std::string s = ">5 0 50 -90 20";
  for (int i = 0; i < n; ++i) s += " -90 20 30 100";
  return s;
}

TEST_F(Levels, TheSampleFileGivesItsMovementsLevelsAndCopies) {
  jx_test::write_file("DATA/LEVELS.TXT", mk::moltra_levels_txt());
  moltra::Levels_Init();
  EXPECT_TRUE(boxes().empty());
  // The count is one past the last level defined, because levels are numbered from 1: three blocks
  // give 4.
  EXPECT_EQ(moltra::level_count, 4);
  const moltra::Movement& m = movements[3];
  EXPECT_EQ(m.used, 1);
  EXPECT_EQ(m.z_place, 35);
  EXPECT_EQ(m.x_place, 0);
  EXPECT_EQ(m.heading, 0);
  EXPECT_EQ(m.spawn_interval, 20);
  EXPECT_EQ(m.frame_count, 3);
  EXPECT_EQ(m.headings[1], -45);
  EXPECT_EQ(m.turn_rates[2], 25);
  EXPECT_EQ(m.durations[2], 500);
  EXPECT_EQ(movements[0].used, 0);
  EXPECT_EQ(levels[1].type, moltra::LEVEL_NORMAL);
  EXPECT_EQ(levels[1].attack_time, 150);
  EXPECT_STREQ(levels[1].forces[0], "..GDDG..");
  EXPECT_STREQ(levels[1].floors[5], "EEEEEEEEEEEEEE");
  EXPECT_EQ(levels[2].type, moltra::LEVEL_BONUS);
  // Levels 4..49 are the last level, sharing its texts.
  for (int l = 4; l < moltra::LEVELS; ++l) {
    // The copies hold the same texts as level 3 and are not marked as owners. Anything that
    // releases level texts has to respect that mark, since 46 entries share the ones level 3
    // holds.
    EXPECT_EQ(levels[l].waves, levels[3].waves);
    EXPECT_EQ(levels[l].path_speed, 110);
    EXPECT_FALSE(levels[l].owns);
  }
}

TEST_F(Levels, FourBlocksGiveCountFiveAndCopiesFromFive) {
  std::vector<std::string> l = mk::moltra_movement_lines();
  // A level's number comes from its block's place in the file, not from the block's content: the
  // fourth block repeats the content of sample 2 and still becomes level 4.
  for (int b = 1; b <= 4; ++b) l = with_block(l, block(b == 4 ? 2 : b));
  EXPECT_TRUE(load(l).empty());
  EXPECT_EQ(moltra::level_count, 5);
  EXPECT_EQ(levels[5].forces, levels[4].forces);
  EXPECT_EQ(levels[49].floors, levels[4].floors);
  // The fourth block is a real level with its own text and ownership; the sharing begins only at
  // level_count, here 5.
  EXPECT_NE(levels[4].waves, levels[3].waves);
  EXPECT_TRUE(levels[4].owns);
}

TEST_F(Levels, LimitsThatLoad) {
  // 19 frames, a row without slots (level 1's fourth), a wave text of 990.
  const std::vector<std::string> b = block_with(')', ")" + std::string(990, ' '));
  // Both values sit right at the edge: 20 frames and a wave text of 991 characters are refused
  // below. The count of 2 shows that one block is enough for a playable file.
  EXPECT_TRUE(load(with_block(movements_and({frames(19)}), b)).empty());
  EXPECT_EQ(movements[5].frame_count, 19);
  EXPECT_EQ(moltra::level_count, 2);
  EXPECT_STREQ(levels[1].forces[3], "........");
  // A floor line among the keys counts for the block its '!' opened.
  std::vector<std::string> keyed = block(1);
  // Copies the last floor line to just after the first four lines; pop_back then drops the
  // original, so the block still has its six floor lines. Inserting a vector's own element is
  // allowed by the standard library.
  keyed.insert(keyed.begin() + 4, keyed.back());
  keyed.pop_back();
  EXPECT_TRUE(load(with_block(mk::moltra_movement_lines(), keyed)).empty());
  // Still 2 after a second load in the same test, so Levels_Init starts its count afresh instead
  // of adding to the earlier levels.
  EXPECT_EQ(moltra::level_count, 2);
  // Floor rows fill in reading order, so the line that used to be last now lands in row 0.
  EXPECT_STREQ(levels[1].floors[0], "EEEEEEEEEEEEEE");
}

struct Refused {
  const char* name;
  std::vector<std::string> lines;
  std::string box;
};

class LevelsRefused : public Levels, public testing::WithParamInterface<Refused> {};

TEST_P(LevelsRefused, WithItsText) {
  const Refused& c = GetParam();
  // Comparing the whole list demands exactly one box: a refusal that went on to report a second
  // error would fail here too.
  EXPECT_EQ(load(c.lines), std::vector<std::string>{"Error: " + c.box});
  EXPECT_EQ(exit_code(), 1);
}

// A good first block comes before the one under test, so the error has to name level 2. That holds
// even when the second block is built from sample 1.
std::vector<std::string> two_blocks(const std::vector<std::string>& second) {
  return with_block(with_block(mk::moltra_movement_lines(), block(1)), second);
}

std::vector<std::string> swapped_keys() {
  std::vector<std::string> b = block(2);
  std::swap(b[2], b[3]);  // '#' before '@'
  return b;
}

// With another block after it, this one is reported as missing a parameter in level 1. Alone at
// the end of the file it gives the "no complete level" text instead.
std::vector<std::string> five_floors() {
  std::vector<std::string> b = block(1);
  b.pop_back();
  return b;
}

// These values are built while tests are registered, before a fixture exists, so the helpers must
// not depend on its files or state. The names become part of the test names and must be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Files, LevelsRefused,
    testing::Values(
        Refused{"KeyOrder", two_blocks(swapped_keys()),
                "Parameter missing in levels.txt file, during definition of level 2"},
        Refused{"FiveFloorLines", with_block(with_block(mk::moltra_movement_lines(), five_floors()), block(2)),
                "Parameter missing in levels.txt file, during definition of level 1"},
        Refused{"FloorBeforeItsBlock", with_block({"=AAAAAAAAAAAAAA"}, block(1)),
                "Parameter missing in levels.txt file, during definition of level 1"},
        Refused{"TwentyFrames", movements_and({frames(20)}), "Too many frames in enemy movement 5"},
        Refused{"NoFrames", movements_and({">5 0 50 -90 20"}), "Parameters missing in movement definition 5"},
        Refused{"FrameCut", movements_and({">5 0 50 -90 20 -90 20 30"}),
                "Parameters missing in movement definition 5"},
        Refused{"OnlyANumber", movements_and({">7"}), "Parameters missing in movement definition 7"},
        Refused{"MovementNumber", movements_and({">100 0 50 0 20 0 1 1 1"}), "Wrong enemy movement number 100"},
        Refused{"MovementTwice", movements_and({">1 0 50 0 20 0 1 1 1"}), "Enemy movement already in use : 1"},
        Refused{"ZPlace", movements_and({">9 101 50 0 20 0 1 1 1"}), "Wrong z value in enemy movement 9 : 101"},
        Refused{"XPlace", movements_and({">9 0 -1 0 20 0 1 1 1"}), "Wrong x value in enemy movement 9 : -1"},
        Refused{"LongToken", movements_and({">9 0 " + std::string(60, '1')}), "Token is too long"},
        Refused{"SevenLetters", two_blocks(block_with('^', "^ABCDEFG")),
                "The lenght of an enemy forces line must be 8 in level 2"},
        Refused{"LevelType", with_block(mk::moltra_movement_lines(), block_with('!', "!3")),
                "Level type should be 1 or 2!"},
        Refused{"AttackTime", with_block(mk::moltra_movement_lines(), block_with('$', "$29")),
                "Parameter time before attack is too low in level 1"},
        Refused{"LongWaves", with_block(mk::moltra_movement_lines(), block_with(')', ")" + std::string(991, '1'))),
                "Level entering parameter is too long in level 1"},
        Refused{"FloorLength", with_block(mk::moltra_movement_lines(), block_with('=', "=AAAAAAAAAAAAA")),
                "Level floor parameter has a wrong lenght in level 1 : 13\n=AAAAAAAAAAAAA"},
        Refused{"NoCompleteBlock", five_floors(), "There is no complete level in levels.txt file"},
        Refused{"FiftyLevels",
                [] {
                  std::vector<std::string> l = mk::moltra_movement_lines();
                  // 49 blocks would fill levels 1 to 49 and bring the count to 50, which is
                  // refused.
                  for (int i = 0; i < 49; ++i) l = with_block(l, block(1));
                  return l;
                }(),
                "Too many levels in levels.txt file"}),
    [](const testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

TEST_F(Levels, AMissingFileIsFatal) {
  // Removing a path that does not exist only returns false, so the test works whether or not the
  // file was there.
  std::filesystem::remove("DATA/LEVELS.TXT");
  moltra::Levels_Init();
  EXPECT_EQ(boxes(), std::vector<std::string>{"Error: Cant open levels.txt file"});
}

// ---- The wave text ----

class Waves : public Levels {
 protected:
  // Loads the sample movements and one level whose wave text is `text`.
  void level_with(const std::string& text) {
    // An ASSERT leaves only this helper, not the calling test, and needs a void function. A text
    // that fails to load therefore never reaches start_waves.
    ASSERT_TRUE(load(with_block(mk::moltra_movement_lines(), block_with(')', ")" + text))).empty());
    moltra::start_waves(1);
  }
};

// Each group is a movement number, its forces and a delay. The minus sign is cut off into the
// mirrored flag, leaving movement 3, and the delay becomes next_group_clock.
TEST_F(Waves, AMirroredGroupWithDelayZeroAndTheNextAtOnce) {
  level_with("-3 AAAA 0 1 B.B 250");
  EXPECT_EQ(waves.counter, 0);
  ASSERT_EQ(moltra::read_next_wave(), 1);
  const moltra::Group& g = waves.groups[0];
  EXPECT_EQ(g.movement, 3);
  EXPECT_EQ(g.mirrored, 1);
  EXPECT_STREQ(g.forces, "AAAA");
  EXPECT_EQ(g.count, 4);
  EXPECT_EQ(waves.next_group_clock, 0.0f);
  EXPECT_FALSE(moltra::waves_done());
  ASSERT_EQ(moltra::read_next_wave(), 1);
  EXPECT_EQ(waves.groups[1].mirrored, 0);
  EXPECT_EQ(waves.groups[1].count, 3);
  EXPECT_EQ(waves.enemy_count, 6);  // the dot takes no enemy
  EXPECT_EQ(waves.next_group_clock, 250.0f);
  EXPECT_EQ(waves.group_count, 2);
  // Done means that the text is used up, not that the enemies have entered; a further read returns
  // 0 without an error.
  EXPECT_TRUE(moltra::waves_done());
  EXPECT_EQ(moltra::read_next_wave(), 0);
  EXPECT_TRUE(boxes().empty());
}

struct BadWave {
  const char* name;
  std::string text;
  std::string box;
};

class WavesRefused : public Waves, public testing::WithParamInterface<BadWave> {};

TEST_P(WavesRefused, WithItsText) {
  const BadWave& c = GetParam();
  level_with(c.text);
  // A refused group also returns 0, which ends the loop. In the thirty-group case 29 reads succeed
  // and the next one gives the box.
  while (moltra::read_next_wave()) {
  }
  EXPECT_EQ(boxes(), std::vector<std::string>{"Error: " + c.box});
  EXPECT_TRUE(moltra::waves_done());
}

// One enemy a group keeps the total at n, so the limit on groups is met before the one on enemies.
std::string groups(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "1 A 0 ";
  return s;
}

// "-100" is reported as 100, so the sign is taken off before the range check. The text with "%s%n"
// must appear in the box character for character, which fails if it is ever used as a format
// string.
INSTANTIATE_TEST_SUITE_P(
    Texts, WavesRefused,
    testing::Values(BadWave{"ThirtiethGroup", groups(30), "Too many enemy groups in wave 30 level 1"},
                    BadWave{"MissingForces", "1", "Parameters missing in waves definition of level 1\n1"},
                    BadWave{"MissingDelay", "1 AA", "Parameters missing in waves definition of level 1\n1 AA"},
                    BadWave{"UndefinedMovement", "9 AA 0", "Enemy movement not defined : 9"},
                    BadWave{"MovementTooHigh", "-100 AA 0", "Wrong enemy movement number 100"},
                    BadWave{"FortyOne", "1 " + std::string(41, 'A') + " 0", "Too many enemies in a wave!"},
                    BadWave{"FormatInText", "1 %s%n", "Parameters missing in waves definition of level 1\n1 %s%n"}),
    [](const testing::TestParamInfo<BadWave>& info) { return std::string(info.param.name); });

// The largest number of groups that loads. The space after the last delay must not count as the
// start of another group, or a box would appear.
TEST_F(Waves, TwentyNineGroupsLoad) {
  level_with(groups(29));
  int n = 0;
  while (moltra::read_next_wave()) ++n;
  EXPECT_EQ(n, 29);
  EXPECT_TRUE(boxes().empty());
}

}  // namespace
