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
