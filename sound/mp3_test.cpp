// The MP3 stream: refusals, the frame search, renders in any chunks, loops,
// cut and damaged files, the output format (8 bits, channels, resampling) and
// the gains, on lame's files and on frames made here.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/io/jx_io.h"
#include "sound/mp3_test_util.h"
#include "tools/jxpack/jxpack_lib.h"

using mp3_test::BitWriter;
using mp3_test::MemStream;

namespace {

const MP3_FORMAT kStereo44{16, 2, 44100};

std::vector<uint8_t> cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A Layer III frame at 128 kbit/s, 44.1 kHz, single channel, whose side
// information is all zero but main_data_begin: 417 bytes.
std::vector<uint8_t> mono_frame(int main_data_begin) {
  std::vector<uint8_t> f = mp3_test::header(1, 1, 1, 9, 0, 0, 3);
  BitWriter side;
  side.put(uint32_t(main_data_begin), 9);
  side.put(0, 17 * 8 - 9);
  f = cat(f, side.bytes);
  f.resize(417, 0);
  return f;
}

// Offsets of the frames the decoder finds in a file.
std::vector<size_t> frame_offsets(const std::vector<uint8_t>& bytes) {
  MemStream m(bytes);
  std::vector<size_t> at;
  while (mp3_sync(m.s) == MP3_OK) {
    const size_t start = size_t(m.source.pos - m.data.data()) - 4;
    at.push_back(start);
    m.source.pos = m.data.data() + std::min(bytes.size(), start + size_t(mp3_frame_bytes(&m.s->header)));
  }
  return at;
}

// Renders n bytes at once; the render's result in *more.
std::vector<uint8_t> render(mp3_stream* s, size_t n, int* more = nullptr) {
  std::vector<uint8_t> out(n);
  const int r = mp3_render(s, out.data(), int32_t(n));
  if (more) *more = r;
  return out;
}

class Mp3Stream : public testing::Test {
 protected:
  // A lame file of the test signal, made once per test.
  std::string lame(const std::string& name, int rate, int channels, double seconds, const std::string& options) {
    if (!mp3_test::encode(name, rate, channels, seconds, options)) ADD_FAILURE() << "lame failed";
    return name;
  }
};

TEST(Mp3Open, RefusesBadFormatsMissingFilesAndStreamsItDoesNotDecode) {
  const std::vector<uint8_t> pad(600, 0);
  jx_test::write_bytes("layer3.mp3", cat(mono_frame(0), mono_frame(0)));
  jx_test::write_bytes("text.mp3", std::vector<uint8_t>(2000, 'a'));
  jx_test::write_bytes("layer1.mp3", cat(mp3_test::header(1, 3, 0, 9, 0, 0, 3), pad));
  jx_test::write_bytes("layer2.mp3", cat(mp3_test::header(1, 2, 1, 9, 0, 0, 3), pad));
  jx_test::write_bytes("mpeg25.mp3", cat(mp3_test::header(0, 1, 1, 9, 0, 0, 3, 0, true), pad));
  jx_test::write_bytes("free.mp3", cat(mp3_test::header(1, 1, 1, 0, 0, 0, 3), pad));
  jx_test::write_bytes("empty.mp3", {});
  struct Refusal {
    const char* file;
    MP3_FORMAT format;
  };
  const Refusal refusals[] = {
      {"layer3.mp3", {12, 2, 44100}}, {"layer3.mp3", {16, 3, 44100}}, {"layer3.mp3", {8, 0, 44100}},
      {"layer3.mp3", {16, 2, 0}},     {"layer3.mp3", {16, 2, MP3_MAX_RATE + 1}},
      {"missing.mp3", kStereo44},     {"text.mp3", kStereo44},   {"layer1.mp3", kStereo44},
      {"layer2.mp3", kStereo44},      {"mpeg25.mp3", kStereo44}, {"free.mp3", kStereo44},
      {"empty.mp3", kStereo44},
  };
  for (const Refusal& r : refusals)
    for (int mode : std::initializer_list<int>{0, MP3_MODE_MEMORY, MP3_MODE_MEMORY | MP3_MODE_LOOP}) {
      SCOPED_TRACE(std::string(r.file) + " mode " + std::to_string(mode) + " bits " + std::to_string(r.format.bits));
      EXPECT_EQ(mp3_open(r.file, mode, r.format), nullptr);
    }
  mp3_stream* s = mp3_open("layer3.mp3", MP3_MODE_MEMORY, kStereo44);
  ASSERT_NE(s, nullptr);
  mp3_close(s);
  mp3_close(nullptr);
}

TEST(Mp3Sync, FindsFramesAndReportsTheOnesItDoesNotDecode) {
  const std::vector<uint8_t> junk = {0x12, 0xFF, 0x00, 0xFF, 0xF3, 0x7F};
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int status;
  };
  const Case cases[] = {
      {"a frame after junk", cat(junk, mono_frame(0)), MP3_OK},
      {"MPEG-2.5", mp3_test::header(0, 1, 1, 9, 0, 0, 3, 0, true), MP3_MPEG25},
      {"Layer I with a CRC", mp3_test::header(1, 3, 0, 9, 0, 0, 3), MP3_LAYER1},
      {"MPEG-2 Layer I", mp3_test::header(0, 3, 1, 9, 0, 0, 3), MP3_LAYER1},
      {"free format", mp3_test::header(1, 1, 1, 0, 0, 0, 3), MP3_FREE_FORMAT},
      {"MPEG-1 Layer I without a CRC is noise", cat(mp3_test::header(1, 3, 1, 9, 0, 0, 3), mono_frame(0)), MP3_OK},
      {"bitrate 15 is noise", cat(mp3_test::header(1, 1, 1, 15, 0, 0, 3), mono_frame(0)), MP3_OK},
      {"rate 3 is noise", cat(mp3_test::header(1, 1, 1, 9, 3, 0, 3), mono_frame(0)), MP3_OK},
      {"layer 0 is noise", cat(mp3_test::header(1, 0, 1, 9, 0, 0, 3), mono_frame(0)), MP3_OK},
      {"an invalid MPEG-2.5 sync is noise", cat(mp3_test::header(0, 0, 1, 9, 0, 0, 3, 0, true), mono_frame(0)), MP3_OK},
      {"no frame", junk, MP3_END},
      {"nothing", {}, MP3_END},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemStream m(c.bytes);
    EXPECT_EQ(mp3_sync(m.s), c.status);
    if (c.status == MP3_OK) {
      EXPECT_EQ(m.s->header.layer, 1);
      EXPECT_EQ(m.s->header.bitrate_index, 9);
      EXPECT_EQ(m.s->header.mode, 3);
    }
  }
}

