// Writes vornkel2_demo_fuzz's seeds into the folder given: the sample set's
// two demos, short walks with R = 0 and K = 0, and the refused files (counts
// past the tables or negative, levels outside 0..29 or undefined, short).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/mkdata/mk_vornkel2_demos.h"

namespace {

mk::Bytes words(std::initializer_list<int32_t> values) {
  mk::Bytes b;
  for (int32_t v : values)
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const std::vector<uint8_t> walk = {4, 4, 4, 5, 5, 4, 20, 4, 6, 6, 4, 0, 8, 8, 16, 4};
  const std::vector<std::pair<std::string, mk::Bytes>> seeds = {
      {"demo1", mk::vornkel2_demo(1)},
      {"demo2", mk::vornkel2_demo(2)},
      {"no_numbers", mk::vornkel2_demo_file(1, walk, {})},
      {"no_keys", mk::vornkel2_demo_file(2, {}, {1, 2, 3})},
      {"negative_keys", words({1, -1, 0})},
      {"numbers_past_table", words({1, 0, 40001})},
      {"level_30", words({30, 0, 0})},
      {"undefined_level", words({5, 0, 0})},
      {"short", mk::Bytes{1, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 4, 4}},
  };
  for (const auto& [name, bytes] : seeds)
    if (!mk::write_file(dir + "/" + name, bytes)) return 1;
  return 0;
}
