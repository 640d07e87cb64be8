// Bit-depth conversions: every supported pair, the key handling and the refusals.
#include "platform/bit/jx_bit_convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "os/os_test.h"
#include "os/os_window.h"
#include "platform/bit/jx_bit.h"
#include "platform/bit/jx_bit_fill.h"
#include "platform/pal/jx_pal.h"
#include "platform/screen/jx_screen.h"

namespace {

// Builds a bitmap of the given depth holding the given bytes; the caller must release it with
// jx_bit_free. A 4-bit bitmap gets an 8-bit buffer, which is more than its half-byte pixels need,
// and the true depth is set afterwards. The checks are EXPECT because ASSERT can't be used in a
// function that returns a value.
PCX_BITMAP with_pixels(int w, int h, int depth, const std::vector<uint8_t>& bytes) {
  PCX_BITMAP b;
  const JX_RECT r{0, 0, int16_t(w), int16_t(h)};
  EXPECT_EQ(jx_bit_alloc(&b, &r, 8), 1);
  jx_bit_free(&b);
  EXPECT_EQ(jx_bit_alloc(&b, &r, depth == 4 ? 8 : uint8_t(depth)), 1);
  b.bits_per_pixel = uint16_t(depth);
  memcpy(b.pixels, bytes.data(), bytes.size());
  return b;
}

// Index i becomes (i, 2 * i, 7), so an expected colour can be read off its index: 5 gives (5, 10,
// 7). Index 9 is the exception, to test magenta that is not the transparent index. Ownership goes
// to the bitmap, whose conversion frees it.
JX_PALETTE* test_palette() {
  JX_PALETTE* p = jx_pal_alloc(nullptr);
  for (int i = 0; i < 256; ++i) p->colors[i][0] = uint8_t(i), p->colors[i][1] = uint8_t(i * 2), p->colors[i][2] = 7;
  p->colors[9][0] = 255, p->colors[9][1] = 0, p->colors[9][2] = 255;  // magenta
  return p;
}

// Takes the row size from the bitmap's present depth, so after a conversion it also shows a wrong
// row length or depth.
std::vector<uint8_t> bytes_of(const PCX_BITMAP& b) {
  return std::vector<uint8_t>(b.pixels, b.pixels + size_t(jx_bit_row_bytes(b.line_width, b.bits_per_pixel)) * b.line_count);
}

// Low byte first, as a uint16_t lies in memory on a little-endian machine: 0x7C1F becomes 1F 7C.
std::vector<uint8_t> words(std::initializer_list<uint16_t> w) {
  std::vector<uint8_t> out;
  for (uint16_t v : w) out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)});
  return out;
}

}  // namespace

