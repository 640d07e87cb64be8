// Writes vornkel2_menus_fuzz's seeds into the folder given: the sample set's
// files of both languages and files at their limits.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/mkdata/mk_vornkel2.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<std::pair<std::string, std::string>> seeds;
  for (int i = 0; i < 2; ++i) seeds.push_back({std::string("menu.") + mk::vornkel2_language(i), mk::vornkel2_menus(i)});
  for (const auto& [name, text] : seeds)
    if (!mk::write_file(dir + "/" + name, mk::Bytes(text.begin(), text.end()))) {
      std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), name.c_str());
      return 1;
    }
  return 0;
}
