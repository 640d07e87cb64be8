#include "platform/flic/jx_flic.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/jx_base.h"
#include "platform/bit/jx_bit_blit.h"
#include "tests/jx_test_util.h"
#include "tools/mkdata/mk_flic.h"

namespace {

using mk::Bytes;
using mk::Frame;
using mk::put16;
using mk::set32;

struct Decoded {
  Frame pixels;
  uint8_t palette[256][3];
};

// ffmpeg's decoding of a file: each frame's indexes and palette.
bool ffmpeg_frames(const std::string& path, int w, int h, std::vector<Decoded>* out) {
  std::string raw = path + ".raw";
  std::string cmd = "ffmpeg -v error -y -i " + path + " -f rawvideo -pix_fmt pal8 -vsync passthrough " + raw;
  if (jx_test::run(cmd) != 0) return false;
  Bytes b = jx_test::read_bytes(raw);
  size_t frame = size_t(w) * h + 1024;
  if (b.empty() || b.size() % frame) return false;
  for (size_t at = 0; at < b.size(); at += frame) {
    Decoded d;
    d.pixels.assign(b.begin() + long(at), b.begin() + long(at) + w * h);
    for (int i = 0; i < 256; ++i) {
      const uint8_t* e = &b[at + size_t(w) * h + 4 * size_t(i)];  // B, G, R, A
      d.palette[i][0] = e[2];
      d.palette[i][1] = e[1];
      d.palette[i][2] = e[0];
    }
    out->push_back(d);
  }
  return true;
}

uint32_t g_ticks = 0;
uint32_t fake_clock() { return g_ticks; }

class Flic : public testing::Test {
 protected:
  void SetUp() override {
    jx_bit_copy_set_display_up(0);
    jx_bit_copy_set_soft_pair(nullptr, nullptr);
    g_ticks = 1000;
    jx_flic_set_clock(fake_clock);
  }
  void TearDown() override {
    jx_flic_close(&f_);
    jx_flic_set_clock(nullptr);
  }
  bool Open(const Bytes& file, const char* name = "anim.flc") {
    jx_test::write_bytes(name, file);
    return jx_flic_open(&f_, name, 1) == 1;
  }
  Frame Current() const { return Frame(f_.frame, f_.frame + f_.frame_size); }
  JX_FLIC f_{};
};

struct Stream {
  bool flc;
  int w, h;
  Bytes file;
  int frames;
};

Stream make_stream(bool flc, int w, int h, uint32_t seed) {
  Stream s{flc, w, h, {}, 0};
  s.file = mk::flic_sample(flc, w, h, seed, &s.frames);
  return s;
}

TEST_F(Flic, DecodesLikeFfmpeg) {
  if (!jx_test::need_programs({"ffmpeg"})) return;
  const Stream streams[] = {make_stream(false, 64, 20, 11), make_stream(false, 37, 9, 12),
                            make_stream(true, 64, 20, 13), make_stream(true, 18, 7, 14)};
  for (const Stream& s : streams) {
    SCOPED_TRACE(testing::Message() << (s.flc ? "FLC " : "FLI ") << s.w << "x" << s.h);
    const char* name = s.flc ? "anim.flc" : "anim.fli";
    jx_flic_close(&f_);
    ASSERT_TRUE(Open(s.file, name));
    std::vector<Decoded> ref;
    ASSERT_TRUE(ffmpeg_frames(name, s.w, s.h, &ref));
    ASSERT_EQ(int(ref.size()), s.frames);
    for (int i = 0; i < s.frames; ++i) {
      ASSERT_EQ(jx_flic_next_frame(&f_, 1), 1) << i;
      EXPECT_EQ(f_.current_frame, i + 1);
      EXPECT_EQ(Current(), ref[i].pixels) << "frame " << i + 1;
      for (int e = 0; e < 256; ++e)
        for (int k = 0; k < 3; ++k) {
          // ffmpeg fills the low bits of 6-bit components; the player shifts.
          uint8_t want = s.flc ? ref[i].palette[e][k] : uint8_t(ref[i].palette[e][k] & 0xFC);
          ASSERT_EQ(f_.palette->colors[e][k], want) << "frame " << i + 1 << " entry " << e;
        }
    }
  }
}

TEST_F(Flic, WhereFfmpegDiffersHandComputed) {
  // The last-byte opcode stores into the last pixel of the line (width 5),
  // and a word run that passes the width stops at the line's end.
  {
    Bytes p;
    put16(p, 2);           // two coded lines
    put16(p, 0x8000 | 9);  // line 0: last pixel = 9
    put16(p, 1);           // one packet
    p.insert(p.end(), {0, 2, 1, 2, 3, 4});  // two words from column 0
    put16(p, uint16_t(-1));  // skip line 1
    put16(p, 1);
    p.insert(p.end(), {1, uint8_t(-3), 7, 8});  // line 2 from column 1: word 7 8 three times, cut at the width
    Bytes file = mk::flic_file(true, 5, 3, 1, 0, {mk::flic_frame({mk::flic_subchunk(7, p)})});
    ASSERT_TRUE(Open(file));
    ASSERT_EQ(jx_flic_next_frame(&f_, 0), 1);
    EXPECT_EQ(Current(), (Frame{1, 2, 3, 4, 9, 0, 0, 0, 0, 0, 0, 7, 8, 7, 8}));
    jx_flic_close(&f_);
  }
  // BYTE_RUN keeps to the packet count of each line: line 0 has one packet.
  {
    Bytes p = {1, 2, 7, 1, uint8_t(-4), 1, 2, 3, 4};
    ASSERT_TRUE(Open(mk::flic_file(false, 4, 2, 1, 1, {mk::flic_frame({mk::flic_subchunk(15, p)})})));
    ASSERT_EQ(jx_flic_next_frame(&f_, 0), 1);
    EXPECT_EQ(Current(), (Frame{7, 7, 0, 0, 1, 2, 3, 4}));
    jx_flic_close(&f_);
  }
  // Colour packets stop at entry 255 instead of wrapping to 0.
  {
    std::vector<uint8_t> rgb(30, 200);
    Bytes file = mk::flic_file(true, 2, 2, 1, 1, {mk::flic_frame({mk::flic_color_chunk(false, 250, rgb)})});
    ASSERT_TRUE(Open(file));
    ASSERT_EQ(jx_flic_next_frame(&f_, 0), 1);
    EXPECT_EQ(f_.palette_changed, 1);
    EXPECT_EQ(f_.palette->colors[255][0], 200);
    EXPECT_EQ(f_.palette->colors[250][2], 200);
    EXPECT_EQ(f_.palette->colors[0][0], 0);
    EXPECT_EQ(f_.palette->colors[3][2], 0);
    jx_flic_close(&f_);
  }
  // A colour count of 0 sets all 256 entries.
  {
    Bytes file = mk::flic_file(true, 2, 2, 1, 1, {mk::flic_frame({mk::flic_color_chunk(false, 0, mk::flic_palette(5, false))})});
    ASSERT_TRUE(Open(file));
    jx_flic_next_frame(&f_, 0);
    EXPECT_EQ(0, memcmp(f_.palette->colors, mk::flic_palette(5, false).data(), 768));
  }
}

TEST_F(Flic, RingFrameLoopAndDelays) {
  // Two frames and a ring frame: after frame 2 the player decodes frame 1
  // again from the loop start (on top of frame 2), never the ring frame.
  Frame a = {1, 1, 1, 1}, b = {2, 2, 2, 2}, ring = {3, 3, 3, 3};
  std::vector<Bytes> chunks = {mk::flic_frame({mk::flic_delta_fli(Frame(4, 0), a, 2, 2)}),
                               mk::flic_frame({mk::flic_delta_fli(a, b, 2, 2)}),
                               mk::flic_frame({mk::flic_copy(ring)})};
  ASSERT_TRUE(Open(mk::flic_file(false, 2, 2, 2, 5, chunks), "ring.fli"));
  EXPECT_EQ(f_.delay, 71);
  EXPECT_EQ(f_.kind, 1);
  ASSERT_EQ(jx_flic_next_frame(&f_, 0), 1);  // the first call decodes at once
  EXPECT_EQ(Current(), a);
  EXPECT_EQ(jx_flic_next_frame(&f_, 0), 0);  // 71 ms not yet passed
  g_ticks += 70;
  EXPECT_EQ(jx_flic_next_frame(&f_, 0), 0);
  g_ticks += 1;
  ASSERT_EQ(jx_flic_next_frame(&f_, 0), 1);
  EXPECT_EQ(Current(), b);
  EXPECT_EQ(f_.current_frame, 2);
  ASSERT_EQ(jx_flic_next_frame(&f_, 1), 1);  // forced
  EXPECT_EQ(f_.current_frame, 1);
  EXPECT_EQ(Current(), a);
  // The tick count wraps: the unsigned difference still counts 71 ms.
  jx_flic_rewind(&f_);
  g_ticks = 0xFFFFFFF0u;
  ASSERT_EQ(jx_flic_next_frame(&f_, 0), 1);
  g_ticks += 60;  // wrapped past zero
  EXPECT_EQ(jx_flic_next_frame(&f_, 0), 0);
  g_ticks += 11;
  EXPECT_EQ(jx_flic_next_frame(&f_, 0), 1);
  jx_flic_clear(&f_);
  EXPECT_EQ(Current(), Frame(4, 0));
  jx_flic_close(&f_);
  // FLC speed 0 counts as 1 ms.
  ASSERT_TRUE(Open(mk::flic_file(true, 2, 2, 1, 0, {mk::flic_frame({mk::flic_black()})})));
  EXPECT_EQ(f_.delay, 1);
  EXPECT_EQ(f_.kind, 2);
}

TEST_F(Flic, RefusesAndBoundsBadFiles) {
  Bytes good = mk::flic_file(false, 4, 2, 1, 1, {mk::flic_frame({mk::flic_black()})});
  // Under 128 bytes, bad magic, sizes out of range, bad mode.
  EXPECT_FALSE(Open(Bytes(good.begin(), good.begin() + 127)));
  Bytes bad = good;
  bad[4] = 0x13;
  EXPECT_FALSE(Open(bad));
  for (int side : {0, 32768, 65535}) {
    bad = good;
    bad[8] = uint8_t(side);
    bad[9] = uint8_t(side >> 8);
    EXPECT_FALSE(Open(bad)) << side;
  }
  jx_test::write_bytes("x.fli", good);
  EXPECT_EQ(jx_flic_open(&f_, "x.fli", 3), 0);
  EXPECT_EQ(jx_flic_open(&f_, "missing.fli", 1), 0);
  EXPECT_TRUE(Open(Bytes(good.begin(), good.begin() + 128)));  // header only: nothing to decode
  EXPECT_EQ(jx_flic_next_frame(&f_, 1), 0);
  jx_flic_close(&f_);

  // Runs that pass the width stop at the line's end; lines past the height,
  // copies longer than the frame and subchunks smaller than their header
  // stop the decoding without touching anything outside the frame.
  struct Case {
    const char* what;
    uint16_t type;
    Bytes payload;
    Frame want;
  } cases[] = {
      {"byte run past the width", 15, {1, 100, 5, 1, 1, 6}, {5, 5, 5, 5, 6, 0, 0, 0}},
      {"copy past the width", 15, {1, uint8_t(-9), 1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 0, 0, 0, 0}},
      {"delta lines past the height", 12, {1, 0, 50, 0, 1, 0, uint8_t(-3), 4}, {0, 0, 0, 0, 4, 4, 4, 0}},
      {"delta skip past the width", 12, {0, 0, 1, 0, 2, 250, 1, 9, 0, 1, 8}, Frame(8, 0)},
      {"negative delta line count", 12, {0, 0, 0xFF, 0xFF, 1, 0, 1, 9}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"long copy", 16, Bytes(100, 3), Frame(8, 3)},
      {"short copy", 16, {1, 2, 3}, {1, 2, 3, 0, 0, 0, 0, 0}},
      {"data ends inside a run", 15, {1, uint8_t(-4), 1, 2}, {1, 2, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Open(mk::flic_file(false, 4, 2, 1, 1, {mk::flic_frame({mk::flic_subchunk(c.type, c.payload)})})));
    EXPECT_EQ(jx_flic_next_frame(&f_, 1), 1) << c.what;
    EXPECT_EQ(Current(), c.want) << c.what;
    jx_flic_close(&f_);
  }
  // A subchunk smaller than its header ends the frame (the walk never stalls);
  // the black chunk after it is not reached.
  {
    Bytes copy = mk::flic_subchunk(16, Frame(8, 5));
    Bytes tiny = {2, 0, 0, 0, 13, 0};
    Bytes chunk = mk::flic_frame({copy, tiny, mk::flic_black()});
    ASSERT_TRUE(Open(mk::flic_file(false, 4, 2, 1, 1, {chunk})));
    EXPECT_EQ(jx_flic_next_frame(&f_, 1), 1);
    EXPECT_EQ(Current(), Frame(8, 5));
    jx_flic_close(&f_);
  }
  // A frame chunk smaller than its header or past the data, and more frames
  // than chunks: nothing decoded, the player loops back.
  {
    Bytes chunk = mk::flic_frame({mk::flic_black()});
    set32(chunk, 0, 8);
    ASSERT_TRUE(Open(mk::flic_file(false, 4, 2, 3, 1, {chunk})));
    for (int i = 0; i < 7; ++i) EXPECT_EQ(jx_flic_next_frame(&f_, 1), 0);
    jx_flic_close(&f_);
    set32(chunk, 0, 5000);
    ASSERT_TRUE(Open(mk::flic_file(false, 4, 2, 3, 1, {chunk})));
    EXPECT_EQ(jx_flic_next_frame(&f_, 1), 0);
  }
}

TEST_F(Flic, ToBitmapCopiesTheFrame) {
  ASSERT_TRUE(Open(mk::flic_file(false, 4, 2, 1, 1, {mk::flic_frame({mk::flic_copy({1, 2, 3, 4, 5, 6, 7, 8})})})));
  jx_flic_next_frame(&f_, 1);
  uint8_t px[6 * 4] = {};
  PCX_BITMAP b{};
  b.width = b.line_width = 6;
  b.height = b.line_count = 4;
  b.bits_per_pixel = 8;
  b.pixels = px;
  jx_flic_to_bitmap(&f_, &b, 1);  // centred: (1, 1)
  const uint8_t want[24] = {0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 0, 0, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, memcmp(px, want, 24));
  memset(px, 0, sizeof px);
  jx_flic_to_bitmap(&f_, &b, 2);  // scaled to 6 x 4
  const uint8_t scaled[24] = {1, 1, 2, 2, 3, 4, 1, 1, 2, 2, 3, 4, 5, 5, 6, 6, 7, 8, 5, 5, 6, 6, 7, 8};
  EXPECT_EQ(0, memcmp(px, scaled, 24));
}

}  // namespace
