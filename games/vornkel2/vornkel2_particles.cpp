// PARTICLE: the main game's pool of 30 particles.
#include "games/vornkel2/vornkel2_rules_local.h"

namespace vornkel2 {

namespace {
landshell::ParticlePool g_pool;
}  // namespace

landshell::ParticlePool& particles() { return g_pool; }

void particles_init() { landshell::particles_init(g_pool, PARTICLES); }

void particles_update() { landshell::particles_update(g_pool); }

}  // namespace vornkel2
