// Writes vk_map_fuzz's seeds into the folder given: the three sample levels'
// builder values on a map of 38 cells (the fuzzer's maps are at most 39), and
// the values the level load refuses (a map 20 cells wide, not square, cell
// size below 1, hills that do not fit, a height range below 3, a coin area of
// no width), each followed by the SKILL values of the fuzzed types and a run
// of light and object operations.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/vk_map_fuzz.h"
#include "tools/mkdata/mk_bytes.h"

namespace {

// Bytes the fuzzer reads back as the values given.
std::vector<uint8_t> input(int width, int height, int cell_size2, int view, int hills, int rand, int rand2, int radius,
                           int points, int median) {
  std::vector<uint8_t> b = {uint8_t(width - 20), uint8_t(height ? height - 20 : 0), uint8_t(cell_size2),
                            uint8_t(view - 1), uint8_t(hills), uint8_t(rand & 255), uint8_t(rand >> 8),
                            uint8_t(rand2), uint8_t(radius), uint8_t(points), uint8_t(median), 78, 153};
  // least, most, spacing / 2, flags, height of the eight types.
  const uint8_t types[8][5] = {{1, 1, 60, 4, 0},  {1, 3, 35, 1, 0},  {3, 3, 50, 3, 0},   {3, 5, 150, 0x21, 0},
                               {2, 2, 200, 0x14, 0}, {3, 6, 40, 9, 0}, {2, 3, 100, 1, 0}, {1, 1, 75, 0x10, 40}};
  for (const auto& t : types) b.insert(b.end(), t, t + 5);
  for (int op = 0; op < 40; op++) {
    const int x = 4000 + 300 + op * 97 % 3000, z = 4000 + 200 + op * 61 % 3000;
    b.insert(b.end(), {uint8_t(op * 7), uint8_t(x), uint8_t(x >> 8), uint8_t(z), uint8_t(z >> 8), uint8_t(op * 13)});
  }
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds = {
      {"area1", input(38, 0, 200, 12, 10, 600, 40, 6, 30, 8)},
      {"area2", input(38, 0, 200, 12, 14, 900, 40, 6, 30, 7)},
      {"area3", input(38, 0, 200, 12, 8, 1200, 40, 6, 30, 9)},
      {"width_20", input(20, 0, 200, 12, 10, 600, 40, 6, 30, 8)},
      {"not_square", input(38, 32, 200, 12, 10, 600, 40, 6, 30, 8)},
      {"cell_size_half", input(38, 0, 1, 12, 10, 600, 40, 6, 30, 8)},
      {"rand2_zero", input(38, 0, 200, 12, 10, 600, 0, 6, 30, 8)},
      {"hills_too_wide", input(38, 0, 200, 12, 10, 600, 40, 20, 30, 8)},
      {"rand_two", input(38, 0, 200, 12, 10, 2, 40, 6, 30, 8)},
      {"coin_area", input(38, 0, 200, 20, 10, 600, 40, 6, 30, 8)},
      {"map_36", input(36, 0, 200, 12, 10, 600, 40, 6, 30, 8)},
  };
  for (const auto& [name, bytes] : seeds)
    if (!mk::write_file(dir + "/" + name, mk::Bytes(bytes.begin(), bytes.end()))) return 1;
  return 0;
}
