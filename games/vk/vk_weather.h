// vk_weather: the fourth game's day and night, rain and snow, thunder and
// ambient sounds, one tick at the start of the player's tick. The clock and
// the weather are the player record's fields (a saved game keeps them).
#pragma once
#include <cstdint>

namespace vk {

// The player record's clock and weather as a level starts: morning, dry, no
// rain coming, thunder timer 2.0, ambient timer 2.0 (player_init sets them).
void weather_reset();
void sky_weather_update();
void weather_toggle();
bool is_rain_level();

}  // namespace vk
