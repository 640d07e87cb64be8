// The map tools: height fields, altitude scaling and smoothing, grey lights
// from slope, angle and rays, light smoothing, objects from a picture.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine3d/gen_bit.h"
#include "engine3d/gen_info.h"
#include "engine3d/gen_math.h"
#include "engine3d/gen_mem.h"
#include "engine3d/gen_obj.h"
#include "engine3d/lnd_info.h"
#include "engine3d/lnd_load.h"
#include "engine3d/lnd_map.h"
#include "platform/base/jx_base.h"

namespace {

// This is the file name handed, with the line number, to the memory, object and height calls
// below.
const char kFile[] = "lnd_map.c";

// A map of width x height cells has one more vertex than cells each way, so a row is width + 1
// long: with 3 cells across, vertex (1, 2) is 2 * 4 + 1 = 9. Nothing is range checked here;
// callers keep x within 0..width and z within 0..height.
size_t vertex(const lnd_map* map, int32_t x, int32_t z) { return size_t(z) * size_t(map->width + 1) + size_t(x); }

size_t vertices(const lnd_map* map) { return size_t(map->width + 1) * size_t(map->height + 1); }

float altitude(const lnd_map* map, int32_t x, int32_t z) { return map->altitude[vertex(map, x, z)]; }

void set_grey(lnd_map* map, int32_t x, int32_t z, float v) { map->light[vertex(map, x, z)] = lnd_light{v, v, v}; }

// An allocated map's arrays are all there (a record filled by hand may lack them).
bool usable(const lnd_map* map) {
  return map && map->allocated == 1 && map->altitude && map->light && map->cell && map->width > 0 && map->height > 0;
}

// The picture of a tool, freed when the tool returns.
struct Picture {
  // Starts zeroed, so a load that never sets the data leaves the destructor nothing to free, and
  // each early return is covered.
  gen_bitmap bitmap{};
  ~Picture() {
    if (bitmap.data) gen_bit_free(&bitmap);
  }
};

// The profile decides which form of the object calls is used; the second also passes file and
// line, which are those of this helper and not of its caller.
gen_obj_object get_object(int32_t n) {
  gen_obj_object o{};
  if (jx_profile_is_vk())
    gen_obj_get(n, &o);
  else
    gen_obj_get(kFile, __LINE__, n, &o);
  return o;
}

void set_object(int32_t n, const gen_obj_object& o) {
  if (jx_profile_is_vk())
    gen_obj_set(n, &o);
  else
    gen_obj_set(kFile, __LINE__, n, &o);
}

}  // namespace

// ---- Altitudes ----

uint8_t lnd_map_load_heightfield(lnd_map* map, const char* path) {
  lnd_check_inited();
  if (!path) path = "";
  if (!usable(map)) {
    gen_fatal_error("you have to allocate the map before loading the heightfield %s", path);
    return 1;
  }
  Picture picture;
  gen_bit_pcx_load(&picture.bitmap, path);
  if (!picture.bitmap.data) return 1;  // reported by the reader
  // The resize result is not looked at: if it fails, the picture keeps its old size and the two
  // comparisons below refuse it before the altitudes are touched.
  gen_bit_resize(&picture.bitmap, map->width + 1, map->height + 1);
  const gen_bitmap& b = picture.bitmap;
  if (b.width != map->width + 1) {
    gen_fatal_error("heightfield width is different than map width -> %s %i!=%i", path, b.width, map->width + 1);
    return 1;
  }
  if (b.height != map->height + 1) {
    gen_fatal_error("heightfield height is different than map height -> %s %i!=%i", path, b.height,
                    map->height + 1);
    return 1;
  }
  const size_t n = vertices(map);
  // The sizes match by now, so one index serves both arrays. Each byte becomes an altitude of 0 to
  // 255; lnd_map_scale_altitudes can then bring it to the wanted range.
  for (size_t i = 0; i < n; i++) map->altitude[i] = float(b.data[i]);
  return 0;
}

