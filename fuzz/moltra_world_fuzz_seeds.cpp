// Writes moltra_world_fuzz's seeds into the folder given: the sample world
// with a movement script after its map, and the sample definition without
// the ship's animation or without floor tile 5.
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/zardek_world_fuzz.h"
#include "tools/mkdata/mk_moltra.h"

namespace {

// The definition without the lines that start with `prefix`.
std::string without(const std::string& def, const std::string& prefix) {
  std::istringstream in(def);
  std::string out, line;
  while (std::getline(in, line))
    if (line.compare(0, prefix.size(), prefix) != 0) out += line + "\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const mk::Level world = mk::moltra_level();
  const std::string def = world.def.text();
  mk::Bytes map = world.map.bytes();
  // The movement script: right and fire, left and fire, a jump, F6, fire.
  for (uint8_t move : {5, 5, 6, 6, 8, 16, 4, 4, 1, 2, 4, 0}) map.push_back(move);
  const std::vector<std::pair<std::string, mk::Bytes>> seeds = {
      {"sample", zardek_fuzz::input(def, map)},
      {"no_player", zardek_fuzz::input(without(def, "<PLAYER="), map)},
      {"no_tile_5", zardek_fuzz::input(without(def, "%5="), map)},
  };
  for (const auto& [name, bytes] : seeds)
    if (!mk::write_file(dir + "/" + name, bytes)) {
      std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), name.c_str());
      return 1;
    }
  return 0;
}
