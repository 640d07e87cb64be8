// The engine's PCX loader, and the same file as a background picture scaled
// and drawn into a small screen.
#include "fuzz/tw_fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw_fuzz::start();
  static const std::string path = io_fuzz::path("IN.PCX");
  io_fuzz::write(path, data, size);
  Pcx_Picture p;
  if (load_pcx_file(path.c_str(), 236, 10, size ? data[0] : 10, &p)) {
    volatile uint8_t sum = 0;
    for (int64_t i = 0; i < int64_t(p.rows) * p.width; i++) sum = uint8_t(sum + p.pixels[i]);
    checked_free(p.pixels);
  }
  static uint8_t screen[80 * 60];
  tw_view.screen = screen;
  tw_view.max_x = 79;
  tw_view.max_y = 59;
  load_background(path.c_str());
  resize_background(90, 120);
  draw_background(size > 1 ? data[1] * 10.0 : 0, size > 2 ? data[2] * 10.0 - 1280 : 0);
  tw_fuzz::stop();
  return 0;
}
