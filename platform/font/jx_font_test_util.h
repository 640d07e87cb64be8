// Helpers of the font and menu tests: pictures drawn as ASCII art ('.' is
// index 0, '1'-'9' the indexes 1-9), the tiny test font's sources written
// into the working folder, and bitmaps read back as ASCII art.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/bit/jx_bit.h"
#include "platform/pal/jx_pal.h"
#include "tests/jx_test_util.h"
#include "tools/mkdata/mk_flic.h"

namespace font_test {

using Art = std::vector<std::string>;

inline uint8_t index_of(char c) { return c == '.' ? 0 : uint8_t(c - '0'); }

// An 8-bit bitmap of the art (the caller frees it).
inline PCX_BITMAP bitmap_of(const Art& art) {
  PCX_BITMAP b{};
  const JX_RECT r = {0, 0, int16_t(art[0].size()), int16_t(art.size())};
  EXPECT_EQ(jx_bit_alloc(&b, &r, 8), 1);
  for (size_t y = 0; y < art.size(); ++y)
    for (size_t x = 0; x < art[y].size(); ++x) b.pixels[y * art[0].size() + x] = index_of(art[y][x]);
  return b;
}

// A blank 8-bit destination.
inline PCX_BITMAP blank(int w, int h) { return bitmap_of(Art(size_t(h), std::string(size_t(w), '.'))); }

inline Art art_of(const PCX_BITMAP& b) {
  Art a;
  for (int y = 0; y < b.line_count; ++y) {
    std::string row;
    for (int x = 0; x < b.line_width; ++x) {
      const uint8_t v = b.pixels[y * b.line_width + x];
      row += v == 0 ? '.' : v < 10 ? char('0' + v) : '#';
    }
    a.push_back(row);
  }
  return a;
}

inline std::string joined(const Art& a) {
  std::string s;
  for (const std::string& r : a) s += r + "\n";
  return s;
}

// The 4 x 5 glyphs of the tiny font: A, B on the first row, I (one column
// wide) and C (its top row blank) on the second.
inline const Art& sheet_art() {
  static const Art art = {
      ".1..22..", "1.1.2.2.", "111.22..", "1.1.2.2.", "1.1.22..",
      ".3......", ".3...44.", ".3..4...", ".3..4...", ".3...44.",
  };
  return art;
}

// The star's two frames.
inline const Art& star_art(int frame) {
  static const Art one = {"....", ".5..", "555.", ".5..", "...."};
  static const Art two = {"....", "6.6.", ".6..", "6.6.", "...."};
  return frame == 1 ? one : two;
}

inline void save_picture(const std::string& path, const Art& art) {
  PCX_BITMAP b = bitmap_of(art);
  b.palette = jx_pal_alloc(nullptr);
  for (int i = 0; i < 256; ++i)
    for (int k = 0; k < 3; ++k) b.palette->colors[i][k] = uint8_t(i * 3 + k);
  EXPECT_EQ(jx_bit_save(&b, path.c_str(), nullptr, JX_BIT_SAVE_SOFTWARE), 1);
  jx_bit_free(&b);
}

// An FLI of the frames (each FLI_COPY), the first with a palette.
inline void save_animation(const std::string& path, const std::vector<Art>& frames) {
  std::vector<mk::Bytes> chunks;
  std::vector<uint8_t> rgb(256 * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i % 64);
  for (size_t f = 0; f < frames.size(); ++f) {
    mk::Bytes pixels;
    for (const std::string& row : frames[f])
      for (char c : row) pixels.push_back(index_of(c));
    std::vector<mk::Bytes> subs;
    if (f == 0) subs.push_back(mk::flic_color_chunk(true, 0, rgb));
    subs.push_back(mk::flic_subchunk(16, pixels));
    chunks.push_back(mk::flic_frame(subs));
  }
  const int w = int(frames[0][0].size()), h = int(frames[0].size());
  jx_test::write_bytes(path, mk::flic_file(false, w, h, int(frames.size()), 5, chunks));
}

inline void save_palette(const std::string& path) {
  std::vector<uint8_t> p(768);
  for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i / 3);
  jx_test::write_bytes(path, p);
}

// The tiny font's sources in fonts/ of the working folder, with its font
// files from the fixtures.
inline void write_tiny_font() {
  std::filesystem::create_directories("fonts");
  save_picture("fonts/tiny.pcx", sheet_art());
  save_animation("fonts/star.fli", {star_art(1), star_art(2)});
  save_palette("fonts/tiny.pal");
  for (const char* name : {"tiny.fnt", "utf8.fnt"})
    jx_test::write_file(std::string("fonts/") + name, jx_test::read_file(jx_test::fixture(std::string("font/") + name)));
}

// Lines joined with CR LF, as the games' text files are written.
inline std::string crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

}  // namespace font_test
