// A level's definition file against the fixed pictures and map, then a few
// ticks of the level it made.
#include "fuzz/tw_fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw_fuzz::start();
  static const std::string def = io_fuzz::path("IN.DEF");
  io_fuzz::write(def, data, size);
  if (Load_Level(def.c_str(), "F.MAP", 1) == 0) tw_fuzz::play();
  tw_fuzz::stop();
  return 0;
}