void lnd_map_scale_altitudes(lnd_map* map, float factor) {
  if (!usable(map)) {
    gen_fatal_error("lnd_map_scale_altitudes: you have to allocate the map");
    return;
  }
  const size_t n = vertices(map);
  // Border vertices are scaled too. A factor of 0 flattens the map for good, as no later factor
  // brings the heights back.
  for (size_t i = 0; i < n; i++) map->altitude[i] *= factor;
}

void lnd_map_average_altitudes(lnd_map* map) {
  if (lnd_map_check(map, 0, 0, 1, "lnd_map_average_altitudes") || !usable(map)) return;
  const size_t n = vertices(map);
  float* copy = gen_mem_array<float>(kFile, __LINE__, int64_t(n), "alt in lnd_map_average_altitudes");
  if (!copy) return;
  // The means go into a copy so that every sum reads old altitudes; written straight to the map, a
  // vertex would feed its changed value to the next. The copy is filled first because the loop
  // skips the borders, which must come back unchanged.
  for (size_t i = 0; i < n; i++) copy[i] = map->altitude[i];
  // A row at a time, each vertex with its four neighbours summed in that order.
  const size_t row = size_t(map->width) + 1;
  for (int32_t z = 1; z < map->height; z++) {
    const float* a = map->altitude + vertex(map, 1, z);
    float* out = copy + vertex(map, 1, z);
    for (int32_t x = 1; x < map->width; x++, a++, out++)
      *out = 0.2f * (a[0] + a[1] + a[-1] + a[row] + a[-ptrdiff_t(row)]);
  }
  // Checked once above: each vertex is written in place.
  for (int32_t z = 0; z < map->height; z++)
    for (int32_t x = 0; x < map->width; x++) map->altitude[vertex(map, x, z)] = copy[vertex(map, x, z)];
  gen_mem_free(kFile, __LINE__, copy);
}

// ---- Lights ----

void lnd_light_average_all(lnd_map* map, int32_t offset) {
  if (lnd_map_check(map, 0, 0, 1, "lnd_light_average_all") || !usable(map)) return;
  const size_t n = vertices(map);
  lnd_light* copy = gen_mem_array<lnd_light>(kFile, __LINE__, int64_t(n), "rgb in lnd_light_average_all");
  if (!copy) return;
  for (size_t i = 0; i < n; i++) copy[i] = map->light[i];
  // The columns read, x + offset - 1 to x + offset + 1, stay inside the map
  // whatever the offset's sign.
  const int64_t a = offset;
  // With width 4 and offset -1, first is 2 and end is 3, so only x = 2 is averaged, from columns 0
  // to 2. An offset too large for the map leaves an empty range. The 64-bit sums keep extreme
  // offsets from overflowing.
  const int64_t first = std::max<int64_t>(1, 1 - a), end = int64_t(map->width) - std::llabs(a);
  auto red = [map](int64_t x, int32_t z) { return map->light[vertex(map, int32_t(x), z)].red; };
  for (int64_t x = first; x < end && x + a + 1 <= map->width; x++)
    for (int32_t z = 1; z < map->height; z++)
      copy[vertex(map, int32_t(x), z)].red =
          0.2f * (red(x + a, z) + red(x + a + 1, z) + red(x + a - 1, z) + red(x + a, z + 1) + red(x + a, z - 1));
  // Vertices that were not averaged also turn grey here, from their own red. The last column and
  // row are left out and keep their colours.
  for (int32_t z = 0; z < map->height; z++)
    for (int32_t x = 0; x < map->width; x++) set_grey(map, x, z, copy[vertex(map, x, z)].red);
  gen_mem_free(kFile, __LINE__, copy);
}

