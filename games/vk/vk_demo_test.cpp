// VK's key recorder: run-length recording, playback, the demo file and its checks.
#include <gtest/gtest.h>

#include "games/vk/vk_demo.h"
#include "games/vk/vk_player_test_util.h"
#include "tests/jx_test_util.h"

namespace {

using vk::DemoRecord;

// Each test runs on the shared recorder and level state, so whatever a test needs from either has
// to be set again before it is used.
class VkDemo : public vk_test::VkPlayer {
 protected:
  // The base fixture comes up before the demo tables, and TearDown undoes the two in the opposite
  // order.
  void SetUp() override {
    VkPlayer::SetUp();
    vk::demo_tables_init();
  }
  void TearDown() override {
    vk::demo_tables_free();
    VkPlayer::TearDown();
  }
  static vk::Recorder& rec() { return vk::recorder(); }
  // One recorded tick with `keys` held (bits of the arrows, Space, Enter).
  static void record_tick(uint16_t keys) {
    // The mask becomes real key states first, then the four keys are polled, and get_next_key
    // closes the tick. Polling after that call would count towards the following tick.
    key(vk_test::LEFT, keys & vk::KEY_LEFT);
    key(vk_test::UP, keys & vk::KEY_UP);
    key(vk_test::SPACE, keys & vk::KEY_FIRE);
    key(vk_test::ENTER, keys & vk::KEY_STEP);
    for (int32_t bit : {vk::KEY_LEFT, vk::KEY_UP, vk::KEY_FIRE, vk::KEY_STEP}) vk::get_key(bit);
    vk::get_next_key();
  }
  // Fills the recorder's table directly, without a demo file or a level start. The records must
  // fit the table, since the copy does not check.
  static void play(const std::vector<DemoRecord>& records) {
    std::copy(records.begin(), records.end(), rec().table);
    rec().count = int32_t(records.size());
    rec().step = 0;
    vk::state().playback = 1;
    vk::state().game_active = 1;
  }
};

TEST_F(VkDemo, RecordsRunLengths) {
  struct Case {
    const char* name;
    std::vector<uint16_t> ticks;
    std::vector<std::pair<int, int>> records;  // repeat, mask
  };
  // A record's repeat is the number of extra ticks, so one record covers at most 256. 300 held
  // ticks give 255 (256 ticks) and 43 (44 ticks).
  std::vector<uint16_t> held(300, vk::KEY_UP);
  const Case cases[] = {
      {"held 300", held, {{255, 4}, {43, 4}}},
      {"two equal, one without", {32, 32, 0}, {{1, 32}, {0, 0}}},
      {"changes", {1, 1 | 16, 16}, {{0, 1}, {0, 17}, {0, 16}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vk::state().recording = 1;
    // Step is the index of the record being written, so -1 means none yet and step + 1 below is
    // the number of records.
    rec().step = -1;
    rec().keys = 0;
    for (uint16_t k : c.ticks) record_tick(k);
    ASSERT_EQ(rec().step + 1, int(c.records.size()));
    for (size_t i = 0; i < c.records.size(); i++) {
      EXPECT_EQ(rec().table[i].repeat, c.records[i].first) << i;
      EXPECT_EQ(rec().table[i].keys, c.records[i].second) << i;
    }
  }
}

TEST_F(VkDemo, PlaybackAnswersFromTheRecordsAndEnds) {
  struct Case {
    const char* name;
    std::vector<DemoRecord> records;
    std::vector<int> up;  // get_key(UP) tick by tick until the end
  };
  // With repeat 2 the first record answers for three ticks and the closing one for a fourth. An
  // empty demo still gives one tick, answered with 0, before the game ends.
  const Case cases[] = {
      {"n 1 repeat 0", {{0, 0, 4}}, {1}},
      {"n 0", {}, {0}},
      {"repeat 2 then none", {{2, 0, 4}, {0, 0, 0}}, {1, 1, 1, 0}},
      // A bit the rules never test does not matter.
      {"unused bit", {{1, 0, 4 | 512}}, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    play(c.records);
    // The real key is up, so an answer of 1 can come from the records alone.
    key(vk_test::UP, false);
    for (size_t t = 0; t < c.up.size(); t++) {
      ASSERT_EQ(vk::state().game_active, 1) << t;
      EXPECT_EQ(vk::get_key(vk::KEY_UP), c.up[t]) << t;
      vk::get_next_key();
    }
    EXPECT_EQ(vk::state().game_active, 0);
    vk::state().playback = 0;
  }
}

TEST_F(VkDemo, WrongKeyAndTooManySteps) {
  // 3 has two bits set and so is no single key: the call reports it and answers 0.
  EXPECT_EQ(vk::get_key(3), 0);
  EXPECT_EQ(first_error(), "wrong key number in get_key -> 3");
  // first_error returns the oldest message, so the log is emptied and its state reset before the
  // next error is provoked.
  jx_test::write_file("error.txt", "");
  gen_info_reset();
  vk::state().recording = 1;
  // Placing step at the limit reaches the error in one call instead of recording a whole demo.
  rec().step = vk::DEMO_STEP_LIMIT;
  vk::get_next_key();
  EXPECT_EQ(first_error(), "get_next_key: Too many player movement steps...");
  // A full demo of 5000 records plays to its last one.
  vk::state().recording = 0;
  play(std::vector<DemoRecord>(vk::DEMO_RECORDS, DemoRecord{0, 0, 1}));
  // One call fewer than the number of records stops on the last one, which must still answer. The
  // call after that ends the game.
  for (int i = 0; i < vk::DEMO_RECORDS - 1; i++) vk::get_next_key();
  EXPECT_EQ(vk::state().game_active, 1);
  EXPECT_EQ(vk::get_key(vk::KEY_LEFT), 1);
  vk::get_next_key();
  EXPECT_EQ(vk::state().game_active, 0);
}

TEST_F(VkDemo, FileBytesWrittenAndReadBack) {
  vk::state().current_level = 1;
  vk::demo_saving_start();
  const uint32_t seed = rec().seed;
  // Two ticks of 4 and one of 16 make two records, repeat 1 and repeat 0, hence the count of 2 in
  // the bytes below.
  for (uint16_t k : {4, 4, 16}) record_tick(k);
  vk::demo_saving_stop_and_save();
  EXPECT_EQ(vk::state().recording, 0);
  // Level, count and seed are 32 bits each, low byte first. A record is the repeat, a zero byte
  // and a 16-bit mask. The explicit lengths are needed because a plain literal would end at its
  // first zero byte.
  const std::string want = std::string("\1\0\0\0\2\0\0\0", 8) +
                           std::string{char(seed), char(seed >> 8), char(seed >> 16), char(seed >> 24)} +
                           std::string("\1\0\4\0\0\0\x10\0", 8);
  const std::string got = jx_test::read_file("demo1.dat");
  EXPECT_EQ(got, want);
  vk::DemoFile d;
  ASSERT_TRUE(vk::demo_parse(reinterpret_cast<const uint8_t*>(got.data()), got.size(), d));
  EXPECT_EQ(d.level, 1);
  EXPECT_EQ(d.seed, seed);
  ASSERT_EQ(d.records.size(), 2u);
  EXPECT_EQ(d.records[1].keys, 16);
  EXPECT_EQ(vk::demo_bytes(d), std::vector<uint8_t>(got.begin(), got.end()));
}

// A played demo replays from its seed: the same per-tick hashes twice, and
// again with the bits the rules never test set in every record.
TEST_F(VkDemo, ReplaysTheSameGameTwice) {
  vk::DemoFile d;
  d.level = 1;
  d.seed = 777;
  // Repeats of 40, 20 and 30 last 41 + 21 + 31 = 93 ticks, the number of hashes expected below.
  d.records = {{40, 0, vk::KEY_STEP}, {20, 0, vk::KEY_LEFT | vk::KEY_STEP}, {30, 0, vk::KEY_FIRE}};
  std::vector<uint32_t> runs[3];
  for (int run = 0; run < 3; run++) {
    std::vector<uint32_t>& hashes = runs[run];
    if (run == 2)
      for (DemoRecord& r : d.records) r.keys |= 64 | 128 | 256 | 512;
    const std::vector<uint8_t> bytes = vk::demo_bytes(d);
    jx_test::write_file("demo1.dat", std::string(bytes.begin(), bytes.end()));
    vk::demo_load_and_start("demo1.dat");
    ASSERT_EQ(vk::state().playback, 1);
    ASSERT_EQ(vk::level().seed, 777u);
    // The cap of 200 ends the loop even if playback fails to stop the game.
    for (int t = 0; t < 200 && vk::state().game_active; t++) {
      vk::game_tick();
      // The level's hash seeds the player's, so one number per tick covers both states.
      hashes.push_back(vk::player_state_hash(vk::level_state_hash(jxframe::HASH_START)));
    }
    EXPECT_EQ(vk::state().game_active, 0);
  }
  EXPECT_EQ(runs[0].size(), 93u);
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_EQ(runs[0], runs[2]);
  EXPECT_EQ(first_error(), "");
}

TEST_F(VkDemo, BadFilesAreRefusedWhole) {
  // The count in the header and the records really present are separate arguments, so a file can
  // promise 10 and hold 9.
  auto demo = [](int32_t level, int32_t n, size_t records) {
    std::vector<uint8_t> b;
    vk::put_i32(b, uint32_t(level));
    vk::put_i32(b, uint32_t(n));
    vk::put_i32(b, 5);
    b.resize(b.size() + records * 4, 0);
    return std::string(b.begin(), b.end());
  };
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"negative count", demo(1, -1, 0)},
      {"6000 records", demo(1, 6000, 6000)},
      {"truncated", demo(1, 10, 9)},
      {"short header", std::string("\1\0\0\0\0", 5)},
      {"level 50", demo(50, 1, 1)},
      {"undefined level", demo(30, 1, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    // Kept to show that a refused file leaves the current level as it was.
    const int32_t before = vk::state().current_level;
    jx_test::write_file("error.txt", "");
    gen_info_reset();
    jx_test::write_file("bad.dat", c.bytes);
    vk::demo_load_and_start("bad.dat");
    EXPECT_EQ(first_error(), "demo_load_and_start: bad demo file bad.dat");
    EXPECT_EQ(vk::state().playback, 0);
    EXPECT_EQ(vk::state().current_level, before);
  }
  jx_test::write_file("error.txt", "");
  gen_info_reset();
  // A file that cannot be opened gets its own message, distinct from one with bad contents.
  vk::demo_load_and_start("none.dat");
  EXPECT_EQ(first_error(), "demo_load_and_start: cant open file none.dat");
}

}  // namespace
