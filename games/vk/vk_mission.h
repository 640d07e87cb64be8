// vk_mission: missions and their waves from the levels file's MISSION
// texts, the long wave's reinforcement and the graveyard at night. Their
// state is the player record's (mission number, stages left, wave timer,
// latch, save point, stages text with its cursor, an offset, and the
// graveyard timer).
#pragma once
#include <cstdint>

namespace vk {

// The player record's mission fields as a level starts (player_init sets them).
void missions_reset();
// Step 7 of the player's tick.
void missions_update();
void mission_stages_update(bool next);
// Step 4: the graveyard at night.
void graveyard_update();
// The levels file's mission count and texts.
int32_t mission_count();
const char* mission_text(int32_t n);

}  // namespace vk