TEST_F(Mp3Stream, JunkBeforeTheFirstFrameIsPassedOver) {
  if (!jx_test::need_programs({"lame"})) return;
  const std::vector<uint8_t> clean = jx_test::read_bytes(lame("clean.mp3", 44100, 2, 1.0, "-b 128"));
  std::vector<uint8_t> junk(3000);
  uint32_t seed = 7;
  for (uint8_t& b : junk) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16) & 0x7F;  // no sync in it
  jx_test::write_bytes("junk.mp3", cat(junk, clean));
  const std::vector<int16_t> a = mp3_test::decode("clean.mp3", kStereo44), b = mp3_test::decode("junk.mp3", kStereo44);
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b);
}

// A file cut at a frame whose main data begins in earlier frames: nothing
// comes out until the reservoir holds enough, then, from the third decoded
// granule on (the overlap and the synthesis history have caught up), the
// same samples as the whole file.
TEST_F(Mp3Stream, AStreamCutInTheMiddleDecodesLikeTheWhole) {
  if (!jx_test::need_programs({"lame"})) return;
  const std::vector<uint8_t> whole = jx_test::read_bytes(lame("whole.mp3", 44100, 2, 2.0, "-b 128 -m s"));
  const std::vector<size_t> frames = frame_offsets(whole);
  ASSERT_GT(frames.size(), 40u);
  size_t cut = 0;
  for (size_t k = frames.size() / 2; k < frames.size() && !cut; ++k) {
    const size_t side = frames[k] + 4;
    if ((whole[side] << 1 | whole[side + 1] >> 7) != 0) cut = k;  // main_data_begin
  }
  ASSERT_NE(cut, 0u);
  jx_test::write_bytes("cut.mp3", std::vector<uint8_t>(whole.begin() + ptrdiff_t(frames[cut]), whole.end()));
  const std::vector<int16_t> all = mp3_test::decode("whole.mp3", kStereo44), part = mp3_test::decode("cut.mp3", kStereo44);
  const size_t granule = 2 * 576;
  // The first decoded frame is the first whose main data the cut file holds.
  const size_t skipped = (frames.size() - cut) * 2 * granule - part.size();
  EXPECT_GE(skipped, 2 * granule);  // the frame cut from its main data gives nothing
  EXPECT_EQ(skipped % (2 * granule), 0u);
  ASSERT_GT(part.size(), 3 * granule);
  const size_t first = cut * 2 * granule + skipped;
  EXPECT_NE(std::vector<int16_t>(part.begin(), part.begin() + granule),
            std::vector<int16_t>(all.begin() + ptrdiff_t(first), all.begin() + ptrdiff_t(first + granule)));
  EXPECT_TRUE(std::equal(part.begin() + 2 * granule, part.end(), all.begin() + ptrdiff_t(first + 2 * granule)));
}

