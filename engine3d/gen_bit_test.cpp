// Engine bitmaps: readers checked against netpbm's decoders, writers, conversions.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine3d/gen_bit.h"
#include "engine3d/gen_test_fixture.h"
#include "os/os_test.h"
#include "platform/base/jx_base.h"
#include "platform/bit/jx_bit.h"

namespace {

// Checks the engine bitmap code by building small pictures in memory, writing them to disk and
// comparing what the loaders return with netpbm's decoders or with bytes worked out by hand.
// Helpers make sample pictures and patch header fields, so a malformed file is a good one with a
// field changed or its end cut off. The fixture owns one bitmap, released at teardown, while
// reported errors and recorded exits are read through its base class. Within a test the order
// matters: error counts add up until gen_info_reset, and a bitmap is freed before it is loaded
// again.
struct Ppm {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
};

// A picture of a few colours (so that it fits an 8-bit palette) with runs and
// single pixels, some at 0xC0 and above.
Ppm sample(int w, int h) {
  static const uint8_t colors[7][3] = {{0, 0, 0}, {255, 255, 255}, {200, 10, 30}, {10, 200, 30},
                                       {30, 10, 200}, {192, 193, 194}, {7, 77, 177}};
  Ppm p{w, h, {}};
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      // The left half depends on y alone, which gives runs; the right half steps by 3 modulo 7, so
      // neighbours differ. With w 17 and y 2, x 0 to 7 take colour 2, then x 8 takes 26 % 7 = 5
      // and x 9 takes 29 % 7 = 1.
      int c = (x < w / 2) ? (y % 7) : ((x * 3 + y) % 7);
      p.rgb.insert(p.rgb.end(), colors[c], colors[c] + 3);
    }
  return p;
}

void write_ppm(const std::string& path, const Ppm& p) {
  std::string s = "P6\n" + std::to_string(p.w) + " " + std::to_string(p.h) + "\n255\n";
  s.append(p.rgb.begin(), p.rgb.end());
  jx_test::write_file(path, s);
}

Ppm read_ppm(const std::string& path) {
  std::string s = jx_test::read_file(path);
  Ppm p;
  int maxval = 0, used = 0;
  // %n stores the characters consumed and does not count in the result, hence 3 and not 4. One
  // whitespace byte separates maxval from the pixels, so they start at used + 1. A header that
  // does not parse gives a 0 x 0 picture, which then fails the size comparison.
  if (sscanf(s.c_str(), "P6 %d %d %d%n", &p.w, &p.h, &maxval, &used) != 3 || maxval != 255) return Ppm{};
  p.rgb.assign(s.begin() + used + 1, s.end());
  return p;
}

// RGBA of a loaded 32-bit bitmap as RGB, and all its alphas 255.
void expect_same_rgb(const gen_bitmap& b, const Ppm& p) {
  // A failed ASSERT here returns from this helper alone, and the calling test goes on. The sizes
  // are checked before the loop because it indexes both pixel blocks by them.
  ASSERT_EQ(b.depth, 32);
  ASSERT_EQ(b.width, p.w);
  ASSERT_EQ(b.height, p.h);
  ASSERT_EQ(p.rgb.size(), size_t(p.w) * p.h * 3);
  for (size_t i = 0; i < size_t(p.w) * p.h; i++) {
    ASSERT_EQ(b.data[4 * i], p.rgb[3 * i]) << i;
    ASSERT_EQ(b.data[4 * i + 1], p.rgb[3 * i + 1]) << i;
    ASSERT_EQ(b.data[4 * i + 2], p.rgb[3 * i + 2]) << i;
    ASSERT_EQ(b.data[4 * i + 3], 255) << i;
  }
}

void load(gen_bitmap* b, const char* path, int16_t transparent = -1) {
  // The loader upper-cases its path in place, so a string literal needs this writable copy.
  // Messages from loads made this way therefore show the path in upper case.
  char p[256];
  snprintf(p, sizeof p, "%s", path);
  gen_bit_load_file(b, p, transparent);
}

