/*
 * Runs the display window against a simulated screen and checks start-up, settings, geometry,
 * activation, message boxes, the timer and the resize lists. Each test gets a fresh rig with
 * replaceable hooks, then calls init() or start() and compares g_dsp, the game's flags and copies,
 * the settings file and the recorded boxes with expected values. Many expected rectangles follow
 * from a 320x240 design size, a 4-pixel frame, and a caption and menu of 19 rows each. Tests that
 * shut the display down themselves must clear inited_, because the teardown otherwise does it
 * again.
 */
#include "platform/dsp/jx_dsp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "os/os_test.h"
#include "os/os_window.h"
#include "platform/dsp/jx_dsp_local.h"
#include "platform/dsp/jx_dsp_test_rig.h"
#include "platform/io/jx_io.h"
#include "platform/list/jx_list.h"
#include "platform/mem/jx_mem.h"
#include "platform/msgbox/jx_msgbox.h"
#include "tests/jx_test_util.h"

namespace {

OS_LRESULT game_proc(OS_WINDOW* w, uint32_t m, OS_WPARAM wp, OS_LPARAM lp) { return os_def_window_proc(w, m, wp, lp); }

// Counts resize callbacks. SetUp() zeroes it, and tests compare against an earlier reading, since
// starting may already raise it.
int g_resizes;
void on_resize() { g_resizes++; }

JX_RESOLUTION g_resolutions[] = {{320, 240, JX_RES_LOWRES}, {640, 480, JX_RES_HIGHRES}, {800, 600, 0}, {1024, 768, 0}, {0, 0, 0}};

// A display on a 1024x768 screen whose work area leaves a 30-row panel.
class DisplayTest : public JxDspRig {
 protected:
  // The hooks are reset before the doubles go in, so replacements left by an earlier test do not
  // reach this one.
  void SetUp() override {
    jx_dsp_hooks_reset();
    rig_install_doubles();
    g_resizes = 0;
    rig_setup("JXTEST", "Test Game", g_resolutions, game_proc, on_resize);
    rig_menu_positions();
  }
  void TearDown() override {
    // jx_dsp_deinit() leaves the window alone, so the window is destroyed separately, and only
    // after the display has let go of it.
    if (inited_) jx_dsp_deinit();
    if (c_.window) os_destroy_window(c_.window);
    // The forced flag survives state_reset(), so without this call it would carry over into the
    // next test.
    jx_dsp_force_hardware_gl(0);
    rig_teardown();
  }
  // A failed ASSERT leaves only this helper, not the test that called it; inited_ then stays false
  // and TearDown() skips the deinit.
  void init() {
    ASSERT_EQ(jx_dsp_window_init(&c_), 1);
    EXPECT_FALSE(jx_dsp_other_instance());
    inited_ = true;
  }
  void start() {
    init();
    ASSERT_EQ(jx_dsp_start(&s_), 1);
  }
  static OS_RECT window_rect() {
    OS_RECT r{};
    os_get_window_rect(jx_dsp_window(), &r);
    return r;
  }
  static OS_RECT client() {
    OS_RECT r{};
    os_get_client_rect(jx_dsp_window(), &r);
    return r;
  }
};

TEST_F(DisplayTest, WithoutSettingsTheWindowIsCentredAroundTheDesignSize) {
  init();
  // Outer size of a 320x240 client with frame, caption and menu: 328x286.
  const OS_RECT r = window_rect();
  // That gives 696 >> 1 = 348 and 482 >> 1 = 241, the default position that later tests expect as
  // plain numbers.
  EXPECT_EQ(r.left, (1024 - 328) >> 1);
  EXPECT_EQ(r.top, (768 - 286) >> 1);
  EXPECT_EQ(r.right - r.left, 328);
  EXPECT_EQ(r.bottom - r.top, 286);
  ASSERT_EQ(jx_dsp_start(&s_), 1);
  EXPECT_EQ(g_dsp.fullscreen, 0);
  EXPECT_EQ(fullscreen_, 0);
  EXPECT_EQ(ready_, 1);
  // The desktop mode is the current one and the game has its copy.
  EXPECT_EQ(g_dsp.current_mode, g_dsp.desktop_mode);
  EXPECT_EQ(mode_copy_.width, 1024);
  EXPECT_EQ(mode_copy_.height, 768);
  EXPECT_EQ(lowres_, 0);
  EXPECT_EQ(c_.window, jx_dsp_window());
  // Started without a resize, the virtual screen and the client area have the same size, so one
  // pixel maps to one pixel.
  EXPECT_EQ(screen_copy_.line_width, client().right);
  EXPECT_EQ(screen_copy_.line_count, client().bottom);
}

struct IniCase {
  const char* ini;
  OS_RECT outer;  // expected window rectangle
  int fullscreen;
  OS_RECT full;  // expected fullscreen picture rectangle
};

TEST_F(DisplayTest, DisplayKeysGiveTheGeometryFittedToTheWorkArea) {
  // In the third case a 2000x2000 client becomes 2008x2046 with its frame and is cut to 1024x738.
  // In the fourth, x is clamped to 32767, lies beyond 1024 and moves to 0, while the height 240 +
  // 46 ends at 5 + 286 = 291.
  const IniCase cases[] = {
      // A plain position and size: the outer rectangle around it, with menu.
      {"[Display]\r\nWindowPosition=10,20,640,480\r\nFullPosition=0,0,640,480\r\n", {10, 20, 658, 546}, 0, {0, 0, 640, 480}},
      // Beyond the work area's right and bottom: moved back to 0.
      {"[Display]\r\nWindowPosition=2000,900,320,240\r\nFullscreen=1\r\n", {0, 0, 328, 286}, 1, {348, 241, 668, 481}},
      // Negative position: onto the work area; larger than it: cut.
      {"[Display]\r\nWindowPosition=-50,-60,2000,2000\r\n", {0, 0, 1024, 738}, 0, {348, 241, 668, 481}},
      // Values beyond their fields are clamped, not wrapped.
      {"[Display]\r\nWindowPosition=99999999999,5,4294967616,240\r\nFullPosition=1,2,99999999999,4\r\n",
       {0, 5, 1024, 291}, 0, {1, 2, 1 + 32767, 6}},
      // Malformed values fall back to the defaults.
      {"[Display]\r\nWindowPosition=12;34\r\nFullscreen=0\r\n", {348, 241, 676, 527}, 0, {348, 241, 668, 481}},
  };
  for (const IniCase& k : cases) {
    SCOPED_TRACE(k.ini);
    jx_test::write_file("settings.ini", k.ini);
    init();
    EXPECT_EQ(g_dsp.window_rect.left, k.outer.left);
    EXPECT_EQ(g_dsp.window_rect.top, k.outer.top);
    EXPECT_EQ(g_dsp.window_rect.right, k.outer.right);
    EXPECT_EQ(g_dsp.window_rect.bottom, k.outer.bottom);
    EXPECT_EQ(g_dsp.fullscreen, k.fullscreen);
    // The fullscreen rectangle is compared as parsed: it gets no frame and is not moved into the
    // work area.
    EXPECT_EQ(g_dsp.full_rect.left, k.full.left);
    EXPECT_EQ(g_dsp.full_rect.top, k.full.top);
    EXPECT_EQ(g_dsp.full_rect.right, k.full.right);
    EXPECT_EQ(g_dsp.full_rect.bottom, k.full.bottom);
    jx_dsp_deinit();
    // The window has to go before the next round, or jx_dsp_window_init() would find it and report
    // another instance.
    os_destroy_window(c_.window);
    c_.window = nullptr;
    inited_ = false;
  }
}

TEST_F(DisplayTest, ResolutionKeyIsClampedToItsFields) {
  // Even past the range of a long.
  jx_test::write_file("settings.ini", "[Display]\r\nResolution=4294967296x-99999999999999999999999x70000\r\n");
  init();
  // 4294967296 is 2 to the power 32 and saturates to the largest int32; the depth 70000 exceeds an
  // int16 and becomes 32767.
  EXPECT_EQ(g_dsp.wanted_width, INT32_MAX);
  EXPECT_EQ(g_dsp.wanted_height, INT32_MIN);
  EXPECT_EQ(g_dsp.wanted_depth, INT16_MAX);
  EXPECT_EQ(g_dsp.current_mode, g_dsp.desktop_mode);  // no such mode: the desktop
}

TEST_F(DisplayTest, ResolutionKeySelectsTheStartingMode) {
  jx_test::write_file("settings.ini", "[Display]\r\nResolution=1024x768x16\r\n");
  init();
  // Fatal on purpose, since the next line uses the value as an index.
  ASSERT_GE(g_dsp.current_mode, 0);
  EXPECT_EQ(g_dsp.modes[g_dsp.current_mode].depth, 16);
  // Same size as the desktop but a different depth, so the key and not the desktop fallback must
  // have picked the mode.
  EXPECT_NE(g_dsp.current_mode, g_dsp.desktop_mode);
}

TEST_F(DisplayTest, SettingsSayFullscreenWhileRunningAndTheRealStateAfterExit) {
  // Reads the file afresh on each call, so the checks see what is on disk rather than the
  // display's state.
  auto key = [](const char* section, const char* name) {
    char buf[256] = "";
    jx_io_ini_read_string(section, name, buf, sizeof buf, "settings.ini");
    return std::string(buf);
  };
  init();
  // jx_dsp_window_init() has already written the 1, although this display runs in a window.
  EXPECT_EQ(key("Display", "Fullscreen"), "1");
  ASSERT_EQ(jx_dsp_start(&s_), 1);
  const OS_RECT r = window_rect();
  const OS_RECT cl = client();
  jx_dsp_deinit();
  // Without this TearDown() would shut the display down a second time.
  inited_ = false;
  EXPECT_EQ(key("Display", "Fullscreen"), "0");
  EXPECT_EQ(key("Display", "Resolution"), "1024x768x32");
  // The saved corner comes from the outer rectangle and the saved size from the client area, so
  // the expected string mixes both.
  EXPECT_EQ(key("Display", "WindowPosition"), std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                                                   std::to_string(cl.right) + "," + std::to_string(cl.bottom));
  EXPECT_EQ(key("Display", "FullPosition"), "348,241,320,240");
}

// At exit the display's keys and the language go to the settings INI in one
// replacement; when it fails the old file stays whole and one box names it.
TEST_F(DisplayTest, AtExitTheSettingsAreOneReplaceAndAFailureKeepsTheOldFile) {
  // Malformed positions count as missing, so every key the exit writes differs.
  const std::string old = "[Application]\r\nLanguage=2\r\n\r\n[Display]\r\nFullscreen=0\r\nResolution=800x600x8\r\n"
                          "WindowPosition=none\r\nFullPosition=none\r\n";
  // Both rounds share one fixture, so each restores the file, the box log, the window and the
  // hooks by itself.
  for (bool fail : {false, true}) {
    jx_test::write_file("settings.ini", old);
    os_msgbox_sink_clear();
    start();
    // This writer opens no batch of its own; its key lands in the same replacement because
    // jx_dsp_shutdown() has a batch open around it.
    g_dsp_hooks.language_write = [] { jx_io_ini_write_int("Application", "Language", 7, jx_io_get_ini_path()); };
    // The start has said Fullscreen=1 while the game runs.
    const std::string before = jx_test::read_file("settings.ini");
    ASSERT_NE(before.find("Fullscreen=1\r\n"), std::string::npos);
    const OS_RECT r = window_rect(), cl = client();
    const std::string window_position = std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                                        std::to_string(cl.right) + "," + std::to_string(cl.bottom);
    // The counter runs on across rounds, so only the difference counts. The failing round also
    // expects 1: the attempt is counted.
    const int replaces = os_file_test_replace_count();
    if (fail) os_file_test_fail_next_replace();
    jx_dsp_deinit();
    inited_ = false;
    EXPECT_EQ(os_file_test_replace_count() - replaces, 1) << fail;
    // No temporary file named after the settings may remain in the directory, whether the
    // replacement worked or failed.
    for (const auto& e : std::filesystem::directory_iterator("."))
      EXPECT_EQ(e.path().filename().string().rfind("settings.ini.", 0), std::string::npos) << e.path();
    const std::string now = jx_test::read_file("settings.ini");
    int shown = 0;
    for (const OS_MSGBOX_ENTRY& b : os_msgbox_sink_log())
      shown += b.text.find("Could not write to file") != std::string::npos && b.text.find("settings.ini") != std::string::npos;
    if (fail) {
      // The comparison is with the file as it stood during the run, Fullscreen=1 included, not
      // with the text written at the top of the round.
      EXPECT_EQ(now, before);
      EXPECT_EQ(shown, 1);
    } else {
      EXPECT_EQ(shown, 0);
      EXPECT_EQ(now,
                "[Application]\r\nLanguage=7\r\n\r\n[Display]\r\nFullscreen=0\r\nResolution=1024x768x32\r\n"
                "WindowPosition=" + window_position + "\r\nFullPosition=348,241,320,240\r\n");
    }
    if (c_.window) os_destroy_window(c_.window);
    c_.window = nullptr;
    // Drops the language writer set above, then puts the doubles back for the next round.
    jx_dsp_hooks_reset();
    rig_install_doubles();
  }
}

TEST_F(DisplayTest, WindowGeometryKeepsAspectMinimumAndWorkArea) {
  start();
  struct Case {
    int32_t x, y, w, h;
    OS_RECT want;  // outer; the window has no menu here: frame 4, caption 19
  } cases[] = {
      {0, 0, 640, 100, {0, 0, 648, 507}},        // width moved most: height follows 4:3
      {0, 0, 330, 600, {0, 0, 808, 627}},        // height moved most: width follows
      {100, 100, 400, 300, {100, 100, 508, 427}},
      {0, 0, 1600, 1200, {0, 0, 1024, 738}},     // cut to the work area
  };
  // Traced for 330x600: the width differs by 10 and the height by 360, so the width becomes 600 *
  // 320 / 240 = 800. With the frame that is 808x627.
  for (const Case& k : cases) {
    // The computation also resizes the virtual screen: start each from the design size.
    ASSERT_TRUE(g_dsp_hooks.screen_resize(320 - g_dsp.screen.line_width, 240 - g_dsp.screen.line_count, 0));
    // With an output rectangle the real window keeps its place, so the cases do not build on each
    // other's position.
    OS_RECT r{};
    jx_dsp_window_set_rect(k.x, k.y, k.w, k.h, &r);
    EXPECT_EQ(r.left, k.want.left) << k.w << "x" << k.h;
    EXPECT_EQ(r.top, k.want.top) << k.w << "x" << k.h;
    EXPECT_EQ(r.right, k.want.right) << k.w << "x" << k.h;
    EXPECT_EQ(r.bottom, k.want.bottom) << k.w << "x" << k.h;
  }
  // Without keep aspect the minimum still holds.
  s_.keep_aspect = 0;
  OS_RECT r{};
  jx_dsp_window_set_rect(5, 5, 100, 50, &r);
  // 100x50 is raised to the minimum of 320x240; the frame adds 8 columns and 27 rows.
  EXPECT_EQ(r.right - r.left, 328);
  EXPECT_EQ(r.bottom - r.top, 267);
}

TEST_F(DisplayTest, FrameResizeKeepsTheDesignRatioAndRectanglesFollow) {
  start();
  // Added at the design size, where the scale is 1, so these numbers are also the design values
  // that later resizes scale from.
  JX_RECT box{10, 20, 100, 50};
  ASSERT_EQ(jx_dsp_rect_add(&box), 1);
  const int resizes = g_resizes;
  // The user drags the frame wider: the display refits to 4:3.
  OS_RECT r = window_rect();
  // An outer size of 648x267 is a client area of 640x240. The width has moved by 320 and the
  // height not at all, so the height follows to 480.
  os_set_window_pos(jx_dsp_window(), r.left, r.top, 648, 267, SWP_NOZORDER);
  jx_dsp_on_size();
  EXPECT_EQ(client().right, 640);
  EXPECT_EQ(client().bottom, 480);
  EXPECT_EQ(g_dsp.screen.line_width, 640);
  EXPECT_EQ(g_dsp.screen.line_count, 480);
  EXPECT_EQ(screen_copy_.line_width, 640);
  EXPECT_GT(g_resizes, resizes);
  EXPECT_EQ(box.x, 20);
  EXPECT_EQ(box.y, 40);
  EXPECT_EQ(box.w, 200);
  EXPECT_EQ(box.h, 100);
  // Smaller than the minimum: pushed back at once.
  r = window_rect();
  // This leaves a client area of 192x73, below the minimum on both sides, so the other branch of
  // jx_dsp_on_size() runs.
  os_set_window_pos(jx_dsp_window(), r.left, r.top, 200, 100, SWP_NOZORDER);
  jx_dsp_on_size();
  EXPECT_EQ(client().right, 320);
  EXPECT_EQ(client().bottom, 240);
  EXPECT_EQ(box.x, 10);
  EXPECT_EQ(box.w, 100);
  // The list works on the caller's rectangle directly, so a local one has to be taken out before
  // it goes out of scope.
  EXPECT_EQ(jx_dsp_rect_remove(&box), 1);
}

TEST_F(DisplayTest, AWorkAreaBelowTheMinimumSizeDoesNotLoop) {
  OS_RECT work{0, 0, 300, 200};
  // The geometry is set before the start, so the window is already cut when it is created.
  os_screen_set_test_geometry(300, 200, &work);
  start();
  os_set_window_pos(jx_dsp_window(), 0, 0, 100, 100, SWP_NOZORDER);
  // The refit asks for 320x240, which is 328x267 with its frame and is cut to 300x200 again. The
  // client area stays too small, so only the guard ends the cycle.
  jx_dsp_on_size();
  // The window is cut to the work area; the virtual screen keeps the minimum.
  EXPECT_EQ(window_rect().right, 300);
  EXPECT_EQ(window_rect().bottom, 200);
  EXPECT_EQ(g_dsp.screen.line_width, 320);
  EXPECT_EQ(g_dsp.screen.line_count, 240);
}

TEST_F(DisplayTest, ASecondStartBringsTheFirstWindowToTheFront) {
  init();
  os_show_window(jx_dsp_window(), SW_SHOW);
  // Minimized so that the second start has to restore the window and not just raise it.
  os_show_window(jx_dsp_window(), SW_MINIMIZE);
  // The copy keeps the class name, by which the running window is found. Its window pointer is
  // cleared to show that the refused start does not fill it in.
  JX_DISPLAY_CONFIG second = c_;
  second.window = nullptr;
  EXPECT_EQ(jx_dsp_window_init(&second), 0);
  EXPECT_TRUE(jx_dsp_other_instance());
  EXPECT_EQ(second.window, nullptr);
  EXPECT_FALSE(os_is_iconic(jx_dsp_window()));
  EXPECT_EQ(os_get_foreground_window(), jx_dsp_window());
  EXPECT_TRUE(os_msgbox_sink_log().empty());
}

TEST_F(DisplayTest, FullscreenStartWarmsUpWithAQuarterOfTheRowsAt16Bits) {
  // Static because the hooks are plain function pointers: the lambda cannot capture locals.
  static int draws;
  static int16_t rows;
  draws = 0;
  JX_DSP_HOOKS h{};
  h.draw_bitmap = [](PCX_BITMAP* b) {
    draws++;
    rows = b->line_count;
  };
  jx_dsp_hooks_set(&h);
  jx_test::write_file("settings.ini", "[Display]\r\nFullscreen=1\r\nResolution=1024x768x16\r\n");
  s_.virtual_depth = 16;
  start();
  // Modes wider than 320 run 220 passes with three draws each, 660 in all, provided the time limit
  // does not end them early.
  EXPECT_EQ(draws, 3 * 220);
  const PCX_BITMAP& v = g_dsp.screen;
  // At 16 bits both factors are halved, which leaves a quarter of the rows, 60 out of 240.
  EXPECT_EQ(rows, (v.line_width / 2) * (v.line_count / 2) / v.line_width);
  EXPECT_EQ(g_dsp.screen.bits_per_pixel, 16);
  EXPECT_EQ(fullscreen_, 1);
  EXPECT_EQ(g_dsp.fullscreen_mode, g_dsp.current_mode);
  EXPECT_EQ(os_get_window_style(jx_dsp_window()) & WS_CAPTION, 0u);
}

TEST_F(DisplayTest, ShutdownRestoresOnlyADesktopOfAtLeast640Or480) {
  static int sets;
  JX_DSP_HOOKS h{};
  // Counts only and leaves the display as it is, so the test sees whether the shutdown asked for a
  // restore.
  h.mode_set = [] {
    sets++;
    return 1;
  };
  jx_dsp_hooks_set(&h);
  struct Case {
    int32_t w, h;
    // 640x200 passes on its width alone; 512x384 falls short on both sides.
    bool restored;
  } cases[] = {{1024, 768, true}, {512, 384, false}, {640, 200, true}};
  for (const Case& k : cases) {
    OS_RECT work{0, 0, k.w, k.h};
    os_screen_set_test_geometry(k.w, k.h, &work);
    start();
    g_dsp.current_mode = 0;  // the 8-bit mode, not the desktop's
    // Starting sets a mode too, so the count is cleared just before the shutdown.
    sets = 0;
    jx_dsp_deinit();
    inited_ = false;
    EXPECT_EQ(sets, k.restored ? 1 : 0) << k.w << "x" << k.h;
    os_destroy_window(c_.window);
    c_.window = nullptr;
  }
}

TEST_F(DisplayTest, QuitAndActivationWriteTheGameFlags) {
  start();
  jx_dsp_set_active(1);
  EXPECT_EQ(active_, 1);
  // A value other than 1 deactivates, even straight after an activation.
  jx_dsp_set_active(2);
  EXPECT_EQ(active_, 0);
  // Activated again so that the 0 below can only come from jx_dsp_quit().
  jx_dsp_set_active(1);
  jx_dsp_quit();
  EXPECT_EQ(active_, 0);
  OS_MSG m;
  // The whole queue is drained, since other messages may stand before the close request.
  bool closed = false;
  while (os_peek_message(&m, nullptr, PM_REMOVE)) closed |= m.message == WM_CLOSE && m.window == jx_dsp_window();
  EXPECT_TRUE(closed);
}

// --- Message box -------------------------------------------------------------

TEST_F(DisplayTest, FatalBoxUsesTheTitleAndPostsClose) {
  init();
  jx_dsp_fatal("Out of luck");
  auto log = os_msgbox_sink_log();
  ASSERT_EQ(log.size(), 1u);
  // The caption is the title from the configuration, not the default "Error".
  EXPECT_EQ(log[0].caption, "Test Game");
  EXPECT_EQ(log[0].text, "Out of luck");
  OS_MSG m;
  ASSERT_TRUE(os_peek_message(&m, jx_dsp_window(), PM_REMOVE));
  EXPECT_EQ(m.message, uint32_t(WM_CLOSE));
}

TEST_F(DisplayTest, HardwareOpenGlBoxesGoOnlyToWarningTxt) {
  start();
  jx_dsp_force_hardware_gl(1);
  // No box is shown and so no button is pressed: the call returns 1 even for a yes/no question.
  EXPECT_EQ(jx_dsp_message_box("Save game?", "Question", OS_MB_YESNO), 1);
  EXPECT_EQ(jx_dsp_message_box("Texture missing", nullptr, 0), 1);
  EXPECT_TRUE(os_msgbox_sink_log().empty());
  EXPECT_EQ(jx_test::read_file("Warning.txt"), "Question: Save game?\r\nError: Texture missing\r\n");
}

TEST_F(DisplayTest, DebugStartLogsAndShowsLeavingFullscreenAroundTheBox) {
  static int toggles;
  static int acquired;
  toggles = 0;
  // -1 is neither on nor off, so a hook that was never called would show.
  acquired = -1;
  JX_DSP_HOOKS h{};
  h.fullscreen_toggle = [] {
    toggles++;
    return 1;
  };
  h.input_acquire = [](int32_t on) { acquired = on; };
  jx_dsp_hooks_set(&h);
  s_.debug = 1;
  start();
  // Set by hand after a windowed start, so that the box code believes it has to leave fullscreen.
  g_dsp.fullscreen = 1;
  jx_dsp_set_active(1);
  os_msgbox_sink_answer(OS_IDNO);
  EXPECT_EQ(jx_dsp_message_box("Really quit?", nullptr, OS_MB_YESNO), OS_IDNO);
  EXPECT_EQ(jx_test::read_file("Warning.txt"), "Error: Really quit?\r\n");
  auto log = os_msgbox_sink_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].caption, "Error");
  // The caller passed no caption; "Error" was put in its place for display.
  EXPECT_TRUE(log[0].caption_was_null);
  // One toggle leaves fullscreen before the box and one returns to it afterwards; the last input
  // call must have been an acquire.
  EXPECT_EQ(toggles, 2);
  EXPECT_EQ(acquired, 1);
  EXPECT_EQ(active_, 1);
  // Undone so that the teardown shuts down a windowed display.
  g_dsp.fullscreen = 0;
}

