// The sprite rasteriser: an object's picture as a billboard facing the
// camera, scaled, mirrored, clipped to a window, blended, shaded or smoothed.
#include <algorithm>
#include <vector>

#include "tileworld/tw_render.h"
#include "tileworld/tw_render_local.h"

using namespace tw_render;

namespace {

constexpr double kNoClip = 999.0;

// The texel column of each drawn screen column, kept inside the bitmap (a
// mirrored sprite scaled far beyond its size would step past column 0).
std::vector<int32_t>& column_texels() {
  static std::vector<int32_t> columns;
  return columns;
}

// Along each row the first pixel of a run of opaque texels is blended with
// what lies under it through table 2, the run's last with what lies right of
// it; the pixels between take the texel.
void smooth_row(uint8_t* out, const uint8_t* src, const int32_t* columns, int64_t count, const uint8_t* t2) {
  bool run = false;
  uint8_t last = 0;
  for (int64_t i = 0; i < count; i++) {
    const uint8_t t = src[columns[i]];
    if (t) {
      out[i] = run ? t : t2[t * 256 + out[i]];
      run = true;
      last = t;
    } else if (run) {
      out[i - 1] = t2[last * 256 + out[i]];
      run = false;
    }
  }
}

}  // namespace

void draw_object_sprite(int32_t object, double x, double y, double z, double clip_left, double clip_right,
                        double clip_top, double clip_bottom, const uint8_t* map) {
  Screen s;
  if (object <= 0 || object >= TW_OBJECTS || !objects || !screen(&s)) return;
  const World_Object o = objects[object];
  const double d = z - o.z;
  if (!(d >= 5)) return;
  if (!sprite_bitmap_index || o.sprite_bitmap < 0 || o.sprite_bitmap >= sprite_bitmap_count) return;  // "NULL"
  const Sprite_Bitmap& bitmap = sprite_bitmap_index[o.sprite_bitmap];
  if (!bitmap.pixels || bitmap.width <= 0 || bitmap.height <= 0) return;

  const TW_VIEW& v = tw_view;
  const int64_t w = screen_int(o.width * v.scale_x / d), h = screen_int(o.height * v.scale_y / d);
  if (w <= 0 || h <= 0) return;
  const int64_t left = v.center_x + int64_t(screen_int(v.scale_x * (o.x - x) / d)) - w / 2;
  const int64_t bottom = v.center_y - int64_t(screen_int(v.scale_y * (o.y - y) / d));
  const int64_t top = bottom - h;

  const int64_t window_left = std::max<int64_t>(screen_int(clip_left), 0);
  const int64_t window_right = std::min<int64_t>(screen_int(clip_right), s.max_x);
  const int64_t window_top =
      clip_top >= kNoClip ? 0 : std::max<int64_t>(v.center_y - int64_t(screen_int(v.scale_y * clip_top / d)), 0);
  const int64_t window_bottom =
      clip_bottom <= -kNoClip ? s.max_y
                              : std::min<int64_t>(v.center_y - int64_t(screen_int(v.scale_y * clip_bottom / d)), s.max_y);
  const int64_t x0 = left > window_left ? left : window_left;
  const int64_t x1 = left + w - 1 < window_right ? left + w - 1 : window_right;
  const int64_t y0 = top > window_top ? top : window_top;
  const int64_t y1 = bottom - 1 < window_bottom ? bottom - 1 : window_bottom;
  if (x0 > x1 || y0 > y1) return;

  const int64_t width = bitmap.width, height = bitmap.height;
  const int64_t u_step = width * 65536 / w, v_step = height * 65536 / h;
  const int64_t du = o.mirror_x ? -u_step : u_step, dv = o.mirror_y ? -v_step : v_step;
  const int64_t u = (o.mirror_x ? width * 65536 - 100 : 0) + (x0 - left) * du;
  int64_t tv = (o.mirror_y ? height * 65536 - 100 : 0) + (y0 - top) * dv;

  const int64_t count = x1 - x0 + 1;
  std::vector<int32_t>& columns = column_texels();
  if (columns.size() < size_t(count)) columns.resize(size_t(count));
  for (int64_t i = 0; i < count; i++) columns[size_t(i)] = int32_t(clamp<int64_t>((u + i * du) >> 16, 0, width - 1));
  const int32_t* col = columns.data();

  const uint8_t* table = o.blend ? transparency_table(o.blend) : nullptr;  // none loaded: unblended
  map = map_in_use(map, tw_shading.objects);
  const uint8_t* smooth = tw_shading.smoothing ? transparency_table(2) : nullptr;
  for (int64_t row = y0; row <= y1; row++, tv += dv) {
    const uint8_t* src = bitmap.pixels + clamp<int64_t>(tv >> 16, 0, height - 1) * width;
    uint8_t* out = s.pixels + row * s.pitch + x0;
    if (table) {
      for (int64_t i = 0; i < count; i++)
        if (const uint8_t t = src[col[i]]) out[i] = table[t * 256 + out[i]];
    } else if (map) {
      for (int64_t i = 0; i < count; i++)
        if (const uint8_t t = src[col[i]]) out[i] = map[t];
    } else if (smooth) {
      smooth_row(out, src, col, count, smooth);
    } else {
      for (int64_t i = 0; i < count; i++)
        if (const uint8_t t = src[col[i]]) out[i] = t;
    }
  }
}
