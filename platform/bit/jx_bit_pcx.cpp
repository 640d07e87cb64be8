// PCX reader: version 5 files of one 8-bit plane (palette at the end), three
// 8-bit planes (red, green, blue) or four 1-bit planes (16 colours in the header).
#include <cstring>

#include "platform/bit/jx_bit_local.h"
#include "platform/io/jx_io.h"
#include "platform/mem/jx_mem.h"
#include "platform/pal/jx_pal.h"

namespace {

constexpr char kRefusal[] = "PCX format not supported yet.";
constexpr size_t kHeader = 128, kPalette = 768;

// Run-length state: a run may outlive the plane that started it.
struct RunState {
  unsigned count = 0;
  uint8_t value = 0;
};

// Decodes `n` bytes into `out`; false when the data ends first.
bool decode(JX_BIT_READER* r, RunState* s, uint8_t* out, size_t n) {
  size_t i = 0;
  while (i < n) {
    if (s->count) {
      size_t k = s->count < n - i ? s->count : n - i;
      memset(out + i, s->value, k);
      i += k;
      s->count -= unsigned(k);
      continue;
    }
    if (!jx_bit_reader_left(r)) return false;
    const uint8_t c = jx_bit_read_u8(r);
    if (c >= 192) {
      if (!jx_bit_reader_left(r)) return false;
      s->count = c & 63u;
      s->value = jx_bit_read_u8(r);
    } else {
      out[i++] = c;
    }
  }
  return true;
}

// Everything a failed load may have made, released once.
struct Owned {
  uint8_t* pixels = nullptr;
  uint8_t* line = nullptr;
  JX_PALETTE* palette = nullptr;
  ~Owned() {
    if (pixels) jx_mem_free(pixels);
    if (line) jx_mem_free(line);
    if (palette) jx_pal_free(palette);
  }
};

}  // namespace

int jx_bit_decode_pcx(PCX_BITMAP* b, const uint8_t* data, size_t size, uint32_t options, const char* name) {
  if (!b) return 0;
  memset(b, 0, sizeof *b);
  JX_BIT_READER r;
  jx_bit_reader_init(&r, data, size);
  if (r.size < kHeader) return 0;
  const uint8_t manufacturer = jx_bit_read_u8(&r);
  const uint8_t version = jx_bit_read_u8(&r);
  jx_bit_read_u8(&r);  // encoding: run-length assumed
  const unsigned bits = jx_bit_read_u8(&r);
  r.pos = 8;
  const unsigned xmax = jx_bit_read_u16le(&r);
  const unsigned ymax = jx_bit_read_u16le(&r);
  const uint8_t* colors16 = data + 16;
  r.pos = 65;
  const unsigned planes = jx_bit_read_u8(&r);
  const size_t bpl = jx_bit_read_u16le(&r);

  const unsigned depth = planes * bits;
  const bool known = (planes == 1 && bits == 8) || (planes == 3 && bits == 8) || (planes == 4 && bits == 1);
  if (manufacturer != 10 || version != 5 || !known) {
    jx_bit_refuse(kRefusal, name);
    return 0;
  }
  const size_t width = size_t(xmax) + 1, height = size_t(ymax) + 1;
  if (width > JX_BIT_MAX_SIDE || height > JX_BIT_MAX_SIDE) return 0;
  if (bpl < (depth == 4 ? (width + 7) / 8 : width)) return 0;
  // One plane: the last 768 bytes are the palette, not image data.
  const size_t tail = planes == 1 ? kPalette : 0;
  if (size < kHeader + tail) return 0;
  const size_t end = size - tail;
  const size_t line_bytes = bpl * planes;
  const size_t decoded = line_bytes * height;
  // At best a run of 63 bytes takes 2 bytes of data.
  if ((decoded + 62) / 63 * 2 > end - kHeader) return 0;
  const size_t row_bytes = depth == 8 ? width : depth == 24 ? width * 3 : (width + 1) / 2;
  if (row_bytes * height > JX_BIT_MAX_BYTES) return 0;

  Owned own;
  own.pixels = jx_bit_alloc_pixels(row_bytes * height, name);
  if (!own.pixels) return 0;
  if ((options & JX_BIT_LOAD_PALETTE) && depth != 24) {
    own.palette = jx_pal_alloc(nullptr);
    if (!own.palette) return 0;
  }
  own.line = static_cast<uint8_t*>(jx_mem_malloc(int32_t(line_bytes)));
  if (!own.line) return 0;

  JX_BIT_READER body;
  jx_bit_reader_init(&body, data + kHeader, end - kHeader);
  RunState run;
  const uint8_t* line = own.line;
  for (size_t y = 0; y < height; ++y) {
    if (!decode(&body, &run, own.line, line_bytes)) return 0;
    // Runs stop at the end of a scan line, except in 4-plane files, where
    // the old encoders let them go on into the next line.
    if (depth != 4) run.count = 0;
    uint8_t* row = own.pixels + y * row_bytes;
    if (depth == 8) {
      memcpy(row, line, width);
    } else if (depth == 24) {
      for (size_t x = 0; x < width; ++x) {
        row[3 * x] = line[x];
        row[3 * x + 1] = line[bpl + x];
        row[3 * x + 2] = line[2 * bpl + x];
      }
    } else {
      memset(row, 0, row_bytes);
      for (size_t x = 0; x < width; ++x) {
        const unsigned shift = 7 - (x & 7);
        unsigned index = 0;
        for (unsigned k = 0; k < 4; ++k) index |= ((line[k * bpl + (x >> 3)] >> shift) & 1u) << k;
        row[x >> 1] |= uint8_t(x & 1 ? index : index << 4);
      }
    }
  }

  if (own.palette) {
    if (depth == 8) memcpy(own.palette->colors, data + size - kPalette, kPalette);
    else memcpy(own.palette->colors, colors16, 48);
  }
  b->width = b->line_width = int16_t(width);
  b->height = b->line_count = int16_t(height);
  b->bits_per_pixel = uint16_t(depth);
  b->pixels = own.pixels;
  b->palette = own.palette;
  own.pixels = nullptr;
  own.palette = nullptr;
  return 1;
}

int jx_bit_load_pcx(PCX_BITMAP* b, const char* path, uint32_t options) {
  return jx_bit_load_with(jx_bit_decode_pcx, b, path, options);
}

void jx_bit_pcx_read_row(JX_FILE* file, uint8_t* buffer, int32_t count, uint8_t offset) {
  int32_t n = 0;
  while (n < count) {
    int c = jx_io_fgetc(file);
    if (c < 0) break;
    int32_t run = 1;
    if (c >= 192) {
      run = c & 63;
      c = jx_io_fgetc(file);
      if (c < 0) break;
    }
    const uint8_t value = uint8_t(c + offset);
    for (; run > 0 && n < count; run--) buffer[n++] = value;
  }
  if (n < count) memset(buffer + n, 0, size_t(count - n));
}
