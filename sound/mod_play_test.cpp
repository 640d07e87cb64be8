// The interpreter: row timing on the output clock, the row sequence of jumps,
// breaks, loops and delays, the song's end, the output parameters, pausing,
// select's failures, effect slots and the silent scans.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "sound/mod_test_util.h"

namespace {

using mk::S3mSong;
using mod_test::effect;
using mod_test::LEVEL1;
using mod_test::LEVEL2;
using mod_test::LEVEL3;
using mod_test::note;
using mod_test::one_pattern;
using mod_test::pool_entries;
using mod_test::Rig;
using Pos = std::pair<uint32_t, uint32_t>;

// The (order, row) of each of the next `n` row starts (a delayed row's repeats included).
std::vector<Pos> row_starts(int n) {
  std::vector<Pos> out{{g_mod.order, g_mod.row}};
  for (int guard = 0; int(out.size()) < n && guard < 100000; ++guard) {
    mod_tick();
    if (!(g_mod.play_flags & MOD_PLAY)) break;
    if (g_mod.row_subtick == 0) out.emplace_back(g_mod.order, g_mod.row);
  }
  return out;
}

// One row is 36 sub-ticks at 300 a second, 0.12 s or 5292 frames, which is why the expected starts
// lie 5292 apart. It is also exactly 15 steps: 15 * 2.4 = 36.
TEST(ModPlay, RowsStartOnTheOutputClockFromTheSongsOwnIntegers) {
  Rig rig;
  ASSERT_TRUE(rig.play(one_pattern()));
  EXPECT_EQ(g_mod.frames_per_step, 23121100u);  // 352.8 frames of 8 ms at 44100 Hz
  EXPECT_EQ(g_mod.subticks_per_step, 157286u);  // 2.4 sub-ticks: 300 a second at tempo 125
  std::vector<uint32_t> starts;
  uint8_t frame[4];
  // A row starts when its first sub-tick runs, before its first frame is mixed.
  for (uint32_t f = 0; f < 16000; ++f) {
    mod_render(frame, sizeof frame);
    // Row 0 is not recorded. Row 1 is noted when the 37th sub-tick has run, row 2 at the 73rd, and
    // f + 1 counts the frames rendered so far, the one that triggered it included.
    if (Rig::played() > 36 * (starts.size() + 1)) starts.push_back(f + 1);
  }
  EXPECT_EQ(starts, (std::vector<uint32_t>{5291, 10583, 15875}));
  // A large request runs the sub-ticks at the same frames.
  ASSERT_TRUE(rig.play(one_pattern()));
  // 5290 frames stop just short of row 1, whose first sub-tick runs with frame 5291. Comparing the
  // counts on both sides of that frame shows that the size of a request does not move the clock.
  std::vector<uint8_t> buffer(4 * 5290);
  mod_render(buffer.data(), uint32_t(buffer.size()));
  EXPECT_EQ(Rig::played(), 36u);
  mod_render(frame, sizeof frame);
  EXPECT_EQ(Rig::played(), 39u);  // the next step's three sub-ticks, row 1's first among them
}

// One song and the row starts it must give. Only as many rows as the list holds are played, so a
// case has to reach past its effect to show where the song goes next.
struct SequenceCase {
  const char* what;
  uint16_t version;
  std::vector<std::tuple<int, int, int, char, uint8_t>> cells;  // pattern, row, channel, command, info
  std::vector<Pos> rows;
};

// Order n plays pattern n here, so the first number of an expected pair names both. Loop and delay
// counts are extra passes: SB2 and SE2 each give three starts of their row. In the nested case the
// outer loop goes back to row 0, because channel 1 set no start, and the inner SB0 and SB1 then
// run a second time.
TEST(ModPlay, JumpsBreaksLoopsAndDelaysGiveTheRowSequence) {
  const SequenceCase cases[] = {
      {"C is decimal", LEVEL3, {{0, 2, 0, 'C', 0x15}}, {{0, 0}, {0, 1}, {0, 2}, {1, 15}, {1, 16}}},
      {"C to row 70 at level 3 is row 0", LEVEL3, {{0, 1, 0, 'C', 0x70}}, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
      {"C to row 70 at level 1: a silent row, then the next order",
       LEVEL1,
       {{0, 1, 0, 'C', 0x70}},
       {{0, 0}, {0, 1}, {1, 70}, {2, 0}, {2, 1}}},
      {"B", LEVEL2, {{0, 1, 0, 'B', 2}}, {{0, 0}, {0, 1}, {2, 0}, {2, 1}}},
      {"B and C on one row", LEVEL2, {{0, 1, 0, 'B', 2}, {0, 1, 1, 'C', 0x05}}, {{0, 0}, {0, 1}, {2, 5}}},
      {"B past the order list wraps to the start",
       LEVEL3,
       {{0, 1, 0, 'B', 40}},
       {{0, 0}, {0, 1}, {0, 0}, {0, 1}}},
      {"SB at level 1 without SB0 loops its own row",
       LEVEL1,
       {{0, 1, 0, 'S', 0xB2}},
       {{0, 0}, {0, 1}, {0, 1}, {0, 1}, {0, 2}}},
      {"SB at level 2: one song-wide loop",
       LEVEL2,
       {{0, 1, 0, 'S', 0xB0}, {0, 2, 1, 'S', 0xB1}},
       {{0, 0}, {0, 1}, {0, 2}, {0, 1}, {0, 2}, {0, 3}}},
      {"SB at level 3: a loop per channel",
       LEVEL3,
       {{0, 1, 0, 'S', 0xB0}, {0, 2, 0, 'S', 0xB1}, {0, 3, 1, 'S', 0xB1}},  // nested: rows 1-2 inside 0-3
       {{0, 0}, {0, 1}, {0, 2}, {0, 1}, {0, 2}, {0, 3}, {0, 0}, {0, 1}, {0, 2}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}},
      {"SE repeats the row", LEVEL3, {{0, 1, 0, 'S', 0xE2}}, {{0, 0}, {0, 1}, {0, 1}, {0, 1}, {0, 2}}},
      {"SE while a delay runs is ignored at level 3",
       LEVEL3,
       {{0, 1, 0, 'S', 0xE1}, {0, 1, 1, 'S', 0xE3}},
       {{0, 0}, {0, 1}, {0, 1}, {0, 2}}},
  };
  for (const SequenceCase& k : cases) {
    SCOPED_TRACE(k.what);
    Rig rig;
    S3mSong s = one_pattern(k.version);
    s.add_pattern();
    s.add_pattern();
    s.orders = {0, 1, 2};
    // Three patterns exist, so a case can write cells to patterns 0 to 2; all cells go in before
    // play, which gets the finished song.
    for (auto [p, r, c, cmd, info] : k.cells) s.patterns[p].at(r, c) = effect(cmd, info);
    ASSERT_TRUE(rig.play(s));
    EXPECT_EQ(row_starts(int(k.rows.size())), k.rows);
  }
}

TEST(ModPlay, TheSongStopsAtTheFirstReplayedRowWithoutRepeat) {
  Rig rig;
  S3mSong s = one_pattern(LEVEL2);
  s.add_pattern();
  // 254 is stepped over and 255 ends the list, so the 0 behind it is not played: the song is
  // patterns 0 and 1, 128 rows.
  s.orders = {0, 254, 1, 255, 0};
  ASSERT_TRUE(rig.play(s, 2, MOD_PLAY));
  // Two patterns of 64 rows at 36 sub-ticks make 4608 ticks, just enough to come back to the first
  // row. Without repeat, the play flag drops there and ends the loop.
  for (int i = 0; i < 2 * 64 * 36 && (g_mod.play_flags & MOD_PLAY); ++i) mod_tick();
  EXPECT_EQ(g_mod.play_flags, MOD_LOOPED);  // back at order 0, row 0
  EXPECT_EQ(Pos(g_mod.order, g_mod.row), Pos(0, 0));

  ASSERT_TRUE(rig.play(s, 2, MOD_PLAY | MOD_REPEAT));
  // The same 4608 ticks without an early exit land on sub-tick 0 of the first row, so the second
  // pass begins with no tick lost or added.
  for (int i = 0; i < 2 * 64 * 36; ++i) mod_tick();
  EXPECT_EQ(g_mod.play_flags, MOD_PLAY | MOD_REPEAT | MOD_LOOPED);  // plays on
  EXPECT_EQ(g_mod.row_subtick, 0u);
  EXPECT_EQ(Pos(g_mod.order, g_mod.row), Pos(0, 0));
}

// Play still succeeds for such a song; it is the play flag that is already off. The buffer starts
// as 0xAA, so the zeros prove that rendering wrote silence rather than left the bytes alone.
TEST(ModPlay, AnOrderListWithoutPatternsEndsAtOnce) {
  Rig rig;
  S3mSong s = one_pattern(LEVEL3);
  s.orders = {254, 255, 0};
  ASSERT_TRUE(rig.play(s));
  EXPECT_FALSE(g_mod.play_flags & MOD_PLAY);
  std::vector<uint8_t> out(400, 0xAA);
  mod_render(out.data(), uint32_t(out.size()));
  EXPECT_EQ(out, std::vector<uint8_t>(400, 0));
}

TEST(ModPlay, SetParamsKeepsWhatItIsToldToKeep) {
  Rig rig;
  ASSERT_TRUE(rig.play(one_pattern()));
  mod_set_params(12345, 22050, 0x07, 3, 0, 5, 200, 100);
  // Starting from row 5, 36 ticks finish that row and 4 more run inside row 6, so the snapshot is
  // taken in mid-row, where a disturbed countdown would show.
  for (int i = 0; i < 40; ++i) mod_tick();
  MOD_PARAMS before, after;
  mod_get_params(&before);
  const MOD_PLAYER state = g_mod;
  // Each argument is its own keep value: -1 for the volume, 255 for the bytes and 0xFFFF for the
  // 16-bit ones. The clock fields are compared as well, since a call that changes nothing must not
  // restart the row or the step.
  mod_set_params(-1, 0xFFFF, 255, 255, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
  mod_get_params(&after);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  EXPECT_EQ(before.master_volume, 12345);
  EXPECT_EQ(before.rate, 22050);
  EXPECT_EQ(before.order, 0);
  EXPECT_EQ(before.row, 6);
  EXPECT_EQ(g_mod.countdown, state.countdown);
  EXPECT_EQ(g_mod.step_frames_left, state.step_frames_left);
  EXPECT_EQ(g_mod.accumulator, state.accumulator);
  // An order past the list is its end: the song wraps to the restart order.
  mod_set_params(-1, 0xFFFF, 255, 255, 9, 0xFFFF, 0xFFFF, 0xFFFF);
  EXPECT_EQ(Pos(g_mod.order, g_mod.row), Pos(0, 0));
  EXPECT_TRUE(g_mod.play_flags & MOD_PLAY);
  // A rate of 0 would stop the clock: kept.
  mod_set_params(-1, 0, 255, 255, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
  EXPECT_EQ(g_mod.rate, 22050);
}

// Seconds until row 1 starts, with the rate switched after `switch_at` frames of 44100 Hz.
double row1_time(uint32_t switch_at, uint16_t rate) {
  uint8_t frame[4];
  uint32_t f = 0;
  // Rendering one frame at a time gives the start of row 1 to the exact frame. If it comes before
  // the switch, the rate is never changed and the time is counted in 44100 Hz frames alone.
  for (; f < switch_at && Rig::played() <= 36; ++f) mod_render(frame, sizeof frame);
  if (Rig::played() > 36) return f / 44100.0;
  mod_set_params(-1, rate, 255, 255, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
  uint32_t g = 0;
  for (; g < 100000 && Rig::played() <= 36; ++g) mod_render(frame, sizeof frame);
  // Both parts are turned into seconds before they are added, because their frames differ in
  // length. With a switch to 22050 Hz after 3000 frames, the 2291 frames left at the old rate
  // become about 1146 new ones, and the sum stays near 0.12 s.
  return switch_at / 44100.0 + g / double(rate);
}

TEST(ModPlay, ANewRateKeepsTheSongsTempoInWallClockTime) {
  Rig rig;
  ASSERT_TRUE(rig.play(one_pattern()));
  // Row 1 starts long before frame 100000, so this call returns without a switch and serves as the
  // reference.
  const double plain = row1_time(100000, 44100);
  EXPECT_NEAR(plain, 5291 / 44100.0, 1e-9);
  for (uint16_t rate : {22050, 48000, 8000}) {
    for (uint32_t at : {1000u, 3000u, 5000u}) {
      ASSERT_TRUE(rig.play(one_pattern()));
      // The tolerance is one step of 8 ms. Sub-ticks run in groups at the step boundaries, so a
      // rescaled step may shift the row start by a fraction of a step but must not lose or repeat
      // a whole one.
      EXPECT_NEAR(row1_time(at, rate), plain, 0.008) << rate << " Hz after " << at << " frames";
    }
  }
}

TEST(ModPlay, PausingKeepsThePositionAndRendersSilence) {
  Rig rig;
  S3mSong s = one_pattern();
  s.patterns[0].at(0, 0) = note(4, 0, 1, 40);
  ASSERT_TRUE(rig.play(s));
  std::vector<uint8_t> out(4 * 3000, 0xAA);
  // 3000 frames end inside row 0 and inside a step, with the note's voice running, so there is a
  // row, a sub-tick, a partial step and a voice for the pause to preserve.
  mod_render(out.data(), uint32_t(out.size()));
  const uint32_t row = g_mod.row, subtick = g_mod.row_subtick;
  const int64_t left = g_mod.step_frames_left;
  const int voice = Rig::voice(0);
  ASSERT_GE(voice, 0);
  // Leaving out the play flag is the pause; order and row are kept, because passing either would
  // restart the row.
  mod_set_params(-1, 0xFFFF, 255, MOD_REPEAT, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
  std::fill(out.begin(), out.end(), 0xAA);
  mod_render(out.data(), uint32_t(out.size()));
  EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0));
  EXPECT_EQ(g_mod.row, row);
  EXPECT_EQ(g_mod.row_subtick, subtick);
  EXPECT_EQ(g_mod.step_frames_left, left);
  EXPECT_EQ(Rig::voice(0), voice);
  mod_set_params(-1, 0xFFFF, 255, MOD_PLAY | MOD_REPEAT, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
  uint32_t frames = 0;  // the row goes on where it stood
  for (; frames < 6000 && Rig::played() <= 36; ++frames) mod_render(out.data(), 4);
  // The 3000 silent frames do not count: 3000 before the pause and 2291 after it give the same
  // 5291 as an unbroken run.
  EXPECT_EQ(3000 + frames, 5291u);
}

TEST(ModPlay, SilenceOfEveryFormat) {
  Rig rig;
  // Unsigned silence is the midpoint of the range, 128 or 0x8000, and the byte order decides which
  // half of 0x8000 comes first. Signed silence is zero in any width or order.
  const std::pair<uint8_t, std::vector<uint8_t>> cases[] = {
      {0x00, {128, 128, 128, 128}},                             // 8-bit unsigned
      {MOD_FORMAT_SIGNED, {0, 0, 0, 0}},                        // 8-bit signed
      {MOD_FORMAT_16BIT, {0x00, 0x80, 0x00, 0x80}},             // 16-bit unsigned
      {MOD_FORMAT_16BIT | MOD_FORMAT_BIG_ENDIAN, {0x80, 0x00, 0x80, 0x00}},
      {MOD_FORMAT_16BIT | MOD_FORMAT_SIGNED | MOD_FORMAT_STEREO, {0, 0, 0, 0}},
  };
  for (const auto& [format, want] : cases) {
    mod_set_params(-1, 0xFFFF, format, 255, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
    std::vector<uint8_t> out(4, 0x55);
    mod_fill_silence(out.data(), 4);
    EXPECT_EQ(out, want) << int(format);
    std::fill(out.begin(), out.end(), 0x55);
    mod_render(out.data(), 4);  // no song: silence
    EXPECT_EQ(out, want) << int(format);
  }
  // The last format of the loop, signed 16-bit, is still set, so zeros are the silence expected in
  // both split buffers.
  std::vector<uint8_t> left(6, 0x55), right(6, 0x55);
  mod_render_split(left.data(), right.data(), 6);
  EXPECT_EQ(left, std::vector<uint8_t>(6, 0));
  EXPECT_EQ(right, std::vector<uint8_t>(6, 0));
}

TEST(ModPlay, AFailedSelectKeepsNothingAndNoSong) {
  Rig rig;
  ASSERT_NE(rig.convert(mk::s3m_demo_song()), nullptr);
  // One complete select and stop come first, so that the player arrays already have the size this
  // song needs and the baseline holds only what outlives a song.
  ASSERT_EQ(mod_select(0), 0);
  mod_stop();
  const auto before = pool_entries(g_mod.pool);
  int n = 0;
  // Each pass lets one more allocation succeed, until select works. The loop thus walks through
  // the failure points in order, and 50 bounds it if select never succeeds.
  for (uint8_t r = 2; r == 2 && n < 50; ++n) {
    mod_pool_fail_after(n);
    r = mod_select(0);
    mod_pool_fail_after(-1);
    if (r == 2) {
      EXPECT_EQ(g_mod.module, nullptr);
      EXPECT_EQ(pool_entries(g_mod.pool), before) << "failing after " << n;
    }
  }
  EXPECT_EQ(g_mod.module, g_mod.slots[0]);
  // The count includes the final, successful pass, so more than 3 means that at least three
  // different allocations were made to fail.
  EXPECT_GT(n, 3);
  EXPECT_EQ(mod_select(7), 1);
  EXPECT_EQ(mod_select(99), 1);
  // Select stops the old song before it looks at the slot, so even a refused slot leaves nothing
  // playing.
  EXPECT_EQ(g_mod.module, nullptr);
}

TEST(ModPlay, EverySlotAnEventNeedsIsReservedBeforeRendering) {
  Rig rig;
  // All 32 channels start a slide on the same row, twice the 16 global slots that the player
  // begins with.
  S3mSong s = one_pattern(LEVEL3);
  for (int c = 0; c < 32; ++c) {
    s.channels[c] = uint8_t(c);
    s.patterns[0].at(0, c) = note(4, 0, 1, 20, 'D', 0x20);
  }
  ASSERT_TRUE(rig.play(s));
  // The full count is there before the first frame is rendered; the frame after it then has to fit
  // 32 events without growing the set.
  EXPECT_EQ(g_mod.global_slots.count, 32u);
  uint8_t frame[4];
  mod_render(frame, sizeof frame);
  int running = 0;
  for (uint32_t i = 0; i < g_mod.global_slots.count; ++i) running += g_mod.gl.code[i] == mod_fx('D');
  EXPECT_EQ(running, 32);
  std::vector<uint8_t> rest(4 * 4000);
  mod_render(rest.data(), uint32_t(rest.size()));  // ticks 1-4 of the row
  // The stored volume is twice the note's, so 20 becomes 40 and a slide of 2 adds 4. A tick is 882
  // frames, so 4001 frames reach tick 4 and give four slides: 56.
  for (int c = 0; c < 32; ++c) EXPECT_EQ(g_mod.ch.note_volume[c], 40 + 4 * 4) << c;  // every slide ran
}

TEST(ModPlay, SlotsGrowOutsideRenderingOnly) {
  Rig rig;
  S3mSong s = one_pattern(LEVEL3);
  s.patterns[0].at(0, 0) = note(4, 0);
  ASSERT_TRUE(rig.play(s));
  mod_tick();
  const int v = Rig::voice(0);
  ASSERT_GE(v, 0);
  g_mod.ev_select = MOD_SEL_CURRENT;
  g_mod.ev_duration = 1;
  mod_start_voice_slots(0, mod_fx('E'), 1);
  // The single slot a voice starts with is now taken, so the next event can only be placed by
  // growing the set.
  ASSERT_EQ(g_mod.voice_slots.count, 1u);
  g_mod.rendering = true;  // as inside mod_render: the event is dropped
  mod_start_voice_slots(0, mod_fx('F'), 2);
  g_mod.rendering = false;
  EXPECT_EQ(g_mod.voice_slots.count, 1u);
  mod_start_voice_slots(0, mod_fx('F'), 3);
  // Growth goes by four, from 1 to 5. The E event must survive the move to the larger block, and
  // the 3 in the new slot shows that the event dropped while rendering, with its 2, left no trace.
  ASSERT_EQ(g_mod.voice_slots.count, 5u);
  EXPECT_EQ(g_mod.vc.slot_code[mod_slot_index(uint32_t(v), 0)], mod_fx('E'));
  EXPECT_EQ(g_mod.vc.slot_code[mod_slot_index(uint32_t(v), 1)], mod_fx('F'));
  EXPECT_EQ(g_mod.vc.slot_param[mod_slot_index(uint32_t(v), 1)], 3u);
}

TEST(ModPlay, ScansMeasureTheSongAndSeekToAPosition) {
  Rig rig;
  S3mSong s = one_pattern();
  s.add_pattern().at(10, 0) = effect('B', 1);  // order 1 loops back into itself at row 11
  s.orders = {0, 1};
  ASSERT_TRUE(rig.play(s));
  int32_t length[2] = {};
  EXPECT_EQ(mod_get_song_length(length), 0);
  // Rows 0 to 63 of order 0 and rows 0 to 10 of order 1 play once, 75 rows or 396900 frames,
  // before the jump returns to a row already played.
  EXPECT_EQ(length[0], (64 + 11) * 5292);  // to the row that was played already
  EXPECT_EQ(Pos(g_mod.order, g_mod.row), Pos(1, 0));
  EXPECT_EQ(length[1], 64 * 5292);         // where the loop goes back to
  mod_set_params(-1, 0xFFFF, 255, MOD_REPEAT, 0, 32, 0xFFFF, 0xFFFF);
  int32_t frames = 0;
  EXPECT_EQ(mod_seek(0, &frames), 0);
  // Rows 0 to 31 lie before the target, so 32 rows count and row 32 itself does not.
  EXPECT_EQ(frames, 32 * 5292);
  EXPECT_EQ(g_mod.play_flags, MOD_REPEAT);  // kept
  EXPECT_EQ(Pos(g_mod.order, g_mod.row), Pos(0, 32));
  mod_set_params(-1, 0xFFFF, 255, 255, 1, 40, 0xFFFF, 0xFFFF);  // never reached
  // The jump on row 10 keeps order 1 from ever coming to row 40. The scan reports this with 2 and
  // a length of -1, and puts the position back where it was asked for.
  EXPECT_EQ(mod_scan_position(1, &frames), 2);
  EXPECT_EQ(frames, -1);
  EXPECT_EQ(Pos(g_mod.order, g_mod.row), Pos(1, 40));
}

}  // namespace
