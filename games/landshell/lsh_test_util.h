// Test helpers of the landscape games: the module fixture with the engine's
// report state, and the framed error.txt entries it checks.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine3d/gen_info.h"
#include "tests/jx_golden.h"
#include "tests/jx_harness.h"
#include "tests/jx_test_util.h"

namespace lsh_test {

// The platform modules of jx_harness::ModuleTest, plus a fresh engine report
// state: the close request counted, the exit hook recorded.
class ShellTest : public jx_harness::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    gen_info_reset();
    closes() = 0;
    gen_set_close_request([] { closes()++; });
    gen_set_exit_hook(record_exit);
  }
  void TearDown() override {
    gen_set_close_request(nullptr);
    gen_set_exit_hook(nullptr);
    ModuleTest::TearDown();
  }
  static int& closes() {
    static int n = 0;
    return n;
  }
  // error.txt as text ("" when missing).
  static std::string errors() { return jx_test::read_file("error.txt"); }
  // The framed entries gen_fatal_error writes for these messages, in order.
  static std::string entries(std::initializer_list<std::string> messages) {
    const std::string dashes(63, '-');
    std::string out;
    for (const std::string& m : messages)
      out += "* * * E R R O R ! * * *\r\n" + dashes + "\r\nError: " + m + "\r\n" + dashes + "\r\n";
    return out;
  }
};

// llvmpipe may round a colour channel a step away from another build; the
// the window menu's bar lies outside the picture.
enum { GL_TOLERANCE = 3 };

// The frame F9 wrote into `dir` (Snap0000.tga, read back from the front
// buffer after a pass), below the menu bar, against the golden `name`
// (under tests/fixtures/).
testing::AssertionResult snapshot_matches(const std::string& dir, const std::string& name,
                                          int tolerance = GL_TOLERANCE, const std::string& file = "Snap0000.tga");

// The keys a steering aid presses while a run goes on: each pushed into
// the running script and kept as its script line, so that the lines replay
// the run alone.
struct KeyLog {
  std::vector<std::string> lines;
  void key(int scan, uint32_t at, bool down);
  void press(int scan, uint32_t at);  // down, up 20 ms later
  void command(uint32_t id, uint32_t at);
  std::string text() const;  // the lines, each ended by a newline
};

}  // namespace lsh_test
