// Feeds arbitrary bytes to the TGA reader.
#include "fuzz/bit_fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz_bit_decoder(jx_bit_decode_tga, "fuzz.tga", data, size);
}
