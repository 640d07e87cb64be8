// Private declarations of the bitmap module: the bounded reader every picture
// reader parses with, the whole-file read, size checks and the PNG pieces.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/bit/jx_bit.h"

// A bounded little-endian (or big-endian, for PNG) reader over a byte span.
// Any read past the end sets the sticky error flag and yields zeros, so a
// parser can read a whole header and test the flag once.
struct JX_BIT_READER {
  const uint8_t* data;
  size_t size;
  size_t pos;
  bool error;
};

inline void jx_bit_reader_init(JX_BIT_READER* r, const uint8_t* data, size_t size) {
  r->data = data;
  r->size = data ? size : 0;
  r->pos = 0;
  r->error = false;
}
inline size_t jx_bit_reader_left(const JX_BIT_READER* r) { return r->size - r->pos; }
inline bool jx_bit_reader_skip(JX_BIT_READER* r, size_t n) {
  if (r->error || n > r->size - r->pos) {
    r->error = true;
    r->pos = r->size;
    return false;
  }
  r->pos += n;
  return true;
}
// Pointer to the next n bytes (advanced past them), or null with the error set.
inline const uint8_t* jx_bit_reader_take(JX_BIT_READER* r, size_t n) {
  const uint8_t* p = r->data + r->pos;
  return jx_bit_reader_skip(r, n) ? p : nullptr;
}
inline bool jx_bit_reader_copy(JX_BIT_READER* r, void* out, size_t n) {
  const uint8_t* p = jx_bit_reader_take(r, n);
  if (!p) return false;
  if (n) memcpy(out, p, n);
  return true;
}
inline uint8_t jx_bit_read_u8(JX_BIT_READER* r) {
  const uint8_t* p = jx_bit_reader_take(r, 1);
  return p ? p[0] : 0;
}
inline uint16_t jx_bit_read_u16le(JX_BIT_READER* r) {
  const uint8_t* p = jx_bit_reader_take(r, 2);
  return p ? uint16_t(p[0] | p[1] << 8) : 0;
}
inline uint32_t jx_bit_read_u32be(JX_BIT_READER* r) {
  const uint8_t* p = jx_bit_reader_take(r, 4);
  return p ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3] : 0;
}

// Largest side a bitmap may have (the record's sizes are int16).
enum { JX_BIT_MAX_SIDE = 32767 };
// Largest block the memory manager hands out (its sizes are int32).
constexpr size_t JX_BIT_MAX_BYTES = 0x7FFFFFFF;

// Reads a whole file through the file module into a tracked block; null when
// the file is missing, unreadable, or larger than the memory manager allows.
uint8_t* jx_bit_read_file(const char* path, size_t* size);
// Reads the whole file and decodes it; the record is zeroed first.
typedef int (*JX_BIT_DECODER)(PCX_BITMAP*, const uint8_t*, size_t, uint32_t, const char*);
int jx_bit_load_with(JX_BIT_DECODER decode, PCX_BITMAP* b, const char* path, uint32_t options);

// Shows "<fmt> (File %s)"-style refusals through the display's message box.
void jx_bit_refuse(const char* fmt, const char* path);

// Allocates `bytes` for a loaded bitmap (named with `path` under the display's
// debug flag); null when the count is 0 or above the memory manager's limit.
uint8_t* jx_bit_alloc_pixels(size_t bytes, const char* path);

// PNG pieces (exposed for the tests and the fuzz target).
uint8_t jx_png_paeth(uint8_t left, uint8_t above, uint8_t upper_left);
// Undoes one row filter in place; 0 for an unknown filter type.
int jx_png_unfilter_row(int type, uint8_t* row, const uint8_t* previous, size_t length, size_t bytes_per_pixel);
// Scatters one Adam7 pass row into its image row (see jx_bit_png.cpp).
void jx_png_put_pass_row(uint8_t* image_row, const uint8_t* pass_row, int bits_per_pixel, int width, int pass);