// Low byte first, whatever the host's byte order: 0x7FFF is stored as FF 7F and -1 as FF FF. It
// overwrites existing bytes, so the string must already reach past at + 1.
void le16(std::string& s, size_t at, int v) {
  s[at] = char(v & 0xFF);
  s[at + 1] = char((v >> 8) & 0xFF);
}
void le32(std::string& s, size_t at, int32_t v) {
  le16(s, at, v & 0xFFFF);
  le16(s, at + 2, (v >> 16) & 0xFFFF);
}

// 3 x 2 at 24 bits: rows of 9 bytes and 3 padding bytes, bottom row first;
// the bottom row's bytes count up from `first`, the top row's from 1.
std::string tiny_bmp(int first) {
  // Zero-filling at full size first also sets the padding and the fields not written below. A row
  // of 9 bytes rounds up to 12, so the two rows take 24 bytes after the 54 of headers.
  std::string f(54 + 24, '\0');
  f[0] = 'B';
  f[1] = 'M';
  le32(f, 2, int32_t(f.size()));
  le32(f, 10, 54);
  le32(f, 14, 40);
  le32(f, 18, 3);
  le32(f, 22, 2);
  le16(f, 26, 1);
  le16(f, 28, 24);
  le32(f, 34, 24);
  // Offset 54 holds the bottom row and 54 + 12 the top one. With first at 100 the bottom row is
  // 100 to 108, while the top row is 1 to 9 whatever first is.
  for (int i = 0; i < 9; i++) f[54 + i] = char(first + i), f[54 + 12 + i] = char(i + 1);  // B G R per pixel
  return f;
}

}  // namespace

class GenBit : public GenTest {
 protected:
  void SetUp() override {
    GenTest::SetUp();
    gen_mem_reset();
  }
  // Turning the cache off drops its copies, so a later test cannot be handed a picture from this
  // one. The free also runs after tests that already released the bitmap or never filled it, when
  // data is null.
  void TearDown() override {
    gen_bit_set_picture_cache(0);
    gen_bit_free(&bitmap_);
    GenTest::TearDown();
  }
  gen_bitmap bitmap_{};
};

TEST_F(GenBit, FileTypes) {
  // Writable arrays, since the call changes its argument. The name "bmp" has no dot and so no
  // extension, which must not pass as a BMP file.
  char a[] = "data/sky.bmp", b[] = "DATA/SKY.BMP", c[] = "x.jpeg", d[] = "bmp", e[] = "a.pcx", f[] = "a.png";
  EXPECT_EQ(gen_bit_get_file_type(a), GEN_BIT_BMP);
  EXPECT_STREQ(a, "DATA/SKY.BMP");
  EXPECT_EQ(gen_bit_get_file_type(b), GEN_BIT_BMP);
  EXPECT_EQ(gen_bit_get_file_type(c), GEN_BIT_UNKNOWN);
  EXPECT_EQ(gen_bit_get_file_type(d), GEN_BIT_UNKNOWN);
  EXPECT_EQ(gen_bit_get_file_type(e), GEN_BIT_PCX);
  EXPECT_EQ(gen_bit_get_file_type(f), GEN_BIT_PNG);
  jx_profile_set(JX_PROFILE_VK);
  EXPECT_EQ(gen_bit_get_file_type(f), GEN_BIT_UNKNOWN);
  load(&bitmap_, "x.png");
  EXPECT_EQ(errors(), entry("gen_bit_load_file: unsuported file type for X.PNG", "\n"));
}

