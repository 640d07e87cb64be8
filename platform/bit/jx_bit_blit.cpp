#include "platform/bit/jx_bit_blit.h"

#include <cstring>
#include <new>
#include <vector>

#include "platform/bit/jx_bit_blit_local.h"

namespace {

// The scale line buffer: the last destination row scaled or doubled (key
// pixels keep the key). It lives on the standard heap, so that its life does
// not depend on the memory manager's or the display's: a copy may run before
// the display starts and after it ends.
std::vector<uint8_t> g_row;
uint8_t* g_line = nullptr;

// Grows the scale line buffer to `bytes`; false when it cannot.
bool line_reserve(int32_t bytes) {
  if (bytes <= 0) return false;
  if (size_t(bytes) > g_row.size()) {
    try {
      g_row.resize(size_t(bytes));
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  g_line = g_row.data();
  return true;
}

typedef JX_BLIT_RECT Rect;

Rect whole(const PCX_BITMAP* b) { return {0, 0, b->line_width, b->line_count}; }
Rect from(const JX_RECT* r, const PCX_BITMAP* b) { return r ? Rect{r->x, r->y, r->w, r->h} : whole(b); }

// Pixel of N bytes as a number (only compared with the key).
template <int N>
uint32_t load(const uint8_t* p) {
  uint32_t v = 0;
  memcpy(&v, p, N);
  return v;
}

// One row of n pixels: whole, or leaving out the pixels equal to the key.
template <int N>
void put_row(uint8_t* d, const uint8_t* s, int32_t n, bool keyed, uint32_t key) {
  if (!keyed || (N == 1 && key > 0xFF)) {  // (no byte equals such a key)
    memcpy(d, s, size_t(n) * N);
    return;
  }
  int32_t i = 0;
  if constexpr (N == 1) {
    // Eight pixels at a time: a byte mask of the pixels that differ from the
    // key picks them from the source, the others stay.
    const uint64_t keys = uint64_t(key) * 0x0101010101010101u, low7 = 0x7F7F7F7F7F7F7F7Fu;
    for (; i + 8 <= n; i += 8, d += 8, s += 8) {
      uint64_t sv, dv;
      memcpy(&sv, s, 8);
      memcpy(&dv, d, 8);
      const uint64_t x = sv ^ keys;                                      // 0 in the key's bytes
      const uint64_t differs = (((x & low7) + low7) | x) & ~low7;        // top bit of each nonzero byte
      const uint64_t mask = (differs >> 7) * 0xFF;
      dv = (dv & ~mask) | (sv & mask);
      memcpy(d, &dv, 8);
    }
  }
  for (; i < n; ++i, d += N, s += N)
    if (load<N>(s) != key) memcpy(d, s, N);
}

// Destination pixel j takes source pixel (j * step) >> 16 (the stepping
// that emits each source pixel while the accumulated step is behind it),
// until the source runs out; rows likewise.
template <int N>
void scale(const PCX_BITMAP* dst, const PCX_BITMAP* src, Rect dr, Rect sr, uint8_t flags, bool keyed, uint32_t key) {
  const int32_t dlw = dst->line_width;
  if (!jx_bit_blit_scale_rects(dst, &dr, &sr)) return;
  const int64_t hstep = (flags & JX_COPY_KEEP_ASPECT) ? (int64_t(sr.h) << 16) / dr.h : (int64_t(sr.w) << 16) / dr.w;
  const int64_t vstep = (int64_t(sr.h) << 16) / dr.h;
  if (hstep <= 0 || vstep <= 0) return;  // no step covers a source pixel
  if (!line_reserve(dr.w * N)) return;
  const int32_t drb = jx_bit_row_bytes(dlw, dst->bits_per_pixel), srb = jx_bit_row_bytes(src->line_width, src->bits_per_pixel);
  const bool alternate = flags & JX_COPY_EVERY_OTHER_ROW;
  // Pixels of a scaled row: those whose source pixel lies inside the source.
  const int64_t reach = ((int64_t(sr.w) << 16) + hstep - 1) / hstep;
  const int32_t filled = reach < dr.w ? int32_t(reach) : dr.w;
  int32_t scaled_row = -1;  // the source row in the line buffer
  int64_t vpos = 0;
  for (int32_t drow = 0; drow < dr.h; ++drow, vpos += vstep) {
    const int32_t srow = int32_t(vpos >> 16);
    if (srow >= sr.h) break;
    if (srow != scaled_row) {
      // Scale this source row into the line buffer (key pixels keep the key).
      const uint8_t* s = src->pixels + int64_t(sr.y + srow) * srb + int64_t(sr.x) * N;
      uint8_t* d = g_line;
      int64_t hpos = 0;
      for (int32_t j = 0; j < filled; ++j, hpos += hstep, d += N) memcpy(d, s + (hpos >> 16) * N, N);
      scaled_row = srow;
    }
    if (!alternate || (drow & 1) == 0)
      put_row<N>(dst->pixels + int64_t(dr.y + drow) * drb + int64_t(dr.x) * N, g_line, filled, keyed, key);
  }
}

template <int N>
void twice(const PCX_BITMAP* dst, const PCX_BITMAP* src, Rect dr, Rect sr, uint8_t flags, bool keyed, uint32_t key) {
  const int32_t dlw = dst->line_width;
  jx_bit_blit_double_rects(dst, &dr, &sr, flags);
  int32_t n = dr.w / 2 < sr.w ? dr.w / 2 : sr.w;
  int32_t rows = dr.h / 2 < sr.h ? dr.h / 2 : sr.h;
  // Held inside both bitmaps whatever the rectangles said.
  if (n > src->line_width - sr.x) n = src->line_width - sr.x;
  if (rows > src->line_count - sr.y) rows = src->line_count - sr.y;
  if (n <= 0 || rows <= 0 || sr.x < 0 || sr.y < 0) return;
  if (!line_reserve(2 * n * N)) return;
  const int32_t drb = jx_bit_row_bytes(dlw, dst->bits_per_pixel), srb = jx_bit_row_bytes(src->line_width, src->bits_per_pixel);
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* s = src->pixels + int64_t(sr.y + r) * srb + int64_t(sr.x) * N;
    for (int32_t i = 0; i < n; ++i, s += N) {
      memcpy(g_line + int64_t(2 * i) * N, s, N);
      memcpy(g_line + int64_t(2 * i + 1) * N, s, N);
    }
    uint8_t* d = dst->pixels + int64_t(dr.y + 2 * r) * drb + int64_t(dr.x) * N;
    put_row<N>(d, g_line, 2 * n, keyed, key);
    if (!(flags & JX_COPY_EVERY_OTHER_ROW)) put_row<N>(d + drb, g_line, 2 * n, keyed, key);
  }
}

template <int N>
void plain(const PCX_BITMAP* dst, const PCX_BITMAP* src, Rect dr, Rect sr, uint8_t flags, bool keyed, uint32_t key) {
  const int32_t dlw = dst->line_width;
  if (!jx_bit_blit_plain_rects(dst, src, &dr, &sr, flags)) return;
  const int32_t w = dr.w, h = dr.h;
  const int32_t drb = jx_bit_row_bytes(dlw, dst->bits_per_pixel), srb = jx_bit_row_bytes(src->line_width, src->bits_per_pixel);
  for (int32_t r = 0; r < h; ++r)
    put_row<N>(dst->pixels + int64_t(dr.y + r) * drb + int64_t(dr.x) * N,
               src->pixels + int64_t(sr.y + r) * srb + int64_t(sr.x) * N, w, keyed, key);
}

}  // namespace

// ---- Geometry shared by the software members and the OpenGL copies ----

bool jx_bit_blit_rects(const PCX_BITMAP* dst, const PCX_BITMAP* src, const JX_RECT* drect, const JX_RECT* srect,
                       JX_BLIT_RECT* dr, JX_BLIT_RECT* sr) {
  *dr = from(drect, dst);
  *sr = from(srect, src);
  const int32_t dlw = dst->line_width, dlc = dst->line_count;
  if (dr->w <= 0 || dr->h <= 0 || dr->x >= dlw || dr->x + dr->w <= 0 || dr->y >= dlc || dr->y + dr->h <= 0) return false;
  // The source rectangle is held to its bitmap.
  if (sr->x < 0) {
    sr->w += sr->x;
    sr->x = 0;
  }
  if (sr->y < 0) {
    sr->h += sr->y;
    sr->y = 0;
  }
  if (sr->x + sr->w > src->line_width) sr->w = src->line_width - sr->x;
  if (sr->y + sr->h > src->line_count) sr->h = src->line_count - sr->y;
  return sr->w > 0 && sr->h > 0;
}

bool jx_bit_blit_scale_rects(const PCX_BITMAP* dst, JX_BLIT_RECT* dr, JX_BLIT_RECT* sr) {
  const int32_t dlw = dst->line_width, dlc = dst->line_count;
  // Clip the destination and cut the source in proportion.
  if (dr->x + dr->w > dlw) {
    int32_t nw = dlw - dr->x;
    sr->w = int32_t(int64_t(sr->w) * nw / dr->w);
    dr->w = nw;
  }
  if (dr->y + dr->h > dlc) {
    int32_t nh = dlc - dr->y;
    sr->h = int32_t(int64_t(sr->h) * nh / dr->h);
    dr->h = nh;
  }
  if (dr->x < 0) {
    int32_t nw = dr->x + dr->w;
    int32_t nsw = int32_t(int64_t(sr->w) * nw / dr->w);
    sr->x += sr->w - nsw;
    sr->w = nsw;
    dr->w = nw;
    dr->x = 0;
  }
  if (dr->y < 0) {
    int32_t nh = dr->y + dr->h;
    int32_t nsh = int32_t(int64_t(sr->h) * nh / dr->h);
    sr->y += sr->h - nsh;
    sr->h = nsh;
    dr->h = nh;
    dr->y = 0;
  }
  return sr->w > 0 && sr->h > 0 && dr->w > 0 && dr->h > 0;  // else cut to nothing
}

void jx_bit_blit_double_rects(const PCX_BITMAP* dst, JX_BLIT_RECT* dr, JX_BLIT_RECT* sr, uint8_t flags) {
  const int32_t dlw = dst->line_width, dlc = dst->line_count;
  if (dr->x + dr->w > dlw) dr->w = dlw - dr->x;
  if (dr->y + dr->h > dlc) dr->h = dlc - dr->y;
  if (dr->x < 0) {
    int32_t half = -dr->x / 2;
    dr->w += dr->x;
    dr->x = 0;
    sr->x += half;
    sr->w -= half;
  }
  if (dr->y < 0) {
    int32_t half = -dr->y / 2;
    dr->h += dr->y;
    dr->y = 0;
    sr->y += half;
    sr->h -= half;
  }
  if (flags & JX_COPY_CENTER) {
    if (dr->w < 2 * sr->w) sr->x += (sr->w - dr->w / 2) / 2;
    else dr->x += (dr->w - 2 * sr->w) / 2;
    if (dr->h < 2 * sr->h) sr->y += (sr->h - dr->h / 2) / 2;
    else dr->y += (dr->h - 2 * sr->h) / 2;
  }
}

bool jx_bit_blit_plain_rects(const PCX_BITMAP* dst, const PCX_BITMAP* src, JX_BLIT_RECT* dr, JX_BLIT_RECT* sr,
                             uint8_t flags) {
  const int32_t dlw = dst->line_width, dlc = dst->line_count;
  if (flags & JX_COPY_CENTER) {
    if (dr->w > sr->w) dr->x += (dr->w - sr->w) / 2;
    else sr->x += (sr->w - dr->w) / 2;
    if (dr->h > sr->h) dr->y += (dr->h - sr->h) / 2;
    else sr->y += (sr->h - dr->h) / 2;
  }
  if (dr->x + dr->w > dlw) dr->w = dlw - dr->x;
  if (dr->y + dr->h > dlc) dr->h = dlc - dr->y;
  if (dr->x < 0) {
    dr->w += dr->x;
    sr->x -= dr->x;
    sr->w += dr->x;
    dr->x = 0;
  }
  if (dr->y < 0) {
    dr->h += dr->y;
    sr->y -= dr->y;
    sr->h += dr->y;
    dr->y = 0;
  }
  int32_t w = dr->w < sr->w ? dr->w : sr->w;
  int32_t h = dr->h < sr->h ? dr->h : sr->h;
  if (w > src->line_width - sr->x) w = src->line_width - sr->x;
  if (h > src->line_count - sr->y) h = src->line_count - sr->y;
  if (w > dlw - dr->x) w = dlw - dr->x;
  if (h > dlc - dr->y) h = dlc - dr->y;
  if (w <= 0 || h <= 0 || sr->x < 0 || sr->y < 0) return false;
  dr->w = sr->w = w;
  dr->h = sr->h = h;
  return true;
}

template <int N>
void jx_bit_blit_core(PCX_BITMAP* dst, PCX_BITMAP* src, const JX_RECT* drect, const JX_RECT* srect, uint8_t flags,
                      bool keyed, uint32_t key) {
  if (!dst || !src || !dst->pixels || !src->pixels) return;
  Rect dr, sr;
  if (!jx_bit_blit_rects(dst, src, drect, srect, &dr, &sr)) return;
  if (flags & JX_COPY_SCALE) scale<N>(dst, src, dr, sr, flags, keyed, key);
  else if (flags & JX_COPY_DOUBLE) twice<N>(dst, src, dr, sr, flags, keyed, key);
  else plain<N>(dst, src, dr, sr, flags, keyed, key);
}

template void jx_bit_blit_core<1>(PCX_BITMAP*, PCX_BITMAP*, const JX_RECT*, const JX_RECT*, uint8_t, bool, uint32_t);
template void jx_bit_blit_core<2>(PCX_BITMAP*, PCX_BITMAP*, const JX_RECT*, const JX_RECT*, uint8_t, bool, uint32_t);
template void jx_bit_blit_core<3>(PCX_BITMAP*, PCX_BITMAP*, const JX_RECT*, const JX_RECT*, uint8_t, bool, uint32_t);
template void jx_bit_blit_core<4>(PCX_BITMAP*, PCX_BITMAP*, const JX_RECT*, const JX_RECT*, uint8_t, bool, uint32_t);
