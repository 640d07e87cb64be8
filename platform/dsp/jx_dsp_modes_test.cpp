// The display's video modes, screen formats and window menus, on the
// synthetic modes of the os layer and a 1024x768 (or smaller) test screen.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "os/os_menu.h"
#include "os/os_surface.h"
#include "os/os_sys.h"
#include "os/os_test.h"
#include "os/os_timer.h"
#include "platform/dsp/jx_dsp.h"
#include "platform/dsp/jx_dsp_format.h"
#include "platform/dsp/jx_dsp_local.h"
#include "platform/dsp/jx_dsp_modes.h"
#include "platform/dsp/jx_dsp_test_rig.h"
#include "platform/io/jx_io.h"
#include "platform/msgbox/jx_msgbox.h"
#include "platform/pal/jx_pal.h"
#include "platform/screen/jx_screen.h"
#include "tests/jx_test_util.h"

namespace {

using Size = std::pair<int, int>;
// The size drawn into, as a pair, so that a failed comparison reports both numbers together.
Size screen_size() { return Size(g_dsp.screen.line_width, g_dsp.screen.line_count); }

// Stands in for the game's window procedure and forwards each message, so the tests drive
// jx_dsp_window_proc through ordinary sends and posts.
OS_LRESULT game_proc(OS_WINDOW* w, uint32_t m, OS_WPARAM wp, OS_LPARAM lp) { return jx_dsp_window_proc(w, m, wp, lp); }

// Counts of the resize and language callbacks. SetUp clears them, and some tests clear g_resizes
// again to count from a chosen point.
int g_resizes, g_language_calls;
void on_resize() { g_resizes++; }
void on_language() { g_language_calls++; }

// The zero entry ends the list. The table is not const: one test blanks the 1024x768 entry for a
// moment and has to restore it for the tests that follow.
JX_RESOLUTION g_resolutions[] = {{320, 240, JX_RES_LOWRES}, {640, 480, JX_RES_HIGHRES}, {800, 600, 0}, {1024, 768, 0}, {0, 0, 0}};

// Game menu (Language submenu, Quit) and Display menu: the five display items
// and the Change Resolution submenu at position 7.
#define JX_MENU_ROWS(lang)                                                                                      \
  {0, OS_MF_POPUP, 0, "Game " lang}, {1, OS_MF_POPUP, 0, "Language"}, {2, 0, JX_CMD_PLACEHOLDER, "-"},          \
      {1, 0, 40000, "Quit"}, {0, OS_MF_POPUP, 0, "Display"}, {1, 0, JX_CMD_LOWRES, "Low res"},                \
      {1, 0, JX_CMD_HIGHRES, "High res"}, {1, 0, JX_CMD_FULLSCREEN, "Fullscreen\tF4"},                         \
      {1, OS_MF_SEPARATOR, 0, nullptr}, {1, 0, JX_CMD_HIGH_COLORS, "High Colors"},                             \
      {1, 0, JX_CMD_DEFAULT_SIZE, "Default size"}, {1, OS_MF_SEPARATOR, 0, nullptr},                           \
      {1, OS_MF_POPUP, 0, "Change Resolution"}, {2, 0, JX_CMD_PLACEHOLDER, "-"}, {-1, 0, 0, nullptr}
// The two menus differ just in the title of the first popup, "Game 1" or "Game 2", which lets a
// test tell which resource was loaded.
const OS_MENU_DEF kMenuEnglish[] = {JX_MENU_ROWS("1")};
const OS_MENU_DEF kMenuGerman[] = {JX_MENU_ROWS("2")};

// Fixture for a whole display on the synthetic modes. A test may first write settings.ini, change
// c_ or s_ or load languages; start() then opens the window and starts the display, and TearDown
// undoes what was reached.
class Display : public JxDspRig {
 protected:
  void SetUp() override {
    rig_setup("JXMODES", "Test Game", g_resolutions, game_proc, on_resize);
    rig_menu_positions();
    os_display_test_reset();
    jx_dsp_hooks_reset();  // the display's start installs the video routines
    os_menu_resource_clear();
    os_menu_resource_add("MENU", 0, kMenuEnglish);  // no language list: language id 0
    // Menu language ids are number | number << 10, so language 1 gives 1 | 1024 = 1025 and
    // language 2 gives 2 | 2048 = 2050.
    os_menu_resource_add("MENU", 1025, kMenuEnglish);
    os_menu_resource_add("MENU", 2050, kMenuGerman);
    g_resizes = g_language_calls = 0;
  }
  void TearDown() override {
    // The display ends first, while its window, menus and language list still exist. A test that
    // calls jx_dsp_deinit itself must clear inited_ to prevent a second call here.
    if (inited_) jx_dsp_deinit();
    if (c_.window) {
      OS_MENU* m = os_get_menu(c_.window);
      os_set_menu(c_.window, nullptr);
      // The remembered menu can be the one still attached to the window. Comparing the two
      // pointers before destroying avoids destroying the same menu twice.
      if (g_dsp.remembered_menu != m) os_menu_destroy(g_dsp.remembered_menu);
      os_menu_destroy(m);
      g_dsp.remembered_menu = nullptr;
      os_destroy_window(c_.window);
    }
    if (languages_) jx_dsp_language_list_free(languages_);
    jx_pal_set_screen_hook(nullptr, nullptr);
    os_instance_release();
    // The forced hardware state lives outside the fixture object, so it is reset here; otherwise
    // the next test would find its toggles refused.
    jx_dsp_force_hardware_gl(0);
    os_display_test_reset();
    rig_teardown();
  }
  // Call this before start(), which builds the menus from the config. The list belongs to the
  // fixture and is freed in TearDown.
  void languages(const std::string& text) {
    jx_test::write_file("LANG.INI", text);
    languages_ = jx_dsp_language_list_load("LANG.INI");
    c_.languages = languages_;
    c_.language_callback = on_language;
  }
  void start() {
    ASSERT_EQ(jx_dsp_window_init(&c_), 1);
    // Set right after the window exists, so that a failing jx_dsp_start still gets its deinit from
    // TearDown.
    inited_ = true;
    ASSERT_EQ(jx_dsp_start(&s_), 1);
  }
  // Runs the queued messages through the window procedure.
  static void pump() {
    OS_MSG msg;
    // The limit of 100 messages ends the loop even if a handler keeps posting new ones.
    for (int i = 0; i < 100 && os_peek_message(&msg, nullptr, PM_REMOVE); ++i) os_dispatch_message(&msg);
  }
  static void key(uint32_t vk) {
    // The key goes straight to the window procedure, and pump() then runs whatever the handler
    // posted, such as the click after a fullscreen toggle.
    os_send_message(g_dsp.window, WM_KEYDOWN, vk, 0);
    pump();
  }
  static void command(uint32_t id) {
    // Takes the same path as a menu choice: a WM_COMMAND with the item's id, followed by the
    // messages it caused.
    os_send_message(g_dsp.window, WM_COMMAND, id, 0);
    pump();
  }
  // Alt pressed and let go alone: the window menu.
  static void alt() {
    os_send_message(g_dsp.window, WM_SYSKEYDOWN, VK_MENU, 0);
    os_send_message(g_dsp.window, WM_SYSKEYUP, VK_MENU, 0);
  }
  // Needs a started display, since current_mode is used as an index without a check.
  static const JX_VIDEO_MODE& mode() { return g_dsp.modes[g_dsp.current_mode]; }
  static std::vector<std::string> boxes() {
    std::vector<std::string> out;
    for (auto& b : os_msgbox_sink_log()) out.push_back(b.text);
    return out;
  }
  static OS_MENU* display_menu() {
    // In fullscreen the bar may be off the window and kept in remembered_menu, so that one is
    // preferred. Position 1 is the Display popup, after the Game popup.
    OS_MENU* bar = g_dsp.remembered_menu ? g_dsp.remembered_menu : os_get_menu(g_dsp.window);
    return os_menu_submenu(bar, 1);
  }

