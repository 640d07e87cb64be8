// VK's particles on sample level 1: lifetimes by fade, bullets by range, the
// explosion series, puffs near the player, shots and bullets leaving the
// map, shots hitting enemies (with the sounds where they were), hidden
// objects, the flyer and the walker, the pool full with lights, and the
// draws of an explosion with debris, an enemy's end and a hurt.
#include <array>
#include <cmath>
#include <memory>

#include "engine3d/gen_ligh.h"
#include "games/vk/vk_co.h"
#include "games/vk/vk_enemy_test_util.h"
#include "games/vk/vk_sound_test_util.h"
#include "games/vk/vk_player.h"
#include "games/vk/vk_sounds.h"
#include "tests/jx_golden.h"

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

// A shot of the player put at a point, moving nowhere: the first update
// finds its object still parked, the second one where it hits.
void shot_at(float x, float y, float z) {
  Particle s = vk::particle_record();
  s.x = x, s.y = y, s.z = z;
  s.speed = 23;
  s.delay = -1;
  s.update = vk::player_shot_update;
  ASSERT_TRUE(vk::particle_add(203, s));
  vk::particles_update();
  vk::particles_update();
}

class VkShots : public VkActorTest {
 protected:
  void SetUp() override {
    VkActorTest::SetUp();
    if (!HasFatalFailure()) sounds_ = std::make_unique<vk_test::SoundsOn>();
  }
  void TearDown() override {
    sounds_.reset();
    VkActorTest::TearDown();
  }
  std::unique_ptr<vk_test::SoundsOn> sounds_;
};

// By the sphere the shot touches: the body takes a point of health (the
// last one destroys the enemy: its score and sound 27), sound 23 either
// way, both where the enemy was; the skeleton's head makes it collapse
// with sound 27 alone.
TEST_F(VkShots, ShotsHittingEnemiesByShape) {
  struct Case {
    const char* name;
    int kind;
    float health, aim_y;
    bool destroyed;
    float health_after;
    bool sound_27, sound_23;
  } cases[] = {
      {"last point", vk::ENEMY_SNAKE, 1, 40, true, 0, true, true},
      {"a wound", vk::ENEMY_SNAKE, 3, 40, false, 2, false, true},
      {"the skeleton's head", vk::ENEMY_SKELETON, 2, 89, false, 2, true, false},
  };
  vk::state().player.camera_number = 0;
  vk::state().player.heading = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vk::enemies_reset();
    vk::app_sounds_stop_all();
    scores().clear();
    vk::enemy_create(c.kind, 3600, 0, 3200, 0, 0);
    vk::enemies_process();  // shows up
    vk::Enemy& e = vk::enemies()[0];
    ASSERT_LT(e.delay, 0);
    e.health = c.health;
    const std::array<float, 3> where = {e.x, e.y, e.z};
    shot_at(e.x, e.y + c.aim_y, e.z);
    EXPECT_EQ(busy_of_type(203), 0);  // the shot is gone
    EXPECT_EQ(!e.in_use, c.destroyed);
    if (c.destroyed) {
      ASSERT_EQ(scores().size(), 1u);
      EXPECT_EQ(scores()[0].first, "SNAKE");
      EXPECT_EQ(scores()[0].second, 300);
    } else {
      EXPECT_EQ(e.health, c.health_after);
      EXPECT_TRUE(scores().empty());
    }
    if (c.kind == vk::ENEMY_SKELETON) {
      EXPECT_EQ(e.state, 3);
      EXPECT_EQ(+object(e.object).animation_phase, 0.0f);
    }
    EXPECT_EQ(sounds_->playing(27), c.sound_27);
    EXPECT_EQ(sounds_->playing(23), c.sound_23);
    for (int id : {27, 23}) {
      if (sounds_->playing(id)) {
        EXPECT_EQ(sounds_->at(id), where) << id;
      }
    }
  }
  EXPECT_EQ(first_error(), "");
}

