// Test fixture of VK's actors: sample level 1 loaded from a definition that
// adds the enemies', particles', bullets' and shot's object types (sprites,
// collision spheres where the rules test them), the player placed in the
// middle of the map through the actors' view of it, sounds counted.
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

namespace vk_test {

// The actor types' lines: enemies 100-107 (value 1 health 2, value 2 score
// 150, a sphere of id 1; the skeleton's second sphere id 3), the shot 203,
// the bullets 260 (tested as 261) and 265, and sprites for every effect.
inline std::vector<std::string> actor_types() {
  std::vector<std::string> l;
  auto type = [&l](int n, float scale, std::vector<std::string> more) {
    l.push_back("OBJECT_TYPE " + std::to_string(n));
    l.push_back("CATEGORY 1");
    l.push_back("VAR SPARK");
    l.push_back("SCALE_X " + std::to_string(scale));
    l.push_back("SCALE_Y " + std::to_string(scale));
    l.push_back("SCALE_Z " + std::to_string(scale));
    l.insert(l.end(), more.begin(), more.end());
    l.push_back("");
  };
  for (int n = 100; n <= 107; n++)
    type(n, 40, {"SKILL 0 = 2", "SKILL 1 = 150", "COLLISION_SPHERE RADIOUS = 40 Y = 40 VALUE = 1"});
  type(203, 10, {"COLLISION_SPHERE RADIOUS = 8 Y = 0 VALUE = 1"});
  for (int n = 209; n <= 240; n++) type(n, 20, {});
  type(260, 15, {});
  type(261, 15, {"COLLISION_SPHERE RADIOUS = 15 Y = 0 VALUE = 1"});
  type(265, 15, {"COLLISION_SPHERE RADIOUS = 15 Y = 0 VALUE = 1"});
  for (int n : {262, 267}) type(n, 10, {});
  for (int n = 280; n <= 291; n++) type(n, 30, {});
  // The sky boxes of day, rain and night.
  for (int i = 0; i < 6; i++) {
    l.push_back("TEXTURE SKYBOX" + std::to_string(i) + " = LEVELS\\VK_SKY.PCX");
    l.push_back("TEXTURE SKYBOX_RAIN" + std::to_string(i) + " = LEVELS\\VK_ROCK.PCX");
  }
  l.push_back("TEXTURE STARS = LEVELS\\VK_SNOW.PCX");
  return l;
}

}  // namespace vk_test

class VkActorTest : public VkLevelTest {
 protected:
  void SetUp() override {
    VkLevelTest::SetUp();
    const std::string def = mk::vk_def_text(1, {}, vk_test::actor_types());
    jx_test::write_file("ACTORS.DEF", def);
    load(1, 1234, "ACTORS.DEF");
    ASSERT_EQ(first_error(), "");
    vk::actor_world_reset();
    vk::weather_reset();
    vk::missions_reset();
    vk::ActorWorld& w = vk::actor_world();
    w.x = 3200, w.z = 3200;
    w.y = LND_GET_HEIGHT(&map(), w.x, w.z);
    w.camera = 3;
    scores().clear();
    w.add_score = [](const char* phrase, int32_t points) { scores().push_back({phrase, points}); };
  }
  void TearDown() override {
    vk::actor_world_reset();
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
