// vk_player: VK's player on foot: level start (player_init), the per-tick
// step with controls, walking and weapon (player_update), the collision pass
// with pick-ups and damage, and the camera views.
//
// The record is state().player (vk_player_record.h). Keys the demos replay
// come through get_key (bits below); W, S and the toggle keys are read from
// the input module's keyboard state, the mouse from its mouse state. Every
// random number is the program's generator's (jx_rand). Reports are engine
// fatal errors (gen_info). Main thread only.
#pragma once
#include <cstdint>

#include "engine3d/gen_obj.h"
#include "games/vk/vk_anim.h"
#include "games/vk/vk_player_record.h"

struct JX_FILE;

namespace vk {

enum KeyBit : int32_t { KEY_LEFT = 1, KEY_RIGHT = 2, KEY_UP = 4, KEY_DOWN = 8, KEY_FIRE = 16, KEY_STEP = 32 };

// Scan codes the player reads straight from the keyboard state.
enum PlayerScan : uint16_t {
  SCAN_W = 17,
  SCAN_S = 31,
  SCAN_I = 23,
  SCAN_F = 33,
  SCAN_CTRL = 29,
  SCAN_RIGHT_CTRL = 157,
  SCAN_SHIFT = 42,
  SCAN_RIGHT_SHIFT = 54,
};

// Sounds the player plays.
enum PlayerSound : int32_t {
  SND_SUFFER_1 = 3,
  SND_CHARGE = 11,
  SND_LAUNCH = 12,
  SND_DIE = 13,
  SND_COIN = 19,
  SND_ALL_COINS = 20,
  SND_ENERGY = 21,
  SND_WALK_FORWARD = 28,
  SND_WALK_BACK = 29,
  SND_SPEED = 44,
};

enum { COLLECTABLE_FIRST = 190, COLLECTABLE_LAST = 199, DEBRIS_PARTICLE = 212, NEW_COINS = 17 };

// 0 or 1: the key of bit 1-32 as the live keys hold it.
int32_t get_key(int32_t bit);

void player_init();
void player_update();
bool player_is_busy();
void player_place_attached(gen_obj_object* object, float distance, float angle_offset, float forward_offset);
void player_damage(float amount);
// Step 17 of the tick: pick-ups and hits around the body object.
void player_collisions();
void camera_update();

// The saved game being loaded: load_saved_game opens it, positioned after
// its level number and seed, and sets the loading flag; player_init reads
// the objects and the record from it and closes it.
JX_FILE*& saved_game_file();
// The animation records, the graveyard texture and the saved game as at
// program start.
void player_reset();

// The six animation records, by action; the graveyard texture (-1 none).
Animation* player_animations();
int32_t graveyard_texture();

// The player's part of the per-tick state hash: the record in its stored
// bytes (less the frame's search-music counter), the timed and score
// messages, the animation records and the changing-object pool.
uint32_t player_state_hash(uint32_t hash);

}  // namespace vk
