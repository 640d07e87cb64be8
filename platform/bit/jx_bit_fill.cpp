// Rectangle fills, bounding-box scans and the RGB to 16-bit pixel conversion.
#include "platform/bit/jx_bit_fill.h"

#include <cstring>

#include "platform/base/jx_base.h"
#include "platform/screen/jx_screen.h"

namespace {

// A rectangle clipped to the bitmap: x, y, w, h as ints.
struct Span {
  // Ints rather than the 16-bit fields of JX_RECT, so sums such as x + w can't wrap.
  int x, y, w, h;
};

// Clips `r` (null: the whole bitmap); false when nothing of it is inside.
bool clip(const PCX_BITMAP* b, const JX_RECT* r, Span* s) {
  const int lw = b->line_width, lc = b->line_count;
  if (!r) {
    *s = {0, 0, lw, lc};
    return lw > 0 && lc > 0;
  }
  int x = r->x, y = r->y, w = r->w, h = r->h;
  if (x > lw || x + w < 1 || y > lc || y + h < 1) return false;
  if (x + w > lw) w = lw - x;
  if (y + h > lc) h = lc - y;
  // What hangs over the left edge is taken off the width: x = -2, w = 5 becomes x = 0, w = 3. The
  // same goes for the top.
  if (x < 0) { w += x; x = 0; }
  if (y < 0) { h += y; y = 0; }
  *s = {x, y, w, h};
  return true;
}

// 15 bits need their own case, as 15 / 8 would give 1. Depths below 8 give 0, so callers must keep
// them out.
int bytes_per_pixel(int bits) { return bits == 15 || bits == 16 ? 2 : bits / 8; }

// Finds the smallest box around the pixels that `visible` accepts, in coordinates of the whole
// bitmap and not of r. The box is zeroed before the other checks, so a result of 0 leaves it
// empty. When no pixel is visible the result is still 1 and the box is the whole bitmap, even if r
// was smaller.
template <typename Visible>
int scan(const PCX_BITMAP* b, JX_RECT* box, const JX_RECT* r, Visible visible) {
  if (!box) return 0;
  *box = JX_RECT{0, 0, 0, 0};
  if (!b || !b->pixels) return 0;
  Span s;
  if (!clip(b, r, &s)) return 0;
  const size_t bpp = size_t(bytes_per_pixel(b->bits_per_pixel));
  const size_t stride = size_t(b->line_width) * bpp;
  // Starts inside out, the minimum past the end and the maximum at -1, so the first visible pixel
  // sets all four and x1 < 0 afterwards means there was none.
  int x0 = s.x + s.w, x1 = -1, y0 = s.y + s.h, y1 = -1;
  for (int y = s.y; y < s.y + s.h; ++y) {
    const uint8_t* p = b->pixels + size_t(y) * stride + size_t(s.x) * bpp;
    for (int x = s.x; x < s.x + s.w; ++x, p += bpp) {
      if (!visible(p)) continue;
      if (x < x0) x0 = x;
      if (x > x1) x1 = x;
      if (y < y0) y0 = y;
      if (y > y1) y1 = y;
    }
  }
  if (x1 < 0) *box = JX_RECT{0, 0, b->line_width, b->line_count};
  else *box = JX_RECT{int16_t(x0), int16_t(y0), int16_t(x1 - x0 + 1), int16_t(y1 - y0 + 1)};
  return 1;
}

// Magenta reads the same from either end, so the test doesn't depend on whether red or blue comes
// first.
bool not_magenta(const uint8_t* p) { return !(p[0] == 255 && p[1] == 0 && p[2] == 255); }

}  // namespace

// Keeps the top `width` bits of each component and moves them by a signed shift, to the right when
// negative. At 5-6-5, (0x80, 0x40, 0x20) gives 0x8000 + 0x0200 + 0x0004 = 0x8204.
uint16_t jx_dsp_rgb_to_pixel(uint8_t r, uint8_t g, uint8_t b) {
  const JX_DSP_LAYOUT16* l = jx_dsp_layout16();
  const uint8_t v[3] = {r, g, b};
  uint32_t pixel = 0;
  for (int i = 0; i < 3; ++i) {
    const int w = l->width[i], s = l->shift[i];
    // Widths of 8 and more, or 0 and less, are handled apart so that 8 - w is always a valid shift
    // count.
    const uint32_t top = w >= 8 ? v[i] : w <= 0 ? 0u : v[i] & (0xFFu << (8 - w)) & 0xFFu;
    pixel += s >= 0 ? top << s : top >> -s;
  }
  return uint16_t(pixel);
}

