#include "os/os_canvas.h"

#include <gtest/gtest.h>

#include "os/os_text_test_util.h"

namespace {

TEST(Canvas, PictureAndTextClipped) {
  os_test_text::BuiltInFont builtin;
  // Any address names a window for the canvas store.
  static char fake;
  OS_WINDOW* w = reinterpret_cast<OS_WINDOW*>(&fake);
  ASSERT_EQ(os_canvas_create(w, 16, 9), 1);
  EXPECT_EQ(os_canvas_create(w, 0, 9), 0);
  const uint8_t pal[3][3] = {{0, 0, 0}, {255, 0, 0}, {1, 2, 3}};
  const uint8_t pic[2 * 4] = {1, 2, 0, 9, 2, 1, 0, 9};  // rows of 3 pixels, pitch 4
  EXPECT_EQ(os_canvas_draw_indexed(w, 14, 7, pic, 3, 2, 4, reinterpret_cast<const uint8_t(*)[3]>(pal)), 1);
  int32_t cw = 0, ch = 0;
  const std::vector<uint32_t>* px = os_canvas_pixels(w, &cw, &ch);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(cw, 16);
  EXPECT_EQ((*px)[7 * 16 + 14], 0xFF0000u);
  EXPECT_EQ((*px)[7 * 16 + 15], 0x010203u);
  EXPECT_EQ((*px)[8 * 16 + 14], 0x010203u);
  // "I" in the built-in font: a bar across the top, a stem in the middle column.
  EXPECT_EQ(os_canvas_draw_text(w, 0, 0, "i", 0x00FF00), 1);
  EXPECT_EQ((*px)[0 * 16 + 1], 0x00FF00u);
  EXPECT_EQ((*px)[0 * 16 + 0], 0u);
  EXPECT_EQ((*px)[3 * 16 + 2], 0x00FF00u);
  EXPECT_EQ((*px)[3 * 16 + 1], 0u);
  EXPECT_EQ(os_canvas_text_width(w, "abc"), 18);
  os_canvas_draw_text(w, -3, -3, "WWWWWWWW", 0xFFFFFF);  // clipped, no fault
  os_canvas_release(w);
  EXPECT_EQ(os_canvas_pixels(w, nullptr, nullptr), nullptr);
  EXPECT_EQ(os_canvas_draw_text(w, 0, 0, "x", 1), 0);
}

}  // namespace

namespace {

// Every glyph of the built-in font, drawn alone, against the table; lower
// case draws as capitals and anything else as '?'.
TEST(BuiltInFont, EveryGlyphMatchesTheTable) {
  os_test_text::BuiltInFont builtin;
  static char fake;
  OS_WINDOW* w = reinterpret_cast<OS_WINDOW*>(&fake);
  auto drawn = [&](const char* text, char want) {
    ASSERT_EQ(os_canvas_create(w, 8, 9), 1);
    ASSERT_EQ(os_canvas_draw_text(w, 1, 1, text, 0xFFFFFF), 1);
    int32_t cw = 0, ch = 0;
    const std::vector<uint32_t>& px = *os_canvas_pixels(w, &cw, &ch);
    for (int y = 0; y < ch; ++y)
      for (int x = 0; x < cw; ++x) {
        const bool in = x >= 1 && x < 6 && y >= 1 && y < 8 && os_test_text::glyph_ink(want, y - 1, x - 1);
        ASSERT_EQ(px[size_t(y * cw + x)], in ? 0xFFFFFFu : 0u) << "'" << text << "' at " << x << "," << y;
      }
  };
  for (char c = ' '; c <= '_'; ++c) {
    const char s[2] = {c, 0};
    drawn(s, c);
  }
  for (char c = 'a'; c <= 'z'; ++c) {
    const char s[2] = {c, 0};
    drawn(s, char(c - 'a' + 'A'));
  }
  for (const char* other : {"`", "{", "~", "\x7F", "\xC3"}) drawn(other, '?');
  os_canvas_release(w);
}

}  // namespace
