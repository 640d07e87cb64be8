// Private parts of the shell shared by its sources.
#pragma once
#include <cstdint>

#include "games/twshell/tws_shell.h"

namespace twshell {

// The flow: the title menu opened on a page and item (idle timer restarted)
// or closed (the pause ends), each telling the game; a new game from the menu.
void open_title_menu(int32_t page, int32_t item);
void close_title_menu();
void new_game();
bool any_key_at_one(const uint8_t* key_map);

// High scores: entry i of the loaded table (0 and "" when not loaded).
int32_t high_score(int32_t i);
const char* high_score_name(int32_t i);
int32_t name_entry_rank();    // -1 when no name is being entered
int32_t name_entry_cursor();  // 0-2 the letters, 3 the end sign
// After a game over: loads the table and starts the name entry when the score
// ranks in the top five (true); else the table is freed (false).
bool start_name_entry();
// One frame of the name entry (keys, table, blink); true once the name is saved.
bool run_name_entry(double elapsed);

}  // namespace twshell
