// Shared set-up of the VORNKEL2 fuzz targets: the engine's exit hook and
// close request replaced (a bad file never ends the run), the sample set's
// small font written once into the private folder and loaded once, and an
// 8-bit bitmap to draw into.
#pragma once
#include <string>

#include "engine3d/gen_info.h"
#include "fuzz/font_fuzz_util.h"
#include "platform/base/jx_base.h"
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

// The font, loaded again for the first inputs (libFuzzer counts no coverage
// of the very first, so the loader's is counted at the second) and then kept:
// drawing reads it and nothing the inputs reach changes it, so each input
// still starts from the same state.
inline JX_FONT& kept_font() {
  static JX_FONT fonts[2] = {};
  static int loads[2] = {};
  const int k = jx_profile_is_vk() ? 1 : 0;
  JX_FONT& font = fonts[k];
  if (font.cell_width != 0 && loads[k] >= 3) return font;
  jx_font_free(&font);
  if (!jx_font_load(&font, font_path().c_str(), 3)) abort();
  ++loads[k];
  return font;
}

// Each input: fresh registrations, the file and font modules, quiet engine
// reports, the kept font and a 160 x 120 screen. end() frees them.
struct Run {
  JX_MODULE_INIT font_init{0};
  JX_FONT& font;
  PCX_BITMAP screen{};

  Run() : font(start()) {
    const JX_RECT r = {0, 0, 160, 120};
    if (!jx_bit_alloc(&screen, &r, 8)) abort();
  }
  ~Run() {
    jx_bit_free(&screen);
    jx_font_deinit();
    jx_io_deinit();
    os_msgbox_sink_clear();
  }

 private:
  JX_FONT& start() {
    gen_set_exit_hook([](int) {});
    gen_set_close_request([] {});
    gen_info_reset();
    font_fuzz::start(&font_init);
    return kept_font();
  }
};

}  // namespace vornkel2_fuzz
