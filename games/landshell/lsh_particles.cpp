/*
 * Runs a fixed set of slots, each pairing a particle's motion with an engine object. Adding copies
 * a record into the first free slot and creates its object out of view; each update reads the
 * object back, changes it and writes it again until its transparency factor ends the particle.
 * Slots are reused in place, so particles_init must come first, and nothing after it enlarges the
 * vector.
 */
#include "games/landshell/lsh_particles.h"

#include <cmath>

#include "engine3d/gen_info.h"
#include "engine3d/gen_obj.h"
#include "platform/base/jx_base.h"

namespace landshell {

void particles_init(ParticlePool& pool, int32_t count) {
  pool.slots.assign(size_t(count > 0 ? count : 0), Particle{});
  for (Particle& p : pool.slots) p.object = -1;
  pool.inited = true;
}

int check_particles_inited(const ParticlePool& pool) {
  if (pool.inited) return 1;
  gen_fatal_error("particles system not inited");
  return 0;
}

bool particle_add(ParticlePool& pool, int32_t type, const Particle& record) {
  if (!check_particles_inited(pool)) return false;
  for (Particle& p : pool.slots) {
    if (p.in_use) continue;
    p = record;
    p.in_use = 1;
    if (p.scale == 0.0f) p.scale = 1.0f;
    p.object = gen_obj_create(pool.source, __LINE__, type, -9999.0f, -9999.0f, -9999.0f);
    if (p.object < 0) {  // the pool could not grow (reported)
      // The record is already in the slot, so it is wiped to free the slot again.
      p = Particle{};
      p.object = -1;
      return false;
    }
    if (p.scale != 1.0f) {
      gen_obj_object o{};
      if (gen_obj_get(pool.source, __LINE__, p.object, &o)) {
        o.scale_x *= p.scale;
        o.scale_y *= p.scale;
        o.scale_z *= p.scale;
        gen_obj_set(pool.source, __LINE__, p.object, &o);
      }
    }
    return true;
  }
  return false;
}

void particles_update(ParticlePool& pool) {
  if (!check_particles_inited(pool)) return;
  for (Particle& p : pool.slots) {
    if (!p.in_use) continue;
    if (p.update) p.update(p);
    gen_obj_object o{};
    // When the object cannot be read, the slot is freed without calling end.
    if (!gen_obj_get(pool.source, __LINE__, p.object, &o)) {
      p.in_use = 0;
      continue;
    }
    // The object is not written back while waiting, so it stays where it was created. A delay of 0
    // still costs one tick: it becomes -0.01 and movement starts on the next.
    if (p.delay >= 0.0f) {
      p.delay -= 0.01f;
      continue;
    }
    if (pool.record_angles) {
      p.roll += p.spin;
      o.angle_x = p.pitch;
      o.angle_y = p.heading;
      o.angle_z = p.roll;
    } else {
      o.angle_z += p.spin;
    }
    o.scale_x += p.growth;
    o.scale_y += p.growth;
    o.scale_z += p.growth;
    p.x += p.velocity_x;
    p.y += p.velocity_y;
    p.z += p.velocity_z;
    p.velocity_y -= p.gravity;
    o.x = p.x;
    o.y = p.y;
    o.z = p.z;
    o.alpha_factor -= p.fade;
    gen_obj_set(pool.source, __LINE__, p.object, &o);
    if (o.alpha_factor <= 0.0f || o.alpha_factor >= 2.0f) {
      // Runs before the destroy, so the callback still gets the object's number in the record.
      if (p.end) p.end(p);
      gen_obj_destroy(pool.source, __LINE__, p.object);
      p = Particle{};
      p.object = -1;
    }
  }
}

void particles_ring(ParticlePool& pool, int32_t type, float x, float y, float z, float radius, float fade, float speed,
                    float delay) {
  if (!check_particles_inited(pool)) return;
  for (int i = 0; i < 8; i++) {
    // Eighths of a turn: i = 2 gives 1.57, so that particle starts near x + radius and moves along
    // x by speed.
    const float a = float(i) * 6.28f * 0.125f;
    Particle p{};
    p.x = x + std::sin(a) * radius;
    p.y = y;
    p.z = z - std::cos(a) * radius;
    p.velocity_x = std::sin(a) * speed;
    p.velocity_z = -std::cos(a) * speed;
    // Fireworks rise by the standard generator: a replay need not repeat them.
    if (type == 18) p.velocity_y = float(jx_rand() % 60) * 0.01f;
    p.fade = fade;
    p.delay = delay;
    particle_add(pool, type, p);
  }
}

int32_t particles_busy(const ParticlePool& pool) {
  int32_t n = 0;
  for (const Particle& p : pool.slots) n += p.in_use;
  return n;
}

}  // namespace landshell