void lnd_map_light_from_slope(lnd_map* map) {
  if (lnd_map_check(map, 0, 0, 1, "lnd_map_light_from_slope") || !usable(map)) return;
  const float size = map->cell_size;
  // Flat ground gives 0.5; ground rising towards z + 1 is darker and falling ground brighter.
  // Borders are not set, so their earlier lights flow into the means that follow.
  for (int32_t z = 1; z < map->height; z++)
    for (int32_t x = 1; x < map->width; x++)
      set_grey(map, x, z, (altitude(map, x, z) - altitude(map, x, z + 1)) / size + 0.5f);
  // In place: each cell reads its own corner and three not yet written.
  for (int32_t x = 0; x < map->width; x++)
    for (int32_t z = 0; z < map->height; z++) {
      const lnd_light& a = map->light[vertex(map, x, z)];
      const lnd_light& b = map->light[vertex(map, x + 1, z)];
      const lnd_light& c = map->light[vertex(map, x + 1, z + 1)];
      const lnd_light& d = map->light[vertex(map, x, z + 1)];
      map->light[vertex(map, x, z)] =
          lnd_light{a.red * 0.25f + b.red * 0.25f + c.red * 0.25f + d.red * 0.25f,
                    a.green * 0.25f + b.green * 0.25f + c.green * 0.25f + d.green * 0.25f,
                    a.blue * 0.25f + b.blue * 0.25f + c.blue * 0.25f + d.blue * 0.25f};
    }
  lnd_light_average_all(map, 0);
  lnd_light_average_all(map, 0);
  const size_t n = vertices(map);
  // Unlike the passes before it, this covers the last column and row as well, so the whole map
  // ends grey and within 0.1 to 1.0.
  for (size_t i = 0; i < n; i++) {
    float v = map->light[i].red;
    if (v < 0.1f) v = 0.1f;
    if (v > 1.0f) v = 1.0f;
    map->light[i] = lnd_light{v, v, v};
  }
}

void lnd_map_light_from_angle(lnd_map* map, float angle_x, float angle_y) {
  if (lnd_map_check(map, 0, 0, 1, "lnd_map_light_from_angle") || !usable(map)) return;
  float m[16];
  gen_matrix_identity(m);
  // An angle_y of 3.14 cancels out, leaving a turn about x alone.
  gen_matrix_rotation(m, 2, -angle_x, angle_y - 3.14f, 0.0f);
  const float intensity = float(gen_global_var_get(LNDVAR_MAIN_LIGHT_INTENSITY_OVER_TERRAIN));
  const float minimum = float(gen_global_var_get(LNDVAR_MAIN_LIGHT_MINIMUM_TERRAIN_LIGHT));
  const float size = map->cell_size;
  const size_t row = size_t(map->width) + 1;
  for (int32_t z = 1; z < map->height; z++)
    for (int32_t x = 1; x < map->width; x++) {
      const float* a = map->altitude + vertex(map, x, z);
      const float e1 = a[0] - a[row];
      const float e2 = a[1] - a[0];
      const float n[3] = {size * e2, size * size, size * e1};
      // gen_matrix_transform_point's sums, in place: a call per vertex with
      // its pointer checks cost more than the light.
      float t[3];
      for (int r = 0; r < 3; r++) t[r] = m[4 * r] * n[0] + m[4 * r + 1] * n[1] + m[4 * r + 2] * n[2] + m[4 * r + 3];
      // The squared z share of the turned vector is a squared cosine, so no square root is needed.
      // Squaring loses the sign, which q puts back so that ground facing away falls to the
      // minimum.
      const float length2 = t[0] * t[0] + t[1] * t[1] + t[2] * t[2];
      const float z2 = t[2] * t[2];
      // A cell size of 0 leaves no normal: no light from the angle.
      const float q = !(length2 > 0.0f) ? 0.0f : t[2] > 0.0f ? z2 / length2 : -z2 / length2;
      float v = q * intensity;
      // The minimum comes before the cap, so a minimum above 1 still ends as 1.
      if (v < minimum) v = minimum;
      if (v > 1.0f) v = 1.0f;
      set_grey(map, x, z, v);
    }
}