// BMP and PCX files netpbm writes, each compared with netpbm's own reading.
TEST_F(GenBit, BmpAndPcxFromNetpbm) {
  if (!jx_test::need_programs({"ppmtobmp", "bmptoppm", "ppmtopcx", "pcxtoppm"})) return;
  // At 24 bits the BMP widths give rows of 3, 9 and 51 bytes, needing 1, 3 and 1 bytes of padding.
  // At width 150 the left half is 75 equal pixels, more than the 63 that one PCX run can hold, so
  // a run has to be split.
  const struct {
    const char* file;
    const char* command;
    std::vector<int> widths;
    int height;
  } formats[] = {
      {"PIC.BMP", "ppmtobmp -bpp=24 in.ppm > PIC.BMP 2>/dev/null && bmptoppm PIC.BMP > out.ppm 2>/dev/null", {1, 3, 17}, 5},
      {"PIC.PCX", "ppmtopcx -8bit in.ppm > PIC.PCX 2>/dev/null && pcxtoppm PIC.PCX > out.ppm 2>/dev/null",
       {1, 3, 64, 150}, 9},
  };
  for (const auto& f : formats)
    for (int w : f.widths) {
      SCOPED_TRACE(std::string(f.file) + " " + std::to_string(w));
      write_ppm("in.ppm", sample(w, f.height));
      // The && makes the command fail when either the encoder or the decoder does, so a stale
      // out.ppm from the previous round is not compared.
      ASSERT_EQ(jx_test::run(f.command), 0);
      load(&bitmap_, f.file);
      expect_same_rgb(bitmap_, read_ppm("out.ppm"));
      EXPECT_EQ(bitmap_.alpha, 0);
      gen_bit_free(&bitmap_);
    }
  EXPECT_EQ(error_count(), 0);
  EXPECT_TRUE(exits().empty());
  EXPECT_EQ(gen_mem_live_count(), 0);
}

TEST_F(GenBit, PngFromNetpbm) {
  if (!jx_test::need_programs({"pnmtopng", "pngtopnm"})) return;
  // 40 colours: pnmtopng writes an 8-bit palette file, or 24 bits when forced.
  Ppm p{13, 6, {}};
  for (int i = 0; i < 13 * 6; i++) {
    // The largest values are 39 * 6 = 234 and 39 * 3 = 117, so no channel wraps and the 40 colours
    // stay distinct. More than 16 colours rules out a 4-bit palette.
    int c = i % 40;
    p.rgb.insert(p.rgb.end(), {uint8_t(c * 6), uint8_t(255 - c * 6), uint8_t(c * 3)});
  }
  write_ppm("in.ppm", p);
  ASSERT_EQ(jx_test::run("pnmtopng -force in.ppm > RGB.PNG 2>/dev/null && pngtopnm RGB.PNG > rgb.ppm 2>/dev/null"), 0);
  ASSERT_EQ(jx_test::run("pnmtopng in.ppm > PAL.PNG 2>/dev/null && pngtopnm PAL.PNG > pal.ppm 2>/dev/null"), 0);
  for (const char* name : {"RGB", "PAL"}) {
    SCOPED_TRACE(name);
    load(&bitmap_, (std::string(name) + ".PNG").c_str());
    expect_same_rgb(bitmap_, read_ppm(name == std::string("RGB") ? "rgb.ppm" : "pal.ppm"));
    gen_bit_free(&bitmap_);
  }
  EXPECT_EQ(error_count(), 0);
}

TEST_F(GenBit, BmpPaddingRoundTrip) {
  const std::string f = tiny_bmp(100);
  jx_test::write_file("tiny.bmp", f);
  gen_bit_bmp_load(&bitmap_, "tiny.bmp");
  ASSERT_EQ(bitmap_.depth, 24);
  ASSERT_EQ(bitmap_.width, 3);
  EXPECT_EQ(bitmap_.data[0], 3);  // top row (the file's second), R of the first pixel
  EXPECT_EQ(bitmap_.data[2], 1);
  // Rows are packed once loaded, so the bottom row starts at 3 * 3 = 9 and not at 12. Its first
  // pixel is 100, 101, 102 as B G R in the file, which puts 102 first as R.
  EXPECT_EQ(bitmap_.data[9], 102);
  gen_bit_bmp_save(&bitmap_, "back.bmp");
  // Equality of the whole file covers the header fields, the zero padding, the bottom-up row order
  // and the swap back to B G R.
  EXPECT_EQ(jx_test::read_file("back.bmp"), f);
  EXPECT_EQ(bitmap_.data[0], 3);  // the caller's bitmap is unchanged
  EXPECT_EQ(error_count(), 0);
}

