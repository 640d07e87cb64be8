// The demo recorder as the rules see it: keys and numbers recorded and
// replayed, "demo1.dat" written byte for byte and read back, the tables'
// ends, a demo running out, and bad demo files refused before anything of
// them is used.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "games/common/jx_frame.h"
#include "os/os_test.h"
#include "games/vornkel2/vornkel2_rules_test_util.h"
#include "tools/mkdata/mk_vornkel2_demos.h"

namespace {

using namespace vornkel2;

class V2Demo : public V2Test {
 protected:
  void SetUp() override {
    V2Test::SetUp();
    demo_tables_init();
  }
  void TearDown() override {
    V2Test::TearDown();
    demo_tables_free();
  }
  // Plays `file` back from its start without a level.
  static void play(const mk::Bytes& bytes) {
    mk::write_file("P.DAT", bytes);
    jxframe::DemoFile file;
    ASSERT_EQ(jxframe::DemoRecorder::load_file("P.DAT", DEMO_SIZES, &file), jxframe::DemoLoad::OK);
    state().playback = 1;
    state().game_active = 1;
    demo_recorder().use(file);
  }
  // error.txt starts again.
  static void fresh() { std::remove("error.txt"); }
  // The bits get_key reports now, as a byte.
  static int key_byte() {
    int b = 0;
    for (int bit = 1; bit < 256; bit <<= 1) b |= get_key(bit) ? bit : 0;
    return b;
  }
};

std::string le(std::initializer_list<int32_t> words) {
  std::string s;
  for (int32_t w : words)
    for (int i = 0; i < 4; ++i) s.push_back(char(uint32_t(w) >> (8 * i)));
  return s;
}

TEST_F(V2Demo, ARecordingIsWrittenByteForByteAndPlaysBack) {
  state().current_level = 1;
  demo_saving_start();
  ASSERT_EQ(state().recording, 1);
  jx_rand_seed(5);
  // Tick 0: left and jump held, two numbers; tick 1: up and Ctrl, one number.
  keys({SCAN_LEFT, SCAN_SPACE});
  EXPECT_EQ(key_byte(), KEY_LEFT | KEY_JUMP);
  const int a = demo_rand(), b = demo_rand();
  get_next_key();
  keys({SCAN_UP, SCAN_CTRL});
  EXPECT_EQ(get_key(KEY_UP), 1);
  EXPECT_EQ(get_key(KEY_ACTION), 1);
  const int c = demo_rand();
  get_next_key();
  EXPECT_EQ(demo_key_step(), 2);
  demo_saving_stop_and_save();
  EXPECT_EQ(state().recording, 0);
  EXPECT_EQ(jx_test::read_file("demo1.dat"),
            le({1, 2, 3}) + std::string("\x11\x24", 2) + le({a, b, c}));
  EXPECT_EQ(errors(), "");
  // Played back: the same keys step by step whatever is held, the same numbers.
  const std::string written = jx_test::read_file("demo1.dat");
  play(mk::Bytes(written.begin(), written.end()));
  keys({SCAN_DOWN});
  EXPECT_EQ(key_byte(), KEY_LEFT | KEY_JUMP);
  EXPECT_EQ(demo_rand(), a);
  EXPECT_EQ(demo_rand(), b);
  get_next_key();
  EXPECT_EQ(state().game_active, 1);
  EXPECT_EQ(key_byte(), KEY_UP | KEY_ACTION);
  EXPECT_EQ(demo_rand(), c);
  get_next_key();  // both steps used: the level stops
  EXPECT_EQ(state().game_active, 0);
}

TEST_F(V2Demo, PlaybackAsATable) {
  const struct {
    const char* name;
    std::vector<uint8_t> keys;
    std::vector<int32_t> numbers;
    std::vector<int> bytes;      // what get_key reports, tick by tick
    std::vector<int> drawn;      // demo_rand, one a tick
    int ends_after;              // ticks until the level stops
  } rows[] = {
      {"R = 0: every number 0", {4, 4, 4}, {}, {4}, {0}, 1},
      {"K = 0: over after the first tick", {}, {7, 8}, {0}, {7}, 1},
      {"keys and numbers", {1, 2 | 128, 16}, {3, -4, 5}, {1, 130, 16}, {3, -4, 5}, 3},
      {"more numbers asked than recorded", {1, 1, 1}, {9}, {1, 1}, {9, 0}, 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    play(mk::vornkel2_demo_file(1, row.keys, row.numbers));
    jxframe::set_pending_ticks(5);
    std::vector<int> bytes, drawn;
    int ticks = 0;
    while (state().game_active && ticks < 10) {
      bytes.push_back(key_byte());
      drawn.push_back(demo_rand());
      get_next_key();
      ++ticks;
    }
    EXPECT_EQ(bytes, row.bytes);
    EXPECT_EQ(drawn, row.drawn);
    EXPECT_EQ(ticks, row.ends_after);
    EXPECT_EQ(jxframe::pending_ticks(), 0);  // the pending ticks dropped
    state().playback = 0;
  }
  EXPECT_EQ(errors(), "");
}

// Bits 32-128 (Enter/Ctrl, V, C) are kept but the rules never test them:
// a demo with them set plays level 1 exactly as one without.
TEST_F(V2Demo, BitsTheRulesNeverTestDoNotMatter) {
  define(1, mk::v2_def_path(1), mk::v2_map_path(1), 0);
  std::vector<uint8_t> keys = mk::vornkel2_demo_keys(1);
  keys.resize(300);
  std::vector<int32_t> numbers(3000);
  for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = int32_t(i * 7919 % 32768);
  std::vector<std::vector<uint64_t>> hashes;
  for (uint8_t extra : {0, 32 | 64 | 128}) {
    std::vector<uint8_t> k = keys;
    for (uint8_t& b : k) b = uint8_t(b | extra);
    mk::write_file("X.DAT", mk::vornkel2_demo_file(1, k, numbers));
    demo_load_and_start("X.DAT");
    ASSERT_EQ(state().playback, 1);
    hashes.emplace_back();
    for (int t = 0; t < 300 && state().game_active; ++t) {
      player_update();
      particles_update();
      get_next_key();
      hashes.back().push_back(state_hash());
    }
    level_free();
  }
  EXPECT_EQ(hashes[0].size(), 300u);
  EXPECT_EQ(hashes[0], hashes[1]);
  EXPECT_EQ(errors(), "");
}

TEST_F(V2Demo, ARecordingPastItsTablesIsFatalAndStoresNothingPastThem) {
  demo_saving_start();
  jxframe::DemoRecorder& d = demo_recorder();
  d.rand_count = 40000;
  d.rand_table[39999] = 77;
  demo_rand();
  EXPECT_EQ(first_error(), "Too many rand steps...");
  EXPECT_EQ(d.rand_count, 40000);
  EXPECT_EQ(d.rand_table[39999], 77);
  fresh();
  d.movement_position = 19999;
  get_next_key();
  EXPECT_EQ(first_error(), "get_next_key: Too many player movement steps...");
  EXPECT_EQ(d.movement_position, 19999);
  fresh();
  d.movement_position = 20000;
  get_key(KEY_LEFT);
  EXPECT_EQ(first_error(), "Too many demo steps...");
  state().recording = 0;
}

TEST_F(V2Demo, AFailedWriteKeepsTheOldFileAndIsFatal) {
  jx_test::write_file("demo1.dat", "old");
  state().current_level = 1;
  demo_saving_start();
  os_file_test_fail_next_replace();
  demo_saving_stop_and_save();
  EXPECT_EQ(first_error(), "demo_saving_stop_and_save: cant create file demo1.dat");
  EXPECT_EQ(jx_test::read_file("demo1.dat"), "old");
}

TEST_F(V2Demo, BadDemoFilesAreRefusedWhole) {
  define(1, mk::v2_def_path(1), mk::v2_map_path(1), 0);
  const struct {
    const char* name;
    std::string bytes;
    std::string error;
  } rows[] = {
      {"negative K", le({1, -1, 0}), "demo_load_and_start: bad demo file B.DAT"},
      {"negative R", le({1, 0, -1}), "demo_load_and_start: bad demo file B.DAT"},
      {"K past 20,000", le({1, 20001, 0}) + std::string(20001, '\0'), "demo_load_and_start: bad demo file B.DAT"},
      {"R past 40,000", le({1, 0, 40001}) + std::string(160004, '\0'), "demo_load_and_start: bad demo file B.DAT"},
      {"level 30", le({30, 0, 0}), "demo_load_and_start: bad demo file B.DAT"},
      {"level -1", le({-1, 0, 0}), "demo_load_and_start: bad demo file B.DAT"},
      {"an undefined level", le({5, 0, 0}), "start game:level 5 has not been defined"},
      {"shorter than its counts", le({1, 4, 1}) + "abcd", "demo_load_and_start: bad demo file B.DAT"},
      {"a short header", le({1, 0}), "demo_load_and_start: bad demo file B.DAT"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fresh();
    jx_test::write_file("B.DAT", row.bytes);
    state().current_level = 2;
    demo_load_and_start("B.DAT");
    EXPECT_EQ(first_error(), row.error);
    EXPECT_EQ(state().current_level, 2);
    EXPECT_EQ(state().playback, 0);
    EXPECT_EQ(state().level_loaded, 0);
    EXPECT_EQ(demo_recorder().demo_length, 0);
  }
  fresh();
  demo_load_and_start("NONE.DAT");
  EXPECT_EQ(first_error(), "demo_load_and_start: cant open file NONE.DAT");
  // A good one: its level plays back without a briefing.
  fresh();
  mk::write_file("G.DAT", mk::vornkel2_demo(1));
  demo_load_and_start("G.DAT");
  EXPECT_EQ(errors(), "");
  EXPECT_EQ(state().current_level, 1);
  EXPECT_EQ(state().playback, 1);
  EXPECT_EQ(state().game_active, 1);
  EXPECT_EQ(state().briefing, 0);
  level_free();
  EXPECT_EQ(state().playback, 0);
}

}  // namespace
