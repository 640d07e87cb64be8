// Fuzzes the engine's PCX reader, its palette and the 8 to 32 conversion.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine3d/gen_bit.h"
#include "engine3d/gen_info.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gen_set_exit_hook([](int) {});  // a bad file must never end the run
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = fopen("GEN_PCX_FUZZ.PCX", "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  gen_info_reset();
  char path[] = "GEN_PCX_FUZZ.PCX";
  gen_bitmap b{};
  gen_bit_load_file(&b, path, int16_t(size ? data[0] : -1));
  if (b.data) {
    gen_bit_resize(&b, b.width * 2, b.height / 2 + 1);
    gen_bit_free(&b);
  }
  return 0;
}
