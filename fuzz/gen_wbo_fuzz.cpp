// Fuzzes the WBO loader (and its map names), the face grouping and the M3D
// listing with the same bytes (without OpenGL: textures are only reported).
#include <cstdint>
#include <cstdio>

#include "engine3d/gen_info.h"
#include "engine3d/gen_m3d.h"
#include "engine3d/gen_tex.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gen_set_exit_hook([](int) {});  // a bad file must never end the run
  gen_set_close_request([] {});
  gen_tex_init(300, 100);
  gen_m3d_var_init(20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = fopen("GEN_WBO_FUZZ.WBO", "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  gen_info_reset();
  const int32_t slot = gen_m3d_var_load("FUZZ", "GEN_WBO_FUZZ.WBO", 0);
  if (slot >= 0) {
    gen_m3d_var s{};
    gen_m3d_var_get(slot, &s);
    // Every index the drawer follows stays inside its array.
    for (int32_t i = 0; i < s.model->mesh_count; i++) {
      const wbo_mesh& m = s.model->meshes[i];
      for (int32_t k = 0; k < m.face_count; k++)
        for (int c = 0; c < 3; c++)
          if (m.faces[k].vertex[c] >= m.vertex_count || m.faces[k].texture[c] >= m.texture_vertex_count ||
              m.faces[k].material > s.model->material_count)
            __builtin_trap();
    }
    gen_m3d_aux_group_faces(s.model);
  }
  gen_m3d_var_free_zone(-1);
  gen_tex_free_zone(-1);
  gen_m3d_load("GEN_WBO_FUZZ.WBO");
  return 0;
}
