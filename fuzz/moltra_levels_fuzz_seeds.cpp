// Writes moltra_levels_fuzz's seeds into the folder given: the sample set's
// levels file and files at its limits.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/mkdata/mk_moltra.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  // The movement lines go in once, ahead of the blocks; 1 + i % 3 then cycles through levels 1, 2,
  // 3, so 48 turns give sixteen blocks of each.
  std::vector<std::string> many = mk::moltra_movement_lines();
  for (int i = 0; i < 48; ++i) {
    const std::vector<std::string> b = mk::moltra_level_block(1 + i % 3);
    many.insert(many.end(), b.begin(), b.end());
  }
  std::string frames = ">9 50 50 -90 10";
  // Four numbers a turn, the first rising from 0 to 720 in steps of 40, all kept on one line.
  for (int i = 0; i < 19; ++i) frames += " " + std::to_string(i * 40) + " 30 35 500";
  std::vector<std::string> wide = mk::moltra_movement_lines();
  wide.push_back(frames);
  std::vector<std::string> block = mk::moltra_level_block(1);
  // Replaces the eleventh line in place, so the block must have at least eleven lines.
  block[10] = ")9 ABDFGABDFG 0 -9 A.A.A 20 1 AZ 0 -4 GGGG 0 2 DDDD 5";
  wide.insert(wide.end(), block.begin(), block.end());
  const std::vector<std::pair<std::string, std::string>> seeds = {
      {"levels.txt", mk::moltra_levels_txt()},
      {"forty_eight.txt", mk::crlf(many)},
      {"nineteen_frames.txt", mk::crlf(wide)},
  };
  // The first failed write ends the run with status 1; seeds written before it stay.
  for (const auto& [name, text] : seeds)
    if (!mk::write_file(dir + "/" + name, mk::Bytes(text.begin(), text.end()))) {
      std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), name.c_str());
      return 1;
    }
  return 0;
}
