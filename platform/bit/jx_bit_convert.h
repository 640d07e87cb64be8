// Bit-depth conversions of a bitmap in place, used by the display, the
// software blitters and the OpenGL copies.
//
// jx_bit_convert (bitmap, options): options carry the target depth in bits 3
// to 5 (JX_BIT_TO_8, _16, _24 or _32) and JX_BIT_KEY to turn transparent
// pixels into the target's key (alpha 0 at 32 bits, the screen's magenta at
// 16). A pixel is transparent when its index is the bitmap's transparent index
// or its colour is (255, 0, 255) (15 bits: 0x7C1F); a conversion that meets one
// sets the bitmap's has-transparency byte. 4- and 8-bit sources take their
// colours from their palette, or the screen palette when they have none, and
// drop their palette reference afterwards. 16-bit results are words of the
// display's 16-bit screen layout.
//
// Results: 1 when converted or when the bitmap already has the depth; 0 when
// the pair is not supported or no memory is left, after one message box; the
// bitmap is then unchanged. Conversions of a bitmap without pixels give 0.
#pragma once
#include <cstdint>

#include "platform/types/jx_types.h"

enum { JX_BIT_TO_8 = 8, JX_BIT_TO_16 = 16, JX_BIT_TO_24 = 24, JX_BIT_TO_32 = 32, JX_BIT_KEY = 0x40 };

int jx_bit_convert(PCX_BITMAP* bitmap, uint8_t options);

// The routines by pair of depths; those to 32 bits read JX_BIT_KEY, the
// others ignore the options.
int jx_bit_convert_4_to_24(PCX_BITMAP* bitmap, uint8_t options);
int jx_bit_convert_4_to_32(PCX_BITMAP* bitmap, uint8_t options);
int jx_bit_convert_8_to_24(PCX_BITMAP* bitmap, uint8_t options);
int jx_bit_convert_8_to_32(PCX_BITMAP* bitmap, uint8_t options);
int jx_bit_convert_15_to_24(PCX_BITMAP* bitmap, uint8_t options);
int jx_bit_convert_15_to_32(PCX_BITMAP* bitmap, uint8_t options);
int jx_bit_convert_24_to_32(PCX_BITMAP* bitmap, uint8_t options);
int jx_bit_convert_8_to_16(PCX_BITMAP* bitmap, uint8_t options);
int jx_bit_convert_8_to_16_key(PCX_BITMAP* bitmap, uint8_t options);
int jx_bit_convert_15_to_16(PCX_BITMAP* bitmap, uint8_t options);
int jx_bit_convert_24_to_16(PCX_BITMAP* bitmap, uint8_t options);
int jx_bit_convert_32_to_16(PCX_BITMAP* bitmap, uint8_t options);

// One 15-bit (5-5-5) word as red, green, blue (each component's top five
// bits; (248, 0, 248) is taken as (255, 0, 255)).
void jx_bit_rgb_from_15(uint16_t pixel, uint8_t rgb[3]);
