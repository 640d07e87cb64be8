// Writes vk_save_fuzz's seeds into the folder given: a minimal save (level 1,
// a seed, the end tag, a start record), a save with three objects, and the
// refused rows (cut, tag 2, level 50, camera 11, energy 3).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum { OBJECT = 141, RECORD = 348, ENERGY = 0x48, CAMERA = 0x88, ACTION = 0x9D };

void put(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; i++) b.push_back(uint8_t(v >> (8 * i)));
}

std::vector<uint8_t> save(int32_t level, int objects) {
  std::vector<uint8_t> b;
  put(b, uint32_t(level));
  put(b, 4321);
  for (int n = 0; n < objects; n++) {
    put(b, 1);
    std::vector<uint8_t> o(OBJECT, 0);
    o[0] = 1;     // in use
    o[3] = 190;   // type, after the index-list position
    b.insert(b.end(), o.begin(), o.end());
  }
  put(b, 0);
  std::vector<uint8_t> r(RECORD, 0);
  const float energy = 1.0f;
  memcpy(&r[ENERGY], &energy, 4);
  r[CAMERA] = 1;
  r[ACTION] = r[ACTION + 1] = r[ACTION + 2] = r[ACTION + 3] = 0xff;  // -1: none
  b.insert(b.end(), r.begin(), r.end());
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const std::vector<uint8_t> minimal = save(1, 0);
  std::vector<uint8_t> cut = minimal, tag2 = minimal, level50 = save(50, 0), camera = minimal, energy = minimal;
  cut.pop_back();
  tag2[8] = 2;
  const size_t r = minimal.size() - RECORD;
  camera[r + CAMERA] = 11;
  const float three = 3.0f;
  memcpy(&energy[r + ENERGY], &three, 4);
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds = {
      {"minimal", minimal}, {"three_objects", save(1, 3)}, {"cut", cut},          {"tag_2", tag2},
      {"level_50", level50}, {"camera_11", camera},       {"energy_3", energy},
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
