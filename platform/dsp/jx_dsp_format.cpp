/*
 * Draws 8- and 16-bit bitmaps, single pixels and palettes onto surfaces of equal or greater depth.
 * Choosing a depth pair copies one row of the family table into a shared routine record, through
 * which callers then draw. On surfaces deeper than 8 bits the palette routines fill colour tables
 * that the putpixels and the 8-bit copies look up, so the palette has to be loaded before indices
 * show their colours. On 8-bit surfaces the palette goes to a separately set target surface
 * instead. The copies share one clipping step and differ only in how they convert a row.
 */
#include "platform/dsp/jx_dsp_format.h"

#include <algorithm>
#include <cstring>

#include "platform/screen/jx_screen.h"

namespace {

// Borrowed, not freed here. While it is null the 8-bit palette routines do nothing.
OS_SURFACE* g_palette_target = nullptr;

// The part of a bitmap placed at its x, y that lies on the surface: first
// source column and row, destination column and row, and the size.
struct Span {
  int32_t sx, sy, dx, dy, w, h;
};
// Returns false when a buffer is missing or nothing is visible. A bitmap 20 wide at x -3 on a
// surface 10 wide gives sx 3, dx 0 and w 17, then cut to 10.
bool span_of(const OS_SURFACE_DESC* s, const PCX_BITMAP* b, Span* out) {
  if (!s || !s->pixels || !b || !b->pixels) return false;
  int32_t dx = b->x, dy = b->y, sx = 0, sy = 0, w = b->line_width, h = b->line_count;
  if (dx < 0) sx = -dx, w += dx, dx = 0;
  if (dy < 0) sy = -dy, h += dy, dy = 0;
  // The left and top cuts must come first: the room left is measured from the clamped position.
  // With dx still at -3 a surface 10 wide would seem to have 13 columns.
  w = std::min(w, s->width - dx);
  h = std::min(h, s->height - dy);
  // A bitmap wholly outside ends with a size of zero or less, which must not reach the row copies,
  // where it is turned into a size_t.
  if (w <= 0 || h <= 0) return false;
  *out = Span{sx, sy, dx, dy, w, h};
  return true;
}

// Walks the visible rows and hands each to pixel as destination, source and width in pixels. The
// byte counts must match the formats that pixel reads and writes, since all offsets come from
// them.
template <int kSrcBytes, int kDstBytes, typename Pixel>
void copy_rows(OS_SURFACE_DESC* s, const PCX_BITMAP* b, Pixel pixel) {
  Span p;
  if (!span_of(s, b, &p)) return;
  // Bitmap rows are packed without padding, while surface rows are stepped by the surface's own
  // pitch.
  const size_t src_pitch = size_t(b->line_width) * kSrcBytes;
  for (int32_t y = 0; y < p.h; ++y) {
    const uint8_t* from = b->pixels + size_t(p.sy + y) * src_pitch + size_t(p.sx) * kSrcBytes;
    uint8_t* to = s->pixels + size_t(p.dy + y) * size_t(s->pitch) + size_t(p.dx) * kDstBytes;
    pixel(to, from, p.w);
  }
}

// One component of a 16-bit pixel as an 8-bit value masked with F8.
inline uint8_t part16(uint16_t p, int16_t shift) {
  // A negative shift moves left. In a 5-6-5 layout red has shift 8 (0xF800 gives F8) and blue -3
  // (0x001F gives F8). Green, shift 3, turns 0x07E0 into FC, and the mask drops its sixth bit.
  uint32_t v = shift >= 0 ? uint32_t(p) >> shift : uint32_t(p) << -shift;
  return uint8_t(v & 0xF8);
}

// Stores the index itself, since the surface's palette gives the colour. Like the other putpixels
// it ignores points outside the surface.
void putpixel_8(OS_SURFACE_DESC* s, int32_t x, int32_t y, uint8_t i) {
  if (!s || !s->pixels || x < 0 || y < 0 || x >= s->width || y >= s->height) return;
  s->pixels[size_t(y) * size_t(s->pitch) + size_t(x)] = i;
}
void putpixel_16(OS_SURFACE_DESC* s, int32_t x, int32_t y, uint8_t i) {
  if (!s || !s->pixels || x < 0 || y < 0 || x >= s->width || y >= s->height) return;
  uint16_t v = jx_dsp_colors16()[i];
  // memcpy avoids an unaligned 16-bit store, as neither pitch nor pixel address is known to be
  // even.
  memcpy(s->pixels + size_t(y) * size_t(s->pitch) + size_t(x) * 2, &v, 2);
}
void putpixel_24(OS_SURFACE_DESC* s, int32_t x, int32_t y, uint8_t i) {
  if (!s || !s->pixels || x < 0 || y < 0 || x >= s->width || y >= s->height) return;
  uint32_t v = jx_dsp_colors24()[i];
  uint8_t* p = s->pixels + size_t(y) * size_t(s->pitch) + size_t(x) * 3;
  p[0] = uint8_t(v >> 16), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v);  // red first, as the slot always did
}
void putpixel_32(OS_SURFACE_DESC* s, int32_t x, int32_t y, uint8_t i) {
  if (!s || !s->pixels || x < 0 || y < 0 || x >= s->width || y >= s->height) return;
  uint32_t v = jx_dsp_colors32()[i];
  memcpy(s->pixels + size_t(y) * size_t(s->pitch) + size_t(x) * 4, &v, 4);
}
void putpixel_none(OS_SURFACE_DESC*, int32_t, int32_t, uint8_t) {}

