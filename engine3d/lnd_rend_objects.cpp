// The object side of a landscape frame: collecting and sorting the objects
// that may be seen, the visibility table (one covered interval of rows per
// screen column, 16.16 fixed point) that the terrain fills nearest first and
// objects are tested against, drawing the objects with the distance fade,
// the editor cursor, and the pixel-info read-back.
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine3d/gen_info.h"
#include "engine3d/gen_m3d.h"
#include "engine3d/gen_math.h"
#include "engine3d/gen_mem.h"
#include "engine3d/gen_obj.h"
#include "engine3d/lnd_info.h"
#include "engine3d/lnd_rend_local.h"

namespace {

// Collects the objects that may be seen, tests them against the terrain's covered rows and draws
// those that remain. lnd_rend_objects_collect fills the shared sort buffer with the nearest cells
// last, and lnd_rend_objects_test_upto moves a cursor back through it as the distance grows,
// marking hidden entries. lnd_rend_objects_draw may then sort the buffer again, so the tests must
// be over by that time. Pixel info works in two steps: the terrain's depth is stored first, and
// each drawn object claims the pixels whose depth it changed.
constexpr int64_t kOne = 65536;  // one pixel in 16.16

// Low and high mean something only while used is set. A column holds a single span, so two
// separate covered spans cannot both be kept.
struct Column {
  uint8_t used;
  int64_t low, high;  // 16.16 rows, 0 at the bottom
};

// The table has a column for every pixel of the viewport's width.
std::vector<Column> g_columns;
// Zero means there is no table this frame, and the object test then reports objects as visible.
int32_t g_column_count = 0;
int64_t g_row_limit = 0;  // 16.16

int32_t g_sorted = 0;  // entries of the sort buffer filled this frame
int32_t g_cursor = -1;  // next entry of the interleaved tests

lnd_rend_frame& frame() { return *lnd_rend_get_frame(); }

void relative(const gen_obj_object& o, float out[3]) {
  const lnd_rend_frame& f = frame();
  // Subtracted in double and only then narrowed, so that a small offset between two large
  // coordinates keeps its precision.
  out[0] = float(o.x - double(f.camera[0]));
  out[1] = float(o.y - double(f.camera[1]));
  out[2] = float(o.z - double(f.camera[2]));
}

float distance2(const gen_obj_object& o) {
  float p[3];
  relative(o, p);
  return p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
}

// Makes room for one more entry; false after the report when it cannot.
bool sort_room(lnd_sort_buffer* sort) {
  if (g_sorted < sort->capacity && sort->entries) return true;
  int32_t capacity = sort->capacity;
  // Grows by the buffer's step, or by 100 entries when no step is set. An unchanged capacity is
  // how a failure shows, and the buffer's own fields are then left as they were.
  void* block = gen_mem_structure_realloc(__FILE__, __LINE__, sort->entries, &capacity,
                                          sort->capacity + (sort->step > 0 ? sort->step : 100),
                                          int32_t(sizeof(lnd_sort_entry)), "lnd_sort");
  if (capacity == sort->capacity || !block) {
    gen_fatal_error("not enough memory for more lnd_sort -> %i", g_sorted);
    return false;
  }
  sort->entries = static_cast<lnd_sort_entry*>(block);
  sort->capacity = capacity;
  return true;
}

// The squared cell distance between the object's cell and the camera's,
// one cell of each axis not counted.
float cell_key(const gen_obj_object& o) {
  const lnd_rend_frame& f = frame();
  auto axis = [&](double position, float camera) {
    int64_t d = std::llabs(int64_t(lnd_rend_cell_of(float(position), f.cell_size)) - lnd_rend_cell_of(camera, f.cell_size));
    // An object 5 cells away in x and 1 in z gets 4 * 4 + 0 = 16, and one in a neighbouring cell
    // gets 0. The lower key makes the object's test come earlier in the walk.
    if (d > 0) d--;
    return float(d);
  };
  const float ax = axis(o.x, f.camera[0]), az = axis(o.z, f.camera[2]);
  return ax * ax + az * az;
}

void unproject(lnd_pixel_info* e) {
  const lnd_rend_frame& f = frame();
  GLdouble x = 0, y = 0, z = 0;
  if (gluUnProject(double(e->x), double(e->y), double(e->depth), f.gl_modelview, f.gl_projection, f.viewport, &x, &y,
                   &z) != GL_TRUE) {
    gen_fatal_error("lnd_render: cant perform unproject!");
    return;
  }
  // The modelview matrix has no camera position in it, so the result is relative to the camera. On
  // a failure above, the old world position stays.
  e->world[0] = f.camera[0] + float(x);
  e->world[1] = f.camera[1] + float(y);
  e->world[2] = f.camera[2] + float(z);
}

// Has to run straight after the object is drawn, since any change of depth since the last reading
// is put down to that object.
void pixel_info_object(int32_t object) {
  int32_t* count = nullptr;
  lnd_pixel_info* table = lnd_pixel_info_table(&count);
  if (!table || !count) return;
  for (int32_t i = 0; i < *count && i < LND_PIXEL_INFO_SIZE; i++) {
    lnd_pixel_info& e = table[i];
    const float depth = gen_gl_read_depth(e.x, e.y);
    // Exact comparison works here because both values were read from the depth buffer; an equal
    // one means the object did not reach this pixel.
    if (depth == e.depth) continue;
    e.object = object;
    e.depth = depth;
    unproject(&e);
  }
}

}  // namespace

