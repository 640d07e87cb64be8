// The editor font, the line primitives and the 3D text.
#include <algorithm>

#include "tileworld/tw_render_test_util.h"

namespace {

// Checks both kinds of text by reading back the pixels of a test screen. TwFont writes a font
// file, loads it and compares glyph bits with a 40 x 20 screen, whose last column is 39 and last
// row 19. TwText starts a 640 x 480 world and mostly draws one picture in two ways, then compares
// the whole screens. Fatal errors are read from boxes() and exits(), so the tests carry on after
// an exit request and see what the code does next.
class TwFont : public TwRenderWorld {
 protected:
  // The complete font that glyph_at compares with, even when a test loads only part of it.
  mk::Bytes font = mk::editor_font();
  void SetUp() override {
    TwRenderWorld::SetUp();
    use_screen(40, 20);
  }
  void load(const mk::Bytes& bytes) {
    std::filesystem::create_directories(jx_test::work_dir() + "/data");
    // A failed ASSERT leaves load() only, not the test that called it.
    ASSERT_TRUE(mk::write_file(jx_test::work_dir() + "/data/font.dat", bytes));
    // The name differs from the written one in case and separator, so loading also depends on the
    // open call accepting both forms.
    load_editor_font("DATA\\FONT.DAT");
  }
  // True when the glyph's 5 x 7 pixels are at x, y in colour c over 0.
  bool glyph_at(int glyph, int x, int y, uint8_t c) const {
    for (int row = 0; row < 7; row++)
      for (int column = 0; column < 5; column++) {
        const bool set = font[size_t(glyph * 7 + row)] & (0x10 >> column);
        // Clear bits must read 0, so the screen has to be cleared before a glyph is compared.
        if (at(x + column, y + row) != (set ? c : 0)) return false;
      }
    return true;
  }
  // Counts pixels that are not 0; drawing in colour 0 would go unnoticed.
  size_t lit() const { return size_t(std::count_if(screen.begin(), screen.end(), [](uint8_t p) { return p != 0; })); }
};

}  // namespace

TEST_F(TwFont, CharactersToGlyphs) {
  load(font);
  // The last row holds characters outside the runs; they fall back to glyph 0, the same as 'a'.
  const std::pair<int, int> kCases[] = {
      {'a', 0},  {'z', 25}, {'A', 26}, {'Z', 51}, {'0', 52}, {'9', 61}, {'.', 62}, {',', 63}, {';', 64},
      {':', 65}, {168, 66}, {'?', 67}, {173, 68}, {'!', 69}, {'(', 70}, {')', 71}, {164, 72}, {165, 73},
      {160, 74}, {130, 75}, {161, 76}, {162, 77}, {163, 78}, {'-', 79}, {'$', 80}, {'%', 81}, {'/', 82},
      {'#', 0},  {' ', 0},  {255, 0},  {0, 0},    {'@', 0},
  };
  for (auto [c, glyph] : kCases) EXPECT_EQ(editor_font_glyph(uint8_t(c)), glyph) << c;
}

TEST_F(TwFont, GlyphsDrawWholeOrNotAtAll) {
  load(font);
  struct Case {
    int x, y;
    bool drawn;
  };
  const Case kCases[] = {{34, 0, true},   // x = M_x - 5
                         {35, 0, false},  // M_x - 4: skipped, not clipped
                         {0, 12, true},   // y = M_y - 7
                         {0, 13, false}, {-1, 0, false}, {0, -1, false}};
  for (const Case& c : kCases) {
    // Without this the glyph of an earlier case would still be lit when a skipped one is checked.
    screen.assign(screen.size(), 0);
    draw_font_char('A', c.x, c.y, 7);
    if (c.drawn)
      EXPECT_TRUE(glyph_at(26, c.x, c.y, 7)) << c.x << ", " << c.y;
    else
      EXPECT_EQ(lit(), 0u) << c.x << ", " << c.y;
  }
  // A blank draws nothing; '#' has no glyph and draws the first ('a'); the
  // codes above 127 are glyphs too.
  screen.assign(screen.size(), 0);
  draw_font_char(' ', 0, 0, 7);
  EXPECT_EQ(lit(), 0u);
  draw_font_char('#', 0, 0, 7);
  EXPECT_TRUE(glyph_at(0, 0, 0, 7));
  draw_font_char(char(164), 10, 0, 9);
  EXPECT_TRUE(glyph_at(72, 10, 0, 9));
}

