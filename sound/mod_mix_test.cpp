// The mixer: the loops as tables of hand-computed frames, pan, balance and
// the volume chain on a constant sample, ramps, release tails, every output
// format with its clipping, renders that do not depend on how the caller
// splits them, pausing, format changes, direct voices, muted channels,
// several sends, and positions that never leave the sample.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "sound/mod_test_util.h"

namespace {

using mk::S3mCell;
using mk::S3mSong;
using mod_test::effect;
using mod_test::LEVEL1;
using mod_test::LEVEL3;
using mod_test::note;
using mod_test::one_pattern;
using mod_test::Rig;

constexpr uint8_t kStereo16 = MOD_FORMAT_16BIT | MOD_FORMAT_STEREO | MOD_FORMAT_SIGNED;  // 19
constexpr uint8_t kGames = kStereo16 | MOD_FORMAT_LINEAR;                                // 23

// ---- The loops ----

// Volumes 256 (left) and 512 (right): a frame's left sum is the value x 256.
const int8_t kSamples[] = {10, 20, -30, 40, 50, -60, 70, 80, 90, 100};

struct LoopCase {
  const char* what;
  uint8_t entry;       // table index
  uint32_t step;       // 16.16
  int8_t mode_before;  // the history's mode (-1 none)
  int32_t s1_before;   // ...and its previous sample
  std::vector<int32_t> left;
};

TEST(ModMixLoops, TablesOfHandComputedFrames) {
  const LoopCase cases[] = {
      // A step of 1.0 is the whole-step loop: the samples times the volume.
      {"whole steps of 1.0", MOD_LOOPS_ADD + MOD_MODE_WHOLE, 0x10000, -1, 0, {2560, 5120, -7680, 10240, 12800}},
      {"whole steps of 2.0", MOD_LOOPS_ADD + MOD_MODE_WHOLE, 0x20000, -1, 0, {2560, -7680, 12800, 17920}},
      {"whole steps of 1.5", MOD_LOOPS_ADD + MOD_MODE_WHOLE, 0x18000, -1, 0, {2560, 5120, 10240, 12800, 17920}},
      {"nearest at 0.5", MOD_LOOPS_ADD + MOD_MODE_NEAREST, 0x8000, -1, 0, {2560, 2560, 5120, 5120, -7680}},
      // From the previous sample to the current one: a sample, then the mean
      // of two neighbours (the start restarts the history: s1 = s0).
      {"linear at 0.5",
       MOD_LOOPS_ADD + MOD_MODE_LINEAR,
       0x8000,
       -1,
       0,
       {2560, 2560, 2560, 3840, 5120, -1280, -7680, 1280}},
      {"linear at 0.25", MOD_LOOPS_ADD + MOD_MODE_LINEAR, 0x4000, -1, 0, {2560, 2560, 2560, 2560, 2560, 3200, 3840, 4480, 5120}},
      // After a nearest block the linear loop restarts: the first frame is the sample.
      {"linear after nearest", MOD_LOOPS_ADD + MOD_MODE_LINEAR, 0x8000, MOD_MODE_NEAREST, 99, {2560, 2560, 2560}},
      // A linear history goes on: from s1 = -50 to 10.
      {"linear history kept", MOD_LOOPS_ADD + MOD_MODE_LINEAR, 0x8000, MOD_MODE_LINEAR, -50, {-12800, -5120, 2560}},
      // value = s1 x 65536 + (s1 - s2) f + (s2 + s0 - 2 s1) f^2 / 131072; frame 3:
      // 655360 + 0 + (10 x 2^30 >> 17 = 81920), x 256 / 65536 = 2880; frame 5:
      // s2 10, s1 20, s0 -30: 1310720 + 327680 - 491520 = 1146880 -> 4480.
      {"quadratic at 0.5", MOD_LOOPS_ADD + MOD_MODE_QUADRATIC, 0x8000, -1, 0, {2560, 2560, 2560, 2880, 5120, 4480}},
      {"sample format 1 does nothing", MOD_LOOPS_ADD + MOD_MODE_LINEAR + 1, 0x8000, -1, 0, {0, 0, 0}},
  };
  for (const LoopCase& k : cases) {
    SCOPED_TRACE(k.what);
    MOD_MIX_VOICE m{};
    m.mode = k.mode_before;
    m.history[0][1] = m.history[1][1] = k.s1_before;
    std::vector<int32_t> acc(2 * k.left.size(), 0);
    MOD_LOOP call{kSamples, 0, k.step, acc.data(), uint32_t(k.left.size()), {256, 512}, &m};
    mod_mix_loops[k.entry](&call);
    std::vector<int32_t> left, right;
    for (size_t i = 0; i < k.left.size(); ++i) {
      left.push_back(acc[2 * i]);
      right.push_back(acc[2 * i + 1] / 2);
    }
    EXPECT_EQ(left, k.left);
    EXPECT_EQ(right, k.left);
    if (k.left.back()) {
      EXPECT_EQ(m.tail[0], k.left.back());  // the last frame's contributions
      EXPECT_EQ(m.tail[1], 2 * k.left.back());
    }
  }
}

TEST(ModMixLoops, WriteGroupsOverwriteAndAddGroupsAdd) {
  for (uint8_t group : {MOD_LOOPS_ADD, MOD_LOOPS_WRITE, MOD_FRAME_ADD, MOD_FRAME_WRITE}) {
    SCOPED_TRACE(int(group));
    MOD_MIX_VOICE m{};
    m.mode = -1;
    int32_t acc[4] = {7, 7, 7, 7};
    MOD_LOOP call{kSamples, 0, 0x10000, acc, 2, {256, 256}, &m};
    mod_mix_loops[group + MOD_MODE_WHOLE](&call);
    const bool write = group == MOD_LOOPS_WRITE || group == MOD_FRAME_WRITE;
    const bool single = group >= MOD_FRAME_ADD;
    EXPECT_EQ(acc[0], 2560 + (write ? 0 : 7));
    EXPECT_EQ(acc[2], single ? 7 : 5120 + (write ? 0 : 7));  // one frame only, no position change
  }
}

// A block equals its frames one by one, each followed by the caller's
// position move and the history shift: the ramps' path sounds like the block's.
TEST(ModMixLoops, SingleFramesWithHistoryShiftsEqualTheBlock) {
  std::vector<int8_t> samples(64);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = int8_t((i * 37) % 251 - 125);
  for (uint8_t mode : {MOD_MODE_NEAREST, MOD_MODE_LINEAR, MOD_MODE_QUADRATIC, MOD_MODE_WHOLE}) {
    for (uint32_t step : {0x3000u, 0x8000u, 0xC123u, 0x10000u, 0x2A000u}) {
      if ((mode == MOD_MODE_WHOLE) != (step >= 0x10000)) continue;
      SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " step " << step);
      const uint32_t frames = 20;
      MOD_MIX_VOICE a{}, b{};
      a.mode = b.mode = -1;
      std::vector<int32_t> block(2 * frames), single(2 * frames);
      MOD_LOOP call{samples.data(), 0x1234, step, block.data(), frames, {1000, -300}, &a};
      mod_mix_loops[MOD_LOOPS_WRITE + mode](&call);
      const int8_t* p = samples.data();
      uint32_t fraction = 0x1234;
      for (uint32_t k = 0; k < frames; ++k) {
        MOD_LOOP one{p, fraction, step, single.data() + 2 * k, 1, {1000, -300}, &b};
        mod_mix_loops[MOD_FRAME_WRITE + mode](&one);
        const uint32_t total = fraction + step;
        fraction = total & 0xFFFF;
        p += total >> 16;
        if (total >> 16) mod_mix_loops[MOD_HISTORY_SHIFT + mode](&one);
      }
      EXPECT_EQ(block, single);
      EXPECT_EQ(std::memcmp(a.tail, b.tail, sizeof a.tail), 0);
    }
  }
}

