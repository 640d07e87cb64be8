// Feeds arbitrary bytes to the S3M loader, then plays what it accepts: select,
// a few seconds through mod_render, and back to an empty pool.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sound/mod.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  static bool ready = mod_use_default_callbacks() == 0 && mod_init(16, 1, 1, 0, 0, 8, 360) == 0;
  if (!ready) abort();
  MOD_POOL* pool = mod_pool_create();
  // Two reserved header bytes the loader never reads pick the load mode and
  // the output format (0, as the writer leaves them: mode 2, 16-bit stereo).
  uint8_t mode = size > 0x1F ? uint8_t((data[0x1E] + 2) % 3) : 2;
  uint8_t format = size > 0x1F ? uint8_t((data[0x1F] ^ 0x13) & 0x7F) : 0x13;
  mod_module* m = mod_convert_s3m(data, uint32_t(size), mode, pool);
  if (m) {
    mod_set_slot(0, m);
    if (mod_select(0) == 0) {
      mod_reset();
      mod_set_params(MOD_FULL_VOLUME, 22050, format, MOD_PLAY | MOD_REPEAT, 0, 0, 256, 128);
      static uint8_t buffer[4 * 2205];
      uint32_t frame = 1u << (((format & MOD_FORMAT_STEREO) ? 1 : 0) + ((format & MOD_FORMAT_16BIT) ? 1 : 0));
      for (int i = 0; i < 30; ++i) mod_render(buffer, 2205 * frame);  // 3 seconds
    }
    mod_free(0, pool);
  }
  if (!mod_pool_destroy(pool)) abort();  // everything given back
  return 0;
}
