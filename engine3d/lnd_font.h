// lnd_font: the engine font, 64 upper-case characters drawn as textured quads
// over the 3D frame.
//
// The glyphs come from one 8-bit PCX picture laid out as an 8 x 8 grid of
// equal cells (rows from the top: A-H, I-P, Q-X, Y Z . , ; : + -,
// ! ? ( ) * $ @ &, < > " ' % # = _, / \ ^ [ ] 0xA5 0 1, 2-9); the picture
// becomes one texture of the texture manager, which the module owns until
// lnd_engine_font_free. Printing upper-cases its text (on its own copy) and
// knows three special x values for the overlay projection, in which the
// screen spans -1 to 1: -9999 centres the line, -9998 first shrinks it to
// fit 1.9 and centres it, -9997 right-aligns it. Reports are engine fatal
// errors; loading and drawing go on after them. Main thread only.
#pragma once
#include <cstdint>

#include "engine3d/gen_info.h"

enum { LND_FONT_TEXT_SIZE = 512 };  // a longer formatted line is cut
constexpr float LND_FONT_CENTRE = -9999.0f;
constexpr float LND_FONT_FIT = -9998.0f;
constexpr float LND_FONT_RIGHT = -9997.0f;

void lnd_engine_font_load(const char* path);
void lnd_engine_font_free();
void lnd_engine_font_char(uint8_t character, float x, float y, float width, float height);
void lnd_engine_font_printf(float x, float y, float width, float height, float advance, const char* format, ...)
    GEN_PRINTF(6, 7);

// The OpenGL name of the font texture (0 when none) and a glyph's cell
// corner; 0 for a character the font does not define.
int32_t lnd_engine_font_texture();
int lnd_engine_font_glyph(uint8_t character, float* u, float* v);
