// tw_world: the records and tables of the one tile-world level in memory, the
// world settings a definition file changes, the engine state the renderer and
// the games share, the name lookups, and the clearing and freeing of a level.
//
// Coordinates: world x grows with the column, z with the row, y is height; a
// cell (row r, column j) covers x from j*S to (j+1)*S and z from r*S to
// (r+1)*S, S the cell size. The camera looks toward decreasing z: "near" is a
// cell's high-z side, "far" its low-z side, "left" its low-x side.
//
// The tables are module-wide and owned by the engine: Load_Level (tw_level.h)
// allocates them, the renderer, the object and animation functions and the
// games read and write them, free_level releases them. The world settings,
// the view and shading state and the transparency tables outlive a level.
// Records stored in .MAP files (World_Cell, World_Object) are read and written
// field by field (tw_cell_read ...), so in memory they keep natural alignment:
// the games index an object's words through plain pointers. Compare or hash
// objects through their stored form (tw_object_write), never their bytes.
// Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

// ---- Capacities ----

enum {
  TW_TILES = 200,             // tile 0 is the empty cell; 1..199 definable
  TW_SPRITES = 300,           // 0..298 definable
  TW_OBJECTS = 1000,          // 1..997 in play; 999 draws the 3D text
  TW_LAST_PLAY_OBJECT = 997,
  TW_TEXT_OBJECT = 999,
  TW_BITMAPS = 1000,          // 999 usable
  TW_SPRITE_BITMAPS = 1000,   // 999 usable
  TW_ANIM_BITMAPS = 300,      // 299 usable
  TW_MOVING_CELLS = 200,
  TW_ANIM_OBJECTS = 200,
  TW_NAME_SIZE = 40,          // names of at most 39 characters
  TW_ANIM_FRAMES = 40,
  TW_PATH_FRAMES = 30,        // frames of a moving cell or an animated object
  TW_CELL_LIST = 15,          // objects a cell lists
  TW_TABLE_BYTES = 65536,     // one transparency table
  TW_MAX_TABLES = 20,
  TW_NOT_LISTED = -9999,      // first column of an object in no cell list
};
constexpr double TW_NO_VALUE = -9999.0;  // moving cell not started / not waiting

// ---- Records stored in .MAP files ----

struct World_Cell {
  int16_t tile;  // 0: empty cell (not drawn, no floor)
  int16_t kept;  // loaded and saved, never interpreted
  int16_t up_near_left, up_far_left, up_near_right, up_far_right;
  int16_t down_near_left, down_far_left, down_near_right, down_far_right;
  uint8_t color_block;  // 0..15: group of 16 colour maps of the shading table
  uint8_t shade;        // 0..15, 15 = full light
};

struct World_Object {
  int16_t sprite;
  int16_t sprite_bitmap;  // from the sprite, or the object's private one
  int16_t height, width;  // world units
  int16_t listed_width;   // width with which it was entered into the cell lists
  uint8_t blend;          // transparency table number, 0 none
  uint8_t mirror_x, mirror_y;
  int16_t words[8];  // the games' own
  double x, y, z;    // foot point: horizontal centre, bottom of the picture
  int16_t list_column;  // first cell column listed in; TW_NOT_LISTED
  int16_t list_row;
  uint8_t color_block;
  uint8_t shade;
};

// Sizes of the stored records (the fields above, little-endian, no gaps).
enum { TW_CELL_BYTES = 22, TW_OBJECT_BYTES = 59 };

// Little-endian conversions of the stored records.
void tw_cell_read(const uint8_t* bytes, World_Cell* cell);
void tw_cell_write(const World_Cell* cell, uint8_t* bytes);
void tw_object_read(const uint8_t* bytes, World_Object* object);
void tw_object_write(const World_Object* object, uint8_t* bytes);

// ---- Records in memory ----

struct Tile_Def {
  uint8_t defined;
  int16_t up, down, far_wall, near_wall, left, right;  // bitmap numbers, -1 none
  // 1: the wall bitmap is stretched over the wall's height.
  int16_t stretch_left, stretch_near, stretch_right, stretch_far;
};

struct Sprite_Def {
  uint8_t defined;
  int16_t bitmap;  // sprite bitmap number, -1 none
  int16_t height, width;
  uint8_t blend;  // 0: opaque, 0 pixels transparent; k: transparency table k
  int16_t words[8];
};

struct Cell_Objects {
  uint8_t count;  // 0..15
  int16_t object[TW_CELL_LIST];
};

// A floor or wall bitmap in the tile buffer (rows 256 bytes apart).
struct Bitmap_Entry {
  char name[TW_NAME_SIZE];  // upper case
  int32_t offset;           // first pixel in the tile buffer
  uint8_t transparent;      // a 0 pixel lies inside the copied area
  uint8_t blend;            // '%' option
  uint8_t bottom;           // '#' option: anchored at the wall's bottom
  uint8_t floor;            // a floor bitmap (floor_size square), not a wall
};

struct Sprite_Bitmap {
  char name[TW_NAME_SIZE];
  uint8_t option;  // '%' option, stored and copied only
  int16_t height, width;
  uint8_t* pixels;  // height x width, 0 transparent
  int16_t driver;   // animated bitmap driving this entry
  uint8_t owns;     // the pixels are freed with the level
};

enum { TW_DRIVES_BITMAP = 0, TW_DRIVES_SPRITE_BITMAP = 1 };
struct Anim_Bitmap {
  uint8_t active;
  int16_t repeat;  // -1 endless; counts down at each completed cycle
  uint8_t kind;    // TW_DRIVES_*
  int16_t target;  // entry whose picture fields follow the frames
  uint8_t frame_count;  // 1..40
  uint8_t frame;
  int16_t frames[TW_ANIM_FRAMES];
  int16_t delays[TW_ANIM_FRAMES];  // in the games' time units
  double countdown;
  int16_t owner;  // object whose Object_Extra mirrors the counter, -1 none
  uint8_t ping_pong;
  uint8_t backward;
};

