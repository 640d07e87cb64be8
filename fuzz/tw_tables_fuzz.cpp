// The transparency table file, then the smoothing pass that reads table 2;
// the same bytes as the editor font file (data\font.dat), every character
// then drawn at the screen's edges.
#include "fuzz/tw_fuzz_util.h"
#include "tileworld/tw_render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw_fuzz::start();
  static const std::string path = io_fuzz::path("TRANSP.TAB");
  static const std::string font = io_fuzz::path("FONT.DAT");
  io_fuzz::write(path, data, size);
  io_fuzz::write(font, data, size);
  load_transparency_tables(path.c_str());
  static uint8_t screen[32 * 24];
  for (size_t i = 0; i < sizeof screen; i++) screen[i] = uint8_t(i * 7);
  tw_view.screen = screen;
  tw_view.max_x = 31;
  tw_view.max_y = 23;
  antialias_screen(-4, 2, 40, 30, 2, 2);
  load_editor_font(font.c_str());
  const int places[][2] = {{0, 0}, {26, 16}, {27, 16}, {26, 17}, {-1, 5}, {5, -1}, {31, 23}};
  for (int c = 0; c < 256; c++)
    for (const auto& p : places) draw_font_char(char(c), p[0], p[1], uint8_t(c));
  draw_font_text("Aa09.,;:?!()-$%/#", -6, 8, 1);
  free_editor_font();
  tw_fuzz::stop();
  return 0;
}
