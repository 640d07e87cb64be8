// Landscape map files written from a description: the version 2 layout with
// its two record sizes, or the older layout without them (version below 2);
// cell and object records of other sizes are cut or padded; object records
// are written field by field.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkdata/mk_bytes.h"

namespace mk {
// The tile-world writers have records of these names too: an inline namespace
// of their own keeps the two apart in the linked program (one definition each).
inline namespace landscape {

// The 141-byte object record.
struct MapObject {
  uint8_t in_use = 1;
  int16_t list_position = 0;
  int16_t type = 0;
  double x = 0, y = 0, z = 0;
  uint8_t rotation_order = 0;
  double angle[3] = {0, 0, 0};
  float scale[3] = {1, 1, 1};
  int16_t animation = 0;
  float animation_phase = 0;
  int16_t skin = 0;
  float colour[3] = {1, 1, 1};
  float colour_factor[3] = {1, 1, 1};
  float alpha = 1, alpha_factor = 1;
  float skill[8] = {};
  uint8_t lighting_model = 0;
  int16_t flags = 0;
};
Bytes map_object_record(const MapObject& object);  // 141 bytes

struct MapCell {
  uint8_t flags = 0;  // bits 0-1 rotation, bit 2 split type
  int16_t texture = -1;
};

struct MapTexture {
  int16_t number;
  std::string name;  // its length byte is written as the name's length
};

struct Map {
  int16_t version = 2;
  int32_t cell_record = 3;     // bytes a cell (extra bytes written as 0xEE)
  int32_t object_record = 141;  // bytes an object (extra bytes written as 0xEE)
  int32_t width = 0, height = 0;
  float cell_size = 1;
  std::vector<float> altitudes;                // (width + 1) x (height + 1), rows along z
  std::vector<std::array<float, 3>> lights;    // the same order
  std::vector<MapCell> cells;                  // width x height, rows along z
  std::vector<MapTexture> textures;
  std::vector<MapObject> objects;
};

Bytes map_file(const Map& map);

// A width x height map of cell size `cell_size`: altitude x + 10 z at vertex
// (x, z), light (x / width, z / height, 0.5), cells with rotation (x + z) % 4,
// split type (x + z) % 2 and texture number 5 + x % 2 (saved names "GRASS" for
// 5 and "ROCK" for 6), one object of type 1 at (1.5, 2, 2.5) with skill 0 = 7.
Map map_sample(int32_t width, int32_t height, float cell_size);

}  // namespace landscape
}  // namespace mk
