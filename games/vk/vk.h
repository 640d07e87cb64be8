// VK: the fourth game, a landscape action game run in the program frame
// (games/common) with the landscape games' shell (games/landshell).
#pragma once
#include <cstdint>

namespace vk {

int main(int argc, char** argv);

// ---- The level's entry points ----

// Loads a level from its definition and map files (the current level's
// AREA_DEF and AREA_MAP); level_free releases it.
void level_load(const char* definition_file, const char* map_file);
void level_free();
// The current level's briefing; the help screen (level 49) over the menus.
void briefing_draw();
void help_screen_draw();

}  // namespace vk
