// JXZARDEK's game memory: the meaning of the map's tile and sprite numbers,
// the long-lived blocks init_game allocates, the level being played (its
// start, camera, objects, pools, doors, elevators and water) and the values
// the rules keep between ticks.
//
// Everything lives in one record, zardek::zk, owned by the game and cleared
// only where the rules say; the values the frame and the shell's flow share
// with the game (score, lives, level and world, life-lost and dying) are its
// flow record, zardek::flow, the numbers and movement bytes go through its
// demo recorder, zardek::demo, and the shell keeps the background-kept flag. Object numbers are
// indexes of the engine's `objects` table, valid while the level is loaded;
// -1 means none. Data errors are fatal through fatal_error; when its exit
// hook returns, the routine unwinds and leaves its state as it stood.
// Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "games/jxzardek/zardek.h"
#include "games/twshell/tws_shell.h"
#include "games/twshell/tws_spawn.h"
#include "tileworld/tw_engine.h"
#include "tileworld/tw_world.h"

namespace zardek {

// ---- Tile numbers with game meaning ----

enum : int16_t {
  TILE_ELEVATOR_UP = 130,    // 130-134: the platform rises 40 units first
  TILE_ELEVATOR_DOWN = 135,  // 135-139: it sinks 40 units first
  TILE_ELEVATOR_LAST = 139,
  TILE_DOOR = 140,         // 140 + kind: kinds 0-2 sink 40 units when opened
  TILE_DOOR_RISING = 143,  // kinds 3-4 rise 40 units
  TILE_DOOR_LAST = 144,
  TILE_LAVA = 175,  // 175-179 kill the player and send up bubbles
  TILE_LAVA_LAST = 179,
  TILE_START = 190,  // 190-199: the player's start tile, exactly one a level
  TILE_START_LAST = 199,
};

// ---- Sprite numbers with game meaning ----

enum : int16_t {
  SPRITE_PLAYER = 1,  // the player, its second object and parked pool objects
  SPRITE_FLAME = 2,
  SPRITE_KEY = 20,  // 20 + k opens the doors of kind k
  SPRITE_KEY_LAST = 24,
  SPRITE_GEM = 25,  // worth GEM_POINTS
  SPRITE_GEM_LAST = 29,
  SPRITE_HUSK = 50,  // stomped creatures: fall and bounce
  SPRITE_HUSK_LAST = 59,
  SPRITE_CREATURE = 60,  // 60 + 2t + d: type t (0-19) moving left (d 0) or right (d 1)
  SPRITE_CREATURE_LAST = 99,
  SPRITE_BURST = 100,  // a creature hit by the flame
  SPRITE_SPAWN = 170,  // 170 + spawn kind: bubbles 170, sparks, score texts
  SPRITE_SCORE = 180,  // 180-189: score texts; game word 0 holds the points shown
  SPRITE_SCORE_LAST = 189,
  SPRITE_HUD_ENEMIES = 294,
  SPRITE_HUD_LIVES_PICTURE = 295,
  SPRITE_HUD_LIVES = 296,
  SPRITE_HUD_FIRE = 297,
  SPRITE_HUD_SCORE = 298,
};

// Spawn kinds (sprite SPRITE_SPAWN + kind).
enum { SPAWN_BUBBLE = 0, SPAWN_SCORE = 10 };

// ---- Game words of an object (World_Object::words) ----

enum {
  // Actors (the player, husks).
  WORD_SPEED_X = 0,  // thousandths of a unit a tick, positive right, |v| <= 500
  WORD_SPEED_Y = 1,  // units of 0.0005 a tick along the plane, positive up
  WORD_FACING = 2,   // 0 left, 1 right
  WORD_STATE = 3,    // 0 in the air, 1 on the ground, 2 skidding
  WORD_STEP = 4,     // step phase 0-1599
  WORD_BEATS = 5,    // wing beats left
  // Creatures (sprites 60-99); husks keep word 6 as their value.
  WORD_CREATURE_SPEED = 0,  // hundredths of a unit a tick
  WORD_BOB_SPEED = 1,       // phase step when positive; negative: turns at drops
  WORD_MARGIN = 2,          // hit margin in percent of the height
  WORD_FLAGS = 3,           // low byte: CREATURE_*
  WORD_POINTS = 4,
  WORD_PHASE = 5,  // bobbing phase, hundredths of a radian (0-3140)
  WORD_HOME = 6,   // home height x 100
  WORD_SHADOW = 7,  // the creature's shadow object, -1 none
};
enum : uint8_t {
  CREATURE_BOB_LOW = 1,      // bobbing starts at the bottom
  CREATURE_STOMPABLE = 2,
  CREATURE_BURNABLE = 4,     // stompable or burnable: counts as an enemy
};
// Player states (WORD_STATE).
enum { STATE_AIR = 0, STATE_GROUND = 1, STATE_SKID = 2 };

// ---- Sizes and fixed values ----

enum {
  EXTRA_LIFE_STEPS = 11,
  NO_EXTRA_LIFE = 99999999,  // next threshold when none is left
  SHADOW_POOL = 30,
  BURST_POOL = 40,
  DOOR_KINDS = 5,
  DOORS_PER_KIND = 6,
  MAX_ELEVATORS = 20,
  GEM_POINTS = 250,
  DOOR_TRAVEL = 40,  // units a door or an elevator moves
  ELEVATOR_REST = 100,  // ticks an elevator waits at each end
  VIEW_TILT_START = 85,
};
constexpr double PARKED = twshell::PARKED;  // x, y and z of a free pool object
constexpr double SHADOW_TAKEN = 9968;         // a taken shadow not yet placed
constexpr double ZOOM_FLIGHT = 25, ZOOM_PLAY = 80;
constexpr double DOOR_TIME_STEP = 0.3;  // what a door's accumulator gains a tick

// ---- Records ----

// The doors of one kind (tile 140 + kind).
struct DoorKind {
  int32_t cell[DOORS_PER_KIND];    // index into `world`
  int16_t target[DOORS_PER_KIND];  // height of the near-left up corner when open
  uint8_t count;
  uint8_t moving;
  double accumulator;  // time not yet turned into whole units
};

struct Elevator {
  float wait;      // ticks left at rest
  int32_t target;  // height of the near-left up corner at the end of the ride
  int32_t cell;    // index into `world`
  float speed;     // 1.0: one unit a tick
};

// The game's memory (see the top of the file).
struct State {
  // Blocks of init_game (named_malloc; freed by free_game_memory).
  uint8_t* own_screen = nullptr;  // "virtual", only when init_game was asked for it

