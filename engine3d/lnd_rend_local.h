// The landscape renderer's frame values, shared by its three sources.
#pragma once
#include <cstdint>

#include "engine3d/gen_gl.h"
#include "engine3d/gen_tex.h"
#include "engine3d/lnd_map.h"
#include "engine3d/lnd_rend.h"

struct lnd_rend_frame {
  const lnd_map* map;
  float cell_size;
  int32_t view;  // cells, 1..50
  float far_distance, far2;
  float fog_start2;
  float fade_factor;  // 0 when the fog starts at or beyond the far distance
  float detail_start, detail_factor;
  float camera[3];
  float angle[3];
  int32_t camera_cell_x, camera_cell_z;
  int32_t viewport[4];
  float half_width, half_height;
  float terrain_colour[3], object_colour[3];
  float minimum_z;
  // Water: the entry drawn (a mix's first layer), its altitude and waves.
  bool water;
  gen_texture water_entry;
  float water_altitude, water_relative;
  float wave_amplitude, wave_phase, water_alpha;
  float clouds, clouds_value, clouds_intensity;
  // Matrix copies (row layout, row 2 negated) and the OpenGL originals.
  float rotation[16], projection[16];
  double gl_modelview[16], gl_projection[16];
  bool bilinear;
  int32_t detail_mode;
  bool sort_objects, sort_terrain;
  bool terrain_visibility, object_visibility;
  bool fade;    // engine switch 2
  bool editor;  // engine switch 3
  bool lists;   // polygon lists (the main build)
  bool stop;    // an error that ends the frame
};

lnd_rend_frame* lnd_rend_get_frame();
lnd_render_stats* lnd_rend_stats();

// Distance fade of a squared distance: 1 up to the fog start, then down to 0
// at the far distance (below 0 beyond it); 1 everywhere without a fade range.
inline float lnd_rend_fade(const lnd_rend_frame& f, float d2) {
  return f.fade_factor > 0.0f && d2 > f.fog_start2 ? 1.0f - (d2 - f.fog_start2) * f.fade_factor : 1.0f;
}

// A float screen coordinate cut to an integer, clamped first so that far
// off-screen points stay well inside int32 and apart from the behind mark.
inline int32_t lnd_rend_screen_int(float v) {
  if (!(v > -60000.0f)) return -60000;
  if (v > 60000.0f) return 60000;
  return int32_t(v);
}

// The cell of a coordinate, cut toward zero (clamped far outside any map).
inline int32_t lnd_rend_cell_of(float coordinate, float cell_size) {
  const float c = coordinate / cell_size;
  if (!(c > -1e6f)) return -1000000;
  return c > 1e6f ? 1000000 : int32_t(c);
}

// Binds a texture through the bind cache and sets its filter.
void lnd_rend_bind(int32_t gl_name, uint8_t key);
// The texture's entry; false (nothing reported) for a number outside the table.
bool lnd_rend_texture(int32_t number, gen_texture* out);

// Terrain (lnd_rend_terrain.cpp).
void lnd_rend_terrain_walk();
void lnd_rend_terrain_lists();
void lnd_rend_water_lists();

// Objects (lnd_rend_objects.cpp).
void lnd_rend_objects_collect();
// The interleaved visibility tests for a walk entry at this squared distance.
void lnd_rend_objects_test_upto(float distance);
void lnd_rend_objects_draw();
void lnd_rend_editor_cursor();
void lnd_rend_pixel_info_terrain();
void lnd_rend_visibility_off();
