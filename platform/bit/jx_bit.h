// jx_bit: the bitmap descriptor's life cycle, the picture readers and the writer.
//
// jx_bit_alloc gives a caller's record zeroed pixels; jx_bit_free releases its
// pixels, palette reference and texture (never the record); jx_bit_load picks a
// reader by the extension found in the path (.PCX/.PCC, then .PNG, then .TGA).
// Readers read the whole file through the file module and parse it from memory;
// files are untrusted: any fault returns 0 with the record zeroed (no pixels,
// no palette). Only unsupported formats are reported, by a message box
// "PCX format not supported yet. (File %s)" or "TGA format not supported yet.
// (File %s)". Sides are 1..32767 pixels; no image may need more than the
// memory manager's int32 limit, nor more than its data could hold.
//
// Depth of what each reader gives: PCX 4 (two pixels a byte), 8 or 24 (RGB);
// TGA 8 (colour-mapped), 15 (5-5-5 words, also for 16-bit files), 24 (RGB) or
// 32 (RGBA); PNG its own samples unconverted: samples x bit depth bits a
// pixel (palette and grey at 1, 2, 4 or 8 bits packed as in the file, RGB 24
// or 48, RGBA 32 or 64, 16-bit samples big-endian).
//
// Under the fourth game's profile jx_bit_load knows no ".PNG" and the writer
// writes 8-bit (PCX) and 16-bit (TGA) bitmaps only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/types/jx_types.h"

// 1 on success, 0 on failure (the record left zeroed). Depth 0 means 8; an
// unknown depth is reported once and allocated at one byte a pixel.
int jx_bit_alloc(PCX_BITMAP* bitmap, const JX_RECT* rect, uint8_t bits_per_pixel);
void jx_bit_free(PCX_BITMAP* bitmap);
// Options bit 0: load the file's palette into a new palette held by the bitmap.
enum { JX_BIT_LOAD_PALETTE = 1 };
// 0 also for a path longer than 255 characters or of no known extension.
int jx_bit_load(PCX_BITMAP* bitmap, const char* path, uint32_t options);
int jx_bit_load_fl(const char* file, int32_t line, PCX_BITMAP* bitmap, const char* path, uint32_t options);
// Exchanges bytes 0 and 2 of every pixel of a 24- or 32-bit bitmap; other depths are left alone.
void jx_bit_swap_rb(PCX_BITMAP* bitmap);

// The readers by format, from a file and from bytes in memory (`name` only
// names the picture in messages and allocation names).
int jx_bit_load_pcx(PCX_BITMAP* bitmap, const char* path, uint32_t options);
int jx_bit_load_tga(PCX_BITMAP* bitmap, const char* path, uint32_t options);
int jx_bit_load_png(PCX_BITMAP* bitmap, const char* path, uint32_t options);
int jx_bit_decode_pcx(PCX_BITMAP* bitmap, const uint8_t* data, size_t size, uint32_t options, const char* name);
int jx_bit_decode_tga(PCX_BITMAP* bitmap, const uint8_t* data, size_t size, uint32_t options, const char* name);
int jx_bit_decode_png(PCX_BITMAP* bitmap, const uint8_t* data, size_t size, uint32_t options, const char* name);

// The run-length row decoder of the engines' own PCX loaders: decodes `count`
// bytes from an open file into `buffer`, each plus `offset` (mod 256); a run
// past the row's end is cut there, and bytes the file lacks are zeros.
struct JX_FILE;
void jx_bit_pcx_read_row(JX_FILE* file, uint8_t* buffer, int32_t count, uint8_t offset);

// Writes the rectangle (null: the whole bitmap) to a plain file: 4- and 8-bit
// bitmaps as PCX, 16-, 24- and 32-bit ones as bottom-up TGA (16-bit screen
// words as 5-5-5). 1 on success; 0 for an empty rectangle, another depth or a
// failed write, and then no new file is left behind and an older one is kept
// (the file replaces the target only once complete). While the frame-buffer hook
// is installed and flag 0x80 is clear, the hook writes the file instead.
enum { JX_BIT_SAVE_SOFTWARE = 0x80 };
int jx_bit_save(PCX_BITMAP* bitmap, const char* path, const JX_RECT* rect, uint32_t flags);
// The OpenGL device installs this: it returns -1 when OpenGL is not active
// (the bitmap is then written), else 1 or 0 after writing the frame buffer's
// w x h pixels at the bitmap's position into the open file.
typedef int (*JX_BIT_SAVE_FRAME)(const PCX_BITMAP* bitmap, int w, int h, FILE* file);
void jx_bit_set_save_frame(JX_BIT_SAVE_FRAME hook);

// The texture hook: freeing a bitmap hands its texture back to the engine's
// texture manager when one is installed.
typedef void (*JX_BIT_TEXTURE_FREE)(int32_t texture);
void jx_bit_set_texture_free(JX_BIT_TEXTURE_FREE hook);

// The OpenGL copies' texture: makes the 32-bit bitmap's texture when it has
// none (nothing while the engine's device is down) and binds it; returns the
// texture, 0 for none. The engine installs it.
typedef int32_t (*JX_BIT_TEXTURE_BIND)(PCX_BITMAP* bitmap);
void jx_bit_set_texture_bind(JX_BIT_TEXTURE_BIND hook);

// The frame writer the display installs while OpenGL is active: the frame
// last shown, w x h pixels from the bitmap's position (window rows counted
// from the bottom), as a 24-bit bottom-up TGA. 1/0; -1 without a context.
int jx_bit_save_frame_gl(const PCX_BITMAP* bitmap, int w, int h, FILE* file);
