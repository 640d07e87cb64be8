// A level's whole life on the headless OpenGL fixture: its definition file,
// its map and objects, then everything freed, twenty times over after a
// first level.
#include <string>

#include "engine3d/gen_gl.h"
#include "engine3d/gen_obj.h"
#include "engine3d/gen_tex.h"
#include "engine3d/lnd_map.h"
#include "engine3d/lnd_test_util.h"
#include "os/os_gl.h"
#include "tools/mkdata/mk_map.h"

namespace {

using Levels = LandGl;

struct Held {
  int32_t textures_in_use, gl_names, tracked, texture_memory, objects;
  bool operator==(const Held&) const = default;
};

Held held() {
  int32_t in_use = 0;
  for (int32_t i = 0; i < gen_tex_get_num_textures(); i++) {
    gen_texture e{};
    gen_tex_get_info(__FILE__, __LINE__, i, &e);
    in_use += e.in_use;
  }
  return Held{in_use, os_gl_texture_count(), gen_mem_live_count(), gen_gl_get_texture_memory(), gen_obj_count()};
}

TEST_F(Levels, LoadingAndFreeingALevelReturnsToTheBaseline) {
  mk::Map level = mk::map_sample(12, 8, 20.0f);
  level.objects.push_back(level.objects[0]);
  level.objects[1].type = 2;
  level.objects[1].x = 100;
  mk::write_file("LEVEL.MAP", mk::map_file(level));
  Held baseline = held();
  for (int round = 0; round < 21; round++) {
    SCOPED_TRACE(round);
    lnd_load_def("LEVEL.DEF");
    lnd_map map{};
    ASSERT_EQ(lnd_map_allocate(&map, int32_t(gen_global_var_get(LNDVAR_MAP_WIDTH)),
                               int32_t(gen_global_var_get(LNDVAR_MAP_HEIGHT)),
                               float(gen_global_var_get(LNDVAR_CELL_SIZE))),
              0);
    ASSERT_EQ(lnd_map_load(&map, "LEVEL.MAP"), 0);
    // The same numbers every time: the lowest free ones.
    EXPECT_EQ(gen_tex_seek("GRASS"), 0);
    EXPECT_EQ(lnd_get_cell_texture(&map, 0, 0), 0);
    EXPECT_EQ(lnd_get_cell_texture(&map, 1, 0), 1);
    EXPECT_EQ(gen_obj_count(), 2);
    EXPECT_GT(held().gl_names, baseline.gl_names);
    gen_obj_destroy_all();
    lnd_map_free(&map);
    lnd_free_zone(-1);
    // The texture manager keeps its mix and parameter tables at their
    // largest: the first level sets the tracked baseline.
    if (round == 0) baseline.tracked = held().tracked;
    EXPECT_EQ(held(), baseline);
  }
  // Only the file that loads itself was reported, once a round.
  std::string expected;
  for (int round = 0; round < 21; round++)
    expected += entry("The file TEXTURES.DEF is already in memory, you cant load it again in TEXTURES.DEF");
  EXPECT_EQ(errors(), expected);
}

}  // namespace