// Hidden objects count down only from between 400 and 1800 away, with
// sound 43 at them; the last count brings their enemy and "SECRET".
TEST_F(VkShots, HiddenObjectsCountDownFromAfar) {
  struct Case {
    int type, kind, points;
  } cases[] = {{165, vk::ENEMY_OWL, 500}, {166, vk::ENEMY_GHOST, 3000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const std::vector<int32_t> found = of_type(c.type);
    ASSERT_EQ(found.size(), 1u);
    const int32_t n = found[0];
    const gen_obj_object o = object(n);
    const int hits = int(o.skill[7]);
    const std::array<float, 3> object_at = {float(o.x), float(o.y), float(o.z)};
    ASSERT_GT(hits, 1);
    vk::enemies_reset();
    scores().clear();
    vk::Player& w = vk::state().player;
    w.x = float(o.x) + 300, w.z = float(o.z);
    vk::app_sounds_stop_all();
    shot_at(float(o.x), float(o.y) + 25, float(o.z));
    EXPECT_EQ(+object(n).skill[7], float(hits));
    EXPECT_FALSE(sounds_->playing(43));
    w.x = float(o.x) + 1000;
    for (int i = 1; i <= hits; i++) {
      vk::app_sounds_stop_all();
      shot_at(float(o.x), float(o.y) + 25, float(o.z));
      EXPECT_EQ(+object(n).skill[7], float(hits - i));
      EXPECT_TRUE(sounds_->playing(43));
      EXPECT_EQ(sounds_->at(43), object_at);
      EXPECT_EQ(vk::enemy_count(c.kind, nullptr), i == hits ? 1 : 0);
    }
    EXPECT_EQ(scores(), (std::vector<std::pair<std::string, int>>{{"SECRET", c.points}}));
    const vk::Enemy& e = vk::enemies()[0];
    const std::array<float, 3> enemy_at = {e.x, e.y, e.z};
    EXPECT_EQ(enemy_at, object_at);
    // Spent: no more counting.
    vk::app_sounds_stop_all();
    shot_at(float(o.x), float(o.y) + 25, float(o.z));
    EXPECT_FALSE(sounds_->playing(43));
    EXPECT_EQ(scores().size(), 1u);
  }
  EXPECT_EQ(first_error(), "");
}

// The flyer shot down leaves a potion that joins the changing objects and
// is parked away; the walker leaves wool tufts (at most 20) and runs.
TEST_F(VkActorTest, ShotsAtTheFlyerAndTheWalker) {
  const int32_t bird = of_type(160).at(0), sheep = of_type(161).at(0);
  gen_obj_object o = object(bird);
  const int potions = vk::co_count(191);
  shot_at(float(o.x), float(o.y) + 5, float(o.z));
  EXPECT_EQ(+object(bird).x, -999999.0);
  EXPECT_EQ(vk::co_count(191), potions + 1);
  EXPECT_EQ(busy_of_type(212), 10);
  const std::vector<int32_t> potion = of_type(191);
  int at_the_bird = 0;
  for (int32_t n : potion) at_the_bird += object(n).x == o.x && object(n).z == o.z;
  EXPECT_EQ(at_the_bird, 1);

  o = object(sheep);
  o.skill[0] = 32768 + 16 + 3;
  gen_obj_set(sheep, &o);
  shot_at(float(o.x), float(o.y) + 15, float(o.z));
  o = object(sheep);
  EXPECT_EQ(+o.skill[0], float(32768 + 16 + 8));
  EXPECT_EQ(+o.skill[1], 1000.0f);
  EXPECT_EQ(busy_of_type(212), 16);
  ASSERT_EQ(of_type(196).size(), 1u);
  EXPECT_NEAR(object(of_type(196)[0]).y, o.y + 120, 1e-3);
  EXPECT_EQ(vk::co_count(196), 1);
  for (int i = 0; i < 25; i++) shot_at(float(o.x), float(o.y) + 15, float(o.z));
  EXPECT_EQ(vk::co_count(196), 20);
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

// Every particle the three makers add, from one seed, in the order they
// come: a draw taken, dropped or moved shows as another value or order.
TEST_F(VkActorTest, TheParticlesOfAnExplosionAnEnemysEndAndAHurtFromOneSeed) {
  std::string text;
  size_t seen = 0;
  auto added = [&text, &seen](const char* what) {
    text += std::string(what) + "\n";
    std::vector<const Particle*> now;
    for (const Particle& p : vk::particles().slots)
      if (p.in_use) now.push_back(&p);
    char line[256];
    for (size_t i = seen; i < now.size(); i++) {
      const Particle& p = *now[i];
      snprintf(line, sizeof line, "%d d%.3f (%.2f %.2f %.2f) v(%.3f %.3f %.3f) h%.2f s%.3f g%.3f f%.4f\n",
               int(object(p.object).type), p.delay, p.x, p.y, p.z, p.velocity_x, p.velocity_y, p.velocity_z, p.heading,
               p.spin, p.growth, p.fade);
      text += line;
    }
    seen = now.size();
  };
  jx_rand_seed(77);
  vk::particle_explosion(230, 3200, 200, 3200, 0, 0, 0.8f, 0, 0.033f, 2.3f, true);
  added("explosion 230 with debris");
  vk::enemy_create(vk::ENEMY_OWL, 3400, 0, 3200, 0, 0);
  vk::enemies_process();
  added("an owl shows up");
  vk::enemy_destroy(0, 1, 2.5f);
  added("enemy_destroy 1 x 2.5");
  vk::Player& w = vk::state().player;
  w.energy = 1.0f;
  w.hurt_protection = 0;
  w.invulnerable = 0;
  vk::player_damage(0.1f);
  added("player_damage 0.1");
  EXPECT_TRUE(jx_golden::match_text("vk/actor_draws.txt", text));
}

}  // namespace
