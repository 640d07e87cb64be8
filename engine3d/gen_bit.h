// gen_bit: the engine's own bitmaps: BMP, PCX and PNG readers, conversions
// to 32-bit RGBA, alpha maps, resizing, flipping, BMP and PCX writers.
//
// A gen_bitmap belongs to its caller; its pixel block is a tracked engine
// allocation (gen_mem) released by gen_bit_free. Rows run top first without
// padding. The engine palette is 768 bytes in planes: 256 reds, 256 greens,
// 256 blues. Files are untrusted: a bad header is reported and leaves the
// bitmap without pixels. Every report is an engine fatal error (gen_info);
// the PCX reader's missing file or exhausted memory ends the program through
// the exit hook. The fourth game's build reads no PNG files.
#pragma once
#include <cstdint>

#include "platform/io/jx_io.h"

struct gen_bitmap {
  int32_t width;
  int32_t height;
  uint8_t* data;
  int32_t depth;  // bits per pixel: 8 (palette index), 24 (R G B), 32 (R G B A); 16 only when created
  uint8_t alpha;  // 0 opaque, 1 from a transparent index, 2 from an alpha map
};

enum { GEN_BIT_UNKNOWN = 0, GEN_BIT_PCX = 1, GEN_BIT_BMP = 2, GEN_BIT_PNG = 3 };

// Upper-cases the caller's path in place and tells its type by extension.
int gen_bit_get_file_type(char* path);
// Loads a BMP, PCX or PNG file into 32-bit RGBA (path upper-cased in place);
// transparent: the palette index that gets alpha 0, -1 none.
void gen_bit_load_file(gen_bitmap* bitmap, char* path, int16_t transparent);
// Test hook: when on, a picture gen_bit_load_file once loaded without a
// report is given again for the same path and transparent index from a copy
// in memory, without opening its file (the fuzzers load the same fixed
// pictures for every input). Off, the default, forgets every copy.
void gen_bit_set_picture_cache(int on);
void gen_bit_pcx_load(gen_bitmap* bitmap, const char* path);
// Decodes RLE bytes into count bytes; a run past the end is cut, a short file
// leaves zeros.
void gen_bit_pcx_decode_line(uint8_t* buffer, JX_FILE* file, int32_t count);
void gen_bit_pcx_load_palette(uint8_t* palette, const char* path);
void gen_bit_bmp_load(gen_bitmap* bitmap, const char* path);
void gen_bit_png_load(gen_bitmap* bitmap, const char* path);
void gen_bit_png_load_palette(uint8_t* palette, const char* path);
void gen_bit_8_to_32(gen_bitmap* bitmap, const uint8_t* palette, int16_t transparent);
void gen_bit_24_to_32(gen_bitmap* bitmap);
void gen_bit_modify_alpha(gen_bitmap* bitmap, const gen_bitmap* alpha_map);
void gen_bit_resize(gen_bitmap* bitmap, int32_t width, int32_t height);  // nearest neighbour, 8 or 32 bits
void gen_bit_flip(gen_bitmap* bitmap);
void gen_bit_create(gen_bitmap* bitmap, int32_t width, int32_t height, int32_t depth);
void gen_bit_fill_color(gen_bitmap* bitmap, float red, float green, float blue);
void gen_bit_free(gen_bitmap* bitmap);  // pixels only; data becomes null
void gen_bit_bmp_save(gen_bitmap* bitmap, const char* path);
void gen_bit_pcx_save(const gen_bitmap* bitmap, const uint8_t* palette, const char* path);