// The fuzzers' picture cache: the first clean load of a path and transparent
// index is given again without its file until the cache is turned off; a
// load that reported an error is not kept.
TEST_F(GenBit, PictureCacheGivesTheFirstCleanLoad) {
  gen_bit_set_picture_cache(1);
  load(&bitmap_, "tiny.bmp");  // no file yet: reported, nothing kept
  EXPECT_EQ(error_count(), 1);
  jx_test::write_file("tiny.bmp", tiny_bmp(100));
  load(&bitmap_, "tiny.bmp");
  ASSERT_EQ(bitmap_.depth, 32);
  EXPECT_EQ(bitmap_.data[4 * 3], 102);  // the bottom row's first pixel, its R
  gen_bit_free(&bitmap_);
  jx_test::write_file("tiny.bmp", tiny_bmp(50));
  // The file on disk now begins its bottom row at 50, so a fresh read would give 52. Getting 102
  // shows that the copy was used, and that freeing the first bitmap did not harm it.
  load(&bitmap_, "TINY.bmp");  // the same path once upper-cased
  ASSERT_EQ(bitmap_.depth, 32);
  EXPECT_EQ(bitmap_.width, 3);
  EXPECT_EQ(bitmap_.data[4 * 3], 102);
  gen_bit_free(&bitmap_);
  load(&bitmap_, "tiny.bmp", 3);  // another transparent index: read again
  EXPECT_EQ(bitmap_.data[4 * 3], 52);
  gen_bit_free(&bitmap_);
  EXPECT_EQ(error_count(), 1);
  gen_bit_set_picture_cache(0);
  // With the file gone as well as the cache, a copy that had survived would show up as a
  // successful load.
  ASSERT_EQ(std::remove("tiny.bmp"), 0);
  load(&bitmap_, "tiny.bmp");
  EXPECT_EQ(bitmap_.data, nullptr);
  EXPECT_EQ(error_count(), 2);
  EXPECT_EQ(gen_mem_live_count(), 0);
}

