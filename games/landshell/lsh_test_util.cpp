#include "games/landshell/lsh_test_util.h"

#include <vector>

#include "platform/bit/jx_bit.h"

namespace lsh_test {

testing::AssertionResult snapshot_matches(const std::string& dir, const std::string& name, int tolerance,
                                          const std::string& file) {
  PCX_BITMAP b{};
  const std::string path = dir + "/" + file;
  if (!jx_bit_load(&b, path.c_str(), 0)) return testing::AssertionFailure() << "no snapshot " << path;
  const int w = b.line_width, h = b.line_count, bytes = b.bits_per_pixel / 8;
  if (bytes < 3 || h <= 0) {
    jx_bit_free(&b);
    return testing::AssertionFailure() << "snapshot " << path << " is " << w << " x " << h << " x " << bytes * 8;
  }
  // The window menu's bar lies outside the picture, so the snapshot is the picture whole.
  std::vector<uint32_t> rgb;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = b.pixels + (size_t(y) * size_t(w) + size_t(x)) * size_t(bytes);
      rgb.push_back(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
  jx_bit_free(&b);
  return jx_golden::match_rgb(name, rgb, w, h, tolerance);
}

}  // namespace lsh_test
