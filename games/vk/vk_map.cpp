/*
 * Builds a level at random on an allocated map: rough ground and hills, smoothing, a raised
 * border, roads and clearings, then the objects and coins. create_map runs these as numbered
 * steps, and the helpers above it share its inputs and results through the one MapBuild, g_build.
 * map_coin_area must fill in the coin area before map_values_check tests it, and the check must
 * pass before create_map runs, because the builder uses the settings as draw ranges without
 * testing them again. The random choices made here go through map_draw, so the number and order of
 * draws decide the level a seed gives: an added, dropped or moved draw changes what follows it.
 */
#include "games/vk/vk_map.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine3d/gen_info.h"
#include "engine3d/gen_tex.h"
#include "engine3d/lnd_info.h"
#include "platform/base/jx_base.h"

namespace vk {

namespace {

const char* const kFile = "vk_map.cpp";

MapBuild g_build;

// trunc toward zero into 32 bits (NaN 0, beyond the range its end).
int32_t whole(double v) {
  // NaN is the one value that differs from itself. The tests come before the cast because
  // converting a double outside the 32-bit range is undefined. Within it the fraction is dropped:
  // -2.7 gives -2.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(v);
}

double var(int32_t n) { return gen_global_var_get(n); }

lnd_map* the_map() { return g_build.map; }

// A row has one vertex more than it has cells, so both far bounds are included here and excluded
// in cell_inside. On a map 64 cells wide x = 64 is a vertex but not a cell.
bool vertex_inside(const lnd_map* m, int64_t x, int64_t z) {
  return x >= 0 && z >= 0 && x <= m->width && z <= m->height;
}
bool cell_inside(const lnd_map* m, int64_t x, int64_t z) { return x >= 0 && z >= 0 && x < m->width && z < m->height; }

float altitude(const lnd_map* m, int64_t x, int64_t z) {
  // Rows are width + 1 floats long: on a map 64 cells wide, vertex (3, 2) is at 2 * 65 + 3 = 133.
  return vertex_inside(m, x, z) ? m->altitude[z * (int64_t(m->width) + 1) + x] : 0.0f;
}
void set_altitude(lnd_map* m, int64_t x, int64_t z, float v) {
  if (vertex_inside(m, x, z)) m->altitude[z * (int64_t(m->width) + 1) + x] = v;
}
void raise(lnd_map* m, int64_t x, int64_t z, int32_t s) {
  // The draw is made before the bounds test, so a vertex outside would still use one up. The rise
  // is from s to 4s - 1: for s = 200, from 200 to 799.
  const int32_t add = s + map_draw(3 * s);
  if (vertex_inside(m, x, z)) m->altitude[z * (int64_t(m->width) + 1) + x] += float(add);
}

// The cell's texture; -2 outside (never a texture number). Read in place:
// the placements ask it five times a draw, and the map is allocated here.
int32_t texture_at(const lnd_map* m, int64_t x, int64_t z) {
  if (!cell_inside(m, x, z)) return -2;
  if (m->allocated != 1) return lnd_get_cell_texture(m, int32_t(x), int32_t(z));  // reported
  const uint8_t* c = m->cell + (z * int64_t(m->width) + x) * LND_CELL_SIZE;
  // The texture number is a signed 16-bit value with its low byte first, put together from bytes
  // so that alignment does not matter. Bytes 5 and 1 give 261.
  return int16_t(uint16_t(c[1] | c[2] << 8));
}
// Whether the cell or one of its four neighbours is the texture: a
// placement asks it at every draw. Away from the map's edge the five cells
// are read in place after one bounds test.
bool texture_next_to(const lnd_map* m, int64_t x, int64_t z, int32_t texture) {
  const int64_t w = m->width;
  if (m->allocated == 1 && x >= 1 && z >= 1 && x < w - 1 && z < int64_t(m->height) - 1) {
    const uint8_t* c = m->cell + (z * w + x) * LND_CELL_SIZE;
    const int64_t row = w * LND_CELL_SIZE;
    auto at = [](const uint8_t* p) { return int32_t(int16_t(uint16_t(p[1] | p[2] << 8))); };
    return at(c) == texture || at(c - row) == texture || at(c + LND_CELL_SIZE) == texture ||
           at(c + row) == texture || at(c - LND_CELL_SIZE) == texture;
  }
  // At the edge the neighbours outside read as -2 and match no texture number.
  return texture_at(m, x, z) == texture || texture_at(m, x, z - 1) == texture || texture_at(m, x + 1, z) == texture ||
         texture_at(m, x, z + 1) == texture || texture_at(m, x - 1, z) == texture;
}
// Whether every cell a placement's draws can land on, from x0 and z0 up to
// spans of draws (of either sign: a draw is never negative), has the texture
// on it or next to it, so that every draw would be rejected. The draw's cell
// grows with the draw, so the corners' cells bound all of them; an area of
// many more cells than a placement's draws is not walked (nor one past 32
// bits).
bool no_cell_off(const lnd_map* m, int32_t x0, int32_t z0, int64_t span_x, int64_t span_z, int32_t texture) {
  const float cs = m->cell_size;
  if (m->allocated != 1 || !(cs > 0.0f) || !std::isfinite(cs)) return false;
  // The largest draw is one less than the span's size, whatever its sign. With x0 = 900 and a span
  // of 4600, x1 is 5499, which at cell size 100 means columns 9 to 54.
  const int64_t x1 = int64_t(x0) + (span_x < 0 ? -span_x : span_x) - 1;
  const int64_t z1 = int64_t(z0) + (span_z < 0 ? -span_z : span_z) - 1;
  if (x1 > INT32_MAX || z1 > INT32_MAX) return false;
  // The division is done in float, as in put_the_objects, so both round a coordinate near a cell's
  // edge to the same cell.
  auto cell = [cs](int64_t v) { return int64_t(whole(double(float(int32_t(v)) / cs))); };
  const int64_t c0 = cell(x0), c1 = cell(x1), r0 = cell(z0), r1 = cell(z1);
  const int64_t most = 4 * std::max<int64_t>(g_build.max_attempts, 16);
  // The sides are tested before their product, which could overflow for two very long sides.
  if (c1 - c0 + 1 > most || r1 - r0 + 1 > most || (c1 - c0 + 1) * (r1 - r0 + 1) > most) return false;
  for (int64_t row = r0; row <= r1; row++)
    for (int64_t col = c0; col <= c1; col++)
      if (!texture_next_to(m, col, row, texture)) return false;
  return true;
}
void paint(lnd_map* m, int64_t x, int64_t z, int32_t texture) {
  if (cell_inside(m, x, z)) lnd_set_cell_texture(m, int32_t(x), int32_t(z), int16_t(texture));
}

int32_t road(const char* caller) {
  const int32_t n = gen_tex_seek("ROAD");
  if (n < 0) gen_fatal_error("%s: cant find texture ROAD", caller);
  return n;
}

// The hook is optional. create_map calls this once after each step, with numbers rising from 1 to
// 22.
void step_done(int32_t step) {
  if (g_build.after_step) g_build.after_step(step);
}

// The corner rectangles of step 18 and the inner area of steps 17 and 19.
struct Areas {
  // The bounds lie nine cells in from the edges, and t and u are a third of the far bounds. For 64
  // by 64 cells of size 100: l = 900, xw = zh = 5500, t = u = about 1833.
  float l, xw, zh, t, u;
};
Areas areas(float cs, int32_t w, int32_t h) {
  Areas a;
  a.l = 9.0f * cs;
  a.xw = float(w - 9) * cs;
  a.zh = float(h - 9) * cs;
  a.t = a.xw * (1.0f / 3.0f);
  a.u = a.zh * (1.0f / 3.0f);
  return a;
}

}  // namespace

MapBuild& map_build() { return g_build; }

int32_t map_draw(int32_t n) {
  // The generator advances before n is looked at, so a call uses one draw even for a zero range. A
  // negative n works like its positive value, since the remainder takes the sign of r: 13 % -5 is
  // 3.
  const int32_t r = jx_rand();
  return n == 0 ? 0 : r % n;  // a zero range is refused before any build
}

void map_coin_area(MapBuild& b, float cs, int32_t w, int32_t h, double v) {
  // The area keeps v cells clear of each side. With 64 cells of size 100 and v = 12 it runs from
  // 1200 to 5200.
  b.coin_xmin = b.coin_zmin = float(double(cs) * v);
  b.coin_xmax = float((double(w) - v) * double(cs));
  b.coin_zmax = float((double(h) - v) * double(cs));
}

bool map_values_check(const MapBuild& b, const char* file) {
  const lnd_map* m = b.map;
  if (!file) file = "";
  // With no allocated map the answer is false and nothing is reported.
  if (!m || !m->allocated) return false;
  const int32_t w = m->width, h = m->height;
  // Road nodes are drawn from side / 5 - 4 blocks. A side of 25 leaves one block to choose and 24
  // would leave none.
  if (w < 25 || h < 25) {
    gen_fatal_error("create_map: the map must have 25 cells a side or more (%i x %i), file:%s", w, h, file);
    return false;
  }
  // Written as a negation so that NaN fails too; infinity is caught by the second test.
  if (!(m->cell_size >= 1.0f) || !std::isfinite(m->cell_size)) {
    gen_fatal_error("create_map: LNDVAR_CELL_SIZE must be 1 or more, file:%s", file);
    return false;
  }
  if (whole(var(LNDVAR_EDITOR_CM_RAND2)) < 1) {
    gen_fatal_error("create_map: LNDVAR_EDITOR_CM_RAND2 must be 1 or more, file:%s", file);
    return false;
  }
  // The hill settings matter only when there is a hill to make, so a level without hills may leave
  // them at any value.
  if (var(LNDVAR_EDITOR_CM_NUMBER) > 0) {
    const int32_t r = whole(var(LNDVAR_EDITOR_CM_RADIOUS));
    if (r < 1) {
      gen_fatal_error("create_map: LNDVAR_EDITOR_CM_RADIOUS must be 1 or more, file:%s", file);
      return false;
    }
    // Hill centres are drawn from side - 2r values. On 64 cells a radius of 31 leaves two and 32
    // leaves none. The 64-bit sums keep a huge radius from overflowing.
    if (int64_t(w) - 2 * int64_t(r) < 1 || int64_t(h) - 2 * int64_t(r) < 1) {
      gen_fatal_error("create_map: the hills do not fit in the map (LNDVAR_EDITOR_CM_RADIOUS %i), file:%s", r, file);
      return false;
    }
    // A third of the range is itself a draw range for the hill's points: 2 would truncate to 0,
    // while 3 gives 1.
    if (whole(var(LNDVAR_EDITOR_CM_RAND) * (1.0 / 3.0)) < 1) {
      gen_fatal_error("create_map: LNDVAR_EDITOR_CM_RAND must be 3 or more, file:%s", file);
      return false;
    }
  }
  const Areas a = areas(m->cell_size, w, h);
  // The x and z spans of the inner area, the far corner and the near corner, in that order. A
  // negative span is allowed, because the draws still run upward from the first bound: 25 cells of
  // size 100 give 533 - 900 = -367, and draws from 900 to 1266. Zero is refused: 36 cells of size
  // 100 put both t and l at 900.
  const int32_t widths[] = {whole(a.xw) - whole(a.l),         whole(a.zh) - whole(a.l),
                            whole(a.xw) - whole(a.xw - a.t), whole(a.zh) - whole(a.zh - a.u),
                            whole(a.t) - whole(a.l),          whole(a.u) - whole(a.l)};
  for (int32_t span : widths) {
    if (span == 0) {
      gen_fatal_error("create_map: no room to place the objects on a map of %i cells, file:%s", w, file);
      return false;
    }
  }
  if (whole(b.coin_xmax) - whole(b.coin_xmin) < 1 || whole(b.coin_zmax) - whole(b.coin_zmin) < 1) {
    gen_fatal_error("create_map: the coin area has no width (LNDVAR_VIEW_DISTANCE %g), file:%s",
                    double(b.coin_xmin / m->cell_size), file);
    return false;
  }
  return true;
}

// ---- The builder ----

int32_t create_detail(int32_t texture, int32_t dx, int32_t dz, int32_t w, int32_t h) {
  // The map is seen as blocks of 5 by 5 cells whose centre cell is the road node. A random block
  // whose node is neither road nor this texture gets a w by h patch at offset (dx, dz). The result
  // is the number of the patch's first cell, or -1 when the attempts run out.
  lnd_map* m = the_map();
  const int32_t road_texture = road("create_detail");
  int32_t i = 0, j = 0;
  for (int32_t attempt = 0;; attempt++) {
    if (attempt == g_build.max_attempts) {
      gen_fatal_error("create_detail: no free road node for texture %i", texture);
      return -1;
    }
    // Two whole blocks stay clear at each border. With 64 cells, i runs from 2 to 9, so the
    // patches stay within cells 10 to 49.
    i = map_draw(m->width / 5 - 4) + 2;
    j = map_draw(m->height / 5 - 4) + 2;
    const int32_t node = texture_at(m, 5 * int64_t(i) + 2, 5 * int64_t(j) + 2);
    if (node != road_texture && node != texture) break;
  }
  for (int64_t x = 5 * int64_t(i) + dx; x < 5 * int64_t(i) + dx + w; x++)
    for (int64_t z = 5 * int64_t(j) + dz; z < 5 * int64_t(j) + dz + h; z++) paint(m, x, z, texture);
  // Row times width plus column: on a map 64 wide, block (3, 4) without an offset gives 64 * 20 +
  // 15 = 1295. create_map splits it again with % and /.
  return m->width * (5 * j + dz) + (5 * i + dx);
}

void create_path() {
  lnd_map* m = the_map();
  // Starting on a node and moving five cells a run keeps each turn on a node, where finish_paths
  // looks for them.
  int32_t x = 5 * (map_draw(m->width / 5 - 4) + 2) + 2;
  int32_t z = 5 * (map_draw(m->height / 5 - 4) + 2) + 2;
  int32_t d = map_draw(4);
  const int32_t road_texture = road("create_path");
  // Directions 0 to 3 are +x, +z, -x and -z. 4 stands still and is never drawn: it is reached when
  // 3 is refused, and since it is never refused itself the search below ends there at the latest.
  static const int32_t kStep[5][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {0, 0}};
  for (int32_t run = 0; run < 10; run++) {
    // A direction toward a near border is refused for the next one; 4 stays.
    for (;;) {
      // A run covers five cells, so one that starts at least 20 cells from the border ahead ends
      // at least 15 from it.
      const bool refused = (d == 0 && x > m->width - 20) || (d == 2 && x < 20) || (d == 1 && z > m->height - 20) ||
                           (d == 3 && z < 20);
      if (!refused) break;
      d = d + 1 > 4 ? 0 : d + 1;
    }
    // A run paints its starting cell but not the one it ends on, which the next run paints. From x
    // = 12 five steps paint 12 to 16 and end on 17; the last run has no successor, so its sixth
    // step paints that final node.
    const int32_t steps = run == 9 ? 6 : 5;
    for (int32_t s = 0; s < steps; s++) {
      paint(m, x, z, road_texture);
      x += kStep[d][0];
      z += kStep[d][1];
    }
    // Drawn after the last run too, so a path takes exactly 13 draws wherever it goes.
    d = map_draw(4);
  }
}

void finish_paths() {
  lnd_map* m = the_map();
  // Indexed by which neighbours are road: 1 for z - 1, 2 for x + 1, 4 for z + 1, 8 for x - 1. Road
  // at z - 1 and z + 1 gives 5, ROAD2; all four give 15, which keeps ROAD.
  static const char* const kNodes[16] = {nullptr,  "ROAD13", "ROAD15", "ROAD7", "ROAD12", "ROAD2",
                                         "ROAD4",  "ROAD11", "ROAD14", "ROAD6", "ROAD3",  "ROAD8",
                                         "ROAD5",  "ROAD10", "ROAD9",  "ROAD"};
  int32_t node_texture[16] = {};
  for (int32_t mask = 1; mask < 16; mask++) {
    node_texture[mask] = gen_tex_seek(kNodes[mask]);
    if (node_texture[mask] < 0) gen_fatal_error("finish_paths: cant find texture for number %i", mask);
  }
  const int32_t road_texture = road("finish_paths");
  // Nodes are five cells apart and so never neighbours, which means repainting one cannot change
  // the mask of another.
  for (int32_t x = 2; x < m->width; x += 5) {
    for (int32_t z = 2; z < m->height; z += 5) {
      if (texture_at(m, x, z) != road_texture) continue;
      const int32_t mask = (texture_at(m, x, z - 1) == road_texture ? 1 : 0) +
                           (texture_at(m, x + 1, z) == road_texture ? 2 : 0) +
                           (texture_at(m, x, z + 1) == road_texture ? 4 : 0) +
                           (texture_at(m, x - 1, z) == road_texture ? 8 : 0);
      if (mask == 0) {
        gen_fatal_error("finish_paths: strange error");
        continue;
      }
      if (node_texture[mask] >= 0) paint(m, x, z, node_texture[mask]);
    }
  }
}

// The type's skills steer the placement: 0 and 1 bound the count, 2 is the least distance to other
// objects, and 3 holds the placement flags. Each attempt draws a point in the area, and it is
// rejected on or beside a road or too near another object.
void put_the_objects(int32_t type, int32_t x0, int32_t z0, int32_t x1, int32_t z1) {
  lnd_map* m = the_map();
  const int32_t road_texture = road("put_the_objects");
  gen_obj_type t{};
  gen_obj_get_type(type, &t);
  const int32_t least = whole(t.skill[0]), most = whole(t.skill[1]);
  int32_t count = least;
  if (least != most) {
    if (t.skill[0] > t.skill[1])
      gen_fatal_error(
          "put_the_objects: the min of objects cant be bigger than the max (skill 0, skill 1, object type %i", type);
    // The upper bound is left out: 2 and 5 give 2, 3 or 4 objects. Equal bounds give that number
    // without a draw.
    count = map_draw(int32_t(int64_t(most) - least)) + least;
  }
  const int64_t span_x = int64_t(x1) - x0, span_z = int64_t(z1) - z0;
  if (count > 0 && (span_x == 0 || span_z == 0 || span_x != int32_t(span_x) || span_z != int32_t(span_z))) {
    gen_fatal_error("put_the_objects: no area to place object type %i", type);
    return;
  }
  const float cs = m->cell_size;
  const double spacing = double(t.skill[2]);
  const int32_t flags = whole(t.skill[3]);
  // Draws that would all be rejected are made without testing them (the
  // object search below is run through all the same).
  if (count > 0 && g_build.max_attempts >= 0 && no_cell_off(m, x0, z0, span_x, span_z, road_texture)) {
    if (spacing > 0)
      for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next()) {
      }
    // The tested loop below would make the same pairs of draws before giving up, so the generator
    // ends in the same state either way.
    for (int32_t k = 0; k < g_build.max_attempts; k++) {
      map_draw(int32_t(span_x));
      map_draw(int32_t(span_z));
    }
    gen_fatal_error("put_the_objects: no room for object type %i", type);
    return;
  }
  // Where every live object stands, and each one placed here.
  std::vector<double> xz;
  if (spacing > 0) {
    gen_obj_object o{};
    for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next()) {
      if (!gen_obj_get(n, &o)) continue;
      const double x = o.x, z = o.z;  // the record is packed
      xz.push_back(x);
      xz.push_back(z);
    }
  }
  int32_t attempts = 0;
  for (int32_t placed = 0; placed < count;) {
    // Attempts are counted afresh for each object, since a success sets them back to 0. Running
    // out keeps the objects already placed.
    if (attempts++ == g_build.max_attempts) {
      gen_fatal_error("put_the_objects: no room for object type %i", type);
      return;
    }
    const int32_t cx = map_draw(int32_t(span_x)) + x0;
    const int32_t cz = map_draw(int32_t(span_z)) + z0;
    const int64_t col = whole(double(float(cx) / cs)), row = whole(double(float(cz) / cs));
    if (texture_next_to(m, col, row, road_texture)) continue;
    bool near = false;
    for (size_t k = 0; k < xz.size() && !near; k += 2) {
      const double ddx = double(cx) - xz[k], ddz = double(cz) - xz[k + 1];
      // The rounded distance is never below |ddx| or |ddz| (the squares
      // stay normal at any spacing a float holds), so only a close object
      // is measured.
      if (std::fabs(ddx) >= spacing || std::fabs(ddz) >= spacing) continue;
      near = std::sqrt(ddx * ddx + ddz * ddz) < spacing;
    }
    if (near) continue;
    float px = float(cx), pz = float(cz);
    // The height is asked for only on the map; a point outside takes 0.
    const bool inside = px >= 0 && pz >= 0 && px < float(m->width) * cs && pz < float(m->height) * cs;
    float y = inside ? lnd_get_height(kFile, __LINE__, m, px, pz) : 0.0f;
    if (flags & PLACE_CELL_CENTRE) {
      const int64_t gx = col, gz = row;
      // The object moves from the drawn point to its cell's centre: 3270 at cell size 100 is in
      // column 32 and becomes 3250. The spacing was tested at the drawn point, but later objects
      // are measured from the centre.
      px = float(gx) * cs + cs * 0.5f;
      pz = float(gz) * cs + cs * 0.5f;
      static const int32_t kRing[9][2] = {{0, 0},  {1, 0},  {1, -1}, {1, 1}, {-1, 0},
                                          {-1, -1}, {-1, 1}, {0, -1}, {0, 1}};
      float sum = 0.0f;
      // The sum is divided by nine even at the edge, so vertices missing there lower the average.
      for (const auto& v : kRing) sum += altitude(m, gx + v[0], gz + v[1]);  // outside adds 0
      const float average = sum * (1.0f / 9.0f);
      for (int32_t k = 1; k < 9; k++) set_altitude(m, gx + kRing[k][0], gz + kRing[k][1], average);
      y = average;
    }
    const int32_t n = gen_obj_create(kFile, __LINE__, type, px, y, pz);
    if (n < 0) return;  // the engine can take no more objects
    attempts = 0;
    placed++;
    if (spacing > 0) {
      xz.push_back(double(px));
      xz.push_back(double(pz));
    }
    gen_obj_object o{};
    gen_obj_get(n, &o);
    // The heading, 0 to 6.27 radians, has to be set before the tilts, which are measured along it
    // and a quarter turn from it.
    if (flags & PLACE_RANDOM_HEADING) o.angle_y = map_draw(628) * 0.01;
    if (flags & PLACE_TILTED) {
      o.angle_x = terrain_slope_angle(m, px, pz, float(o.angle_y), 70.0f);
      o.angle_z = terrain_slope_angle(m, px, pz, float(o.angle_y) + 1.57f, 70.0f);
    }
    if (t.category == GEN_OBJ_CROSSED_QUADS) o.y += double(o.scale_y) * 0.5;
    o.y += double(o.skill[4]);
    gen_obj_set(n, &o);
  }
}

