// The built-in 5 x 7 font as the tests expect it, drawn glyph by glyph, and a
// reader of text drawn in it: a wrong bit in the font, or text drawn in
// another font, reads back as something else.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "os/os_test.h"

namespace os_test_text {

// Text in the built-in font while it lives.
struct BuiltInFont {
  BuiltInFont() { os_text_test_use_builtin(1); }
  ~BuiltInFont() { os_text_test_use_builtin(0); }
  BuiltInFont(const BuiltInFont&) = delete;
  BuiltInFont& operator=(const BuiltInFont&) = delete;
};

// Glyphs of ' ' to '_', eight to a block of seven rows, cells apart by '|'.
inline const char* const kGlyphRows[] = {
    // space  !     "     #     $     %     &     '
    ".....|..#..|.#.#.|.#.#.|..#..|##...|.##..|.##..",
    ".....|..#..|.#.#.|.#.#.|.####|##..#|#..#.|..#..",
    ".....|..#..|.#.#.|#####|#.#..|...#.|#.#..|.#...",
    ".....|..#..|.....|.#.#.|.###.|..#..|.#...|.....",
    ".....|..#..|.....|#####|..#.#|.#...|#.#.#|.....",
    ".....|.....|.....|.#.#.|####.|#..##|#..#.|.....",
    ".....|..#..|.....|.#.#.|..#..|...##|.##.#|.....",
    // (     )     *     +     ,     -     .     /
    "...#.|.#...|.....|.....|.....|.....|.....|.....",
    "..#..|..#..|..#..|..#..|.....|.....|.....|....#",
    ".#...|...#.|#.#.#|..#..|.....|.....|.....|...#.",
    ".#...|...#.|.###.|#####|.....|#####|.....|..#..",
    ".#...|...#.|#.#.#|..#..|.##..|.....|.....|.#...",
    "..#..|..#..|..#..|..#..|..#..|.....|.##..|#....",
    "...#.|.#...|.....|.....|.#...|.....|.##..|.....",
    // 0     1     2     3     4     5     6     7
    ".###.|..#..|.###.|#####|...#.|#####|..##.|#####",
    "#...#|.##..|#...#|...#.|..##.|#....|.#...|....#",
    "#..##|..#..|....#|..#..|.#.#.|####.|#....|...#.",
    "#.#.#|..#..|...#.|...#.|#..#.|....#|####.|..#..",
    "##..#|..#..|..#..|....#|#####|....#|#...#|.#...",
    "#...#|..#..|.#...|#...#|...#.|#...#|#...#|.#...",
    ".###.|.###.|#####|.###.|...#.|.###.|.###.|.#...",
    // 8     9     :     ;     <     =     >     ?
    ".###.|.###.|.....|.....|...#.|.....|.#...|.###.",
    "#...#|#...#|.##..|.##..|..#..|.....|..#..|#...#",
    "#...#|#...#|.##..|.##..|.#...|#####|...#.|....#",
    ".###.|.####|.....|.....|#....|.....|....#|...#.",
    "#...#|....#|.##..|.##..|.#...|#####|...#.|..#..",
    "#...#|...#.|.##..|..#..|..#..|.....|..#..|.....",
    ".###.|.##..|.....|.#...|...#.|.....|.#...|..#..",
    // @     A     B     C     D     E     F     G
    ".###.|.###.|####.|.###.|###..|#####|#####|.###.",
    "#...#|#...#|#...#|#...#|#..#.|#....|#....|#...#",
    "....#|#...#|#...#|#....|#...#|#....|#....|#....",
    ".##.#|#...#|####.|#....|#...#|####.|####.|#.###",
    "#.#.#|#####|#...#|#....|#...#|#....|#....|#...#",
    "#.#.#|#...#|#...#|#...#|#..#.|#....|#....|#...#",
    ".###.|#...#|####.|.###.|###..|#####|#....|.####",
    // H     I     J     K     L     M     N     O
    "#...#|.###.|..###|#...#|#....|#...#|#...#|.###.",
    "#...#|..#..|...#.|#..#.|#....|##.##|#...#|#...#",
    "#...#|..#..|...#.|#.#..|#....|#.#.#|##..#|#...#",
    "#####|..#..|...#.|##...|#....|#.#.#|#.#.#|#...#",
    "#...#|..#..|...#.|#.#..|#....|#...#|#..##|#...#",
    "#...#|..#..|#..#.|#..#.|#....|#...#|#...#|#...#",
    "#...#|.###.|.##..|#...#|#####|#...#|#...#|.###.",
    // P     Q     R     S     T     U     V     W
    "####.|.###.|####.|.####|#####|#...#|#...#|#...#",
    "#...#|#...#|#...#|#....|..#..|#...#|#...#|#...#",
    "#...#|#...#|#...#|#....|..#..|#...#|#...#|#...#",
    "####.|#...#|####.|.###.|..#..|#...#|#...#|#.#.#",
    "#....|#.#.#|#.#..|....#|..#..|#...#|#...#|#.#.#",
    "#....|#..#.|#..#.|....#|..#..|#...#|.#.#.|#.#.#",
    "#....|.##.#|#...#|####.|..#..|.###.|..#..|.#.#.",
    // X     Y     Z     [     \     ]     ^     _
    "#...#|#...#|#####|.###.|.....|.###.|..#..|.....",
    "#...#|#...#|....#|.#...|#....|...#.|.#.#.|.....",
    ".#.#.|#...#|...#.|.#...|.#...|...#.|#...#|.....",
    "..#..|.#.#.|..#..|.#...|..#..|...#.|.....|.....",
    ".#.#.|..#..|.#...|.#...|...#.|...#.|.....|.....",
    "#...#|..#..|#....|.#...|....#|...#.|.....|.....",
    "#...#|..#..|#####|.###.|.....|.###.|.....|#####",
};

// Row `r` (0..6), column `c` (0..4) of the glyph of `ch` (' ' to '_') is ink.
inline bool glyph_ink(char ch, int r, int c) {
  const int g = ch - ' ';
  return kGlyphRows[(g / 8) * 7 + r][(g % 8) * 6 + c] == '#';
}

// The lines of text drawn in `colour` (0xRRGGBB) inside [x0, x1) x [y0, y1)
// of a frame `width` words wide, read cell by cell (cells 6 pixels apart, a
// gap read as one space); a cell that is no glyph reads as '~'. Straight lines
// longer than any stroke (borders, separators) are not text.
inline std::vector<std::string> read_text(const std::vector<uint32_t>& frame, int width, int x0, int y0, int x1,
                                          int y1, uint32_t colour) {
  const int w = x1 - x0, h = y1 - y0;
  std::vector<uint8_t> ink(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ink[size_t(y * w + x)] = (frame[size_t(y0 + y) * size_t(width) + size_t(x0 + x)] & 0xFFFFFF) == colour;
  std::vector<uint8_t> keep = ink;
  for (int y = 0; y < h; ++y)  // horizontal runs of 6 or more
    for (int x = 0, run = 0; x <= w; ++x) {
      if (x < w && ink[size_t(y * w + x)]) { ++run; continue; }
      if (run >= 6) for (int k = x - run; k < x; ++k) keep[size_t(y * w + k)] = 0;
      run = 0;
    }
  for (int x = 0; x < w; ++x)  // vertical runs of 8 or more
    for (int y = 0, run = 0; y <= h; ++y) {
      if (y < h && ink[size_t(y * w + x)]) { ++run; continue; }
      if (run >= 8) for (int k = y - run; k < y; ++k) keep[size_t(k * w + x)] = 0;
      run = 0;
    }
  auto at = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && keep[size_t(y * w + x)]; };
  auto cell_is = [&](int cx, int top, char ch) {
    for (int r = 0; r < 7; ++r)
      for (int c = 0; c < 6; ++c)
        if (at(cx + c, top + r) != (c < 5 && glyph_ink(ch, r, c))) return false;
    return true;
  };
  std::vector<std::string> lines;
  for (int y = 0; y < h; ++y) {
    bool any = false;
    for (int x = 0; x < w && !any; ++x) any = at(x, y);
    if (!any) continue;
    const int top = y;
    std::string line;
    int x = 0;
    while (true) {
      int col = x;  // the next column with ink in this line's rows
      auto column_inked = [&](int cx) {
        for (int r = 0; r < 7; ++r)
          if (at(cx, top + r)) return true;
        return false;
      };
      while (col < w && !column_inked(col)) ++col;
      if (col >= w) break;
      char found = '~';
      int cell = col;
      for (int o = 0; o < 5 && found == '~'; ++o)
        for (char ch = '!'; ch <= '_' && found == '~'; ++ch)
          if (cell_is(col - o, top, ch)) found = ch, cell = col - o;
      if (!line.empty() && cell != x) line += ' ';
      line += found;
      x = cell + 6;
    }
    lines.push_back(line);
    y = top + 7;
  }
  return lines;
}

}  // namespace os_test_text
