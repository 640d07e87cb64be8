// os_font: characters of the bold face of the layer's font (DejaVu Sans Bold,
// found as the layer's text font is: fontconfig, then its Debian path), for
// the tools that draw the games' bitmap fonts from a real typeface.
#pragma once
#include <cstdint>
#include <vector>

struct OS_FONT_GLYPH {
  int width = 0, height = 0;      // the character's advance and the face's line height
  int ascent = 0;                 // rows from the line's top to the baseline
  std::vector<uint8_t> coverage;  // width x height, 0..255, rows top first
};
// Draws `code_point` at `size` pixels, antialiased, unhinted. False when the
// bold face is not installed or lacks the character.
bool os_font_bold_glyph(uint32_t code_point, int size, OS_FONT_GLYPH* out);
