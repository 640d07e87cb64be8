// Helpers of the bitmap tests: synthetic pictures, netpbm files written and
// read back, and a bitmap turned into plain samples for comparison.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "os/os_test.h"
#include "os/os_window.h"
#include "platform/bit/jx_bit.h"
#include "tests/jx_test_util.h"

namespace bit_test {

// A netpbm picture: w x h pixels of `depth` samples each, 0..maxval.
struct Pnm {
  int w = 0, h = 0, depth = 0;
  unsigned maxval = 0;
  std::vector<uint32_t> s;
  uint32_t at(int x, int y, int c) const { return s[(size_t(y) * w + x) * depth + c]; }
};

inline std::vector<uint8_t> pnm_bytes(const Pnm& p) {
  std::string head;
  if (p.depth == 1 || p.depth == 3)
    head = std::string(p.depth == 1 ? "P5" : "P6") + "\n" + std::to_string(p.w) + " " + std::to_string(p.h) + "\n" +
           std::to_string(p.maxval) + "\n";
  else
    head = "P7\nWIDTH " + std::to_string(p.w) + "\nHEIGHT " + std::to_string(p.h) + "\nDEPTH " +
           std::to_string(p.depth) + "\nMAXVAL " + std::to_string(p.maxval) + "\nENDHDR\n";
  std::vector<uint8_t> out(head.begin(), head.end());
  for (uint32_t v : p.s) {
    if (p.maxval > 255) out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
  }
  return out;
}

inline void write_pnm(const std::string& path, const Pnm& p) { jx_test::write_bytes(path, pnm_bytes(p)); }

// Reads P4, P5, P6 and P7 files; an empty picture on anything else. A P4
// bitmap reads as grey of maxval 1 (its 1 bits, black, as 0).
inline Pnm parse_pnm(const std::vector<uint8_t>& b) {
  Pnm p;
  size_t i = 0;
  auto token = [&]() {
    std::string t;
    while (i < b.size()) {
      if (b[i] == '#') {
        while (i < b.size() && b[i] != '\n') ++i;
      } else if (isspace(b[i])) {
        if (!t.empty()) break;
        ++i;
      } else {
        t += char(b[i++]);
      }
    }
    return t;
  };
  const std::string magic = token();
  if (magic == "P4") {
    p.depth = 1;
    p.maxval = 1;
    p.w = std::stoi(token());
    p.h = std::stoi(token());
    ++i;
    const size_t row = (size_t(p.w) + 7) / 8;
    if (i + row * p.h > b.size()) return Pnm{};
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) p.s.push_back(((b[i + y * row + x / 8] >> (7 - x % 8)) & 1) ^ 1);
    return p;
  }
  if (magic == "P5" || magic == "P6") {
    p.depth = magic == "P5" ? 1 : 3;
    p.w = std::stoi(token());
    p.h = std::stoi(token());
    p.maxval = unsigned(std::stoul(token()));
  } else if (magic == "P7") {
    for (std::string t = token(); !t.empty() && t != "ENDHDR"; t = token()) {
      if (t == "WIDTH") p.w = std::stoi(token());
      else if (t == "HEIGHT") p.h = std::stoi(token());
      else if (t == "DEPTH") p.depth = std::stoi(token());
      else if (t == "MAXVAL") p.maxval = unsigned(std::stoul(token()));
      else if (t == "TUPLTYPE") token();
    }
  } else {
    return Pnm{};
  }
  ++i;  // the one whitespace byte after the header
  const size_t n = size_t(p.w) * p.h * p.depth, bytes = p.maxval > 255 ? 2 : 1;
  if (i + n * bytes > b.size()) return Pnm{};
  p.s.resize(n);
  for (size_t k = 0; k < n; ++k, i += bytes) p.s[k] = bytes == 2 ? uint32_t(b[i] << 8 | b[i + 1]) : b[i];
  return p;
}

// Runs `command` (stdout to a file) and reads what it printed as a picture.
inline Pnm run_pnm(const std::string& command) {
  if (jx_test::run(command + " > oracle.pnm 2>/dev/null") != 0) return Pnm{};
  return parse_pnm(jx_test::read_bytes("oracle.pnm"));
}

// A picture of random samples from a fixed seed.
inline Pnm random_pnm(int w, int h, int depth, unsigned maxval, uint32_t seed) {
  Pnm p{w, h, depth, maxval, {}};
  std::mt19937 g(seed);
  p.s.resize(size_t(w) * h * depth);
  for (auto& v : p.s) v = g() % (maxval + 1);
  return p;
}

// A picture of `n` colours of a fixed random set (all of them when it has room).
inline Pnm few_colors(int w, int h, int n, uint32_t seed) {
  std::mt19937 g(seed);
  std::vector<uint32_t> colors(size_t(n) * 3);
  for (auto& c : colors) c = g() & 255;
  Pnm p{w, h, 3, 255, {}};
  for (int i = 0; i < w * h; ++i) {
    const size_t k = size_t(i < n ? unsigned(i) : g() % unsigned(n)) * 3;
    p.s.insert(p.s.end(), colors.begin() + long(k), colors.begin() + long(k) + 3);
  }
  return p;
}

// The bitmap as red, green, blue samples (indexes through its palette).
inline Pnm rgb_of(const PCX_BITMAP& b) {
  Pnm p{b.line_width, b.line_count, 3, 255, {}};
  for (int y = 0; y < b.line_count; ++y)
    for (int x = 0; x < b.line_width; ++x) {
      uint32_t rgb[3];
      if (b.bits_per_pixel == 24 || b.bits_per_pixel == 32) {
        const uint8_t* q = b.pixels + (size_t(y) * b.line_width + x) * (b.bits_per_pixel / 8);
        rgb[0] = q[0], rgb[1] = q[1], rgb[2] = q[2];
      } else {
        unsigned index;
        if (b.bits_per_pixel == 4) {
          const uint8_t v = b.pixels[size_t(y) * ((b.line_width + 1) / 2) + x / 2];
          index = x & 1 ? v & 15u : v >> 4;
        } else {
          index = b.pixels[size_t(y) * b.line_width + x];
        }
        if (!b.palette) return Pnm{};
        for (int c = 0; c < 3; ++c) rgb[c] = b.palette->colors[index][c];
      }
      p.s.insert(p.s.end(), rgb, rgb + 3);
    }
  return p;
}

// A file the reader refuses: jx_bit_load gives 0, leaves no pixels and no
// palette over a record that held garbage, and shows exactly the one box.
inline void expect_load_refused(const char* path, const std::string& box) {
  os_msgbox_sink_clear();
  PCX_BITMAP b;
  memset(&b, 0x55, sizeof b);
  EXPECT_EQ(jx_bit_load(&b, path, JX_BIT_LOAD_PALETTE), 0);
  EXPECT_EQ(b.pixels, nullptr);
  EXPECT_EQ(b.palette, nullptr);
  const auto log = os_msgbox_sink_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text, box);
}

}  // namespace bit_test

#define EXPECT_SAME_PICTURE(a, b)                                 \
  do {                                                            \
    ASSERT_EQ((a).w, (b).w);                                      \
    ASSERT_EQ((a).h, (b).h);                                      \
    ASSERT_EQ((a).depth, (b).depth);                              \
    EXPECT_TRUE((a).s == (b).s) << "samples differ";              \
  } while (0)
