// Private to the blitters: the one core every software member draws through,
// and the geometry the OpenGL copies share with it.
#pragma once
#include <cstdint>

#include "platform/types/jx_types.h"

// Clips, centres, scales or doubles `source` onto `destination`, both holding
// N-byte pixels; keyed leaves out source pixels equal to `key`.
template <int N>
void jx_bit_blit_core(PCX_BITMAP* destination, PCX_BITMAP* source, const JX_RECT* destination_rect,
                      const JX_RECT* source_rect, uint8_t flags, bool keyed, uint32_t key);

struct JX_BLIT_RECT {
  int32_t x, y, w, h;
};
// The start of every copy: null rectangles become the whole bitmaps and the
// source rectangle is held to its bitmap. False when the destination
// rectangle is empty or misses its bitmap, or no source is left.
bool jx_bit_blit_rects(const PCX_BITMAP* destination, const PCX_BITMAP* source, const JX_RECT* destination_rect,
                       const JX_RECT* source_rect, JX_BLIT_RECT* dr, JX_BLIT_RECT* sr);
// Scaling: the destination clipped to its bitmap and the source cut in
// proportion. False when nothing is left.
bool jx_bit_blit_scale_rects(const PCX_BITMAP* destination, JX_BLIT_RECT* dr, JX_BLIT_RECT* sr);
// Doubling: its clipping and centring, before any limit of the pixel count.
void jx_bit_blit_double_rects(const PCX_BITMAP* destination, JX_BLIT_RECT* dr, JX_BLIT_RECT* sr, uint8_t flags);
// The plain copy: centring and clipping, then both rectangles take the
// smaller width and height. False when nothing is left.
bool jx_bit_blit_plain_rects(const PCX_BITMAP* destination, const PCX_BITMAP* source, JX_BLIT_RECT* dr,
                             JX_BLIT_RECT* sr, uint8_t flags);
