// The decoder's steps on hand-made granules: the Huffman tables and their
// decoding, scale factors, the reservoir, requantisation and reordering,
// intensity stereo, mid/side and the downmix (lame writes no intensity
// stereo and no mixed blocks), the IMDCT and synthesis against their
// definitions, and the output conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <set>

#include "sound/mp3_test_util.h"

using mp3_test::BitWriter;
using mp3_test::MemStream;

namespace {

const double kPi = std::numbers::pi;

class Mp3Unit : public testing::Test {
 protected:
  void SetUp() override {
    mp3_init_tables();
    memset(&mp3_work, 0, sizeof mp3_work);
    use_rate(1, 0);
  }
  // Band tables of a version and rate index, as the frame decoding selects them.
  void use_rate(int version, int rate_index) {
    const int row = (version == 1 ? 0 : 3) + rate_index;
    mp3_work.band_l = mp3_band_long[row];
    mp3_work.band_s = mp3_band_short[row];
  }
};

// The code word of (x, y) in a table, as bits to write.
std::pair<uint32_t, int> code_of(int table, int x, int y) {
  const MP3_HUFFMAN& t = mp3_huffman[table];
  for (int i = 0; i < t.count; ++i) {
    const uint32_t e = t.entries[i];
    if (int(e >> 4 & 15) == x && int(e & 15) == y) {
      const int length = int(e >> 8) & 31;
      return {(e >> 13) >> (MP3_CODE_BITS - length), length};
    }
  }
  ADD_FAILURE() << "no code for " << x << "," << y << " in table " << table;
  return {0, 1};
}

// Puts bits into a stream's reservoir at a byte position, with the mirror.
void fill_reservoir(mp3_stream* s, const std::vector<uint8_t>& bytes, int at = 0) {
  for (size_t i = 0; i < bytes.size(); ++i) s->reservoir[(size_t(at) + i) % MP3_RING] = bytes[i];
  memcpy(s->reservoir + MP3_RING, s->reservoir, MP3_MIRROR);
  s->main_bit = at * 8;
}

TEST_F(Mp3Unit, HuffmanTablesAreCompletePrefixCodes) {
  EXPECT_EQ(mp3_huffman[0].count, 0);
  EXPECT_EQ(mp3_huffman[0].entries, nullptr);
  EXPECT_EQ(mp3_huffman[4].entries, mp3_huffman[5].entries);
  EXPECT_EQ(mp3_huffman[14].entries, mp3_huffman[15].entries);
  EXPECT_EQ(mp3_huffman[4].linbits + mp3_huffman[14].linbits, 0);
  const int linbits16[8] = {1, 2, 3, 4, 6, 8, 10, 13}, linbits24[8] = {4, 5, 6, 7, 8, 9, 11, 13};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(mp3_huffman[16 + i].entries, mp3_huffman[16].entries);
    EXPECT_EQ(mp3_huffman[16 + i].linbits, linbits16[i]);
    EXPECT_EQ(mp3_huffman[24 + i].entries, mp3_huffman[24].entries);
    EXPECT_EQ(mp3_huffman[24 + i].linbits, linbits24[i]);
  }
  for (int t = 1; t < 34; ++t) {
    SCOPED_TRACE(t);
    const MP3_HUFFMAN& h = mp3_huffman[t];
    ASSERT_GT(h.count, 0);
    uint64_t kraft = 0;
    std::set<uint32_t> values;
    for (int i = 0; i < h.count; ++i) {
      const uint32_t e = h.entries[i], code = e >> 13;
      const int length = int(e >> 8) & 31;
      ASSERT_TRUE(length >= 1 && length <= MP3_CODE_BITS);
      EXPECT_EQ(code & ((1u << (MP3_CODE_BITS - length)) - 1), 0u) << "code padded with zeros";
      kraft += uint64_t(1) << (MP3_CODE_BITS - length);
      if (i + 1 < h.count) {
        EXPECT_LE(code + (1u << (MP3_CODE_BITS - length)), h.entries[i + 1] >> 13) << "prefix-free";
      }
      values.insert(e & 0xFF);
    }
    EXPECT_EQ(kraft, uint64_t(1) << MP3_CODE_BITS) << "complete";
    EXPECT_EQ(values.size(), size_t(h.count)) << "each value once";
    for (int p = 0; p < (1 << MP3_CUE_BITS); ++p) {
      // The cue's entry decodes the prefix padded with zeros: the last code not above it.
      const uint32_t w = uint32_t(p) << (MP3_CODE_BITS - MP3_CUE_BITS);
      const int i = int(h.cue[p] >> 16);
      ASSERT_LT(i, h.count);
      EXPECT_EQ(h.cue[p] & 0xFFFF, h.entries[i] & 0x1FFF) << "the entry's length and values";
      EXPECT_LE(h.entries[i] >> 13, w);
      if (i + 1 < h.count) {
        EXPECT_GT(h.entries[i + 1] >> 13, w);
      }
    }
    EXPECT_EQ(h.cue[1 << MP3_CUE_BITS] >> 16, uint32_t(h.count - 1));
  }
}

