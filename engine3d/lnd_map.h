// lnd_map: the landscape map of a level and its map files.
//
// The caller owns the lnd_map record; lnd_map_allocate gives it its three
// tracked arrays (altitudes and lights per vertex, (width + 1) x (height + 1),
// row by row along z; 3-byte cells, width x height) and lnd_map_free takes
// them back. Accessors check the map and the position and report a bad one
// ("%s : map is not in memory", "%s : value out of range ...").
//
// Map files are little-endian: version, the two record sizes (version 2),
// sizes, cell size, altitudes, lights, cells, the texture list (number and
// name of every texture the cells use, ended by -999), the object count and
// the 141-byte object records. lnd_map_load resets the object pool, fits the
// file's grid into the map's own size, translates the texture numbers by name
// (through the definition file's renames, then released) and re-creates the
// objects, their positions scaled to the cell size now in use and their type
// values taken from the types now defined. Files are untrusted: sizes and
// counts are checked against the file, a file that ends early stops where it
// ends, and texture numbers outside the table read as -1. lnd_map_save
// replaces the file whole. Every report is an engine fatal error (gen_info);
// a size difference only shows a message box. Main thread only.
//
// The map tools (lnd_map_tools.cpp) rework an allocated map in bulk: altitudes
// from an 8-bit PCX picture, scaled and smoothed; grey vertex lights from the
// slope, from the main light's angle or from rays marched over the terrain,
// and smoothed; objects scattered from a picture (angles from jx_rand). The
// smoothing passes read from a tracked scratch copy, so their result does not
// depend on the scan order. Inner vertices are 1..width-1 by 1..height-1;
// the lights and altitudes of the border are kept unless a tool says so.
#pragma once
#include <cstdint>

#include "engine3d/gen_read.h"

struct lnd_light {
  float red, green, blue;  // 1.0 full light
};

struct lnd_map {
  int32_t width;   // cells along x
  int32_t height;  // cells along z
  uint8_t allocated;
  float* altitude;   // (width + 1) x (height + 1)
  uint8_t* cell;     // width x height cells of LND_CELL_SIZE bytes
  lnd_light* light;  // (width + 1) x (height + 1)
  float cell_size;
};

// A cell: flags (bits 0-1 texture rotation, bit 2 split type, bit 3 a
// renderer flag), then the texture number as a little-endian int16.
enum { LND_CELL_SIZE = 3, LND_CELL_TYPE = 4, LND_CELL_FLAG = 8 };
enum { LND_MAP_VERSION = 2, LND_MAP_TEXTURE_END = -999, LND_MAP_TEXTURES = 300 };

// 0 when made; 1 when the size is refused or an allocation fails (nothing is
// then left allocated). Cells get texture 0 and the chequerboard of split
// types, vertices altitude 0 and full light.
uint8_t lnd_map_allocate(lnd_map* map, int32_t width, int32_t height, float cell_size);
void lnd_map_free(lnd_map* map);
// 1 (reported) when the map is not allocated or (x, z) is outside it; extra
// is 1 for vertices and 0 for cells.
uint8_t lnd_map_check(const lnd_map* map, int32_t x, int32_t z, int32_t extra, const char* caller);

void lnd_set_altitude(lnd_map* map, int32_t x, int32_t z, float altitude);
float lnd_get_altitude(const lnd_map* map, int32_t x, int32_t z);  // 0.0 when refused
void lnd_set_light(lnd_map* map, int32_t x, int32_t z, const lnd_light* light);
void lnd_get_light(const lnd_map* map, int32_t x, int32_t z, lnd_light* out);  // out untouched when refused
void lnd_set_cell_type(lnd_map* map, int32_t x, int32_t z, uint8_t type);
uint8_t lnd_get_cell_type(const lnd_map* map, int32_t x, int32_t z);
void lnd_set_cell_rotation(lnd_map* map, int32_t x, int32_t z, uint8_t rotation);
uint8_t lnd_get_cell_rotation(const lnd_map* map, int32_t x, int32_t z);
// The cell's texture number (-1 none; also -1 when refused).
void lnd_set_cell_texture(lnd_map* map, int32_t x, int32_t z, int16_t texture);
int16_t lnd_get_cell_texture(const lnd_map* map, int32_t x, int32_t z);

void lnd_map_save(const lnd_map* map, const char* path);
// 0 when the file was read; 1 when it could not be opened or was refused
// (the pool is emptied either way).
uint8_t lnd_map_load(lnd_map* map, const char* path);
// Reads one grid section of element_size bytes an element: the rows and
// columns both grids have into the destination, the file's others skipped.
void lnd_aux_map_load(void* destination, int32_t element_size, int32_t destination_row, int32_t destination_rows,
                      int32_t file_row, int32_t file_rows, gen_reader* file);

// ---- Map tools ----

// Altitudes from the bytes of an 8-bit PCX picture resized to the vertex
// grid. 0 done; 1 refused (reported). A missing file ends the program
// (exit hook).
uint8_t lnd_map_load_heightfield(lnd_map* map, const char* path);
void lnd_map_scale_altitudes(lnd_map* map, float factor);
// One pass of the five-point mean over the inner altitudes.
void lnd_map_average_altitudes(lnd_map* map);
// One pass of the five-point mean of the red lights, read offset columns
// along x (every caller passes 0), written back grey.
void lnd_light_average_all(lnd_map* map, int32_t offset);
// Grey lights from the drop of the altitude along z, smoothed and kept
// within 0.1..1.0.
void lnd_map_light_from_slope(lnd_map* map);
// Inner lights from the angle between each vertex normal and the main
// light (radians), times LNDVAR_MAIN_LIGHT_INTENSITY_OVER_TERRAIN, kept
// within LNDVAR_MAIN_LIGHT_MINIMUM_TERRAIN_LIGHT..1.0.
void lnd_map_light_from_angle(lnd_map* map, float angle_x, float angle_y);
// Inner lights full, or a third where a ray marched from one cell back
// finds the terrain below it.
void lnd_map_light_from_rays(lnd_map* map, float angle_x, float angle_y);
// One object of type v for every pixel v > 0 of an 8-bit PCX picture
// stretched over the map. 0 done; 1 refused (reported).
uint8_t lnd_objects_load_from_file(lnd_map* map, const char* path);