void lnd_map_light_from_rays(lnd_map* map, float angle_x, float angle_y) {
  if (lnd_map_check(map, 0, 0, 1, "lnd_map_light_from_rays") || !usable(map)) return;
  const float size = map->cell_size;
  // A fifth of a cell per step, so the 100 steps below reach at most 20 cells. The direction built
  // from the angles has length 1, which makes d exactly one step long; a positive angle_x makes
  // the ray fall.
  const float step = 0.2f * size;
  const float b = 3.14f - angle_y, a = angle_x;
  const float d[3] = {step * sinf(b) * cosf(a), -step * sinf(a), -step * cosf(b) * cosf(a)};
  // Leaving the map is tested as the height query tests it, so the query
  // is never asked about a point it refuses.
  const float inverse = 1.0f / size;
  // Written as negated comparisons so that a NaN coordinate also counts as outside.
  auto outside = [&](float x, float z) {
    return !(x >= 0.0f) || !(x * inverse < float(map->width)) || !(z >= 0.0f) || !(z * inverse < float(map->height));
  };
  const float third = 1.0f / 3.0f;
  for (int32_t z = 1; z < map->height; z++)
    for (int32_t x = 1; x < map->width; x++) {
      float light = 1.0f;
      // The ray of vertex (x, z) starts on the ground one column and one row back, so vertex (1,
      // 1) starts at the map's origin.
      float p[3] = {float(x - 1) * size, 0.0f, float(z - 1) * size};
      p[1] = lnd_get_height(kFile, __LINE__, map, p[0], p[2]);
      // The point moves before it is tested, and the edge test must precede the height query.
      // Light stays 1 if the ray leaves the map or uses up its steps without having ground below
      // it.
      for (int i = 0; i < 100; i++) {
        p[0] += d[0];
        p[1] += d[1];
        p[2] += d[2];
        if (outside(p[0], p[2])) break;
        if (lnd_get_height(kFile, __LINE__, map, p[0], p[2]) < p[1]) {
          light = third;
          break;
        }
      }
      set_grey(map, x, z, light);
    }
}

// ---- Objects ----

uint8_t lnd_objects_load_from_file(lnd_map* map, const char* path) {
  lnd_check_inited();
  if (!path) path = "";
  if (!usable(map)) {
    gen_fatal_error("lnd_objects_load_from_file: you have to allocate the map before loading %s", path);
    return 1;
  }
  Picture picture;
  gen_bit_pcx_load(&picture.bitmap, path);
  const gen_bitmap& b = picture.bitmap;
  if (!b.data || b.width < 1 || b.height < 1) return 1;  // reported by the reader
  const float size = map->cell_size;
  for (int32_t j = 0; j < b.height; j++)
    for (int32_t i = 0; i < b.width; i++) {
      const uint8_t v = b.data[size_t(j) * size_t(b.width) + size_t(i)];
      // The byte is the object type, and 0 means an empty spot, so type 0 cannot be placed from a
      // picture.
      if (v == 0) continue;
      // The picture is stretched over the whole map whatever its size: column 3 of 4 on 8 cells of
      // size 10 lands at 3 * 8 / 4 * 10 = 60. The product is 64-bit so that large pictures and
      // maps do not overflow it.
      const float x = float(int64_t(i) * map->width) / float(b.width) * size;
      const float z = float(int64_t(j) * map->height) / float(b.height) * size;
      float y = lnd_get_height(kFile, __LINE__, map, x, z);
      gen_obj_type type{};
      // Crossed quads are raised by half their height; other types, and those whose lookup fails,
      // stay at ground level.
      if (gen_obj_get_type(v, &type) && type.category == GEN_OBJ_CROSSED_QUADS) y += type.scale_y * 0.5f;
      const int32_t n = gen_obj_create(kFile, __LINE__, v, x, y, z);
      // Objects created before the failure stay in the pool.
      if (n < 0) return 1;  // the pool cannot grow (reported)
      gen_obj_object o = get_object(n);
      // Gives 0 to 6.27 radians, just short of a full turn. One number is drawn per object, row by
      // row, so the same seed and picture repeat the same angles.
      o.angle_y = double(jx_rand() % 628) * 0.01;
      set_object(n, o);
    }
  return 0;
}