// Every code of every table decodes to its values, wherever it lies in the
// ring (the last ones run through the mirror of the ring's start).
TEST_F(Mp3Unit, EveryCodeDecodes) {
  MemStream m({});
  std::mt19937 random(3);
  for (int t = 1; t < 34; ++t) {
    const MP3_HUFFMAN& h = mp3_huffman[t];
    for (int i = 0; i < h.count; ++i) {
      const uint32_t e = h.entries[i];
      const int length = int(e >> 8) & 31;
      BitWriter w;
      const int skip = int(random() % 8);
      w.put(0, skip);
      w.put((e >> 13) >> (MP3_CODE_BITS - length), length);
      w.put(random(), 32);
      w.put(random(), 32);
      const int at = i % 3 == 0 ? MP3_RING - 2 : int(random() % 4000);
      fill_reservoir(m.s, w.bytes, at);
      m.s->main_bit = (at * 8 + skip) % MP3_RING_BITS;
      int32_t x, y;
      EXPECT_EQ(mp3_huffman_pair(m.s, t, &x, &y), length);
      EXPECT_EQ(x, int32_t(e >> 4 & 15));
      EXPECT_EQ(y, int32_t(e & 15));
      EXPECT_EQ(m.s->main_bit, (at * 8 + skip + length) % MP3_RING_BITS);
    }
  }
}

MP3_SIDE_INFO long_granule(int big_values, int t0, int t1, int t2, int part23, int count1_table = 0) {
  MP3_SIDE_INFO si{};
  MP3_GRANULE_INFO& g = si.gr[0][0];
  g.big_values = big_values;
  g.table_select[0] = t0;
  g.table_select[1] = t1;
  g.table_select[2] = t2;
  g.region0_count = 3;
  g.region1_count = 2;
  g.part2_3_length = part23;
  g.count1_table = count1_table;
  g.global_gain = 210;
  return si;
}

TEST_F(Mp3Unit, HuffmanDecodingOfRegionsQuadruplesAndTheGranuleEnd) {
  struct Case {
    const char* what;
    int big_values, table;  // table for all three regions
    std::vector<std::pair<int, int>> pairs;
    std::vector<int> quads;  // v w x y as 4 bits, signs all positive
    int extra;               // part2_3_length minus the bits written (negative: cut a quadruple)
    std::vector<int> expected;  // the first values
    int count;
  };
  const Case cases[] = {
      {"all from quadruples", 0, 1, {}, {0b1010, 0b0001, 0b1111}, 0, {1, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1}, 12},
      {"pairs then quadruples", 2, 1, {{1, 0}, {1, 1}}, {0b0100}, 0, {1, 0, 1, 1, 0, 1, 0, 0}, 8},
      {"table 0 reads no bits", 100, 0, {}, {0b1000}, 0, {0, 0, 0, 0}, 204},
      {"a quadruple that overruns stays", 0, 1, {}, {0b1100, 0b0011}, -2, {1, 1, 0, 0, 0, 0, 1, 1}, 8},
      {"bits left after 576 values are passed over", 288, 0, {}, {}, 40, {0, 0}, 576},
      {"big values past the granule", 400, 1, {}, {}, 0, {0, 0}, 576},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    memset(&mp3_work.q, 0x55, sizeof mp3_work.q);
    BitWriter w;
    int bits = 0;
    for (const auto& p : c.pairs) {
      const auto code = code_of(c.table, p.first, p.second);
      w.put(code.first, code.second);
      bits += code.second;
      for (int v : {p.first, p.second})
        if (v) w.put(0, 1), ++bits;  // sign: positive
    }
    for (int q : c.quads) {
      const auto code = code_of(32, q, 0);
      w.put(code.first, code.second);
      bits += code.second;
      const int signs = __builtin_popcount(unsigned(q));
      w.put(0, signs);
      bits += signs;
    }
    // Past the granule: ones (the shortest codes, all zero values).
    for (int k = 0; k < 40; ++k) w.put(0xFFFFFFFF, 32);
    MemStream m({});
    fill_reservoir(m.s, w.bytes, 100);
    const MP3_SIDE_INFO si = long_granule(c.big_values, c.table, c.table, c.table, bits + c.extra);
    mp3_huffman_decode(m.s, &si, 0, 0, 0);
    EXPECT_EQ(mp3_work.count[0], c.count);
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(mp3_work.q[0][i], c.expected[i]) << i;
    for (int i = c.count; i < 578; ++i) ASSERT_EQ(mp3_work.q[0][i], 0) << i;
    EXPECT_EQ(m.s->main_bit, 800 + bits + c.extra) << "the next granule starts where the side information says";
  }
}

