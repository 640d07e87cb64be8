// vk_enemy: the fourth game's ten enemies: table, life cycle (waiting, shown
// up, destroyed), the shared moves and the eight kinds' behaviours. Every
// draw is jx_rand's in the rules' order. Errors of range and use are engine
// fatal errors. Main thread only.
#pragma once
#include <cstdint>

#include "engine3d/gen_obj.h"

namespace vk {

enum { ENEMY_SLOTS = 10 };
enum EnemyType : int32_t {
  ENEMY_BEE = 1,
  ENEMY_SPIDER = 2,
  ENEMY_VORN = 3,
  ENEMY_ZARDEK = 4,
  ENEMY_GHOST = 5,
  ENEMY_SNAKE = 6,
  ENEMY_SKELETON = 7,
  ENEMY_OWL = 8,
};

struct Enemy {
  uint8_t in_use;
  int32_t type;
  int32_t object;
  int32_t glow;  // the fire glow's object, -1 when none
  float x, y, z;
  float unused[3];
  float prev_x, prev_y, prev_z;
  float pitch, heading, roll;
  float prev_heading;
  float phase;
  int32_t state;
  float state_timer;
  float height;  // above ground
  float speed;
  float wait_timer;
  float summon_timer;
  float turn_offset;
  float health;
  float delay;  // appearance delay; below 0 once shown up
  uint8_t placed_ahead;
  float attack_timer;
};

struct EnemyKind {
  const char* phrase;
  int32_t object_type;
  float appearance_height;
};
const EnemyKind& enemy_kind(int32_t type);  // type 1..8

Enemy* enemies();  // the table of ENEMY_SLOTS
void enemies_reset();
void enemies_free();
void enemy_create(int32_t type, float x, float y, float z, float delay, uint8_t placed_ahead);
void enemy_add(int32_t type, float delay);
// Gives up, creating nothing, when no point of the cell lies far enough.
void enemy_spawn_random(int32_t type, float delay);
int32_t enemy_count(int32_t type, float* nearest = nullptr);
void enemy_destroy(int32_t number, int32_t count, float size);
void enemies_process();
void enemy_process(int32_t number);

float enemy_distance_to_player(const Enemy& e);
float enemy_turn_to_player(Enemy& e, float step);
int32_t enemy_find_collision(const Enemy& e);
int32_t enemy_keep_clear(Enemy& e, float step);
void enemy_place_ahead(Enemy& e);
void enemy_reappear_ahead(Enemy& e);

// The table in a fixed byte form for the state hash.
uint32_t enemies_hash(uint32_t hash);

}  // namespace vk
