// Writes zardek_world_fuzz's seeds into the folder given: the sample levels
// and small levels of the fixture builder at the mechanisms' limits.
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
  const std::vector<std::pair<std::string, mk::Bytes>> seeds = {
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