TEST_F(Mp3Stream, AnySplitOfARenderGivesTheSameBytes) {
  if (!jx_test::need_programs({"lame"})) return;
  const std::string file = lame("split.mp3", 22050, 2, 1.0, "-b 64 -m j");
  std::vector<uint8_t> reference;
  for (int mode : std::initializer_list<int>{MP3_MODE_MEMORY, 0}) {
    for (uint32_t pattern = 0; pattern < 4; ++pattern) {
      SCOPED_TRACE("mode " + std::to_string(mode) + " pattern " + std::to_string(pattern));
      mp3_stream* s = mp3_open(file.c_str(), mode, MP3_FORMAT{16, 2, 44100});
      ASSERT_NE(s, nullptr);
      std::vector<uint8_t> out;
      uint32_t seed = pattern;
      const size_t total = 44100 * 4;
      while (out.size() < total) {
        // Odd sizes, single bytes, empty renders, and more than a frame at once.
        size_t n = pattern == 0 ? 4410 * 4 : pattern == 1 ? 1 : ((seed = seed * 1103515245u + 12345u) >> 16) % 9000;
        if (pattern == 3 && n % 5 == 0) n = 0;
        n = std::min(n, total - out.size());
        const std::vector<uint8_t> part = render(s, n);
        out.insert(out.end(), part.begin(), part.end());
      }
      mp3_close(s);
      if (reference.empty()) reference = out;
      EXPECT_EQ(out, reference);
    }
  }
}

TEST_F(Mp3Stream, ARequestOfNothingChangesNothing) {
  if (!jx_test::need_programs({"lame"})) return;
  const std::string file = lame("zero.mp3", 44100, 2, 0.5, "-b 128");
  mp3_stream* s = mp3_open(file.c_str(), MP3_MODE_MEMORY, kStereo44);
  ASSERT_NE(s, nullptr);
  render(s, 1000);
  const int32_t avail = s->out_avail, taken = s->out_taken, frames = s->frame_count;
  int more = 0;
  render(s, 0, &more);
  EXPECT_EQ(more, 1);
  EXPECT_EQ(s->out_avail, avail);
  EXPECT_EQ(s->out_taken, taken);
  EXPECT_EQ(s->frame_count, frames);
  mp3_close(s);
}

// The second pass of a looping stream equals the first, from memory and from
// the file, at the source rate and resampled (the restart also clears the
// resample position).
TEST_F(Mp3Stream, TheSecondPassOfALoopEqualsTheFirst) {
  if (!jx_test::need_programs({"lame"})) return;
  const std::string file = lame("loop.mp3", 32000, 2, 0.7, "-b 96");
  for (int32_t rate : {32000, 44100, 22050}) {
    const MP3_FORMAT format{16, 2, rate};
    const std::vector<int16_t> once = mp3_test::decode(file, format);
    ASSERT_FALSE(once.empty());
    for (int mode : std::initializer_list<int>{MP3_MODE_LOOP, MP3_MODE_LOOP | MP3_MODE_MEMORY}) {
      SCOPED_TRACE("rate " + std::to_string(rate) + " mode " + std::to_string(mode));
      mp3_stream* s = mp3_open(file.c_str(), mode, format);
      ASSERT_NE(s, nullptr);
      int more = 0;
      const std::vector<uint8_t> bytes = render(s, once.size() * 2 * 5 / 2, &more);
      EXPECT_EQ(more, 1);
      std::vector<int16_t> three(bytes.size() / 2);
      memcpy(three.data(), bytes.data(), bytes.size());
      for (size_t pass = 0; pass < 2; ++pass)
        EXPECT_TRUE(std::equal(once.begin(), once.end(), three.begin() + ptrdiff_t(pass * once.size())));
      EXPECT_TRUE(std::equal(three.begin() + ptrdiff_t(2 * once.size()), three.end(), once.begin()));
      mp3_close(s);
    }
  }
}