// ---- Visibility table ----

void lnd_visibility_init() {
  // Read here rather than from the frame record, because lnd_render calls this before it fills in
  // the viewport.
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  g_column_count = viewport[2] > 0 ? viewport[2] : 0;
  g_row_limit = int64_t(viewport[3] > 0 ? viewport[3] : 0) * kOne;
  // Resizes the table and marks each column as unused, so nothing carries over from the last
  // frame.
  g_columns.assign(size_t(g_column_count), Column{});
}

// The columns themselves stay; a count of zero is enough to make the tests skip them.
void lnd_rend_visibility_off() { g_column_count = 0; }

// Walks the triangle column by column, takes the rows between its upper and lower edge and merges
// them into the column's span. The result tells whether any column gained or nearly gained rows,
// within a tolerance of one row.
uint8_t lnd_visibility_add_triangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // A triangle without width covers no columns.
  if (x0 == x1 && x1 == x2) return 0;
  // With a point behind the camera the outline on screen is unknown, so the triangle counts as
  // visible but covers nothing.
  if (x0 < -99998 || x1 < -99998 || x2 < -99998) return 1;
  struct P {
    int64_t x, y;
  } p[3] = {{x0, y0}, {x1, y1}, {x2, y2}};
  // Ordered from left to right, so that edge a-c spans the whole width and b is where the other
  // side changes edge.
  std::sort(p, p + 3, [](const P& a, const P& b) { return a.x < b.x; });
  const P &a = p[0], &b = p[1], &c = p[2];
  if (c.x < 0 || a.x > g_column_count) return 0;
  // Rows per column in 16.16; an edge without width gets 0 instead of a division by zero.
  auto slope = [](const P& from, const P& to) { return to.x != from.x ? (to.y - from.y) * kOne / (to.x - from.x) : 0; };
  const int64_t long_slope = slope(a, c), first_slope = slope(a, b), second_slope = slope(b, c);
  const int64_t first = std::max<int64_t>(a.x, 0), last = std::min<int64_t>(c.x, int64_t(g_column_count) - 1);
  uint8_t visible = 0;
  for (int64_t x = first; x <= last; x++) {
    const int64_t along = a.y * kOne + long_slope * (x - a.x);
    // For (0,0), (10,20), (20,0) at column 5 the long edge is at row 0 and the first edge, rising
    // 2 rows a column, at row 10, so rows 0 to 10 are covered.
    const int64_t other = x < b.x ? a.y * kOne + first_slope * (x - a.x) : b.y * kOne + second_slope * (x - b.x);
    int64_t low = std::min(along, other), high = std::max(along, other);
    if (high < 0 || low > g_row_limit) continue;
    low = std::max<int64_t>(low, 0);
    high = std::min(high, g_row_limit);
    Column& e = g_columns[size_t(x)];
    // Take a column covering rows 10 to 50. A span of 40 to 70 makes it 10 to 70, 60 to 80
    // replaces it because of the gap, 5 to 30 makes it 5 to 50, and 20 to 30 changes nothing and
    // counts as hidden.
    if (!e.used) {
      e = Column{1, low, high};
      visible = 1;
    } else if (high > e.high - kOne) {
      visible = 1;
      if (high > e.high) {
        if (low > e.high + kOne) e.low = low;  // a gap: the new span starts the interval
        e.high = high;
      }
    } else if (low < e.low + kOne) {
      visible = 1;
      // A span that ends well below the covered rows counts as visible but is not recorded, as
      // joining it would claim the rows between.
      if (high > e.low - kOne) e.low = low;
    }
  }
  return visible;
}

