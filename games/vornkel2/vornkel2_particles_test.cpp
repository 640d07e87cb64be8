// The particle pool: rings in a busy pool, delays, the inited guard.
#include "games/vornkel2/vornkel2_rules_test_util.h"

namespace {

using v2_test::flat_map;

TEST_F(V2Test, ARingInAPoolWith25BusySlotsAddsFive) {
  load(flat_map());
  landshell::ParticlePool& pool = vornkel2::particles();
  landshell::Particle p{};
  p.delay = 5;
  // These particles only fill slots. No update runs in this test, so their delay never counts
  // down.
  for (int i = 0; i < 25; i++) landshell::particle_add(pool, 15, p);
  EXPECT_EQ(landshell::particles_busy(pool), 25);
  const int before = count(16);
  // With 25 of the 30 slots taken, the ring gets the five that are free. The second ring finds
  // none and adds nothing, and that must not be reported as an error.
  landshell::particles_ring(pool, 16, 600, 20, 600, 5, -0.02f, 0.6f, 0);
  EXPECT_EQ(landshell::particles_busy(pool), 30);
  EXPECT_EQ(count(16) - before, 5);
  landshell::particles_ring(pool, 16, 600, 20, 600, 5, -0.02f, 0.6f, 0);
  EXPECT_EQ(landshell::particles_busy(pool), 30);
  EXPECT_EQ(errors(), "");
}

TEST_F(V2Test, ADelayedParticleWaitsHiddenThenMovesAndFades) {
  load(flat_map());
  landshell::ParticlePool& pool = vornkel2::particles();
  landshell::Particle p{};
  p.x = 100;
  p.y = 50;
  p.z = 200;
  p.delay = 0.05f;
  p.velocity_x = 1;
  p.growth = 0.1f;
  p.fade = 0.25f;
  landshell::particle_add(pool, 15, p);
  const int32_t n = pool.slots[0].object;
  for (int i = 0; i < 6; i++) {
    vornkel2::particles_update();
    EXPECT_EQ(+object(n).x, -9999.0) << i;
  }
  // The seventh update is the first to show the particle: x goes from 100 to 101 and alpha from 1
  // to 0.75, one step of each.
  vornkel2::particles_update();
  EXPECT_EQ(+object(n).x, 101.0);
  EXPECT_EQ(+object(n).alpha_factor, 0.75f);
  // Four steps of 0.25 fade it out: the slot frees and the object goes.
  for (int i = 0; i < 3; i++) vornkel2::particles_update();
  EXPECT_EQ(pool.slots[0].in_use, 0);
  EXPECT_EQ(count(15), 0);
}

TEST_F(V2Test, AParticleCallBeforeTheFirstLevelIsAnError) {
  // A fresh local pool is used because load() may already have set up the shared one.
  landshell::ParticlePool pool;
  landshell::particles_update(pool);
  EXPECT_EQ(first_error(), "particles system not inited");
  landshell::particles_ring(pool, 16, 0, 0, 0, 5, 0, 0, 0);
  // The update and the ring each report once, which makes two.
  EXPECT_EQ(error_count(), 2);
}

}  // namespace