// Nearest sample and whole steps are s0 x volume exactly, whatever the
// sample value and volume (up to four times full scale, and a negative one),
// for any frame count, added or written.
TEST(ModMixLoops, NearestProductsAreExactForEverySampleAndVolume) {
  std::vector<int8_t> samples(1100);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = int8_t(i * 73 % 256 - 128);
  const int32_t volumes[][2] = {{0, 0x40000}, {1, 0x7FFF}, {0x8000, 0xFFFF}, {0x10000, 0x3FFFF}, {0x12345, -300}};
  for (uint8_t entry : {uint8_t(MOD_LOOPS_ADD + MOD_MODE_NEAREST), uint8_t(MOD_LOOPS_WRITE + MOD_MODE_NEAREST),
                        uint8_t(MOD_LOOPS_ADD + MOD_MODE_WHOLE), uint8_t(MOD_LOOPS_WRITE + MOD_MODE_WHOLE)}) {
    const uint32_t step = (entry & MOD_MODE_WHOLE) == MOD_MODE_WHOLE ? 0x1C123 : 0xC123;
    for (const auto& volume : volumes) {
      for (uint32_t frames : {1u, 3u, 4u, 259u}) {
        SCOPED_TRACE(testing::Message() << "entry " << int(entry) << " volume " << volume[0] << "/" << volume[1]
                                        << " frames " << frames);
        MOD_MIX_VOICE m{};
        m.mode = -1;
        std::vector<int32_t> acc(2 * frames, 0x7FFFF000), expected(acc);
        MOD_LOOP call{samples.data(), 0x4321, step, acc.data(), frames, {volume[0], volume[1]}, &m};
        mod_mix_loops[entry](&call);
        uint64_t position = 0x4321;
        for (uint32_t k = 0; k < frames; ++k, position += step) {
          const int32_t s0 = samples[position >> 16];
          for (int side = 0; side < 2; ++side) {
            const int32_t v = s0 * volume[side];
            int32_t& e = expected[2 * k + size_t(side)];
            e = entry >= MOD_LOOPS_WRITE ? v : int32_t(uint32_t(e) + uint32_t(v));
          }
        }
        ASSERT_EQ(acc, expected);
        const int32_t last = samples[(position - step) >> 16];
        EXPECT_EQ(m.tail[0], last * volume[0]);
        EXPECT_EQ(m.tail[1], last * volume[1]);
      }
    }
  }
}

