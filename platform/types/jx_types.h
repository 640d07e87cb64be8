// The picture records shared by the whole system: JX_RECT, Point_float,
// JX_PALETTE and the bitmap descriptor PCX_BITMAP.
//
// A PCX_BITMAP always belongs to its caller; jx_bit_alloc or a reader gives it
// pixels (a tracked allocation) and jx_bit_free releases pixels, palette
// reference and texture, never the record. Rows are top first without gaps,
// `line_width` pixels each, `line_count` rows; width and height keep the size
// first given. Pixel layouts: 4 bits two pixels a byte (first in the high
// half), 8 a palette index, 15 a 5-5-5 word, 16 a word in the display's 16-bit
// screen layout, 24 bytes red, green, blue, 32 red, green, blue, alpha.
#pragma once
#include <cstdint>

struct JX_RECT {
  int16_t x, y, w, h;
};

struct Point_float {
  float x, y;
};

// Reference-counted palette: every holder of a pointer holds one reference.
struct JX_PALETTE {
  int32_t count;
  uint8_t colors[256][3];  // red, green, blue
};

struct PCX_BITMAP {
  int16_t x, y;                  // placement on a larger surface
  int16_t width, height;         // size first given
  int16_t line_width, line_count;  // current row length and row count
  uint16_t bits_per_pixel;       // 4, 8, 15, 16, 24 or 32
  uint8_t transparent_index;
  uint8_t has_transparency;
  int32_t texture;               // OpenGL texture made for it, 0 none
  JX_RECT tight_box, column_box, row_box;
  JX_PALETTE* palette;           // 4/8-bit palette, null: the screen palette
  uint8_t* pixels;
};

// Bytes a row of `line_width` pixels takes at `bits_per_pixel` (0 for an unknown depth).
inline int32_t jx_bit_row_bytes(int32_t line_width, int bits_per_pixel) {
  switch (bits_per_pixel) {
    case 4: return (line_width + 1) / 2;
    case 8: return line_width;
    case 15:
    case 16: return line_width * 2;
    case 24: return line_width * 3;
    case 32: return line_width * 4;
    default: return 0;
  }
}
