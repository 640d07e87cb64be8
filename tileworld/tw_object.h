// tw_object: objects of the level, their cell lists, and the floor height.
//
// The renderer finds objects only through the per-cell lists, so every move
// goes through position_object: an object is listed in the row of its z, in
// width / S + 2 cells from the column of its left edge (S the cell size), at
// most 15 objects a cell (a full list skips it). The object keeps where and
// with which width it was listed, to be taken out of exactly those cells.
// Positions that are not finite or lie far outside the world list nowhere.
// Objects are never deleted; the games park the ones they do not need.
#pragma once
#include <cstdint>

// Copies the sprite's bitmap, sizes, blend byte and game words into the
// object. An undefined sprite is fatal ("Sprite is NOT defined!!! -> N");
// 0 when the exit hook returns, else 1.
int set_object_sprite(int32_t object);
// The next object number (last index + 1) with that sprite at x, y, z; fatal
// past 997 ("I cant create more objects"); -1 when the exit hook returns.
int32_t create_object(int16_t sprite, double x, double y, double z);
void position_object(int16_t object, double x, double y, double z);
// Empties every cell list and lists objects `first`..last again at their places.
void replace_all_objects(int32_t first);
// Height of the up face under (x, z); -9999 outside the world or over tile 0.
double get_floor_height(double x, double z);
