// Private helpers shared by the renderer's sources: the screen as the
// rasterisers see it, saturating conversions, and the colour map in use.
#pragma once
#include <cstdint>

#include "tileworld/tw_back.h"
#include "tileworld/tw_world.h"

namespace tw_render {

// The screen and its viewport, read once per call (the viewport fields are
// plain globals the games may write).
struct Screen {
  uint8_t* pixels;
  int64_t pitch;  // max_x + 1
  int32_t max_x, max_y;
};
inline bool screen(Screen* s) {
  s->pixels = tw_view.screen;
  s->max_x = tw_view.max_x < 32767 ? tw_view.max_x : 32767;
  s->max_y = tw_view.max_y < 32767 ? tw_view.max_y : 32767;
  s->pitch = int64_t(tw_view.max_x) + 1;
  return s->pixels && s->max_x >= 0 && s->max_y >= 0;
}

// Screen values of the projection: trunc(v) kept inside +-2^30 (NaN: 0), so
// a point far off the screen stays far off and 16.16 arithmetic in 64 bits
// never overflows.
constexpr int32_t kFar = 1 << 30;
inline int32_t screen_int(double v) {
  if (v != v) return 0;
  if (v <= -double(kFar)) return -kFar;
  if (v >= double(kFar)) return kFar;
  return int32_t(v);
}
// Fixed-point values from floating point, kept inside +-2^46.
inline int64_t fixed_int(double v) {
  constexpr double kLimit = 70368744177664.0;  // 2^46
  if (v != v) return 0;
  if (v <= -kLimit) return -int64_t(kLimit);
  if (v >= kLimit) return int64_t(kLimit);
  return int64_t(v);
}

// trunc(v) kept inside int16 (NaN: 0).
inline int16_t int16_of(double v) {
  if (v != v) return 0;
  return int16_t(v <= -32768.0 ? -32768 : v >= 32767.0 ? 32767 : int32_t(v));
}

template <typename T>
inline T clamp(T v, T lo, T hi) {
  return v < lo ? lo : v > hi ? hi : v;
}

// The map the rasterisers apply: the caller's while its shading is on and it
// is not the default (identity) map; else none.
inline const uint8_t* map_in_use(const uint8_t* map, uint8_t shading) {
  return shading && map && map != default_color_map ? map : nullptr;
}

// Row r of the shading table's colour block (clamped to 0..15); null without
// the shading table.
const uint8_t* shading_map(int32_t block, int32_t shade);

// The first and last texel rows a texture in the tile buffer may read with
// any column 0..255 (and one row either side) inside the buffer's block;
// false when the texture does not lie in the tile buffer.
bool texture_rows(const uint8_t* texture, int64_t* first_row, int64_t* last_row);

}  // namespace tw_render