struct Moving_Cell {
  int16_t column, row, tile, up, down;
  uint8_t mode;  // 0 the whole block moves, 1 the up face, 2 the down face
  uint8_t frame_count;  // 2..30
  uint8_t frame;
  int16_t altitude[TW_PATH_FRAMES], speed[TW_PATH_FRAMES], delay[TW_PATH_FRAMES];
  double current;  // TW_NO_VALUE: not started
  double wait;     // TW_NO_VALUE: moving
};

struct Anim_Object {
  int16_t object;  // the sprite number until Load_Level places the object
  uint8_t frame_count;  // 1..30
  uint8_t frame;
  int16_t x[TW_PATH_FRAMES], y[TW_PATH_FRAMES], z[TW_PATH_FRAMES];
  int16_t speed[TW_PATH_FRAMES], delay[TW_PATH_FRAMES];
  // Per leg (from way point i to the next): velocity per time unit, duration.
  double vx[TW_PATH_FRAMES], vy[TW_PATH_FRAMES], vz[TW_PATH_FRAMES], duration[TW_PATH_FRAMES];
  double wait;  // TW_NO_VALUE or 0: moving
  double time_left;
};

struct Object_Extra {
  int16_t sprite_bitmap;  // private sprite bitmap, -1 none yet
  int16_t anim_bitmap;    // private animated bitmap
  int16_t repeat;         // mirror of the private animation's repeat counter
};

// ---- World settings ('@a'..'@j' of a definition file; kept across levels) ----

struct TW_SETTINGS {
  int32_t columns = 100;      // '@a'
  int32_t rows = 100;         // '@b'
  int32_t cell_size = 12;     // '@c'
  int32_t floor_size = 32;    // '@d': floor bitmaps are floor_size square
  int32_t wall_width = 32;    // '@e'
  int32_t wall_height = 256;  // '@f': height units one wall bitmap spans
  int32_t g = 10, h = 10;     // '@g', '@h': stored only
  int32_t perspective = 100;  // '@i': nearer faces get perspective correction
  int32_t background_hor = 150, background_ver = 150;  // '@j' scales in percent
};
extern TW_SETTINGS tw_settings;

// ---- Engine state shared with the renderer and the games ----

struct TW_VIEW {
  int32_t max_x = 319, max_y = 199;        // highest column and row of the screen
  int32_t center_x = 160, center_y = 100;
  int32_t scale_x = 200, scale_y = 166;    // projection scales
  int32_t shift = 0;                       // view shift in percent of the height
  int32_t rows_drawn = 15;
  uint8_t* screen = nullptr;               // the 8-bit screen drawn into, rows max_x + 1 apart
  uint8_t own_screen = 0;
};
extern TW_VIEW tw_view;

struct TW_SHADING {
  uint8_t cells = 0, objects = 0;  // switches
  int32_t start = 8;               // rows before shading starts
  double step = 1.0;               // shade lost per row beyond
  uint8_t smoothing = 0;           // object edge smoothing
};
extern TW_SHADING tw_shading;

// ---- The level's tables (null while no level is loaded) ----

extern Tile_Def* tiles;
extern Sprite_Def* sprites;
extern World_Object* objects;
extern Object_Extra* Object_EStuff;
extern Bitmap_Entry* bitmap_index;
extern Sprite_Bitmap* sprite_bitmap_index;
extern Anim_Bitmap* animated_bitmap_index;
extern Moving_Cell* mov_cell_index;
extern Anim_Object* Ani_Objects_Index;
extern World_Cell* world;         // rows x columns, row by row
extern Cell_Objects* tiles_obj;   // rows x columns
extern uint8_t* tile_buffer;
extern int32_t tile_buffer_size;  // bytes
// The tile buffer lies inside one block with TW_TILE_GUARD zero bytes before
// and after it, so every texel the rasterisers read stays inside the block (a
// polygon's texture coordinates wrap at 256 rows and columns).
enum { TW_TILE_GUARD = 65536 };
// A zeroed tile buffer of `bytes` with its guards, named `name`; false after
// named_malloc's failure (nothing is set then).
bool tw_tile_buffer_alloc(int64_t bytes, const char* name);
void tw_tile_buffer_free();
extern int32_t world_rows, world_columns;  // the size world and tiles_obj were made with

extern int32_t bitmap_count, sprite_bitmap_count, animated_bitmap_count;
extern int32_t mov_cell_count, ani_objects_count;
extern int32_t last_object;
// Moves on whenever the level's tables are made or freed: what a game looked
// up in them by name holds while it stays the same.
extern uint32_t tw_level_serial;

// ---- Lookups and life cycle ----

// Upper-case `name` in place; "NULL" gives -1, an unknown name -10.
int find_bitmap(char* name);
int find_sprite_bitmap(char* name);
// The animated bitmap driving the named sprite bitmap; -1 for "NULL", an
// unknown name or an entry no animation drives.
int find_animated_sprite_bitmap(char* name);
// Animated bitmaps active and endless without owner; cells tile 0, heights 0,
// block 0, shade 15; cell lists empty; no object has a private sprite bitmap.
void reset_map();
// Releases every table of the level (the settings and transparency tables stay).
void free_level();

// The cell at (row, column), null outside the world or without a world.
World_Cell* tw_cell(int32_t row, int32_t column);
