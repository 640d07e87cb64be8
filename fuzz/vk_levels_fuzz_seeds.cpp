// Writes vk_levels_fuzz's seeds into the folder given: the sample set's files
// of both languages and files at their limits.
#include <string>
#include <vector>

#include "fuzz/vornkel2_fuzz_seeds.h"
#include "tools/mkdata/mk_vk.h"

int main(int argc, char** argv) {
  vornkel2_fuzz::Seeds seeds;
  for (int i = 0; i < 2; ++i) seeds.push_back({std::string("levels.") + mk::vk_language(i), mk::vk_levels(i)});
  // LEVEL 49 and CAMERA 10 here face 50 and 11 in the bad list, one step higher, which also has a
  // NAME before any LEVEL and level 3 twice.
  std::vector<std::string> full = {"LEVEL 49", "CAMERA 10"}, bad = {"NAME first", "LEVEL 50", "CAMERA 11",
                                                                  "CAMERA_DISTANCE 1", "LEVEL 3", "LEVEL 3"};
  // The target draws messages as arguments of a "%s" format, so these conversions must come out as
  // text.
  for (int i = 0; i < 22; ++i) full.push_back("MESSAGE m%s%n " + std::to_string(i));
  // Text lengths run from 0 to 109, then start over: i = 110 adds no x, i = 200 adds 90.
  for (int i = 0; i < 201; ++i) full.push_back("MISSION [1 2 3] *" + std::string(size_t(i % 110), 'x'));
  for (int i = 0; i < 22; ++i) full.push_back("CREDITS a#@b#c#d#e#f#g#h#i");
  for (int i = 0; i < 20; ++i) full.push_back("PHRASE P" + std::to_string(i) + " = T=" + std::to_string(i));
  // 1O ends in a letter, not a zero.
  bad.insert(bad.end(), {"SOLID_RED 1O", "LEVEL=5", "CAMERA_DISTANCE 9999999999999999999999999999999999999999.5",
                         "GUN_X A", "TIME_BEFORE_START -.", "PHRASE =", "PHRASE", "CREDITS ##", "UNKNOWN 1"});
  seeds.push_back({"full.eng", mk::crlf(full)});
  seeds.push_back({"bad.eng", mk::crlf(bad)});
  return vornkel2_fuzz::write_seeds(argc, argv, seeds);
}
