// The engine font read back glyph by glyph from a picture made here: 64
// cells of distinct colours.
#include "engine3d/lnd_font.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>

#include "engine3d/gen_bit.h"
#include "engine3d/gen_gl.h"
#include "engine3d/gen_tex.h"
#include "os/os_gl.h"
#include "platform/bit/jx_bit.h"
#include "platform/bit/jx_bit_blit.h"
#include "tests/jx_test_gl.h"

namespace {

const char kLayout[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ.,;:+-!?()*$@&<>\"'%#=_/\\^[]\xA5" "0123456789";
static_assert(sizeof kLayout == 65, "64 characters");

class EngineFont : public JxGlTest {
 protected:
  void SetUp() override {
    JxGlTest::SetUp();
    // Cell i (8 x 8 pixels, row by row) has palette index i + 1.
    gen_bitmap b{};
    gen_bit_create(&b, 64, 64, 8);
    for (int y = 0; y < 64; y++)
      for (int x = 0; x < 64; x++) b.data[y * 64 + x] = uint8_t((y / 8) * 8 + x / 8 + 1);
    for (int i = 0; i < 256; i++) {
      palette_[i] = uint8_t(i * 4);
      palette_[256 + i] = uint8_t(255 - i * 3);
      palette_[512 + i] = uint8_t(i * 37);
    }
    gen_bit_pcx_save(&b, palette_, "FONT.PCX");
    gen_bit_free(&b);
    lnd_engine_font_load("FONT.PCX");
    clear(0x000000);
  }
  void TearDown() override {
    lnd_engine_font_free();
    gen_tex_parameters_free();
    JxGlTest::TearDown();
  }
  uint32_t colour_of_cell(int i) const {
    const int k = i + 1;
    return 0xFF000000u | uint32_t(palette_[k]) << 16 | uint32_t(palette_[256 + k]) << 8 | palette_[512 + k];
  }
  uint32_t colour_of(char c) const { return colour_of_cell(int(std::string(kLayout).find(c))); }
  uint8_t palette_[768];
};

TEST_F(EngineFont, EveryGlyphShowsItsCell) {
  EXPECT_EQ(error_count(), 0) << errors();
  for (int i = 0; i < 64; i++) {
    const uint8_t c = uint8_t(kLayout[i]);
    SCOPED_TRACE(testing::Message() << "character " << int(c));
    float u = -1, v = -1;
    ASSERT_EQ(lnd_engine_font_glyph(c, &u, &v), 1);
    EXPECT_EQ(std::tuple(u, v), std::tuple(float(i % 8) * 0.125f, float(i / 8) * 0.125f));
    clear(0);
    lnd_engine_font_char(c, -1, -1, 2, 2);
    EXPECT_EQ(pixel(160, 120), colour_of_cell(i));
    EXPECT_EQ(pixel(3, 3), colour_of_cell(i));
    EXPECT_EQ(pixel(316, 236), colour_of_cell(i));
  }
  // A space and the byte 0 draw nothing; a lower-case letter is not defined
  // and is drawn with its empty entry (the first cell).
  clear(0);
  lnd_engine_font_char(' ', -1, -1, 2, 2);
  lnd_engine_font_char(0, -1, -1, 2, 2);
  EXPECT_EQ(pixel(160, 120), 0xFF000000u);
  EXPECT_EQ(error_count(), 0);
  lnd_engine_font_char('a', -1, -1, 2, 2);
  EXPECT_TRUE(has_error("lnd_engine_font_char: the character a is not defined in the engine font"));
  EXPECT_EQ(pixel(160, 120), colour_of('A'));
}

// Lines in the overlay projection (x and y from -1 to 1): glyph i of a line
// at x covers window columns (x + 1 + i x advance) x 160 onwards.
TEST_F(EngineFont, PrintingUpperCasesAndPlacesTheSpecialX) {
  const struct {
    float x, advance;
    int first_column, second_column;  // window columns inside the first two glyphs
    int left_of_line;                 // a column just left of the line
  } rows[] = {
      {LND_FONT_CENTRE, 0.1f, 121, 137, 118},  // starts at -0.25
      {LND_FONT_RIGHT, 0.1f, 242, 258, 238},   // starts at 0.5
      {-0.5f, 0.25f, 82, 122, 78},
      {LND_FONT_FIT, 0.5f, 10, 72, 6},  // advance and width 0.38, starts at -0.95 (last: checked below)
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "x " << r.x);
    clear(0);
    lnd_engine_font_printf(r.x, 0.0f, r.advance, 0.2f, r.advance, "%s%d", "abc", 45);
    EXPECT_EQ(pixel(r.first_column, 110), colour_of('A'));
    EXPECT_EQ(pixel(r.second_column, 110), colour_of('B'));
    EXPECT_EQ(pixel(r.left_of_line, 110), 0xFF000000u);
    EXPECT_EQ(pixel(r.first_column, 90), 0xFF000000u);  // above the line
  }
  // The shrunk line ends at 0.95.
  EXPECT_EQ(pixel(312 - 3, 110), colour_of('5'));
  EXPECT_EQ(pixel(315, 110), 0xFF000000u);
  EXPECT_EQ(error_count(), 0) << errors();
  // A line longer than the buffer is cut, not overrun.
  const std::string long_text(2000, 'x');
  lnd_engine_font_printf(-1, 0, 0.001f, 0.001f, 0.001f, "%s", long_text.c_str());
}

TEST_F(EngineFont, LoadingAgainGivesTheOldTextureBackAndFreeReleasesIt) {
  const int names = os_gl_texture_count();
  const int32_t memory = gen_gl_get_texture_memory();
  EXPECT_EQ(memory, 64 * 64 * 4);
  lnd_engine_font_load("FONT.PCX");
  EXPECT_EQ(os_gl_texture_count(), names);
  EXPECT_EQ(gen_gl_get_texture_memory(), memory);
  lnd_engine_font_free();
  EXPECT_EQ(os_gl_texture_count(), names - 1);
  EXPECT_EQ(gen_gl_get_texture_memory(), 0);
  EXPECT_EQ(lnd_engine_font_texture(), 0);
  EXPECT_EQ(error_count(), 0) << errors();
}

// A bitmap copied through OpenGL binds its own texture; the font's next
// character binds the font again.
TEST_F(EngineFont, CharactersAfterAnOpenGlCopy) {
  lnd_engine_font_char('A', -1, -1, 2, 2);
  PCX_BITMAP b{};
  const JX_RECT r{0, 0, 4, 4};
  ASSERT_EQ(jx_bit_alloc(&b, &r, 32), 1);
  for (int i = 0; i < 16; i++) b.pixels[4 * i + 3] = 255;
  const JX_RECT corner{0, 0, 4, 4};
  jx_bit_copy(&screen_copy_, &b, &corner, nullptr, 0);
  ASSERT_NE(b.texture, 0);
  EXPECT_EQ(pixel(1, 1), 0xFF000000u);  // the bitmap's black
  lnd_engine_font_char('B', -1, -1, 2, 2);
  EXPECT_EQ(pixel(160, 120), colour_of('B'));
  jx_bit_free(&b);
  EXPECT_EQ(error_count(), 0) << errors();
}

}  // namespace
