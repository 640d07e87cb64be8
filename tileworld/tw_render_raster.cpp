// The floor, wall and polygon rasterisers: 16.16 fixed point in 64 bits, so
// coordinates far off the screen step without overflowing.
#include <utility>

#include "tileworld/tw_render.h"
#include "tileworld/tw_render_local.h"

using namespace tw_render;

namespace {

// 16.16 value of a whole number.
constexpr int64_t fx(int64_t v) { return v * 65536; }

// Saturating product and sum inside +-2^62.
constexpr int64_t kSaturate = int64_t(1) << 62;
// An overflowing product has no usable value, so the limit is picked from the operands' signs:
// unlike signs give -2^62, like signs +2^62. A product that fits in 64 bits but lies past 2^62 is
// clamped too.
int64_t sat_mul(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_mul_overflow(a, b, &r)) return (a < 0) != (b < 0) ? -kSaturate : kSaturate;
  return clamp(r, -kSaturate, kSaturate);
}
// The sum is formed before it is clamped, so a + b itself must fit in 64 bits.
int64_t sat_add(int64_t a, int64_t b) { return clamp(a + b, -kSaturate, kSaturate); }

// One span of a floor row or a polygon row: pixels through the map or as they are.
void floor_span(uint8_t* out, int64_t count, const uint8_t* row, int64_t u, int64_t du, const uint8_t* map) {
  // The map is tested once outside the loops, not per pixel. Nothing here bounds u: the caller
  // must choose u and du so that u >> 16 stays on the texel row for all count pixels.
  if (map)
    for (int64_t i = 0; i < count; i++, u += du) out[i] = map[row[u >> 16]];
  else
    for (int64_t i = 0; i < count; i++, u += du) out[i] = row[u >> 16];
}

}  // namespace

// Walks the rows from top to bottom with both edges in 16.16. A row has one depth, so it needs a
// single texel row, found from v, and floor_span then steps only u across it.
void draw_floor_face(int32_t left_first, int32_t left_last, int32_t right_first, int32_t right_last,
                     int32_t first_row, int32_t last_row, int32_t depth_first, int32_t depth_last, int32_t v_first,
                     int32_t v_last, const uint8_t* texture, uint8_t perspective, const uint8_t* map) {
  Screen s;
  int64_t texel_first, texel_last;
  if (!screen(&s) || !texture_rows(texture, &texel_first, &texel_last)) return;
  // The loop runs downward, so a face given bottom first is turned over. Each first/last pair must
  // be swapped along with the rows, or an edge would be joined to the wrong depth or v.
  if (last_row < first_row) {
    std::swap(first_row, last_row);
    std::swap(left_first, left_last);
    std::swap(right_first, right_last);
    std::swap(depth_first, depth_last);
    std::swap(v_first, v_last);
  }
  if (first_row > s.max_y || last_row < 0) return;
  map = map_in_use(map, tw_shading.cells);
  // Equal rows draw their one row with the first row's edges.
  const int64_t rows = int64_t(last_row) - first_row;
  // The reciprocal is truncated, so an edge can end just short of its last value: over 3 rows it
  // is 21845, and an edge going from 0 to 30 reaches 1966050, which is column 29.
  const int64_t per_row = rows ? 65536 / rows : 0;
  const int64_t left_step = (int64_t(left_last) - left_first) * per_row;
  const int64_t right_step = (int64_t(right_last) - right_first) * per_row;
  const int64_t count = rows + 1;
  // Dividing by rows + 1 stops v one step before v_last: 256 texels over 4 rows read texel rows 0,
  // 64, 128 and 192, never 256.
  const int64_t v_step = (int64_t(v_last) - v_first) / count;
  // Under perspective 1/depth and v/depth step linearly, each row from the first.
  const bool deep = perspective && depth_first > 0 && depth_last > 0;
  // The x 256 scale of the depths cancels in the later division. With depths 256 and 512, v from 0
  // to 192 texels and two rows, the second row reads texel row 64, where linear stepping gives 96.
  const double z_first = deep ? 1.0 / depth_first : 0, z_step = deep ? (1.0 / depth_last - z_first) / double(count) : 0;
  const double vz_first = v_first * z_first, vz_step = deep ? (v_last / double(depth_last) - vz_first) / double(count) : 0;
  // Taking off 75000, a little over one texel, keeps the right end inside the tile: for a floor
  // size of 64 the last pixel reads texel 62 at most.
  const int64_t u_span = int64_t(clamp(tw_settings.floor_size, 1, 256)) * 65536 - 75000;

  int64_t row = first_row;
  // Rows above the screen are passed in one multiplication. Both edges and v must advance by the
  // same skip, or the visible part would slide against its texture.
  const int64_t skip = row < 0 ? -row : 0;
  int64_t left = fx(left_first) + skip * left_step, right = fx(right_first) + skip * right_step;
  int64_t v = v_first + skip * v_step;
  row += skip;
  const int64_t end = last_row < s.max_y ? last_row : s.max_y;
  for (; row <= end; row++, left += left_step, right += right_step, v += v_step) {
    int64_t x0 = left >> 16, x1 = (right >> 16) + 1;
    if (x1 < x0 || x1 < 0 || x0 > s.max_x) continue;
    // The step comes from the unclipped width, so clipping doesn't squeeze the texture: a span
    // starting at column -10 begins at u = 10 * du.
    const int64_t du = u_span / (x1 - x0 + 1);
    int64_t u = 0;
    if (x0 < 0) {
      u = -x0 * du;
      x0 = 0;
    }
    if (x1 > s.max_x) x1 = s.max_x;
    int64_t texel_row = v >> 16;
    // k counts from first_row, not from the first visible row, so clipping at the top leaves the
    // perspective unchanged.
    if (deep) {
      const double k = double(row - first_row);
      texel_row = fixed_int((vz_first + k * vz_step) / (z_first + k * z_step)) >> 16;
    }
    // Rounding or extreme coordinates may carry the row outside the tile buffer; the clamp keeps
    // the read inside it.
    texel_row = clamp(texel_row, texel_first, texel_last);
    floor_span(s.pixels + row * s.pitch + x0, x1 - x0 + 1, texture + texel_row * 256, u, du, map);
  }
}