void put_objects_in_area(int32_t count, int32_t type) {
  for (int32_t k = 0; k < count; k++) {
    // This counts calls, not objects, so it matches what stands on the map when the type's skills
    // ask for one object a call. Each call lists the live objects again, which keeps the spacing
    // between coins too.
    g_build.coins_left++;
    put_the_objects(type, whole(g_build.coin_xmin), whole(g_build.coin_zmin), whole(g_build.coin_xmax),
                    whole(g_build.coin_zmax));
  }
}

int is_saveable_object(const gen_obj_object* o) {
  // An object is saveable by its type, 190 to 199, or by the flag in its own skill 3.
  if (!o) return 0;
  return (o->type >= 190 && o->type <= 199) || (whole(double(o->skill[3])) & PLACE_SAVEABLE) ? 1 : 0;
}

void remove_saveable_objects() {
  for (bool found = true; found;) {
    found = false;
    gen_obj_object o{};
    for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next()) {
      if (gen_obj_get(n, &o) && is_saveable_object(&o)) {
        // The search starts over after each removal instead of going on through a table that has
        // just changed. The pass that finds nothing ends the loop.
        gen_obj_destroy(kFile, __LINE__, n);
        found = true;
        break;
      }
    }
  }
}

// Compares the ground d units to either side of the point along heading h and returns the slope in
// radians, positive when the second point is higher. With h = 0 that point is toward -z: heights
// of 100 and 240 at d = 70 give atan(140 / 140), about 0.785. Near the edge, where either point
// falls outside, the answer is 0.
float terrain_slope_angle(const lnd_map* m, float x, float z, float h, float d) {
  if (!m || !m->allocated) return 0.0f;
  const float xe = float(m->width) * m->cell_size, ze = float(m->height) * m->cell_size;
  auto inside = [&](float px, float pz) { return px >= 0 && pz >= 0 && px < xe && pz < ze; };
  if (!inside(x, z)) return 0.0f;
  const float ax = x - d * std::sin(h), az = z + d * std::cos(h);
  const float bx = x + d * std::sin(h), bz = z - d * std::cos(h);
  if (!inside(ax, az) || !inside(bx, bz)) return 0.0f;  // the height query would end the game
  const float ha = lnd_get_height(kFile, __LINE__, m, ax, az);
  const float hb = lnd_get_height(kFile, __LINE__, m, bx, bz);
  const float a = std::atan(std::fabs(hb - ha) / (2.0f * d));
  return hb < ha ? -a : a;
}

