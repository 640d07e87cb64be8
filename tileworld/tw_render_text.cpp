// The editor font (5 x 7 glyphs from data\font.dat), the two line
// primitives, and the 3D text drawn with the level's sprites 200..265.
#include <cstring>

#include "platform/io/jx_io.h"
#include "tileworld/tw_engine.h"
#include "tileworld/tw_object.h"
#include "tileworld/tw_render.h"
#include "tileworld/tw_render_local.h"

// Draws text in two ways that share the screen but not their glyphs. The editor font goes from
// load_editor_font through draw_font_text to draw_font_char, which sets pixels in the screen
// buffer, as the line primitives do. The 3D text goes from draw_text through draw_text_char to
// draw_screen_sprite, which dresses up one reserved object and hands it to the object rasteriser.
// init_text_sprites has to run before 3D text is drawn; until then this table maps characters to
// sprite 0.
int16_t glyph_sprite_table[256];

using namespace tw_render;

namespace {

// 256 glyphs, more than the runs below use, so that a uint8_t glyph number cannot index past the
// buffer: glyph 255, row 6 is byte 1791 of 1792.
constexpr int32_t kFontBufferBytes = 256 * 7;
uint8_t* g_font = nullptr;      // 7 bytes a glyph, bits 4..0 left to right
uint8_t g_font_glyph[256] = {};  // character to glyph

// Runs of characters and the glyph or sprite the first one takes.
struct Run {
  uint8_t first, last;
  int16_t target;
};

const Run kFontGlyphs[] = {
    {'a', 'z', 0},  {'A', 'Z', 26}, {'0', '9', 52}, {'.', '.', 62}, {',', ',', 63}, {';', ';', 64},
    {':', ':', 65}, {168, 168, 66}, {'?', '?', 67}, {173, 173, 68}, {'!', '!', 69}, {'(', '(', 70},
    {')', ')', 71}, {164, 164, 72}, {165, 165, 73}, {160, 160, 74}, {130, 130, 75}, {161, 161, 76},
    {162, 162, 77}, {163, 163, 78}, {'-', '-', 79}, {'$', '$', 80}, {'%', '%', 81}, {'/', '/', 82},
};

// Both letter cases take the same sprites: 'C' and 'c' both give 200 + 2 = 202.
const Run kTextSprites[] = {
    {'A', 'Z', 200}, {'a', 'z', 200}, {'0', '9', 226}, {'-', '-', 237},  {255, 255, 238}, {'!', '!', 239},
    {'#', '#', 240}, {'$', '$', 241}, {'%', '%', 242}, {'&', '&', 243},  {'\'', '\'', 244}, {'(', '(', 245},
    {')', ')', 246}, {'@', '@', 247}, {'*', '*', 248}, {'\\', '\\', 249}, {':', ':', 250}, {',', ',', 251},
    {'=', '=', 252}, {'.', '.', 253}, {'+', '+', 254}, {'?', '?', 255},  {'"', '"', 256}, {';', ';', 257},
    {'/', '/', 258}, {199, 199, 259}, {213, 213, 260}, {195, 195, 261}, {201, 201, 262}, {205, 205, 263},
    {218, 218, 264}, {193, 193, 265},
};
constexpr int16_t kBlankSprite = 236;

// Sets the fallback first and lets the runs overwrite it. With the run '0'..'9' at 52, '7' becomes
// 59.
template <typename T, size_t N>
void fill_table(T* table, const Run (&runs)[N], T other) {
  for (int c = 0; c < 256; c++) table[c] = other;
  // The counter is an int because a uint8_t would wrap at 255 and never leave a run that ends
  // there.
  for (const Run& r : runs)
    for (int c = r.first; c <= r.last; c++) table[c] = T(r.target + (c - r.first));
}

}  // namespace

// ---- Editor font ----

void load_editor_font(const char* path) {
  JX_FILE* f = jx_io_fopen(path, "rb");
  if (!f) {
    fatal_error("Cant open the file : %s", path);
    tw_exit(1);
    return;
  }
  // The old font goes only once the new file is open, so a missing file leaves the loaded font
  // usable.
  free_editor_font();
  g_font = static_cast<uint8_t*>(named_malloc(kFontBufferBytes, "mem font 2 in load editor font"));
  if (!g_font) {
    jx_io_fclose(f);
    fatal_error("Memoria insuficiente para alocar fonts ...");
    tw_exit(1);
    return;
  }
  // A short file leaves the glyphs it lacks blank.
  memset(g_font, 0, kFontBufferBytes);
  jx_io_fread(g_font, 1, TW_FONT_FILE_BYTES, f);
  jx_io_fclose(f);
  fill_table<uint8_t>(g_font_glyph, kFontGlyphs, 0);
}

void free_editor_font() {
  if (g_font) checked_free(g_font);
  g_font = nullptr;
}

