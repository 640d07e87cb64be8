/*
 * Keeps the display's colour state in one file-local record and converts between 8-bit components
 * and 16-bit pixels. Component masks become widths and shifts, which the pixel conversions and the
 * 16-bit table depend on. Neither a new layout nor an edited palette refreshes the tables, so
 * jx_dsp_colors_rebuild has to follow either change. The palette and table accessors return
 * pointers into the record, so writes through them reach every reader.
 */
#include "platform/screen/jx_screen.h"

namespace {
struct ScreenColors {
  JX_PALETTE palette{1, {}};
  uint16_t c16[256] = {};
  uint32_t c24[256] = {};
  uint32_t c32[256] = {};
  JX_DSP_LAYOUT16 layout{{5, 6, 5}, {8, 3, -3}};
  uint16_t key16 = 0xF81F;
  int palette_set = 0;
  int virtual_depth = 0;
  int debug = 0;
} g;
}  // namespace

JX_PALETTE* jx_dsp_screen_palette() { return &g.palette; }
uint16_t* jx_dsp_colors16() { return g.c16; }
uint32_t* jx_dsp_colors24() { return g.c24; }
uint32_t* jx_dsp_colors32() { return g.c32; }
const JX_DSP_LAYOUT16* jx_dsp_layout16() { return &g.layout; }

int jx_dsp_mask_bit_count(uint16_t mask) {
  int n = 0;
  // Each turn clears the lowest set bit, so 0x07E0 takes six turns.
  for (; mask; mask &= uint16_t(mask - 1)) ++n;
  return n;
}

int jx_dsp_mask_shift(uint16_t mask, int16_t* shift, uint8_t* width) {
  int zeros = 0;
  // A zero mask has no set bit for the search to stop at; it gives width 0 and shift -8, with
  // which put returns 0.
  if (mask)
    while (!(mask & (1u << zeros))) ++zeros;
  int w = jx_dsp_mask_bit_count(mask);
  if (shift) *shift = int16_t(zeros + w - 8);
  if (width) *width = uint8_t(w);
  return w;
}

static uint16_t put(uint8_t v, int i) {
  const int w = g.layout.width[i], s = g.layout.shift[i];
  // Drops the low bits the mask has no room for, so they cannot spill into a neighbour: 255 in
  // 6-bit green becomes 0xFC, and shifted left by 3 gives 0x07E0.
  uint32_t top = w >= 8 ? v : uint32_t(v) & (0xFFu << (8 - w)) & 0xFFu;
  return uint16_t(s >= 0 ? top << s : top >> -s);
}

static uint8_t get(uint16_t p, int i) {
  const int s = g.layout.shift[i];
  uint32_t v = s >= 0 ? uint32_t(p) >> s : uint32_t(p) << -s;
  return uint8_t(v & 0xF8);
}

uint16_t jx_dsp_rgb_to_pixel16(uint8_t r, uint8_t gr, uint8_t b) { return uint16_t(put(r, 0) | put(gr, 1) | put(b, 2)); }

void jx_dsp_pixel16_to_rgb(uint16_t pixel, uint8_t* r, uint8_t* gr, uint8_t* b) {
  if (r) *r = get(pixel, 0);
  if (gr) *gr = get(pixel, 1);
  if (b) *b = get(pixel, 2);
}

void jx_dsp_set_layout16(uint16_t red_mask, uint16_t green_mask, uint16_t blue_mask) {
  jx_dsp_mask_shift(red_mask, &g.layout.shift[0], &g.layout.width[0]);
  jx_dsp_mask_shift(green_mask, &g.layout.shift[1], &g.layout.width[1]);
  jx_dsp_mask_shift(blue_mask, &g.layout.shift[2], &g.layout.width[2]);
  // The key is built from the layout, so all three components must be set first.
  g.key16 = jx_dsp_rgb_to_pixel16(255, 0, 255);
}

uint16_t jx_dsp_color_key16() { return g.key16; }

void jx_dsp_colors_rebuild() {
  for (int i = 0; i < 256; ++i) {
    const uint8_t* c = g.palette.colors[i];
    uint32_t rgb = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
    g.c24[i] = rgb;
    g.c32[i] = rgb;
    g.c16[i] = jx_dsp_rgb_to_pixel16(c[0], c[1], c[2]);
  }
}

int jx_dsp_palette_set_flag() { return g.palette_set; }
void jx_dsp_set_palette_set_flag(int on) { g.palette_set = on; }
int jx_dsp_virtual_depth() { return g.virtual_depth; }
void jx_dsp_set_virtual_depth(int bits) { g.virtual_depth = bits; }
int jx_dsp_debug() { return g.debug; }
void jx_dsp_set_debug(int on) { g.debug = on; }