TEST_F(Mp3Unit, RegionEndsStayInsideTheBandTable) {
  MemStream m(std::vector<uint8_t>(8, 0));
  std::vector<uint8_t> ones(600, 0xFF);
  fill_reservoir(m.s, ones, 0);
  MP3_SIDE_INFO si = long_granule(288, 13, 15, 24, 4095);
  si.gr[0][0].region0_count = 15;
  si.gr[0][0].region1_count = 7;
  mp3_huffman_decode(m.s, &si, 0, 0, 0);
  EXPECT_EQ(mp3_work.count[0], 576);
}

// Scale factors read into the shared arrays; the part2 length they took.
TEST_F(Mp3Unit, ScaleFactors) {
  MemStream m({});
  std::vector<uint8_t> bits(64, 0xA5);
  // MPEG-1: the second granule with every scfsi bit set reads nothing and
  // takes the first granule's values.
  fill_reservoir(m.s, bits, 0);
  m.s->header.version = 1;
  MP3_SIDE_INFO si{};
  si.gr[0][0].scalefac_compress = si.gr[1][0].scalefac_compress = 15;  // slen 4, 3
  EXPECT_EQ(mp3_read_scalefactors(m.s, &si, 0, 0), 11 * 4 + 10 * 3);
  for (int g = 0; g < 4; ++g) si.scfsi[0][g] = 1;
  const int32_t before = m.s->main_bit;
  EXPECT_EQ(mp3_read_scalefactors(m.s, &si, 1, 0), 0);
  EXPECT_EQ(m.s->main_bit, before);
  EXPECT_EQ(0, memcmp(mp3_work.scalefac_l[1][0], mp3_work.scalefac_l[0][0], 21));
  EXPECT_EQ(mp3_work.scalefac_l[1][0][21], 0);
  // Short and mixed blocks.
  si.gr[0][0].window_switching = 1;
  si.gr[0][0].block_type = 2;
  EXPECT_EQ(mp3_read_scalefactors(m.s, &si, 0, 0), 18 * 4 + 18 * 3);
  si.gr[0][0].mixed = 1;
  EXPECT_EQ(mp3_read_scalefactors(m.s, &si, 0, 0), 8 * 4 + 9 * 4 + 18 * 3);

  // MPEG-2: slen from scalefac_compress, and the intensity-coded right channel.
  struct Lsf {
    int compress;
    bool intensity_right;
    int bits;  // long block
    int slen_band0, slen_band20;
  };
  const Lsf lsf[] = {
      {5 * 16 * 1 + 0, false, 6 * 1 + 5 * 0 + 5 * 0 + 5 * 0, 1, 0},  // (1, 0, 0, 0)
      {399, false, 6 * 4 + 5 * 4 + 5 * 3 + 5 * 3, 4, 3},
      {400 + 4 * 7 + 2, false, 6 * 1 + 5 * 2 + 7 * 2, 1, 0},
      {511, true, 8 * 3 + 8 * 2, 3, 0},  // i = 255 continues 244..254: (3, 2, 0, 0), groups 8, 8, 5
      {510, true, 8 * 3 + 8 * 2, 3, 0},
      {2 * (36 * 2 + 6 * 3 + 4), true, 7 * 2 + 7 * 3 + 7 * 4, 2, 4},  // (2, 3, 4, 0), groups 7, 7, 7
  };
  m.s->header.version = 0;
  m.s->header.mode = 1;
  m.s->header.mode_ext = 1;
  for (const Lsf& c : lsf) {
    SCOPED_TRACE(c.compress);
    MP3_SIDE_INFO s2{};
    const int ch = c.intensity_right ? 1 : 0;
    s2.gr[0][ch].scalefac_compress = c.compress;
    EXPECT_EQ(mp3_read_scalefactors(m.s, &s2, 0, ch), c.bits);
    if (c.intensity_right) {
      EXPECT_EQ(mp3_work.right_slen_l[0], c.slen_band0);
      EXPECT_EQ(mp3_work.right_slen_l[20], c.slen_band20);
      EXPECT_EQ(mp3_work.right_slen_l[21], 0);
      EXPECT_EQ(mp3_work.intensity_scale, c.compress & 1);
    }
  }
}