// A box after the display's shutdown (the memory report, say) still follows
// the start record's debug flag, though the caller's record may be gone.
TEST_F(DisplayTest, AfterDeinitBoxesKeepTheDebugFlagButNotTheRecord) {
  s_.debug = 1;
  start();
  jx_dsp_deinit();
  inited_ = false;
  // Wiping the record shows that the box relies on the copied flag and not on the caller's memory.
  s_ = JX_DISPLAY_START{};
  EXPECT_EQ(g_dsp.start, nullptr);
  jx_dsp_message_box("Pointer not freed", "Memory", 0);
  EXPECT_EQ(jx_test::read_file("Warning.txt"), "Memory: Pointer not freed\r\n");
}

// --- Timer -------------------------------------------------------------------

std::mutex g_lock;
std::condition_variable g_ticked;
// Atomic because the test also reads it without holding g_lock.
std::atomic<int> g_ticks;
std::thread::id g_tick_thread;

// Starts a thread: the ThreadSanitizer pass runs the *Threads suites.
using DisplayThreads = DisplayTest;

TEST_F(DisplayThreads, TimerTicksOnItsOwnThreadUntilStopped) {
  init();
  g_ticks = 0;
  uint32_t id = jx_dsp_timer_start(
      [](uint32_t, void*) {
        std::lock_guard<std::mutex> g(g_lock);
        g_tick_thread = std::this_thread::get_id();
        g_ticks++;
        g_ticked.notify_all();
      },
      10);
  ASSERT_NE(id, 0u);
  {
    std::unique_lock<std::mutex> g(g_lock);
    // Waiting for the second tick shows that the timer repeats. The deadline turns a dead timer
    // into a failure instead of a hang.
    ASSERT_TRUE(g_ticked.wait_for(g, jx_test::kWaitDeadline, [] { return g_ticks >= 2; }));
  }
  jx_dsp_timer_stop(&id);
  EXPECT_EQ(id, 0u);
  // Read after the stop, so any later tick would show up in the comparison below.
  const int after = g_ticks;
  EXPECT_NE(g_tick_thread, std::this_thread::get_id());
  // The id is 0 by now, so this call must do nothing.
  jx_dsp_timer_stop(&id);
  EXPECT_EQ(g_ticks, after);

  // A timer that cannot start: the fatal box and WM_CLOSE.
  EXPECT_EQ(jx_dsp_timer_start(nullptr, 10), 0u);
  auto log = os_msgbox_sink_log();
  // Exactly one box: the working timer above must not have raised any.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text, "Timer Init failed. You should restart Windows and try again");
  EXPECT_EQ(log[0].caption, "Test Game");
}