// Puts a square around the object's screen position and looks for a column where the terrain does
// not cover it from bottom to top. Cases that cannot be judged count as visible.
uint8_t lnd_visibility_test_object(int32_t object) {
  if (gen_global_var_get(LNDVAR_OBJECTS_VISIBILITY) == 0.0) return 1;
  if (g_column_count <= 0) return 1;  // no table this frame: all visible
  const lnd_rend_frame& f = frame();
  gen_obj_object o{};
  if (!gen_obj_get(__FILE__, __LINE__, object, &o)) return 1;
  float p[3], q[3];
  relative(o, p);
  gen_matrix_transform_point(p, q, f.rotation);
  // Also keeps the divisions by q[2] below away from zero and negative depths.
  if (q[2] < f.minimum_z) return 1;
  const float half_w = float(f.viewport[2] / 2), half_h = float(f.viewport[3] / 2);
  const float sx = half_w * (q[0] * f.projection[0] / q[2] + 1.0f);
  const float sy = half_h * (q[1] * f.projection[5] / q[2] + 1.0f);
  gen_obj_type type{};
  gen_obj_get_type(o.type, &type);
  const float scale_x = o.scale_x, scale_y = o.scale_y;  // copies: the record is packed
  // For objects of the GEN_OBJ_MDL category the scales are not used as a size; a fixed radius of
  // 120 stands in.
  const float radius = type.category != GEN_OBJ_MDL ? std::max(scale_x, scale_y) : 120.0f;
  // The radius in pixels shrinks with depth: 120 units at depth 400 in a viewport 800 wide gives
  // 120 / (400 / 200) = 60.
  const float r = radius / (q[2] / (float(f.viewport[2]) / 4.0f));
  // Converting a float that does not fit the integer is undefined, so it is limited first; a NaN
  // fails the first comparison and becomes -1e6.
  auto clamp = [](float v) { return v > -1e6f ? (v < 1e6f ? v : 1e6f) : -1e6f; };
  const int64_t c0 = int64_t(clamp(sx - r)), c1 = int64_t(clamp(sx + r));
  const int64_t low = int64_t(double(clamp(sy - r)) * double(kOne)), high = int64_t(double(clamp(sy + r)) * double(kOne));
  // A square wholly to the left or right of the screen is hidden whatever the terrain covers.
  if (c1 < 0 || c0 >= g_column_count) return 0;
  const int64_t first = std::max<int64_t>(c0, 0), last = std::min<int64_t>(c1, int64_t(g_column_count) - 1);
  for (int64_t c = first; c <= last; c++) {
    const Column& e = g_columns[size_t(c)];
    // Spans are cut to the screen's rows, so a square that reaches past the top or bottom edge is
    // never fully covered and counts as visible.
    if (!e.used || e.low > low || e.high < high) return 1;
  }
  return 0;
}

// ---- Object sort ----

int lnd_sort_compare_key(const lnd_sort_entry* a, const lnd_sort_entry* b) {
  // The sign is turned round for descending order: keys 5 and 3 give 0 - 1 = -1, which puts the 5
  // first.
  return (b->key > a->key) - (b->key < a->key);
}

int lnd_sort_compare_distance(const lnd_sort_entry* a, const lnd_sort_entry* b) {
  return (b->distance > a->distance) - (b->distance < a->distance);
}