float heading_angle(float x1, float z1, float x2, float z2) {
  const float dx = x2 - x1, dz = z2 - z1;
  // Avoids dividing by zero. Two equal points give 1.57.
  if (dx == 0.0f) return dz < 0 ? -1.57f : 1.57f;
  const float a = std::atan(dz / dx);
  // atan covers only the half circle with dx > 0, so the other half is turned by 3.14: from (0, 0)
  // to (-10, 10) gives -0.785 + 3.14 = 2.355.
  return dx < 0 ? a + 3.14f : a;
}

void create_map() {
  MapBuild& b = g_build;
  lnd_map* m = b.map;
  if (!m || !m->allocated) return;
  const int32_t w = m->width, h = m->height;
  const float cs = m->cell_size;
  const Areas a = areas(cs, w, h);
  step_done(1);

  const int32_t rand2 = whole(var(LNDVAR_EDITOR_CM_RAND2));
  for (int32_t x = 0; x <= w; x++)
    for (int32_t z = 0; z <= h; z++) set_altitude(m, x, z, float(map_draw(rand2)));
  step_done(2);

  const double hills = var(LNDVAR_EDITOR_CM_NUMBER), points = var(LNDVAR_EDITOR_CM_POINTS);
  const int32_t r = whole(var(LNDVAR_EDITOR_CM_RADIOUS));
  const double range = var(LNDVAR_EDITOR_CM_RAND);
  // The counter is compared with a double, so a fractional count rounds up: 2.5 makes three hills.
  for (int32_t k = 0; k < hills; k++) {
    const int32_t cx = map_draw(w - 2 * r) + r;
    const int32_t cz = map_draw(h - 2 * r) + r;
    // With a range of 300 the base is 100 to 399, and each point adds 0 to 99. The points replace
    // the ground's height and do not add to it.
    const double base = map_draw(whole(range)) + range * (1.0 / 3.0);
    for (int32_t p = 0; p < points; p++) {
      // Points spread from the centre toward higher x and z only. The centre is at most w - r - 1,
      // so a point reaches w - 2 at most and stays on the map.
      const int32_t px = map_draw(r) + cx;
      const int32_t pz = map_draw(r) + cz;
      const double value = map_draw(whole(range * (1.0 / 3.0))) + base;
      set_altitude(m, px, pz, float(value));
    }
  }
  step_done(3);

  const double median = var(LNDVAR_EDITOR_CM_MEDIAN);
  // Four of the passes are held back until the border is raised: a median of 10 gives six here and
  // four then. With 4 or less there are none here.
  for (int32_t k = 0; k < median - 4; k++) lnd_map_average_altitudes(m);
  step_done(4);

  for (int32_t z = 0; z < h; z++) {
    int32_t s = 200;
    for (int32_t x = 0; x <= 6; x++) {
      raise(m, x, z, s);
      raise(m, w - 1 - x, z, s);
      // From the second column inward s is 600, or 1000 on row 0, so the outermost column rises
      // least: by 200 to 799, against 600 to 2399 next to it.
      s = z == 0 ? 1000 : (s - 120 > 600 ? s - 120 : 600);
    }
  }
  step_done(5);
  // Columns 0 to 6 and the last seven were raised above; leaving them out keeps the corners from
  // being raised twice.
  for (int32_t x = 7; x <= w - 8; x++) {
    int32_t s = 200;
    for (int32_t z = 0; z <= 6; z++) {
      raise(m, x, z, s);
      raise(m, x, h - 1 - z, s);
      s = s - 120 > 600 ? s - 120 : 600;
    }
  }
  step_done(6);
  for (int32_t k = 0; k < 4; k++) lnd_map_average_altitudes(m);
  step_done(7);
  // Done after the last smoothing, which would blend these zeros with the raised ground beside
  // them.
  for (int32_t z = 0; z < h; z++) {
    set_altitude(m, 0, z, 0.0f);
    set_altitude(m, w - 1, z, 0.0f);
  }
  for (int32_t x = 0; x < w; x++) {
    set_altitude(m, x, 0, 0.0f);
    set_altitude(m, x, h - 1, 0.0f);
  }
  step_done(8);
  lnd_altitude_textures_apply(m);
  step_done(9);
  lnd_map_light_from_angle(m, float(-var(LNDVAR_MAIN_LIGHT_ANGLE_X)), float(3.14 - var(LNDVAR_MAIN_LIGHT_ANGLE_Y)));
  step_done(10);
  gen_obj_destroy_all();
  step_done(11);
  // The start is a live object from here on, so types with a spacing keep their distance from it.
  // With 64 cells of size 100 it stands at 3200, 3200.
  gen_obj_create(kFile, __LINE__, OBJ_PLAYER_START, float(w / 2) * cs, 0.0f, float(h / 2) * cs);
  b.weapon_object = gen_obj_create(kFile, __LINE__, OBJ_WEAPON, -99999.0f, -99999.0f, -99999.0f);
  b.projectile_object = gen_obj_create(kFile, __LINE__, OBJ_PROJECTILE, -99999.0f, -99999.0f, -99999.0f);
  step_done(12);
  const int32_t road_texture = gen_tex_seek("ROAD");
  if (road_texture < 0) gen_fatal_error("create_map: cant find texture %s", "ROAD");
  const int32_t grass = gen_tex_seek("GRASS2");
  if (grass < 0) gen_fatal_error("create_map: cant find texture %s", "GRASS2");
  step_done(13);
  // The four patches go to separately drawn blocks and leave the middle row and column free, so
  // the nodes stay unpainted for create_path.
  for (int32_t k = 0; k < 25; k++) {
    create_detail(road_texture, 0, 0, 2, 2);
    create_detail(road_texture, 0, 3, 2, 2);
    create_detail(road_texture, 3, 0, 2, 2);
    create_detail(road_texture, 3, 3, 2, 2);
  }
  step_done(14);
  for (int32_t k = 0; k < 5; k++) create_path();
  step_done(15);
  for (int32_t k = 0; k < 4; k++) {
    const int32_t corner = create_detail(grass, 0, 0, 5, 5);
    if (corner < 0) continue;
    const int32_t gx = corner % w, gz = corner / w;
    // The area starts one cell inside the clearing and spans three: for corner 1295 and cell size
    // 100, x runs from 1600 up to 1900, columns 16 to 18 of 15 to 19. The neighbours tested for
    // road are then all cells of the clearing itself.
    const double x0 = std::trunc(double(cs) * gx + double(cs)), z0 = std::trunc(double(cs) * gz + double(cs));
    const int32_t x1 = whole((x0 + 5.0 * double(cs)) - 2.0 * double(cs));
    const int32_t z1 = whole((z0 + 5.0 * double(cs)) - 2.0 * double(cs));
    for (int32_t type : {150, 151, 152, 153, 154, 155, 155}) put_the_objects(type, whole(x0), whole(z0), x1, z1);
  }
  step_done(16);
  for (int32_t k = 0; k < 5; k++) put_the_objects(155, whole(a.l), whole(a.l), whole(a.xw), whole(a.zh));
  step_done(17);
  put_the_objects(156, whole(a.xw - a.t), whole(a.zh - a.u), whole(a.xw), whole(a.zh));
  put_the_objects(157, whole(a.xw - a.t), whole(a.zh - a.u), whole(a.xw), whole(a.zh));
  put_the_objects(158, whole(a.l), whole(a.l), whole(a.t), whole(a.u));
  put_the_objects(159, whole(a.l), whole(a.l), whole(a.t), whole(a.u));
  step_done(18);
  for (int32_t type = 160; type <= 194; type++)
    put_the_objects(type, whole(a.l), whole(a.l), whole(a.xw), whole(a.zh));
  step_done(19);
  // Runs after the placements above, which know a road by the plain ROAD number that most shapes
  // of node lose here. The coins come later, so a cell whose only road neighbour is such a node is
  // open to them.
  finish_paths();
  step_done(20);
  b.coins_left = 0;
  put_objects_in_area(17, OBJ_COIN);
  step_done(21);
  // Saveable objects are placed and then removed, not skipped, so the draws and everything else on
  // the map come out as in a new game from the same seed.
  if (b.loading_saved_game) remove_saveable_objects();
  step_done(22);
}

}  // namespace vk
