// Fuzzes the engine's BMP reader (and the conversions after it) with any bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine3d/gen_bit.h"
#include "engine3d/gen_info.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gen_set_exit_hook([](int) {});  // a bad file must never end the run
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = fopen("GEN_BMP_FUZZ.BMP", "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  gen_info_reset();
  char path[] = "GEN_BMP_FUZZ.BMP";
  gen_bitmap b{};
  gen_bit_load_file(&b, path, -1);
  if (b.data) {
    gen_bit_resize(&b, b.width / 3 + 1, b.height * 2);
    gen_bit_flip(&b);
    gen_bit_bmp_save(&b, "OUT.BMP");
  }
  gen_bit_free(&b);
  return 0;
}
