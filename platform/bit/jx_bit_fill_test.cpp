// Fills per depth, bounding boxes of small keyed pictures, RGB to screen pixel.
#include "platform/bit/jx_bit_fill.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/bit/jx_bit.h"
#include "platform/screen/jx_screen.h"

namespace {

// Screen colours for index 5: (10, 20, 30) on a 5-6-5 screen.
void screen_colors() {
  // The layout and the palette are both set before the rebuild, because the tests read the colour
  // tables straight afterwards and expect them to hold index 5 in this layout.
  jx_dsp_set_layout16(0xF800, 0x07E0, 0x001F);
  JX_PALETTE* p = jx_dsp_screen_palette();
  memset(p->colors, 0, sizeof p->colors);
  p->colors[5][0] = 10, p->colors[5][1] = 20, p->colors[5][2] = 30;
  jx_dsp_colors_rebuild();
}

// The caller owns the pixels and releases them with jx_bit_free. The allocation is checked with
// EXPECT because ASSERT can't be used in a function that returns a value.
PCX_BITMAP make(int w, int h, int depth, uint8_t fill = 0) {
  PCX_BITMAP b;
  const JX_RECT r{0, 0, int16_t(w), int16_t(h)};
  EXPECT_EQ(jx_bit_alloc(&b, &r, uint8_t(depth)), 1);
  memset(b.pixels, fill, size_t(jx_bit_row_bytes(w, depth)) * h);
  return b;
}

}  // namespace

// The expected pixels hold only outside the fourth game's profile, which would write 5, 5, 5 at 24
// bits instead of 30, 20, 10.
TEST(BitFill, PerDepthColourAndClipping) {
  screen_colors();
  const uint16_t w16 = jx_dsp_colors16()[5];
  const uint32_t v32 = jx_dsp_colors32()[5];
  struct FillCase {
    int depth;
    std::vector<uint8_t> pixel;  // bytes of one filled pixel
  } const cases[] = {
      {8, {5}},
      {15, {uint8_t(w16), uint8_t(w16 >> 8)}},
      {16, {uint8_t(w16), uint8_t(w16 >> 8)}},
      {24, {30, 20, 10}},  // blue first
      {32, {uint8_t(v32), uint8_t(v32 >> 8), uint8_t(v32 >> 16), uint8_t(v32 >> 24)}},
  };
  // 10 << 16 | 20 << 8 | 30, so the low byte is blue and the fourth byte is 0.
  EXPECT_EQ(v32, 0x0A141Eu);
  // Spans -4 to 3 on both axes, so clipping leaves the 4 x 4 pixels at the origin.
  const JX_RECT corner{-4, -4, 8, 8};
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.depth);
    // 0xEE differs from 5, 10, 20 and 30, so a pixel the fill missed or overran shows up.
    PCX_BITMAP b = make(10, 6, c.depth, 0xEE);
    jx_bit_fill_rect(&b, &corner, 5);
    const size_t bpp = c.pixel.size();
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 10; ++x) {
        // Pixels are addressed as if rows were packed, 10 * bpp bytes apart with no padding.
        const uint8_t* p = b.pixels + (size_t(y) * 10 + x) * bpp;
        const bool inside = x < 4 && y < 4;
        for (size_t k = 0; k < bpp; ++k) ASSERT_EQ(p[k], inside ? c.pixel[k] : 0xEE) << x << "," << y;
      }
    // A rectangle past the bottom-right corner is cut there; null fills everything.
    const JX_RECT past{8, 5, 10, 10};
    jx_bit_fill_rect(&b, &past, 5);
    // Only (8, 5) and (9, 5) survive the cut. The last pixel must be filled and the one above it,
    // (9, 4), must keep the background.
    EXPECT_EQ(0, memcmp(b.pixels + (5 * 10 + 9) * bpp, c.pixel.data(), bpp));
    EXPECT_EQ(b.pixels[(4 * 10 + 9) * bpp], 0xEE);
    jx_bit_fill_rect(&b, nullptr, 5);
    for (int i = 0; i < 60; ++i) ASSERT_EQ(0, memcmp(b.pixels + i * bpp, c.pixel.data(), bpp)) << i;
    // Wholly outside: nothing.
    memset(b.pixels, 0xEE, 60 * bpp);
    // The second and fourth end exactly at coordinate 0: x + w and y + h are exclusive, so
    // touching the edge covers no pixel.
    const JX_RECT outside[] = {{11, 0, 5, 5}, {-5, 0, 5, 5}, {0, 7, 5, 5}, {0, -3, 5, 3}};
    for (const JX_RECT& o : outside) jx_bit_fill_rect(&b, &o, 5);
    for (int i = 0; i < int(60 * bpp); ++i) ASSERT_EQ(b.pixels[i], 0xEE);
    jx_bit_free(&b);
  }
  jx_bit_fill_rect(nullptr, nullptr, 1);
  PCX_BITMAP none{};
  // A depth that has a fill, so the call can't be turned away for its depth.
  none.bits_per_pixel = 8;
  jx_bit_fill_rect(&none, nullptr, 1);
}