namespace {

// One wall column of pixels from `top` to `bottom` (inside the screen),
// texel rows from v stepping by a.
struct WallColumn {
  uint8_t* out;
  int64_t pitch;
  const uint8_t* texture;  // the texel column
  int64_t count;
  int64_t v, a;
};

// The texel row of each pixel, kept inside rows first..last when the column
// would leave them (only a wall far taller than its bitmap does).
template <typename Pixel>
void wall_column(const WallColumn& c, int64_t first, int64_t last, Pixel pixel) {
  // v changes by a constant step, so its two ends decide for the whole column whether clamping is
  // needed. The test takes v as the lowest value and v_end as the highest, which holds while a is
  // not negative.
  const int64_t v_end = sat_add(c.v, sat_mul(c.count - 1, c.a));
  uint8_t* out = c.out;
  if ((c.v >> 16) >= first && (v_end >> 16) <= last) {
    int64_t v = c.v;
    for (int64_t i = 0; i < c.count; i++, v += c.a, out += c.pitch) pixel(out, c.texture[(v >> 16) * 256]);
    return;
  }
  int64_t v = c.v;
  for (int64_t i = 0; i < c.count; i++, v = sat_add(v, c.a), out += c.pitch)
    pixel(out, c.texture[clamp(v >> 16, first, last) * 256]);
}

}  // namespace