TEST_F(Mp3Unit, TheMirrorFollowsEveryAppendThatTouchesTheRingsStart) {
  std::vector<uint8_t> data(3000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + 1);
  MemStream m(data);
  for (int start : {0, 1, 3, 4093, 4095}) {
    SCOPED_TRACE(start);
    m.source.pos = m.data.data();
    m.s->write_pos = start;
    ASSERT_EQ(mp3_reservoir_append(m.s, 6), MP3_OK);
    EXPECT_EQ(0, memcmp(m.s->reservoir + MP3_RING, m.s->reservoir, MP3_MIRROR));
    EXPECT_EQ(m.s->write_pos, (start + 6) % MP3_RING);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(m.s->reservoir[(start + i) % MP3_RING], data[size_t(i)]);
  }
  // A frame's data cut short by the end of the source is reported.
  m.source.pos = m.data.data() + 2990;
  EXPECT_EQ(mp3_reservoir_append(m.s, 20), MP3_END);
}

TEST_F(Mp3Unit, SideInformationSizes) {
  struct Case {
    int version, mode, bytes, main_data_begin, private_bits;
  };
  // Single-channel MPEG-2: 9 bytes, an 8-bit main_data_begin and 1 private bit.
  const Case cases[] = {{1, 3, 17, 511, 31}, {1, 0, 32, 511, 7}, {0, 3, 9, 255, 1}, {0, 1, 17, 255, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + "/" + std::to_string(c.mode));
    MemStream m(std::vector<uint8_t>(40, 0xFF));
    m.s->header.version = c.version;
    m.s->header.mode = c.mode;
    MP3_SIDE_INFO si{};
    EXPECT_EQ(mp3_read_side_info(m.s, &si), MP3_OK);
    EXPECT_EQ(m.source.pos - m.data.data(), c.bytes);
    EXPECT_EQ(si.main_data_begin, c.main_data_begin);
    EXPECT_EQ(si.private_bits, c.private_bits);
    EXPECT_EQ(si.gr[0][0].part2_3_length, 4095);
  }
  MP3_HEADER h{};
  h.version = 1, h.layer = 1, h.bitrate_index = 9, h.rate_index = 0;
  EXPECT_EQ(mp3_frame_bytes(&h), 417);
  h.padding = 1;
  EXPECT_EQ(mp3_frame_bytes(&h), 418);
  h.version = 0, h.rate_index = 2, h.bitrate_index = 14, h.padding = 0;  // 160 kbit/s at 16 kHz
  EXPECT_EQ(mp3_frame_bytes(&h), 720);
}

// ---- requantisation and stereo ----

