// The input of vk_map_fuzz: 13 bytes of builder values, 5 bytes of SKILL
// values for each of the fuzzed object types, then operations of 6 bytes
// (a light created, moved or destroyed, an object moved through the grid, a
// grid query). The fuzzer and its seed program both read this layout.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vk_map_fuzz {

enum { VALUE_BYTES = 13, TYPE_BYTES = 5, OP_BYTES = 6 };
// The builder's rejected draws before a placement gives up: a map with no
// room costs the game's bound, ten thousand draws, for each object asked for.
enum { MAX_ATTEMPTS = 200 };
constexpr int kTypes[8] = {150, 155, 156, 160, 161, 162, 190, 195};

// The definition's engine values from the first bytes.
struct Values {
  int width, height;
  double cell_size, view_distance;
  int hills, rand, rand2, radius, points, median;
  double angle_x, angle_y;
};

// The map's side is at most 39 cells (the game's levels have 64): the build's
// cost grows with its area, and from 35 cells on every path direction and
// road node shape is reached. Averaging passes stop at 5 beyond the four the
// builder always makes (the game's levels ask for 3 to 5).
inline Values values(const uint8_t* b) {
  Values v;
  v.width = 20 + b[0] % 20;
  v.height = b[1] == 0 ? v.width : 20 + b[1] % 20;
  v.cell_size = b[2] * 0.5;
  v.view_distance = 1 + b[3] % 30;
  v.hills = b[4] % 20;
  v.rand = (b[5] | b[6] << 8) % 3000;
  v.rand2 = b[7];
  v.radius = b[8] % 40;
  v.points = b[9] % 60;
  v.median = b[10] % 10;
  v.angle_x = (b[11] - 128) / 50.0;
  v.angle_y = (b[12] - 128) / 50.0;
  return v;
}

// One type's SKILL 0-4 from its 5 bytes.
inline std::vector<double> skills(const uint8_t* b) {
  return {double(b[0] % 12), double(b[1] % 12), b[2] * 2.0, double(b[3] & 0x3f), double(b[4])};
}

}  // namespace vk_map_fuzz
