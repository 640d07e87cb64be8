// Writes vornkel2_menus_fuzz's seeds into the folder given: the sample set's
// menu files of both languages.
#include <string>
#include <vector>

#include "fuzz/vornkel2_fuzz_seeds.h"
#include "tools/mkdata/mk_vornkel2.h"

int main(int argc, char** argv) {
  vornkel2_fuzz::Seeds seeds;
  for (int i = 0; i < 2; ++i) seeds.push_back({std::string("menu.") + mk::vornkel2_language(i), mk::vornkel2_menus(i)});
  return vornkel2_fuzz::write_seeds(argc, argv, seeds);
}
