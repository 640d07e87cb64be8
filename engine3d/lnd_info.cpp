// The per-step routine, terrain heights, pixel info, the sky, water and
// background setters, the height field as a picture and the altitude bands.
#include "engine3d/lnd_info.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "engine3d/gen_gl.h"
#include "engine3d/gen_info.h"
#include "engine3d/gen_mem.h"
#include "engine3d/gen_tex.h"
#include "engine3d/lnd_load.h"
#include "platform/base/jx_base.h"

namespace {

const char kFile[] = "lnd_info.c";

// Allocated by lnd_pixel_info_init and released by lnd_pixel_info_end; g_pixel_count is both the
// number of entries in use and the next free index.
lnd_pixel_info* g_pixels = nullptr;
int32_t g_pixel_count = 0;
bool g_pixels_inited = false;

lnd_altitude_band g_bands[LND_ALTITUDE_BANDS];
// -1 means lnd_altitude_textures_init has not run, 0 that it has but no band was added. Adding
// refuses only the first state, applying refuses both.
int32_t g_band_count = -1;

}  // namespace

// ---- Per-step routine ----

void lnd_step(float elapsed) {
  lnd_check_inited();
  const double t = double(elapsed);
  struct Moving {
    int32_t value, speed;
  };
  // The order matters: the shorter profile takes the leading entries, so a pair inserted among the
  // first three changes what that build moves.
  static const Moving kMain[] = {
      {LNDVAR_SKY_OFFSET_X, LNDVAR_SKY_SPEED_X},
      {LNDVAR_SKY_OFFSET_Z, LNDVAR_SKY_SPEED_Z},
      {LNDVAR_CLOUDS_SHADOWS_VALUE, LNDVAR_CLOUDS_SHADOWS_SPEED},
      {LNDVAR_WATER_MOVEMENT_VALUE, LNDVAR_WATER_MOVEMENT_SPEED},
      {LNDVAR_SKYBOX_ANGLE_X, LNDVAR_SKYBOX_SPEED_ANGLE_X},
      {LNDVAR_SKYBOX_ANGLE_Y, LNDVAR_SKYBOX_SPEED_ANGLE_Y},
      {LNDVAR_SKYBOX_ANGLE_Z, LNDVAR_SKYBOX_SPEED_ANGLE_Z},
  };
  // The fourth game's build moves the first three only.
  const int count = jx_profile_is_vk() ? 3 : int(sizeof kMain / sizeof kMain[0]);
  // Each value grows by speed times elapsed: a speed of 0.5 over an elapsed 2 adds 1.
  for (int i = 0; i < count; i++) gen_global_var_add(kMain[i].value, gen_global_var_get(kMain[i].speed) * t);
  gen_tex_scroll_step(elapsed);
}

// ---- Terrain height ----

