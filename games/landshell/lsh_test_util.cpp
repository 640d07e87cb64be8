#include "games/landshell/lsh_test_util.h"

#include "platform/bit/jx_bit.h"

namespace lsh_test {

testing::AssertionResult snapshot_matches(const std::string& dir, const std::string& name, int tolerance) {
  PCX_BITMAP b{};
  const std::string path = dir + "/Snap0000.tga";
  if (!jx_bit_load(&b, path.c_str(), 0)) return testing::AssertionFailure() << "no snapshot " << path;
  testing::AssertionResult r = jx_golden::match_bitmap(name, b, tolerance);
  jx_bit_free(&b);
  return r;
}

}  // namespace lsh_test
