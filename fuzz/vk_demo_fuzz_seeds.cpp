// Writes vk_demo_fuzz's seeds into the folder given: demos of the fixture
// level that walk, turn and fire, the sample set's two demos, an empty one,
// and the refused rows (a negative count, 6000 records, a cut file, level
// 50, an undefined level).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/mkdata/mk_vk_demos.h"

namespace {

struct Record {
  uint8_t repeat;
  uint16_t keys;
};

// Level, count, seed, then {repeat, 0, keys} records, little-endian.
std::vector<uint8_t> demo(int32_t level, const std::vector<Record>& records) {
  std::vector<uint8_t> b;
  auto put = [&](uint32_t v) {
    for (int i = 0; i < 4; i++) b.push_back(uint8_t(v >> (8 * i)));
  };
  put(uint32_t(level));
  put(uint32_t(records.size()));
  put(1234);
  for (const Record& r : records) b.insert(b.end(), {r.repeat, 0, uint8_t(r.keys), uint8_t(r.keys >> 8)});
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<uint8_t> negative = demo(1, {}), large = demo(1, std::vector<Record>(6000, Record{0, 0})),
                       cut = demo(1, {{5, 1}, {5, 2}});
  negative[4] = negative[5] = negative[6] = negative[7] = 0xff;
  cut.resize(cut.size() - 2);
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds = {
      {"walk", demo(1, {{100, 32}, {40, 33}, {60, 34}, {30, 16}, {80, 32 | 4}})},
      {"sample_demo1", mk::vk_demo(1)},
      {"sample_demo2", mk::vk_demo(2)},
      {"empty", demo(1, {})},
      {"negative_count", negative},
      {"records_6000", large},
      {"cut", cut},
      {"level_50", demo(50, {{1, 1}})},
      {"level_undefined", demo(2, {{1, 1}})},
  };
  for (const auto& [name, bytes] : seeds) {
    FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
      std::fprintf(stderr, "cannot write %s\n", name.c_str());
      return 1;
    }
  }
  return 0;
}