TEST(BitBoundingBox, KeyedPicturesPerDepth) {
  screen_colors();
  const uint16_t key16 = jx_dsp_color_key16();
  // Ink of all zero bytes at 15 and 32 bits shows that zero is invisible at 8 bits only. At 24
  // bits the ink differs from the key in the third byte alone.
  struct BoxCase {
    int depth;
    std::vector<uint8_t> key, ink;
  } const cases[] = {
      {8, {0}, {3}},
      {15, {0x1F, 0x7C}, {0x00, 0x00}},
      {16, {uint8_t(key16), uint8_t(key16 >> 8)}, {0x1F, 0x7C}},  // 0x7C1F is visible at 16 bits
      {24, {255, 0, 255}, {255, 0, 254}},
      {32, {255, 0, 255, 200}, {0, 0, 0, 0}},  // the alpha byte is not looked at
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.depth);
    PCX_BITMAP b = make(12, 14, c.depth);
    const size_t bpp = c.key.size();
    auto set = [&](int x, int y, const std::vector<uint8_t>& v) { memcpy(b.pixels + (size_t(y) * 12 + x) * bpp, v.data(), bpp); };
    // The zero fill from make would count as visible at every depth here but 8, so the key is
    // written over each pixel first.
    for (int i = 0; i < 12 * 14; ++i) set(i % 12, i / 12, c.key);
    // All transparent: the whole bitmap.
    ASSERT_EQ(jx_bit_bounding_box(&b, nullptr), 1);
    EXPECT_EQ(b.tight_box.x, 0);
    EXPECT_EQ(b.tight_box.w, 12);
    EXPECT_EQ(b.tight_box.h, 14);
    // One column at x = 3 from row 2 to row 9.
    for (int y = 2; y <= 9; ++y) set(3, y, c.ink);
    ASSERT_EQ(jx_bit_bounding_box(&b, nullptr), 1);
    // Rows 2 to 9 inclusive give a height of 8.
    const JX_RECT want_tight{3, 2, 1, 8}, want_col{3, 0, 1, 14}, want_row{0, 2, 12, 8};
    EXPECT_EQ(0, memcmp(&b.tight_box, &want_tight, sizeof(JX_RECT)));
    EXPECT_EQ(0, memcmp(&b.column_box, &want_col, sizeof(JX_RECT)));
    EXPECT_EQ(0, memcmp(&b.row_box, &want_row, sizeof(JX_RECT)));
    // Inside a rectangle, in the bitmap's coordinates.
    set(10, 12, c.ink);
    JX_RECT box;
    // Cut to x 5..11 and y 4..13, which leaves out the column at x = 3. The answer stays (10, 12),
    // not the offset (5, 8) within the rectangle.
    const JX_RECT part{5, 4, 100, 100};
    ASSERT_EQ(jx_bit_bbox(&b, &box, &part), 1);
    const JX_RECT want_part{10, 12, 1, 1};
    EXPECT_EQ(0, memcmp(&box, &want_part, sizeof box));
    const JX_RECT corner{-2, -2, 6, 6};  // covers (0..3, 0..3): only (3, 2) and (3, 3)
    ASSERT_EQ(jx_bit_bbox(&b, &box, &corner), 1);
    const JX_RECT want_corner{3, 2, 1, 2};
    EXPECT_EQ(0, memcmp(&box, &want_corner, sizeof box));
    // Wholly outside: 0 and a zero box; the record's boxes stay.
    const JX_RECT away{20, 0, 4, 4};
    EXPECT_EQ(jx_bit_bounding_box(&b, &away), 0);
    const JX_RECT zero{0, 0, 0, 0};
    // The tight box is the scan's own output, so it is zeroed. The column box changes only on
    // success and still holds the earlier full scan's result, as the jx_bit_bbox calls between
    // wrote to a local box.
    EXPECT_EQ(0, memcmp(&b.tight_box, &zero, sizeof zero));
    EXPECT_EQ(0, memcmp(&b.column_box, &want_col, sizeof(JX_RECT)));
    jx_bit_free(&b);
  }
  // Depths without a scan, and null arguments.
  PCX_BITMAP four = make(4, 4, 8);
  // The depth is changed after a normal 8-bit allocation, so the pixels are real and the depth
  // alone causes the refusal.
  four.bits_per_pixel = 4;
  JX_RECT box{1, 1, 1, 1};
  EXPECT_EQ(jx_bit_bbox(&four, &box, nullptr), 0);
  EXPECT_EQ(jx_bit_bounding_box(&four, nullptr), 0);
  EXPECT_EQ(jx_bit_bbox(&four, nullptr, nullptr), 0);
  EXPECT_EQ(jx_bit_bbox(nullptr, &box, nullptr), 0);
  jx_bit_free(&four);
}