// --- Resize lists --------------------------------------------------------------

TEST_F(DisplayTest, ResizeListsScaleFromDesignValues) {
  start();
  // Doubled before anything is added, so each add has to scale at once: x 10 becomes 20.
  ASSERT_TRUE(g_dsp_hooks.screen_resize(640 - g_dsp.screen.line_width, 480 - g_dsp.screen.line_count, 0));
  JX_RECT r{10, 20, 100, 50};
  ASSERT_EQ(jx_dsp_rect_add(&r), 1);
  EXPECT_EQ(r.x, 20);
  EXPECT_EQ(r.y, 40);
  EXPECT_EQ(r.w, 200);
  EXPECT_EQ(r.h, 100);

  // Modify: flag 1 takes the values as design values, 0 as current ones.
  JX_RECT m{0, 0, 160, 120};
  ASSERT_EQ(jx_dsp_rect_add(&m), 1);
  // Adding has just scaled the rectangle to 320x240, so the values are written again before the
  // modify.
  m = JX_RECT{0, 0, 160, 120};
  EXPECT_EQ(jx_dsp_rect_modify(&m, 1), 1);
  EXPECT_EQ(m.w, 320);
  EXPECT_EQ(m.h, 240);
  m = JX_RECT{0, 0, 160, 120};
  EXPECT_EQ(jx_dsp_rect_modify(&m, 0), 1);
  // Taken as a current value, 160 stays as it is and the stored design width becomes 80.
  EXPECT_EQ(m.w, 160);
  jx_dsp_rect_resize_all();
  EXPECT_EQ(m.w, 160);  // design 80x60 at twice the size

  Point_float p{1.5f, 2.5f};
  ASSERT_EQ(jx_dsp_point_float_add(&p), 1);
  EXPECT_FLOAT_EQ(p.x, 3.0f);
  EXPECT_FLOAT_EQ(p.y, 5.0f);

  // Back to the design size: rectangles follow the display's resize, points
  // only when asked.
  ASSERT_TRUE(g_dsp_hooks.screen_resize(320 - 640, 240 - 480, 0));
  EXPECT_EQ(r.x, 10);
  EXPECT_EQ(r.y, 20);
  EXPECT_EQ(r.w, 100);
  EXPECT_EQ(r.h, 50);
  // The width returns to the design value of 80 set by the second modify, not to the 160 it was
  // added with.
  EXPECT_EQ(m.w, 80);
  EXPECT_FLOAT_EQ(p.x, 3.0f);
  jx_dsp_point_float_resize_all();
  EXPECT_FLOAT_EQ(p.x, 1.5f);
  EXPECT_FLOAT_EQ(p.y, 2.5f);

  // A factor of 1.5 truncates: a design width of 3 becomes 4.
  JX_RECT t{0, 0, 3, 3};
  ASSERT_EQ(jx_dsp_rect_add(&t), 1);
  // Adding 160 and 120 to 320x240 gives 480x360, a factor of 1.5; 3 * 1.5 = 4.5 is cut to 4.
  ASSERT_TRUE(g_dsp_hooks.screen_resize(160, 120, 0));
  EXPECT_EQ(t.w, 4);

  JX_RECT stranger{1, 2, 3, 4};
  EXPECT_EQ(jx_dsp_rect_remove(&stranger), 0);
  EXPECT_EQ(stranger.x, 1);
  EXPECT_EQ(jx_dsp_rect_remove(&r), 1);
  // The second removal finds nothing and returns 0, as it does for the rectangle that was never
  // added.
  EXPECT_EQ(jx_dsp_rect_remove(&r), 0);
  EXPECT_EQ(jx_dsp_point_float_remove(&p), 1);
  // Two rectangles, m and t, are still listed here; both are locals and must not stay behind.
  jx_dsp_rect_remove_all();
  EXPECT_EQ(jx_list_count(g_dsp.rects), 0);
}

