// Frames per second of the landscape renderer against an empty frame (clear
// and swap) of the same OpenGL context, measured in one run at 640 x 480
// (goal: the landscape at least half the empty frame's rate).
//
// The landscape is built here: a 64 x 64 map of rolling hills with four
// textures, a lake, and 60 sprite objects, seen from above one edge with the
// default view distance, sorted terrain, detail off, distance fade on.
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "bench/gl_bench_util.h"
#include "engine3d/gen_bit.h"
#include "engine3d/gen_gl.h"
#include "engine3d/gen_info.h"
#include "engine3d/gen_obj.h"
#include "engine3d/gen_tex.h"
#include "engine3d/lnd_info.h"
#include "engine3d/lnd_load.h"
#include "engine3d/lnd_map.h"
#include "engine3d/lnd_rend.h"
#include "platform/dsp/jx_dsp.h"
#include "platform/io/jx_io.h"

namespace {

// main starts the display, fills one map through build_level, then times two frame routines with
// the same fps helper: the landscape with a buffer swap, and a bare clear with a buffer swap. The
// swap is in both, so its cost weighs on both rates and the ratio shows what drawing the landscape
// adds. The level is built from fixed formulas without random numbers, so runs are comparable. The
// ratio is only printed and does not affect the exit code.
constexpr int kWidth = 640, kHeight = 480, kSide = 64, kFrames = 60;

// Global because the display keeps pointers into it until jx_dsp_deinit.
gl_bench::Display g_display;

int32_t texture(const char* name, uint32_t rgb) {
  gen_bitmap b{};
  gen_bit_create(&b, 64, 64, 32);
  for (int i = 0; i < 64 * 64; i++) {
    // Scatters shades of 0 to 31 over the texels, scaling the colour by 224/256 to 255/256. Texel
    // 1 gives 7919 >> 3 = 989, and 989 & 31 = 29, so a green of 160 becomes 160 * 253 / 256 = 158.
    const int shade = ((i * 7919) >> 3) & 31;
    uint8_t* p = &b.data[4 * i];
    p[0] = uint8_t(((rgb >> 16) & 255) * (224 + shade) / 256);
    p[1] = uint8_t(((rgb >> 8) & 255) * (224 + shade) / 256);
    p[2] = uint8_t((rgb & 255) * (224 + shade) / 256);
    p[3] = 255;
  }
  const int32_t n = gen_tex_create_from_bitmap(name, &b, 0);
  gen_bit_free(&b);
  return n;
}

// Textures come first because cells and the sprite type refer to them by number, and altitudes
// come before the objects, whose heights are read from the map.
void build_level(lnd_map* map) {
  const int32_t textures[4] = {texture("GRASS", 0x40A040), texture("ROCK", 0x909090), texture("SAND", 0xD0C080),
                               texture("MUD", 0x705030)};
  texture("WATER", 0x2050D0);
  const int32_t tree = texture("TREE", 0x206020);
  lnd_map_allocate(map, kSide, kSide, 20.0f);
  // Altitude and light belong to cell corners, hence 65 x 65 points for 64 x 64 cells.
  for (int z = 0; z <= kSide; z++)
    for (int x = 0; x <= kSide; x++) {
      // Heights run from about -20 to 40, so the hollows below the water altitude of 0 form the
      // lake.
      const float h = 30.0f * sinf(float(x) * 0.3f) * cosf(float(z) * 0.25f) + 10.0f;
      lnd_set_altitude(map, x, z, h);
      const float l = 0.7f + 0.3f * sinf(float(x + z) * 0.2f);
      const lnd_light light{l, l, l};
      lnd_set_light(map, x, z, &light);
    }
  for (int z = 0; z < kSide; z++)
    for (int x = 0; x < kSide; x++) {
      // Patches of 3 x 5 cells cycle through the four textures: cell (7, 11) gives 2 + 2 = 4, and
      // 4 % 4 = 0, the grass.
      lnd_set_cell_texture(map, x, z, int16_t(textures[(x / 3 + z / 5) % 4]));
      lnd_set_cell_rotation(map, x, z, uint8_t((x + z) & 3));
    }
  gen_global_var_set(LNDVAR_WATER_TEXTURE_NUMBER, gen_tex_seek("WATER"));
  gen_global_var_set(LNDVAR_WATER_ALTITUDE, 0.0);
  gen_obj_init_type(1, 0);
  gen_obj_type t{};
  // Reads the type's current values first, so that fields not set below keep them.
  gen_obj_get_type(1, &t);
  t.category = GEN_OBJ_SPRITE;
  t.var = tree;
  t.scale_x = t.scale_y = t.scale_z = 8.0f;
  t.alpha = 1.0f;
  gen_obj_set_type(1, &t);
  for (int i = 0; i < 60; i++) {
    // Places each object at a cell centre; 20 must match the cell size given to lnd_map_allocate.
    // Object 2 lands in cell (10, 42), at x = 210, z = 850. As 37 and 53 are odd, no column or row
    // of the 64 repeats within 60 objects.
    const float x = float((i * 37) % kSide) * 20.0f + 10.0f, z = float((i * 53) % kSide) * 20.0f + 10.0f;
    gen_obj_create(__FILE__, __LINE__, 1, x, lnd_get_height(__FILE__, __LINE__, map, x, z) + 8.0f, z);
  }
  // Half way along x (640 of 1280) and 10 units inside the far z edge.
  gen_global_var_set(LNDVAR_CAMERA_X, kSide * 10.0);
  gen_global_var_set(LNDVAR_CAMERA_Y, 80.0);
  gen_global_var_set(LNDVAR_CAMERA_Z, kSide * 20.0 - 10.0);
  gen_global_var_set(LNDVAR_CAMERA_ANGLE_X, 0.25);
  gen_global_var_set(LNDVAR_FOG_RED, 0.6);
  gen_global_var_set(LNDVAR_FOG_GREEN, 0.7);
  gen_global_var_set(LNDVAR_FOG_BLUE, 0.9);
  gen_enable(2);
}

template <typename F>
double fps(F frame) {
  return gl_bench::fps(kFrames, frame);
}

}  // namespace