TEST(RgbToPixel, LayoutsAndMagentaKey) {
  jx_dsp_set_layout16(0xF800, 0x07E0, 0x001F);  // 5-6-5: shifts 8, 3, -3
  EXPECT_EQ(jx_dsp_layout16()->shift[0], 8);
  EXPECT_EQ(jx_dsp_rgb_to_pixel(255, 0, 255), 0xF81F);
  EXPECT_EQ(jx_dsp_rgb_to_pixel(255, 255, 255), 0xFFFF);
  // 0x80 << 8 is 0x8000, 0x40 << 3 is 0x0200 and 0x20 >> 3 is 0x0004; a negative shift moves
  // right.
  EXPECT_EQ(jx_dsp_rgb_to_pixel(0x80, 0x40, 0x20), 0x8204);
  EXPECT_EQ(jx_dsp_color_key16(), 0xF81F);
  jx_dsp_set_layout16(0x7C00, 0x03E0, 0x001F);  // 5-5-5: shifts 7, 2, -3
  // Green's top bit is now bit 9 instead of 10, and moving bit 7 there takes a shift of 2.
  EXPECT_EQ(jx_dsp_layout16()->shift[1], 2);
  EXPECT_EQ(jx_dsp_rgb_to_pixel(255, 0, 255), 0x7C1F);
  // Five-bit components keep only the bits in 0xF8. With six-bit green, 7 would leave 4 and give
  // 0x0020.
  EXPECT_EQ(jx_dsp_rgb_to_pixel(7, 7, 7), 0);  // below each component's top bits
  // The key has followed the layout without a call to jx_dsp_colors_rebuild.
  EXPECT_EQ(jx_dsp_color_key16(), 0x7C1F);
  // The layout is shared display state, so the test leaves it at the 5-6-5 that screen_colors also
  // sets.
  jx_dsp_set_layout16(0xF800, 0x07E0, 0x001F);
}
