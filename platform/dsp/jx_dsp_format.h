// jx_dsp_format: the per-format routines of the screen.
//
// A mode set chooses one family of routines by the pair (virtual depth, depth of
// the surface the picture is copied into): 8 onto 8, 16, 24 or 32 bits, 16 onto
// 16, 24 or 32 bits. Any other pair has no family and the mode set fails. The
// OpenGL family does nothing. The copies translate 8-bit indices through the
// screen colour tables (platform/screen/jx_screen.h) and split 16-bit pixels by the 16-bit
// layout; every copy is clipped to the surface. Main thread only.
#pragma once
#include <cstdint>

#include "os/os_surface.h"
#include "platform/types/jx_types.h"

struct JX_DSP_ROUTINES {
  void (*putpixel)(OS_SURFACE_DESC* surface, int32_t x, int32_t y, uint8_t index);
  int (*present)();
  void (*entry)(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
  void (*clear)(OS_SURFACE_DESC* surface, uint32_t value);
  void (*blit)(OS_SURFACE_DESC* surface, const PCX_BITMAP* bitmap);
  void (*palette)(const JX_PALETTE* palette);
};

// The routines in use (the OpenGL family until a mode set chooses another).
JX_DSP_ROUTINES* jx_dsp_routines();
// Chooses the family of a depth pair, keeping the present routine; 0 when the
// pair has none (nothing changes then).
int jx_dsp_routines_choose(int virtual_depth, int surface_depth);
// Every routine, present included, becomes the OpenGL no-op.
void jx_dsp_routines_none();
// The 8-bit palette routines hand the palette to this surface (the primary).
void jx_dsp_routines_set_palette_target(OS_SURFACE* primary);

// The members, for tests and the present routines.
void jx_dsp_blit_8_8(OS_SURFACE_DESC* s, const PCX_BITMAP* b);
void jx_dsp_blit_8_16(OS_SURFACE_DESC* s, const PCX_BITMAP* b);
void jx_dsp_blit_8_24(OS_SURFACE_DESC* s, const PCX_BITMAP* b);
void jx_dsp_blit_8_32(OS_SURFACE_DESC* s, const PCX_BITMAP* b);
void jx_dsp_blit_16_16(OS_SURFACE_DESC* s, const PCX_BITMAP* b);
void jx_dsp_blit_16_24(OS_SURFACE_DESC* s, const PCX_BITMAP* b);
void jx_dsp_blit_16_32(OS_SURFACE_DESC* s, const PCX_BITMAP* b);
void jx_dsp_palette_8(const JX_PALETTE* p);
void jx_dsp_palette_16(const JX_PALETTE* p);
void jx_dsp_palette_24(const JX_PALETTE* p);
void jx_dsp_palette_32(const JX_PALETTE* p);
