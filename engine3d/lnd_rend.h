// lnd_rend: the landscape renderer. lnd_render draws one frame of a map:
// holes, skybox, background, sky, the terrain walked from the camera's cell
// outwards, the objects and the water, with the fog colour as the clear
// colour and the distance fade as vertex alpha.
//
// Everything it reads comes from the engine variables and switches, the
// texture table, the object pool and the tables lnd_init made (walk order,
// object sort buffer, pixel info). It fills the frame record (lnd_frame) with
// this frame's matrix copies, planes, camera and viewport halves, counts the
// triangles drawn, and at the end keeps that view as the last frame's for
// lnd_project_point. Opaque terrain goes into the polygon lists, one per
// OpenGL texture name, so each texture is bound once when the terrain is
// sorted by texture. The visibility table (one covered interval of rows per
// screen column, sized from the viewport) hides objects behind terrain drawn
// nearer. Every report is an engine fatal error (gen_info); a texture mix as
// sky or background, or a mix inside a mix, ends the frame half drawn. The
// fourth game's build walks 61 x 61 cells and draws every triangle at once,
// without detail textures or fog hint. Main thread only, with the OpenGL
// device up.
#pragma once
#include <cstdint>

#include "engine3d/lnd_load.h"
#include "engine3d/lnd_map.h"

void lnd_render(const lnd_map* map);

// ---- Visibility table ----

// Columns = viewport width, rows = viewport height; clears every column.
void lnd_visibility_init();
// Rasterises a screen triangle (pixels, row 0 at the bottom; x below -99998
// marks a point behind the camera) into the table: 1 when it covers rows no
// triangle covered before in some column, else 0.
uint8_t lnd_visibility_add_triangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// 1 when the object's screen square is not wholly inside covered rows (or
// LNDVAR_OBJECTS_VISIBILITY is 0), 0 when terrain hides it.
uint8_t lnd_visibility_test_object(int32_t object);

// ---- Object sort ----

// Descending keys / descending distances; equal values compare 0.
int lnd_sort_compare_key(const lnd_sort_entry* a, const lnd_sort_entry* b);
int lnd_sort_compare_distance(const lnd_sort_entry* a, const lnd_sort_entry* b);

// ---- What the last frame did (for tests and the benchmark) ----

struct lnd_render_stats {
  int32_t walk_entries;    // walk-order entries taken
  int32_t circle_skips;    // entries outside the circle of the view distance
  int32_t cells;           // cells that went on to triangles
  int32_t terrain_triangles;  // drawn or put in a list
  int32_t water_triangles;
  int32_t objects_collected;
  int32_t objects_drawn;
};
const lnd_render_stats* lnd_render_get_stats();