// Works like draw_floor_face turned on its side: the top and bottom edges, the height and u step
// per column, and wall_column then steps v down the pixels.
void draw_wall_face(int32_t top_first, int32_t top_last, int32_t bottom_first, int32_t bottom_last,
                    int32_t first_column, int32_t last_column, double depth_first, double depth_last, int32_t u_first,
                    int32_t u_last, int32_t height_first, int32_t height_last, const uint8_t* texture,
                    uint8_t perspective, uint8_t transparent, uint8_t blend, uint8_t bottom_anchored,
                    const uint8_t* map, uint8_t stretch) {
  Screen s;
  int64_t texel_first, texel_last;
  if (!screen(&s) || !texture_rows(texture, &texel_first, &texel_last)) return;
  if (last_column < first_column) {
    std::swap(first_column, last_column);
    std::swap(top_first, top_last);
    std::swap(bottom_first, bottom_last);
    std::swap(depth_first, depth_last);
    std::swap(u_first, u_last);
    std::swap(height_first, height_last);
  }
  if (first_column > s.max_x || last_column < 0) return;
  // A loaded blend table takes the place of the colour map, so blended walls are not shaded. If
  // the table is missing, the map applies again.
  const uint8_t* table = blend ? transparency_table(blend) : nullptr;  // none loaded: unblended
  map = table ? nullptr : map_in_use(map, tw_shading.cells);

  const int64_t columns = int64_t(last_column) - first_column, count = columns + 1;
  // The edges divide by columns and so reach their last values, while u divides by count and stops
  // one step short of u_last.
  auto step = [columns](int32_t a, int32_t b) { return columns ? fx(int64_t(b) - a) / columns : 0; };
  const int64_t top_step = step(top_first, top_last), bottom_step = step(bottom_first, bottom_last);
  const int64_t height_step = step(height_first, height_last);
  const int64_t u_step = (int64_t(u_last) - u_first) / count;
  const bool deep = perspective && depth_first != depth_last && depth_first > 0 && depth_last > 0;
  const double z_first = deep ? 1.0 / depth_first : 0, z_step = deep ? (1.0 / depth_last - z_first) / double(count) : 0;
  const double uz_first = u_first * z_first, uz_step = deep ? (u_last / depth_last - uz_first) / double(count) : 0;
  const int64_t full = fx(tw_settings.wall_height);
  // A projected height below one pixel counts as one.
  auto per_height = [full](int64_t h) { return full / (h > 0 ? h : 1); };
  // Without perspective the first column's height sets the texel step for the whole wall: a wall
  // height of 64 projected to 128 pixels gives 32768, half a texel a pixel.
  const int64_t flat_a = per_height(height_first);

  int64_t column = first_column;
  const int64_t skip = column < 0 ? -column : 0;
  int64_t top = fx(top_first) + skip * top_step, bottom = fx(bottom_first) + skip * bottom_step;
  int64_t height = fx(height_first) + skip * height_step, u = u_first + skip * u_step;
  column += skip;
  const int64_t end = last_column < s.max_x ? last_column : s.max_x;
  for (; column <= end; column++, top += top_step, bottom += bottom_step, height += height_step, u += u_step) {
    int64_t y0 = top >> 16, y1 = (bottom >> 16) + 1;
    if (y0 >= y1) continue;  // the top row lies below the bottom row
    // Stretched, the bitmap's height fits the column; else one bitmap row a height unit.
    const int64_t a = stretch ? (full - 65536) / (y1 - y0 + 1) : perspective ? per_height(height >> 16) : flat_a;
    // Bottom anchoring works back from the lower end, so v is full - 30000 at y1, inside the last
    // bitmap row. With a wall height of 64, rows 0 to 32 and a step of one texel, it runs from
    // texel row 31 to 63.
    int64_t v = bottom_anchored ? sat_add(sat_mul(y0 - y1, a), full - 30000) : 0;
    if (y0 < 0) {
      v = sat_add(v, sat_mul(-y0, a));
      y0 = 0;
    }
    if (y1 > s.max_y) y1 = s.max_y;
    // Clipping can leave nothing, when the column lies wholly above or below the screen.
    if (y0 > y1) continue;
    int64_t texel_column = u >> 16;
    if (deep) {
      const double k = double(column - first_column);
      texel_column = fixed_int((uz_first + k * uz_step) / (z_first + k * z_step)) >> 16;
    }
    const WallColumn c{s.pixels + y0 * s.pitch + column, s.pitch, texture + clamp<int64_t>(texel_column, 0, 255),
                       y1 - y0 + 1, v, a};
    if (table)
      wall_column(c, texel_first, texel_last, [table, transparent](uint8_t* p, uint8_t t) {
        // The texel picks the table's row and the pixel already on the screen its column: texel 3
        // over colour 7 reads entry 775.
        if (t || !transparent) *p = table[t * 256 + *p];
      });
    else if (map)
      wall_column(c, texel_first, texel_last, [map, transparent](uint8_t* p, uint8_t t) {
        // Transparency is judged on the texel before mapping, so a colour that the map turns into
        // 0 is still drawn.
        if (t || !transparent) *p = map[t];
      });
    else
      wall_column(c, texel_first, texel_last, [transparent](uint8_t* p, uint8_t t) {
        if (t || !transparent) *p = t;
      });
  }
}

namespace {

// The polygon's row tables: per screen row the leftmost and rightmost x the
// edges reach, with u and v (16.16) there.
struct RowEnd {
  // x is a whole column; only u and v carry a fraction.
  int64_t x, u, v;
};
// Shared by draw_polygon and scan_polygon_edge. Rows keep their old ends until draw_polygon resets
// them, so the reset must come before the scan.
RowEnd g_left[TW_MAX_ROW + 1], g_right[TW_MAX_ROW + 1];

int32_t polygon_max_y(const Screen& s) { return s.max_y < TW_MAX_ROW ? s.max_y : TW_MAX_ROW; }

}  // namespace