// ---- Songs on a constant sample ----

// A looping sample that holds one value: every loop gives that value.
mk::S3mInstrument constant(int8_t value, uint32_t length = 64) {
  mk::S3mInstrument ins;
  ins.name = "constant";
  ins.data = mk::s3m_sample8(std::vector<int8_t>(length, value), true);
  ins.loop = true;
  ins.loop_end = length;
  return ins;
}

// One note of the constant 64 on channel 0 (row 0), level 3, master 48.
S3mSong constant_song(uint16_t version = LEVEL3) {
  S3mSong s = one_pattern(version);
  s.instruments[0] = constant(64);
  s.patterns[0].at(0, 0) = note(4, 0, 1);
  return s;
}

// Renders `frames` frames of 16-bit stereo (format `format`, which must be
// 16-bit stereo) and returns the samples, left first.
std::vector<int16_t> render16(uint32_t frames) {
  std::vector<int16_t> out(2 * size_t(frames));
  mod_render(out.data(), frames * 4);
  return out;
}

struct PanCase {
  const char* what;
  uint8_t master;     // the song's master byte; bit 7 stereo
  int pan;            // the channel's pan, -1 as loaded
  uint16_t balance;
  uint16_t separation;
  int32_t master_volume;
  const char* command;  // an effect on row 0 of channel 0
  uint8_t volume;       // volume column, 255 none
  int16_t left, right;
};

// The chain: a = 128 x 48 x 128 x 128 / 8192 = 12288, g = a x 2 = 24576
// (0x20000 output master); a sample of 64 at the centre gives 12288 x 64 /
// 256 = 3072 on each side. right = level x (d + 0x200000) / 2^22 with
// d = (pan - 64) x 128 x separation.
TEST(ModMix, PanBalanceSeparationAndTheVolumeChainByHand) {
  const PanCase cases[] = {
      {"centre", 0xB0, -1, 128, 256, MOD_FULL_VOLUME, nullptr, 255, 3072, 3072},
      {"pan 0: all left", 0xB0, 0, 128, 256, MOD_FULL_VOLUME, nullptr, 255, 6144, 0},
      {"pan 32", 0xB0, 32, 128, 256, MOD_FULL_VOLUME, nullptr, 255, 4608, 1536},
      {"pan 120", 0xB0, 120, 128, 256, MOD_FULL_VOLUME, nullptr, 255, 384, 5760},
      {"pan 128 by X80", 0xB0, -1, 128, 256, MOD_FULL_VOLUME, "X\x80", 255, 0, 6144},
      {"balance 256 doubles the right, silences the left", 0xB0, -1, 256, 256, MOD_FULL_VOLUME, nullptr, 255, 0, 6144},
      {"balance 0", 0xB0, -1, 0, 256, MOD_FULL_VOLUME, nullptr, 255, 6144, 0},
      {"balance 192", 0xB0, -1, 192, 256, MOD_FULL_VOLUME, nullptr, 255, 1536, 4608},
      {"pan 0 and balance 256: nothing", 0xB0, 0, 256, 256, MOD_FULL_VOLUME, nullptr, 255, 0, 0},
      {"half separation", 0xB0, 0, 128, 128, MOD_FULL_VOLUME, nullptr, 255, 4608, 1536},
      {"no separation", 0xB0, 0, 128, 0, MOD_FULL_VOLUME, nullptr, 255, 3072, 3072},
      {"a mono song centres every pan", 0x30, 0, 128, 256, MOD_FULL_VOLUME, nullptr, 255, 3072, 3072},
      {"song master 127", 0xFF, -1, 128, 256, MOD_FULL_VOLUME, nullptr, 255, 8128, 8128},
      {"half output volume", 0xB0, -1, 128, 256, MOD_FULL_VOLUME / 2, nullptr, 255, 1536, 1536},
      {"channel volume 32 (M20)", 0xB0, -1, 128, 256, MOD_FULL_VOLUME, "M\x20", 255, 1536, 1536},
      {"mix volume 64 (V40)", 0xB0, -1, 128, 256, MOD_FULL_VOLUME, "V\x40", 255, 1536, 1536},
      {"note volume 16", 0xB0, -1, 128, 256, MOD_FULL_VOLUME, nullptr, 16, 768, 768},
  };
  for (const PanCase& k : cases) {
    SCOPED_TRACE(k.what);
    Rig rig;
    S3mSong s = constant_song();
    s.master_volume = k.master;
    if (k.pan >= 0) s.pans[0] = uint8_t(0x20 | k.pan / 8);
    S3mCell& cell = s.patterns[0].at(0, 0);
    if (k.command) cell.command = k.command[0], cell.info = uint8_t(k.command[1]);
    cell.volume = k.volume;
    ASSERT_TRUE(rig.play(s));
    mod_set_params(k.master_volume, 0xFFFF, 0xFF, 0xFF, 0xFFFF, 0xFFFF, k.separation, k.balance);
    std::vector<int16_t> out = render16(400);
    EXPECT_EQ(out[0], k.left);
    EXPECT_EQ(out[1], k.right);
    EXPECT_EQ(out[798], k.left);  // steady across the block and the next
    EXPECT_EQ(out[799], k.right);
  }
}

