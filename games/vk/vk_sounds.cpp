/*
 * Turns distance into a volume from 50 to 100, for sounds placed in the world and for one loop per
 * enemy kind. volume_for holds the falloff they share. The periodic update handles the enemy loops
 * first, then refreshes both explosions from their stored positions against the current camera.
 */
#include "games/vk/vk_sounds.h"

#include <algorithm>
#include <cmath>

#include "engine3d/gen_info.h"
#include "games/vk/vk.h"
#include "games/vk/vk_enemy.h"

namespace vk {

namespace {
// With 100000 the volume is full up to 1000 units, 80 at 1250 and 50 from 2000 on; with 70000
// those limits are 700 and 1400.
int32_t volume_for(double distance, double numerator) {
  if (!(distance >= 1.0)) return 100;  // at the camera (and below a unit)
  return std::clamp(int32_t(std::min(numerator / distance, 1000.0)), 50, 100);
}
}  // namespace

int32_t app_sound_volume_by_distance(int32_t id) {
  if (id < 1 || id > SOUND_SLOTS) return 100;
  const float* p = state().sound_positions[id];
  const double dx = p[0] - gen_global_var_get(4), dy = p[1] - gen_global_var_get(5),
               dz = p[2] - gen_global_var_get(6);
  return volume_for(std::sqrt(dx * dx + dy * dy + dz * dz), 100000.0);
}

void app_sound_play_at(int32_t id, float x, float y, float z) {
  // The position goes in before the volume is worked out from it.
  app_sound_play(id, false);
  app_sound_set_position(id, x, y, z);
  app_sound_set_volume(id, app_sound_volume_by_distance(id));
}

void enemy_sounds_update(int32_t enemy_type, int32_t id) {
  float nearest = -1.0f;
  const int32_t n = enemy_count(enemy_type, &nearest);
  if (n > 0 && nearest < 9999998.0f) {
    // Started only when silent, so a running loop just has its volume changed.
    if (!app_sound_is_playing(id)) app_sound_play(id, true);
    app_sound_set_volume(id, volume_for(nearest, 70000.0));
  } else if (app_sound_is_playing(id)) {
    app_sound_stop(id);
  }
}

void sounds_by_distance_update() {
  static const int32_t loops[][2] = {{ENEMY_BEE, 14}, {ENEMY_ZARDEK, 17}, {ENEMY_GHOST, 26}, {ENEMY_SNAKE, 16},
                                     {ENEMY_OWL, 15}};
  for (const auto& l : loops) enemy_sounds_update(l[0], l[1]);
  app_sound_set_volume(SND_EXPLOSION_1, app_sound_volume_by_distance(SND_EXPLOSION_1));
  app_sound_set_volume(SND_EXPLOSION_2, app_sound_volume_by_distance(SND_EXPLOSION_2));
  app_sound_set_volume(11, 100);
  app_sound_set_volume(12, 100);
}

}  // namespace vk