TEST_F(TwFont, TextSixPixelsApartOverTheScreen) {
  load(font);
  screen.assign(screen.size(), 0);
  draw_font_text("Hi 5", 1, 2, 3);
  // 'H' is 26 + 7 = 33, 'i' is 8 and '5' is 52 + 5 = 57. The positions are 1, 7, 13 for the blank,
  // and 19.
  EXPECT_TRUE(glyph_at(33, 1, 2, 3));
  EXPECT_TRUE(glyph_at(8, 7, 2, 3));
  EXPECT_TRUE(glyph_at(57, 19, 2, 3));
  EXPECT_EQ(at(13 + 2, 2 + 3), 0);  // the blank
  // Clear bits leave the screen as it is.
  screen.assign(screen.size(), 50);
  draw_font_char('.', 0, 0, 3);
  EXPECT_EQ(at(0, 0), 50);
}

TEST_F(TwFont, ShortOrMissingFontFile) {
  // Ten bytes: glyph 0 whole, glyph 1 three rows, the rest blank.
  load(mk::Bytes(font.begin(), font.begin() + 10));
  EXPECT_TRUE(boxes().empty()) << last_box();
  draw_font_char('a', 0, 0, 7);
  EXPECT_TRUE(glyph_at(0, 0, 0, 7));
  draw_font_char('b', 6, 0, 7);
  // Glyph 1 starts at byte 7, so the ten bytes end after its row 2; rows 3 to 6 come from the
  // zeroed buffer.
  for (int row = 0; row < 7; row++)
    for (int column = 0; column < 5; column++)
      EXPECT_EQ(at(6 + column, row), row < 3 && (font[size_t(7 + row)] & (0x10 >> column)) ? 7 : 0);
  screen.assign(screen.size(), 0);
  // These characters use glyphs 51, 25, 52, 61 and 69, all past the ten bytes. The last one starts
  // at x = 24, y = 10, well within the limits, so the dark screen comes from blank glyphs and not
  // from skipped ones.
  draw_font_text("Zz09!", 0, 10, 7);
  EXPECT_EQ(lit(), 0u);

  load_editor_font("data\\nofont.dat");
  EXPECT_EQ(last_box(), "Error: Cant open the file : data\\nofont.dat");
  EXPECT_EQ(exits().size(), 1u);
}

TEST_F(TwFont, LinesClipToTheScreen) {
  // Colour 6 marks the lines that must not appear: columns 40 and -1, row 20, and a line whose
  // start lies right of its end. The count at the end looks for it anywhere on the screen.
  draw_vertical_line(3, 5);
  draw_vertical_line(40, 6);
  draw_vertical_line(-1, 6);
  draw_horizontal_line(4, -10, 7, 8);
  draw_horizontal_line(5, 30, 100, 9);
  draw_horizontal_line(20, 0, 39, 6);
  draw_horizontal_line(6, 9, 8, 6);
  // Row 4 was drawn after the column, so its colour 8 wins where they cross.
  for (int y = 0; y < 20; y++) EXPECT_EQ(at(3, y), y == 4 ? 8 : 5) << y;
  for (int x = 0; x < 40; x++) {
    EXPECT_EQ(at(x, 4), x <= 7 ? 8 : 0) << x;
    // Row 5 starts at column 30, which leaves the vertical line visible at column 3.
    EXPECT_EQ(at(x, 5), x >= 30 ? 9 : x == 3 ? 5 : 0) << x;
  }
  EXPECT_EQ(std::count(screen.begin(), screen.end(), 6), 0);
}

// ---- 3D text ----

TEST(TwTextSprites, CharactersToSprites) {
  init_text_sprites();
  // The last entries have no run and take the blank sprite 236, code 0 and the accented 233 among
  // them.
  const std::pair<int, int> kCases[] = {
      {'A', 200}, {'Z', 225}, {'a', 200}, {'z', 225}, {'0', 226}, {'9', 235}, {'-', 237},  {255, 238},
      {'!', 239}, {'#', 240}, {'$', 241}, {'%', 242}, {'&', 243}, {'\'', 244}, {'(', 245}, {')', 246},
      {'@', 247}, {'*', 248}, {'\\', 249}, {':', 250}, {',', 251}, {'=', 252}, {'.', 253},  {'+', 254},
      {'?', 255}, {'"', 256}, {';', 257}, {'/', 258}, {199, 259}, {213, 260}, {195, 261},  {201, 262},
      {205, 263}, {218, 264}, {193, 265}, {' ', 236}, {'_', 236}, {0, 236},   {233, 236},
  };
  for (auto [c, sprite] : kCases) EXPECT_EQ(glyph_sprite_table[c], sprite) << c;
}

namespace {

// At this size scale_x is 319 * 200 / 160 = 398 and scale_y is 239 * 166 / 100 = 396, so a text
// unit is just under 4 pixels each way.
class TwText : public TwRenderWorld {
 protected:
  void SetUp() override {
    TwRenderWorld::SetUp();
    start_world(640, 480);
  }
};

}  // namespace

