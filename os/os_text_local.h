// os_text: the layer's own text, for the menu overlay and window canvases.
//
// Text is drawn in DejaVu Sans through SDL2_ttf, antialiased, the font file
// found with fontconfig or at its Debian path. When there is no such file it
// is drawn in the built-in 5 x 7 bitmap font (cells of 6 x 8 pixels, lower
// case as capitals, characters it lacks as '?'), enlarged by a whole factor
// at larger sizes. The font is looked up at the first use and kept.
//
// A size is the font's height in pixels; os_text_size gives a window's, 12 at
// scale 1 and larger on a display with more pixels to the inch. Strings are
// UTF-8, or Windows-1252 bytes when they are not valid UTF-8. Main thread only.
#pragma once
#include <cstdint>
#include <string_view>

struct OS_WINDOW;

double os_text_scale(OS_WINDOW* window);  // 1 and up, in steps of a half
int os_text_size(OS_WINDOW* window);      // the text size for that scale
int os_text_height(int size);             // rows a line of text covers
int os_text_width(int size, std::string_view text);
// Blends the text in `rgb` into 0xRRGGBB words (the top byte is kept) with its
// top left at x, y, clipped to `width` x `height`.
void os_text_draw(uint32_t* pixels, int width, int height, int x, int y, int size, std::string_view text,
                  uint32_t rgb);
// The font file in use; "" while the built-in font is.
const char* os_text_font_file();
