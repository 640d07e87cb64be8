// Writes flic_fuzz's seeds into the folder given: an FLI and an FLC with every
// chunk type, at a width the copy chunk takes and at one it does not.
#include <cstdio>
#include <string>

#include "tools/mkdata/mk_flic.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  struct Seed {
    const char* name;
    bool flc;
    int w, h;
  };
  const Seed seeds[] = {{"every_chunk.fli", false, 32, 12}, {"odd_width.fli", false, 13, 5},
                        {"every_chunk.flc", true, 32, 12}, {"odd_width.flc", true, 18, 7}};
  uint32_t seed = 1;
  for (const Seed& s : seeds)
    if (!mk::write_file(dir + "/" + s.name, mk::flic_sample(s.flc, s.w, s.h, seed++))) {
      std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), s.name);
      return 1;
    }
  return 0;
}