// Fills the padding at the row ends too. Only the low byte of value counts, repeated in every
// byte: 0x1234 on a 16-bit surface gives pixels of 0x3434.
void clear_any(OS_SURFACE_DESC* s, uint32_t value) {
  if (!s || !s->pixels) return;
  memset(s->pixels, int(value & 0xFF), size_t(s->pitch) * size_t(s->height));
}
void clear_none(OS_SURFACE_DESC*, uint32_t) {}

void entry_8(uint8_t i, uint8_t r, uint8_t g, uint8_t b) {
  if (!g_palette_target) return;
  // One row of three, the shape of a palette's colour array, so that a single entry can go through
  // the same call as a whole palette.
  const uint8_t rgb[1][3] = {{r, g, b}};
  os_surface_set_palette(g_palette_target, i, 1, rgb);
}
// The colour is packed when the entry is set, so the table keeps that packing until the entry is
// set again.
void entry_16(uint8_t i, uint8_t r, uint8_t g, uint8_t b) { jx_dsp_colors16()[i] = jx_dsp_rgb_to_pixel16(r, g, b); }
// Red goes to bits 16 to 23: (10, 20, 30) is stored as 0x0A141E.
void entry_24(uint8_t i, uint8_t r, uint8_t g, uint8_t b) { jx_dsp_colors24()[i] = uint32_t(r) << 16 | uint32_t(g) << 8 | b; }
void entry_32(uint8_t i, uint8_t r, uint8_t g, uint8_t b) { jx_dsp_colors32()[i] = uint32_t(r) << 16 | uint32_t(g) << 8 | b; }
void entry_none(uint8_t, uint8_t, uint8_t, uint8_t) {}

void blit_none(OS_SURFACE_DESC*, const PCX_BITMAP*) {}
void palette_none(const JX_PALETTE*) {}
// Reports success, so presenting without a family does not look like a failure.
int present_none() { return 1; }

// One supported depth pair and its routines. There is no present routine here, because the choice
// of a family leaves that one alone.
struct Family {
  int virtual_depth, surface_depth;
  void (*putpixel)(OS_SURFACE_DESC*, int32_t, int32_t, uint8_t);
  void (*blit)(OS_SURFACE_DESC*, const PCX_BITMAP*);
  void (*palette)(const JX_PALETTE*);
  void (*entry)(uint8_t, uint8_t, uint8_t, uint8_t);
  void (*clear)(OS_SURFACE_DESC*, uint32_t);
};

// The 16-bit rows need palette routines as well: their copies do not use the colour tables, but
// putpixel still takes an index.
const Family kFamilies[] = {
    {8, 8, putpixel_8, jx_dsp_blit_8_8, jx_dsp_palette_8, entry_8, clear_any},
    {8, 16, putpixel_16, jx_dsp_blit_8_16, jx_dsp_palette_16, entry_16, clear_any},
    {8, 24, putpixel_24, jx_dsp_blit_8_24, jx_dsp_palette_24, entry_24, clear_any},
    {8, 32, putpixel_32, jx_dsp_blit_8_32, jx_dsp_palette_32, entry_32, clear_any},
    {16, 16, putpixel_16, jx_dsp_blit_16_16, jx_dsp_palette_16, entry_16, clear_any},
    {16, 24, putpixel_24, jx_dsp_blit_16_24, jx_dsp_palette_24, entry_24, clear_any},
    {16, 32, putpixel_32, jx_dsp_blit_16_32, jx_dsp_palette_32, entry_32, clear_any},
};

// Filled with no-ops from the start, so a call before the first mode set does nothing instead of
// going through a null pointer.
JX_DSP_ROUTINES g_routines{putpixel_none, present_none, entry_none, clear_none, blit_none, palette_none};

}  // namespace

// The address stays the same through every choice; only the members change. Fetch a member at each
// call rather than keeping it.
JX_DSP_ROUTINES* jx_dsp_routines() { return &g_routines; }

int jx_dsp_routines_choose(int virtual_depth, int surface_depth) {
  for (const Family& f : kFamilies) {
    if (f.virtual_depth != virtual_depth || f.surface_depth != surface_depth) continue;
    g_routines.putpixel = f.putpixel, g_routines.blit = f.blit, g_routines.palette = f.palette;
    g_routines.entry = f.entry, g_routines.clear = f.clear;
    return 1;
  }
  return 0;
}

void jx_dsp_routines_none() {
  g_routines = JX_DSP_ROUTINES{putpixel_none, present_none, entry_none, clear_none, blit_none, palette_none};
}

