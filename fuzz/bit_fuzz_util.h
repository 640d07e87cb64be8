// Shared body of the picture-reader fuzz targets: decode with and without the
// palette option and touch every byte the reader claims to have made.
#pragma once
#include <cstddef>
#include <cstdint>

#include "os/os_test.h"
#include "os/os_window.h"
#include "platform/bit/jx_bit.h"

typedef int (*BitDecoder)(PCX_BITMAP*, const uint8_t*, size_t, uint32_t, const char*);

inline int fuzz_bit_decoder(BitDecoder decode, const char* name, const uint8_t* data, size_t size) {
  static const bool quiet = (os_msgbox_sink_enable(1), true);
  (void)quiet;
  for (uint32_t options = 0; options < 2; ++options) {
    PCX_BITMAP b;
    if (decode(&b, data, size, options, name)) {
      const size_t row = size_t(jx_bit_row_bytes(b.line_width, b.bits_per_pixel));
      volatile uint8_t sum = 0;
      const size_t bytes =
          row ? row * size_t(b.line_count) : (size_t(b.line_width) * b.bits_per_pixel + 7) / 8 * size_t(b.line_count);
      for (size_t i = 0; i < bytes; ++i) sum = uint8_t(sum + b.pixels[i]);
      if (b.palette) sum = uint8_t(sum + b.palette->colors[255][2]);
      jx_bit_free(&b);
    }
  }
  os_msgbox_sink_clear();
  return 0;
}
