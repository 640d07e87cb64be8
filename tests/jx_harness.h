// The headless harness: a whole program run on a copy of its sample set,
// with scripted input on the virtual clock, its boxes answered and logged by
// the message-box sink, and the trace it writes (per-tick state hashes).
//
// A program runs either as a child process (the built program: its script,
// box log and trace go through files named in $JX_SCRIPT, $JX_MSGBOX_LOG and
// $JX_TRACE, and it runs with SDL offscreen and dummy audio), or in-process (the
// program's entry called on this thread with the same script). Both read one
// Script and give one Result, so a test can check either.
//
// Also the fixture of the games' file tests: the platform modules a loader
// needs, quiet, with memory counted back to where it started, the fatal exit
// recorded and the boxes read from the sink.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "os/os_test.h"
#include "platform/error/jx_error.h"
#include "platform/io/jx_io.h"
#include "platform/mem/jx_mem.h"

namespace jx_harness {

// Scan codes of the keys tests press (set 1; extended keys + 128).
enum : int {
  KEY_ESCAPE = 1, KEY_TAB = 15, KEY_P = 25, KEY_ENTER = 28, KEY_CTRL = 29, KEY_A = 30, KEY_S = 31, KEY_L = 38,
  KEY_I = 23, KEY_SHIFT = 42, KEY_ALT = 56, KEY_SPACE = 57, KEY_F1 = 59, KEY_F6 = 64, KEY_F7 = 65, KEY_F8 = 66,
  KEY_UP = 200, KEY_LEFT = 203, KEY_RIGHT = 205, KEY_DOWN = 208, KEY_PAGE_UP = 201, KEY_PAGE_DOWN = 209,
};

// Events in time order, in the script file's lines (os_test.h).
class Script {
 public:
  Script& line(const std::string& text);  // one line as it stands
  Script& key(uint32_t at, int scan, bool down, bool alt = false);
  // Down at `at`, up `hold` ms later.
  Script& press(uint32_t at, int scan, uint32_t hold = 20, bool alt = false);
  Script& command(uint32_t at, uint32_t id);  // a window-menu command
  Script& close(uint32_t at);                 // the user closes the window
  Script& answer(int button);                 // the next box's answer
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

struct Box {
  std::string caption, text, dialog;  // dialog: its template's name ("" for a box)
  uint32_t type = 0;
  bool operator==(const Box&) const = default;
};

struct Result {
  int exit_code = -1;  // 128 + the signal for a program a signal ended; -1 when it never ended
  std::vector<Box> boxes;
  std::vector<std::string> trace;
  std::string output;  // the child's standard error
};

// Copies every file of `from` into `to` (made if missing); false on failure.
bool copy_folder(const std::string& from, const std::string& to);

// Runs `program` in `folder` with `args`; the child is killed at the deadline.
Result run_child(const std::string& program, const std::string& folder, const Script& script,
                 const std::vector<std::string>& args = {},
                 std::chrono::seconds deadline = std::chrono::seconds(60));

// Runs `entry` on this thread in `folder` (the working folder meanwhile) with
// the script loaded, the sink on and the trace captured.
Result run_in_process(const std::function<int()>& entry, const std::string& folder, const Script& script);

// Boxes as "caption: text" lines, for short expectations.
std::vector<std::string> box_texts(const Result& result);

// A copy of the sample set `from` in `name`, changed by `edit` run inside it;
// returns `name`.
std::string sample(const std::string& from, const std::string& name, const std::function<void()>& edit = nullptr);

// No sanitizer report, no crash: the child ended by itself with `code`.
void expect_clean_end(const Result& r, int code);

// The trace's state hashes (first column) of `count` ticks from tick `from` on.
std::vector<std::string> state_hashes(const Result& r, uint32_t from, uint32_t count);

// The file names in `folder`, sorted.
std::vector<std::string> names_in(const std::string& folder);

// `v` as four little-endian bytes, as the games' tables store it.
std::string le32(int32_t v);

// Error, list, memory, strings and the settings file ("settings.ini") up and
// quiet, a DATA folder, the sink cleared; at the end every block counted back
// and the modules down. A test installs record_exit as the engine's exit hook
// and frees what it loaded before TearDown.
class ModuleTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The box texts shown since the last call.
  static std::vector<std::string> boxes();
  static void record_exit(int code) { exit_code_ref() = code; }
  // Counts memory from here: after modules a test starts whose tables live
  // until the error module goes (their registrations).
  void rebase() { base_ = jx_mem_get_used(); }
  static int exit_code() { return exit_code_ref(); }
  static int& exit_code_ref() {
    static int code = 0;
    return code;
  }

 private:
  JX_MODULE_INIT quiet_{0};
  JX_MEM_INIT mem_{0, 0};
  JX_IO_INIT io_{};
  int32_t base_ = 0;
};

}  // namespace jx_harness
