// vk_mission: missions and their waves from the levels file's MISSION
// texts, the long wave's reinforcement and the graveyard at night. The
// stages cursor is an offset into the 100-byte text.
#pragma once
#include <cstdint>

namespace vk {

enum { STAGES_TEXT = 100 };

struct Missions {
  int32_t mission = -1;
  int32_t stages_left = -1;
  float wave_timer = 20.0f;
  bool complete_latch = false;
  bool save_point = false;
  char stages[STAGES_TEXT] = {};
  int32_t cursor = 0;
  float graveyard_timer = 0;
};
Missions& missions();
void missions_reset();  // a level's start
// Step 7 of the player's tick.
void missions_update();
void mission_stages_update(bool next);
// Step 4: the graveyard at night (night from the weather).
void graveyard_update();
// The levels file's mission count and texts (tests may replace them).
int32_t mission_count();
const char* mission_text(int32_t n);

}  // namespace vk
