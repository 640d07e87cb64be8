// Menus under OpenGL: the lines a translucent menu dims are blended over
// the frame at the menu's Transparency, read back from the frame buffer.
#include <gtest/gtest.h>

#include <vector>

#include "platform/bit/jx_bit_blit.h"
#include "platform/font/jx_font.h"
#include "platform/font/jx_font_test_util.h"
#include "platform/menu/jx_menu.h"
#include "platform/menu/jx_menu_test_util.h"
#include "tests/jx_test_gl.h"

namespace {

constexpr uint32_t kBackground = 0x102030;
// The glyph sheet's colours: A's strokes (index 1) and B's (index 2).
constexpr uint8_t kA[3] = {250, 200, 40}, kB[3] = {40, 220, 250};

class GlMenu : public JxGlTest {
 protected:
  void SetUp() override {
    JxGlTest::SetUp();
    ASSERT_EQ(jx_bit_copy_through_gl(), 1);
    world_.start();
    // The sheet again, in colours that stand out from the background.
    PCX_BITMAP sheet = font_test::bitmap_of(font_test::sheet_art());
    sheet.palette = jx_pal_alloc(nullptr);
    for (int k = 0; k < 3; ++k) sheet.palette->colors[1][k] = kA[k], sheet.palette->colors[2][k] = kB[k];
    ASSERT_EQ(jx_bit_save(&sheet, "fonts/tiny.pcx", nullptr, JX_BIT_SAVE_SOFTWARE), 1);
    jx_bit_free(&sheet);
    jx_font_free(&world_.font);
    ASSERT_EQ(jx_font_load(&world_.font, "fonts/tiny.fnt", 3), 1);
    ASSERT_EQ(jx_menu_load(&menu_, "menus.mnu", "Glass", nullptr, nullptr, &world_.font, 0), 1);
    jx_menu_activate(&menu_, 1);
    clear(kBackground);
  }
  void TearDown() override {
    jx_menu_free(&menu_);
    world_.stop();
    jx_bit_set_translucency(0);
    JxGlTest::TearDown();
  }
  // Channel c of the frame inside A's left stroke on line `line`: the lines
  // are 20 rows high from y = 10, 25 apart, from x = 10, the glyphs at four
  // times their size (A's column 0, row 2, amid strokes on every side).
  static int channel(int line, int c) {
    const uint32_t p = pixel(10 + 1, 10 + 25 * line + 4 * 2 + 1);
    return int(p >> (16 - 8 * c)) & 0xFF;
  }
  static int background(int c) { return int(kBackground >> (16 - 8 * c)) & 0xFF; }

  menu_test::World world_;
  JX_MENU menu_{};
};

TEST_F(GlMenu, DimmedLinesAreBlendedAtTheMenusTransparency) {
  ASSERT_EQ(menu_.transparency, 30);
  ASSERT_EQ(menu_.current_line, 1);
  jx_menu_draw(&menu_, &world_.font, &screen_copy_, nullptr, 0, JX_MENU_DRAW_TRANSLUCENT);
  EXPECT_EQ(jx_bit_get_translucency(), 30);
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(channel(0, c), kA[c]);  // a static line stays solid
    EXPECT_EQ(channel(1, c), kA[c]);  // so does the current line
    // An item other than the current one: 70 % of its colour over 30 % of the frame.
    EXPECT_NEAR(channel(2, c), 0.7 * kA[c] + 0.3 * background(c), 1.5);
  }
  // Between the glyphs the frame is untouched.
  EXPECT_EQ(pixel(10 + 4 * 3 + 1, 10 + 50 + 1) & 0xFFFFFF, kBackground);

  // Drawn without translucent mode, every line is solid.
  clear(kBackground);
  jx_menu_draw(&menu_, &world_.font, &screen_copy_, nullptr, 0, 0);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(channel(2, c), kA[c]);
  EXPECT_EQ(error_count(), 0) << errors();
}

}  // namespace
