// The world renderer: a painter's algorithm over the cells, from the farthest
// depth row to the camera's, each row from its outer columns toward the
// camera's column; per cell its far wall, faces, objects and side and near
// walls. Floating point once per cell, the pixels in the rasterisers.
#include <algorithm>
#include <utility>

#include "tileworld/tw_render.h"
#include "tileworld/tw_render_local.h"

using namespace tw_render;

namespace {

constexpr double kNear = 5.0;  // the near plane

// What every cell of a frame shares.
struct Frame {
  double x, y, z;  // the camera
  double s;        // cell size
  int64_t camera_row;
  double center_x, horizon, scale_x, scale_y;
  double floor_v, wall_u;  // '@d' - 1.15 and '@e' - 1.15
  double far_wall_u;       // '@e' - 1.05
  double wall_height;      // '@f'
};

// Corner heights of a face relative to the camera: near-left, far-left,
// near-right, far-right.
struct Face {
  double nl, fl, nr, fr;
};
// Their screen rows.
struct Rows {
  int32_t nl, fl, nr, fr;
};

// One cell of the row being drawn, its geometry on the screen.
struct Cell {
  World_Cell c;
  const Tile_Def* tile;  // null: tile 0 or undefined
  double x_left, x_right;
  double far, near;
  bool clipped;
  int32_t x_ln, x_lf, x_rn, x_rf;
  Face up, down;        // heights (near corners moved to the near plane when clipped)
  Rows up_row, down_row;
  int32_t h_near, h_far;  // projected height of one wall bitmap
  double floor_v, wall_u;
  uint8_t perspective;
  const uint8_t* map;
};

const Tile_Def* tile_of(const World_Cell& c) {
  return c.tile > 0 && c.tile < TW_TILES && tiles[c.tile].defined ? &tiles[c.tile] : nullptr;
}

const World_Cell* neighbour(int64_t row, int64_t column) {
  return tw_cell(int32_t(clamp<int64_t>(row, -1, INT32_MAX)), int32_t(clamp<int64_t>(column, -1, INT32_MAX)));
}

// True when a neighbour's tile exists and names an up-face bitmap.
bool solid(const World_Cell* n) {
  const Tile_Def* t = n ? tile_of(*n) : nullptr;
  return t && t->up != -1;
}

// The bitmap's pixels in the tile buffer, null for none.
const Bitmap_Entry* bitmap(int16_t n) { return n >= 0 && n < bitmap_count ? &bitmap_index[n] : nullptr; }

// The colour map of a shade and colour block at depth row k.
const uint8_t* depth_map(uint8_t shade, uint8_t block, int64_t k) {
  int64_t s = shade;
  if (k > tw_shading.start) s = int64_t(fixed_int(s - (k - tw_shading.start) * tw_shading.step));
  return shading_map(block < 15 ? block : 15, int32_t(clamp<int64_t>(s, 0, 15)));
}

int32_t row_of(const Frame& f, double height, double depth) {
  return screen_int(f.horizon - f.scale_y * height / depth);
}
int32_t column_of(const Frame& f, double x, double depth) { return screen_int(f.center_x + f.scale_x * x / depth); }

void wall(const Cell& c, int16_t n, int32_t top_first, int32_t top_last, int32_t bottom_first, int32_t bottom_last,
          int32_t first, int32_t last, double depth_first, double depth_last, double u_first, double u_last,
          int32_t height_first, int32_t height_last, int16_t stretch) {
  const Bitmap_Entry* b = bitmap(n);
  if (!b) return;
  draw_wall_face(top_first, top_last, bottom_first, bottom_last, first, last, depth_first, depth_last,
                 int32_t(fixed_int(u_first * 65536)), int32_t(fixed_int(u_last * 65536)), height_first, height_last,
                 tile_buffer + b->offset, c.perspective, b->transparent, b->blend, b->bottom, c.map, uint8_t(stretch != 0));
}

// A face level across x: a floor trapezoid from its near edge to its far edge.
void level_face(const Cell& c, int16_t n, const Rows& row) {
  const Bitmap_Entry* b = bitmap(n);
  if (!b) return;
  draw_floor_face(c.x_ln, c.x_lf, c.x_rn, c.x_rf, row.nl, row.fl, screen_int(c.near * 256), screen_int(c.far * 256),
                  int32_t(fixed_int(c.floor_v * 65536)), 0, tile_buffer + b->offset, c.perspective, c.map);
}

// Whether the near-left corner lies below the line from the far-left to the
// near-right corner (a face seen from above); the comparison turns over when
// the near-right corner projects left of the far-left one.
// Below the line: +1; above it: -1; on it: 0.
int side_of_diagonal(const Cell& c, const Rows& row) {
  const double nl = row.nl;
  if (c.x_rn == c.x_lf) {
    const double s = row.fl < row.nr ? -9999.0 : 9999.0;
    return nl > s ? 1 : nl < s ? -1 : 0;
  }
  const double s = double(int64_t(row.nr) - row.fl) / double(int64_t(c.x_rn) - c.x_lf) *
                       double(int64_t(c.x_ln) - c.x_lf) + row.fl;
  const int side = nl > s ? 1 : nl < s ? -1 : 0;
  return c.x_rn > c.x_lf ? side : -side;
}

// A face sloped across x: a polygon of its four corners.
void sloped_face(const Cell& c, int16_t n, const Rows& row) {
  const Bitmap_Entry* b = bitmap(n);
  if (!b || !cua) return;
  const int32_t d = tw_settings.floor_size * 256 - 64, v = int32_t(fixed_int(256 * c.floor_v - 64));
  cua->count = 4;
  cua->vertex[0] = {c.x_ln, row.nl, 64, v};
  cua->vertex[1] = {c.x_lf, row.fl, 64, 64};
  cua->vertex[2] = {c.x_rf, row.fr, d, 64};
  cua->vertex[3] = {c.x_rn, row.nr, d, v};
  draw_polygon(cua, tile_buffer + b->offset, c.map);
}

// A face's height at depth z inside the cell, along its far-left to
// near-left edge.
double height_at(double far_left, double near_left, double z, double s) {
  const int64_t place = int64_t(fixed_int(z)) % int64_t(s);
  return far_left + place * (near_left - far_left) / s;
}

void draw_objects(const Frame& f, const Cell& c, Cell_Objects& list) {
  const int count = list.count < int(TW_CELL_LIST) ? list.count : int(TW_CELL_LIST);
  auto z_of = [](int16_t n) { return n > 0 && n < TW_OBJECTS ? double(objects[n].z) : 0.0; };
  // Farthest first; the sort restarts after every swap, so equal z keep their order.
  for (int i = 0; i + 1 < count;)
    if (z_of(list.object[i]) > z_of(list.object[i + 1])) {
      const int16_t n = list.object[i];
      list.object[i] = list.object[i + 1];
      list.object[i + 1] = n;
      i = 0;
    } else {
      i++;
    }
  const World_Cell& w = c.c;
  const double up_low = std::min({w.up_near_left, w.up_far_left, w.up_near_right, w.up_far_right});
  const double down_high = std::max({w.down_near_left, w.down_far_left, w.down_near_right, w.down_far_right});
  for (int i = 0; i < count; i++) {
    const int16_t n = list.object[i];
    if (n <= 0 || n >= TW_OBJECTS) continue;
    const World_Object o = objects[n];
    const double d = f.z - o.z;
    if (!(d >= kNear)) continue;
    const double l = screen_int(f.center_x + f.scale_x * c.x_left / d);
    const double r = screen_int(f.center_x + f.scale_x * c.x_right / d);
    double left = l - 1, right = r + 1;
    if (o.blend) {
      left = l > f.center_x ? l + 2 : l - 1;
      right = f.center_x >= r ? r - 2 : r + 1;
    }
    double top = 999, bottom = -999;
    if (c.tile && c.tile->right != -1) {
      if (up_low > o.y + o.height) {  // under the block
        top = down_high - f.y;
        if (w.down_near_left == w.down_near_right && w.down_near_left != w.down_far_left)
          top = height_at(w.down_far_left, w.down_near_left, o.z, f.s) - f.y;
      } else {  // on or above it
        bottom = up_low - f.y;
        if (w.up_near_left == w.up_near_right && w.up_near_left != w.up_far_left)
          bottom = height_at(w.up_far_left, w.up_near_left, o.z, f.s) - f.y;
      }
    }
    const uint8_t* map = nullptr;
    if (tw_shading.objects)
      map = depth_map(o.shade, o.color_block, f.camera_row - int64_t(fixed_int(o.z / f.s)));
    draw_object_sprite(n, f.x, f.y, f.z, left, right, top, bottom, map);
  }
}

void draw_cell(const Frame& f, int64_t row, int64_t column, int64_t k, double far, double near) {
  const int64_t index = row * world_columns + column;
  Cell c;
  c.c = world[index];
  c.tile = tile_of(c.c);
  Cell_Objects& list = tiles_obj[index];
  if (!c.tile && list.count == 0) return;
  const World_Cell& w = c.c;
  c.x_left = f.s * double(column) - f.x;
  c.x_right = f.s * double(column + 1) - f.x;
  c.up = {w.up_near_left - f.y, w.up_far_left - f.y, w.up_near_right - f.y, w.up_far_right - f.y};
  c.down = {w.down_near_left - f.y, w.down_far_left - f.y, w.down_near_right - f.y, w.down_far_right - f.y};
  c.floor_v = f.floor_v;
  c.wall_u = f.wall_u;
  c.far = far;
  c.near = near;
  c.clipped = near < kNear;
  if (c.clipped) {
    const double t = (far - kNear) / (far - near);
    c.floor_v *= t;
    c.wall_u *= t;
    for (Face* face : {&c.up, &c.down}) {
      face->nl = face->fl + t * (face->nl - face->fl);
      face->nr = face->fr + t * (face->nr - face->fr);
    }
    c.near = kNear;
  }
  c.x_ln = column_of(f, c.x_left, c.near);
  c.x_lf = column_of(f, c.x_left, c.far);
  c.x_rn = column_of(f, c.x_right, c.near);
  c.x_rf = column_of(f, c.x_right, c.far);
  for (auto [face, rows] : {std::pair{&c.up, &c.up_row}, std::pair{&c.down, &c.down_row}})
    *rows = {row_of(f, face->nl, c.near), row_of(f, face->fl, c.far), row_of(f, face->nr, c.near),
             row_of(f, face->fr, c.far)};
  c.h_near = screen_int(f.wall_height * f.scale_y / c.near);
  c.h_far = screen_int(f.wall_height * f.scale_y / c.far);
  c.perspective = tw_settings.perspective > c.near;
  c.map = tw_shading.cells ? depth_map(w.shade, w.color_block, k) : nullptr;

  const Tile_Def* t = c.tile;
  if (t) {
    const Rows &u = c.up_row, &d = c.down_row;
    wall(c, t->far_wall, u.fl, u.fr, d.fl, d.fr, c.x_lf, c.x_rf, c.far, c.far, 0, f.far_wall_u, c.h_far, c.h_far,
         t->stretch_far);
    if (w.up_near_left == w.up_near_right && u.fl < u.nl) level_face(c, t->up, u);
    if (w.down_near_left == w.down_near_right && d.nl < d.fl) level_face(c, t->down, d);
    if (w.up_near_left != w.up_near_right && side_of_diagonal(c, u) > 0) sloped_face(c, t->up, u);
    if (w.down_near_left != w.down_near_right && side_of_diagonal(c, d) < 0) sloped_face(c, t->down, d);
  }
  draw_objects(f, c, list);
  if (!t) return;
  const Rows &u = c.up_row, &d = c.down_row;
  const bool open = t->up == -1 || t->down == -1;
  if (c.x_lf < c.x_ln || open) {
    const World_Cell* n = column > 0 ? neighbour(row, column - 1) : nullptr;
    const bool covered = solid(n) && n->up_near_right >= w.up_near_left && n->up_far_right >= w.up_far_left &&
                         n->down_near_right <= w.down_near_left && n->down_far_right <= w.down_far_left;
    if (!covered)
      wall(c, t->left, u.fl, u.nl, d.fl, d.nl, c.x_lf, c.x_ln, c.far, c.near, 0, c.wall_u, c.h_far, c.h_near,
           t->stretch_left);
  }
  if (c.x_rn < c.x_rf || open) {
    const World_Cell* n = neighbour(row, column + 1);
    const bool covered = solid(n) && n->up_near_left >= w.up_near_right && n->up_far_left >= w.up_far_right &&
                         n->down_near_left <= w.down_near_right && n->down_far_left <= w.down_far_right;
    if (!covered)
      wall(c, t->right, u.nr, u.fr, d.nr, d.fr, c.x_rn, c.x_rf, c.near, c.far, c.wall_u, 0, c.h_near, c.h_far,
           t->stretch_right);
  }
  if (!c.clipped) {
    const World_Cell* n = neighbour(row + 1, column);
    const bool covered = solid(n) && n->up_far_left >= w.up_near_left && n->up_far_right >= w.up_near_right &&
                         n->down_far_left <= w.down_near_left && n->down_far_right <= w.down_near_right;
    if (!covered)
      wall(c, t->near_wall, u.nl, u.nr, d.nl, d.nr, c.x_ln, c.x_rn, c.near, c.near, 0, c.wall_u, c.h_near, c.h_near,
           t->stretch_near);
  }
}

}  // namespace

