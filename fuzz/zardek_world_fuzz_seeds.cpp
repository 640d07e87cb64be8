// Writes zardek_world_fuzz's seeds into the folder given: the sample levels
// and small levels of the fixture builder at the mechanisms' limits.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/zardek_world_fuzz.h"
#include "tools/mkdata/mk_zardek.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const mk::Level one = mk::zardek_level(1), two = mk::zardek_level(2);
  const std::string def = one.def.text();
  auto ground = [](const std::string& row) {
    std::vector<std::string> rows(mk::ZARDEK_ROWS, "#");
    rows.back() = row;
    return mk::zardek_map(rows).bytes();
  };
  // Creatures of every kind and husks beside lava on one floor (the last
  // map bytes are the movement script: right, fire, flying).
  mk::MapFile creatures = mk::zardek_map([] {
    std::vector<std::string> rows(mk::ZARDEK_ROWS, "#");
    rows.back() = "#S=====LLL=====0===";
    return rows;
  }());
  for (int sprite : {60, 63, 64, 67, 53, 56})
    mk::zardek_add_object(creatures, sprite, mk::ZARDEK_ROWS - 1, 3 + (sprite % 7) * 2);
  mk::zardek_add_object(creatures, 20, mk::ZARDEK_ROWS - 1, 4);
  mk::Bytes creature_map = creatures.bytes();
  for (uint8_t move : {1, 1, 9, 5, 5, 2, 8, 1, 17, 1}) creature_map.push_back(move);
  const std::vector<std::pair<std::string, mk::Bytes>> seeds = {
      {"creatures_husks_lava", zardek_fuzz::input(def, creature_map)},
      {"level1", zardek_fuzz::input(def, one.map.bytes())},
      {"level2", zardek_fuzz::input(def, two.map.bytes())},
      {"six_doors", zardek_fuzz::input(def, ground("#S=1=1=1=1=1=1=0=2=3=4"))},
      {"elevators", zardek_fuzz::input(def, ground("#SUUUUUUUUUUDDDDDDDDDD"))},
      {"lava_water", zardek_fuzz::input(def, ground("#S=LLL=L=~~~=LL"))},
      {"two_starts", zardek_fuzz::input(def, ground("#S==T"))},
  };
  for (const auto& [name, bytes] : seeds)
    if (!mk::write_file(dir + "/" + name, bytes)) {
      std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), name.c_str());
      return 1;
    }
  return 0;
}
