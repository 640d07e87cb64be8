// The transparency table file, then the smoothing pass that reads table 2.
#include "fuzz/tw_fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw_fuzz::start();
  static const std::string path = io_fuzz::path("TRANSP.TAB");
  io_fuzz::write(path, data, size);
  load_transparency_tables(path.c_str());
  static uint8_t screen[32 * 24];
  for (size_t i = 0; i < sizeof screen; i++) screen[i] = uint8_t(i * 7);
  tw_view.screen = screen;
  tw_view.max_x = 31;
  tw_view.max_y = 23;
  antialias_screen(-4, 2, 40, 30, 2, 2);
  tw_fuzz::stop();
  return 0;
}