// The plane of the cell's triangle under (x, z). The tests run on the same
// float products that give the cell, so no point reads outside the arrays.
float lnd_get_height(const char* file, int32_t line, const lnd_map* map, float x, float z) {
  if (!file) file = "";
  if (!map || !map->allocated || !map->altitude || !map->cell) {
    gen_fatal_error("lnd_get_height (%s %i): map is not in memory", file, line);
    return 0.0f;
  }
  const float size = map->cell_size;
  const float inverse = 1.0f / size;
  const float px = x * inverse, pz = z * inverse;
  // The comparisons are negated so that a NaN coordinate fails them and is refused. The far edges
  // are excluded: on a map 10 cells wide, px = 10 would name a cell that does not exist.
  if (!(x >= 0.0f) || !(px < float(map->width)) || !(z >= 0.0f) || !(pz < float(map->height)) ||
      !std::isfinite(size) || !(size > 0.0f)) {
    gen_fatal_error("lnd_get_height (%s %i): coordinates out of the map x:%f z%f", file, line, double(x), double(z));
    return 0.0f;
  }
  // Both are non-negative here, so the cut rounds down. With size 10, x = 25 gives cell 2 and fx =
  // 5.
  const int32_t cx = int32_t(px), cz = int32_t(pz);
  const float fx = x - float(cx) * size, fz = z - float(cz) * size;
  // A row of altitudes has one more corner than the map has cells, while the cell array below uses
  // the plain width.
  const int32_t row = map->width + 1;
  // Corners 0 (cx, cz), 1 (cx, cz + 1), 2 (cx + 1, cz + 1), 3 (cx + 1, cz).
  const float h[4] = {map->altitude[cz * row + cx], map->altitude[(cz + 1) * row + cx],
                      map->altitude[(cz + 1) * row + cx + 1], map->altitude[cz * row + cx + 1]};
  static const float kDx[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  int a0, a1, b0, b1, fallback;
  // The cell is inside the map (checked above): its type bit read directly,
  // as heights are asked for many times a step.
  const uint8_t cell = map->cell[(size_t(cz) * size_t(map->width) + size_t(cx)) * LND_CELL_SIZE];
  // With the type bit clear the cell is split from corner 0 to corner 2, and fz > fx picks the
  // triangle 0, 1, 2. With it set the split runs from corner 1 to corner 3, and fx + fz > size
  // picks 1, 2, 3.
  if ((cell & LND_CELL_TYPE) == 0) {
    if (fz > fx) {
      a0 = 0, a1 = 1, b0 = 0, b1 = 2, fallback = 0;
    } else {
      a0 = 0, a1 = 2, b0 = 3, b1 = 2, fallback = 2;
    }
  } else if (size - fx < fz) {
    a0 = 3, a1 = 1, b0 = 3, b1 = 2, fallback = 3;
  } else {
    a0 = 0, a1 = 1, b0 = 3, b1 = 1, fallback = 1;
  }
  // Edges a and b both run across the cell in z. Each is cut at fz, giving a height and an x, and
  // the result is interpolated between the cuts. With size 10, type bit clear, corners 0, 1, 2 at
  // 0, 10, 20 and the point fx = 2, fz = 6: h1 = 6 at x1 = 0, h2 = 12 at x2 = 6, so the height is
  // 6 + 2 * 6 / 6 = 8.
  const float h1 = h[a0] + fz * (h[a1] - h[a0]) / size;
  const float x1 = kDx[a0] * size + fz * (kDx[a1] - kDx[a0]);
  const float h2 = h[b0] + fz * (h[b1] - h[b0]) / size;
  const float x2 = kDx[b0] * size + fz * (kDx[b1] - kDx[b0]);
  const float w = x2 - x1;
  // The two edges meet in the fallback corner; there the width is zero and the division below
  // would have no result.
  if (w == 0.0f) return h[fallback];
  return h1 + (fx - x1) * (h2 - h1) / w;
}

// ---- Pixel info ----

void lnd_pixel_info_init() {
  if (g_pixels_inited) {
    gen_fatal_error("lnd_pixel_info_init: already inited!");
    lnd_pixel_info_end();  // the new table replaces the old one
  }
  g_pixels = gen_mem_array<lnd_pixel_info>(kFile, __LINE__, LND_PIXEL_INFO_SIZE, "lnd_pixel_info");
  // The inited flag stays false on this path, so later calls are refused by lnd_pixel_info_check
  // instead of using a null table.
  if (!g_pixels) {
    gen_fatal_error("lnd_init: not enough memory for lnd_pixel_info");
    return;
  }
  g_pixel_count = 0;
  g_pixels_inited = true;
}

void lnd_pixel_info_end() {
  if (!g_pixels_inited) return;
  gen_mem_free(kFile, __LINE__, g_pixels);
  g_pixels = nullptr;
  g_pixel_count = 0;
  g_pixels_inited = false;
}

int lnd_pixel_info_check() {
  if (g_pixels_inited) return 1;
  gen_fatal_error("pixel info is not inited");
  return 0;
}

// Takes a screen position from -1 to 1 on each axis and returns the new entry's index, or -1 when
// the table is full or not inited.
int32_t lnd_pixel_info_create(float sx, float sy) {
  if (!lnd_pixel_info_check()) return -1;
  if (g_pixel_count >= LND_PIXEL_INFO_SIZE) {
    gen_fatal_error("lnd_pixel_info_create: too many pixel info entries!");
    return -1;
  }
  GLint viewport[4] = {0, 0, 0, 0};
  // Without OpenGL the viewport stays zero, and both pixel coordinates come out as 0.
  if (gen_gl_is_inited()) glGetIntegerv(GL_VIEWPORT, viewport);
  // Clamped before the cut, so a point far off the screen stays an integer.
  auto pixel = [](GLint size, float s) {
    // Maps -1..1 to 0..size: size 640 and s = 0.5 give 640 * 1.5 * 0.5 = 480. A result beyond the
    // limits, or NaN, becomes 0.
    const double v = double(size) * (double(s) + 1.0) * 0.5;
    return v > -2e9 && v < 2e9 ? int32_t(v) : 0;
  };
  lnd_pixel_info& e = g_pixels[g_pixel_count];
  // The slot may hold values from earlier use, since the counter can be set back through
  // lnd_pixel_info_table.
  e = lnd_pixel_info{};
  e.x = pixel(viewport[2], sx);
  e.y = pixel(viewport[3], sy);
  e.object = -1;
  return g_pixel_count++;
}

void lnd_pixel_info_get(int32_t index, lnd_pixel_info* out) {
  if (!lnd_pixel_info_check()) return;
  // The limit is the size of the table, not the number of entries created so far.
  if (index < 0 || index >= LND_PIXEL_INFO_SIZE) {
    gen_fatal_error("lnd_pixel_info_get: value out of range -> %i", index);
    return;
  }
  if (out) *out = g_pixels[index];
}

// Hands out the live table and counter, not copies. The table is null before init, and the pointer
// is dead after lnd_pixel_info_end.
lnd_pixel_info* lnd_pixel_info_table(int32_t** count) {
  if (count) *count = &g_pixel_count;
  return g_pixels;
}

// ---- Sky, water and background ----

namespace {

// Stores the texture's number in the given engine variable. An unknown name is reported under the
// caller's name and the variable keeps its old value.
void set_texture_variable(int32_t variable, const char* name, const char* caller) {
  const int32_t texture = gen_tex_seek(name);
  if (texture < 0) {
    gen_fatal_error("%s: texture %s doest exist", caller, name ? name : "");
    return;
  }
  gen_global_var_set(variable, double(texture));
}

}  // namespace

void lnd_set_sky_texture(const char* name) {
  set_texture_variable(LNDVAR_SKY_TEXTURE_NUMBER, name, "lnd_set_sky_texture");
}
void lnd_set_water_texture(const char* name) {
  set_texture_variable(LNDVAR_WATER_TEXTURE_NUMBER, name, "lnd_set_water_texture");
}
void lnd_set_background_texture(const char* name) {
  set_texture_variable(LNDVAR_BACKGROUND_TEXTURE_NUMBER, name, "lnd_set_background_texture");
}
void lnd_set_texture_transparent_color(int16_t index) { gen_tex_set_palette_transparent_color(index); }

// ---- Height field ----

void lnd_heightfield_to_bitmap(const lnd_map* map, gen_bitmap* bitmap, int32_t width, int32_t height, float scale) {
  if (!bitmap) return;
  // The product is taken in 64 bits because the allocation below multiplies in 32: 50000 x 50000
  // is 2.5e9 and would overflow.
  if (width < 1 || height < 1 || int64_t(width) * height > INT32_MAX) {
    gen_fatal_error("lnd_heightfield_to_bitmap: wrong bitmap size %i x %i", width, height);
    return;
  }
  if (!map || !map->allocated) {
    gen_fatal_error("lnd_heightfield_to_bitmap : map is not in memory");
    return;
  }
  uint8_t* data =
      static_cast<uint8_t*>(gen_mem_malloc(kFile, __LINE__, width * height, "mybitmap in lnd_heightfield_to_bitmap"));
  // Up to here a failure leaves the caller's bitmap as it was. From the next line the bitmap holds
  // the buffer, which is not freed here.
  if (!data) return;
  *bitmap = gen_bitmap{width, height, data, 8, 0};
  // World distance between two pixels: 128 cells of size 10 over 64 pixels give a step of 20.
  const float step_x = float(map->width) * map->cell_size / float(width);
  const float step_z = float(map->height) * map->cell_size / float(height);
  float z = 0.0f;
  for (int32_t row = 0; row < height; row++, z += step_z) {
    float x = 0.0f;
    for (int32_t column = 0; column < width; column++, x += step_x) {
      const float v = lnd_get_height(kFile, __LINE__, map, x, z) * scale;
      // Limits the scaled height to a byte before the cast; the negated test also turns NaN into
      // 0. A height of 300 at scale 0.5 stores 150, at scale 1 it stores 255.
      data[row * width + column] = !(v > 0.0f) ? 0 : v >= 255.0f ? 255 : uint8_t(int32_t(v));
    }
  }
}

// ---- Altitude bands ----

void lnd_altitude_textures_init() { g_band_count = 0; }

// Bands are matched by exact altitude and kept in the order first added, so they must be added
// from low to high. With 0, 100, 50, a cell whose highest corner is 60 stops at 100 and never
// reaches 50.
void lnd_altitude_textures_add(float altitude, const char* name) {
  if (g_band_count == -1) {
    gen_fatal_error("lnd_altitude_textures_add: you have to init the altitude textures first");
    return;
  }
  int32_t b = 0;
  while (b < g_band_count && g_bands[b].altitude != altitude) b++;
  if (b == g_band_count) {
    if (g_band_count >= LND_ALTITUDE_BANDS) {
      gen_fatal_error("lnd_altitude_textures_add: too many altitude textures");
      return;
    }
    g_bands[b] = lnd_altitude_band{altitude, 0, {}};
    g_band_count++;
  }
  lnd_altitude_band& band = g_bands[b];
  if (band.count >= LND_ALTITUDE_TEXTURES) {
    gen_fatal_error("lnd_altitude_textures_add: too many altitude textures for altitude %f", double(altitude));
    return;
  }
  const int32_t texture = gen_tex_seek(name);
  // A missing texture is reported but still takes a slot as -1, so it can be drawn for a cell like
  // the others.
  if (texture < 0) gen_fatal_error("lnd_altitude_textures_add: cant find texture %s", name ? name : "");
  band.textures[band.count++] = texture < 0 ? -1 : texture;
}

// Each cell: a texture of band 0, then of each following band whose altitude
// is not above the cell's highest corner, stopping at the first that is.
void lnd_altitude_textures_apply(lnd_map* map) {
  if (g_band_count < 1) {
    gen_fatal_error("you must define textures for landscape creation");
    return;
  }
  if (!map || lnd_map_check(map, 0, 0, 0, "lnd_altitude_textures_apply")) return;
  // Picks one of the band's textures at random; the count test keeps the modulo from dividing by
  // zero.
  auto draw = [](const lnd_altitude_band& band, int32_t current) {
    return band.count > 0 ? band.textures[jx_rand() % band.count] : current;
  };
  // Checked once above: the corners and the cell are read and written in place.
  const size_t row = size_t(map->width) + 1;
  for (int32_t x = 0; x < map->width; x++)
    for (int32_t z = 0; z < map->height; z++) {
      // a[0] and a[1] are the cell's corners at z, a[row] and a[row + 1] those at z + 1.
      const float* a = map->altitude + size_t(z) * row + size_t(x);
      float h = a[0];
      h = std::fmax(h, a[1]);
      h = std::fmax(h, a[row + 1]);
      h = std::fmax(h, a[row]);
      int32_t texture = draw(g_bands[0], -1);
      // Every band passed calls jx_rand, even when a later band replaces its texture, so changing
      // the bands or the loop order also changes the picks for later cells.
      for (int32_t b = 1; b < g_band_count && !(g_bands[b].altitude > h); b++) texture = draw(g_bands[b], texture);
      uint8_t* c = map->cell + (size_t(z) * size_t(map->width) + size_t(x)) * LND_CELL_SIZE;
      // The number is stored as 16 bits, low byte first: 300 becomes 0x2C, 0x01 and -1 becomes
      // 0xFF, 0xFF. Byte 0, which holds the type bit read by lnd_get_height, is left alone.
      c[1] = uint8_t(uint16_t(int16_t(texture)));
      c[2] = uint8_t(uint16_t(int16_t(texture)) >> 8);
    }
}

// Returns the live array; the count is -1 before lnd_altitude_textures_init, so a caller must not
// take it as a size unchecked.
const lnd_altitude_band* lnd_altitude_textures_get(int32_t* count) {
  if (count) *count = g_band_count;
  return g_bands;
}
