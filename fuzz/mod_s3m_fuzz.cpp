// Feeds arbitrary bytes to the S3M loader, then plays what it accepts: select,
// a bounded stretch of the song through mod_render, and back to an empty pool.
// The render is short and at a low rate (1 s of song at 4000 Hz, or 16000 Hz
// when the top bit of the format byte is set, in uneven chunks), so that an
// input costs little: the seeds (mod_s3m_fuzz_seeds.cpp) start every effect,
// loop, jump and break within that second.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sound/mod.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  static bool ready = mod_use_default_callbacks() == 0 && mod_init(16, 1, 1, 0, 0, 8, 360) == 0;
  if (!ready) abort();
  MOD_POOL* pool = mod_pool_create();
  // Two reserved header bytes the loader never reads pick the load mode, the
  // output format and its rate (0, as the writer leaves them: mode 2, 16-bit
  // stereo, 4000 Hz).
  uint8_t mode = size > 0x1F ? uint8_t((data[0x1E] + 2) % 3) : 2;
  uint8_t format = size > 0x1F ? uint8_t((data[0x1F] ^ 0x13) & 0x7F) : 0x13;
  const uint32_t rate = size > 0x1F && data[0x1F] & 0x80 ? 16000 : 4000;
  mod_module* m = mod_convert_s3m(data, uint32_t(size), mode, pool);
  if (m) {
    mod_set_slot(0, m);
    if (mod_select(0) == 0) {
      mod_reset();
      mod_set_params(MOD_FULL_VOLUME, uint16_t(rate), format, MOD_PLAY | MOD_REPEAT, 0, 0, 256, 128);
      static uint8_t buffer[4 * 1600];
      uint32_t frame = 1u << (((format & MOD_FORMAT_STEREO) ? 1 : 0) + ((format & MOD_FORMAT_16BIT) ? 1 : 0));
      for (uint32_t done = 0, chunk = 37; done < rate; done += chunk, chunk = (chunk * 5 + 11) % (rate / 10))
        mod_render(buffer, chunk * frame);
    }
    mod_free(0, pool);
  }
  if (!mod_pool_destroy(pool)) abort();  // everything given back
  return 0;
}