void jx_dsp_routines_set_palette_target(OS_SURFACE* primary) { g_palette_target = primary; }

void jx_dsp_blit_8_8(OS_SURFACE_DESC* s, const PCX_BITMAP* b) {
  copy_rows<1, 1>(s, b, [](uint8_t* to, const uint8_t* from, int32_t w) { memcpy(to, from, size_t(w)); });
}

void jx_dsp_blit_8_16(OS_SURFACE_DESC* s, const PCX_BITMAP* b) {
  // Only the table's address is taken here; colours are read during the copy, so palette changes
  // show at the next blit.
  const uint16_t* t = jx_dsp_colors16();
  copy_rows<1, 2>(s, b, [t](uint8_t* to, const uint8_t* from, int32_t w) {
    for (int32_t x = 0; x < w; ++x) {
      uint16_t v = t[from[x]];
      to[2 * x] = uint8_t(v), to[2 * x + 1] = uint8_t(v >> 8);
    }
  });
}

void jx_dsp_blit_8_24(OS_SURFACE_DESC* s, const PCX_BITMAP* b) {
  const uint32_t* t = jx_dsp_colors24();
  copy_rows<1, 3>(s, b, [t](uint8_t* to, const uint8_t* from, int32_t w) {
    for (int32_t x = 0; x < w; ++x, to += 3) {
      uint32_t v = t[from[x]];
      // Low byte first, so blue leads: 0x0A141E is written as 1E 14 0A.
      to[0] = uint8_t(v), to[1] = uint8_t(v >> 8), to[2] = uint8_t(v >> 16);
    }
  });
}

void jx_dsp_blit_8_32(OS_SURFACE_DESC* s, const PCX_BITMAP* b) {
  const uint32_t* t = jx_dsp_colors32();
  copy_rows<1, 4>(s, b, [t](uint8_t* to, const uint8_t* from, int32_t w) {
    for (int32_t x = 0; x < w; ++x, to += 4) {
      uint32_t v = t[from[x]];
      to[0] = uint8_t(v), to[1] = uint8_t(v >> 8), to[2] = uint8_t(v >> 16), to[3] = 0;
    }
  });
}

void jx_dsp_blit_16_16(OS_SURFACE_DESC* s, const PCX_BITMAP* b) {
  // Nothing is converted, so the bitmap must already have the surface's 16-bit layout.
  copy_rows<2, 2>(s, b, [](uint8_t* to, const uint8_t* from, int32_t w) { memcpy(to, from, size_t(w) * 2); });
}

void jx_dsp_blit_16_24(OS_SURFACE_DESC* s, const PCX_BITMAP* b) {
  // Shifts are indexed red, green, blue, and the bytes are written in reverse order. The layout is
  // copied once, so one blit uses the same shifts throughout.
  const JX_DSP_LAYOUT16 l = *jx_dsp_layout16();
  copy_rows<2, 3>(s, b, [l](uint8_t* to, const uint8_t* from, int32_t w) {
    for (int32_t x = 0; x < w; ++x, to += 3) {
      uint16_t p = uint16_t(from[2 * x] | from[2 * x + 1] << 8);
      to[0] = part16(p, l.shift[2]), to[1] = part16(p, l.shift[1]), to[2] = part16(p, l.shift[0]);
    }
  });
}

void jx_dsp_blit_16_32(OS_SURFACE_DESC* s, const PCX_BITMAP* b) {
  const JX_DSP_LAYOUT16 l = *jx_dsp_layout16();
  copy_rows<2, 4>(s, b, [l](uint8_t* to, const uint8_t* from, int32_t w) {
    for (int32_t x = 0; x < w; ++x, to += 4) {  // the fourth byte is left as it was
      uint16_t p = uint16_t(from[2 * x] | from[2 * x + 1] << 8);
      // Components keep their low three bits clear, so full white arrives as 248, 248, 248.
      to[0] = part16(p, l.shift[2]), to[1] = part16(p, l.shift[1]), to[2] = part16(p, l.shift[0]);
    }
  });
}

// Hands over all 256 colours in one call; no colour table is touched.
void jx_dsp_palette_8(const JX_PALETTE* p) {
  if (!p || !g_palette_target) return;
  os_surface_set_palette(g_palette_target, 0, 256, p->colors);
}

void jx_dsp_palette_16(const JX_PALETTE* p) {
  if (!p) return;
  // Rewrites the whole table; a null palette leaves the old colours in place.
  for (int i = 0; i < 256; ++i) entry_16(uint8_t(i), p->colors[i][0], p->colors[i][1], p->colors[i][2]);
}

void jx_dsp_palette_24(const JX_PALETTE* p) {
  if (!p) return;
  for (int i = 0; i < 256; ++i) entry_24(uint8_t(i), p->colors[i][0], p->colors[i][1], p->colors[i][2]);
}

void jx_dsp_palette_32(const JX_PALETTE* p) {
  if (!p) return;
  for (int i = 0; i < 256; ++i) entry_32(uint8_t(i), p->colors[i][0], p->colors[i][1], p->colors[i][2]);
}
