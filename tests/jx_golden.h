// Golden files: what a test produced, compared with a file kept in the
// source tree under tests/fixtures/ (a name is relative to that folder; an
// absolute path is taken as it is).
//
//   32-bit frames (0xRRGGBB or 0xAARRGGBB words)  TGA, a per-channel tolerance
//   8-bit frames (palette indexes and palette)    PCX, exact indexes and colours
//   byte files                                    exact bytes
//   traces (text, one event a line)                exact lines
//
// Images are written with jx_bit_save and read with jx_bit_load. On a mismatch
// the result names the first differing pixel (byte, line) and how many differ,
// and the actual picture (with a picture of the differences) is written into
// the test's working folder, which is kept when the test fails.
//
// Every golden file is rewritten instead of compared when JX_GOLDEN_UPDATE is
// set (to anything but 0 or empty):
//
//   JX_GOLDEN_UPDATE=1 ./test.sh
//
// then look at the changed files (git diff --stat tests/fixtures) before
// committing them.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/types/jx_types.h"

namespace jx_golden {

bool updating();                                // JX_GOLDEN_UPDATE is set
std::string path_of(const std::string& name);  // the golden file's full path

// `width` x `height` words, rows `width` apart. With `alpha` the file keeps
// the top byte as alpha (32-bit TGA), else it holds RGB (24-bit TGA). A pixel
// matches when no channel differs by more than `tolerance`.
testing::AssertionResult match_rgb(const std::string& name, const uint32_t* pixels, int width, int height,
                                   int tolerance, bool alpha = false);
inline testing::AssertionResult match_rgb(const std::string& name, const std::vector<uint32_t>& pixels, int width,
                                          int height, int tolerance, bool alpha = false) {
  if (pixels.size() < size_t(width > 0 ? width : 0) * size_t(height > 0 ? height : 0))
    return testing::AssertionFailure() << "golden " << name << ": fewer pixels than " << width << " x " << height;
  return match_rgb(name, pixels.data(), width, height, tolerance, alpha);
}
// Palette indexes, rows `pitch` bytes apart, and their 256-colour palette
// (null: the indexes alone are compared, and the file gets the screen's).
testing::AssertionResult match_indexed(const std::string& name, const uint8_t* pixels, int width, int height,
                                       int pitch, const uint8_t (*palette)[3]);
// A bitmap of 8 bits (as match_indexed with its palette), 24 or 32 (as match_rgb).
testing::AssertionResult match_bitmap(const std::string& name, const PCX_BITMAP& bitmap, int tolerance);
testing::AssertionResult match_bytes(const std::string& name, const std::vector<uint8_t>& bytes);
testing::AssertionResult match_text(const std::string& name, const std::string& text);

}  // namespace jx_golden