// Keeps the objects near enough to be seen, gives each a distance and a sort key, and sorts by key
// so that the lowest keys stand at the end, where the cursor starts.
void lnd_rend_objects_collect() {
  const lnd_rend_frame& f = frame();
  lnd_sort_buffer* sort = lnd_sort_get();
  g_sorted = 0;
  g_cursor = -1;
  for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next()) {
    gen_obj_object o{};
    gen_obj_get(__FILE__, __LINE__, n, &o);
    if (!o.in_use) {
      gen_fatal_error("lnd_render: trying to show an object that not longer exist %i, type %i", n, int(o.type));
      continue;
    }
    const float d2 = distance2(o);
    gen_obj_type type{};
    if (!gen_obj_get_type(o.type, &type)) continue;
    if (type.category == GEN_OBJ_MESH) {
      // Meshes have their own visibility test; the distance and behind-camera checks below are for
      // the other categories.
      if (!gen_m3d_visible(&o)) continue;
    } else {
      if (!(d2 < f.far2)) continue;
      float p[3], q[3];
      relative(o, p);
      gen_matrix_transform_point(p, q, f.rotation);
      if (!(q[2] > -2.0f * f.cell_size)) continue;  // more than two cells behind
    }
    // When the buffer cannot grow, the objects collected so far are still sorted and drawn.
    if (!sort_room(sort)) break;
    lnd_sort_entry& e = sort->entries[g_sorted++];
    const bool opaque = o.alpha == 1.0f;
    // Stored in 16 bits, so object numbers have to fit that range.
    e.object = int16_t(n);
    // Taking far2 off makes the distance negative for a translucent object inside the far
    // distance. With far2 at 40000 and d2 at 10000 it is -30000, so in descending order it comes
    // after the opaque objects, and the translucent ones still run from far to near.
    e.distance = opaque ? d2 : d2 - f.far2;
    e.visible = 1;
    if (f.sort_objects) {
      gen_obj_object level{};
      // The texture is taken from the detail level shown at this distance, since that one is going
      // to be bound.
      const gen_obj_object& shown = gen_obj_put_lod(&o, &level, d2, 0) ? level : o;
      e.key = opaque ? float(gen_obj_get_texture_number(&shown)) : e.distance;
    } else {
      e.key = cell_key(o);
    }
  }
  if (sort->entries)
    std::sort(sort->entries, sort->entries + g_sorted,
              [](const lnd_sort_entry& a, const lnd_sort_entry& b) { return lnd_sort_compare_key(&a, &b) < 0; });
  g_cursor = g_sorted - 1;
  lnd_rend_stats()->objects_collected = g_sorted;
}

// Tests the entries whose key is not above this distance, each against the terrain added so far.
// With keys 16, 4, 0 and distance 4 it tests 0 and 4 and stops at 16. The cursor does not go back,
// so distances should rise from call to call; entries not reached stay visible.
void lnd_rend_objects_test_upto(float distance) {
  lnd_sort_entry* entries = lnd_sort_get()->entries;
  while (g_cursor >= 0 && entries && !(distance < entries[g_cursor].key)) {
    entries[g_cursor].visible = lnd_visibility_test_object(entries[g_cursor].object);
    g_cursor--;
  }
}

