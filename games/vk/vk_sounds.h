// vk_sounds: effects placed in the world (volume alone from the distance to
// the camera; the pan stays centred) and the looping sounds of enemy kinds.
#pragma once
#include <cstdint>

namespace vk {

// 100000 / distance to the camera, held to 50..100; 100 below distance 1.
int32_t app_sound_volume_by_distance(int32_t id);
void app_sound_play_at(int32_t id, float x, float y, float z);
void enemy_sounds_update(int32_t enemy_type, int32_t id);
// The every-fifth-tick step: the kinds' loops, explosions by distance,
// sounds 11 and 12 at 100.
void sounds_by_distance_update();

}  // namespace vk
