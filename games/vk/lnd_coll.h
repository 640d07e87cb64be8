// lnd_coll: the object-collision grid of the fourth game, a landscape add-on
// only it has.
//
// One grid cell per map cell; every object whose type has collision shapes
// is filed in a doubly linked list of the cell under its position (column
// trunc(x / cell size), row trunc(z / cell size); a column or row outside the
// map becomes 0, so objects outside gather in row 0 or column 0). The engine
// keeps the grid current through its object hooks, which lnd_collision_init
// installs and which stay installed after lnd_collision_free. A query walks
// the object's own cell, then the 24 cells of the 5 x 5 block around it in
// index order (rows wrap at the map's sides; cell 0 is never a neighbour).
//
// The module owns both arrays (tracked "lnd_collision" and
// "lnd_collision_objects"); cell indexes and object numbers are 32-bit. Every
// report is an engine fatal error (gen_info) and the call then returns:
// refused calls file nothing, the find functions give -1. One query at a
// time for the whole program. Main thread only.
#pragma once
#include <cstdint>

#include "engine3d/lnd_map.h"

// Builds the grid over the map and installs the three hooks. A second init
// reports "already inited" and replaces the old grid.
void lnd_collision_init(const lnd_map* map);
void lnd_collision_free();
// Files the object by its current position (create and set hook); gives the
// record size, which becomes gen_obj_set's result.
int32_t lnd_collision_add(int32_t object);
// Unfiles it (destroy hook).
int32_t lnd_collision_remove(int32_t object);
// The first other object near it, or -1; then the next one, or -1 (the
// argument must be the object of the last find_first).
int32_t lnd_collision_find_first(int32_t object);
int32_t lnd_collision_find_next(int32_t object);
// 1 (reported with the caller's name) when the grid is not built or the
// number is negative, else 0.
uint8_t lnd_collision_check(const char* caller, int32_t object);

// ---- A test's view ----

// The cell the object is filed in, -1 when not filed.
int32_t lnd_collision_cell_of(int32_t object);
// The first object of a cell's list, -1 when empty or out of range.
int32_t lnd_collision_cell_head(int32_t cell);
// The cell an object at (x, z) is filed in (0 when the grid is not built).
int32_t lnd_collision_cell_at(double x, double z);
