// Shared set-up of the VORNKEL2 fuzz targets: the engine's exit hook and
// close request replaced (a bad file never ends the run), the sample set's
// small font written once into the private folder and loaded for each input,
// and an 8-bit bitmap to draw into.
#pragma once
#include <string>

#include "engine3d/gen_info.h"
#include "fuzz/font_fuzz_util.h"
#include "platform/bit/jx_bit.h"
#include "platform/font/jx_font.h"
#include "tools/mkdata/mk_vornkel2.h"

namespace vornkel2_fuzz {

// The font's files, written once.
inline std::string font_path() {
  static const std::string path = [] {
    const std::string ini = mk::vornkel2_font_ini("Small", "SMALL.PCX", 6, 8);
    io_fuzz::write(io_fuzz::path("SMALL.FNT"), reinterpret_cast<const uint8_t*>(ini.data()), ini.size());
    const mk::Bytes sheet = mk::pcx_bytes(mk::vornkel2_font_sheet(1));
    io_fuzz::write(io_fuzz::path("SMALL.PCX"), sheet.data(), sheet.size());
    return io_fuzz::path("SMALL.FNT");
  }();
  return path;
}

// Each input: fresh registrations, the file and font modules, quiet engine
// reports, the font loaded and a 160 x 120 screen. end() frees them.
struct Run {
  JX_MODULE_INIT font_init{0};
  JX_FONT font{};
  PCX_BITMAP screen{};

  Run() {
    gen_set_exit_hook([](int) {});
    gen_set_close_request([] {});
    gen_info_reset();
    font_fuzz::start(&font_init);
    const std::string path = font_path();
    if (!jx_font_load(&font, path.c_str(), 3)) abort();
    const JX_RECT r = {0, 0, 160, 120};
    if (!jx_bit_alloc(&screen, &r, 8)) abort();
  }
  ~Run() {
    jx_bit_free(&screen);
    jx_font_free(&font);
    jx_font_deinit();
    jx_io_deinit();
    os_msgbox_sink_clear();
  }
};

}  // namespace vornkel2_fuzz
