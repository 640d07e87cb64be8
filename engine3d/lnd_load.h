// lnd_load: the engine's start-up, zones and shutdown, and the reader of the
// landscape definition files (.def) that fill its tables for a level.
//
// lnd_init makes every engine table with its fixed size, the renderer's
// object sort buffer and terrain walk order, the keyword table of the
// definition files and the engine variables; lnd_free_zone frees one level's
// textures, object types, models and meshes (zone -1: all); lnd_end releases
// everything lnd_init made. The walk order, the sort buffer and the keyword
// table belong to this module; the renderer reads the walk order and grows
// the sort buffer.
//
// lnd_load_def reads one definition file and the files it LOADs (at most 10
// open at once): engine variable assignments and instructions, one a line;
// every token is upper-cased. Textures, types, models and meshes it creates
// belong to the zone in LNDVAR_MEMORY_ZONE at their creation. The texture
// renames it collects serve the next map load (lnd_map), which releases them.
// Every report is an engine fatal error (gen_info); the reader goes on with
// the next line. The fourth game's build: a 61 x 61 walk order, 59 keywords
// (no environment maps, outlines, levels of detail, type copies, detail
// textures or meshes), its own zone free and shutdown order. Main thread only.
#pragma once
#include <cstdint>

#include "engine3d/gen_info.h"

// ---- Start-up and shutdown ----

void lnd_init(const gen_information* info);
// 1 when the engine is inited; else reports "the engine has not been inited,
// use lnd_init() first!" and gives 0 (the caller may go on).
int lnd_check_inited();
uint8_t lnd_is_inited();
void lnd_free_zone(int32_t zone);  // -1: every zone
void lnd_end();                    // nothing when not inited

// ---- Tables lnd_init makes for the renderer ----

// One cell of the terrain walk order: offsets from the camera's cell.
struct lnd_terrain_entry {
  int16_t x, z;
  float distance;  // x * x + z * z
};
// (a.distance - b.distance) cut to an integer.
int lnd_terrain_sort_compare(const lnd_terrain_entry* a, const lnd_terrain_entry* b);
// The walk order, nearest first (10201 entries, 3721 in the fourth game's
// build); null with *count 0 when it could not be made.
const lnd_terrain_entry* lnd_terrain_sort(int32_t* count);
// Cells along one side of the walk order's square (101, or 61).
int32_t lnd_terrain_sort_side();

// One visible object of a frame.
struct lnd_sort_entry {
  int16_t object;
  float distance;  // squared; minus far squared when the object is not opaque
  float key;
  uint8_t visible;
};
struct lnd_sort_buffer {
  lnd_sort_entry* entries;  // tracked "lnd_sort"; null when it could not be made
  int32_t capacity;         // entries allocated
  int32_t step;             // growth step
};
// The buffer the renderer fills each frame (and grows by `step`).
lnd_sort_buffer* lnd_sort_get();

// ---- Definition files ----

enum {
  LND_DEF_MAX_FILES = 10,
  LND_DEF_KEYWORD_SLOTS = 90,
  LND_DEF_KEYWORDS = 69,     // main build
  LND_DEF_KEYWORDS_VK = 59,  // the fourth game's build
  LND_DEF_BUFFER = 15000,    // work buffer bytes
  LND_DEF_MAX_RENAMES = 20,
  LND_DEF_MAP_NAME = 50,     // bytes of a map file name field
};

void lnd_load_def(const char* path);
// Opens a definition file onto the stack of the reader running now (or of
// the next lnd_load_def); reports a full stack or a file it cannot open.
void lnd_def_open(const char* path);
// Reports "%s can only contain numbers, not this -> %s" (keyword, text) once
// for each character that is not a digit, a space, '.', '-' or '+'.
void lnd_def_check_number(const char* text, const char* keyword);
// Keyword table slot 0..89 ("" for an empty slot or a number out of range).
const char* lnd_def_keyword(int32_t slot);
// The first slot whose keyword is TOKEN exactly (an empty TOKEN: the first
// empty slot), -1 when none.
int32_t lnd_def_keyword_slot(const char* token);

// The state one lnd_load_def keeps from line to line (a test's view).
struct lnd_def_state {
  int32_t texture;       // current texture, -1 none
  int32_t texture_mix;   // current texture mix, -1 none
  int32_t object_type;   // current object type, -1 none
  int32_t hole;          // current hole, -1 none
  float hole_max_x, hole_max_y;
  float collision_scale[4];  // x, y, z, radius: engine-wide, 1.0 at start
  int32_t detail_texture;    // engine-wide, -1 at start
  char obj_map_filename[LND_DEF_MAP_NAME];
  char heightfield_map_filename[LND_DEF_MAP_NAME];
};
const lnd_def_state* lnd_def_get_state();

// Upper-cases name in place (and the stored old names); the new name of the
// first pair whose old name equals it, else name itself.
const char* lnd_texture_rename_seek(char* name);
void lnd_texture_renames_free();
int32_t lnd_texture_rename_count();
