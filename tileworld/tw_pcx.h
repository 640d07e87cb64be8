// tw_pcx: the engine's own loader of 8-bit run-length PCX pictures: bare
// pixels shifted by a colour offset, the palette left alone.
//
// Files are read through the platform's file I/O (archive first). Only one
// plane of 8 bits is read, sides 1..32767 with bytes per line at least the
// width; a file that ends early gives zero pixels for what it lacks. Every
// failure is fatal (fatal_error, then tw_exit): the file cannot be opened
// ("Cant open the file : "), its header is not such a picture, or memory runs
// out. When the exit hook returns, the loader returns 0 with no pixels.
#pragma once
#include <cstdint>

#include "platform/io/jx_io.h"

// Owned by the caller; the pixels (rows x width, rows width bytes apart) are
// allocated by the loader and freed with checked_free.
struct Pcx_Picture {
  int32_t rows;
  int32_t width;
  uint8_t* pixels;
};

// Offset added to every pixel: (target colour - first palette entry) mod 256;
// the engine passes 236, 10 and 10 (pixels unchanged). 1 when loaded.
int load_pcx_file(const char* path, int32_t palette_entries, int32_t first_entry, int32_t target_color,
                  Pcx_Picture* out);
// Decodes `count` pixels of a row into buffer, each plus `offset` (mod 256).
void read_pcx_row(uint8_t* buffer, JX_FILE* file, int32_t count, uint8_t offset);
// Test hook: when on, a picture once loaded is given again for the same path
// and offset from a copy in memory, without opening its file (the fuzzers load
// the same fixed pictures hundreds of times an input). Off, the default,
// forgets every copy.
void tw_set_picture_cache(int on);
// The kept pixels of `path` for the offset load_pcx_file would use (rows x
// width, the cache's own until it is turned off), so that a caller copying
// them elsewhere needs no copy of its own; null when none are kept or when
// the engine's memory limit would refuse load_pcx_file its copy.
const uint8_t* tw_cached_picture(const char* path, int32_t first_entry, int32_t target_color, int32_t* rows,
                                 int32_t* width);