void render_world(double x, double y, double z, uint8_t overlay) {
  if (!tw_view.screen || !world || !tiles_obj || !tiles || !objects || !row_lenght_table) return;
  const TW_SETTINGS& w = tw_settings;
  Frame f;
  f.x = x;
  f.y = y;
  f.z = z;
  f.s = w.cell_size;
  f.center_x = tw_view.center_x;
  f.scale_x = tw_view.scale_x;
  f.scale_y = tw_view.scale_y;
  f.floor_v = w.floor_size - 1.15;
  f.wall_u = w.wall_width - 1.15;
  f.far_wall_u = w.wall_width - 1.05;
  f.wall_height = w.wall_height;
  // The horizon moves with the view shift for the whole frame (sprites too).
  const int32_t center_y = tw_view.center_y;
  const int64_t horizon = center_y + int64_t(tw_view.shift) * tw_view.max_y / 100;
  tw_view.center_y = int32_t(clamp<int64_t>(horizon, -kFar, kFar));
  f.horizon = tw_view.center_y;
  const int64_t camera_column = int64_t(fixed_int(x / f.s));
  f.camera_row = int64_t(fixed_int(z / f.s));
  const int64_t rows = clamp<int32_t>(tw_view.rows_drawn, 0, TW_ROW_TABLE - 1);
  for (int64_t k = rows; k >= 0; k--) {
    const int64_t r = f.camera_row - k;
    const double far = z - f.s * double(r), near = z - f.s * double(r + 1);
    if (!(far >= kNear) || r < 0 || r >= world_rows) continue;
    const int64_t n = row_lenght_table[k];
    auto cell = [&](int64_t j) {
      if (j >= 0 && j < world_columns) draw_cell(f, r, j, k, far, near);
    };
    for (int64_t j = camera_column - n; j < camera_column; j++) cell(j);
    for (int64_t j = camera_column + n; j >= camera_column; j--) cell(j);
  }
  if (overlay) {
    draw_vertical_line(tw_view.center_x, 255);
    draw_horizontal_line(tw_view.center_y, 0, tw_view.max_x, 255);
  }
  tw_view.center_y = center_y;
}
