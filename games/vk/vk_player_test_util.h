// Test fixture of VK's player: a sample level in play with every object
// but the player's own parked in a corner, keys by scan code, ticks.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "engine3d/gen_keyb.h"
#include "engine3d/lnd_info.h"
#include "games/vk/vk_level_test_util.h"
#include "games/vk/vk_player.h"
#include "platform/input/jx_input.h"

namespace vk_test {

enum { ENTER = 28, SPACE = 57, LEFT = 75, RIGHT = 77, UP = 72, DOWN = 80 };

inline std::string player_levels_text(bool camera_1) {
  std::string t = vk_test::levels_text();
  t += "PHRASE COIN=COIN\r\nPHRASE SMALL COIN=GEM\r\nPHRASE ALL COINS=ALL\r\n";
  t += "PHRASE LONG=A VERY LONG TEXT\r\n";
  if (camera_1)
    t += "CAMERA 1\r\nCAMERA_DISTANCE_ANGLE_X 0.3\r\nCAMERA_ANGLE_X 0.25\r\nCAMERA_PROPERTIES 15\r\n";
  t += "CAMERA 3\r\nCAMERA_DISTANCE 350.5\r\nCAMERA_DISTANCE_ANGLE_X 0.35\r\nCAMERA_DISTANCE_ANGLE_Y 0.5\r\n";
  t += "CAMERA_ANGLE_X -0.2\r\nCAMERA_ANGLE_Y 0.1\r\nCAMERA_PROPERTIES 0\r\n";
  return t;
}

class VkPlayer : public VkLevelTest {
 protected:
  void SetUp() override {
    VkLevelTest::SetUp();
    gen_keyb_init();
    use_levels(true);
  }
  void TearDown() override {
    for (int k = 0; k < 256; ++k) jx_input_set_key(uint16_t(k), 0);
    gen_keyb_end();
    VkLevelTest::TearDown();
  }
  static void use_levels(bool camera_1) {
    landshell::free_levels_information();
    jx_test::write_file("levels.eng", player_levels_text(camera_1));
    landshell::init_levels_information(vk::levels_format(), "levels.eng");
  }
  // Level 1 in play, every object but the player's own parked far away so
  // that the tests place what the figure meets.
  static void start(uint32_t seed = 5, bool keep_objects = false) {
    load(1, seed);
    vk::state().playback = 0;
    vk::Player& p = player();
    if (!keep_objects)
      for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next()) {
        if (n == p.body_object || n == p.weapon_object || n == p.projectile_object) continue;
        gen_obj_object o = object(n);
        o.x = o.z = 10.0;  // a corner cell, far from the start
        gen_obj_set(n, &o);
      }
  }
  static vk::Player& player() { return vk::state().player; }
  static void key(int scan, bool down) { gen_keyb_set(scan, down ? 1 : 0); }
  static void ticks(int n) {
    for (int i = 0; i < n; ++i) vk::player_update();
  }
  // An object of `type` at the figure's feet (offset along x).
  static int32_t put(int type, float dx = 0) {
    const vk::Player& p = player();
    const float y = lnd_get_height("test", 0, &map(), p.x + dx, p.z);
    const int32_t n = gen_obj_create("test", 0, type, p.x + dx, y, p.z);
    gen_obj_object o = object(n);
    gen_obj_set(n, &o);
    return n;
  }
};

}  // namespace vk_test