TEST(BitConvert, IndexedSourcesThroughThePalette) {
  // Has to precede the case table, which computes its expected 16-bit words in this layout while
  // it is being built.
  jx_dsp_set_layout16(0xF800, 0x07E0, 0x001F);
  struct Case {
    const char* what;
    int depth, w;
    std::vector<uint8_t> in;
    uint8_t options;
    uint8_t transparent_index;
    std::vector<uint8_t> out;
    int transparency;
  };
  const uint16_t k = jx_dsp_color_key16();
  // Packs the colour test_palette gives index i; it doesn't hold for 9, which is why the cases
  // write magenta out.
  auto px16 = [](int i) { return jx_dsp_rgb_to_pixel(uint8_t(i), uint8_t(i * 2), 7); };
  // Options are the target depth, plus 0x40 for the key. In "8->24" the mark comes from index 9
  // alone, as the transparent index 0 isn't in the row; in "8->32 no key" the same row leaves it
  // 0. "8->16" is marked because index 3 is the transparent one, though its colour stays. In the
  // 4-bit row 0x12, 0x34, 0x50 the pixels are 1, 2, 3, 4, 5.
  const Case cases[] = {
      {"8->24", 8, 3, {1, 9, 2}, 0x18, 0, {1, 2, 7, 255, 0, 255, 2, 4, 7}, 1},
      {"8->32 no key", 8, 3, {1, 9, 2}, 0x20, 0, {1, 2, 7, 255, 255, 0, 255, 255, 2, 4, 7, 255}, 0},
      {"8->32 key: magenta and the transparent index", 8, 3, {1, 9, 2}, 0x60, 2,
       {1, 2, 7, 255, 255, 0, 255, 0, 2, 4, 7, 0}, 1},
      {"8->16", 8, 3, {1, 9, 3}, 0x10, 3, words({px16(1), jx_dsp_rgb_to_pixel(255, 0, 255), px16(3)}), 1},
      {"8->16 key", 8, 3, {1, 9, 3}, 0x50, 3, words({px16(1), k, k}), 1},
      {"4->24, odd width 5", 4, 5, {0x12, 0x34, 0x50}, 0x18, 0,
       {1, 2, 7, 2, 4, 7, 3, 6, 7, 4, 8, 7, 5, 10, 7}, 0},  // the padding half-byte is no pixel
      {"4->32 key", 4, 3, {0x19, 0x20}, 0x60, 0, {1, 2, 7, 255, 255, 0, 255, 0, 2, 4, 7, 255}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PCX_BITMAP b = with_pixels(c.w, 1, c.depth, c.in);
    b.palette = test_palette();
    b.transparent_index = c.transparent_index;
    ASSERT_EQ(jx_bit_convert(&b, c.options), 1);
    // The target bits are the depth itself: 0x60 & 0x38 = 0x20 = 32.
    EXPECT_EQ(b.bits_per_pixel, c.options & 0x38);
    EXPECT_EQ(bytes_of(b), c.out);
    EXPECT_EQ(b.has_transparency, c.transparency);
    EXPECT_EQ(b.palette, nullptr);  // the reference is dropped
    jx_bit_free(&b);
  }
  // Without a palette the screen palette stands in.
  JX_PALETTE* screen = jx_dsp_screen_palette();
  // Written straight into the screen palette, which the conversion reads when the bitmap has none.
  screen->colors[4][0] = 40, screen->colors[4][1] = 41, screen->colors[4][2] = 42;
  PCX_BITMAP b = with_pixels(1, 1, 8, {4});
  b.transparent_index = 200;
  ASSERT_EQ(jx_bit_convert(&b, 0x18), 1);
  EXPECT_EQ(bytes_of(b), (std::vector<uint8_t>{40, 41, 42}));
  jx_bit_free(&b);
  // Covers the whole test: a successful conversion shows no message box.
  EXPECT_TRUE(os_msgbox_sink_log().empty());
}

TEST(BitConvert, TrueColourSources) {
  jx_dsp_set_layout16(0xF800, 0x07E0, 0x001F);
  struct Case {
    const char* what;
    int depth, w;
    std::vector<uint8_t> in;
    uint8_t options;
    std::vector<uint8_t> out;
    int transparency;
  };
  // At 5-6-5, (0x80, 0x40, 0x20) packs to 16 << 11 | 16 << 5 | 4 = 0x8204, and 0x0421 expands to
  // (8, 8, 8) and packs to 0x0841. The 16-bit results stay unmarked even for magenta, since these
  // routes don't look for it.
  const Case cases[] = {
      {"15->24", 15, 2, words({0x7C1F, 0x7FFF}), 0x18, {255, 0, 255, 248, 248, 248}, 1},
      {"15->32 key", 15, 2, words({0x7C1F, 0x0421}), 0x60, {255, 0, 255, 0, 8, 8, 8, 255}, 1},
      {"15->32 no key", 15, 1, words({0x7C1F}), 0x20, {255, 0, 255, 255}, 0},
      {"15->16 on 5-6-5", 15, 2, words({0x7C1F, 0x0421}), 0x10, words({0xF81F, 0x0841}), 0},
      {"24->32 key", 24, 2, {255, 0, 255, 1, 2, 3}, 0x60, {255, 0, 255, 0, 1, 2, 3, 255}, 1},
      {"24->32 no key", 24, 1, {255, 0, 255}, 0x20, {255, 0, 255, 255}, 0},
      {"24->16", 24, 2, {255, 0, 255, 0x80, 0x40, 0x20}, 0x10, words({0xF81F, 0x8204}), 0},
      {"32->16", 32, 1, {0x80, 0x40, 0x20, 9}, 0x10, words({0x8204}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PCX_BITMAP b = with_pixels(c.w, 1, c.depth, c.in);
    ASSERT_EQ(jx_bit_convert(&b, c.options), 1);
    EXPECT_EQ(b.bits_per_pixel, c.options & 0x38);
    EXPECT_EQ(bytes_of(b), c.out);
    EXPECT_EQ(b.has_transparency, c.transparency);
    jx_bit_free(&b);
  }
  // On a 5-5-5 screen a 15-bit bitmap keeps its words; only the depth changes.
  jx_dsp_set_layout16(0x7C00, 0x03E0, 0x001F);
  PCX_BITMAP b = with_pixels(2, 1, 15, words({0x1234, 0x7C1F}));
  // Kept to tell the shortcut from a conversion that happens to give equal words: the same address
  // means no new buffer was made.
  const uint8_t* before = b.pixels;
  ASSERT_EQ(jx_bit_convert(&b, 0x10), 1);
  EXPECT_EQ(b.bits_per_pixel, 16);
  EXPECT_EQ(b.pixels, before);
  EXPECT_EQ(bytes_of(b), words({0x1234, 0x7C1F}));
  jx_bit_free(&b);
  // The layout is a global setting, so it is put back to 5-6-5 for whatever runs next.
  jx_dsp_set_layout16(0xF800, 0x07E0, 0x001F);
}

TEST(BitConvert, SameDepthAndRefusals) {
  struct Case {
    int depth;
    uint8_t options;
    int result;
    // Low bits outside the target matter here: 0x21 on 32 bits and 0x09 on 8 bits are no longer
    // "same depth" and are refused. 16 and 0 have no row in the table and get the message with
    // numbers.
    const char* message;  // null: none
  } const cases[] = {
      {8, 0x08, 1, nullptr},
      {32, 0x60, 1, nullptr},
      {24, 0x18, 1, nullptr},
      {1, 0x20, 0, "1->4, 8, 16, 24, 32 BPP conversion parameter in function jx_bit_convert isn't supported yet."},
      {4, 0x08, 0, "4->8, 16 BPP conversion parameter in function jx_bit_convert isn't supported yet."},
      {4, 0x10, 0, "4->8, 16 BPP conversion parameter in function jx_bit_convert isn't supported yet."},
      {15, 0x08, 0, "15->8 BPP conversion parameter in function jx_bit_convert isn't supported yet."},
      {24, 0x08, 0, "24->8 BPP conversion parameter in function jx_bit_convert isn't supported yet."},
      {32, 0x08, 0, "32 -> 8, 24 BPP conversion parameter in function jx_bit_convert isn't supported yet."},
      {32, 0x18, 0, "32 -> 8, 24 BPP conversion parameter in function jx_bit_convert isn't supported yet."},
      {32, 0x21, 0, "32 -> 8, 24 BPP conversion parameter in function jx_bit_convert isn't supported yet."},
      {8, 0x09, 0, "Invalid BPP conversion parameter in function jx_bit_convert."},
      {24, 0x19, 0, "Invalid BPP conversion parameter in function jx_bit_convert."},
      {8, 0x28, 0, "Invalid BPP conversion parameter in function jx_bit_convert."},
      {16, 0x18, 0, "Invalid conversion from 16 to 24 BPP in function jx_bit_convert."},
      {0, 0x20, 0, "Invalid conversion from 0 to 32 BPP in function jx_bit_convert."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.depth) + " options " + std::to_string(c.options));
    PCX_BITMAP b = with_pixels(2, 2, c.depth, {1, 2, 3, 4});
    const std::vector<uint8_t> before(b.pixels, b.pixels + 4);
    // The log gathers messages across cases, so it is emptied to count only those of the next
    // call.
    os_msgbox_sink_clear();
    EXPECT_EQ(jx_bit_convert(&b, c.options), c.result);
    // A refusal must leave depth and pixels alone, and so must a request for the depth the bitmap
    // already has.
    EXPECT_EQ(b.bits_per_pixel, c.depth);
    EXPECT_EQ(0, memcmp(b.pixels, before.data(), 4));
    const auto log = os_msgbox_sink_log();
    if (c.message) {
      // ASSERT, because log[0] is read next and would be out of range with an empty log.
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0].text, c.message);
    } else {
      EXPECT_TRUE(log.empty());
    }
    jx_bit_free(&b);
  }
  EXPECT_EQ(jx_bit_convert(nullptr, 0x20), 0);
}
