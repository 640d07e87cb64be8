// Shared set-up of the font and menu fuzz targets: the small fixed glyph
// sources a fuzzed font file may name (an 8-bit sheet, a 24-bit sheet, a
// two-frame animation, a palette), written once into the private folder.
#pragma once
#include <string>
#include <vector>

#include "fuzz/io_fuzz_util.h"
#include "platform/bit/jx_bit.h"
#include "platform/font/jx_font.h"
#include "platform/io/jx_io.h"
#include "platform/pal/jx_pal.h"
#include "tools/mkdata/mk_flic.h"

namespace font_fuzz {

// A picture of w x h cells of 4 x 5 pixels with a different mark in each.
inline void save_sheet(const std::string& path, int w, int h, int depth) {
  PCX_BITMAP b{};
  const JX_RECT r = {0, 0, int16_t(w * 4), int16_t(h * 5)};
  if (!jx_bit_alloc(&b, &r, uint8_t(depth))) abort();
  const int bpp = depth / 8;
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x) {
      const int cell = (y / 5) * w + x / 4;
      const bool on = ((x % 4) + (y % 5) + cell) % 3 == 0 && x % 4 != 3;
      for (int k = 0; k < bpp; ++k) b.pixels[(y * r.w + x) * bpp + k] = on ? uint8_t(1 + cell * (k + 1)) : 0;
    }
  if (depth == 8) {
    b.palette = jx_pal_alloc(nullptr);
    for (int i = 0; i < 256; ++i) b.palette->colors[i][0] = uint8_t(i);
  }
  if (!jx_bit_save(&b, path.c_str(), nullptr, JX_BIT_SAVE_SOFTWARE)) abort();
  jx_bit_free(&b);
}

inline void save_animation(const std::string& path) {
  std::vector<mk::Bytes> chunks;
  std::vector<uint8_t> rgb(256 * 3, 7);
  for (int f = 0; f < 2; ++f) {
    mk::Bytes pixels(8 * 5, 0);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (i + size_t(f)) % 3 == 0 ? uint8_t(5 + f) : 0;
    std::vector<mk::Bytes> subs;
    if (f == 0) subs.push_back(mk::flic_color_chunk(true, 0, rgb));
    subs.push_back(mk::flic_subchunk(16, pixels));
    chunks.push_back(mk::flic_frame(subs));
  }
  const mk::Bytes file = mk::flic_file(false, 8, 5, 2, 5, chunks);
  io_fuzz::write(path, file.data(), file.size());
}

// Writes the sources once: a.pcx (4 x 2 cells, 8-bit), b.tga (2 x 1, 24-bit),
// c.fli (8 x 5, two frames), p.pal.
inline void write_sources() {
  static const bool done = [] {
    save_sheet(io_fuzz::path("a.pcx"), 4, 2, 8);
    save_sheet(io_fuzz::path("b.tga"), 2, 1, 24);
    save_animation(io_fuzz::path("c.fli"));
    std::vector<uint8_t> pal(768, 9);
    io_fuzz::write(io_fuzz::path("p.pal"), pal.data(), pal.size());
    return true;
  }();
  (void)done;
}

// Each input: fresh registrations, the sources, the file module and the font
// module (with the caller's record).
inline void start(JX_MODULE_INIT* font_init) {
  io_fuzz::start();
  write_sources();
  static JX_IO_INIT io{0, nullptr, nullptr};
  jx_io_init(&io);
  jx_font_init(font_init);
}

}  // namespace font_fuzz
