// Fuzzes the subspace builder: the bytes through the WBO loader, then the
// model's starting subspace, its split and the portal count (models of more
// than 8 faces are skipped so that an input stays short).
#include <cstdint>
#include <cstdio>

#include "engine3d/gen_info.h"
#include "engine3d/gen_mem.h"
#include "engine3d/gen_spa.h"
#include "engine3d/gen_tex.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gen_set_exit_hook([](int) {});  // a bad file must never end the run
  gen_set_close_request([] {});
  gen_tex_init(300, 100);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = fopen("GEN_SPA_FUZZ.WBO", "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  gen_info_reset();
  const int32_t blocks = gen_mem_live_count();
  m3d_model model{};
  if (gen_wbo_load(&model, "GEN_SPA_FUZZ.WBO", 0) && model.meshes[0].face_count <= 8) {
    gen_space space;
    gen_spa_init(&space);
    gen_subspace start{};
    if (gen_m3d_subspace_from_model(&model, &start, &space)) {
      gen_subspace_split(&start);
      gen_subspace_free(&start);
      gen_find_portals(&space);
      // Every face of the pieces names a vertex of the space.
      for (int32_t i = 0; i < space.subspace_count; i++)
        for (int32_t k = 0; k < space.subspaces[i].face_count; k++) {
          const gen_spa_face& face = space.subspaces[i].faces[k];
          if (face.count < 3) __builtin_trap();
          for (int32_t v = 0; v < face.count; v++)
            if (face.vertex[v] >= space.vertex_count) __builtin_trap();
        }
    }
    gen_spa_free(&space);
  }
  gen_m3d_aux_free_model(&model);
  gen_tex_free_zone(-1);
  if (gen_mem_live_count() != blocks) __builtin_trap();  // everything went back
  return 0;
}