  int32_t extra_lives[EXTRA_LIFE_STEPS] = {};  // scores in rising order

  // The level.
  uint8_t level_loaded = 0;
  float start_x = 0, start_y = 0, start_z = 0;  // centre of the start tile
  double camera_x = 0, camera_y = 0, camera_z = 0;
  double zoom = ZOOM_PLAY;  // camera distance
  int32_t view_tilt = VIEW_TILT_START;  // 0-300
  uint8_t level_entry = 0;   // the entry flight runs
  int32_t fire_cooldown = 0;  // 0 ready; 60..1 burning; -150..-1 recharging
  float player_left = 0;     // animated bitmap of "player_left"

  // Objects of the level (create_level_objects).
  int16_t player = -1, player_shadow = -1, flame = -1;
  twshell::SpawnPool spawn_pool{};  // bubbles, sparks and score texts
  int16_t shadow_pool[SHADOW_POOL] = {};
  int16_t burst_pool[BURST_POOL] = {};
  int32_t enemy_count = -1;  // creatures left to destroy; -1: the level has none

  // Mechanisms (find_doors, find_elevators, animate_water).
  DoorKind doors[DOOR_KINDS] = {};
  Elevator elevators[MAX_ELEVATORS] = {};
  int32_t elevator_count = 0;
  double water_phase_a = 0, water_phase_b = 0, water_drift = 0;

  // Values of the tick.
  int32_t last_seen_score = 0, next_extra_life = NO_EXTRA_LIFE;
  double extra_life_timer = 0;  // ticks the extra-life message shows
  uint8_t level_finished = 0, leave_pending = 0;
  float level_caption_timer = 0, level_end_caption_timer = 0;
  float credits_scroll = 99999;
  double sky_offset_x = 0, sky_offset_z = 0;  // texels
  double background_height = 0;  // camera height given to the background picture
  uint8_t death_stage = 0;       // 1 or 2 while dying
  uint8_t invulnerable = 0;      // Ctrl+Shift+I
};
extern State zk;

// fatal_error with the text, then tw_exit(1); false (when the exit hook returns).
bool fail(const char* format, ...) TW_PRINTF(1, 2);

// ---- Game memory, level loading and level start ----
// (The routines that can meet a fatal error return false after it, when the
// exit hook returned; the caller stops there.)

// Loads the level's two files through the engine and builds its game state;
// a level already loaded is unloaded first.
bool load_level_files(const char* definition, const char* map);
void unload_level_files();
// Starts level flow.level: files, background picture, music, the player.
bool start_level();
// The music of a level: "SND\<n>.s3m", the levels cycling through seven pieces.
void level_music_file(int32_t level, int32_t world, char* name, size_t size);
// Puts the player on the start tile and begins the entry flight; also after
// a lost life.
bool place_player();

// ---- Level mechanisms and object pools ----

bool create_level_objects();
bool find_doors();
bool find_elevators();
void update_doors();
void update_elevators();
bool animate_water(double speed);
void spawn_lava_bubbles();
// The game's spawn pool (twshell::spawn_object with zk.spawn_pool); the
// object, or -1 when nothing was spawned.
int32_t spawn_object(int32_t kind, int32_t age_step, int32_t size, int32_t rise_speed, double x, double y, double z,
                     int32_t blend);
void update_spawned_objects();
// Score += points, shown as a rising text when a score sprite holds that value.
void add_points_with_text(int32_t points, double x, double y, double z);
int32_t take_shadow();
void update_shadow(int32_t object);
void drop_shadow(int32_t object);
void spawn_burst(int32_t object);
bool set_object_size_from_sprite(int32_t object);

// ---- Issue 27's part, until it lands ----

// Draws "please wait" and presents it while a level is freed.
void show_wait_message();

}  // namespace zardek
