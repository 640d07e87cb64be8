// vk_weather: VK's day, night and weather.
#pragma once

namespace vk {

// One tick of the sky, the weather and the ambient sounds.
void sky_weather_update();

}  // namespace vk
