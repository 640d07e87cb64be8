// Private parts of the shell shared by its sources.
#pragma once
#include <cstdint>
#include <string>

#include "games/twshell/tws_shell.h"

namespace twshell {

// Sound: the device with the game's configuration, the effect table, the music.
void sound_start();     // jx_snd_init and the game's effects
void sound_shutdown();  // the music, the effects, the device
void sound_music_stop();
void sound_refill();    // the timer's music refill
int sound_window_hook(OS_WINDOW* window, uint32_t message, OS_WPARAM wparam, OS_LPARAM lparam);

// The key-map entry of a window key (Ctrl+Shift combinations apart), 0 for none.
uint8_t window_key_entry(uint32_t vk);

// Reads [Application] `key` of the texts file into a buffer of TEXT_BUFFER.
void read_application(const char* key, char* buffer);

// The flow: the title menu opened on a page and item (idle timer restarted)
// or closed (the pause ends), each telling the game; a new game from the menu.
void open_title_menu(int32_t page, int32_t item);
void close_title_menu();
void new_game();
bool any_key_at_one(const uint8_t* key_map);
// A copy of a volume bar message with the '-' at the volume (0-100) turned
// into '*' (kept on the bar); "" for a message without '-'.
std::string volume_bar(const std::string& message, int32_t volume);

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