int32_t editor_font_glyph(uint8_t character) { return g_font_glyph[character]; }

void draw_font_char(char character, int32_t x, int32_t y, uint8_t color) {
  Screen s;
  if (!g_font || character == ' ' || !screen(&s)) return;
  // max_x and max_y are the last valid indexes, not sizes: with max_x 39 the last accepted x is
  // 34, covering columns 34 to 38.
  if (x < 0 || x > s.max_x - 5 || y < 0 || y > s.max_y - 7) return;  // whole glyphs only
  const uint8_t* glyph = g_font + g_font_glyph[uint8_t(character)] * 7;
  for (int row = 0; row < 7; row++) {
    uint8_t* out = s.pixels + (int64_t(y) + row) * s.pitch + x;
    // The mask walks from bit 4 to bit 0, so a row byte of 0x11 lights columns 0 and 4. Clear bits
    // leave the background alone.
    for (int column = 0; column < 5; column++)
      if (glyph[row] & (0x10 >> column)) out[column] = color;
  }
}

void draw_font_text(const char* text, int32_t x, int32_t y, uint8_t color) {
  // The position is computed in 64 bits, then clamped to values draw_font_char rejects: -1 on the
  // left, INT32_MAX on the right. Characters off the left edge are skipped while later ones still
  // appear.
  for (int64_t i = 0; text && text[i]; i++) draw_font_char(text[i], int32_t(clamp<int64_t>(x + 6 * i, -1, INT32_MAX)), y, color);
}

void draw_vertical_line(int32_t column, uint8_t color) {
  Screen s;
  if (!screen(&s) || column < 0 || column > s.max_x) return;
  for (int64_t y = 0; y <= s.max_y; y++) s.pixels[y * s.pitch + column] = color;
}

void draw_horizontal_line(int32_t row, int32_t x0, int32_t x1, uint8_t color) {
  Screen s;
  if (!screen(&s) || row < 0 || row > s.max_y) return;
  // Both ends are inclusive, so x0 = -10 and x1 = 7 fill the 8 pixels 0 to 7.
  const int64_t first = x0 > 0 ? x0 : 0, last = x1 < s.max_x ? x1 : s.max_x;
  if (first <= last) memset(s.pixels + row * s.pitch + first, color, size_t(last - first + 1));
}

// ---- 3D text ----

void init_text_sprites() { fill_table<int16_t>(glyph_sprite_table, kTextSprites, kBlankSprite); }

// Places the sprite's top-left corner at x, y, measured from the screen's top-left in units of
// scale / 100 pixels. With scale_x 398, x = 100 lands on column 398.
void draw_screen_sprite(int32_t sprite, double x, double y, int32_t color_block, int32_t shade, uint8_t blend,
                        double height, double width, uint8_t mirror_x, uint8_t mirror_y) {
  const TW_VIEW& v = tw_view;
  // The scales are divisors below, and set_viewport makes them 0 for a screen one or two pixels
  // wide or high.
  if (!objects || !sprites || v.scale_x <= 0 || v.scale_y <= 0) return;
  World_Object& o = objects[TW_TEXT_OBJECT];
  o.sprite = int16_t(clamp<int32_t>(sprite, INT16_MIN, INT16_MAX));
  if (!set_object_sprite(TW_TEXT_OBJECT)) return;
  // The object is anchored at the middle of its bottom edge, hence half the width added here and
  // the whole height subtracted from y, which grows upward in the world.
  o.x = x - v.center_x * 100.0 / v.scale_x + width / 2;
  o.y = v.center_y * 100.0 / v.scale_y - y - height;
  o.z = 0;
  o.mirror_x = mirror_x;
  o.mirror_y = mirror_y;
  o.blend = blend;
  o.height = int16_of(height);
  o.width = int16_of(width);
  // The camera stands at depth 100 from the object's z of 0, which cancels the factor 100 in the
  // positions above.
  draw_object_sprite(TW_TEXT_OBJECT, 0, 0, 100, -1500, 1500, 100, -100, shading_map(color_block, shade));
}

void draw_text_char(char character, double x, double y, int32_t color_block, int32_t shade, uint8_t blend,
                    double height, double width, uint8_t mirror_x, uint8_t mirror_y) {
  if (character == ' ') return;
  draw_screen_sprite(glyph_sprite_table[uint8_t(character)], x, y, color_block, shade, blend, height, width, mirror_x,
                     mirror_y);
}

// step is the advance per character and is independent of width; blanks advance too, and a step of
// 0 stacks the characters.
void draw_text(const char* text, double x, double y, int32_t color_block, int32_t shade, uint8_t blend, double height,
               double width, uint8_t mirror_x, uint8_t mirror_y, double step) {
  for (int64_t i = 0; text && text[i]; i++, x += step)
    draw_text_char(text[i], x, y, color_block, shade, blend, height, width, mirror_x, mirror_y);
}
