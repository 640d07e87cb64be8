// vk_saves: VK's saved games ("game%i.sav" slots 1-5 and the quick save
// "game.sav") and the slots' captions.
//
// File, little-endian: level (i32), seed (u32), for each saveable object a
// tag 1 and its 141-byte stored form, the end tag 0, then the 348-byte
// player record. A file is checked whole before the level is freed.
// Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vk {

enum { SAVE_HEADER = 8, SAVE_ENTRY = 4 + 141, SAVE_OBJECTS_LIMIT = 100000 };

// True when the bytes are a saved game this build loads: exact size, tags 0
// and 1 only, a defined level 0..49, and a player record whose fields lie in
// their ranges (action, camera, mission, stages text and cursor, finite
// floats, energy 0..2).
bool saved_game_check(const uint8_t* bytes, size_t size);
// The file through jx_io checked as above.
bool saved_game_file_check(const char* file);

}  // namespace vk
