// v2_rules: the main game's rules: level loading and level flow (GENERAL),
// the player (PLAYER) and the enemies (ENEMY), with the particle pool of the
// landscape shell (PARTICLE).
//
// The rules reach the engine through object numbers, object types, terrain
// heights, textures by name and engine variables; everything else (levels
// file, sounds, music, menus, preferences, attract sequence, screens) goes
// through the Host hooks the program frame fills. The game state words the
// frame and the rules share live in State. Keys come through get_key and
// random numbers through demo_rand (live keys and the project's generator;
// recording and playback belong to the demo recorder). A fatal engine error
// posts the close and the rules go on, memory-safe, until it arrives. Main
// thread only.
#pragma once
#include <cstdint>

#include "engine3d/gen_obj.h"
#include "games/vornkel2/vornkel2.h"
#include "engine3d/lnd_map.h"
#include "games/landshell/lsh_particles.h"

namespace vornkel2 {

// Key bits of get_key.
enum KeyBit { KEY_LEFT = 1, KEY_RIGHT = 2, KEY_UP = 4, KEY_DOWN = 8, KEY_JUMP = 16, KEY_ACTION = 32, KEY_V = 64, KEY_C = 128 };

// Scan codes the rules read.
enum Scan {
  SCAN_CTRL = 29,
  SCAN_SHIFT = 42,
  SCAN_S = 31,
  SCAN_F = 33,
  SCAN_I = 23,
  SCAN_RIGHT_CTRL = 157,
  SCAN_UP = 72,
  SCAN_LEFT = 75,
  SCAN_RIGHT = 77,
  SCAN_DOWN = 80,
  SCAN_SPACE = 57,
  SCAN_ENTER = 28,
  SCAN_V = 47,
  SCAN_C = 46,
};

enum { ENEMIES = 120, ENEMY_STEPS = 20, PARTICLES = 30 };

// One level record of the levels file, as the rules read it.
struct LevelInfo {
  bool defined;
  int32_t type;  // 0 free camera; else fixed heading and the falling objects
  const char* area_def;
  const char* area_map;
  const char* music;  // null or "" for none
};

// What the program frame does for the rules.
struct Host {
  LevelInfo (*level)(int32_t n);            // n outside 0..29: not defined
  void (*sound_play)(int32_t id, int loop);  // Sound
  void (*music_load)(const char* file);
  void (*music_stop)();
  void (*write_preferences)();
  void (*main_menu)(int shown);         // activates the Main Menu (current 0) shown or hidden
  void (*attract_activate)(int on);     // the attract sequence on or off
  void (*screen)(int message);          // briefing, one message, swap (loading and briefing screens)
  void (*demo_saving_start)();
  int (*input_key)(int scan);           // the input module's keyboard state
};
// The hooks in use (every one may be null: nothing happens); the game's own
// until a test sets others.
void set_host(const Host& host);
Host game_host();

// ---- Level flow (GENERAL) ----

void level_load(const char* definition_file, const char* map_file);
lnd_map& level_map();

// ---- Player (PLAYER, GENERAL) ----

struct Player {
  double x, y, z;
  double safe_x, safe_z;
  double start_x, start_y, start_z;
  float start_angle;
  double partner_x, partner_y, partner_z;
  float heading, walk_direction, model_angle, turn_rate, moving;
  int32_t backwards;
  float vertical_speed, jump_speed, gravity;
  uint8_t jump_latch, jumping, airborne;
  int32_t frozen;
  int32_t lives;
  float life_timer;
  int32_t keys_left;
  float key_timer, hurt_timer, dying_timer, dying_progress;
  uint8_t dead;
  float death_timer;
  uint8_t restart_due, won;
  float victory_timer;
  uint8_t ending;
  float camera_rise, camera_height;
  int32_t camera_number;
  float idle_timer, follow_step;
  int32_t last_idle_animation;
  float feet_offset, idle_threshold, toggle_cooldown;
  float height, radius;
  float ground_height;
  int32_t ground_object;
  float firework_angle;
  int32_t object, shadow;  // the player object and its shadow (-1 none)
};
Player& player();

void player_reset();
void player_damage(int32_t points);
void level_complete();
float terrain_slope(float x, float z, float angle, float distance);
void hide_objects_of_types(int32_t first, int32_t last);

// ---- Enemies (ENEMY) ----

struct EnemyStep {
  int32_t object;
  float x, y, z;
};

struct Enemy {
  uint8_t in_use;
  int32_t state;
  int32_t object, shadow;
  double home_x, home_y, home_z;
  double x, y, z;
  double target_x, target_z;
  float target_angle, yaw, spin_end, push_angle, push_speed, timer, squash_period;
  uint8_t alerted;
  float bob_phase;
  int32_t step_count;
  EnemyStep* steps;
  int32_t step_index;
  float vertical_speed, bounce_speed;
  float base_scale_x, base_scale_y, base_scale_z;
  uint8_t fall_phase;
};
// The table (null before enemies_init and after enemies_free).
Enemy* enemies();

void enemies_init();
void enemies_free();
void enemy_update(int32_t object, gen_obj_object* record);
void enemy_shadow_update(Enemy& enemy, float height, bool flat);
void enemies_stop_pushes();

// ---- Particles ----

landshell::ParticlePool& particles();
void particles_init();

// ---- Keys and random numbers ----

int get_key(int32_t bit);
int demo_rand();

// ---- The state hash ----

// FNV-1a over the player's values, each live object's stored record, the
// enemy slots and the particles, leaving out what a replay cannot repeat
// (firework particles and their objects, the Sky, Fog and invisible toggles).
uint64_t state_hash();

}  // namespace vornkel2
