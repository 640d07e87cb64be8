// Test fixture of VK's actors: sample level 1 (its definition has the
// enemies', particles', bullets' and shot's object types and the sky boxes),
// the player placed in the middle of the map through the actors' view of it,
// scores counted.
#pragma once
#include <string>
#include <vector>

#include "engine3d/gen_ligh.h"
#include "engine3d/lnd_info.h"
#include "games/vk/vk_actors.h"
#include "games/vk/vk_enemy.h"
#include "games/vk/vk_level_test_util.h"
#include "games/vk/vk_mission.h"
#include "games/vk/vk_particle.h"
#include "games/vk/vk_weather.h"


class VkActorTest : public VkLevelTest {
 protected:
  void SetUp() override {
    VkLevelTest::SetUp();
    load(1, 1234);
    ASSERT_EQ(first_error(), "");
    vk::actor_hooks_reset();
    vk::weather_reset();
    vk::missions_reset();
    vk::Player& w = vk::state().player;
    w.x = 3200, w.z = 3200;
    w.y = LND_GET_HEIGHT(&map(), w.x, w.z);
    w.camera_number = 3;
    scores().clear();
    vk::actor_hooks().add_score = [](const char* phrase, int32_t points) { scores().push_back({phrase, points}); };
  }
  void TearDown() override {
    vk::actor_hooks_reset();
    VkLevelTest::TearDown();
  }
  static std::vector<std::pair<std::string, int>>& scores() {
    static std::vector<std::pair<std::string, int>> s;
    return s;
  }
  static const landshell::Particle* particle_of(int32_t object) {
    for (const landshell::Particle& p : vk::particles().slots)
      if (p.in_use && p.object == object) return &p;
    return nullptr;
  }
  static int32_t lights_in_use() {
    int32_t n = 0;
    for (int32_t i = 0; i < gen_light_capacity(); i++) {
      gen_light l{};
      if (gen_light_get(i, &l) && l.in_use) n++;
    }
    return n;
  }
  static int32_t busy() { return landshell::particles_busy(vk::particles()); }
  static int32_t busy_of_type(int type) {
    int32_t n = 0;
    for (const landshell::Particle& p : vk::particles().slots)
      if (p.in_use && object(p.object).type == type) n++;
    return n;
  }
  // Ticks until the pool holds no particle of the type; -1 past `limit`.
  static int ticks_until_gone(int32_t object, int limit) {
    for (int t = 1; t <= limit; t++) {
      vk::particles_update();
      if (!particle_of(object)) return t;
    }
    return -1;
  }
  // The particle last added (the highest slot in use).
  static landshell::Particle* last() {
    landshell::Particle* found = nullptr;
    for (landshell::Particle& p : vk::particles().slots)
      if (p.in_use) found = &p;
    return found;
  }
};