// Long blocks: values of 1 give 2^((global_gain - 210 - m (sf + preflag pretab)) / 4).
TEST_F(Mp3Unit, RequantisationOfLongShortAndMixedBlocks) {
  MemStream m({});
  MP3_SIDE_INFO si{};
  MP3_GRANULE_INFO& g = si.gr[0][0];
  g.global_gain = 210;
  g.preflag = 1;
  for (int i = 0; i < 576; ++i) mp3_work.q[0][i] = i % 2 ? -1 : 1;
  mp3_work.count[0] = 576;
  mp3_requantize(0, 0, &si, m.s);
  const int16_t* band = mp3_work.band_l;
  for (int b = 0; b < 22; ++b)
    for (int i = band[b]; i < band[b + 1]; ++i)
      ASSERT_FLOAT_EQ(mp3_work.xr[0][i], float((i % 2 ? -1 : 1) * std::pow(2.0, -2.0 * mp3_pretab[b] / 4))) << i;

  // An exponent below -127 gives 0; values past the count are 0.
  g.global_gain = 0;
  mp3_work.count[0] = 100;
  mp3_requantize(0, 0, &si, m.s);
  for (int i = 0; i < 576; ++i) ASSERT_EQ(mp3_work.xr[0][i], 0.0f);

  // Short blocks at 44.1 kHz: value k of window w of band b goes to its subband.
  g.global_gain = 210;
  g.window_switching = 1;
  g.block_type = 2;
  for (int i = 0; i < 576; ++i) mp3_work.q[0][i] = 1 + i % 15;
  mp3_work.count[0] = 576;
  mp3_requantize(0, 0, &si, m.s);
  auto at = [](int i) { return double(std::pow(1 + i % 15, 4.0 / 3)); };
  // Band 0 (4 lines): window 0 at 0..3, window 1 at 6..9, window 2 at 12..15.
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(mp3_work.xr[0][k], float(at(k)));
    EXPECT_FLOAT_EQ(mp3_work.xr[0][6 + k], float(at(4 + k)));
    EXPECT_FLOAT_EQ(mp3_work.xr[0][12 + k], float(at(8 + k)));
  }
  // Band 1, window 0: lines 4, 5 at 4, 5; lines 6, 7 at 18, 19.
  EXPECT_FLOAT_EQ(mp3_work.xr[0][4], float(at(12)));
  EXPECT_FLOAT_EQ(mp3_work.xr[0][5], float(at(13)));
  EXPECT_FLOAT_EQ(mp3_work.xr[0][18], float(at(14)));
  EXPECT_FLOAT_EQ(mp3_work.xr[0][19], float(at(15)));

  // Mixed: the first 36 values as long bands, then short bands from 3.
  g.mixed = 1;
  g.subblock_gain[1] = 1;
  for (int i = 0; i < 576; ++i) mp3_work.q[0][i] = 1;
  mp3_requantize(0, 0, &si, m.s);
  for (int i = 0; i < 36; ++i) ASSERT_FLOAT_EQ(mp3_work.xr[0][i], 1.0f) << i;
  EXPECT_FLOAT_EQ(mp3_work.xr[0][36], 1.0f);      // band 3, window 0, line 12
  EXPECT_FLOAT_EQ(mp3_work.xr[0][36 + 6], 0.25f);  // window 1: subblock gain 1 = 2^-2
}

// A joint-stereo granule of long blocks: the right channel ends at band 6,
// the intensity positions of bands 6 and up are set per case.
struct StereoSetup {
  int version;
  int mode_ext;
  int position;  // intensity position of every band from 7 up
  int scale;     // MPEG-2 intensity scale
  int slen;      // MPEG-2 slen of those bands
};

void set_stereo(mp3_stream* s, MP3_SIDE_INFO* si, const StereoSetup& c) {
  s->header.version = c.version;
  s->header.mode = 1;
  s->header.mode_ext = c.mode_ext;
  for (int ch = 0; ch < 2; ++ch) si->gr[0][ch].global_gain = 210;
  const int16_t* band = mp3_work.band_l;
  for (int i = 0; i < 576; ++i) {
    mp3_work.q[0][i] = i < 400 ? 8 : 0;
    mp3_work.q[1][i] = i < band[6] ? 1 : 0;  // last non-zero value in band 5
  }
  mp3_work.count[0] = 400;
  mp3_work.count[1] = band[7] + 2;  // zeros decoded past the last non-zero one
  for (int b = 0; b < 22; ++b) {
    mp3_work.scalefac_l[0][1][b] = uint8_t(b >= 7 ? c.position : 0);
    mp3_work.right_slen_l[b] = uint8_t(c.slen);
  }
  mp3_work.intensity_scale = c.scale;
}