// Level edges are skipped, which also avoids dividing by zero rows; their end points are entered
// by the adjoining sloped edges.
void scan_polygon_edge(const TW_VERTEX& a, const TW_VERTEX& b) {
  Screen s;
  if (!screen(&s) || a.y == b.y) return;
  const TW_VERTEX& top = a.y < b.y ? a : b;
  const TW_VERTEX& bottom = a.y < b.y ? b : a;
  const int32_t max_y = polygon_max_y(s);
  if (bottom.y < 0 || top.y > max_y) return;
  const int64_t rows = int64_t(bottom.y) - top.y;
  const int64_t x_step = fx(int64_t(bottom.x) - top.x) / rows;
  // Multiplying by 256 turns 8.8 into 16.16: u going from 0 to 2560 (10 texels) over 5 rows steps
  // by 131072, two texels a row.
  const int64_t u_step = (int64_t(bottom.u) - top.u) * 256 / rows, v_step = (int64_t(bottom.v) - top.v) * 256 / rows;
  const int64_t skip = top.y < 0 ? -int64_t(top.y) : 0;
  int64_t x = fx(top.x) + skip * x_step, u = int64_t(top.u) * 256 + skip * u_step, v = int64_t(top.v) * 256 + skip * v_step;
  const int64_t end = bottom.y < max_y ? bottom.y : max_y;
  for (int64_t y = top.y + skip; y <= end; y++, x += x_step, u += u_step, v += v_step) {
    const int64_t column = x >> 16;
    // The two tests are independent because the first edge to reach a fresh row must set both of
    // its ends.
    if (column < g_left[y].x) g_left[y] = {column, u, v};
    if (column > g_right[y].x) g_right[y] = {column, u, v};
  }
}

void draw_polygon(const TW_POLYGON* polygon, const uint8_t* texture, const uint8_t* map) {
  Screen s;
  int64_t texel_first, texel_last;
  if (!polygon || !screen(&s) || !texture_rows(texture, &texel_first, &texel_last)) return;
  const int n = polygon->count < 4 ? polygon->count : 4;
  if (n < 3) return;
  int64_t low = polygon->vertex[0].y, high = low;
  for (int i = 1; i < n; i++) {
    low = polygon->vertex[i].y < low ? polygon->vertex[i].y : low;
    high = polygon->vertex[i].y > high ? polygon->vertex[i].y : high;
  }
  const int32_t max_y = polygon_max_y(s);
  if (high < 0 || low > max_y) return;
  low = clamp<int64_t>(low, 0, max_y);
  high = clamp<int64_t>(high, 0, max_y);
  // Opposite extremes make any column replace them, and a row no edge reached keeps r.x below l.x
  // and is skipped when drawing. u and v need no reset, being written together with x.
  for (int64_t y = low; y <= high; y++) {
    g_left[y].x = INT64_MAX;
    g_right[y].x = INT64_MIN;
  }
  for (int i = 0; i < n; i++) scan_polygon_edge(polygon->vertex[i], polygon->vertex[(i + 1) % n]);
  map = map_in_use(map, tw_shading.cells);
  for (int64_t y = low; y <= high; y++) {
    const RowEnd l = g_left[y], r = g_right[y];
    if (r.x < l.x || r.x < 0 || l.x > s.max_x) continue;
    // A row one pixel wide keeps zero steps, avoiding a division by zero. u and v step linearly
    // across the row, with no depth correction.
    int64_t u = l.u, v = l.v, du = 0, dv = 0;
    if (r.x > l.x) {
      du = (r.u - u) / (r.x - l.x);
      dv = (r.v - v) / (r.x - l.x);
    }
    int64_t x0 = l.x;
    if (x0 < 0) {
      u += -x0 * du;
      v += -x0 * dv;
      x0 = 0;
    }
    const int64_t x1 = r.x < s.max_x ? r.x : s.max_x;
    uint8_t* out = s.pixels + y * s.pitch;
    for (int64_t x = x0; x <= x1; x++, u += du, v += dv) {
      // Masking with 255 wraps negative texels as well: -1 reads texel 255.
      const uint8_t t = texture[((v >> 16) & 255) * 256 + ((u >> 16) & 255)];
      out[x] = map ? map[t] : t;
    }
  }
}
