// vk_mission: VK's missions and enemy waves, and the graveyard at night.
#pragma once

namespace vk {

// The player tick's graveyard step and its waves-and-missions step.
void graveyard_update();
void missions_update();

}  // namespace vk