void lnd_rend_objects_draw() {
  const lnd_rend_frame& f = frame();
  lnd_sort_entry* entries = lnd_sort_get()->entries;
  if (!entries) return;
  // Without texture sorting the keys were cell distances for the tests; drawing needs opaque
  // objects first and translucent ones from far to near.
  if (!f.sort_objects)
    std::sort(entries, entries + g_sorted,
              [](const lnd_sort_entry& a, const lnd_sort_entry& b) { return lnd_sort_compare_distance(&a, &b) < 0; });
  const bool collisions = gen_global_var_get(LNDVAR_SHOW_COLLISION) != 0.0;
  for (int32_t i = 0; i < g_sorted; i++) {
    const lnd_sort_entry& e = entries[i];
    if (!e.visible) continue;
    gen_obj_object o{};
    if (!gen_obj_get(__FILE__, __LINE__, e.object, &o)) continue;
    // Undoes the shift made when collecting, to get the real squared distance back.
    const float d2 = o.alpha != 1.0f ? e.distance + f.far2 : e.distance;
    float fade = 1.0f;
    // The fade falls below 0 beyond the far distance, so it is cut there.
    if (f.fade) fade = std::max(lnd_rend_fade(f, d2), 0.0f);
    gen_obj_object drawn{};
    // Without a detail level for this distance the object itself is drawn.
    if (!gen_obj_put_lod(&o, &drawn, d2, 1)) drawn = o;
    // The object's own factor (a figure or a particle fading) and the fog
    // fade both hold.
    drawn.alpha_factor = o.alpha_factor * fade;
    drawn.red_factor = f.object_colour[0];
    drawn.green_factor = f.object_colour[1];
    drawn.blue_factor = f.object_colour[2];
    gen_obj_draw(&drawn, f.camera[0], f.camera[1], f.camera[2], f.angle[0], f.angle[1], f.angle[2]);
    if (collisions) gen_obj_draw_collision(&o, f.camera[0], f.camera[1], f.camera[2]);
    pixel_info_object(e.object);
    lnd_rend_stats()->objects_drawn++;
  }
}

// Marks the editor's place with long lines: a vertical one at a cell corner, or in mode 1 three
// crossing lines at a free point.
void lnd_rend_editor_cursor() {
  const lnd_rend_frame& f = frame();
  const int32_t mode = int32_t(gen_global_var_get(LNDVAR_EDITOR_MODE));
  if (mode >= 2) return;
  float x, y, z;
  if (mode == 1) {
    x = float(gen_global_var_get(LNDVAR_EDITOR_CURSOR_X)) - f.camera[0];
    y = float(gen_global_var_get(LNDVAR_EDITOR_CURSOR_Y)) - f.camera[1];
    z = float(gen_global_var_get(LNDVAR_EDITOR_CURSOR_Z)) - f.camera[2];
  } else {
    const int32_t cx = int32_t(gen_global_var_get(LNDVAR_EDITOR_CELL_X));
    const int32_t cz = int32_t(gen_global_var_get(LNDVAR_EDITOR_CELL_Z));
    const lnd_map* map = f.map;
    // Width and height themselves are allowed because altitudes belong to cell corners, one more
    // than the cells in each direction. On a map 100 wide, corner (3, 2) is at 3 + 2 * 101 = 205.
    // Off the map the height is taken as 0.
    const bool on_map = cx >= 0 && cz >= 0 && cx <= map->width && cz <= map->height;
    x = float(cx) * f.cell_size - f.camera[0];
    y = (on_map ? map->altitude[cx + cz * (map->width + 1)] : 0.0f) - f.camera[1];
    z = float(cz) * f.cell_size - f.camera[2];
  }
  glDisable(GL_TEXTURE_2D);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glBegin(GL_LINES);
  glVertex3f(x, y + 10000.0f, z);
  glVertex3f(x, y - 10000.0f, z);
  if (mode == 1) {
    glVertex3f(x, y, z + 10000.0f);
    glVertex3f(x, y, z - 10000.0f);
    glColor4f(1.0f, 1.0f, 0.0f, 1.0f);
    glVertex3f(x + 10000.0f, y, z);
    glVertex3f(x - 10000.0f, y, z);
  }
  glEnd();
  glEnable(GL_TEXTURE_2D);
}

// Stores the depth before any object is drawn, as the baseline pixel_info_object compares with. A
// pixel that no object changes keeps -1 as its object and the position found here.
void lnd_rend_pixel_info_terrain() {
  int32_t* count = nullptr;
  lnd_pixel_info* table = lnd_pixel_info_table(&count);
  if (!table || !count) return;
  for (int32_t i = 0; i < *count && i < LND_PIXEL_INFO_SIZE; i++) {
    lnd_pixel_info& e = table[i];
    e.depth = gen_gl_read_depth(e.x, e.y);
    e.object = -1;
    unproject(&e);
  }
}
