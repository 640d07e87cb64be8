// Writes vornkel2_levels_fuzz's seeds into the folder given: the sample set's
// files of both languages and files at their limits.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/mkdata/mk_vornkel2.h"

// Collects named texts in memory, then writes each one as a file in the folder given as the only
// argument. A wrong argument count returns 2 and the first failed write returns 1, leaving the
// files already written in place.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<std::pair<std::string, std::string>> seeds;
  for (int i = 0; i < 2; ++i) seeds.push_back({std::string("levels.") + mk::vornkel2_language(i), mk::vornkel2_levels(i)});
  // The bad file has a NAME before its first LEVEL, then the level number 3 twice.
  std::vector<std::string> full = {"LEVEL 0"}, bad = {"NAME first", "LEVEL 30", "NAME lost", "LEVEL 3", "LEVEL 3"};
  // The text is joined, not formatted, so "%s%n" reaches the file literally.
  for (int i = 0; i < 22; ++i) full.push_back("MESSAGE m%s%n " + std::to_string(i));
  for (int i = 0; i < 22; ++i) full.push_back("CREDITS a#@b#c#d#e#f#g#h#i");
  // "1O" ends in a letter, not a zero, and the long number exceeds 32 bits.
  bad.insert(bad.end(), {"SOLID_RED 1O", "LEVEL=5", "SOLID_BLUE 99999999999999999", "CREDITS ##", "UNKNOWN 1"});
  seeds.push_back({"full.eng", mk::crlf(full)});
  seeds.push_back({"bad.eng", mk::crlf(bad)});
  for (const auto& [name, text] : seeds)
    if (!mk::write_file(dir + "/" + name, mk::Bytes(text.begin(), text.end()))) {
      std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), name.c_str());
      return 1;
    }
  return 0;
}
