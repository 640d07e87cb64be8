// The writer: files decoded by netpbm and ImageMagick, exact bytes of the
// run-length coding, clipping, and no file left behind on failure.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "os/os_test.h"
#include "os/os_window.h"
#include "platform/bit/jx_bit.h"
#include "platform/bit/jx_bit_test_util.h"
#include "platform/pal/jx_pal.h"
#include "platform/screen/jx_screen.h"

using bit_test::Pnm;

namespace {

// An 8-bit bitmap with a palette whose rows hold runs of 100, lone bytes of
// 192 and above, and noise.
void make8(PCX_BITMAP* b, int w, int h) {
  const JX_RECT r{0, 0, int16_t(w), int16_t(h)};
  ASSERT_EQ(jx_bit_alloc(b, &r, 8), 1);
  std::mt19937 g(4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t v;
      if (y % 3 == 0) v = x < 100 ? 7 : 200;
      else if (y % 3 == 1) v = uint8_t(192 + (x % 64));
      else v = uint8_t(g());
      b->pixels[y * w + x] = v;
    }
  b->palette = jx_pal_alloc(nullptr);
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) b->palette->colors[i][c] = uint8_t(i * (c + 1) + 3);
}

}  // namespace

TEST(BitSave, EightBitPcxHeaderRunsAndPalette) {
  PCX_BITMAP b;
  make8(&b, 320, 200);
  ASSERT_EQ(jx_bit_save(&b, "snap.pcx", nullptr, 0), 1);
  const std::vector<uint8_t> f = jx_test::read_bytes("snap.pcx");
  ASSERT_GT(f.size(), 128u + 769u);
  auto u16 = [&](int o) { return f[size_t(o)] | f[size_t(o) + 1] << 8; };
  EXPECT_EQ(f[0], 10);
  EXPECT_EQ(f[1], 5);
  EXPECT_EQ(f[2], 1);
  EXPECT_EQ(f[3], 8);
  EXPECT_EQ(u16(8), 319);
  EXPECT_EQ(u16(10), 199);
  EXPECT_EQ(u16(12), 320);
  EXPECT_EQ(u16(14), 200);
  EXPECT_EQ(f[65], 1);
  EXPECT_EQ(u16(66), 320);
  EXPECT_EQ(u16(68), 1);
  // Row 0: 100 bytes of 7 as runs of 63 and 37, then 220 bytes of 200 (3 x 63 + 31).
  const uint8_t row0[] = {192 + 63, 7, 192 + 37, 7, 192 + 63, 200, 192 + 63, 200, 192 + 63, 200, 192 + 31, 200};
  EXPECT_EQ(0, memcmp(f.data() + 128, row0, sizeof row0));
  // Row 1 starts with lone bytes 192, 193, ...: each escaped as 193, value.
  const uint8_t row1[] = {193, 192, 193, 193, 193, 194};
  EXPECT_EQ(0, memcmp(f.data() + 128 + sizeof row0, row1, sizeof row1));
  EXPECT_EQ(f[f.size() - 769], 12);
  EXPECT_EQ(0, memcmp(f.data() + f.size() - 768, b.palette->colors, 768));

  // Read back: the same pixels and palette.
  PCX_BITMAP back;
  ASSERT_EQ(jx_bit_load(&back, "snap.pcx", JX_BIT_LOAD_PALETTE), 1);
  EXPECT_EQ(0, memcmp(back.pixels, b.pixels, 320 * 200));
  EXPECT_EQ(0, memcmp(back.palette->colors, b.palette->colors, 768));
  jx_bit_free(&back);

  // Without a palette the screen palette is written.
  jx_pal_free(b.palette);
  b.palette = nullptr;
  jx_dsp_screen_palette()->colors[5][1] = 99;
  ASSERT_EQ(jx_bit_save(&b, "screen.pcx", nullptr, 0), 1);
  const std::vector<uint8_t> s = jx_test::read_bytes("screen.pcx");
  EXPECT_EQ(s[s.size() - 768 + 5 * 3 + 1], 99);
  jx_dsp_screen_palette()->colors[5][1] = 0;
  jx_bit_free(&b);
}

