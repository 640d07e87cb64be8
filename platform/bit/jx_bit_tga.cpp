// TGA reader: colour-mapped (type 1, 8-bit indexes), true colour (type 2) and
// run-length true colour (type 10) at 15, 16, 24 or 32 bits; top-down or bottom-up.
#include <cstring>

#include "platform/bit/jx_bit_local.h"
#include "platform/mem/jx_mem.h"
#include "platform/pal/jx_pal.h"
#include "platform/screen/jx_screen.h"

namespace {

// Decodes a TGA image held in memory into a bitmap record. The header is read field by field and
// checked, and the sizes are compared with the remaining data before anything is allocated. Rows
// or run packets are then copied into a buffer held by a local owner, and only a complete image is
// handed to the record. A failure after the record is cleared leaves it zeroed.
constexpr char kRefusal[] = "TGA format not supported yet.";

// Frees what it still holds on every early return; success clears both pointers after handing them
// over.
struct Owned {
  uint8_t* pixels = nullptr;
  JX_PALETTE* palette = nullptr;
  ~Owned() {
    if (pixels) jx_mem_free(pixels);
    if (palette) jx_pal_free(palette);
  }
};

// One colour-map entry, stored blue first, as red, green, blue.
void map_entry(const uint8_t* e, unsigned bits, uint8_t* rgb) {
  if (bits <= 16) {
    const unsigned w = e[0] | e[1] << 8;
    const unsigned c[3] = {(w >> 10) & 31u, (w >> 5) & 31u, w & 31u};
    // The top bits are repeated at the bottom so that full intensity stays full: 31 becomes 255,
    // and 16 becomes 132.
    for (int i = 0; i < 3; ++i) rgb[i] = uint8_t(c[i] << 3 | c[i] >> 2);
  } else {
    rgb[0] = e[2];
    rgb[1] = e[1];
    rgb[2] = e[0];
  }
}

}  // namespace

int jx_bit_decode_tga(PCX_BITMAP* b, const uint8_t* data, size_t size, uint32_t options, const char* name) {
  if (!b) return 0;
  // Old contents are overwritten without being released, so the record must not own anything on
  // entry.
  memset(b, 0, sizeof *b);
  JX_BIT_READER r;
  jx_bit_reader_init(&r, data, size);
  const size_t id_length = jx_bit_read_u8(&r);
  jx_bit_read_u8(&r);  // colour-map type: the length alone says whether a map is there
  const unsigned type = jx_bit_read_u8(&r);
  const size_t first = jx_bit_read_u16le(&r);
  const size_t map_length = jx_bit_read_u16le(&r);
  const unsigned entry_bits = jx_bit_read_u8(&r);
  // The two origin words are unused but must be read to reach the width.
  jx_bit_read_u16le(&r);
  jx_bit_read_u16le(&r);
  const size_t width = jx_bit_read_u16le(&r);
  const size_t height = jx_bit_read_u16le(&r);
  const unsigned depth = jx_bit_read_u8(&r);
  const unsigned descriptor = jx_bit_read_u8(&r);
  if (r.error) return 0;

  const bool mapped = type == 1;
  const bool depth_ok = mapped ? depth == 8 : depth == 15 || depth == 16 || depth == 24 || depth == 32;
  if ((type != 1 && type != 2 && type != 10) || !depth_ok) {
    jx_bit_refuse(kRefusal, name);
    return 0;
  }
  const bool load_map = mapped && (options & JX_BIT_LOAD_PALETTE);
  if (load_map && map_length && entry_bits != 15 && entry_bits != 16 && entry_bits != 24 && entry_bits != 32) {
    jx_bit_refuse(kRefusal, name);
    return 0;
  }
  if (width < 1 || height < 1 || width > JX_BIT_MAX_SIDE || height > JX_BIT_MAX_SIDE) return 0;
  const size_t bpp = (depth + 7) / 8;
  const size_t pixels = width * height;
  const size_t bytes = pixels * bpp;
  if (bytes > JX_BIT_MAX_BYTES) return 0;

  if (!jx_bit_reader_skip(&r, id_length)) return 0;
  const size_t entry_bytes = (entry_bits + 7) / 8;
  // The map lies before the pixels, so it is stepped over even when the palette is not wanted.
  const uint8_t* map = jx_bit_reader_take(&r, map_length * entry_bytes);
  if (!map) return 0;
  // Before allocating: the data must be able to hold the image.
  const size_t left = jx_bit_reader_left(&r);
  // A packet covers at most 128 pixels and takes at least 1 + bpp bytes. For 300 pixels at 24 bits
  // that means 3 packets, or 12 bytes at the least.
  if (type == 10 ? (pixels + 127) / 128 * (1 + bpp) > left : bytes > left) return 0;

  Owned own;
  own.pixels = jx_bit_alloc_pixels(bytes, name);
  if (!own.pixels) return 0;
  if (load_map) {
    own.palette = jx_pal_alloc(nullptr);
    if (!own.palette) return 0;
    if (jx_dsp_debug() && name) jx_mem_name(own.palette, name);
    // Entries past index 255 are dropped: first = 250 with ten entries fills 250 to 255.
    for (size_t i = 0; i < map_length && first + i < 256; ++i)
      map_entry(map + i * entry_bytes, entry_bits, own.palette->colors[first + i]);
  }

  const bool top_down = descriptor & 0x20;
  const size_t row_bytes = width * bpp;
  if (type != 10) {
    if (top_down) {
      jx_bit_reader_copy(&r, own.pixels, bytes);
    } else {
      for (size_t y = height; y-- > 0;) jx_bit_reader_copy(&r, own.pixels + y * row_bytes, row_bytes);
    }
    if (r.error) return 0;
  } else {
    size_t x = 0, row = 0;
    uint8_t* out = own.pixels + (top_down ? 0 : (height - 1) * row_bytes);
    for (size_t done = 0; done < pixels;) {
      const unsigned h = jx_bit_read_u8(&r);
      // The low seven bits hold the count less one: 0x83 is a run of 4 pixels. The top bit marks a
      // run, which stores a single pixel.
      size_t count = (h & 0x7F) + 1;
      if (count > pixels - done) count = pixels - done;  // cut at the last pixel
      const uint8_t* src = jx_bit_reader_take(&r, h & 0x80 ? bpp : count * bpp);
      if (!src) return 0;
      for (size_t i = 0; i < count; ++i) {
        memcpy(out + x * bpp, h & 0x80 ? src : src + i * bpp, bpp);
        // A packet may continue into the next row. After the last row the pointer stays put, so it
        // never leaves the buffer.
        if (++x == width && ++row < height) {
          x = 0;
          out = top_down ? out + row_bytes : out - row_bytes;
        }
      }
      done += count;
    }
  }

  b->width = b->line_width = int16_t(width);
  b->height = b->line_count = int16_t(height);
  b->bits_per_pixel = uint16_t(depth == 16 ? 15 : depth);
  b->pixels = own.pixels;
  b->palette = own.palette;
  // Without clearing these, the destructor would free memory the record now owns.
  own.pixels = nullptr;
  own.palette = nullptr;
  // The swap works on the record, so its size, depth and pixels must be set before this call.
  jx_bit_swap_rb(b);
  return 1;
}

int jx_bit_load_tga(PCX_BITMAP* b, const char* path, uint32_t options) {
  return jx_bit_load_with(jx_bit_decode_tga, b, path, options);
}
