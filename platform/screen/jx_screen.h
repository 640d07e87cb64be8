// The display's screen colour state, read by the bitmap fills, conversions and
// copies: the screen palette (stands in for bitmaps without a palette), the
// three colour tables built from it (16-bit pixel, and 0xRRGGBB for 24 and 32
// bits, of each palette index), the 16-bit screen layout (width and shift of
// red, green and blue: shift = zero bits below the mask + width - 8) with its
// magenta colour key, the virtual screen's depth and the debug flag. The
// display sets these at every mode set; tests set them through the setters.
#pragma once
#include <cstdint>

#include "platform/types/jx_types.h"

struct JX_DSP_LAYOUT16 {
  uint8_t width[3];  // red, green, blue: bits in the mask
  int16_t shift[3];  // see above; 5-6-5 gives 8, 3 and -3
};

JX_PALETTE* jx_dsp_screen_palette();
uint16_t* jx_dsp_colors16();
uint32_t* jx_dsp_colors24();
uint32_t* jx_dsp_colors32();
const JX_DSP_LAYOUT16* jx_dsp_layout16();

// Sets the 16-bit layout from the component masks (5-6-5 is F800, 07E0, 001F)
// and recomputes the magenta key.
void jx_dsp_set_layout16(uint16_t red_mask, uint16_t green_mask, uint16_t blue_mask);
// One component of the layout: width of the mask, shift as above.
int jx_dsp_mask_shift(uint16_t mask, int16_t* shift, uint8_t* width);
int jx_dsp_mask_bit_count(uint16_t mask);
// An 8-bit colour in the 16-bit screen layout, and back (components masked to 0xF8).
uint16_t jx_dsp_rgb_to_pixel16(uint8_t r, uint8_t g, uint8_t b);
void jx_dsp_pixel16_to_rgb(uint16_t pixel, uint8_t* r, uint8_t* g, uint8_t* b);
uint16_t jx_dsp_color_key16();  // magenta (255, 0, 255) in the layout

// Rebuilds the 16-, 24- and 32-bit tables from the screen palette.
void jx_dsp_colors_rebuild();
// Palette-set flag: raised when a palette has been made the screen palette.
int jx_dsp_palette_set_flag();
void jx_dsp_set_palette_set_flag(int on);

// Depth of the virtual screen (0 before the display starts).
int jx_dsp_virtual_depth();
void jx_dsp_set_virtual_depth(int bits);
// The display configuration's debug flag (names allocations "JX_DSP ...").
int jx_dsp_debug();
void jx_dsp_set_debug(int on);