void jx_bit_fill_rect(PCX_BITMAP* b, const JX_RECT* r, uint8_t index) {
  if (!b || !b->pixels) return;
  const int bits = b->bits_per_pixel;
  if (bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32) return;
  Span s;
  // clip can pass a span of zero width or height, for a rectangle that starts exactly at the right
  // or bottom edge, so the size is tested again.
  if (!clip(b, r, &s) || s.w <= 0 || s.h <= 0) return;
  const size_t bpp = size_t(bytes_per_pixel(bits));
  const size_t stride = size_t(b->line_width) * bpp;
  if (jx_profile_is_vk()) {
    // The fourth game's build writes the index into every byte, whatever the depth.
    for (int y = s.y; y < s.y + s.h; ++y) memset(b->pixels + size_t(y) * stride + size_t(s.x) * bpp, index, size_t(s.w) * bpp);
    return;
  }
  // The index is turned into pixel bytes once, before the loops; each pixel is then a copy of the
  // first bpp bytes.
  uint8_t pixel[4] = {index, 0, 0, 0};
  if (bits == 15 || bits == 16) {
    const uint16_t w = jx_dsp_colors16()[index];
    memcpy(pixel, &w, 2);
  } else if (bits == 24) {
    const uint8_t* c = jx_dsp_screen_palette()->colors[index];
    pixel[0] = c[2];
    pixel[1] = c[1];
    pixel[2] = c[0];
  } else if (bits == 32) {
    const uint32_t v = jx_dsp_colors32()[index];
    memcpy(pixel, &v, 4);
  }
  // Rows lie next to each other with no gap, so the whole 8-bit bitmap can be set in one go.
  if (bits == 8 && !r) {
    memset(b->pixels, index, size_t(b->line_width) * size_t(b->line_count));
    return;
  }
  for (int y = s.y; y < s.y + s.h; ++y) {
    uint8_t* p = b->pixels + size_t(y) * stride + size_t(s.x) * bpp;
    if (bpp == 1) {
      memset(p, index, size_t(s.w));
      continue;
    }
    for (int x = 0; x < s.w; ++x, p += bpp) memcpy(p, pixel, bpp);
  }
}

// Index 0 is the background here, whatever the bitmap's transparent index says.
int jx_bit_bbox_8(const PCX_BITMAP* b, JX_RECT* box, const JX_RECT* r) {
  return scan(b, box, r, [](const uint8_t* p) { return p[0] != 0; });
}

int jx_bit_bbox_16(const PCX_BITMAP* b, JX_RECT* box, const JX_RECT* r) {
  // 15-bit bitmaps have a fixed key, while 16-bit ones use the key of the current screen layout. b
  // is tested because it is read here, before scan makes its own check.
  const uint16_t key = b && b->bits_per_pixel == 15 ? 0x7C1F : jx_dsp_color_key16();
  return scan(b, box, r, [key](const uint8_t* p) {
    uint16_t w;
    memcpy(&w, p, 2);
    return w != key;
  });
}

int jx_bit_bbox_24(const PCX_BITMAP* b, JX_RECT* box, const JX_RECT* r) { return scan(b, box, r, not_magenta); }
int jx_bit_bbox_32(const PCX_BITMAP* b, JX_RECT* box, const JX_RECT* r) { return scan(b, box, r, not_magenta); }

int jx_bit_bbox(const PCX_BITMAP* b, JX_RECT* box, const JX_RECT* r) {
  // Unlike in scan, the box keeps its old contents when this check fails or the depth is not
  // supported.
  if (!box || !b || !b->pixels) return 0;
  switch (b->bits_per_pixel) {
    case 8: return jx_bit_bbox_8(b, box, r);
    case 15: case 16: return jx_bit_bbox_16(b, box, r);
    case 24: return jx_bit_bbox_24(b, box, r);
    case 32: return jx_bit_bbox_32(b, box, r);
    default: return 0;
  }
}

int jx_bit_bounding_box(PCX_BITMAP* b, const JX_RECT* r) {
  if (!b) return 0;
  // The fourth game's build scans 8-bit bitmaps only.
  const int ok = jx_profile_is_vk() ? b->bits_per_pixel == 8 && jx_bit_bbox_8(b, &b->tight_box, r)
                                    : jx_bit_bbox(b, &b->tight_box, r);
  // On failure column_box and row_box keep their former values.
  if (!ok) return 0;
  // The tight box stretched to full height, and below to full width: a tight box (2, 1, 3, 2) in
  // an 8 x 6 bitmap gives columns (2, 0, 3, 6) and rows (0, 1, 8, 2).
  b->column_box = JX_RECT{b->tight_box.x, 0, b->tight_box.w, b->line_count};
  b->row_box = JX_RECT{0, b->tight_box.y, b->line_width, b->tight_box.h};
  return 1;
}