int main() {
  JX_IO_INIT io{0, nullptr, "bench_settings.ini"};
  jx_io_init(&io);
  if (!gl_bench::start_display(g_display, "JXRENDERBENCH", "render bench", kWidth, kHeight)) {
    fprintf(stderr, "render_bench: no OpenGL display\n");
    return 1;
  }
  glViewport(0, 0, kWidth, kHeight);
  const gen_information info{1, 64, 0};
  lnd_init(&info);
  lnd_map map{};
  build_level(&map);
  const double landscape = fps([&] {
    lnd_render(&map);
    gen_gl_swap_buffers();
  });
  // Copied at once, so the printed counts are those of the last landscape frame.
  const lnd_render_stats stats = *lnd_render_get_stats();
  const double empty = fps([] {
    glClearColor(0.6f, 0.7f, 0.9f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gen_gl_swap_buffers();
  });
  printf("landscape %d x %d at %d x %d: %d cells, %d terrain and %d water triangles, %d objects\n", kSide, kSide,
         kWidth, kHeight, stats.cells, stats.terrain_triangles, stats.water_triangles, stats.objects_drawn);
  printf("landscape frame: %.1f frames per second\n", landscape);
  printf("empty frame (reference): %.1f frames per second\n", empty);
  // Teardown runs in the reverse order of the setup: map, landscape engine, display, then
  // settings.
  lnd_map_free(&map);
  lnd_end();
  jx_dsp_deinit();
  jx_io_deinit();
  printf("ratio %.3f (goal at least 0.5)\n", landscape / empty);
  return 0;
}
