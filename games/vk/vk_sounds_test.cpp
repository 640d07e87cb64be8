// VK's positional volumes by distance to the camera.
#include <gtest/gtest.h>

#include "engine3d/gen_info.h"
#include "engine3d/gen_test_fixture.h"
#include "games/vk/vk.h"
#include "games/vk/vk_sounds.h"

namespace {

class VkSounds : public GenTest {};

TEST_F(VkSounds, VolumeByDistance) {
  gen_global_var_init(100);
  for (int v : {LNDVAR_CAMERA_X, LNDVAR_CAMERA_Y, LNDVAR_CAMERA_Z})
    gen_global_var_define(v, "camera", GEN_VAR_FREE_REAL, 0, 0, 0);
  vk::reset_state();
  struct Case {
    float x, y, z;
    int volume;
  } cases[] = {
      {0, 0, 0, 100},       // at the camera
      {0.5f, 0, 0, 100},    // below one unit
      {600, 0, 800, 100},   // 1,000
      {0, 1250, 0, 80},     // 100000 / 1250
      {0, 0, 1999, 50},     // 50.02
      {0, 0, 2000, 50},
      {3000, 0, 0, 50},     // beyond 2,000
      {0, -1500, 0, 66},
  };
  for (const Case& c : cases) {
    vk::state().sound_positions[7][0] = c.x;
    vk::state().sound_positions[7][1] = c.y;
    vk::state().sound_positions[7][2] = c.z;
    EXPECT_EQ(vk::app_sound_volume_by_distance(7), c.volume) << c.x << " " << c.y << " " << c.z;
  }
  // The camera moved: the same place, another volume.
  vk::state().sound_positions[7][1] = 0;
  vk::state().sound_positions[7][2] = 2500;
  EXPECT_EQ(vk::app_sound_volume_by_distance(7), 50);
  gen_global_var_set(LNDVAR_CAMERA_Z, 1000);
  EXPECT_EQ(vk::app_sound_volume_by_distance(7), 66);
  gen_global_var_end();
}

}  // namespace

#include "games/vk/vk_actors.h"
#include "games/vk/vk_enemy.h"
#include "games/vk/vk_player_test_util.h"
#include "games/vk/vk_sound_test_util.h"

namespace {

class VkSoundsInPlay : public vk_test::VkPlayer {};

// Each fifth tick of the player: an explosion's volume follows the camera
// from where it was played, and a kind's loop starts with its first enemy
// shown up (not with one still waiting) and stops with its last.
TEST_F(VkSoundsInPlay, VolumesAndLoopsEveryFifthTick) {
  start();
  vk_test::SoundsOn sounds;
  vk::Player& p = player();
  ticks(1);
  const float fx = p.x + 2200, fz = p.z;
  vk::app_sound_play_at(vk::SND_EXPLOSION_1, fx, lnd_get_height("test", 0, &map(), fx, fz), fz);
  const int32_t far = sounds.device_volume_for(50), near = sounds.device_volume_for(100);
  ASSERT_NE(far, near);
  EXPECT_EQ(sounds.device_volume(vk::SND_EXPLOSION_1), far);
  // Within five ticks of a move beside it, at the tick the counter says.
  p.x = fx - 100;
  int changed_at = -1;
  for (int t = 1; t <= 5 && changed_at < 0; t++) {
    ticks(1);
    if (sounds.device_volume(vk::SND_EXPLOSION_1) == near) changed_at = t;
    else EXPECT_EQ(sounds.device_volume(vk::SND_EXPLOSION_1), far) << t;
  }
  ASSERT_GT(changed_at, 0);
  EXPECT_EQ(p.tick_counter % 5, 0);
  EXPECT_TRUE(sounds.playing(vk::SND_EXPLOSION_1));

  // A bee waiting to show up starts no loop.
  vk::enemy_create(vk::ENEMY_BEE, p.x + 600, 0, p.z, 5.0f, 0);
  for (int t = 0; t < 10; t++) {
    ticks(1);
    vk::enemies_process();
  }
  EXPECT_FALSE(sounds.playing(14));
  vk::enemies_reset();
  // Shown up: the loop within five ticks; destroyed: quiet within five.
  vk::enemy_create(vk::ENEMY_BEE, p.x + 600, 0, p.z, 0, 0);
  int t = 0;
  for (; t < 5 && !sounds.playing(14); t++) {
    ticks(1);
    vk::enemies_process();
  }
  EXPECT_TRUE(sounds.playing(14)) << t;
  vk::actor_hooks().add_score = nullptr;  // this levels file has no enemy phrases
  vk::enemy_destroy(0, 1, 1.0f);
  vk::actor_hooks_reset();
  for (t = 0; t < 5 && sounds.playing(14); t++) ticks(1);
  EXPECT_FALSE(sounds.playing(14)) << t;
  EXPECT_EQ(first_error(), "");
}

}  // namespace