TEST(BitSave, FilesDecodeTheSameInNetpbmAndImageMagick) {
  if (!jx_test::need_programs({"pcxtoppm", "tgatoppm", "convert"})) return;
  struct SaveCase {
    const char* what;
    int depth;
    int w, h;
    const char* path;
    const char* netpbm;
  } const cases[] = {
      {"8-bit PCX", 8, 150, 9, "o.pcx", "pcxtoppm o.pcx"},
      {"8-bit PCX odd width", 8, 13, 5, "o.pcx", "pcxtoppm o.pcx"},
      {"4-bit PCX", 4, 21, 6, "o.pcx", "pcxtoppm o.pcx"},
      {"4-bit PCX width 8", 4, 8, 3, "o.pcx", "pcxtoppm o.pcx"},
      {"24-bit TGA", 24, 17, 6, "o.tga", "tgatoppm o.tga"},
      {"32-bit TGA", 32, 9, 4, "o.tga", "tgatoppm o.tga"},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.what);
    PCX_BITMAP b;
    const JX_RECT r{0, 0, int16_t(c.w), int16_t(c.h)};
    ASSERT_EQ(jx_bit_alloc(&b, &r, c.depth == 4 ? 8 : uint8_t(c.depth)), 1);
    std::mt19937 g(uint32_t(c.w));
    const size_t bytes = size_t(jx_bit_row_bytes(c.w, c.depth)) * c.h;
    for (size_t i = 0; i < bytes; ++i) b.pixels[i] = uint8_t(i % 7 < 3 ? 255 : g());  // runs and noise
    if (c.depth == 32) {
      for (size_t i = 3; i < bytes; i += 4) b.pixels[i] = 255;  // opaque: the file says no alpha bits
    }
    b.bits_per_pixel = uint16_t(c.depth);
    if (c.depth <= 8) {
      b.palette = jx_pal_alloc(nullptr);
      for (int i = 0; i < 256; ++i)
        for (int k = 0; k < 3; ++k) b.palette->colors[i][k] = uint8_t(g());
    }
    ASSERT_EQ(jx_bit_save(&b, c.path, nullptr, 0), 1);
    const Pnm ours = bit_test::rgb_of(b);
    EXPECT_SAME_PICTURE(bit_test::run_pnm(c.netpbm), ours);
    // ImageMagick 6 keeps a bottom-up TGA's rows as stored and notes the
    // orientation; -auto-orient applies it.
    EXPECT_SAME_PICTURE(bit_test::run_pnm(std::string("convert ") + c.path + " -auto-orient -depth 8 ppm:-"), ours);
    if (c.depth >= 24) {
      // Bottom row first, blue first.
      const std::vector<uint8_t> f = jx_test::read_bytes(c.path);
      EXPECT_EQ(f[2], 2);
      EXPECT_EQ(f[16], c.depth);
      EXPECT_EQ(f[17], 0);
      const uint8_t* last = b.pixels + size_t(c.h - 1) * c.w * (c.depth / 8);
      EXPECT_EQ(f[18], last[2]);
      EXPECT_EQ(f[19], last[1]);
      EXPECT_EQ(f[20], last[0]);
    }
    jx_bit_free(&b);
  }
}

TEST(BitSave, SixteenBitScreenWordsBecome555) {
  if (!jx_test::need_programs({"tgatoppm"})) return;
  jx_dsp_set_layout16(0xF800, 0x07E0, 0x001F);
  PCX_BITMAP b;
  const JX_RECT r{0, 0, 4, 2};
  ASSERT_EQ(jx_bit_alloc(&b, &r, 16), 1);
  const uint8_t colors[8][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255},
                                {8, 16, 24}, {255, 0, 255}, {128, 64, 32}, {0, 0, 0}};
  for (int i = 0; i < 8; ++i) {
    const uint16_t w = jx_dsp_rgb_to_pixel16(colors[i][0], colors[i][1], colors[i][2]);
    memcpy(b.pixels + 2 * i, &w, 2);
  }
  ASSERT_EQ(jx_bit_save(&b, "o.tga", nullptr, 0), 1);
  const Pnm p = bit_test::run_pnm("tgatoppm o.tga");
  ASSERT_EQ(p.maxval, 31u);
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(p.at(i % 4, i / 4, k), colors[i][k] >> 3u) << i;
  // On a 5-5-5 screen the words are written as they are (bottom row first).
  jx_dsp_set_layout16(0x7C00, 0x03E0, 0x001F);
  ASSERT_EQ(jx_bit_save(&b, "same.tga", nullptr, 0), 1);
  const std::vector<uint8_t> f = jx_test::read_bytes("same.tga");
  ASSERT_EQ(f.size(), 18u + 16u);
  EXPECT_EQ(0, memcmp(f.data() + 18, b.pixels + 8, 8));
  EXPECT_EQ(0, memcmp(f.data() + 26, b.pixels, 8));
  jx_dsp_set_layout16(0xF800, 0x07E0, 0x001F);
  jx_bit_free(&b);
}

