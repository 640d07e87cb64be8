// lsh_particles: the landscape games' pool of short-lived effect objects.
//
// Each particle owns one engine object of its type, moves it in a straight
// line, spins and grows it and fades it through its transparency factor; it
// dies (object destroyed, slot freed) once that factor leaves (0, 2). A
// pending delay holds it hidden at (-9999, -9999, -9999). The pool's size is
// the game's (30 for the main game); a full pool drops the new particle. An
// inited flag, set by the first particles_init and never cleared, guards
// every call ("particles system not inited"). Engine calls carry the source
// name the game gives. Main thread only.
#pragma once
#include <cstdint>
#include <vector>

namespace landshell {

struct Particle;
using ParticleCallback = void (*)(Particle&);

struct Particle {
  uint8_t in_use;
  int32_t object;
  float x, y, z;
  float delay;   // while 0 or more it only counts down by 0.01 a tick
  float spin;    // added to the object's third angle
  float growth;  // added to each scale factor
  float velocity_x, velocity_y, velocity_z;
  float fade;  // subtracted from the transparency factor
  // The fourth game's fields (zero for the main game, which leaves them).
  float speed;                 // bullets and shots
  float pitch, heading, roll;  // the object's angles, when the pool copies them
  float gravity;               // taken from velocity y after each move
  ParticleCallback update;     // first in each of the particle's ticks
  ParticleCallback end;        // when it dies
  float counter, period;       // the callbacks' own
  int32_t light;               // its dynamic light, -1 once gone
  float scale;                 // multiplies the object's scale once; 0 is 1.0
};

struct ParticlePool {
  std::vector<Particle> slots;
  bool inited = false;
  const char* source = "PARTICLE.c";  // caller file of the engine calls
  // The fourth game: roll + spin, angles = pitch, heading, roll each tick;
  // otherwise spin turns the object's third angle.
  bool record_angles = false;
};

// Clears every slot (size `count`) and sets the inited flag.
void particles_init(ParticlePool& pool, int32_t count);
// 1 when inited; else the fatal error and 0.
int check_particles_inited(const ParticlePool& pool);
// False when the pool is full (the particle dropped) or the object failed.
bool particle_add(ParticlePool& pool, int32_t type, const Particle& record);
void particles_update(ParticlePool& pool);
// Eight particles on a horizontal circle, moving outward by `speed`; type 18
// (fireworks) rises by (jx_rand() mod 60) x 0.01.
void particles_ring(ParticlePool& pool, int32_t type, float x, float y, float z, float radius, float fade, float speed,
                    float delay);
int32_t particles_busy(const ParticlePool& pool);

}  // namespace landshell
