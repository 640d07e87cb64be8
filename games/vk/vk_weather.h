// vk_weather: the fourth game's day and night, rain and snow, thunder and
// ambient sounds, one tick at the start of the player's tick.
#pragma once
#include <cstdint>

namespace vk {

struct Weather {
  float time = 0.25f;  // radians; day while sin > 0
  bool night = false, raining = false, rain_next = false;
  float rain_strength = 0;
  float flash = 0;
  float thunder_timer = 2.0f;
  float precipitation = 0;
  float ambient_timer = 2.0f;
};
Weather& weather();
void weather_reset();  // a level's morning
void sky_weather_update();
void weather_toggle();
bool is_rain_level();

}  // namespace vk
