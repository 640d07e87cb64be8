// Fuzzes the MDL loader, the model preparation and the frame selection
// (without OpenGL: the skins' textures are only reported).
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "engine3d/gen_bit.h"
#include "engine3d/gen_info.h"
#include "engine3d/gen_mdl.h"
#include "engine3d/gen_tex.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gen_set_exit_hook([](int) {});  // a bad file must never end the run
  gen_set_close_request([] {});
  gen_tex_init(300, 100);
  gen_mdl_init(50);
  // A grey palette, so that each load does not report a missing one.
  uint8_t planes[768];
  for (int i = 0; i < 768; i++) planes[i] = uint8_t(i);
  gen_bitmap b{};
  gen_bit_create(&b, 2, 2, 8);
  gen_bit_pcx_save(&b, planes, "GEN_MDL_FUZZ.PCX");
  gen_bit_free(&b);
  gen_mdl_load_palette("GEN_MDL_FUZZ.PCX");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = fopen("GEN_MDL_FUZZ.MDL", "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  gen_info_reset();
  gen_mdl_set_transparent_color(int16_t(size ? data[0] : -1));
  const int32_t slot = gen_mdl_load("FUZZ", "GEN_MDL_FUZZ.MDL", 0);
  if (slot >= 0) {
    const gen_mdl_model* m = gen_mdl_get(slot)->model;
    for (int32_t a = -1; a <= m->animation_count; a++)
      for (float phase : {-0.5f, 0.0f, 0.49f, 0.999f, 7.25f}) {
        int32_t current = 0, next = 0;
        float fraction = 0;
        if (!gen_mdl_select_frames(m, a, phase, &current, &next, &fraction)) continue;
        // Every frame the drawer may reach is a frame of the model.
        if (current < 0 || current >= m->frame_count || next < 0 || next >= m->frame_count) __builtin_trap();
      }
    for (int32_t i = 0; i < m->vertex_count; i++)
      if (m->aux[i].canonical < 0 || m->aux[i].canonical > i) __builtin_trap();
  }
  gen_mdl_free_zone(-1);
  return 0;
}
