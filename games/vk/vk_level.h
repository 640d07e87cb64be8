// vk_level: loading and freeing a level of VK, its briefing and help
// screen, the level seed and the level's part of the state hash.
//
// level_load (vk.h) seeds the program's generator from the tick count
// (unless a demo plays back or a saved game loads), draws the briefing as
// the loading screen, reads the definition, allocates the map, starts the
// collision grid, loads the map file, refuses values the map builder cannot
// build with, builds the map (vk_map), takes the player start and starts the
// player, the enemies and the particles; then the briefing waits for Space
// (Game_Mode 1 outside playback) or play starts. level_free destroys the
// level's lights and objects, frees the grid, the map and every engine zone.
// The game's state words are vk::state()'s; the level keeps its seed, its map
// and the player-start values here. Reports are engine fatal errors
// (gen_info). Main thread only.
#pragma once
#include <cstdint>

#include "engine3d/lnd_map.h"

namespace vk {

struct Level {
  uint32_t seed = 0;  // the level's seed
  lnd_map map{};
  // The player record's fields taken from the start object.
  int32_t body_object = -1;
  float start_x = 0, start_y = 0, start_z = 0;
  float pitch = 0, heading = 0, roll = 0;
};
Level& level();

// A new level seed from the tick count (AND 0xffff) into the generator.
void demo_seed_random();

// The level's part of the per-tick state hash: the generator's state, every
// live object in its stored form and the vertex lights.
uint32_t level_state_hash(uint32_t hash);

// What the level starts and frees of the later parts of the game (the
// player, the enemies, the particles, the changing objects, the recorder).
void player_init();
void enemies_reset();
void particles_init();
void co_free();
void demo_saving_start();

}  // namespace vk
