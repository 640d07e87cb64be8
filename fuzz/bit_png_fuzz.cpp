// Feeds arbitrary bytes to the PNG reader, with and without the palette option.
#include <cstddef>
#include <cstdint>

#include "os/os_window.h"
#include "platform/bit/jx_bit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (os_msgbox_sink_enable(1), true);
  (void)quiet;
  for (uint32_t options = 0; options < 2; ++options) {
    PCX_BITMAP b;
    if (jx_bit_decode_png(&b, data, size, options, "fuzz.png")) {
      // Touch every byte the reader claims to have made.
      const size_t row = size_t(jx_bit_row_bytes(b.line_width, b.bits_per_pixel));
      volatile uint8_t sum = 0;
      const size_t bytes = row ? row * size_t(b.line_count) : (size_t(b.line_width) * b.bits_per_pixel + 7) / 8 * size_t(b.line_count);
      for (size_t i = 0; i < bytes; ++i) sum = uint8_t(sum + b.pixels[i]);
      if (b.palette) sum = uint8_t(sum + b.palette->colors[255][2]);
      jx_bit_free(&b);
    }
  }
  os_msgbox_sink_clear();
  return 0;
}
