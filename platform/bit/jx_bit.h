// jx_bit: the bitmap descriptor's life cycle and the picture readers.
//
// jx_bit_alloc gives a caller's record zeroed pixels; jx_bit_free releases its
// pixels, palette reference and texture (never the record); jx_bit_load picks a
// reader by the extension found in the path (.PCX/.PCC, then .PNG, then .TGA).
// Readers treat files as untrusted and return 0 with no pixels on any fault.
#pragma once
#include <cstdint>

#include "platform/bit/jx_bit_types.h"

// 1 on success, 0 on failure (the record left zeroed). Depth 0 means 8.
int jx_bit_alloc(PCX_BITMAP* bitmap, const JX_RECT* rect, uint8_t bits_per_pixel);
void jx_bit_free(PCX_BITMAP* bitmap);
// Options bit 0: load the file's palette into a new palette held by the bitmap.
enum { JX_BIT_LOAD_PALETTE = 1 };
int jx_bit_load(PCX_BITMAP* bitmap, const char* path, uint32_t options);
int jx_bit_load_fl(const char* file, int32_t line, PCX_BITMAP* bitmap, const char* path, uint32_t options);
void jx_bit_swap_rb(PCX_BITMAP* bitmap);

// The texture hook: freeing a bitmap hands its texture back to the engine's
// texture manager when one is installed.
typedef void (*JX_BIT_TEXTURE_FREE)(int32_t texture);
void jx_bit_set_texture_free(JX_BIT_TEXTURE_FREE hook);