TEST_F(Mp3Unit, IntensityAndMidSideStereo) {
  const float v = float(std::pow(8.0, 4.0 / 3)), half = 0.707106781f;
  struct Case {
    const char* what;
    StereoSetup setup;
    float left, right;  // in band 10 for a left value v
  };
  const double k4 = std::pow(2.0, -0.25), k2 = std::pow(2.0, -0.5);
  const double t2 = std::tan(2 * kPi / 12);
  const Case cases[] = {
      {"MPEG-1 position 6: all left", {1, 1, 6, 0, 0}, v, 0.0f},
      {"MPEG-1 position 0: all right", {1, 1, 0, 0, 0}, 0.0f, v},
      {"MPEG-1 position 2", {1, 1, 2, 0, 0}, float(v * t2 / (1 + t2)), float(v / (1 + t2))},
      {"MPEG-1 position 7 is not intensity: mid/side", {1, 3, 7, 0, 0}, v * half, v * half},
      {"MPEG-1 position 9 is not intensity: left/right", {1, 1, 9, 0, 0}, v, 0.0f},
      {"MPEG-2 odd position 3", {0, 1, 3, 0, 3}, float(v * std::pow(k4, 2)), v},
      {"MPEG-2 even position 4, scale 1", {0, 1, 4, 1, 3}, v, float(v * std::pow(k2, 2))},
      {"MPEG-2 position 2^slen - 1 is not intensity", {0, 1, 7, 0, 3}, v, 0.0f},
      {"mid/side alone: the larger count", {1, 2, 0, 0, 0}, v * half, v * half},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    memset(&mp3_work, 0, sizeof mp3_work);
    use_rate(c.setup.version, 0);
    MemStream m({});
    MP3_SIDE_INFO si{};
    set_stereo(m.s, &si, c.setup);
    mp3_stereo(0, &si, m.s);
    const int i = mp3_work.band_l[10] + 1;
    EXPECT_NEAR(mp3_work.xr[0][i], c.left, std::abs(c.left) * 1e-6);
    EXPECT_NEAR(mp3_work.xr[1][i], c.right, std::abs(c.right) * 1e-6);
    // Below the bound (band 6 and under, where the right channel has values):
    // mid/side or left/right only.
    const float l = mp3_work.xr[0][2], r = mp3_work.xr[1][2];
    if (c.setup.mode_ext & 2) {
      EXPECT_FLOAT_EQ(l, (v + 1) * half);
      EXPECT_FLOAT_EQ(r, (v - 1) * half);
    } else {
      EXPECT_FLOAT_EQ(l, v);
      EXPECT_FLOAT_EQ(r, 1.0f);
    }
  }
}

