// Writes vornkel2_level_fuzz's seeds into the folder given: the two sample
// levels and every level of mkdata's bad-level table, each with a key script
// (walk, turn, jump) after its map.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/mkdata/mk_vornkel2_levels.h"

namespace {

mk::Bytes input(const std::string& def, const mk::Map& map, uint8_t type) {
  mk::Bytes b = {uint8_t(def.size()), uint8_t(def.size() >> 8), type};
  b.insert(b.end(), def.begin(), def.end());
  const mk::Bytes m = mk::map_file(map);
  b.insert(b.end(), m.begin(), m.end());
  for (uint8_t k : {4, 4, 4, 6, 6, 20, 4, 5, 5, 16, 8, 0}) b.push_back(k);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<std::pair<std::string, mk::Bytes>> seeds = {
      {"level1", input(mk::v2_def_text(1), mk::v2_map(1), 0)},
      {"level2", input(mk::v2_def_text(2), mk::v2_map(2), 1)},
  };
  for (const mk::V2BadLevel& row : mk::v2_bad_levels()) seeds.push_back({row.name, input(row.def_text, row.map, 0)});
  for (const auto& [name, bytes] : seeds)
    if (!mk::write_file(dir + "/" + name, bytes)) return 1;
  return 0;
}
