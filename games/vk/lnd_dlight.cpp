#include "games/vk/lnd_dlight.h"

#include <algorithm>
#include <cmath>

void lnd_dynamic_light_apply(lnd_map* map, const gen_light* light, uint8_t subtract) {
  if (!map || !light || !map->allocated || !map->altitude || !map->light) return;
  const float s = map->cell_size;
  if (!(s > 0.0f) || !std::isfinite(s)) return;
  const float radius = light->radius;
  if (!(radius > 0.0f) || !std::isfinite(radius) || !std::isfinite(light->x) || !std::isfinite(light->z)) return;
  // Centre vertex and reach, in double so that far lights cannot overflow;
  // the loops then keep to the map's vertices.
  const double i0 = std::trunc(double(light->x / s)) - (light->x < 0.0f ? 1 : 0);
  const double j0 = std::trunc(double(light->z / s)) - (light->z < 0.0f ? 1 : 0);
  const double k = std::trunc(double(radius / s + 1.0f));
  auto within = [](double v, int32_t last) { return int64_t(std::clamp(v, -1.0, double(last) + 1.0)); };
  const int64_t i_first = std::max<int64_t>(within(i0 - k, map->width), 0);
  const int64_t j_first = std::max<int64_t>(within(j0 - k, map->height), 0);
  const int64_t i_last = std::min<int64_t>(within(i0 + k + 1.0, map->width), map->width);
  const int64_t j_last = std::min<int64_t>(within(j0 + k + 1.0, map->height), map->height);
  const float sign = subtract ? -1.0f : 1.0f;
  // A light of no intensity (as a changing object's starts) adds the same
  // signed zero to every vertex whose height is a number: the weight, from +0
  // to 1, times a zero is that zero. Its distances are not measured.
  const float zero = light->intensity;
  const bool dark = zero == 0.0f && std::isfinite(light->y) && std::isfinite(light->red) &&
                    std::isfinite(light->green) && std::isfinite(light->blue);
  const float dark_red = sign * (light->red * zero), dark_green = sign * (light->green * zero),
              dark_blue = sign * (light->blue * zero);
  for (int64_t i = i_first; i <= i_last; i++) {
    for (int64_t j = j_first; j <= j_last; j++) {
      const int64_t v = j * (int64_t(map->width) + 1) + i;
      if (dark && !std::isnan(map->altitude[v])) {
        lnd_light& l = map->light[v];
        l.red += dark_red;
        l.green += dark_green;
        l.blue += dark_blue;
        continue;
      }
      const float dx = float(i) * s - light->x, dz = float(j) * s - light->z;
      const float dy = map->altitude[v] - light->y;
      const float d = std::sqrt(dx * dx + dz * dz + dy * dy);
      float w = (radius - d) / radius;
      if (w < 0.0f) w = 0.0f;
      w *= light->intensity;
      lnd_light& l = map->light[v];
      l.red += sign * (light->red * w);
      l.green += sign * (light->green * w);
      l.blue += sign * (light->blue * w);
    }
  }
}

void lnd_dynamic_light_add(lnd_map* map, const gen_light* light) { lnd_dynamic_light_apply(map, light, 0); }
void lnd_dynamic_light_remove(lnd_map* map, const gen_light* light) { lnd_dynamic_light_apply(map, light, 1); }

int32_t lnd_dynamic_light_create(lnd_map* map, gen_light* light) {
  if (!light) return -1;
  lnd_dynamic_light_add(map, light);
  const int32_t n = gen_light_create(light);
  if (n < 0) lnd_dynamic_light_remove(map, light);  // the map keeps no light the table lost
  return n;
}

void lnd_dynamic_light_get(lnd_map*, int32_t light, gen_light* out) { gen_light_get(light, out); }

void lnd_dynamic_light_move(lnd_map* map, int32_t light, const gen_light* record) {
  gen_light old{};
  if (!record || !gen_light_get(light, &old)) return;
  // Only a light in use is stamped.
  if (old.in_use) lnd_dynamic_light_remove(map, &old);
  gen_light_set(light, record);
  gen_light now{};
  if (gen_light_get(light, &now) && now.in_use) lnd_dynamic_light_add(map, &now);
}

void lnd_dynamic_light_destroy(lnd_map* map, int32_t light) {
  gen_light old{};
  if (!gen_light_get(light, &old)) return;
  if (old.in_use) lnd_dynamic_light_remove(map, &old);
  gen_light_destroy(light);  // reports a light already gone
}