TEST(BitSave, ClippingAndFailures) {
  PCX_BITMAP b;
  make8(&b, 40, 30);
  // x = -10: the part from 0 with the width reduced by 10.
  const JX_RECT r{-10, 5, 30, 100};
  ASSERT_EQ(jx_bit_save(&b, "clip.pcx", &r, 0), 1);
  PCX_BITMAP back;
  ASSERT_EQ(jx_bit_load(&back, "clip.pcx", 0), 1);
  EXPECT_EQ(back.line_width, 20);
  EXPECT_EQ(back.line_count, 25);
  for (int y = 0; y < 25; ++y) ASSERT_EQ(0, memcmp(back.pixels + y * 20, b.pixels + (y + 5) * 40, 20)) << y;
  jx_bit_free(&back);

  // A 4-bit rectangle starting on an odd column: pixels taken half-byte by half-byte.
  PCX_BITMAP four;
  const JX_RECT all{0, 0, 21, 4};
  ASSERT_EQ(jx_bit_alloc(&four, &all, 8), 1);
  four.bits_per_pixel = 4;
  for (int i = 0; i < 11 * 4; ++i) four.pixels[i] = uint8_t(i * 37 + 5);
  const JX_RECT odd{3, 1, 9, 3};
  ASSERT_EQ(jx_bit_save(&four, "four.pcx", &odd, 0), 1);
  ASSERT_EQ(jx_bit_load(&back, "four.pcx", 0), 1);
  ASSERT_EQ(back.bits_per_pixel, 4);
  ASSERT_EQ(back.line_width, 9);
  auto nibble = [](const PCX_BITMAP& p, int x, int y) {
    const uint8_t v = p.pixels[y * ((p.line_width + 1) / 2) + x / 2];
    return x & 1 ? v & 15 : v >> 4;
  };
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 9; ++x) ASSERT_EQ(nibble(back, x, y), nibble(four, x + 3, y + 1)) << x << "," << y;
  jx_bit_free(&back);
  jx_bit_free(&four);

  const JX_RECT empty[] = {{0, 0, 0, 5}, {41, 0, 5, 5}, {-5, 0, 5, 5}, {0, -8, 5, 8}};
  for (const JX_RECT& e : empty) EXPECT_EQ(jx_bit_save(&b, "none.pcx", &e, 0), 0);
  EXPECT_FALSE(jx_test::file_exists("none.pcx"));
  // A 15-bit bitmap has no file format here: nothing is left behind.
  b.bits_per_pixel = 15;
  EXPECT_EQ(jx_bit_save(&b, "fifteen.tga", nullptr, 0), 0);
  EXPECT_FALSE(jx_test::file_exists("fifteen.tga"));
  b.bits_per_pixel = 8;
  EXPECT_EQ(jx_bit_save(&b, "no/such/folder/x.pcx", nullptr, 0), 0);
  jx_bit_free(&b);
}

TEST(BitSave, FrameHookWritesUnlessSoftwareIsForced) {
  static int calls = 0;
  jx_bit_set_save_frame([](const PCX_BITMAP*, int w, int h, FILE* f) {
    ++calls;
    return fprintf(f, "frame %dx%d", w, h) > 0 ? 1 : 0;
  });
  PCX_BITMAP b;
  make8(&b, 8, 4);
  ASSERT_EQ(jx_bit_save(&b, "gl.tga", nullptr, 0), 1);
  EXPECT_EQ(jx_test::read_file("gl.tga"), "frame 8x4");
  ASSERT_EQ(jx_bit_save(&b, "sw.pcx", nullptr, JX_BIT_SAVE_SOFTWARE), 1);
  EXPECT_EQ(calls, 1);
  const std::vector<uint8_t> sw = jx_test::read_bytes("sw.pcx");
  EXPECT_EQ(sw[0], 10);
  // A failed write leaves no file behind, and an older file as it was.
  jx_bit_set_save_frame([](const PCX_BITMAP*, int, int, FILE* f) { return fputs("half", f) < 0 ? 1 : 0; });
  EXPECT_EQ(jx_bit_save(&b, "failed.tga", nullptr, 0), 0);
  EXPECT_FALSE(jx_test::file_exists("failed.tga"));
  EXPECT_EQ(jx_bit_save(&b, "gl.tga", nullptr, 0), 0);
  EXPECT_EQ(jx_test::read_file("gl.tga"), "frame 8x4");
  jx_bit_set_save_frame(nullptr);
  os_file_test_fail_next_replace();
  EXPECT_EQ(jx_bit_save(&b, "sw.PCX", nullptr, 0), 0);
  EXPECT_EQ(jx_test::read_bytes("sw.pcx"), sw);
  jx_bit_free(&b);
}

TEST(BitSave, PathsGoThroughTheResolver) {
  PCX_BITMAP b;
  make8(&b, 8, 4);
  mkdir("data", 0755);
  ASSERT_EQ(jx_bit_save(&b, "DATA\\Shot.pcx", nullptr, 0), 1);
  PCX_BITMAP back;
  ASSERT_EQ(jx_bit_load(&back, "data/Shot.pcx", 0), 1);
  EXPECT_EQ(0, memcmp(back.pixels, b.pixels, 8 * 4));
  jx_bit_free(&back);
  // An existing name in another case is replaced, not joined by a second file.
  jx_test::write_file("data/SHOT2.PCX", "old");
  ASSERT_EQ(jx_bit_save(&b, "Data\\Shot2.pcx", nullptr, 0), 1);
  EXPECT_EQ(jx_test::read_bytes("data/SHOT2.PCX")[0], 10);
  EXPECT_FALSE(jx_test::file_exists("data/Shot2.pcx"));
  // What is no plain file is never replaced.
  EXPECT_EQ(jx_bit_save(&b, "data", nullptr, 0), 0);
  jx_bit_free(&b);
}
