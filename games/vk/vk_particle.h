// vk_particle: VK's particles, bullets and shots.
#pragma once
#include <cstdint>

namespace vk {

// Eight particles on a horizontal ring around (x, z) at height y.
void particles_ring(int32_t type, float x, float y, float z, float radius, float fade, float speed, float delay);
void particle_debris(int32_t type, float x, float y, float z, float delay, float speed);
// A shot of the player from the point, along the player's heading and pitch.
void player_shot_create(float x, float y, float z);

}  // namespace vk
