// The bitmap descriptor: allocation, release, loading by extension, swap.
#include "platform/bit/jx_bit.h"

#include <gtest/gtest.h>

#include <string>

#include "os/os_test.h"
#include "os/os_window.h"
#include "platform/base/jx_base.h"
#include "platform/bit/jx_bit_fill.h"
#include "platform/bit/jx_bit_test_util.h"
#include "platform/pal/jx_pal.h"

// Checks allocation, release, loading and channel swapping of a bitmap record, then what changes
// under another build profile. Most checks fill a small bitmap with known bytes and compare the
// memory afterwards. The texture hook and the profile are global, so the tests that set them put
// them back at the end. Message boxes are read from a log, where an expected count also proves
// that nothing else was reported.
TEST(BitAlloc, DepthsSizesAndRefusals) {
  PCX_BITMAP b;
  const JX_RECT r{3, 4, 5, 6};
  // Depth 0 asks for the default, 8 bits.
  ASSERT_EQ(jx_bit_alloc(&b, &r, 0), 1);
  EXPECT_EQ(b.bits_per_pixel, 8);
  EXPECT_EQ(b.x, 3);
  EXPECT_EQ(b.y, 4);
  EXPECT_EQ(b.line_width, 5);
  EXPECT_EQ(b.line_count, 6);
  jx_bit_free(&b);

  // An unknown depth is reported once and allocated at a byte a pixel.
  ASSERT_EQ(jx_bit_alloc(&b, &r, 12), 1);
  EXPECT_EQ(b.bits_per_pixel, 12);
  // 5 x 6 pixels at one byte each make 30 bytes, all zero after allocation.
  for (int i = 0; i < 30; ++i) ASSERT_EQ(b.pixels[i], 0);
  const auto log = os_msgbox_sink_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text, "Invalid options in parameter of jx_bit_alloc ()");
  jx_bit_free(&b);

  const JX_RECT empty[] = {{0, 0, 0, 5}, {0, 0, -5, -5}, {0, 0, 5, -1}};
  for (const JX_RECT& e : empty) {
    // Garbage goes in first, so the comparison with a zero record proves that a refused call
    // clears it.
    memset(&b, 0x55, sizeof b);
    EXPECT_EQ(jx_bit_alloc(&b, &e, 32), 0);
    const PCX_BITMAP zero{};
    EXPECT_EQ(0, memcmp(&b, &zero, sizeof b));
  }
  EXPECT_EQ(jx_bit_alloc(nullptr, &r, 8), 0);
  EXPECT_EQ(jx_bit_alloc(&b, nullptr, 8), 0);
  // 32767 x 32767 x 4 bytes is past what the memory manager can give.
  const JX_RECT huge{0, 0, 32767, 32767};
  // The product is 4294705156, just under 2^32: it fits an unsigned 32-bit number but not a signed
  // one.
  EXPECT_EQ(jx_bit_alloc(&b, &huge, 32), 0);
}

TEST(BitFree, ReleasesPaletteReferencePixelsAndTexture) {
  static int32_t freed = 0;
  // The variable is static because a lambda without captures can still write to it.
  jx_bit_set_texture_free([](int32_t t) { freed = t; });
  PCX_BITMAP a, c;
  const JX_RECT r{0, 0, 2, 2};
  ASSERT_EQ(jx_bit_alloc(&a, &r, 8), 1);
  ASSERT_EQ(jx_bit_alloc(&c, &r, 8), 1);
  JX_PALETTE* p = jx_pal_alloc(nullptr);
  p->colors[1][0] = 77;
  a.palette = p;
  c.palette = p;
  // Two bitmaps now share the palette, so the count is raised by hand; each release takes one off.
  p->count = 2;
  a.texture = 42;
  jx_bit_free(&a);
  EXPECT_EQ(freed, 42);
  EXPECT_EQ(a.texture, 0);
  EXPECT_EQ(a.pixels, nullptr);
  EXPECT_EQ(a.palette, nullptr);
  EXPECT_EQ(p->count, 1);  // still held by c
  EXPECT_EQ(c.palette->colors[1][0], 77);
  jx_bit_free(&c);
  jx_bit_free(&c);  // a second call does nothing
  PCX_BITMAP zero{};
  jx_bit_free(&zero);
  jx_bit_set_texture_free(nullptr);
}

