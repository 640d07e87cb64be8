// vk_level: loading and freeing a level of VK, its briefing and help
// screen, the level seed and the level's part of the state hash.
//
// level_load seeds the program's generator from the tick count (unless a
// demo plays back or a saved game loads), draws the briefing as the loading
// screen, reads the definition, allocates the map, starts the collision
// grid, loads the map file, refuses values the map builder cannot build
// with, builds the map (vk_map), takes the player start and starts the
// player, the enemies and the particles through the game's hooks; then the
// briefing waits for Space (Game_Mode 1 outside playback) or play starts.
// level_free destroys the level's lights and objects, frees the grid, the
// map and every engine zone. The state below is the game's: the frame reads
// and writes it. Reports are engine fatal errors (gen_info). Main thread
// only.
#pragma once
#include <cstdint>

#include "engine3d/lnd_map.h"
#include "platform/bit/jx_bit.h"
#include "platform/font/jx_font.h"

namespace vk {

enum { HELP_LEVEL = 49 };
// Messages the level draws: the loading text, the level's name, "press Space".
enum { MSG_LOADING = 1, MSG_LEVEL_NAME = 10, MSG_PRESS_SPACE = 12 };

struct LevelState {
  int32_t current_level = 0;
  int level_loaded = 0, game_active = 0, playback = 0, recording = 0, loading_saved_game = 0, briefing = 0;
  int game_mode = 1, demo_save_activated = 0;  // [Preferences] Game_Mode, Demo_Save_Activated
  uint32_t seed = 0;                           // the level's seed
  double fog[3] = {};                          // the definition's fog colour
  // The player record's fields taken from the start object.
  int32_t body_object = -1;
  float start_x = 0, start_y = 0, start_z = 0;
  float pitch = 0, heading = 0, roll = 0;
  lnd_map map{};
  // Where the briefing draws: the virtual screen and the small font.
  PCX_BITMAP* screen = nullptr;
  const JX_FONT* small_font = nullptr;
};
LevelState& level_state();

// What the level asks of the rest of the game; a null hook does nothing.
struct LevelHooks {
  void (*message)(int32_t n);  // draws message n of the game's list
  void (*present)();           // shows the drawn frame
  void (*set_game_active)();
  void (*sounds_stop_all)();
  void (*music_stop)();
  void (*player_init)();
  void (*enemies_reset)();
  void (*particles_init)();
  void (*co_free)();
  void (*demo_saving_start)();
};
void set_level_hooks(const LevelHooks& hooks);

// A new level seed from the tick count (AND 0xffff) into the generator.
void demo_seed_random();

// The level's part of the per-tick state hash: the generator's state, every
// live object in its stored form and the vertex lights.
uint32_t level_state_hash(uint32_t hash);

}  // namespace vk
