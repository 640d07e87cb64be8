// vk_map: the map builder of the fourth game and its two geometry routines.
//
// The game never plays the ground stored in a level's map file: create_map
// keeps the map's size and rebuilds altitudes, textures, lighting, roads and
// every placed object from the program's generator (jx_rand), so one seed
// and one definition file give one map, draw for draw. The builder reads the
// level's engine variables (cell size 2, view distance 3, hills 39-44, light
// angles 59-60), the object types' SKILL values (0 and 1 the count, 2 the
// spacing, 3 the placement flags, 4 the height added) and writes the map's
// altitudes and cell textures and the engine's objects.
//
// Data that would divide by zero or place nothing is refused before the
// build (map_values_check); every cell and vertex the builder reads or
// writes is inside the map (outside reads as not "ROAD" and is skipped); the
// retries of create_detail and put_the_objects stop after a bound no
// finishing map reaches, and placing stops when the engine can create no
// more objects. Every report is an engine fatal error (gen_info). Main
// thread only.
#pragma once
#include <cstdint>

#include "engine3d/gen_obj.h"
#include "engine3d/lnd_map.h"

namespace vk {

// Object types and placement flags the builder knows.
enum {
  OBJ_PLAYER_START = 1,
  OBJ_COIN = 195,
  OBJ_PROJECTILE = 204,
  OBJ_WEAPON = 205,
};
enum {
  PLACE_RANDOM_HEADING = 1,
  PLACE_TILTED = 2,
  PLACE_CELL_CENTRE = 4,
  PLACE_SAVEABLE = 8,
  PLACE_CHANGING = 0x10,
  PLACE_LIGHT = 0x20,
};

// What the builder reads and writes of the game: the level's map, the coin
// area (world units, set by level_load), the coins-left counter and the
// weapon and projectile objects (the player record's fields), and whether a
// saved game is being loaded. Owned here for the whole run.
struct MapBuild {
  lnd_map* map = nullptr;
  float coin_xmin = 0, coin_zmin = 0, coin_xmax = 0, coin_zmax = 0;
  int32_t coins_left = 0;
  int32_t weapon_object = -1, projectile_object = -1;
  bool loading_saved_game = false;
  // Consecutive rejected draws after which create_detail and put_the_objects
  // give up: far beyond what any finishing map needs. A fuzzer lowers it, as
  // a map with no room would otherwise cost it tens of thousands of draws.
  int32_t max_attempts = 10000;
  // Called after each numbered step of create_map (1-22); null: none.
  void (*after_step)(int32_t step) = nullptr;
};
MapBuild& map_build();

// The coin area of a map with cell size cs, w x h cells and view distance v.
void map_coin_area(MapBuild& b, float cs, int32_t w, int32_t h, double v);

// True when the level's values can build a map; otherwise reports why,
// naming the definition file, and gives false. Reads the map's size, the
// engine variables and the coin area.
bool map_values_check(const MapBuild& b, const char* definition_file);

void create_map();
// Paints a w x h block at (dx, dz) of a random road-lattice block whose node
// is neither "ROAD" nor `texture`; the index of its corner cell, -1 when
// none was found.
int32_t create_detail(int32_t texture, int32_t dx, int32_t dz, int32_t w, int32_t h);
void create_path();
void finish_paths();
void put_the_objects(int32_t type, int32_t x0, int32_t z0, int32_t x1, int32_t z1);
void put_objects_in_area(int32_t count, int32_t type);
int is_saveable_object(const gen_obj_object* object);
void remove_saveable_objects();
// Radians; 0 when (x, z) or a probe point is outside the map.
float terrain_slope_angle(const lnd_map* map, float x, float z, float heading, float distance);
float heading_angle(float x1, float z1, float x2, float z2);

// The value r of the next draw reduced mod n (the builder's draw(n)).
int32_t map_draw(int32_t n);

}  // namespace vk
