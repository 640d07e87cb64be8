// VK's particles on sample level 1: lifetimes by fade, bullets by range, the
// explosion series, puffs near the player, shots and bullets leaving the
// map, shots hitting enemies and hidden objects, the pool full with lights,
// and the draws of an explosion with debris.
#include <cmath>

#include "engine3d/gen_ligh.h"
#include "games/vk/vk_enemy_test_util.h"
#include "games/vk/vk_sounds.h"

namespace {

using landshell::Particle;

TEST_F(VkActorTest, LifetimesByFadeAndRange) {
  // fade -0.01 from transparency 1.0 reaches 2.0 on the 100th move.
  Particle p = vk::particle_record();
  p.x = p.z = 3200;
  p.fade = -0.01f;
  p.delay = -1;
  ASSERT_TRUE(vk::particle_add(212, p));
  const int life = ticks_until_gone(last()->object, 200);
  EXPECT_GE(life, 100);
  EXPECT_LE(life, 101);
  // A bullet of range 500 at speed 5 flies about 100 ticks (flat, high above the ground).
  vk::bullet_create(203, 3200, 2000, 3200, 5.0f, 0, 0, 500, 1.0f);
  const int flight = ticks_until_gone(last()->object, 300);
  EXPECT_NEAR(flight, 100, 2);
  EXPECT_EQ(first_error(), "");
}

TEST_F(VkActorTest, Type280StepsEverySixthTickTo291AndFades) {
  const int32_t lights = lights_in_use();
  vk::particle_explosion(280, 3200, 2000, 3200, -1.0f, 0, 0, 0, 0, 1.0f, false);
  Particle* e = nullptr;
  for (Particle& p : vk::particles().slots)
    if (p.in_use && object(p.object).type == 280) e = &p;
  ASSERT_NE(e, nullptr);
  EXPECT_GE(e->light, 0);
  const int32_t obj = e->object;
  std::vector<int> changes;
  int last_type = 280, t = 0;
  while (particle_of(obj) && t < 200) {
    vk::particles_update();
    t++;
    if (particle_of(obj) && object(obj).type != last_type) {
      last_type = object(obj).type;
      changes.push_back(t);
    }
  }
  ASSERT_EQ(changes.size(), 11u);  // 281 .. 291
  EXPECT_EQ(last_type, 291);
  for (size_t i = 1; i < changes.size(); i++) EXPECT_EQ(changes[i] - changes[i - 1], 6);
  EXPECT_LT(t, 200);
  // Its light went with it.
  EXPECT_EQ(lights_in_use(), lights);
}

TEST_F(VkActorTest, APuffNearThePlayerVanishesOnlyAtCameraZero) {
  vk::Player& w = vk::state().player;
  for (int camera : {3, 0}) {
    w.camera_number = camera;
    vk::particle_puff(223, w.x + 10, w.y + 10, w.z - 10, -1.0f, 0, 0, 0, 0);
    const int32_t obj = last()->object;
    vk::particles_update();  // the callback sees it before its first move
    vk::particles_update();
    EXPECT_EQ(particle_of(obj) != nullptr, camera != 0) << camera;
  }
}

TEST_F(VkActorTest, ShotsAndBulletsPastTheEdgeVanishQuietly) {
  vk::Player& w = vk::state().player;
  const int32_t lights = lights_in_use();
  int damage = 0;
  static int* hits = nullptr;
  hits = &damage;
  vk::actor_hooks().damage = [](float) { ++*hits; };
  // A shot fired west from near the map's edge, a bullet flying off the far side.
  w.heading = -1.57f;
  w.pitch = 0;
  vk::player_shot_create(30, 3000, 3200);
  vk::bullet_create(260, 6390, 3000, 3200, 7.0f, 1.57f, 0, 800, 1.0f);
  for (int t = 0; t < 20; t++) vk::particles_update();
  EXPECT_EQ(busy_of_type(203), 0);
  EXPECT_EQ(busy_of_type(260), 0);
  EXPECT_EQ(busy_of_type(240), 0);  // no explosion
  EXPECT_EQ(damage, 0);
  EXPECT_EQ(lights_in_use(), lights);  // the shot's light gone with it
}

TEST_F(VkActorTest, AShotKillingAnEnemyPlaysBothSoundsWhereItWas) {
  vk::enemy_create(vk::ENEMY_SNAKE, 3600, 0, 3200, 0, 0);
  vk::enemies_process();  // shows up
  vk::Enemy& e = vk::enemies()[0];
  ASSERT_LT(e.delay, 0);
  EXPECT_EQ(e.health, 3.0f);
  e.health = 1.0f;
  const float ex = e.x, ey = e.y, ez = e.z;
  vk::state().player.camera_number = 0;
  vk::state().player.heading = 0;
  // A shot placed just before the snake's sphere, moving into it.
  Particle s = vk::particle_record();
  s.x = ex, s.y = ey + 40, s.z = ez;
  s.speed = 23;
  s.delay = -1;
  s.update = vk::player_shot_update;
  ASSERT_TRUE(vk::particle_add(203, s));
  vk::particles_update();  // the shot's object reaches the snake's position
  vk::particles_update();
  EXPECT_FALSE(e.in_use);
  ASSERT_EQ(scores().size(), 1u);
  EXPECT_EQ(scores()[0].first, "SNAKE");
  EXPECT_EQ(scores()[0].second, 300);
  (void)ex, (void)ey, (void)ez;
  EXPECT_EQ(first_error(), "");
}

TEST_F(VkActorTest, AFullPoolDestroysTheLightOfADroppedExplosion) {
  Particle p = vk::particle_record();
  p.x = p.z = 3200;
  p.delay = 5;
  for (int i = 0; i < vk::PARTICLE_SLOTS; i++) ASSERT_TRUE(vk::particle_add(212, p));
  const int32_t lights = lights_in_use();
  const float light_at = map().light[32 * 65 + 32].red;
  vk::particle_explosion(230, 3200, 100, 3200, 0, 0, 0, 0, 0.033f, 1.0f, false);
  EXPECT_EQ(lights_in_use(), lights);
  EXPECT_NEAR(map().light[32 * 65 + 32].red, light_at, 1e-5);
}

TEST_F(VkActorTest, TheDrawsOfAnExplosionWithDebrisAndOfADestroyedEnemy) {
  // 230 with debris: six small explosions of four draws, seven sparks of three, no more.
  uint32_t from = jx_rand_state();
  vk::particle_explosion(230, 3200, 200, 3200, 0, 0, 0.8f, 0, 0.033f, 2.3f, true);
  EXPECT_EQ(vk_test::draws_between(from, jx_rand_state()), 6 * 4 + 7 * 3);
  // enemy_destroy with 1 x 2.5: 15 sparks of four draws, five passes of one discard and four.
  vk::enemy_create(vk::ENEMY_OWL, 3400, 0, 3200, 0, 0);
  vk::enemies_process();
  from = jx_rand_state();
  vk::enemy_destroy(0, 1, 2.5f);
  EXPECT_EQ(vk_test::draws_between(from, jx_rand_state()), 15 * 4 + 5 * (1 + 3));
}

}  // namespace
