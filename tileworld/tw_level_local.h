// Private state of the level loader, shared by its definition and map readers.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/io/jx_io.h"
#include "tileworld/tw_engine.h"

struct TW_LOADER {
  bool failed = false;  // a fatal error whose exit hook returned: unwind
  int32_t floors = 0, walls = 0;  // '#' and '$' lines of the file
  int32_t floors_placed = 0, walls_placed = 0;
  bool seen[3] = {};  // '@d', '@e', '@f' given in this file
  int32_t floor_region = 0;  // bytes of the tile buffer before the wall region
  // The entries this load named, by upper-case name (only the loader adds
  // entries while it runs, and a name is never given twice).
  std::unordered_map<std::string, int16_t> bitmaps, sprite_bitmaps;
};

// Shows a fatal error and ends the program; when the exit hook returns, the
// load is marked failed and every reader stops.
void tw_load_fail(TW_LOADER* ld, const char* format, ...) TW_PRINTF(2, 3);

// Interprets one line of a definition file.
void tw_def_line(TW_LOADER* ld, const char* line);
// Lays out and allocates the tile buffer once '@d', '@e' and '@f' are known.
void tw_def_tile_buffer(TW_LOADER* ld);
// Checks what the file defined against the final world size; gives each
// animated object its legs.
void tw_def_finish(TW_LOADER* ld);
// Reads the map file into the world and the objects (a missing file leaves
// the cleared world without objects).
void tw_map_read(TW_LOADER* ld, const char* path, int place_objects);
