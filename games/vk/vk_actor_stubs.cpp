// The actors' calls from the player's tick: particles, shots, enemies,
// missions, weather and sounds by distance. Their own code fills these in;
// until then they do nothing.
#include "games/vk/vk_enemy.h"
#include "games/vk/vk_mission.h"
#include "games/vk/vk_particle.h"
#include "games/vk/vk_sounds.h"
#include "games/vk/vk_weather.h"

namespace vk {

void particles_ring(int32_t, float, float, float, float, float, float, float) {}
void particle_debris(int32_t, float, float, float, float, float) {}
void player_shot_create(float, float, float) {}
int32_t enemy_count(int32_t, float* nearest) {
  if (nearest) *nearest = -1.0f;
  return 0;
}
void graveyard_update() {}
void missions_update() {}
void sky_weather_update() {}
void sounds_by_distance_update() {}

}  // namespace vk