TEST_F(Mp3Stream, TheEndFillsWithSilenceAndStaysEnded) {
  if (!jx_test::need_programs({"lame"})) return;
  const std::string file = lame("end.mp3", 44100, 1, 0.3, "-b 64");
  for (int32_t bits : {8, 16}) {
    SCOPED_TRACE(bits);
    const MP3_FORMAT format{bits, 1, 44100};
    const size_t samples = mp3_test::decode(file, format).size(), bytes = samples * size_t(bits / 8);
    mp3_stream* s = mp3_open(file.c_str(), MP3_MODE_MEMORY, format);
    ASSERT_NE(s, nullptr);
    int more = 0;
    std::vector<uint8_t> out = render(s, bytes + 1000, &more);
    EXPECT_EQ(more, 0);
    const uint8_t silence = bits == 8 ? 128 : 0;
    EXPECT_TRUE(std::all_of(out.begin() + ptrdiff_t(bytes), out.end(), [&](uint8_t b) { return b == silence; }));
    out = render(s, 333, &more);
    EXPECT_EQ(more, 0);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [&](uint8_t b) { return b == silence; }));
    mp3_close(s);
  }
}

// A looping stream whose whole pass gives no sound would loop for ever on the
// timer thread: it ends in silence instead.
TEST(Mp3Loop, APassWithoutSoundEndsTheStream) {
  // One frame whose main data lies before the file's start, then noise.
  jx_test::write_bytes("silent.mp3", cat(mono_frame(300), std::vector<uint8_t>(100, 0x11)));
  for (int mode : std::initializer_list<int>{MP3_MODE_LOOP, MP3_MODE_LOOP | MP3_MODE_MEMORY}) {
    mp3_stream* s = mp3_open("silent.mp3", mode, kStereo44);
    ASSERT_NE(s, nullptr);
    int more = 1;
    const std::vector<uint8_t> out = render(s, 5000, &more);
    EXPECT_EQ(more, 0);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0; }));
    render(s, 5000, &more);
    EXPECT_EQ(more, 0);
    mp3_close(s);
  }
}

// The last frame of a file cut short is not decoded from stale reservoir bytes.
TEST_F(Mp3Stream, AFrameCutShortAtTheEndIsNotDecoded) {
  if (!jx_test::need_programs({"lame"})) return;
  const std::vector<uint8_t> whole = jx_test::read_bytes(lame("short.mp3", 44100, 2, 1.0, "-b 128 -m s"));
  const std::vector<size_t> frames = frame_offsets(whole);
  ASSERT_GT(frames.size(), 3u);
  jx_test::write_bytes("cut_end.mp3", std::vector<uint8_t>(whole.begin(), whole.begin() + ptrdiff_t(frames.back() + 100)));
  const std::vector<int16_t> all = mp3_test::decode("short.mp3", kStereo44),
                             part = mp3_test::decode("cut_end.mp3", kStereo44);
  ASSERT_EQ(part.size(), all.size() - 2 * 1152);
  EXPECT_TRUE(std::equal(part.begin(), part.end(), all.begin()));
}

// Output rate other than the source's: output sample k of a granule is the
// source sample at the 16.16 position p / 65536, p advancing by source rate x
// 65536 / output rate and carried from granule to granule.
TEST_F(Mp3Stream, ResamplingTakesTheNearestLowerSample) {
  if (!jx_test::need_programs({"lame"})) return;
  struct Case {
    int source, output;
  };
  const Case cases[] = {{22050, 44100}, {32000, 44100}, {48000, 44100}, {44100, 22050}, {16000, 11025}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.source) + " to " + std::to_string(c.output));
    const std::string file = lame("rate" + std::to_string(c.source) + ".mp3", c.source, 2, 0.5,
                                  c.source < 32000 ? "-b 64" : "-b 128");
    const std::vector<int16_t> native = mp3_test::decode(file, MP3_FORMAT{16, 2, c.source});
    const std::vector<int16_t> out = mp3_test::decode(file, MP3_FORMAT{16, 2, c.output});
    const uint64_t step = uint64_t(c.source) * 65536 / uint64_t(c.output), end = uint64_t(576) << 16;
    std::vector<int16_t> expected;
    uint64_t p = 0;
    std::vector<size_t> per_granule;
    for (size_t g = 0; g < native.size() / 1152; ++g) {
      size_t n = 0;
      for (; p < end; p += step, ++n)
        for (int ch = 0; ch < 2; ++ch) expected.push_back(native[g * 1152 + (p >> 16) * 2 + size_t(ch)]);
      p -= end;
      per_granule.push_back(n);
    }
    EXPECT_EQ(out, expected);
    if (c.source == 32000) {  // step 47554: 793 or 794 samples a granule
      EXPECT_EQ(step, 47554u);
      EXPECT_EQ(*std::min_element(per_granule.begin(), per_granule.end()), 793u);
      EXPECT_EQ(*std::max_element(per_granule.begin(), per_granule.end()), 794u);
    }
  }
}