TEST_F(DisplayTest, ResizeListWarningsWithFileAndLine) {
  s_.debug = 1;
  start();
  JX_RECT r{1, 2, 3, 4};
  Point_float p{1, 2};
  ASSERT_EQ(jx_dsp_rect_add_fl("menu.cpp", 42, &r), 1);
  // The same pointer again: the list refuses it, and the warning names this call's line, not that
  // of the first add.
  EXPECT_EQ(jx_dsp_rect_add_fl("menu.cpp", 43, &r), 0);
  // Comes before the add on purpose, since modifying an unlisted point has to fail.
  EXPECT_EQ(jx_dsp_point_float_modify_fl("text.cpp", 9, &p, 0), 0);
  ASSERT_EQ(jx_dsp_point_float_add_fl("text.cpp", 10, &p), 1);
  EXPECT_EQ(jx_dsp_point_float_add_fl("text.cpp", 11, &p), 0);
  JX_RECT other{};
  EXPECT_EQ(jx_dsp_rect_modify_fl("menu.cpp", 44, &other, 1), 0);
  auto log = os_msgbox_sink_log();
  // One box for each of the four refused calls, in call order; the two successful adds leave none.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].text, "Warning: Rectangle already added to the resize list. file menu.cpp, line 43");
  EXPECT_EQ(log[0].caption, "in jx_dsp_rect_add ()");
  EXPECT_EQ(log[1].text, "Warning: Point_float not in the resize list. file text.cpp, line 9");
  EXPECT_EQ(log[1].caption, "in jx_dsp_point_float_modify ()");
  EXPECT_EQ(log[2].text, "Warning: Point_float already added to the resize list. file text.cpp, line 11");
  EXPECT_EQ(log[2].caption, "in jx_dsp_point_float_add ()");
  EXPECT_EQ(log[3].text, "Warning: Rectangle not in the resize list. file menu.cpp, line 44");
  EXPECT_EQ(log[3].caption, "in jx_dsp_rect_modify ()");
  // The debug start record also logs each box to Warning.txt.
  EXPECT_NE(jx_test::read_file("Warning.txt").find("in jx_dsp_rect_add (): Warning: Rectangle already"),
            std::string::npos);
}

}  // namespace