TEST_F(TwText, ScreenSpritePlacedInQuarterPixels) {
  // A 3D-text sprite whose bitmap is made opaque: the box of its pixels.
  const Sprite_Bitmap& b = sprite_bitmap_index[sprites[200].bitmap];
  for (int i = 0; i < b.width * b.height; i++) b.pixels[i] = uint8_t(b.pixels[i] ? b.pixels[i] : 1);
  draw_screen_sprite(200, 100, 50, 0, 15, 0, 20, 40, 0, 0);
  // The limits start inverted, so a sprite that draws nothing fails the checks below.
  int x0 = 9999, x1 = -1, y0 = 9999, y1 = -1;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
      if (at(x, y)) {
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  // Top-left at P_x x 100 / 100 = 398 and P_y x 50 / 100 = 198; 40 x 398 / 100
  // by 20 x 396 / 100 pixels.
  EXPECT_EQ(x0, 398);
  EXPECT_EQ(y0, 198);
  // 40 units make 159.2 pixels and 20 units make 79.2; the fractions are dropped.
  EXPECT_EQ(x1 - x0 + 1, 159);
  EXPECT_EQ(y1 - y0 + 1, 79);
}

TEST_F(TwText, LowerCaseLooksLikeUpperCaseAndBlanksTakeTheirPlace) {
  draw_text("Go 42", 10, 10, 0, 15, 0, 16, 12, 0, 0, 13);
  const std::vector<uint8_t> lower = screen;
  screen.assign(screen.size(), 0);
  draw_text("GO 42", 10, 10, 0, 15, 0, 16, 12, 0, 0, 13);
  EXPECT_EQ(screen, lower);
  // The blank kept its place: the '4' is drawn where it would be alone.
  screen.assign(screen.size(), 0);
  draw_text("GO", 10, 10, 0, 15, 0, 16, 12, 0, 0, 13);
  // The blank is character 2, so '4' is character 3 and sits at 10 + 39 = 49.
  draw_text_char('4', 10 + 3 * 13, 10, 0, 15, 0, 16, 12, 0, 0);
  draw_text_char('2', 10 + 4 * 13, 10, 0, 15, 0, 16, 12, 0, 0);
  EXPECT_EQ(screen, lower);
}

TEST_F(TwText, StepZeroDrawsEveryCharacterInOnePlace) {
  // The second character is drawn over the first, so the comparison below must keep the order A,
  // then B.
  draw_text("AB", 30, 30, 0, 15, 0, 16, 12, 0, 0, 0);
  const std::vector<uint8_t> stacked = screen;
  screen.assign(screen.size(), 0);
  draw_text_char('A', 30, 30, 0, 15, 0, 16, 12, 0, 0);
  draw_text_char('B', 30, 30, 0, 15, 0, 16, 12, 0, 0);
  EXPECT_EQ(screen, stacked);
}

TEST_F(TwText, ColourMapOfBlockAndShade) {
  tw_shading.objects = 1;
  // Drawn twice in the same place: first through the map of block 2, shade 9, then with object
  // shading off to learn each pixel's source colour.
  draw_text_char('H', 0, 0, 2, 9, 0, 16, 12, 0, 0);
  const std::vector<uint8_t> shaded = screen;
  screen.assign(screen.size(), 0);
  tw_shading.objects = 0;
  draw_text_char('H', 0, 0, 0, 15, 0, 16, 12, 0, 0);
  // The same place shading_map computes: 2 * 4096 + 9 * 256 = 10496 bytes into the table.
  const uint8_t* map = transparency_table(5) + (2 * 16 + 9) * 256;
  size_t drawn = 0;
  for (size_t i = 0; i < screen.size(); i++)
    if (screen[i]) {
      drawn++;
      EXPECT_EQ(shaded[i], map[screen[i]]) << i;
    }
  // Guards against a loop that compared nothing because the plain letter left no pixels.
  EXPECT_GT(drawn, 0u);
  // Blocks and shades past 15 stay inside the shading table.
  draw_text_char('H', 0, 0, 255, 255, 0, 16, 12, 0, 0);
  EXPECT_TRUE(boxes().empty()) << last_box();
}

TEST_F(TwText, UndefinedSpriteIsFatal) {
  // Sprite 226 is the '0'. 'A' is drawn first and raises no error, so exactly one exit is
  // expected.
  sprites[226].defined = 0;
  draw_text("A0", 0, 0, 0, 15, 0, 16, 12, 0, 0, 13);
  EXPECT_EQ(last_box(), "Error: Sprite is NOT defined!!! -> 226");
  EXPECT_EQ(exits().size(), 1u);
}