TEST_F(Mp3Unit, DownmixIsTheMeanOfTheChannelsAfterTheStereoStage) {
  const float v = float(std::pow(8.0, 4.0 / 3)), half = 0.707106781f;
  struct Case {
    const char* what;
    StereoSetup setup;
    int mode;
    float value;  // in band 10 for left v
  };
  const double k4 = std::pow(2.0, -0.25);
  const Case cases[] = {
      {"left/right", {1, 0, 0, 0, 0}, 0, v * 0.5f},
      {"mid/side", {1, 2, 0, 0, 0}, 1, v * half},
      {"MPEG-1 intensity: the mean, v / 2", {1, 1, 3, 0, 0}, 1, v * 0.5f},
      {"MPEG-2 intensity position 0 gives v", {0, 1, 0, 0, 3}, 1, v},
      {"MPEG-2 intensity position 5", {0, 1, 5, 0, 3}, 1, float(v * (1 + std::pow(k4, 3)) / 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    memset(&mp3_work, 0, sizeof mp3_work);
    use_rate(c.setup.version, 0);
    MemStream m({}, MP3_FORMAT{16, 1, 44100});
    MP3_SIDE_INFO si{};
    set_stereo(m.s, &si, c.setup);
    m.s->header.mode = c.mode;
    mp3_downmix(0, &si, m.s);
    EXPECT_NEAR(mp3_work.xr[0][mp3_work.band_l[10] + 1], c.value, v * 1e-6);
  }
}

// ---- alias reduction, IMDCT, synthesis, output ----

// The 36-point IMDCT with the block's window, by its definition.
std::vector<double> imdct_reference(const float* x, int block_type) {
  std::vector<double> z(36, 0.0);
  if (block_type == 2) {
    for (int w = 0; w < 3; ++w)
      for (int i = 0; i < 12; ++i) {
        double sum = 0;
        for (int k = 0; k < 6; ++k) sum += x[6 * w + k] * std::cos(kPi / 24 * (2 * i + 1 + 6) * (2 * k + 1));
        z[size_t(6 + 6 * w + i)] += sum * std::sin(kPi / 12 * (i + 0.5));
      }
    return z;
  }
  for (int i = 0; i < 36; ++i) {
    double sum = 0;
    for (int k = 0; k < 18; ++k) sum += x[k] * std::cos(kPi / 72 * (2 * i + 1 + 18) * (2 * k + 1));
    const double normal = std::sin(kPi / 36 * (i + 0.5));
    double win = normal;
    if (block_type == 1) win = i < 18 ? normal : i < 24 ? 1 : i < 30 ? std::sin(kPi / 12 * (i - 18 + 0.5)) : 0;
    if (block_type == 3) win = i < 6 ? 0 : i < 12 ? std::sin(kPi / 12 * (i - 6 + 0.5)) : i < 18 ? 1 : normal;
    z[size_t(i)] = sum * win;
  }
  return z;
}

TEST_F(Mp3Unit, ImdctFollowsItsDefinitionWithOverlapAndFrequencyInversion) {
  MemStream m({});
  std::mt19937 random(11);
  std::uniform_real_distribution<float> value(-1000, 1000);
  for (int type = 0; type < 4; ++type) {
    SCOPED_TRACE(type);
    for (int sb = 4; sb < 6; ++sb) {  // an even and an odd subband
      float* x = mp3_work.xr[0] + 18 * sb;
      float overlap[18];
      for (int i = 0; i < 18; ++i) x[i] = value(random), overlap[i] = m.s->overlap[0][sb][i] = value(random);
      const std::vector<double> z = imdct_reference(x, type);
      mp3_imdct(m.s, type, sb, 0);
      for (int i = 0; i < 18; ++i) {
        const double out = (z[size_t(i)] + overlap[i]) * (sb % 2 && i % 2 ? -1 : 1);
        EXPECT_NEAR(mp3_work.time[0][sb][i], out, 0.1) << i;
        EXPECT_NEAR(m.s->overlap[0][sb][i], z[size_t(18 + i)], 0.1) << i;
      }
    }
  }
}

// Mixed blocks: no alias reduction, the normal window in subbands 0 and 1,
// the short window above.
TEST_F(Mp3Unit, MixedBlocksTransformLongThenShortWithoutAliasReduction) {
  MemStream m({});
  MP3_GRANULE_INFO gi{};
  gi.window_switching = 1;
  gi.block_type = 2;
  gi.mixed = 1;
  std::mt19937 random(5);
  std::uniform_real_distribution<float> value(-500, 500);
  for (int i = 0; i < 576; ++i) mp3_work.xr[0][i] = value(random);
  float xr[576];
  memcpy(xr, mp3_work.xr[0], sizeof xr);
  mp3_channel_to_pcm(m.s, &gi, 0);
  EXPECT_EQ(0, memcmp(xr, mp3_work.xr[0], sizeof xr)) << "no alias reduction";
  for (int sb = 0; sb < 4; ++sb) {
    const std::vector<double> z = imdct_reference(xr + 18 * sb, sb < 2 ? 0 : 2);
    for (int i = 0; i < 18; ++i)
      EXPECT_NEAR(mp3_work.time[0][sb][i], z[size_t(i)] * (sb % 2 && i % 2 ? -1 : 1), 0.05) << sb << "/" << i;
  }
}

// A joint-stereo granule whose values end at subband 3: what alias reduction
// spreads into subband 3 goes through the IMDCT like any other value.
TEST_F(Mp3Unit, AliasReductionSpreadAboveJointStereoValuesIsTransformed) {
  use_rate(1, 0);
  MemStream m({});
  MP3_SIDE_INFO si{};
  set_stereo(m.s, &si, {1, 2, 0, 0, 0});
  for (int i = 0; i < 576; ++i) mp3_work.q[0][i] = mp3_work.q[1][i] = i < 54 ? 5 - i % 11 : 0;
  mp3_work.count[0] = mp3_work.count[1] = 54;  // three subbands
  mp3_stereo(0, &si, m.s);
  ASSERT_EQ(mp3_work.xr[0][54], 0.0f);
  mp3_channel_to_pcm(m.s, &si.gr[0][0], 0);  // alias reduction in place, then the IMDCT
  ASSERT_NE(mp3_work.xr[0][54], 0.0f) << "alias reduction reaches subband 3";
  const std::vector<double> z = imdct_reference(mp3_work.xr[0] + 54, 0);
  double energy = 0;
  for (int i = 0; i < 18; ++i) {
    EXPECT_NEAR(mp3_work.time[0][3][i], z[size_t(i)] * (i % 2 ? -1 : 1), 0.05) << i;
    energy += std::abs(z[size_t(i)]);
  }
  EXPECT_GT(energy, 1.0);
}

// The polyphase synthesis against the standard's matrixing and window, over
// two granules so the history carries.
TEST_F(Mp3Unit, SynthesisFollowsTheStandardFilterBank) {
  MemStream m({}, MP3_FORMAT{16, 1, 44100});
  std::mt19937 random(9);
  std::uniform_real_distribution<float> value(-0.3f, 0.3f);
  std::vector<double> fifo(1024, 0.0);
  for (int granule = 0; granule < 2; ++granule) {
    for (int sb = 0; sb < 32; ++sb)
      for (int t = 0; t < 18; ++t) mp3_work.time[0][sb][t] = value(random);
    mp3_synthesis(m.s, 0);
    for (int t = 0; t < 18; ++t) {
      std::copy_backward(fifo.begin(), fifo.end() - 64, fifo.end());
      for (int i = 0; i < 64; ++i) {
        double sum = 0;
        for (int k = 0; k < 32; ++k) sum += std::cos((16 + i) * (2 * k + 1) * kPi / 64) * mp3_work.time[0][k][t];
        fifo[size_t(i)] = sum;
      }
      for (int j = 0; j < 32; ++j) {
        double out = 0;
        for (int i = 0; i < 8; ++i) {
          out += fifo[size_t(128 * i + j)] * mp3_synth_window[64 * i + j];
          out += fifo[size_t(128 * i + 96 + j)] * mp3_synth_window[64 * i + 32 + j];
        }
        ASSERT_NEAR(mp3_work.out[0][32 * t + j], out, 0.05 + std::abs(out) * 2e-6) << granule << "/" << t << "/" << j;
      }
    }
  }
}

TEST_F(Mp3Unit, SamplesAreClippedAndCutTowardZero) {
  MemStream m({}, MP3_FORMAT{16, 1, 44100});
  const float in[] = {40000.0f, -40000.0f, 1.9f, -1.9f, 32767.9f, -32768.9f, 0.4f, -0.4f};
  const int16_t out[] = {32767, -32768, 1, -1, 32767, -32768, 0, 0};
  memcpy(mp3_work.out[0], in, sizeof in);
  mp3_to_pcm(m.s);
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(mp3_work.pcm[i], out[i]) << i;

  // 8 bits: (s + 32768) / 256; the source rate: 576 samples, position 0.
  static uint8_t buffer[4096];
  m.s->out = buffer;
  m.s->out_capacity = sizeof buffer;
  m.s->output_bits = 8;
  m.s->source_rate = 44100;
  m.s->resample_pos = 1234;
  const float eight[] = {-32768.0f, 0.0f, 32767.0f, -1.0f, 255.0f, 256.0f};
  const uint8_t bytes[] = {0, 128, 255, 127, 128, 129};
  memcpy(mp3_work.out[0], eight, sizeof eight);
  mp3_output(m.s);
  EXPECT_EQ(m.s->out_avail, 576);
  EXPECT_EQ(m.s->resample_pos, 0u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(buffer[i], bytes[i]) << i;
}

}  // namespace
