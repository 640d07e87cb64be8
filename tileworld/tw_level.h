// tw_level: a level's two files: the definition file (.DEF, text lines
// ending in CR LF) and the map file (.MAP, little-endian binary).
//
// Load_Level reads both into the tables of tw_world.h: world settings,
// bitmaps (floor and wall bitmaps into the tile buffer, sprite bitmaps with
// their own pixels), animated bitmaps, tiles, sprites, moving cells and
// animated objects, then the objects and cells of the map. Files are read
// through the platform's file I/O (archive first). Every fault of a file is
// fatal (fatal_error with its text, then tw_exit), a few are only reported and
// loading goes on; untrusted counts, sizes, numbers and names are checked
// before use. Map format: int16 tag -1100, int32 cell size saved with,
// int16 last object index n, n + 1 World_Object records, int16 rows, int16
// columns, rows x columns World_Cell records (an older form starts at n).
#pragma once
#include <cstdint>

#include "tileworld/tw_world.h"

enum { TW_MAP_TAG = -1100 };
// 0: loaded. 1: the definition file cannot be opened (the caller reports it).
// 2: a fatal error whose exit hook returned; nothing stays loaded.
// place_objects: every animated object becomes an object of the level.
int Load_Level(const char* def_path, const char* map_path, int place_objects);
// Writes a map file: the current cell size, objects 0..last, rows and columns
// as given, then '@a' x '@b' cells. The old file is replaced only by a whole
// new one; 0 after "Cant create map file!".
int save_map(const char* path, const World_Cell* cells, int16_t rows, int16_t columns, const World_Object* objects,
             int32_t last);
// Copies min(rows, slot rows) rows of min(width, slot width) pixels into the
// tile buffer at offset (rows 256 bytes apart); 1 when a copied pixel is 0.
int copy_block_to_tile_buffer(int32_t rows, int32_t width, const uint8_t* pixels, uint8_t* buffer, int32_t offset,
                              int32_t slot_width, int32_t slot_rows);
