// Fuzzes the map file reader: the bytes as a map file loaded into an
// allocated 12 x 8 map with a few textures and object types defined, then
// heights asked over the whole map and the map saved again.
#include <cstdint>
#include <cstdio>

#include "engine3d/gen_info.h"
#include "engine3d/gen_obj.h"
#include "engine3d/gen_tex.h"
#include "engine3d/lnd_info.h"
#include "engine3d/lnd_load.h"
#include "engine3d/lnd_map.h"
#include "os/os_test.h"

namespace {
lnd_map g_map;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gen_set_exit_hook([](int) {});  // a bad file must never end the run
  gen_set_close_request([] {});
  os_msgbox_sink_enable(1);  // the size warning's box
  const gen_information info{1, 64, 0};
  lnd_init(&info);
  for (const char* name : {"T0", "T1", "T2", "T3", "T4", "GRASS", "ROCK"}) gen_tex_create_var(name, 0);
  for (int32_t type = 0; type < 4; type++) gen_obj_init_type(type, 0);
  if (lnd_map_allocate(&g_map, 12, 8, 20.0f)) __builtin_trap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = fopen("LND_MAP_FUZZ.MAP", "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  gen_info_reset();
  os_msgbox_sink_clear();
  lnd_map_load(&g_map, "LND_MAP_FUZZ.MAP");
  // Every cell holds a texture of the table or none.
  for (int32_t z = 0; z < g_map.height; z++)
    for (int32_t x = 0; x < g_map.width; x++) {
      const int16_t t = lnd_get_cell_texture(&g_map, x, z);
      if (t < -1 || t >= LND_MAP_TEXTURES) __builtin_trap();
    }
  volatile float sum = 0;
  for (float z = 0.5f; z < 160; z += 7.25f)
    for (float x = 0.5f; x < 240; x += 7.25f) sum = sum + LND_GET_HEIGHT(&g_map, x, z);
  lnd_map_save(&g_map, "LND_MAP_FUZZ_SAVED.MAP");
  gen_obj_destroy_all();
  return 0;
}
