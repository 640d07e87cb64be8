// The font module: registration, the glyph table's search and frames, freeing.
#include <cstring>

#include "platform/base/jx_base.h"
#include "platform/bit/jx_bit.h"
#include "platform/font/jx_font_local.h"
#include "platform/mem/jx_mem.h"
#include "platform/pal/jx_pal.h"

// Lookups all rest on search, which gives a table position plus 1 so that 0 can mean a miss; the
// character, frame and frame count calls each build on that result. They share g_font, whose
// loading field is -1 outside a load and otherwise the number of entries filled so far. That field
// changes both how the table is searched and whether a miss falls back to the default glyph.
JX_FONT_STATE g_font;

namespace {

// The position of each text is its JX_FONT_ERR_ value, so the two lists must keep the same order;
// the null ends the table, which is registered without a count.
const char* const kErrors[] = {
    "Invalid font pointer",
    "Couldn't find the font file",
    "Invalid font file format",
    "Not enough free memory to load the font",
    "Couldn't load the font palette",
    "Some characters couldn't be loaded. The text might be displayed incorrectly",
    "A character is defined more than once in the font",
    "Couldn't reallocate the memory to load an animated character",
    "The size of the bitmap is smaller than the size of the character",
    "The string isn't UTF-8 compliant",
    "The formatted text is longer than the text buffer and was cut",
    nullptr,
};

// The name is compared as well, so a number that now belongs to another module doesn't count as
// registered.
bool registered() {
  const char* name = jx_error_module_name(g_font.module);
  return g_font.module >= 0 && name && strcmp(name, "Font") == 0;
}

// The fourth game's table: entry i holds code i.
bool by_byte(const JX_FONT* f) { return jx_profile_is_vk() && f->glyph_count == 256; }

// In the by-byte table code 65 sits in entry 65 and gives 66.
int search(const JX_FONT* f, uint32_t code) {
  if (!f->glyphs) return 0;
  if (by_byte(f)) return code < 256 && f->glyphs[code].glyph ? int(code) + 1 : 0;
  // While a font loads the table is unsorted and holds g_font.loading entries.
  const int32_t n = g_font.loading >= 0 ? g_font.loading : f->glyph_count;
  // Halving needs entries sorted by code. With 10 entries the first probe is entry 4; a larger
  // code moves lo to 5 and probes entry 7 next.
  if (g_font.loading < 0 && n >= 10) {
    int32_t lo = 0, hi = n - 1;
    while (lo <= hi) {
      const int32_t mid = lo + (hi - lo) / 2;
      const uint32_t c = f->glyphs[mid].code;
      // An entry without a glyph is a miss, as in the linear scan.
      if (c == code) return f->glyphs[mid].glyph ? mid + 1 : 0;
      if (c < code) lo = mid + 1;
      else hi = mid - 1;
    }
    return 0;
  }
  for (int32_t i = 0; i < n; ++i)
    if (f->glyphs[i].glyph && f->glyphs[i].code == code) return i + 1;
  return 0;
}

}  // namespace

void jx_font_raise(int row) { jx_error_raise(g_font.module, row, g_font.init); }
bool jx_font_verbose() { return jx_error_is_verbose(g_font.init); }

int jx_font_init(JX_MODULE_INIT* init) {
  if (registered()) return 0;
  g_font.init = init;
  g_font.module = jx_error_register("Font", kErrors);
  if (!g_font.text) {
    g_font.text = static_cast<char*>(jx_mem_malloc(JX_FONT_TEXT_SIZE));
    if (g_font.text && jx_font_verbose()) jx_mem_name(g_font.text, "jx_font text buffer");
  }
  g_font.text_size = g_font.text ? JX_FONT_TEXT_SIZE : 0;
  g_font.loading = -1;
  return 1;
}

void jx_font_deinit() {
  jx_mem_free(g_font.codes);
  jx_mem_free(g_font.text);
  g_font.codes = nullptr;
  g_font.code_capacity = g_font.code_count = 0;
  g_font.text = nullptr;
  g_font.text_size = 0;
  g_font.init = nullptr;  // the caller's record may go now
  jx_error_set_detail("%s", "");
}

int jx_font_find_char(const JX_FONT* font, uint32_t code) {
  if (!font) return 0;
  const int found = search(font, code);
  if (found) return found;
  // During a load a miss stays 0, so an absent code can be told from a present one.
  return g_font.loading >= 0 ? 0 : font->default_glyph;
}

JX_CHAR* jx_font_get_char(const JX_FONT* font, uint32_t code) {
  const int i = jx_font_find_char(font, code);
  if (i <= 0 || i > font->glyph_count || !font->glyphs) return nullptr;
  return font->glyphs[i - 1].glyph;
}

PCX_BITMAP* jx_font_get_frame(const JX_FONT* font, uint32_t code, int16_t frame) {
  if (!font || font->cell_width == 0) return nullptr;
  const JX_CHAR* c = jx_font_get_char(font, code);
  if (!c || c->frame_count <= 0 || !c->frames) return nullptr;
  // With 3 frames, frame 4 gives (4 - 1) % 3 = 0, the first again.
  int32_t k = frame <= 0 ? 0 : (frame - 1) % c->frame_count;
  return c->frames[k];
}

int jx_font_get_frame_count(const JX_FONT* font, uint32_t code) {
  if (!font || font->cell_width == 0) return 0;
  const JX_CHAR* c = jx_font_get_char(font, code);
  return c ? c->frame_count : 0;
}

int jx_font_compare_char(const JX_FONT_GLYPH* a, const JX_FONT_GLYPH* b) {
  // Code points reach 2^21 at most from the decoder, but any uint32 sorts right.
  return a->code < b->code ? -1 : a->code > b->code ? 1 : 0;
}

void jx_font_char_free(JX_CHAR* glyph) {
  if (!glyph) return;
  for (int16_t i = 0; i < glyph->frame_count && glyph->frames; ++i) {
    if (!glyph->frames[i]) continue;
    jx_bit_free(glyph->frames[i]);
    jx_mem_free(glyph->frames[i]);
  }
  jx_mem_free(glyph->frames);
  jx_mem_free(glyph);
}

void jx_font_free(JX_FONT* font) {
  if (!font) return;
  jx_mem_free(font->name);
  font->name = nullptr;
  // The name goes first because a failed load can leave it in a record whose cell_width is still
  // 0.
  if (font->cell_width == 0) return;
  jx_pal_free(font->palette);
  // Aliases point at another entry's glyph, so freeing without the own test would release it
  // twice.
  for (int32_t i = 0; i < font->glyph_count && font->glyphs; ++i)
    if (font->glyphs[i].own) jx_font_char_free(font->glyphs[i].glyph);
  jx_mem_free(font->glyphs);
  memset(font, 0, sizeof *font);
}
