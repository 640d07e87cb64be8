/*
 * Compares a saved picture with a golden image, and records script events for a later replay. Each
 * KeyLog event takes two paths through push: into the running script at once, and into lines as
 * text. The text keeps the order in which the calls were made, which need not be the order of
 * their times.
 */
#include "games/landshell/lsh_test_util.h"

#include <vector>

#include "os/os_test.h"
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
      // The first byte goes highest: bytes 1, 2, 3 become 0x010203, and a fourth byte is skipped.
      rgb.push_back(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
  // Size and pixels were copied out before this, so the comparison needs nothing from the bitmap.
  jx_bit_free(&b);
  return jx_golden::match_rgb(name, rgb, w, h, tolerance);
}

namespace {
void push(lsh_test::KeyLog& log, const OS_SCRIPT_EVENT& e, uint32_t at, const std::string& line) {
  os_script_push(at, &e);
  // Cuts the line's last character, its line end, which text() puts back.
  log.lines.push_back(line.substr(0, line.size() - 1));
}
}  // namespace

void KeyLog::key(int scan, uint32_t at, bool down) {
  OS_SCRIPT_EVENT e{};
  e.kind = OS_SE_KEY;
  e.code = scan;
  e.down = down ? 1 : 0;
  push(*this, e, at, jx_harness::Script().key(at, scan, down).text());
}

void KeyLog::press(int scan, uint32_t at) {
  key(scan, at, true);
  key(scan, at + 20, false);
}

void KeyLog::command(uint32_t id, uint32_t at) {
  OS_SCRIPT_EVENT e{};
  e.kind = OS_SE_COMMAND;
  e.code = int32_t(id);
  push(*this, e, at, jx_harness::Script().command(at, id).text());
}

std::string KeyLog::text() const {
  std::string t;
  for (const std::string& l : lines) t += l + "\n";
  return t;
}

}  // namespace lsh_test
