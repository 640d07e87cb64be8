// Feeds arbitrary bytes to the FLI/FLC player: open from memory, decode a
// few loops of frames, copy the frame into a bitmap.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/flic/jx_flic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 128 || size > (1 << 20)) return 0;
  // Frames of up to a few megapixels keep each run short; the player itself
  // takes any size up to 32767 x 32767.
  uint32_t w = data[8] | data[9] << 8, h = data[10] | data[11] << 8;
  if (uint64_t(w) * h > (1u << 22)) return 0;
  JX_FLIC flic;
  if (!jx_flic_open_memory(&flic, data, int32_t(size), "fuzz.flc")) return 0;
  int frames = flic.frame_count > 0 ? flic.frame_count : 1;
  for (int i = 0; i < 2 * frames + 2 && i < 64; ++i) jx_flic_next_frame(&flic, 1);
  uint8_t pixels[7 * 5];
  PCX_BITMAP b;
  memset(&b, 0, sizeof b);
  b.width = b.line_width = 7;
  b.height = b.line_count = 5;
  b.bits_per_pixel = 8;
  b.pixels = pixels;
  jx_flic_to_bitmap(&flic, &b, 2);
  jx_flic_to_bitmap(&flic, &b, 1);
  jx_flic_close(&flic);
  return 0;
}