TEST_F(Mp3Stream, EightBitsChannelsAndGains) {
  if (!jx_test::need_programs({"lame"})) return;
  const std::string mono = lame("mono.mp3", 44100, 1, 0.5, "-m m -b 64");
  const std::string stereo = lame("stereo.mp3", 44100, 2, 0.5, "-m s -b 128");
  const std::vector<int16_t> m16 = mp3_test::decode(mono, MP3_FORMAT{16, 1, 44100});
  const std::vector<int16_t> s16 = mp3_test::decode(stereo, kStereo44);
  ASSERT_FALSE(m16.empty());

  // 8 bits: (s + 32768) / 256 of the 16-bit sample.
  const std::vector<int16_t> s8 = mp3_test::decode(stereo, MP3_FORMAT{8, 2, 44100});
  ASSERT_EQ(s8.size(), s16.size());
  for (size_t i = 0; i < s8.size(); ++i) ASSERT_EQ(s8[i], (s16[i] + 32768) / 256) << i;

  // A single-channel source on two channels writes each sample twice.
  const std::vector<int16_t> m2 = mp3_test::decode(mono, kStereo44);
  ASSERT_EQ(m2.size(), 2 * m16.size());
  for (size_t i = 0; i < m16.size(); ++i) ASSERT_TRUE(m2[2 * i] == m16[i] && m2[2 * i + 1] == m16[i]) << i;

  // Pan and volume: the near side keeps the volume, the far side falls to 0.
  struct Gain {
    int32_t volume, pan;
  };
  for (const Gain& g : {Gain{100, -100}, Gain{100, 100}, Gain{100, 50}, Gain{0, 0}, Gain{50, -40}}) {
    SCOPED_TRACE("volume " + std::to_string(g.volume) + " pan " + std::to_string(g.pan));
    mp3_stream* s = mp3_open(stereo.c_str(), MP3_MODE_MEMORY, kStereo44);
    ASSERT_NE(s, nullptr);
    mp3_set_volume(s, g.volume);
    mp3_set_pan(s, g.pan);
    const double v = g.volume * 0.01;
    const double left = g.pan < 0 ? v : v * (100 - g.pan) * 0.01, right = g.pan < 0 ? v * (g.pan + 100) * 0.01 : v;
    EXPECT_FLOAT_EQ(s->gain_left, float(left));
    EXPECT_FLOAT_EQ(s->gain_right, float(right));
    const std::vector<uint8_t> bytes = render(s, s16.size() * 2);
    std::vector<int16_t> out(s16.size());
    memcpy(out.data(), bytes.data(), bytes.size());
    for (size_t i = 0; i < out.size(); ++i) {
      const double gain = i % 2 ? right : left;
      if (gain == 0 || gain == 1) ASSERT_EQ(out[i], int16_t(s16[i] * gain)) << i;
      else ASSERT_LE(std::abs(out[i] - s16[i] * gain), 1.0 + std::abs(s16[i]) * 1e-6) << i;
    }
    mp3_close(s);
  }
}

// Files inside the resource archive open and read through the file module,
// from memory and as an open member (the tag is looked for at the member's end).
TEST_F(Mp3Stream, ReadsFromTheResourceArchive) {
  if (!jx_test::need_programs({"lame"})) return;
  const std::string file = lame("song.mp3", 44100, 2, 0.5, "-b 128 --id3v1-only --tt Song");
  std::string error;
  ASSERT_TRUE(jxpack_write("RESOURCE.DAT", {{"MUSIC\\SONG.MP3", "SONG.MP3", jx_test::read_bytes(file), 0x3C}}, 0x55, &error))
      << error;
  const std::vector<int16_t> disk = mp3_test::decode(file, kStereo44);
  JX_IO_INIT init{0, "RESOURCE.DAT", nullptr};
  ASSERT_EQ(jx_io_init(&init), 1);
  for (int mode : std::initializer_list<int>{0, MP3_MODE_MEMORY}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(mp3_test::decode("music\\song.mp3", kStereo44, mode), disk);
    mp3_stream* s = mp3_open("MUSIC\\SONG.MP3", mode, kStereo44);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(mp3_get_title(s), 4), "Song");
    mp3_close(s);
  }
  jx_io_deinit();
}

}  // namespace