// A volume change ramps over rate / 735 = 60 frames: the step is
// (6144 - 12288) / 60 = -102 a frame, from the row's first frame, and the
// 62nd frame stands at the target.
TEST(ModMix, AVolumeChangeRampsOverSixtyFrames) {
  Rig rig;
  S3mSong s = constant_song();
  s.patterns[0].at(1, 0) = S3mCell{mk::S3M_NONE, 0, 32, 0, 0};
  ASSERT_TRUE(rig.play(s));
  std::vector<int16_t> out = render16(5291 + 100);
  auto left = [&](int k) { return out[2 * size_t(5291 + k)]; };
  EXPECT_EQ(out[2 * 5290], 3072);
  const int expected[][2] = {{0, 3072}, {1, 3046}, {2, 3021}, {30, 2307}, {59, 1567}, {60, 1542}, {61, 1536}, {99, 1536}};
  for (const auto& [k, value] : expected) EXPECT_EQ(left(k), value) << "frame " << k;
  EXPECT_EQ(g_mod.mix[0].ramp[0], 0);
}

// A released voice's last contribution (64 x 12288 = 786432) fades by
// 100000 a frame from the next block, whatever the interpolation, then the
// voice is free.
TEST(ModMix, AReleasedVoiceFadesOutFromItsLastOutput) {
  for (uint8_t format : {kGames, kStereo16, uint8_t(kStereo16 | MOD_FORMAT_QUADRATIC)}) {
    SCOPED_TRACE(int(format));
    Rig rig;
    S3mSong s = constant_song();
    s.patterns[0].at(1, 0) = S3mCell{mk::S3M_CUT, 0, mk::S3M_NONE, 0, 0};
    ASSERT_TRUE(rig.play(s));
    mod_set_params(-1, 0xFFFF, format, 0xFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
    std::vector<int16_t> out = render16(5291 + 20);
    std::vector<int16_t> tail;
    for (int k = -1; k < 9; ++k) tail.push_back(out[2 * size_t(5291 + k)]);
    EXPECT_EQ(tail, (std::vector<int16_t>{3072, 2681, 2290, 1900, 1509, 1118, 728, 337, 0, 0}));
    EXPECT_TRUE(g_mod.vc.flags[0] & MOD_V_FREE);
  }
}

// Notes in quick succession on one channel: each releases the one before,
// whose tail ends within a few frames, so at most two voices sound at once.
TEST(ModMix, NotesInQuickSuccessionFadeTheOldOnes) {
  Rig rig;
  S3mSong s = one_pattern(LEVEL3);
  s.speed = 1;
  for (int r = 0; r < 3; ++r) s.patterns[0].at(r, 0) = note(5, r * 2, 1);
  ASSERT_TRUE(rig.play(s));
  int most = 0;
  for (int f = 0; f < 3 * 900; ++f) {
    render16(1);
    int busy = 0;
    for (uint32_t v = 0; v < g_mod.voices.count; ++v) busy += !(g_mod.vc.flags[v] & MOD_V_FREE);
    most = std::max(most, busy);
  }
  EXPECT_EQ(most, 2);
  int busy = 0;
  for (uint32_t v = 0; v < g_mod.voices.count; ++v) busy += !(g_mod.vc.flags[v] & MOD_V_FREE);
  EXPECT_EQ(busy, 1);
  EXPECT_EQ(g_mod.vc.tag[Rig::voice(0)], 76);
}

// ---- Output formats ----

struct FormatCase {
  const char* what;
  uint8_t format;
  std::vector<uint8_t> bytes;  // of the frames below
};

// Sums (L, R): (786432, -786432), clipped (0x900000, -0x900000), and a mono
// sum past +0x1000000 (0xA00000 on each side). Stereo: a side / 256 = 3072
// = 0x0C00 (8-bit: 12); clipped to 0x7FFF and -0x8000. Mono: (L + R) / 512:
// 0, then 0x900000 - 0x900000 = 0, then 32767.
TEST(ModMix, EveryOutputFormatWithItsClipping) {
  const int32_t sums[] = {786432, -786432, 0x900000, -0x900000, 0xA00000, 0xA00000};
  const FormatCase cases[] = {
      {"16-bit signed stereo", 0x13, {0x00, 0x0C, 0x00, 0xF4, 0xFF, 0x7F, 0x00, 0x80, 0xFF, 0x7F, 0xFF, 0x7F}},
      {"16-bit unsigned stereo", 0x03, {0x00, 0x8C, 0x00, 0x74, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"16-bit signed big-endian", 0x33, {0x0C, 0x00, 0xF4, 0x00, 0x7F, 0xFF, 0x80, 0x00, 0x7F, 0xFF, 0x7F, 0xFF}},
      {"16-bit unsigned big-endian", 0x23, {0x8C, 0x00, 0x74, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"16-bit signed swapped", 0x53, {0x00, 0xF4, 0x00, 0x0C, 0x00, 0x80, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F}},
      {"8-bit signed stereo", 0x12, {0x0C, 0xF4, 0x7F, 0x80, 0x7F, 0x7F}},
      {"8-bit unsigned stereo", 0x02, {0x8C, 0x74, 0xFF, 0x00, 0xFF, 0xFF}},
      {"8-bit unsigned swapped", 0x42, {0x74, 0x8C, 0x00, 0xFF, 0xFF, 0xFF}},
      {"16-bit signed mono", 0x11, {0x00, 0x00, 0x00, 0x00, 0xFF, 0x7F}},
      {"16-bit unsigned mono big-endian", 0x21, {0x80, 0x00, 0x80, 0x00, 0xFF, 0xFF}},
      {"8-bit unsigned mono", 0x00, {0x80, 0x80, 0xFF}},
      {"8-bit signed mono", 0x10, {0x00, 0x00, 0x7F}},
  };
  for (const FormatCase& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<uint8_t> out(k.bytes.size(), 0xEE);
    mod_mix_convert[mod_convert_index(k.format)](sums, 3, out.data(), nullptr);
    EXPECT_EQ(out, k.bytes);
  }
  // A longer block of the games' format: each side clipped to 24 bits and
  // shifted, at the clipping edges and in between.
  const int32_t edges[] = {0x7FFFFF, 0x800000, -0x800000, -0x800001, INT32_MAX, INT32_MIN, 255, 256,
                           -1,       -255,     -256,      -257,      786432,    -786433,   1,   0,
                           0x123456, -0x654321, 0x7FFF00, 0x7FFEFF, -0x7FFF01, 0x10000000, 42, -43};
  const uint32_t frames = sizeof edges / sizeof edges[0] / 2;
  std::vector<int16_t> out(2 * frames + 1, 0x5A5A);
  mod_mix_convert[mod_convert_index(kStereo16)](edges, frames, reinterpret_cast<uint8_t*>(out.data()), nullptr);
  for (uint32_t i = 0; i < 2 * frames; ++i) {
    const int32_t v = edges[i];
    EXPECT_EQ(out[i], (v > 0x7FFFFF ? 0x7FFFFF : v < -0x800000 ? -0x800000 : v) >> 8) << i;
  }
  EXPECT_EQ(out[2 * frames], 0x5A5A) << "nothing past the block";
}

TEST(ModMix, SplitFormsWriteLeftAndRightOrMonoTwice) {
  const int32_t sums[] = {786432, -786432, -0x900000, 0x900000};
  std::vector<uint8_t> left(4), right(4);
  mod_mix_convert_split[mod_convert_index(0x13)](sums, 2, left.data(), right.data());
  EXPECT_EQ(left, (std::vector<uint8_t>{0x00, 0x0C, 0x00, 0x80}));
  EXPECT_EQ(right, (std::vector<uint8_t>{0x00, 0xF4, 0xFF, 0x7F}));
  mod_mix_convert_split[mod_convert_index(0x00)](sums, 2, left.data(), right.data());  // 8-bit unsigned mono
  EXPECT_EQ(left[0], 0x80);
  EXPECT_EQ(left[1], 0x80);
  EXPECT_EQ(right[0], 0x80);
}

// The constant song's first frame (3072 on each side) in every format, and
// silence (no voice) in the format's silence.
TEST(ModMix, RenderWritesTheSongInEveryFormat) {
  const FormatCase cases[] = {
      {"16-bit signed stereo", 0x13, {0x00, 0x0C, 0x00, 0x0C}},
      {"16-bit unsigned big-endian stereo, swapped", 0x63, {0x8C, 0x00, 0x8C, 0x00}},
      {"8-bit unsigned stereo", 0x02, {0x8C, 0x8C}},
      {"16-bit signed mono: (L + R) / 512", 0x11, {0x00, 0x0C}},
      {"8-bit signed mono", 0x10, {0x0C}},
  };
  for (const FormatCase& k : cases) {
    SCOPED_TRACE(k.what);
    Rig rig;
    ASSERT_TRUE(rig.play(constant_song()));
    mod_set_params(-1, 0xFFFF, k.format, 0xFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
    std::vector<uint8_t> out(k.bytes.size() * 3);
    mod_render(out.data(), uint32_t(out.size()));
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + k.bytes.size()), k.bytes);
    // The same frames split into two buffers.
    ASSERT_TRUE(rig.play(constant_song()));
    mod_set_params(-1, 0xFFFF, k.format, 0xFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
    const size_t sample = (k.format & MOD_FORMAT_16BIT) ? 2 : 1;
    std::vector<uint8_t> left(sample * 3), right(sample * 3);
    mod_render_split(left.data(), right.data(), uint32_t(left.size()));
    const bool stereo = k.format & MOD_FORMAT_STEREO;
    for (size_t i = 0; i < sample; ++i) {
      EXPECT_EQ(left[i], k.bytes[i]);
      EXPECT_EQ(right[i], k.bytes[stereo ? sample + i : i]);
    }
  }
  Rig rig;
  S3mSong quiet = constant_song();
  quiet.patterns[0].at(0, 0) = S3mCell{};
  ASSERT_TRUE(rig.play(quiet));
  mod_set_params(-1, 0xFFFF, 0x23, 0xFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);  // unsigned 16-bit big-endian mono
  uint8_t out[4] = {};
  mod_render(out, 4);
  EXPECT_EQ(out[0], 0x80);
  EXPECT_EQ(out[1], 0x00);
}

// A full-scale square on three channels in phase: 3 x 127 x 65024 passes
// 0x1000000 and clips at 255 and 0 in 8-bit unsigned mono.
TEST(ModMix, ALoudSquareClipsAt0And255) {
  Rig rig;
  S3mSong s = one_pattern(LEVEL3);
  s.master_volume = 0xFF;
  std::vector<int8_t> square(32);
  for (size_t i = 0; i < square.size(); ++i) square[i] = i < 16 ? 127 : -128;
  s.instruments[0].data = mk::s3m_sample8(square, true);
  s.instruments[0].loop_end = 32;
  for (int c = 0; c < 3; ++c) s.patterns[0].at(0, c) = note(4, 0, 1);
  ASSERT_TRUE(rig.play(s));
  mod_set_params(-1, 0xFFFF, 0, 0xFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
  std::vector<uint8_t> out(2000);
  mod_render(out.data(), uint32_t(out.size()));
  EXPECT_EQ(*std::min_element(out.begin(), out.end()), 0);
  EXPECT_EQ(*std::max_element(out.begin(), out.end()), 255);
}

// ---- The render loop and the mixer together ----

// A song of several channels, loops, effects and notes cut by later notes
// (no sample ends on its own inside a block, so the release tails start at
// step boundaries).
S3mSong busy_song() {
  S3mSong s = mk::s3m_demo_song();
  for (int c = 2; c < 6; ++c)
    for (int r = c; r < 64; r += 5) s.patterns[1].at(r, c) = note(3 + c % 3, (r * 7) % 12, 1 + c % 2, uint8_t(20 + r % 40));
  s.patterns[1].at(9, 2).command = 'O', s.patterns[1].at(9, 2).info = 0;
  s.patterns[1].at(12, 3).command = 'Y', s.patterns[1].at(12, 3).info = 0x48;
  s.patterns[1].at(20, 4).command = 'I', s.patterns[1].at(20, 4).info = 0x21;
  return s;
}

std::vector<uint8_t> render_in_pieces(const S3mSong& song, uint8_t format, uint32_t bytes, uint32_t seed) {
  Rig rig;
  EXPECT_TRUE(rig.play(song));
  mod_set_params(-1, 0xFFFF, format, 0xFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
  const uint32_t frame = mod_frame_size();
  std::vector<uint8_t> out(bytes);
  std::mt19937 random(seed);
  for (uint32_t at = 0; at < bytes;) {
    uint32_t n = seed ? std::min<uint32_t>(bytes - at, frame * (random() % 2000)) : bytes;
    mod_render(out.data() + at, n);
    at += n;
  }
  return out;
}

TEST(ModMix, AnySplitOfTheRenderGivesTheSameBytes) {
  for (uint8_t format : {kGames, uint8_t(kStereo16 | MOD_FORMAT_QUADRATIC), uint8_t(MOD_FORMAT_16BIT | MOD_FORMAT_SIGNED)}) {
    SCOPED_TRACE(int(format));
    const uint32_t bytes = 44100 * 4 * 6;  // six seconds: every effect of the song
    const std::vector<uint8_t> whole = render_in_pieces(busy_song(), format, bytes, 0);
    for (uint32_t seed : {1u, 2u}) EXPECT_TRUE(render_in_pieces(busy_song(), format, bytes, seed) == whole) << seed;
  }
}

TEST(ModMix, PauseAndResumeContinueSeamlessly) {
  const uint32_t frames = 30000;
  Rig rig;
  ASSERT_TRUE(rig.play(busy_song()));
  std::vector<int16_t> straight = render16(2 * frames);
  ASSERT_TRUE(rig.play(busy_song()));
  std::vector<int16_t> played = render16(frames);
  mod_set_params(-1, 0xFFFF, 0xFF, MOD_REPEAT, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
  std::vector<int16_t> paused = render16(7777);
  EXPECT_TRUE(std::all_of(paused.begin(), paused.end(), [](int16_t v) { return v == 0; }));
  mod_set_params(-1, 0xFFFF, 0xFF, MOD_PLAY | MOD_REPEAT, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
  std::vector<int16_t> resumed = render16(frames);
  played.insert(played.end(), resumed.begin(), resumed.end());
  EXPECT_TRUE(played == straight);
}

// After a format change the next frame is the current sample itself: the
// linear history restarts instead of going on from the previous sample.
TEST(ModMix, AFormatChangeClearsTheInterpolationHistory) {
  Rig rig;
  S3mSong s = one_pattern(LEVEL3);
  s.patterns[0].at(0, 0) = note(3, 0, 1);  // a step of about 0.09
  ASSERT_TRUE(rig.play(s));
  mod_set_params(-1, 0xFFFF, kGames, 0xFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
  render16(1001);
  const MOD_MIX_VOICE& m = g_mod.mix[0];
  ASSERT_EQ(m.mode, MOD_MODE_LINEAR);
  const int32_t s0 = *g_mod.vc.position[0], s1 = m.history[0][1], volume = m.current[0];
  const uint32_t f = g_mod.vc.fraction[0];
  ASSERT_NE(s0, s1);
  ASSERT_NE(f, 0u);
  mod_set_params(-1, 0xFFFF, kGames, 0xFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
  EXPECT_EQ(m.mode, -1);
  EXPECT_EQ(m.history[0][0], 0);
  EXPECT_EQ(render16(1)[0], (s0 * volume) >> 8);
}

// ---- Voices outside the song, muted channels, several sends ----

TEST(ModMix, DirectVoicesPlayAtVolumeTimes256EvenWhileThePauseHoldsTheSong) {
  Rig rig;
  ASSERT_TRUE(rig.play(constant_song()));
  mod_set_params(-1, 0xFFFF, 0xFF, MOD_REPEAT, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);  // paused
  const std::vector<int8_t> data(100, 32);
  uint8_t voice = 0xFF;
  // Volume 100, pan 32: level 25600, right 6400, left 19200; 32 x 19200 / 256 = 2400.
  ASSERT_EQ(mod_play_sample(data.data(), 44100, 100, 32, 0, 0, uint32_t(data.size()), &voice), 0);
  std::vector<int16_t> out = render16(100);
  EXPECT_EQ(out[0], 2400);
  EXPECT_EQ(out[1], 800);
  EXPECT_EQ(out[198], 2400);  // the 100th sample; then it ends and fades
  EXPECT_TRUE(g_mod.vc.flags[voice] & MOD_V_RELEASED);
  render16(100);
  EXPECT_TRUE(g_mod.vc.flags[voice] & MOD_V_FREE);
}

TEST(ModMix, AMutedChannelAdvancesSilently) {
  Rig rig;
  S3mSong s = one_pattern(LEVEL3);
  s.patterns[0].at(0, 0) = note(5, 0, 1);
  ASSERT_TRUE(rig.play(s));
  render16(3000);
  const ptrdiff_t heard = g_mod.vc.position[0] - g_mod.vc.instrument[0]->data;
  const uint16_t heard_fraction = g_mod.vc.fraction[0];
  ASSERT_TRUE(rig.play(s));
  render16(1000);
  mod_mute_channel(0, 0);
  std::vector<int16_t> out = render16(2000);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t v) { return v == 0; }));
  EXPECT_EQ(g_mod.vc.position[0] - g_mod.vc.instrument[0]->data, heard);
  EXPECT_EQ(g_mod.vc.fraction[0], heard_fraction);
}

// Two sends to bus 0 at 64 each: the scratch path adds the voice twice at
// half level, as loud as one send at 128.
TEST(ModMix, SeveralSendsAddTheVoiceToEachBusAtItsLevel) {
  std::vector<int16_t> one;
  {
    Rig rig;
    ASSERT_TRUE(rig.play(constant_song()));
    one = render16(200);
  }
  Rig rig;
  ASSERT_EQ(mod_init(16, 2, 1, 0, 0, 8, 360), 0);
  ASSERT_TRUE(rig.play(constant_song()));
  ASSERT_NE(g_mod.scratch, nullptr);
  g_mod.ch.send_level[0] = g_mod.ch.send_level[1] = 64;
  g_mod.ch.send_bus[1] = 0;
  EXPECT_EQ(render16(200), one);
  g_mod.ch.send_level[1] = 0;  // one send at 64: half as loud, after a ramp
  EXPECT_EQ(render16(100)[198], one[0] / 2);
}

// ---- Positions stay inside the sample ----

// Direct voices on samples of exactly their length (the sanitizer build sees
// any byte read past them): a step of 0, a one-sample loop at 45 samples a
// frame, a short sample at a high step, an empty one.
TEST(ModMix, NoVoiceReadsOutsideItsSample) {
  Rig rig;
  ASSERT_TRUE(rig.play(constant_song()));
  mod_set_params(-1, 0xFFFF, 0xFF, MOD_REPEAT, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);  // only direct voices sound
  struct Case {
    const char* what;
    std::vector<int8_t> data;
    uint32_t rate;
    uint16_t flags;
    uint32_t loop_start;
    bool ends;
  };
  const Case cases[] = {
      {"step 0 holds its sample", {5, 6, 7}, 0, 0, 0, false},
      {"a one-sample loop at 45 samples a frame", {1, 2, 3}, 2000000, MOD_V_LOOP, 2, false},
      {"a three-sample loop, step 1.37", {1, 2, 3, 4, 5}, 60417, MOD_V_LOOP, 2, false},
      {"five samples at 45 a frame", {1, 2, 3, 4, 5}, 2000000, 0, 0, true},
      {"empty", {}, 44100, 0, 0, true},
  };
  for (uint8_t format : {kStereo16, kGames, uint8_t(kStereo16 | MOD_FORMAT_QUADRATIC)}) {
    mod_set_params(-1, 0xFFFF, format, 0xFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << k.what << ", format " << int(format));
      auto* data = k.data.empty() ? nullptr : new int8_t[k.data.size()];
      if (data) std::memcpy(data, k.data.data(), k.data.size());
      uint8_t v = 0;
      ASSERT_EQ(mod_play_sample(data, k.rate, 128, 64, k.flags, k.loop_start, uint32_t(k.data.size()), &v), 0);
      for (int block = 0; block < 4; ++block) {
        render16(361);
        if (g_mod.vc.flags[v] & MOD_V_FREE) break;
        EXPECT_GE(g_mod.vc.position[v], data);
        EXPECT_LE(g_mod.vc.position[v], data + k.data.size());
        EXPECT_TRUE((g_mod.vc.flags[v] & MOD_V_RELEASED) || g_mod.vc.position[v] < data + k.data.size());
      }
      EXPECT_EQ(bool(g_mod.vc.flags[v] & MOD_V_FREE), k.ends);
      mod_voice_free(v);
      delete[] data;
    }
  }
}

// Song voices on samples moved into blocks of their exact length: offsets
// past the end, short loops at the highest notes, a sample of length 0.
TEST(ModMix, NoSongReadsOutsideItsSamples) {
  for (uint16_t version : {LEVEL1, LEVEL3}) {
    SCOPED_TRACE(version);
    Rig rig;
    S3mSong s = one_pattern(version);
    s.instruments.push_back(mk::s3m_tone("three", 3, true));
    mk::S3mInstrument empty;
    empty.name = "empty";
    s.instruments.push_back(empty);
    auto& p = s.patterns[0];
    p.at(0, 0) = note(8, 11, 2);
    p.at(0, 1) = note(7, 0, 1, mk::S3M_NONE, 'O', 0xFF);  // past the end: wraps into the loop
    p.at(0, 2) = note(4, 0, 3);
    p.at(1, 3) = note(8, 4, 2, mk::S3M_NONE, 'F', 0xFF);
    p.at(2, 4) = note(0, 0, 2, mk::S3M_NONE, 'E', 0xFF);
    ASSERT_TRUE(rig.convert(s));
    std::vector<std::vector<int8_t>> exact;
    std::vector<std::pair<mod_instrument*, const int8_t*>> pooled;
    for (uint32_t i = 0; i < g_mod.slots[0]->instrument_count; ++i) {
      mod_instrument* ins = g_mod.slots[0]->instruments[i];
      if (!ins->data) continue;
      pooled.emplace_back(ins, ins->data);
      exact.emplace_back(ins->data, ins->data + ins->length);
      ins->data = exact.back().data();
    }
    ASSERT_EQ(mod_select(0), 0);
    mod_reset();
    for (uint8_t format : {kStereo16, kGames, uint8_t(kStereo16 | MOD_FORMAT_QUADRATIC)}) {
      mod_set_params(MOD_FULL_VOLUME, 44100, format, MOD_PLAY | MOD_REPEAT, 0, 0, 256, 128);
      render16(44100);
    }
    mod_stop();
    for (auto [ins, data] : pooled) ins->data = data;  // the pool's blocks again, for mod_free
  }
}

}  // namespace
