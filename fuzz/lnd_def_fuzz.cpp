// Fuzzes the definition-file reader: the bytes as a definition file read
// after lnd_init (no OpenGL: textures are made without pictures on the card),
// everything the file made freed after each input.
#include <cstdint>
#include <cstdio>

#include "engine3d/gen_info.h"
#include "engine3d/lnd_load.h"
#include "os/os_test.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gen_set_exit_hook([](int) {});  // a bad file (a line of 10000 bytes) must never end the run
  gen_set_close_request([] {});
  os_msgbox_sink_enable(1);
  const gen_information info{1, 64, 0};
  lnd_init(&info);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = fopen("LND_DEF_FUZZ.DEF", "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  gen_info_reset();
  os_msgbox_sink_clear();
  lnd_load_def("LND_DEF_FUZZ.DEF");
  lnd_free_zone(-1);
  lnd_texture_renames_free();
  return 0;
}
