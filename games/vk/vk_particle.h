// vk_particle: the fourth game's particles over the landscape shell's pool
// (200 slots, angles from the record, callbacks, lights, scale): effects,
// enemy bullets and the player's shots. Every draw is jx_rand's in the
// rules' order, discarded draws included. A light made for a particle the
// full pool drops is unstamped and destroyed. Main thread only.
#pragma once
#include <cstdint>

#include "games/landshell/lsh_particles.h"

namespace vk {

enum { PARTICLE_SLOTS = 200 };

landshell::ParticlePool& particles();
void particles_init();
void particles_update();
// A zeroed record with no light.
landshell::Particle particle_record();
// Adds the record; a light it holds is destroyed when the pool drops it.
bool particle_add(int32_t type, const landshell::Particle& record);
void particles_ring(int32_t type, float x, float y, float z, float radius, float fade, float speed, float delay);

void particle_puff(int32_t type, float x, float y, float z, float delay, float spin, float growth, float rise,
                   float fade);
void particle_spark(int32_t type, float x, float y, float z, float delay, float spin, float growth, float rise,
                    float fade);
void particle_explosion(int32_t type, float x, float y, float z, float delay, float spin, float growth, float rise,
                        float fade, float scale, bool debris);
void particle_splash(int32_t type, float x, float y, float z, float delay);
void particle_ground_decal(int32_t type, float x, float z);
void particle_debris(int32_t type, float x, float y, float z, float delay, float speed);
void bullet_create(int32_t type, float x, float y, float z, float speed, float heading, float pitch, float range,
                   float counter);
void player_shot_create(float x, float y, float z);

// Callbacks (exposed for tests).
void particle_vanish_near_player(landshell::Particle& p);
void particle_smoke_emitter(landshell::Particle& p);
void particle_light_fade(landshell::Particle& p);
void particle_light_end(landshell::Particle& p);
void particle_explosion_step(landshell::Particle& p);
void particle_debris_landing(landshell::Particle& p);
void bullet_update(landshell::Particle& p);
void player_shot_update(landshell::Particle& p);

// True when (x, z) lies on the map (the height query closes the game outside).
bool on_map(float x, float z);
// The terrain height at (x, z) taken at the nearest point inside the map.
float ground_height(float x, float z);

// The pool in a fixed byte form for the state hash.
uint32_t particles_hash(uint32_t hash);

}  // namespace vk
