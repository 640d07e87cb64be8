// jx_bit_blit: drawing one bitmap onto another.
//
// jx_bit_copy (opaque) and jx_bit_copy_transp (source pixels holding the key
// left out) route to the display's screen pair while the display is up (unless
// flag 0x80 asks for software), else to the software pair: at first the
// dispatchers that pick a member by the source depth, after the display start
// the members of the virtual screen's depth. The eight software members
// (opaque/keyed x 8/16/24/32 bits) share one core: clipping, centring, 16.16
// scaling with the aspect step, doubling and every other row. The 16- and
// 32-bit members convert bitmaps of another depth in place for good (an 8-bit
// picture drawn onto a 16-bit screen stays 16-bit) and draw only when both
// bitmaps then have their depth. Keys: index 0 at 8 bits, the screen's magenta
// at 16; the 24- and 32-bit keyed members copy every pixel.
// Rectangles: null means the whole bitmap; the destination is clipped to its
// bitmap, the source rectangle to its bitmap, and a rectangle left empty draws
// nothing. Main thread only.
#pragma once
#include <cstdint>

#include "platform/types/jx_types.h"

enum : uint8_t {
  JX_COPY_CENTER = 0x01,
  JX_COPY_SCALE = 0x02,
  JX_COPY_EVERY_OTHER_ROW = 0x04,
  JX_COPY_DOUBLE = 0x08,
  JX_COPY_KEEP_ASPECT = 0x10,
  JX_COPY_TRANSLUCENT = 0x40,  // OpenGL copies only
  JX_COPY_SOFTWARE = 0x80,
};

typedef void (*JX_BIT_COPY_FN)(PCX_BITMAP* destination, PCX_BITMAP* source, const JX_RECT* destination_rect,
                               const JX_RECT* source_rect, uint8_t flags);

void jx_bit_copy(PCX_BITMAP* destination, PCX_BITMAP* source, const JX_RECT* destination_rect,
                 const JX_RECT* source_rect, uint8_t flags);
void jx_bit_copy_transp(PCX_BITMAP* destination, PCX_BITMAP* source, const JX_RECT* destination_rect,
                        const JX_RECT* source_rect, uint8_t flags);

// Member by the source depth (8; 15 or 16; 24; 32); another depth shows a box.
void jx_bit_copy_soft_bitmap(PCX_BITMAP* d, PCX_BITMAP* s, const JX_RECT* dr, const JX_RECT* sr, uint8_t flags);
void jx_bit_copy_transp_soft_bitmap(PCX_BITMAP* d, PCX_BITMAP* s, const JX_RECT* dr, const JX_RECT* sr,
                                    uint8_t flags);

void jx_bit_copy_soft_8(PCX_BITMAP* d, PCX_BITMAP* s, const JX_RECT* dr, const JX_RECT* sr, uint8_t flags);
void jx_bit_copy_transp_soft_8(PCX_BITMAP* d, PCX_BITMAP* s, const JX_RECT* dr, const JX_RECT* sr, uint8_t flags);
void jx_bit_copy_soft_16(PCX_BITMAP* d, PCX_BITMAP* s, const JX_RECT* dr, const JX_RECT* sr, uint8_t flags);
void jx_bit_copy_transp_soft_16(PCX_BITMAP* d, PCX_BITMAP* s, const JX_RECT* dr, const JX_RECT* sr, uint8_t flags);
void jx_bit_copy_soft_24(PCX_BITMAP* d, PCX_BITMAP* s, const JX_RECT* dr, const JX_RECT* sr, uint8_t flags);
void jx_bit_copy_transp_soft_24(PCX_BITMAP* d, PCX_BITMAP* s, const JX_RECT* dr, const JX_RECT* sr, uint8_t flags);
void jx_bit_copy_soft_32(PCX_BITMAP* d, PCX_BITMAP* s, const JX_RECT* dr, const JX_RECT* sr, uint8_t flags);
void jx_bit_copy_transp_soft_32(PCX_BITMAP* d, PCX_BITMAP* s, const JX_RECT* dr, const JX_RECT* sr, uint8_t flags);

// Routing, set by the display: the software pair (jx_dsp_start: the members
// of the virtual depth), the screen pair (each video mode) and the display-up
// flag. Null restores the dispatchers.
void jx_bit_copy_set_soft_pair(JX_BIT_COPY_FN opaque, JX_BIT_COPY_FN transparent);
void jx_bit_copy_set_screen_pair(JX_BIT_COPY_FN opaque, JX_BIT_COPY_FN transparent);
void jx_bit_copy_set_display_up(int up);
// The pair for a virtual depth (8, 16, 24, 32; 15 gives the 16-bit pair);
// 0 for another depth.
int jx_bit_copy_members_for_depth(int bits, JX_BIT_COPY_FN* opaque, JX_BIT_COPY_FN* transparent);

// The OpenGL copies, the screen pair while the display runs OpenGL. The
// destination only gives the coordinates: the source, converted to 32 bits
// in place for good, becomes a texture once (through the texture hook of
// jx_bit.h; later changes of its pixels do not show) and is drawn as one
// quad into the current frame over the destination rectangle, mapped onto
// the destination bitmap as normalised device coordinates (-1..1). Flag 0x04
// draws at half opacity, 0x40 at the translucency set; a destination one
// pixel wide or high draws nothing. Texturing stays on afterwards.
void jx_bit_copy_gl(PCX_BITMAP* d, PCX_BITMAP* s, const JX_RECT* dr, const JX_RECT* sr, uint8_t flags);
// As jx_bit_copy_gl, leaving out the pixels of alpha 0.
void jx_bit_copy_transp_gl(PCX_BITMAP* d, PCX_BITMAP* s, const JX_RECT* dr, const JX_RECT* sr, uint8_t flags);
// Translucency of the 0x40 copies in percent: below 1 stores 0, above 100 stores 100.
void jx_bit_set_translucency(int32_t percent);
int32_t jx_bit_get_translucency();
// 1 while jx_bit_copy draws through the OpenGL pair.
int jx_bit_copy_through_gl();
