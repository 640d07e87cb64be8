// Fills and bounding boxes on bitmaps, and RGB to the 16-bit screen pixel.
//
// A fill paints a rectangle (null: the whole bitmap) with the screen colour of
// a palette index, read from the display's colour tables: 8 bits the index,
// 15 and 16 bits the 16-bit table's word, 24 bits the screen palette's colour
// stored blue, green, red (the screen's order), 32 bits the 32-bit table's
// value (bytes blue, green, red, 0). Rectangles are clipped to the bitmap.
//
// A bounding box is the smallest box, in the bitmap's coordinates, around
// the visible pixels inside a rectangle (null: the whole bitmap); invisible
// are index 0 at 8 bits, 0x7C1F at 15, the screen's magenta key at 16, and
// (255, 0, 255) as the first three bytes at 24 and 32. A scan that finds no
// visible pixel gives the whole bitmap. Results: 1, or 0 for a null bitmap,
// box or pixels, a rectangle wholly outside (box zeroed), or another depth.
//
// Under the fourth game's profile a fill writes the index into every byte of
// the rectangle whatever the depth, and jx_bit_bounding_box scans 8 bits only.
#pragma once
#include <cstdint>

#include "platform/types/jx_types.h"

void jx_bit_fill_rect(PCX_BITMAP* bitmap, const JX_RECT* rect, uint8_t index);

int jx_bit_bbox_8(const PCX_BITMAP* bitmap, JX_RECT* box, const JX_RECT* rect);
int jx_bit_bbox_16(const PCX_BITMAP* bitmap, JX_RECT* box, const JX_RECT* rect);  // 15 and 16 bits
int jx_bit_bbox_24(const PCX_BITMAP* bitmap, JX_RECT* box, const JX_RECT* rect);
int jx_bit_bbox_32(const PCX_BITMAP* bitmap, JX_RECT* box, const JX_RECT* rect);
int jx_bit_bbox(const PCX_BITMAP* bitmap, JX_RECT* box, const JX_RECT* rect);
// Scans into the record's tight box; on success also sets the column box
// (tight x and w, full height) and the row box (tight y and h, full width).
int jx_bit_bounding_box(PCX_BITMAP* bitmap, const JX_RECT* rect);

// (r, g, b) as a word of the display's 16-bit screen layout: each component
// masked to its top bits for the layout's width and moved by its shift.
uint16_t jx_dsp_rgb_to_pixel(uint8_t r, uint8_t g, uint8_t b);