TEST(BitLoad, ExtensionDecidesTheReader) {
  if (!jx_test::need_programs({"ppmtopcx", "pnmtopng", "ppmtotga"})) return;
  bit_test::write_pnm("in.ppm", bit_test::few_colors(6, 4, 5, 3));
  ASSERT_EQ(jx_test::run("ppmtopcx -8bit in.ppm > pic.pcc 2>/dev/null && cp pic.pcc UP.PCX"), 0);
  // The name holds two extensions, and the last one must win.
  ASSERT_EQ(jx_test::run("pnmtopng -force in.ppm > 'a.tga.png' 2>/dev/null"), 0);
  ASSERT_EQ(jx_test::run("ppmtotga -rgb -norle in.ppm > pic.tga 2>/dev/null"), 0);
  struct Case {
    const char* path;
    int result, depth;
  } const cases[] = {
      {"pic.pcc", 1, 8}, {"UP.PCX", 1, 8},
      {"a.tga.png", 1, 24}, {"pic.tga", 1, 24}, {"pic.bmp", 0, 0}, {"noext", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The record starts at zero, so the cases expected to fail can check for depth 0.
    PCX_BITMAP b{};
    EXPECT_EQ(jx_bit_load(&b, c.path, 0), c.result);
    EXPECT_EQ(b.bits_per_pixel, c.depth);
    jx_bit_free(&b);
  }
  // A path longer than the 255-character buffer is refused, not cut.
  std::string longer(300, 'a');
  longer += ".pcx";
  PCX_BITMAP b{};
  EXPECT_EQ(jx_bit_load(&b, longer.c_str(), 0), 0);
  // The log is not cleared in this test, so this also shows that the unknown and missing
  // extensions above were refused without a box.
  EXPECT_TRUE(os_msgbox_sink_log().empty());
}

TEST(BitSwap, OnlyTwentyFourAndThirtyTwoBits) {
  PCX_BITMAP b;
  const JX_RECT r{0, 0, 2, 1};
  for (int depth : {8, 16, 24, 32}) {
    SCOPED_TRACE(depth);
    ASSERT_EQ(jx_bit_alloc(&b, &r, uint8_t(depth)), 1);
    // The row size limits the fill: two pixels take 2, 4, 6 or 8 bytes, depending on the depth.
    for (int i = 0; i < 8; ++i)
      if (i < jx_bit_row_bytes(2, depth)) b.pixels[i] = uint8_t(i + 1);
    jx_bit_swap_rb(&b);
    if (depth == 24) {
      const uint8_t want[] = {3, 2, 1, 6, 5, 4};
      EXPECT_EQ(0, memcmp(b.pixels, want, 6));
    } else if (depth == 32) {
      // Bytes 4 and 8, the fourth of each pixel, must stay where they are.
      const uint8_t want[] = {3, 2, 1, 4, 7, 6, 5, 8};
      EXPECT_EQ(0, memcmp(b.pixels, want, 8));
    } else {
      for (int i = 0; i < jx_bit_row_bytes(2, depth); ++i) EXPECT_EQ(b.pixels[i], i + 1);
    }
    jx_bit_free(&b);
  }
}

TEST(BitProfiles, FourthGameBuildLacksPngAndWritesFewerDepths) {
  jx_profile_set(JX_PROFILE_VK);
  // No PNG reader: a .png name is not a picture there.
  jx_test::write_bytes("a.png", {137, 80, 78, 71, 13, 10, 26, 10});
  PCX_BITMAP b{};
  EXPECT_EQ(jx_bit_load(&b, "a.png", 0), 0);
  // The writer: 8 and 16 bits only.
  struct SaveCase {
    int depth, result;
  } const saves[] = {{8, 1}, {16, 1}, {4, 0}, {24, 0}, {32, 0}};
  for (const SaveCase& c : saves) {
    SCOPED_TRACE(c.depth);
    const JX_RECT r{0, 0, 4, 2};
    // Allocated at 32 bits and relabelled below, so the buffer is large enough for every depth in
    // the table.
    ASSERT_EQ(jx_bit_alloc(&b, &r, 32), 1);
    b.bits_per_pixel = uint16_t(c.depth);
    EXPECT_EQ(jx_bit_save(&b, "vk.out", nullptr, 0), c.result);
    EXPECT_EQ(jx_test::file_exists("vk.out"), c.result == 1);
    // A leftover file would make the next case's existence check fail.
    remove("vk.out");
    jx_bit_free(&b);
  }
  // Fills write the index into every byte; the bounding box scans 8 bits only.
  const JX_RECT r{0, 0, 3, 2};
  ASSERT_EQ(jx_bit_alloc(&b, &r, 16), 1);
  const JX_RECT part{1, 1, 5, 5};
  jx_bit_fill_rect(&b, &part, 0x42);
  // The rectangle is clipped to columns 1 and 2 of row 1. That row starts at byte 6 and its column
  // 1 at byte 8, so bytes 8 to 11 are filled.
  const uint8_t want[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0x42, 0x42, 0x42, 0x42};
  EXPECT_EQ(0, memcmp(b.pixels, want, 12));
  EXPECT_EQ(jx_bit_bounding_box(&b, nullptr), 0);
  // The same bytes, now labelled as 8-bit, do give a box.
  b.bits_per_pixel = 8;
  EXPECT_EQ(jx_bit_bounding_box(&b, nullptr), 1);
  jx_bit_free(&b);
  jx_profile_set(JX_PROFILE_MAIN);
}
