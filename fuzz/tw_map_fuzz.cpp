// A map file against the fixed definition file, then a few ticks of the level.
#include "fuzz/tw_fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw_fuzz::start();
  static const std::string map = io_fuzz::path("IN.MAP");
  io_fuzz::write(map, data, size);
  if (Load_Level("F.DEF", map.c_str(), 1) == 0) {
    tw_fuzz::play();
    replace_all_objects(1);
  }
  tw_fuzz::stop();
  return 0;
}
