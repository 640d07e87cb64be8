// Writes tws_hiscore_fuzz's seeds into the folder given: a full table with
// key bytes after it, a short one and one without name terminators.
#include <cstdio>
#include <string>

#include "tools/mkdata/mk_bytes.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  mk::Bytes full;
  for (int i = 0; i < 10; ++i) {
    const uint32_t score = uint32_t(5000 - 400 * i);
    for (int b = 0; b < 4; ++b) full.push_back(uint8_t(score >> (8 * b)));
    const char name[4] = {char('A' + i), 'B', 'C', 0};
    full.insert(full.end(), name, name + 4);
  }
  mk::Bytes keys = full;
  for (uint8_t k : {0, 0, 1, 4, 3, 0, 4, 2, 4, 4}) keys.push_back(k);
  const struct {
    const char* name;
    mk::Bytes bytes;
  } seeds[] = {
      {"full_table", full}, {"table_and_keys", keys}, {"seven_bytes", mk::Bytes(full.begin(), full.begin() + 7)},
      {"no_terminators", mk::Bytes(80, 'K')},
  };
  for (const auto& s : seeds)
    if (!mk::write_file(dir + "/" + s.name, s.bytes)) {
      std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), s.name);
      return 1;
    }
  return 0;
}
