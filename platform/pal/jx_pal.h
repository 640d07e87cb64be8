// jx_pal: reference-counted palettes, the screen palette and palette fades.
//
// Every holder of a JX_PALETTE pointer holds one reference: jx_pal_alloc and
// jx_pal_load give a palette with count 1, jx_pal_free drops one and the last
// drop frees it (a tracked allocation). jx_pal_set copies a palette's colours
// into the display's screen palette (the caller keeps its own) and brings the
// screen colours up to date; the fades change a palette in place and leave
// applying it to the caller.
#pragma once
#include <cstdint>

#include "platform/types/jx_types.h"

// The last 768 bytes of the file as 256 red, green, blue entries; null when
// the file is missing, shorter than 768 bytes, or no memory is left.
JX_PALETTE* jx_pal_load(const char* path);
JX_PALETTE* jx_pal_load_fl(const char* file, int32_t line, const char* path);
JX_PALETTE* jx_pal_alloc(const JX_PALETTE* copy);  // copy, or zeroed; count 1; null on no memory
void jx_pal_free(JX_PALETTE* palette);             // drops one reference; null does nothing
// Makes the colours the screen palette and raises the palette-set flag. With an
// 8-bit virtual screen the display's palette routine gets it (see the hook),
// otherwise the 16-, 24- and 32-bit screen colour tables are rebuilt.
void jx_pal_set(const JX_PALETTE* palette);
// One screen palette entry (index 0-255, else nothing); the flag is not raised.
void jx_pal_set_entry(int index, uint8_t r, uint8_t g, uint8_t b);
// One fade step of entries first .. first + count - 1 (clamped to 255) toward
// one colour or toward a target palette's entries; returns the number of
// entries that differed from their target before the step (0: done).
int jx_pal_fade_to_color(JX_PALETTE* palette, uint8_t first, uint8_t count, const uint8_t rgb[3], uint8_t step);
int jx_pal_fade_to_palette(JX_PALETTE* palette, uint8_t first, uint8_t count, const JX_PALETTE* target, uint8_t step);

// The display's screen-format routines for an 8-bit virtual screen: the whole
// palette and one entry. Installed at every mode set; null (the default) makes
// jx_pal_set and jx_pal_set_entry update the colour tables themselves.
typedef void (*JX_PAL_SCREEN_PALETTE)(const JX_PALETTE* palette);
typedef void (*JX_PAL_SCREEN_ENTRY)(int index, uint8_t r, uint8_t g, uint8_t b);
void jx_pal_set_screen_hook(JX_PAL_SCREEN_PALETTE palette, JX_PAL_SCREEN_ENTRY entry);