TEST_F(GenBit, BadBmpFilesAreRefused) {
  // Two pixels at 24 bits take 6 bytes, padded to 8. Each case below damages a fresh copy of this
  // picture.
  std::string good(54 + 8, '\0');
  good[0] = 'B';
  good[1] = 'M';
  le32(good, 10, 54);
  le32(good, 14, 40);
  le32(good, 18, 2);
  le32(good, 22, 1);
  le16(good, 28, 24);
  struct Case {
    const char* what;
    size_t at;
    int32_t value;
    // Chooses a four-byte or a two-byte patch. The bit depth at 28 must use two bytes, because the
    // compression field follows at 30.
    bool wide;
    const char* message;
  } cases[] = {
      {"top-down", 22, -1, true, "gen_bit_bmp_load: wrong width (2) or height (-1) in the bmp file BAD.BMP"},
      {"zero width", 18, 0, true, "gen_bit_bmp_load: wrong width (0) or height (1) in the bmp file BAD.BMP"},
      {"8 bits", 28, 8, false, "gen_bit_bmp_load: only uncompressed 24 bits bmp files are allowed -> BAD.BMP"},
      {"compressed", 30, 1, true, "gen_bit_bmp_load: only uncompressed 24 bits bmp files are allowed -> BAD.BMP"},
      {"too big", 18, 0x7FFFFFFF, true, "gen_bit_bmp_load: the bmp file BAD.BMP is shorter than its pixels"},
      {"not bmp", 0, 'X', false, "gen_bit_bmp_load: not a bmp file -> BAD.BMP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the previous case's report, so that errors() can be compared with exactly one message.
    gen_info_reset();
    std::string f = good;
    if (c.wide)
      le32(f, c.at, c.value);
    else
      le16(f, c.at, c.value);
    jx_test::write_file("BAD.BMP", f);
    gen_bitmap b{};
    load(&b, "BAD.BMP");
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(errors(), entry(c.message));
  }
  // Both sides at their largest in a file of the headers alone: the size
  // check itself must not overflow.
  gen_info_reset();
  // The padded row is 6442450944 bytes, and times 2147483647 rows that is about 1.38e19, beyond a
  // signed 64-bit integer. A wrapped product could look small enough to fit the file.
  std::string huge = good.substr(0, 54);
  le32(huge, 18, 0x7FFFFFFF);
  le32(huge, 22, 0x7FFFFFFF);
  jx_test::write_file("BAD.BMP", huge);
  gen_bitmap h{};
  load(&h, "BAD.BMP");
  EXPECT_EQ(h.data, nullptr);
  EXPECT_EQ(errors(), entry("gen_bit_bmp_load: the bmp file BAD.BMP is shorter than its pixels"));
  jx_test::write_file("bad.bmp", good.substr(0, 30));
  gen_bitmap b{};
  gen_bit_bmp_load(&b, "BAD.BMP");
  EXPECT_EQ(b.data, nullptr);
  gen_bit_bmp_load(&b, "missing.bmp");
  // The BMP reader is called directly here, without gen_bit_load_file, so the message keeps the
  // path's lower case.
  EXPECT_TRUE(has_error("gen_bit_bmp_load: cant open the file missing.bmp"));
  EXPECT_EQ(gen_mem_live_count(), 0);
}

TEST_F(GenBit, PcxWriterRoundTripAndTransparency) {
  uint8_t palette[768];
  // The three planes differ, so swapped or interleaved channels would be noticed. Index 0xC0
  // becomes red 192, green 63, blue 7.
  for (int i = 0; i < 256; i++) palette[i] = uint8_t(i), palette[256 + i] = uint8_t(255 - i), palette[512 + i] = 7;
  gen_bit_create(&bitmap_, 3, 2, 8);
  // In PCX a byte of 0xC0 or more is a run count, so such pixels need a run of one, prefix 0xC1.
  // Three of the six are at or above that limit and three are below it.
  const uint8_t pixels[6] = {0xC0, 0x05, 0xFF, 0x3F, 0xC1, 0x00};
  memcpy(bitmap_.data, pixels, 6);
  gen_bit_pcx_save(&bitmap_, palette, "W.PCX");
  std::string f = jx_test::read_file("W.PCX");
  ASSERT_EQ(f.size(), 128u + 9 + 1 + 768);
  // The first row packs to C1 C0 05 C1 FF and the second to 3F C1 C1 00, which makes nine bytes.
  // The explicit length keeps the final zero, where a plain C string would stop.
  EXPECT_EQ(f.substr(128, 9), std::string("\xC1\xC0\x05\xC1\xFF\x3F\xC1\xC1\x00", 9));
  EXPECT_EQ(uint8_t(f[128 + 9]), 12);
  // The path goes through the resolver; a failed write keeps the older file.
  mkdir("data", 0755);
  gen_bit_pcx_save(&bitmap_, palette, "DATA\\W.PCX");
  EXPECT_TRUE(jx_test::read_file("data/W.PCX") == f);
  EXPECT_EQ(error_count(), 0);
  jx_test::write_file("data/W.PCX", "old");
  // Makes the writer's next file replacement fail, so the older content must still be there
  // afterwards.
  os_file_test_fail_next_replace();
  gen_bit_pcx_save(&bitmap_, palette, "DATA\\w.pcx");
  EXPECT_TRUE(has_error("gen_bit_pcx_save: cant create the file DATA\\w.pcx"));
  EXPECT_EQ(jx_test::read_file("data/W.PCX"), "old");
  // Clears the deliberate failure above, so the zero error count at the end covers the reads that
  // follow.
  gen_info_reset();
  remove("error.txt");

  gen_bitmap back{};
  gen_bit_pcx_load(&back, "W.PCX");
  ASSERT_EQ(back.depth, 8);
  EXPECT_EQ(memcmp(back.data, pixels, 6), 0);
  uint8_t read_palette[768];
  gen_bit_pcx_load_palette(read_palette, "W.PCX");
  EXPECT_EQ(memcmp(read_palette, palette, 768), 0);
  gen_bit_free(&back);

  // Transparent index 0: kind 1 with a pixel of index 0, kind 0 without.
  load(&back, "W.PCX", 0);
  EXPECT_EQ(back.alpha, 1);
  // Pixel 5, the last of the six, is the one with index 0, so its alpha byte is at 4 * 5 + 3.
  EXPECT_EQ(back.data[4 * 5 + 3], 0);
  EXPECT_EQ(back.data[4 * 0 + 0], 0xC0);
  EXPECT_EQ(back.data[4 * 0 + 1], 255 - 0xC0);
  EXPECT_EQ(back.data[4 * 0 + 3], 255);
  gen_bit_free(&back);
  // No pixel has index 0x22, so the bitmap stays opaque although a transparent index was asked
  // for.
  load(&back, "W.PCX", 0x22);
  EXPECT_EQ(back.alpha, 0);
  gen_bit_free(&back);
  EXPECT_EQ(error_count(), 0);
}

TEST_F(GenBit, BadPcxFiles) {
  uint8_t palette[768] = {};
  gen_bit_create(&bitmap_, 4, 4, 8);
  memset(bitmap_.data, 1, 16);
  gen_bit_pcx_save(&bitmap_, palette, "ok.pcx");
  const std::string good = jx_test::read_file("ok.pcx");
  struct Case {
    const char* what;
    size_t at;
    int value;
  } cases[] = {
      {"bytes per line below the width", 66, 3},
      {"xmax below xmin", 8, 0xFFFF},
      {"ymax below ymin", 10, 0xFFFE},
      {"larger than the file can hold", 10, 0x7FFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gen_info_reset();
    std::string f = good;
    le16(f, c.at, c.value);
    // Width becomes 0x7FFE + 1 = 32767, equal to the bytes per line, so that field does not cause
    // the refusal. The claimed picture, 32767 by 32768, is what the tiny file cannot hold.
    if (c.at == 10 && c.value == 0x7FFF) le16(f, 66, 0x7FFF), le16(f, 8, 0x7FFE);
    jx_test::write_file("BAD.PCX", f);
    gen_bitmap b{};
    load(&b, "BAD.PCX");
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(errors(), entry("gen_bit_pcx_load: wrong header in the pcx file BAD.PCX"));
  }
  // Too short for the palette.
  gen_info_reset();
  jx_test::write_file("SHORT.PCX", good.substr(0, 128 + 16));
  gen_bitmap b{};
  load(&b, "SHORT.PCX");
  EXPECT_EQ(b.data, nullptr);
  EXPECT_EQ(error_count(), 1);
  // Pixel data that ends early leaves zeros and does not read past the file.
  std::string cut = good.substr(0, 128 + 5) + std::string(768, '\x09');
  jx_test::write_file("cut.pcx", cut);
  gen_bit_pcx_load(&b, "cut.pcx");
  ASSERT_NE(b.data, nullptr);
  EXPECT_EQ(b.data[0], 1);
  gen_bit_free(&b);
  EXPECT_TRUE(exits().empty());
  // A missing file ends the program (non-zero), here through the test's hook.
  gen_bit_pcx_load(&b, "missing.pcx");
  EXPECT_TRUE(has_error("cant open the pcx file missing.pcx"));
  ASSERT_EQ(exits().size(), 1u);
  EXPECT_EQ(exits()[0], 1);
  EXPECT_EQ(b.data, nullptr);
}

TEST_F(GenBit, ResizeFlipFillAndAlpha) {
  gen_bit_create(&bitmap_, 4, 4, 8);
  for (int i = 0; i < 16; i++) bitmap_.data[i] = uint8_t(i);
  gen_bit_resize(&bitmap_, 2, 2);
  ASSERT_EQ(bitmap_.width, 2);
  // Halving takes every second row and column, here rows 0 and 2 with columns 0 and 2: values 0,
  // 2, 8 and 10.
  EXPECT_EQ(std::vector<uint8_t>(bitmap_.data, bitmap_.data + 4), (std::vector<uint8_t>{0, 2, 8, 10}));
  gen_bit_free(&bitmap_);

  gen_bit_create(&bitmap_, 4, 4, 8);
  for (int i = 0; i < 16; i++) bitmap_.data[i] = uint8_t(i);
  gen_bit_resize(&bitmap_, 8, 8);
  EXPECT_EQ(bitmap_.data[0], 0);
  EXPECT_EQ(bitmap_.data[1], 0);
  EXPECT_EQ(bitmap_.data[2], 1);
  EXPECT_EQ(bitmap_.data[8 + 2], 1);
  // Row 2, column 2 of the enlarged picture maps to row 1, column 1 of the old one, which is 1 * 4
  // + 1 = 5.
  EXPECT_EQ(bitmap_.data[16 + 2], 5);
  EXPECT_EQ(bitmap_.data[63], 15);
  gen_bit_free(&bitmap_);

  // Ratios whose float sums round up never reach past the old size.
  gen_bit_create(&bitmap_, 7, 3, 32);
  gen_bit_fill_color(&bitmap_, 1.0f, 0.5f, 0.0f);
  // Half intensity is 127.5 and is cut to 127, not rounded up. The fill also sets alpha to 255.
  EXPECT_EQ(std::vector<uint8_t>(bitmap_.data, bitmap_.data + 4), (std::vector<uint8_t>{255, 127, 0, 255}));
  gen_bit_resize(&bitmap_, 3, 1000);
  gen_bit_resize(&bitmap_, 1000, 3);
  // Pixel 2999 is the last of 1000 x 3, where a source position that had crept past the old edge
  // would show.
  EXPECT_EQ(bitmap_.data[4 * 2999 + 1], 127);
  gen_bit_free(&bitmap_);

  gen_bit_create(&bitmap_, 1, 3, 24);
  for (int i = 0; i < 9; i++) bitmap_.data[i] = uint8_t(i);
  gen_bit_flip(&bitmap_);
  // Rows of three bytes trade places whole: the old third row 6 7 8 comes first, the middle row
  // stays, and byte 8 is the old byte 2.
  EXPECT_EQ(bitmap_.data[0], 6);
  EXPECT_EQ(bitmap_.data[3], 3);
  EXPECT_EQ(bitmap_.data[8], 2);
  gen_bit_resize(&bitmap_, 2, 2);
  EXPECT_TRUE(has_error("gen_bit_resize: wrong bits_depth -> 24"));
  gen_bit_resize(&bitmap_, 0, 2);
  EXPECT_TRUE(has_error("gen_bit_resize: wrong height (2) or width (0)"));
  // The two refused resizes must have left the pixels and the size alone, because this conversion
  // works on the same bitmap.
  gen_bit_24_to_32(&bitmap_);
  ASSERT_EQ(bitmap_.depth, 32);
  EXPECT_EQ(bitmap_.data[7], 255);

  gen_bitmap alpha{};
  gen_bit_create(&alpha, 1, 3, 8);
  alpha.data[0] = 10, alpha.data[1] = 20, alpha.data[2] = 30;
  gen_bit_modify_alpha(&bitmap_, &alpha);
  EXPECT_EQ(bitmap_.alpha, 2);
  EXPECT_EQ(bitmap_.data[4 * 2 + 3], 30);
  gen_bit_free(&alpha);
  gen_bit_create(&alpha, 2, 3, 8);
  gen_bit_modify_alpha(&bitmap_, &alpha);
  EXPECT_TRUE(has_error("gen_bit_modify_alpha: width and height of the alpha map should be the same that the texture"));
  gen_bit_free(&alpha);

  gen_bitmap bad{};
  gen_bit_create(&bad, 0, 3, 8);
  gen_bit_create(&bad, 1, 3, 12);
  EXPECT_TRUE(has_error("gen_bit_create: wrong width (0) or height (3)"));
  EXPECT_TRUE(has_error("gen_bit_create: wrong bits depth (12)"));
  EXPECT_EQ(bad.data, nullptr);
}
