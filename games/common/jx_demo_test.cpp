// The demo recorder on its own, with services of its own: numbers and
// movement bytes recorded and replayed, the step, the tables' ends, the demo
// files written and read back, and bad files refused.
#include "games/common/jx_demo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/jx_base.h"
#include "tests/jx_test_util.h"

namespace {

std::vector<std::string> g_fatal;  // the texts the recorder reported
int g_allocations = 0;

void* allocate(int32_t size, const char*) {
  ++g_allocations;
  return malloc(size_t(size));
}
void release(void* block) { free(block); }
void fatal(const char* text) { g_fatal.push_back(text); }
const jxframe::DemoServices kServices = {allocate, release, fatal};

// A small recorder shows the tables' ends as well as a large one.
class Demo : public testing::Test {
 protected:
  jxframe::DemoRecorder demo{{10, 20}, kServices};
  void SetUp() override {
    g_fatal.clear();
    demo.allocate();
    ASSERT_TRUE(demo.rand_table && demo.movement_table);
  }
  void TearDown() override { demo.free(); }
};

std::string le(std::initializer_list<int32_t> words) {
  std::string s;
  for (int32_t w : words)
    for (int i = 0; i < 4; ++i) s.push_back(char(uint32_t(w) >> (8 * i)));
  return s;
}

TEST_F(Demo, NumbersAreDrawnRecordedAndReplayed) {
  jx_rand_seed(7);
  const int a = jx_rand(), b = jx_rand();
  jx_rand_seed(7);
  EXPECT_EQ(demo.rand(), a);  // outside demos: nothing kept
  EXPECT_EQ(demo.rand_count, 0);
  demo.recording = true;
  EXPECT_EQ(demo.rand(), b);  // recording: kept at 0
  EXPECT_EQ(demo.rand_count, 1);
  EXPECT_EQ(demo.rand_table[0], b);
  // Playback returns the recorded numbers in order, then 0 and the demo ends.
  demo.recording = false;
  demo.playback = true;
  demo.rand_table[0] = 11;
  demo.rand_table[1] = 22;
  demo.demo_rands = 2;
  demo.rand_count = 0;
  EXPECT_EQ(demo.rand(), 11);
  EXPECT_EQ(demo.rand(), 22);
  EXPECT_FALSE(demo.finished);
  EXPECT_EQ(demo.rand(), 0);
  EXPECT_TRUE(demo.finished);
  EXPECT_TRUE(g_fatal.empty());
}

TEST_F(Demo, TheLastNumberOfTheTableIsFatalAndNothingIsStoredPastIt) {
  demo.recording = true;
  demo.rand_count = 8;
  demo.rand();
  EXPECT_TRUE(g_fatal.empty());
  demo.rand();
  EXPECT_EQ(g_fatal, (std::vector<std::string>{"Too many rand steps..."}));
  demo.rand();
  EXPECT_EQ(demo.rand_count, 11);
}

TEST_F(Demo, MovementBytesAreStoredOrReplayed) {
  demo.movement_position = 3;
  EXPECT_EQ(demo.movement(9), 9);
  EXPECT_EQ(demo.movement_table[3], 9);
  demo.playback = true;
  demo.demo_length = 4;
  demo.movement_table[3] = 5;
  EXPECT_EQ(demo.movement(0), 5);
  demo.movement_position = 4;  // at the demo's end: 0
  EXPECT_EQ(demo.movement(7), 0);
  demo.movement_position = 20;
  demo.demo_length = 30;  // never past the table
  EXPECT_EQ(demo.movement(7), 0);
}

TEST_F(Demo, TheStepRecordsAndReplaysUpToTheTable) {
  demo.step();  // neither recording nor playing back: the position stays
  EXPECT_EQ(demo.movement_position, 0);
  demo.recording = true;
  demo.movement_position = 19;
  demo.step();
  EXPECT_EQ(demo.movement_position, 20);
  EXPECT_TRUE(g_fatal.empty());
  demo.step();
  EXPECT_EQ(g_fatal, (std::vector<std::string>{"Too many demo steps..."}));
  EXPECT_EQ(demo.movement_position, 20);
  // Playback: the tick at the demo's length finishes it.
  demo.recording = false;
  demo.playback = true;
  demo.demo_length = 2;
  demo.movement_position = 0;
  std::vector<bool> finished;
  for (int t = 0; t < 4; ++t) {
    demo.step();
    finished.push_back(demo.finished);
  }
  EXPECT_EQ(finished, (std::vector<bool>{false, false, true, true}));
}

TEST_F(Demo, ARecordingIsWrittenAndReadBack) {
  demo.start_recording();
  EXPECT_TRUE(demo.recording);
  demo.movement(1);
  demo.step();
  demo.movement(40);
  demo.step();
  demo.rand_table[0] = 32767;
  demo.rand_count = 1;
  demo.write("D.DEM", 7);
  EXPECT_FALSE(demo.recording);
  EXPECT_EQ(jx_test::read_file("D.DEM"), le({7, 2, 1}) + std::string("\x01\x28", 2) + le({32767}));
  jxframe::DemoRecorder other{{10, 20}, kServices};
  other.allocate();
  int32_t level = 0;
  ASSERT_TRUE(other.read("D.DEM", 49, &level));
  EXPECT_EQ(level, 7);
  EXPECT_EQ(other.demo_length, 2);
  EXPECT_EQ(other.demo_rands, 1);
  EXPECT_EQ(other.movement_table[1], 40);
  EXPECT_EQ(other.rand_table[0], 32767);
  other.free();
  EXPECT_TRUE(g_fatal.empty());
}

TEST_F(Demo, BadFilesAreRefusedNamingThem) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"a short header", le({1, 0})},
      {"level 0", le({0, 0, 0})},
      {"a level past the highest", le({50, 0, 0})},
      {"moves past the table", le({1, 21, 0}) + std::string(21, '\0')},
      {"numbers past the table", le({1, 0, 11}) + std::string(44, '\0')},
      {"a number past 32767", le({1, 0, 1, 32768})},
      {"shorter than its counts", le({1, 3, 0}) + "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_fatal.clear();
    jx_test::write_file("B.DEM", c.bytes);
    int32_t level = -1;
    EXPECT_FALSE(demo.read("B.DEM", 49, &level));
    EXPECT_EQ(level, -1);
    EXPECT_EQ(g_fatal, (std::vector<std::string>{"Bad demo file: B.DEM"}));
  }
  g_fatal.clear();
  int32_t level = 0;
  EXPECT_FALSE(demo.read("NONE.DEM", 49, &level));
  EXPECT_EQ(g_fatal, (std::vector<std::string>{"Cant open demo file"}));
}

}  // namespace