  JX_LANGUAGES* languages_ = nullptr;
};

// Palette index 5 is (10, 20, 30); the virtual screen's first pixel shows it
// (at 16 bits as its 5-6-5 word 0x08A3). After a switch to a mode of the
// surface depth and a refresh, the locked surface holds the bytes below.
struct PairCase {
  int virtual_depth, surface_depth;
  std::vector<uint8_t> bytes;
};

TEST_F(Display, EachDepthPairPutsTheKnownPictureOnTheSurface) {
  // Bytes are listed from the lowest address, blue first. The 16-bit word is 1 << 11 | 5 << 5 | 3
  // = 0x08A3. Widened from 16 bits, the expected 24, 16 and 8 are 30, 20 and 10 cut down to
  // multiples of 8.
  const PairCase cases[] = {
      {8, 8, {5}},           {8, 16, {0xA3, 0x08}},      {8, 24, {30, 20, 10}},  {8, 32, {30, 20, 10, 0}},
      {16, 16, {0xA3, 0x08}}, {16, 24, {24, 16, 8}},     {16, 32, {24, 16, 8, 0}},
  };
  for (const PairCase& pc : cases) {
    SCOPED_TRACE(std::to_string(pc.virtual_depth) + " onto " + std::to_string(pc.surface_depth));
    // The virtual depth is read at the start of the display, so each case needs a fresh start
    // instead of a mere mode switch.
    s_.virtual_depth = pc.virtual_depth;
    start();
    const int idx = jx_dsp_mode_find(640, 480, int16_t(pc.surface_depth));
    ASSERT_GE(idx, 0);
    ASSERT_EQ(jx_dsp_mode_switch(idx), 1);
    ASSERT_EQ(mode().depth, pc.surface_depth);
    ASSERT_EQ(g_dsp.screen.bits_per_pixel, pc.virtual_depth);
    JX_PALETTE pal{1, {}};
    pal.colors[5][0] = 10, pal.colors[5][1] = 20, pal.colors[5][2] = 30;
    // Setting the palette after the mode switch sends it through the screen hook that
    // jx_dsp_mode_set installed for the chosen routine family.
    jx_pal_set(&pal);
    if (pc.virtual_depth == 8) {
      g_dsp.screen.pixels[0] = 5;
    } else {
      // The low byte comes first, so the two bytes form the word 0x08A3.
      g_dsp.screen.pixels[0] = 0xA3, g_dsp.screen.pixels[1] = 0x08;
    }
    ASSERT_EQ(jx_dsp_clear(), 1);
    OS_SURFACE_DESC d;
    // The back surface is the one that receives the converted picture; the primary gets its
    // content from there.
    ASSERT_EQ(jx_dsp_surface_lock(g_dsp.back, &d), 1);
    EXPECT_EQ(std::vector<uint8_t>(d.pixels, d.pixels + pc.bytes.size()), pc.bytes);
    jx_dsp_surface_unlock(g_dsp.back);
    TearDown();
    SetUp();
    // The same fixture object goes on to the next case. After the last one nothing is running, so
    // the flag must be down when the framework calls TearDown once more.
    inited_ = false;
  }
}

// Sets current_mode and calls jx_dsp_mode_set directly. Through jx_dsp_mode_switch the failure
// would be hidden, because the fallback to the desktop mode would follow and succeed.
TEST_F(Display, SixteenBitScreenOnAnEightBitSurfaceFailsTheModeSet) {
  s_.virtual_depth = 16;
  start();
  g_dsp.current_mode = int16_t(jx_dsp_mode_find(640, 480, 8));
  EXPECT_EQ(jx_dsp_mode_set(), 0);
  // The display was ready after start(), so a 0 here shows that the failed mode set took the
  // game's flag down again.
  EXPECT_EQ(ready_, 0);
  EXPECT_EQ(jx_dsp_routines_choose(16, 8), 0);
  // A 12-bit surface has no routine family at all, unlike the line above, where each depth is
  // known but the pair is not.
  EXPECT_EQ(jx_dsp_routines_choose(8, 12), 0);
}

// Calls the blits directly on a small surface. The 6x5 bitmap at -1,1 overlaps the 4x3 surface in
// columns 0 to 3 of rows 1 and 2.
TEST_F(Display, CopiesClipToTheSurface) {
  jx_dsp_screen_palette()->colors[9][2] = 255;
  jx_dsp_colors_rebuild();
  // The offscreen surface takes its depth from the display mode, so 32 bits are set before it is
  // created.
  os_display_set_mode(nullptr, 320, 200, 32, 0);
  OS_SURFACE* s = os_surface_create(nullptr, OS_SURFACE_OFFSCREEN, 4, 3);
  std::vector<uint8_t> pixels(6 * 5, 9);
  PCX_BITMAP b{};
  b.line_width = 6, b.line_count = 5, b.bits_per_pixel = 8, b.pixels = pixels.data();
  b.x = -1, b.y = 1;
  OS_SURFACE_DESC d;
  ASSERT_EQ(os_surface_lock(s, &d), OS_DD_OK);
  // All four copies write to the same 32-bit surface. The narrower ones come first and stay within
  // the bytes that the last one overwrites.
  for (auto blit : {jx_dsp_blit_8_8, jx_dsp_blit_8_16, jx_dsp_blit_8_24, jx_dsp_blit_8_32}) blit(&d, &b);
  EXPECT_EQ(d.pixels[0], 0);                  // row 0 untouched
  EXPECT_EQ(d.pixels[d.pitch + 0], 255);      // the 32-bit copy ran last: blue
  // Offset 12 is the fourth pixel at 4 bytes each, the last column of a surface 4 pixels wide.
  EXPECT_EQ(d.pixels[2 * d.pitch + 12], 255);  // last pixel of the last row
  b.x = 10;                                    // wholly outside: nothing at all
  jx_dsp_blit_8_32(&d, &b);
  os_surface_unlock(s);
  os_surface_release(s);
}

TEST_F(Display, TheFullscreenRectangleIsClampedInsideTheMode) {
  // The saved position and size do not fit a 640x480 mode together. The test asks just for the
  // four bounds, not for an exact place.
  jx_test::write_file("settings.ini", "[Display]\r\nFullPosition=600,400,320,240\r\nResolution=640x480x8\r\n");
  start();
  command(JX_CMD_HIGHRES);
  ASSERT_EQ(std::pair(mode().width, mode().height), std::pair(640, 480));
  const OS_RECT& f = g_dsp.full_rect;
  EXPECT_GE(f.left, 0);
  EXPECT_GE(f.top, 0);
  EXPECT_LE(f.right, 640);
  EXPECT_LE(f.bottom, 480);
}

TEST_F(Display, AFailedLockCopiesNothingAndAsksToClose) {
  start();
  memset(g_dsp.screen.pixels, 7, size_t(g_dsp.screen.line_width) * g_dsp.screen.line_count);
  // Empties the queue first, so that a WM_CLOSE found at the end can only come from the failed
  // lock.
  pump();
  // The failure is set for one call. The refresh uses it up, and the lock that inspects the
  // surface below works again.
  os_surface_test_fail(OS_DDERR_GENERIC, 1);
  EXPECT_EQ(jx_dsp_clear(), 0);
  OS_SURFACE_DESC d;
  ASSERT_EQ(jx_dsp_surface_lock(g_dsp.back, &d), 1);
  // The virtual screen is filled with 7, so an untouched first byte shows that the refresh gave up
  // before copying.
  EXPECT_EQ(d.pixels[0], 0);
  jx_dsp_surface_unlock(g_dsp.back);
  OS_MSG msg;
  bool close = false;
  while (os_peek_message(&msg, nullptr, PM_REMOVE)) close |= msg.message == WM_CLOSE;
  EXPECT_TRUE(close);
}

// Keys 1-4 in fullscreen resize the virtual screen (keep aspect, 320x240
// design); windowed they do nothing.
TEST_F(Display, KeysOneToFourResizeTheVirtualScreenInFullscreen) {
  jx_test::write_file("settings.ini", "[Display]\r\nFullscreen=0\r\n");
  start();
  // The start size is remembered because the first check is relative: in a window the key must
  // leave whatever size there is.
  const int16_t w0 = g_dsp.screen.line_width, h0 = g_dsp.screen.line_count;
  key('2');
  EXPECT_EQ(screen_size(), Size(w0, h0));

  // Going through low and then high resolution checks that a fullscreen mode can follow another
  // one directly, before the key steps begin at 640x480.
  ASSERT_EQ(jx_dsp_fullscreen_lowres(), 1);
  pump();
  ASSERT_EQ(std::pair(mode().width, mode().height), std::pair(320, 240));
  ASSERT_EQ(jx_dsp_fullscreen_highres(), 1);
  pump();
  ASSERT_EQ(std::pair(mode().width, mode().height), std::pair(640, 480));
  // High resolution has stretched the virtual screen to 640x480. The default size brings it back
  // to the 320x240 design, the base of the steps below.
  command(JX_CMD_DEFAULT_SIZE);
  ASSERT_EQ(screen_size(), Size(320, 240));
  g_resizes = 0;
  const struct {
    uint32_t key;
    int16_t w, h;
  } steps[] = {{'2', 332, 249}, {'1', 320, 240}, {'1', 320, 240}, {'3', 320, 240}, {'4', 336, 252}};
  for (const auto& st : steps) {
    key(st.key);
    EXPECT_EQ(screen_size(), Size(st.w, st.h)) << char(st.key);
  }
  // Keys 2, 1 and 4 changed the size. The two presses without effect must not reach the callback,
  // so five keys give three calls.
  EXPECT_EQ(g_resizes, 3);
  // The game's copy follows in line_width and line_count, while its width and height keep the
  // 320x240 design size.
  EXPECT_EQ(screen_copy_.line_width, 336);
  EXPECT_EQ(screen_copy_.line_count, 252);
  EXPECT_EQ(screen_copy_.width, 320);
  EXPECT_EQ(screen_copy_.height, 240);
  // Centred on the mode, and the picture rectangle follows.
  EXPECT_EQ(g_dsp.screen.x, (640 - 336) / 2);
  // The picture is centred, so the left edge is (640 - 336) / 2 = 152.
  EXPECT_EQ(g_dsp.full_rect.left, (640 - 336) / 2);
  EXPECT_EQ(g_dsp.full_rect.right - g_dsp.full_rect.left, 336);
  EXPECT_EQ(g_dsp.full_rect.bottom - g_dsp.full_rect.top, 252);
}

// The refusal covers the whole step. The width does not grow alone, and the rows are not cut to
// the limit, which would break the 4:3 shape.
TEST_F(Display, AnAspectCorrectedSizeOutsideTheRangeIsRefused) {
  c_.full_margin_y = 230;  // rows up to 480 - 230 = 250
  start();
  ASSERT_EQ(jx_dsp_fullscreen_highres(), 1);
  pump();
  command(JX_CMD_DEFAULT_SIZE);
  key('2');
  ASSERT_EQ(screen_size(), Size(332, 249));
  g_resizes = 0;
  key('2');  // 344 wide would need 258 rows
  EXPECT_EQ(screen_size(), Size(332, 249));
  EXPECT_EQ(g_resizes, 0);
}

// A DirectDraw-style desktop: 640x480 at 16 bits, an 8-bit virtual screen.
TEST_F(Display, FullscreenToggleAndLowHighResFallBackToTheDesktop) {
  // The desktop is set before start(), because the probe picks the desktop and start modes from it
  // while the display starts.
  os_screen_set_test_geometry(640, 480, nullptr);
  os_display_test_set_desktop(640, 480, 16);
  start();
  EXPECT_EQ(g_dsp.current_mode, g_dsp.desktop_mode);
  EXPECT_EQ(std::tuple(mode().width, mode().height, int(mode().depth)), std::tuple(640, 480, 16));
  EXPECT_EQ(fullscreen_, 0);

  os_send_message(g_dsp.window, WM_KEYDOWN, VK_F4, 0);
  pump();
  EXPECT_EQ(fullscreen_, 1);
  EXPECT_EQ(g_dsp.fullscreen, 1);
  // The mode is still the 16-bit desktop one; the flag is up because the comparison with the high
  // resolution entry looks at size alone.
  EXPECT_EQ(highres_, 1);

  command(JX_CMD_LOWRES);
  // The depth is now 8, because the low resolution command searches at the depth of the virtual
  // screen, not at that of the desktop.
  EXPECT_EQ(std::tuple(mode().width, mode().height, int(mode().depth)), std::tuple(320, 240, 8));
  EXPECT_EQ(lowres_, 1);
  EXPECT_EQ(highres_, 0);
  EXPECT_EQ(screen_size(), Size(320, 240));

  // Only the 8-bit 640x480 mode is made to fail. The desktop has the same size at 16 bits, so the
  // fallback can still succeed.
  os_display_test_fail_mode(640, 480, 8, OS_DDERR_GENERIC);
  os_msgbox_sink_clear();
  command(JX_CMD_HIGHRES);
  EXPECT_EQ(boxes(), (std::vector<std::string>{"An error occured while switching video mode. Using default video mode."}));
  EXPECT_EQ(g_dsp.current_mode, g_dsp.desktop_mode);
  EXPECT_EQ(g_dsp.fullscreen, 0);
  EXPECT_EQ(fullscreen_, 0);
  // The fallback ran a complete mode set, so the display is ready again despite the failure before
  // it.
  EXPECT_EQ(ready_, 1);

  // All zeros take the forced failure away.
  os_display_test_fail_mode(0, 0, 0, 0);
  // Alt with Return toggles on the release of the key, in contrast to F4, which acts on the press.
  os_send_message(g_dsp.window, WM_SYSKEYUP, VK_RETURN, 0);
  EXPECT_EQ(fullscreen_, 1);
  os_send_message(g_dsp.window, WM_SYSKEYUP, VK_RETURN, 0);
  EXPECT_EQ(fullscreen_, 0);
  EXPECT_EQ(g_dsp.current_mode, g_dsp.windowed_mode);
}

// The timer thread reads the game's flags while the main thread sets modes:
// every write is atomic (a plain store is a data race ThreadSanitizer reports).
struct FlagReader {
  // The pointer is stored before the timer starts and is read without the lock. The tick count and
  // the sum are shared by both threads and are touched under the lock once the timer runs.
  const JX_DISPLAY_CONFIG* config;
  std::mutex lock;
  std::condition_variable ticked;
  int ticks = 0;
  int32_t sum = 0;
};

using DisplayModeThreads = Display;  // the ThreadSanitizer pass runs the *Threads suites

TEST_F(DisplayModeThreads, TheTimerThreadReadsTheGameFlagsWhileModesChange) {
  os_screen_set_test_geometry(640, 480, nullptr);
  os_display_test_set_desktop(640, 480, 16);
  start();
  // Static, because the timer callback is a lambda without captures and must reach the reader by
  // name.
  static FlagReader reader;
  reader.config = &c_;
  reader.ticks = 0;
  uint32_t timer = os_timer_start(
      1,
      [](uint32_t, void*) {
        const JX_DISPLAY_CONFIG* c = reader.config;
        int32_t sum = 0;
        for (int32_t* flag : {c->active, c->display_ready, c->fullscreen, c->lowres, c->highres})
          sum += std::atomic_ref<int32_t>(*flag).load();
        std::lock_guard<std::mutex> g(reader.lock);
        reader.sum += sum;
        reader.ticks++;
        reader.ticked.notify_all();
      },
      nullptr);
  ASSERT_NE(timer, 0u);
  for (int i = 0; i < 6; ++i) {
    // Each round sets a resolution and then toggles with F4, so the flags change several times
    // while the timer keeps reading.
    command(i % 2 ? JX_CMD_LOWRES : JX_CMD_HIGHRES);
    os_send_message(g_dsp.window, WM_KEYDOWN, VK_F4, 0);
    std::unique_lock<std::mutex> g(reader.lock);
    const int seen = reader.ticks;
    // Waiting for a tick newer than the one seen proves that the timer thread ran in this round.
    // The wait gives up the lock meanwhile, which the callback needs in order to count.
    ASSERT_TRUE(reader.ticked.wait_for(g, jx_test::kWaitDeadline, [&] { return reader.ticks > seen; }));
  }
  // The timer stops before the fixture goes away, since its callback reads flags through c_.
  os_timer_stop(timer);
  EXPECT_EQ(ready_, 1);
}

TEST_F(Display, HardwareOpenGlRefusesTheToggles) {
  start();
  jx_dsp_force_hardware_gl(1);
  const int16_t before = g_dsp.current_mode;
  EXPECT_EQ(jx_dsp_fullscreen_toggle(), 0);
  // The low resolution command answers 1 even when refused, unlike the toggle. The unchanged mode
  // index below is what shows the refusal.
  EXPECT_EQ(jx_dsp_fullscreen_lowres(), 1);
  EXPECT_EQ(g_dsp.current_mode, before);
  EXPECT_EQ(g_dsp.fullscreen, 0);
  // A result of 1 means the key was consumed, so F10 does not open the window menu.
  EXPECT_EQ(os_send_message(g_dsp.window, WM_SYSKEYDOWN, VK_F10, 0), 1);
  EXPECT_FALSE(os_menu_is_open(g_dsp.window));
}

TEST_F(Display, FirstStartWritesFullscreenWhileRunningAndTheRealStateAtExit) {
  start();
  ASSERT_FALSE(jx_test::file_exists("settings.ini.bak"));
  // The file is read while the display runs and again after the deinit, because the two states
  // differ: 1 in between, and the real windowed state at the end.
  const std::string running = jx_test::read_file("settings.ini");
  EXPECT_NE(running.find("Fullscreen=1"), std::string::npos);
  jx_dsp_deinit();
  // The display has been ended by hand, so TearDown must not do it again.
  inited_ = false;
  const std::string after = jx_test::read_file("settings.ini");
  EXPECT_NE(after.find("Fullscreen=0"), std::string::npos);
  EXPECT_NE(after.find("Resolution=1024x768x32"), std::string::npos);
}

// Three slots with the second left out. File numbers start at 1 and slots at 0, so German, number
// 03, is slots[2]. Its section has no Fullscreen or Window text on purpose.
const char* kTwoLanguages =
    "[Languages]\r\nNumLanguages=3\r\nMultiLanguages=1\r\nDefault=1\r\n"
    "Included_01=1\r\nLanguage_01=English\r\nIncluded_02=0\r\nIncluded_03=1\r\nLanguage_03=German\r\n"
    "[English]\r\nName=English\r\nAbbreviation=EN\r\nFullscreen=Fullscreen\r\nWindow=Window\r\nNumber=1\r\n"
    "[German]\r\nName=Deutsch\r\nAbbreviation=DE\r\nNumber=2\r\nCharacters=2\r\n";

TEST_F(Display, LanguageTwoLoadsTheMenuOfLanguageId2050AndCallsBackOnce) {
  jx_test::write_file("settings.ini", "[Application]\r\nLanguage=2\r\n");
  languages(kTwoLanguages);
  ASSERT_NE(languages_, nullptr);
  EXPECT_EQ(languages_->count, 3);
  // The saved language 2 beats Default=1. This 2 is a slot index, which for German happens to
  // equal its Number.
  EXPECT_EQ(languages_->current, 2);
  EXPECT_EQ(languages_->slots[1], nullptr);
  EXPECT_STREQ(languages_->slots[2]->fullscreen, "");  // missing texts read as empty
  EXPECT_EQ(languages_->slots[2]->characters, 2);
  start();
  // Building the first menu counts as one language call; the checks further down count from here.
  EXPECT_EQ(g_language_calls, 1);
  char text[64];
  os_menu_text(os_get_menu(g_dsp.window), 0, OS_MF_BYPOSITION, text, sizeof text);
  EXPECT_STREQ(text, "Game 2");

  // The Language submenu: ids 50300 + slot, the current one checked.
  OS_MENU* lang = os_menu_submenu(os_menu_submenu(os_get_menu(g_dsp.window), 0), 0);
  // The empty slot gets no item, so three slots make two entries. The ids still carry the slot
  // number, which makes German 50302 at position 1.
  ASSERT_EQ(os_menu_count(lang), 2);
  EXPECT_EQ(os_menu_id(lang, 0), JX_CMD_LANGUAGE + 0);
  EXPECT_EQ(os_menu_id(lang, 1), JX_CMD_LANGUAGE + 2);
  EXPECT_EQ(os_menu_state(lang, 1, OS_MF_BYPOSITION) & OS_MF_CHECKED, int(OS_MF_CHECKED));
  EXPECT_EQ(os_menu_state(lang, 0, OS_MF_BYPOSITION) & OS_MF_CHECKED, 0);

  command(JX_CMD_LANGUAGE + 2);  // the current language: nothing
  EXPECT_EQ(g_language_calls, 1);
  command(JX_CMD_LANGUAGE + 0);
  // A real change reloads the menu as well as calling back, so the title is read from the window's
  // menu again below.
  EXPECT_EQ(g_language_calls, 2);
  os_menu_text(os_get_menu(g_dsp.window), 0, OS_MF_BYPOSITION, text, sizeof text);
  EXPECT_STREQ(text, "Game 1");
  os_menu_text(os_get_menu(g_dsp.window), JX_CMD_FULLSCREEN, OS_MF_BYCOMMAND, text, sizeof text);
  EXPECT_STREQ(text, "Fullscreen\tF4");
}

// In the first two rows Default names no loaded language, 3 being past the end and 0 below the
// first number, and slot 1 is expected as the only one filled. Without a Default the current slot
// is 0 even though it is empty. The first row also covers the key NbLanguages.
TEST_F(Display, LanguageListEdgeCases) {
  struct Case {
    const char* text;
    int count, current, multi;
  } cases[] = {
      {"[Languages]\r\nNbLanguages=2\r\nDefault=3\r\nIncluded_02=1\r\nLanguage_02=B\r\n[B]\r\nNumber=4\r\n", 2, 1, 0},
      {"[Languages]\r\nNumLanguages=2\r\nDefault=0\r\nIncluded_02=1\r\nLanguage_02=B\r\n[B]\r\nNumber=4\r\n", 2, 1, 0},
      {"[Languages]\r\nNumLanguages=2\r\nIncluded_02=1\r\nLanguage_02=B\r\n[B]\r\nNumber=4\r\n", 2, 0, 0},
      {"[Languages]\r\nNumLanguages=5000\r\nMultiLanguages=1\r\n", 99, 0, 1},
      {"[Languages]\r\nNumLanguages=-3\r\n", 0, 0, 0},
  };
  for (const Case& c : cases) {
    jx_test::write_file("L.INI", c.text);
    JX_LANGUAGES* l = jx_dsp_language_list_load("L.INI");
    ASSERT_NE(l, nullptr) << c.text;
    // The counts are clamped: 5000 becomes 99, the JX_LANG_MAX_SLOTS limit, and -3 becomes 0. Both
    // still give a list rather than null.
    EXPECT_EQ(std::tuple(l->count, l->current, l->multi), std::tuple(c.count, c.current, c.multi)) << c.text;
    jx_dsp_language_list_free(l);
  }
  // Without a language count there is no list at all, just as for a missing file; MultiLanguages
  // alone is not enough.
  jx_test::write_file("L.INI", "[Languages]\r\nMultiLanguages=1\r\n");
  EXPECT_EQ(jx_dsp_language_list_load("L.INI"), nullptr);
  EXPECT_EQ(jx_dsp_language_list_load("MISSING.INI"), nullptr);
  // The sink is emptied so that the comparison below sees the messages of this load and no earlier
  // ones.
  os_msgbox_sink_clear();
  jx_test::write_file("L.INI", "[Languages]\r\nNumLanguages=1\r\nIncluded_01=1\r\n");
  JX_LANGUAGES* l = jx_dsp_language_list_load("L.INI");
  ASSERT_NE(l, nullptr);
  // An included language without a name leaves its slot empty and shows a box, yet the list itself
  // is still returned.
  EXPECT_EQ(l->slots[0], nullptr);
  EXPECT_EQ(boxes(), (std::vector<std::string>{"Sorry, I can't find language Language_01 in L.INI"}));
  jx_dsp_language_list_free(l);
}

TEST_F(Display, ResolutionSubmenuIsBuiltWithItsIdsAndStates) {
  languages(kTwoLanguages);
  start();
  OS_MENU* res = os_menu_submenu(display_menu(), 7);
  ASSERT_EQ(os_menu_count(res), 4);  // the current 1024x768 has an entry: no "(Default)"
  // The ids follow the resolution list, so JX_CMD_RESOLUTION + 1 is the entry 640x480.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(os_menu_id(res, i), JX_CMD_RESOLUTION + i);
  char text[32];
  os_menu_text(res, 1, OS_MF_BYPOSITION, text, sizeof text);
  EXPECT_STREQ(text, "640x480");
  // Windowed, 320x240 is greyed although the mode exists; 1024x768 is checked.
  EXPECT_TRUE(os_menu_state(res, 0, OS_MF_BYPOSITION) & OS_MF_GRAYED);
  EXPECT_FALSE(os_menu_state(res, 1, OS_MF_BYPOSITION) & OS_MF_GRAYED);
  EXPECT_TRUE(os_menu_state(res, 3, OS_MF_BYPOSITION) & OS_MF_CHECKED);
  os_menu_text(display_menu(), JX_CMD_FULLSCREEN, OS_MF_BYCOMMAND, text, sizeof text);
  EXPECT_STREQ(text, "Fullscreen\tF4");

  // Fullscreen at 320x240: the entry is enabled and checked.
  command(JX_CMD_LOWRES);
  // The submenu is fetched again after the switch instead of trusting the old pointer, since the
  // menu may have been rebuilt.
  res = os_menu_submenu(display_menu(), 7);
  EXPECT_FALSE(os_menu_state(res, 0, OS_MF_BYPOSITION) & OS_MF_GRAYED);
  EXPECT_TRUE(os_menu_state(res, 0, OS_MF_BYPOSITION) & OS_MF_CHECKED);
  os_menu_text(display_menu(), JX_CMD_FULLSCREEN, OS_MF_BYCOMMAND, text, sizeof text);
  // The item names the state it leads to: "Window" while fullscreen, "Fullscreen" while windowed.
  EXPECT_STREQ(text, "Window\tF4");

  // A current size without an entry ends the submenu with the checked "(Default)" item.
  g_resolutions[3].width = 0;
  command(JX_CMD_RESOLUTION + 1);
  // The windowed desktop state is written by hand and the menu is loaded directly. No mode is set,
  // because just the building of the menu is under test.
  g_dsp.fullscreen = 0;
  g_dsp.current_mode = g_dsp.desktop_mode;
  jx_dsp_menu_load(&c_);
  // Restored before the first assertion, which could leave the test early and hand a shortened
  // table to later tests.
  g_resolutions[3].width = 1024;
  res = os_menu_submenu(display_menu(), 7);
  // Three sizes remain, followed by the separator at position 3 and the default item at position
  // 4.
  ASSERT_EQ(os_menu_count(res), 5);
  EXPECT_EQ(os_menu_state(res, 3, OS_MF_BYPOSITION) & OS_MF_SEPARATOR, int(OS_MF_SEPARATOR));
  EXPECT_EQ(os_menu_id(res, 4), JX_CMD_CURRENT_SIZE);
  os_menu_text(res, 4, OS_MF_BYPOSITION, text, sizeof text);
  EXPECT_STREQ(text, "1024x768 (Default)");
  EXPECT_TRUE(os_menu_state(res, 4, OS_MF_BYPOSITION) & OS_MF_CHECKED);
}

// MultiLanguages is on, so it is the single slot that removes the submenu. What remains of the
// Game menu is the Quit item with id 40000.
TEST_F(Display, SingleLanguageListsLoseTheLanguageSubmenu) {
  languages("[Languages]\r\nNumLanguages=1\r\nMultiLanguages=1\r\nIncluded_01=1\r\nLanguage_01=E\r\n[E]\r\nNumber=1\r\n");
  start();
  OS_MENU* game = os_menu_submenu(os_get_menu(g_dsp.window), 0);
  ASSERT_EQ(os_menu_count(game), 1);
  EXPECT_EQ(os_menu_id(game, 0), 40000);
}

TEST_F(Display, DisplayMenuCommandsAct) {
  languages(kTwoLanguages);
  start();
  // Fullscreen goes to the high-res entry at the virtual depth (High Colors on).
  command(JX_CMD_FULLSCREEN);
  EXPECT_EQ(fullscreen_, 1);
  EXPECT_EQ(std::tuple(mode().width, mode().height, int(mode().depth)), std::tuple(640, 480, 8));
  // Entry 2 of the list is 800x600; the mode keeps the depth of the virtual screen while High
  // Colors is on.
  command(JX_CMD_RESOLUTION + 2);
  EXPECT_EQ(std::tuple(mode().width, mode().height, int(mode().depth)), std::tuple(800, 600, 8));
  EXPECT_TRUE(os_menu_state(display_menu(), JX_CMD_HIGH_COLORS, 0) & OS_MF_CHECKED);
  command(JX_CMD_HIGH_COLORS);  // off: the desktop's depth
  EXPECT_EQ(mode().depth, 32);
  EXPECT_EQ(g_dsp.high_colors, 0);
  EXPECT_FALSE(os_menu_state(display_menu(), JX_CMD_HIGH_COLORS, 0) & OS_MF_CHECKED);
  command(JX_CMD_HIGH_COLORS);  // on again: the virtual depth
  EXPECT_EQ(mode().depth, 8);
  EXPECT_EQ(g_dsp.high_colors, 1);
  key('4');
  // The expected value is left open here, since the point is just that the size differs from the
  // design before Default Size restores it.
  EXPECT_NE(g_dsp.screen.line_count, 240);
  command(JX_CMD_DEFAULT_SIZE);
  EXPECT_EQ(screen_size(), Size(320, 240));
  command(JX_CMD_HIGHRES);
  EXPECT_EQ(highres_, 1);
  // The high resolution command also resizes the virtual screen to the mode, so the 320x240 set
  // two steps earlier is gone.
  EXPECT_EQ(screen_size(), Size(640, 480));
  command(JX_CMD_FULLSCREEN);
  EXPECT_EQ(fullscreen_, 0);
  // Windowed, Default Size gives the window a design-sized client area.
  os_set_window_pos(g_dsp.window, 10, 10, 700, 560, SWP_NOZORDER);
  // The size messages have to be handled first, or the old window size could arrive after the
  // command.
  pump();
  command(JX_CMD_DEFAULT_SIZE);
  OS_RECT client{};
  os_get_client_rect(g_dsp.window, &client);
  // The client area is measured, not the window, so frame and menu do not enter into the numbers.
  EXPECT_EQ(std::pair(client.right, client.bottom), std::pair(320, 240));
}

TEST_F(Display, MenuEntryFromASmallFullscreenModeMovesToTheDesktopSizeOnce) {
  start();
  command(JX_CMD_LOWRES);
  ASSERT_EQ(mode().width, 320);
  // Sent by hand in place of opening the menu; pump() then runs the messages the step posts to
  // itself.
  os_send_message(g_dsp.window, WM_ENTERMENULOOP, 0, 0);
  pump();
  EXPECT_EQ(std::pair(mode().width, mode().height), std::pair(1024, 768));
  EXPECT_EQ(g_dsp.redraw_pending, 0);
  EXPECT_NE(os_get_menu(g_dsp.window), nullptr);

  // A desktop that is itself small: the step switches once and stops.
  TearDown();
  SetUp();
  os_screen_set_test_geometry(320, 240, nullptr);
  os_display_test_set_desktop(320, 240, 32);
  // The minimum size is lifted, because jx_dsp_mode_switch would otherwise refuse a 320x240
  // desktop mode and the step could not switch at all.
  c_.min_width = c_.min_height = 0;
  start();
  command(JX_CMD_LOWRES);
  ASSERT_EQ(g_dsp.fullscreen, 1);
  os_send_message(g_dsp.window, WM_ENTERMENULOOP, 0, 0);
  OS_MSG msg;
  // The queue is read without dispatching. A reposted WM_ENTERMENULOOP is counted rather than run,
  // so an endless chain shows as a count above 0 and not as a hang.
  int reposted = 0;
  while (os_peek_message(&msg, nullptr, PM_REMOVE)) reposted += msg.message == WM_ENTERMENULOOP;
  EXPECT_EQ(reposted, 0);
}

// OpenGL on Mesa: the renderer counts as software, so boxes show and the
// menu opens on Alt; the display-settings change drives the mode.
TEST_F(Display, OpenGlOnMesaIsSoftwareAndTheMenuOpensOnAlt) {
  languages(kTwoLanguages);
  // Must be set before start(), since the mode set chooses between surfaces and display settings
  // by this flag.
  s_.opengl = 1;
  start();
  ASSERT_EQ(g_dsp.opengl_active, 1);
  EXPECT_EQ(g_dsp.hardware_gl, 0);
  EXPECT_EQ(jx_dsp_gl_hardware(), 0);
  EXPECT_EQ(mode_copy_.flags & JX_MODE_HARDWARE_GL, 0);
  EXPECT_EQ(jx_dsp_clear(), 1);  // nothing to copy under OpenGL
  os_msgbox_sink_clear();
  jx_dsp_message_box("shown", nullptr, 0);
  EXPECT_EQ(boxes(), (std::vector<std::string>{"shown"}));

  // Besides opening the menu, this checks the pairing of the active flag: it goes down when the
  // menu loop starts and must come back when the loop ends without a choice.
  alt();
  EXPECT_TRUE(os_menu_is_open(g_dsp.window));
  EXPECT_EQ(active_, 0);  // the menu loop makes the game inactive
  os_send_message(g_dsp.window, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(os_menu_is_open(g_dsp.window));
  EXPECT_EQ(active_, 1);  // and leaving it, by Escape too, active again

  // Fullscreen under OpenGL takes the menu off the window and keeps it.
  command(JX_CMD_FULLSCREEN);
  EXPECT_EQ(fullscreen_, 1);
  EXPECT_EQ(os_get_menu(g_dsp.window), nullptr);
  EXPECT_NE(g_dsp.remembered_menu, nullptr);
  // Depth 0 is given because the OpenGL path changes the display by width and height alone.
  os_display_test_fail_mode(800, 600, 0, OS_DISP_CHANGE_BADMODE);
  os_msgbox_sink_clear();
  command(JX_CMD_RESOLUTION + 2);
  // Two boxes are expected in this order: the reason from the settings change, then the notice
  // from jx_dsp_mode_switch once the desktop mode has been set.
  EXPECT_EQ(boxes(), (std::vector<std::string>{"The graphics mode is not supported.",
                                                "An error occured while switching video mode. Using default video mode."}));
  EXPECT_EQ(os_msgbox_sink_log()[0].caption, "ChangeDisplaySettings Failed");
  EXPECT_EQ(g_dsp.current_mode, g_dsp.desktop_mode);

  // The hook that forces the hardware branch: no boxes, no toggles.
  jx_dsp_force_hardware_gl(1);
  os_msgbox_sink_clear();
  jx_dsp_message_box("logged only", nullptr, 0);
  // With hardware rendering forced, the message is not shown in a box, so the sink stays empty.
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(jx_dsp_fullscreen_toggle(), 0);
}

TEST_F(Display, AFullscreenStartWarmsUpAndTakesTheMenuOff) {
  jx_test::write_file("settings.ini", "[Display]\r\nFullscreen=1\r\nResolution=320x240x8\r\n");
  start();
  EXPECT_EQ(fullscreen_, 1);
  // The saved resolution is found in the mode table by its exact size and depth, so the display
  // starts there and not in the desktop mode.
  EXPECT_EQ(std::tuple(mode().width, mode().height, int(mode().depth)), std::tuple(320, 240, 8));
  EXPECT_EQ(lowres_, 1);
  EXPECT_EQ(os_get_menu(g_dsp.window), nullptr);
  EXPECT_NE(g_dsp.remembered_menu, nullptr);
  // F4 leaves fullscreen and puts the menu back.
  key(VK_F4);
  EXPECT_EQ(fullscreen_, 0);
  // The same menu object returns to the window, so its checks and greyed items need not be built
  // anew.
  EXPECT_EQ(os_get_menu(g_dsp.window), g_dsp.remembered_menu);
}

TEST_F(Display, ALostPrimaryIsRestoredByTheWindowedPresent) {
  start();
  memset(g_dsp.screen.pixels, 3, size_t(g_dsp.screen.line_width) * g_dsp.screen.line_count);
  os_surface_test_lose(g_dsp.primary);
  // The present that meets the lost surface restores it and reports success without copying the
  // picture. That is why a second present follows at the end.
  EXPECT_EQ(jx_dsp_present(), 1);
  EXPECT_FALSE(os_surface_is_lost(g_dsp.primary));
  EXPECT_EQ(jx_dsp_present(), 1);
}

TEST_F(Display, TheWindowMenuDrivesTheDisplayFromTheKeyboard) {
  languages(kTwoLanguages);
  start();
  alt();
  ASSERT_TRUE(os_menu_is_open(g_dsp.window));
  EXPECT_EQ(active_, 0);
  // Display > Fullscreen: the third item of the second menu.
  for (uint32_t vk : {VK_RIGHT, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}) os_send_message(g_dsp.window, WM_KEYDOWN, vk, 0);
  EXPECT_FALSE(os_menu_is_open(g_dsp.window));
  // The choice arrives as a posted command after the menu has closed, so the fullscreen flag can
  // be tested only after pump().
  pump();
  EXPECT_EQ(fullscreen_, 1);
  EXPECT_EQ(active_, 1);
}

TEST_F(Display, CardIdentificationByRendererName) {
  // The renderer string of the system decides: Mesa is neither card.
  start();
  // Called directly, since the start without OpenGL does not activate a device. The id and the
  // memory are cleared before the name search, so a renderer outside the table leaves both at 0.
  jx_dsp_card_identify();
  EXPECT_EQ(mode_copy_.card_id, 0);
  EXPECT_EQ(mode_copy_.texture_memory, 0);
}

}  // namespace
