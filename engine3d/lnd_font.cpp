// The engine font: one texture of 8 x 8 cells, one quad a character.
#include "engine3d/lnd_font.h"

#include <GL/gl.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine3d/gen_bit.h"
#include "engine3d/gen_gl.h"
#include "engine3d/gen_tex.h"

namespace {

// The cells row by row; 0xFB stands for the double quote and 0xFC for the backslash.
const uint8_t kLayout[64] = {
    'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O',  'P',
    'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', '.', ',', ';', ':', '+',  '-',
    '!', '?', '(', ')', '*', '$', '@', '&', '<', '>', 0xFB, '\'', '%', '#', '=', '_',
    '/', 0xFC, '^', '[', ']', 0xA5, '0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
// Texture coordinates span 0 to 1 over the picture, so one of its eight cells a side measures 1/8.
constexpr float kCell = 0.125f;

// u and v are the cell's upper left corner in the picture. A zeroed entry points at the first
// cell, so an undefined character is reported and then drawn as an A.
struct Glyph {
  uint8_t defined;
  float u, v;
};

int32_t g_texture = 0;
Glyph g_glyphs[256];

}  // namespace

void lnd_engine_font_load(const char* path) {
  gen_bitmap picture{};
  uint8_t palette[768] = {};
  gen_bit_pcx_load(&picture, path ? path : "");
  if (picture.data && picture.depth != 8) {
    gen_fatal_error("lnd_engine_font_load: the font picture should be 256 colors (8 bits) -> %s", path ? path : "");
    gen_bit_free(&picture);
  }
  if (picture.data) {
    gen_bit_pcx_load_palette(palette, path);
    gen_bit_8_to_32(&picture, palette, -1);
  }
  lnd_engine_font_free();  // a font loaded before gives its texture back
  g_texture = gen_tex_create();
  gen_tex_upload(g_texture, &picture);
  gen_bit_free(&picture);

  // Cleared before refilling; otherwise a second load would report every character as already
  // defined.
  for (Glyph& g : g_glyphs) g = Glyph{};
  for (int i = 0; i < 64; i++) {
    uint8_t c = kLayout[i];
    if (c == 0xFB) c = '"';
    if (c == 0xFC) c = '\\';
    if (g_glyphs[c].defined) gen_fatal_error("character %c already defined!", c);
    // The index gives column and row: '0' is entry 54, so 54 % 8 = 6 and 54 / 8 = 6 put its corner
    // at u = v = 0.75.
    g_glyphs[c] = Glyph{1, float(i % 8) * kCell, float(i / 8) * kCell};
  }
}

void lnd_engine_font_free() {
  if (g_texture) gen_tex_free(g_texture);
  g_texture = 0;
}

void lnd_engine_font_char(uint8_t character, float x, float y, float width, float height) {
  // Neither has a cell, so they must leave before the test below reports them.
  if (character == ' ' || character == 0) return;
  const Glyph& g = g_glyphs[character];
  if (!g.defined)
    gen_fatal_error("lnd_engine_font_char: the character %c is not defined in the engine font", character);
  gen_gl_bind_texture(GL_TEXTURE_2D, g_texture);
  glEnable(GL_TEXTURE_2D);
  glColor3f(1.0f, 1.0f, 1.0f);
  glBegin(GL_POLYGON);
  // v grows down the picture while y grows up the screen, so the lower vertices take v + kCell.
  glTexCoord2f(g.u, g.v + kCell);
  glVertex3f(x, y, -1.0f);
  glTexCoord2f(g.u + kCell, g.v + kCell);
  glVertex3f(x + width, y, -1.0f);
  glTexCoord2f(g.u + kCell, g.v);
  glVertex3f(x + width, y + height, -1.0f);
  glTexCoord2f(g.u, g.v);
  glVertex3f(x, y + height, -1.0f);
  glEnd();
}

void lnd_engine_font_printf(float x, float y, float width, float height, float advance, const char* format, ...) {
  char text[LND_FONT_TEXT_SIZE] = "";
  if (format) {
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
  }
  gen_string_upper(text);
  const int32_t n = int32_t(strlen(text));
  // The special values are compared exactly, so callers must pass the constants themselves. Five
  // characters at 0.5 would need 2.5; advance and width become 0.38 and the line starts at -0.95.
  if (x == LND_FONT_FIT && float(n) * advance > 1.9f) {
    advance = 1.9f / float(n);
    width = advance;
  }
  if (x == LND_FONT_FIT || x == LND_FONT_CENTRE)
    x = -float(n) * 0.5f * advance;
  else if (x == LND_FONT_RIGHT)
    x = 1.0f - advance * float(n);
  // The cast keeps bytes above 127, such as 0xA5, from becoming negative table indexes. Spaces
  // draw nothing but still move x.
  for (int32_t i = 0; i < n; i++, x += advance) lnd_engine_font_char(uint8_t(text[i]), x, y, width, height);
}

int32_t lnd_engine_font_texture() { return g_texture; }

// Either pointer may be null; an undefined character returns 0 with u and v at 0.
int lnd_engine_font_glyph(uint8_t character, float* u, float* v) {
  const Glyph& g = g_glyphs[character];
  if (u) *u = g.u;
  if (v) *v = g.v;
  return g.defined;
}
