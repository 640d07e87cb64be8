// The game's window as a player sees it, menu bar included: the bar has rows
// of its own above the picture, and the picture below it is the virtual
// screen at its full size, at 640 x 480 and at 320 x 200.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "games/common/jx_frame.h"
#include "games/jxzardek/zardek.h"
#include "games/jxzardek/zardek_rules.h"
#include "games/twshell/tws_local.h"
#include "games/twshell/tws_test_util.h"
#include "os/os_menu.h"
#include "os/os_test.h"
#include "os/os_window.h"
#include "platform/dsp/jx_dsp.h"
#include "tests/jx_golden.h"
#include "tests/jx_test_util.h"
#include "tileworld/tw_back.h"
#include "tools/mkdata/mk_zardek.h"

namespace {

namespace h = jx_harness;


// The window and the virtual screen as the pass before the capture tick left them.
struct Shot {
  uint32_t tick = 0;
  bool taken = false;
  std::vector<uint32_t> window;
  int width = 0, height = 0, bar = 0;
  tws_test::Screen screen;
} g_shot;

twshell::Game g_game;

void frame() {
  if (!g_shot.taken && jxframe::ticks_run() >= g_shot.tick) {
    g_shot.window = os_display_test_frame(&g_shot.width, &g_shot.height);
    g_shot.bar = os_menu_bar_height(jx_dsp_window());
    g_shot.screen = tws_test::capture_screen();
    g_shot.taken = true;
  }
  zardek::draw_frame();
}

struct Size {
  int width, height;
  const char* golden;
};

class ZardekWindow : public testing::TestWithParam<Size> {};

// The title menu over the attract demo (Space at 500 ms opens it).
TEST_P(ZardekWindow, TheBarStandsAboveTheWholePicture) {
  if (!jx_test::need(jx_test::run("fc-list | grep -q DejaVuSans.ttf") == 0, "DejaVu Sans")) return;
  const Size& s = GetParam();
  std::string error;
  ASSERT_TRUE(mk::write_set_packed(mk::zardek_set(), "game", &error)) << error;
  jx_test::write_file("game/JXZARDEK.INI", mk::crlf({"[Display]", "Fullscreen=0",
                                                      "WindowPosition=64,48," + std::to_string(s.width) + "," +
                                                          std::to_string(s.height)}));
  g_shot = Shot{};
  g_shot.tick = 120;
  g_game = zardek::game();
  g_game.draw_frame = frame;
  zardek::install_resources();
  const h::Result r = tws_test::run_game(g_game, h::Script().press(500, h::KEY_SPACE), "game", 1500);
  EXPECT_TRUE(r.boxes.empty()) << h::box_texts(r).front();
  ASSERT_TRUE(g_shot.taken);
  const int bar = g_shot.bar;
  ASSERT_GT(bar, 10);
  // The window: the client area's width, taller by the bar.
  EXPECT_EQ(g_shot.width, s.width);
  EXPECT_EQ(g_shot.height, s.height + bar);
  // Below the bar, row for row, the virtual screen in its palette: nothing
  // of the picture is covered.
  const tws_test::Screen& v = g_shot.screen;
  ASSERT_EQ(std::pair(v.width, v.height), std::pair(s.width, s.height));
  int differ = 0;
  for (int y = 0; y < v.height; ++y)
    for (int x = 0; x < v.width; ++x) {
      const uint8_t* c = v.palette[v.pixels[size_t(y * v.width + x)]];
      const uint32_t want = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
      differ += g_shot.window[size_t((y + bar) * g_shot.width + x)] != want;
    }
  EXPECT_EQ(differ, 0);
  EXPECT_TRUE(jx_golden::match_rgb(s.golden, g_shot.window, g_shot.width, g_shot.height, 3));
}

// ---- The wait message of a level change ----

using tws_test::differing;
using tws_test::presented;

// g_game on the sample set in `folder` at 320 x 200, 12 s of the attract
// sequence without a key.
void run_attract(const std::string& folder) {
  std::string error;
  ASSERT_TRUE(mk::write_set_packed(mk::zardek_set(), folder, &error)) << error;
  jx_test::write_file(folder + "/JXZARDEK.INI",
                      mk::crlf({"[Display]", "Fullscreen=0", "WindowPosition=64,48,320,200"}));
  zardek::install_resources();
  const h::Result r = tws_test::run_game(g_game, h::Script(), folder, 12000);
  EXPECT_TRUE(r.boxes.empty()) << h::box_texts(r).front();
}

struct Wait {
  bool taken = false;
  tws_test::Presented before, wait, view;
  int views = 0;
} g_wait;

// The attract demo's end: the level view's load unloads the demo's level.
void unload_level_files() {
  const bool demo_end = !g_wait.taken && zardek::demo.playback && !twshell::tws.level_view;
  if (demo_end) g_wait.before = presented();
  zardek::unload_level_files();
  if (!demo_end) return;
  g_wait.wait = presented();
  g_wait.taken = true;
}

// The view's first picture, as the pass that drew it presented it.
void draw_level_view() {
  if (++g_wait.views == 2) g_wait.view = presented();
  zardek::draw_level_view();
}

// The demo's last picture carries the credits and "PRESS A KEY TO PLAY";
// "PLEASE WAIT" stands over the world alone, and the level view that
// follows shows its own background, not the wait picture frozen.
TEST(ZardekWait, TheWaitMessageStandsOverTheWorldShownAndTheViewShowsItsBackground) {
  g_wait = Wait{};
  g_game = zardek::game();
  g_game.unload_level_files = unload_level_files;
  g_game.draw_level_view = draw_level_view;
  ASSERT_NO_FATAL_FAILURE(run_attract("wait"));
  ASSERT_TRUE(g_wait.taken);
  ASSERT_GE(g_wait.views, 2);
  ASSERT_EQ(std::pair(g_wait.wait.width, g_wait.wait.height), std::pair(320, 200));
  EXPECT_GT(differing(g_wait.before, g_wait.wait), 0);
  EXPECT_TRUE(jx_golden::match_rgb("jxzardek/wait_over_world.tga", g_wait.wait.pixels, 320, 200, 0));
  EXPECT_GT(differing(g_wait.wait, g_wait.view), 320 * 200 / 2);
  EXPECT_TRUE(jx_golden::match_rgb("jxzardek/level_view.tga", g_wait.view.pixels, 320, 200, 0));
}

// ---- A game started from the level view ----

struct FromView {
  int views = 0, level1_pictures = 0;
  bool started = false;
  int32_t background_present = -1;  // at level 1's first drawn picture
  tws_test::Screen level1;           // its 150th, the entry flight ended
} g_from_view;

// Keys handed straight to the key map while the view shows: any key opens
// the title menu, Enter (after the menu's key delay) starts a game.
void view_keys() {
  uint8_t* k = jxframe::key_map();
  if (!k) return;
  ++g_from_view.views;
  if (g_from_view.views == 10) k[OS_SCAN_A] = 1;
  if (g_from_view.views == 80) k[OS_SCAN_ENTER] = 1;
}

void draw_view_and_keys() {
  view_keys();
  zardek::draw_level_view();
}

void frame_of_level1() {
  zardek::draw_frame();
  FromView& v = g_from_view;
  if (v.views < 80 || zardek::demo.playback) return;
  if (!v.started) v.background_present = tw_background.present;
  v.started = true;
  if (++v.level1_pictures == 150) v.level1 = tws_test::capture_screen();
}

// The view's background stays for the level the new game starts (the
// background-kept flag), so level 1's first picture has its background.
TEST(ZardekWait, AGameStartedFromTheLevelViewKeepsItsBackground) {
  g_from_view = FromView{};
  g_game = zardek::game();
  g_game.draw_level_view = draw_view_and_keys;
  g_game.draw_frame = frame_of_level1;
  ASSERT_NO_FATAL_FAILURE(run_attract("view"));
  ASSERT_TRUE(g_from_view.started);
  EXPECT_EQ(g_from_view.background_present, 1);
  ASSERT_GE(g_from_view.level1_pictures, 150);
  EXPECT_TRUE(tws_test::match_screen("jxzardek/level1_from_view.pcx", g_from_view.level1));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ZardekWindow,
                         testing::Values(Size{640, 480, "jxzardek/window_640x480.tga"},
                                         Size{320, 200, "jxzardek/window_320x200.tga"}),
                         [](const testing::TestParamInfo<Size>& i) {
                           return std::to_string(i.param.width) + "x" + std::to_string(i.param.height);
                         });

}  // namespace
