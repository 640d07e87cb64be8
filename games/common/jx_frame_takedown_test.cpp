// How a run ends, for each game's rows: a failed start-up takes down what came
// up, a quit that comes without the close still takes everything down, both
// leave the settings as they were, and the next run in the same process
// starts clean.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "games/common/jx_frame_test_util.h"
#include "os/os_test.h"
#include "os/os_window.h"
#include "platform/dsp/jx_dsp.h"
#include "tests/jx_test_util.h"
#include "tools/mkdata/mk_zardek.h"

namespace {

using frame_test::Rows;
using frame_test::seen;
using jx_harness::Script;
namespace h = jx_harness;

const char kSettings[] = "[Preferences]\r\nTextured_Sky=1\r\n";

// Nothing of the run is left: no timer, no sound buffer, no main window.
void expect_all_down() {
  EXPECT_EQ(os_timer_count(), 0);
  EXPECT_EQ(os_sound_test_buffer_count(), 0);
  OS_WINDOW* w = jx_dsp_window();
  EXPECT_TRUE(!w || !os_is_window(w));
}

// A second run in the same process starts, ticks and ends cleanly.
void expect_next_run_works(Rows rows, const std::string& folder) {
  const h::Result r = frame_test::run(Script().command(300, 40005), rows, folder);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.boxes.empty()) << h::box_texts(r).front();
  EXPECT_GE(seen.ticks.size(), 20u);
  EXPECT_EQ(seen.shutdowns, 1);
  EXPECT_NE(jx_test::read_file(folder + "/JXZARDEK.INI").find("[Sound]\r\n"), std::string::npos);
  expect_all_down();
}

// A start-up that fails at one of its steps.
struct Failure {
  const char* name;
  void (*edit)();   // run in the sample's folder
  const char* box;  // "caption: text"
};

void no_palette() {
  std::string t = mk::zardek_texts_txt();
  const std::string from = "PALFile=DATA\\JXZARDEK.PAL";
  t.replace(t.find(from), from.size(), "PALFile=DATA\\NONE.PAL");
  jx_test::write_file("DATA/TEXTS.TXT", t);
}
void no_class() {
  std::string t = mk::zardek_texts_txt();
  t.replace(t.find("Class="), 6, "Klass=");
  jx_test::write_file("DATA/TEXTS.TXT", t);
}
const Failure kFailures[] = {
    {"NoPalette", no_palette, "Error: Could not read DATA\\NONE.PAL"},     // late: the display is up
    {"NoWindowClass", no_class, "Error: Could not read DATA\\TEXTS.TXT"},  // early: before the window
};

struct Case {
  Rows rows;
  const Failure* failure;
};

class FrameFailedStart : public testing::TestWithParam<Case> {};

TEST_P(FrameFailedStart, WritesNothingTakesAllDownAndTheNextRunWorks) {
  const Case c = GetParam();
  const std::string folder = frame_test::rows_name(c.rows) + "_" + c.failure->name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  frame_test::write_sample(folder);
  jx_test::write_file(folder + "/JXZARDEK.INI", kSettings);
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  c.failure->edit();
  std::filesystem::current_path(home);
  const int writes = os_file_test_replace_count();

  const h::Result r = frame_test::run(Script().command(300, 40005), c.rows, folder);
  EXPECT_NE(r.exit_code, 0);
  EXPECT_EQ(h::box_texts(r), std::vector<std::string>{c.failure->box});
  EXPECT_EQ(seen.inits, 0);
  EXPECT_EQ(os_file_test_replace_count(), writes);
  EXPECT_EQ(jx_test::read_file(folder + "/JXZARDEK.INI"), kSettings);
  expect_all_down();

  // The same folder mended.
  jx_test::write_file(folder + "/DATA/TEXTS.TXT", mk::zardek_texts_txt());
  expect_next_run_works(c.rows, folder);
}

std::vector<Case> failed_start_cases() {
  std::vector<Case> out;
  for (Rows rows : {Rows::ZARDEK, Rows::MOLTRA, Rows::VORNKEL2})
    for (const Failure& f : kFailures) out.push_back({rows, &f});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Rows, FrameFailedStart, testing::ValuesIn(failed_start_cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           return frame_test::rows_name(info.param.rows) + "_" + info.param.failure->name;
                         });

class FrameQuit : public testing::TestWithParam<Rows> {
 protected:
  void TearDown() override { seen.on_tick = nullptr; }
};

int g_writes_at_quit = 0;

// A quit posted while the game runs (as an error that ends the program posts
// it) ends the loop before any close: the close runs then, once, takes
// everything down and writes nothing (the display's crash mark, written when
// the window came up, stays: the next start is fullscreen, as after a crash).
TEST_P(FrameQuit, AQuitWithoutTheCloseStillClosesEverything) {
  const std::string folder = frame_test::rows_name(GetParam()) + "_quit";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  frame_test::write_sample(folder);
  jx_test::write_file(folder + "/JXZARDEK.INI", kSettings);
  seen.on_tick = [] {
    if (seen.ticks.size() != 10) return;
    os_post_quit_message(3);
    g_writes_at_quit = os_file_test_replace_count();
  };
  const h::Result r = frame_test::run(Script().command(2000, 40005), GetParam(), folder);
  seen.on_tick = nullptr;
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_LT(seen.ticks.size(), 40u);  // the quit ended the run, not the Exit
  EXPECT_EQ(seen.shutdowns, 1);
  EXPECT_EQ(os_file_test_replace_count(), g_writes_at_quit);
  EXPECT_EQ(jx_test::read_file(folder + "/JXZARDEK.INI"), std::string(kSettings) + "\r\n[Display]\r\nFullscreen=1\r\n");
  expect_all_down();
  expect_next_run_works(GetParam(), folder);
}

INSTANTIATE_TEST_SUITE_P(Rows, FrameQuit, testing::Values(Rows::ZARDEK, Rows::MOLTRA, Rows::VORNKEL2),
                         [](const testing::TestParamInfo<Rows>& info) { return frame_test::rows_name(info.param); });

}  // namespace
