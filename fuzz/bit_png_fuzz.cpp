// Feeds arbitrary bytes to the PNG reader.
#include "fuzz/bit_fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz_bit_decoder(jx_bit_decode_png, "fuzz.png", data, size);
}
