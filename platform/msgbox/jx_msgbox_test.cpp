/*
 * Drives the message box with small callback records and reads the outcome from a sink that
 * records boxes and supplies their answer, and from Warning.txt. The installed record is global to
 * the module, so tests that fill one put the empty one back at the end. Box counts and whole-file
 * comparisons hold only if the sink and the log start out empty.
 */
#include "platform/msgbox/jx_msgbox.h"

#include <gtest/gtest.h>

#include "os/os_test.h"
#include "os/os_window.h"
#include "platform/mem/jx_mem.h"
#include "tests/jx_test_util.h"

namespace {

TEST(MessageBox, PlainBoxBeforeTheDisplayIsSystemModalAndLogsNothing) {
  jx_dsp_box_env_set(nullptr);
  os_msgbox_sink_answer(OS_IDNO);
  EXPECT_EQ(jx_dsp_message_box("Quit?", "Question", OS_MB_YESNO), OS_IDNO);
  auto log = os_msgbox_sink_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].type, uint32_t(OS_MB_YESNO | OS_MB_SYSTEMMODAL));
  EXPECT_FALSE(jx_test::file_exists("Warning.txt"));
}

TEST(MessageBox, DebugLogAppendsWarningLinesAndStillShowsTheBox) {
  JX_DSP_BOX_ENV env{};
  env.debug_log = [] { return 1; };
  jx_dsp_box_env_set(&env);
  jx_dsp_message_box("first", "Alert", 0);
  // The null caption tests two fallbacks: the log line writes "Error" itself, while the box
  // receives the null and gets its caption below this module.
  jx_dsp_message_box("second", nullptr, 0);
  EXPECT_EQ(jx_test::read_file("Warning.txt"), "Alert: first\r\nError: second\r\n");
  EXPECT_EQ(os_msgbox_sink_log().size(), 2u);
  EXPECT_EQ(os_msgbox_sink_log()[1].caption, "Error");
  jx_dsp_box_env_set(nullptr);
}

TEST(MessageBox, HardwareOpenGlLogsOnlyAndAnswersTheFirstButton) {
  JX_DSP_BOX_ENV env{};
  env.gl_hardware = [] { return 1; };
  jx_dsp_box_env_set(&env);
  // The 1 is a fixed result, returned whatever buttons the type asks for.
  EXPECT_EQ(jx_dsp_message_box("Save?", "Q", OS_MB_YESNO), 1);
  EXPECT_TRUE(os_msgbox_sink_log().empty());
  EXPECT_EQ(jx_test::read_file("Warning.txt"), "Q: Save?\r\n");
  jx_dsp_box_env_set(nullptr);
}

// Globals, because only lambdas without captures convert to the plain function pointers of the
// record.
int g_toggles, g_active, g_acquired;
TEST(MessageBox, FullscreenIsLeftAndRestoredAroundTheBox) {
  g_toggles = 0;
  g_active = 1;
  g_acquired = 1;
  JX_DSP_BOX_ENV env{};
  env.fullscreen_surfaces = [] { return 1; };
  env.fullscreen_toggle = [] { g_toggles++; };
  env.window_active = [] { return g_active; };
  env.set_active = [](int on) { g_active = on; };
  env.input_acquire = [](int on) { g_acquired = on; };
  jx_dsp_box_env_set(&env);
  jx_dsp_message_box("x", "y", 0);
  // One toggle before the box and one after it.
  EXPECT_EQ(g_toggles, 2);
  EXPECT_EQ(g_active, 1);
  EXPECT_EQ(g_acquired, 1);
  jx_dsp_box_env_set(nullptr);
}

TEST(MessageBox, FileLineBoxPrefixesOnlyOnceMemoryRuns) {
  jx_dsp_box_env_set(nullptr);
  jx_dsp_message_box_fl("a.cpp", 12, "text", "Cap", 0);
  JX_MEM_INIT mi{0, 0};
  jx_mem_init(&mi);
  // With this name the text needs 619 bytes with its terminator, past the 256-byte minimum, so the
  // buffer must follow the real length.
  const std::string long_name(600, 'n');
  jx_dsp_message_box_fl(long_name.c_str(), 7, "text", "Cap", 0);
  jx_mem_deinit();
  jx_dsp_message_box_fl("b.cpp", 3, "after", "Cap", 0);
  auto log = os_msgbox_sink_log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].text, "text");
  EXPECT_EQ(log[1].text, "File " + long_name + ", line 7\ntext");
  EXPECT_EQ(log[2].text, "after");
}

}  // namespace
