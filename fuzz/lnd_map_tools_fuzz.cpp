// Fuzzes the map tools: the bytes as the height field and as the object
// picture of an allocated 12 x 8 map with a few object types defined, then
// the smoothing and the three lightings over the altitudes they gave.
#include <cstdint>
#include <cstdio>

#include "engine3d/gen_info.h"
#include "engine3d/gen_obj.h"
#include "engine3d/lnd_load.h"
#include "engine3d/lnd_map.h"
#include "fuzz/io_fuzz_util.h"

namespace {
lnd_map g_map;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gen_set_exit_hook([](int) {});  // a bad file must never end the run
  gen_set_close_request([] {});
  const gen_information info{1, 64, 0};
  lnd_init(&info);
  for (int32_t type = 0; type < 4; type++) gen_obj_init_type(type, 0);
  gen_obj_type t{};
  gen_obj_get_type(2, &t);
  t.category = GEN_OBJ_CROSSED_QUADS;
  t.scale_y = 3.0f;
  gen_obj_set_type(2, &t);
  if (lnd_map_allocate(&g_map, 12, 8, 20.0f)) __builtin_trap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Pictures of more than 64 x 64 pixels add nothing but time (an object a pixel).
  if (size >= 12) {
    const int32_t w = int32_t(data[8] | data[9] << 8) - int32_t(data[4] | data[5] << 8) + 1;
    const int32_t h = int32_t(data[10] | data[11] << 8) - int32_t(data[6] | data[7] << 8) + 1;
    if (int64_t(w) * h > 64 * 64) return 0;
  }
  FILE* f = fopen("LND_MAP_TOOLS_FUZZ.PCX", "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  gen_info_reset();
  if (lnd_map_load_heightfield(&g_map, "LND_MAP_TOOLS_FUZZ.PCX") == 0) {
    lnd_map_scale_altitudes(&g_map, 0.5f);
    lnd_map_average_altitudes(&g_map);
    const float a = size > 0 ? float(data[size - 1]) * 0.025f - 3.2f : 0.5f;
    lnd_map_light_from_slope(&g_map);
    lnd_map_light_from_angle(&g_map, a, 1.0f - a);
    lnd_map_light_from_rays(&g_map, a, 2.0f * a);
    lnd_light_average_all(&g_map, int32_t(size % 7) - 3);
  }
  lnd_objects_load_from_file(&g_map, "LND_MAP_TOOLS_FUZZ.PCX");
  // Every light stays within 0..1 of the tools' making.
  for (int32_t z = 0; z <= g_map.height; z++)
    for (int32_t x = 0; x <= g_map.width; x++) {
      lnd_light l{};
      lnd_get_light(&g_map, x, z, &l);
      if (!(l.red >= 0.0f && l.red <= 1.0f)) __builtin_trap();
    }
  gen_obj_destroy_all();
  // Every object of a type not defined is a fatal-error entry: after the
  // first inputs they go to a sink, not to a file opened for each.
  io_fuzz::error_log_closed();
  return 0;
}
