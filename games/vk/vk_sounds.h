// vk_sounds: VK's sounds by distance.
#pragma once

namespace vk {

// The every-fifth-tick step: enemy sounds and volumes by distance.
void sounds_by_distance_update();

}  // namespace vk
