// jx_pal: reference-counted palettes, the screen palette and palette fades.
#pragma once
#include <cstdint>

#include "platform/bit/jx_bit_types.h"

JX_PALETTE* jx_pal_load(const char* path);  // new palette (count 1) or null
JX_PALETTE* jx_pal_load_fl(const char* file, int32_t line, const char* path);
JX_PALETTE* jx_pal_alloc(const JX_PALETTE* copy);  // copy, or zeroed; count 1
void jx_pal_free(JX_PALETTE* palette);             // drops one reference
void jx_pal_set(const JX_PALETTE* palette);        // make it the screen palette
void jx_pal_set_entry(int index, uint8_t r, uint8_t g, uint8_t b);
int jx_pal_fade_to_color(JX_PALETTE* palette, uint8_t first, uint8_t count, const uint8_t rgb[3], uint8_t step);
int jx_pal_fade_to_palette(JX_PALETTE* palette, uint8_t first, uint8_t count, const JX_PALETTE* target, uint8_t step);
