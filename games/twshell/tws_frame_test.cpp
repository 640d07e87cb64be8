// The frame run whole, in-process, with the test game: window keys, the loop's
// keys and ticks, the commands, movies, resizes (golden frames) and the
// language callback.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "games/twshell/tws_test_util.h"
#include "os/os_test.h"
#include "platform/bit/jx_bit_fill.h"
#include "platform/dsp/jx_dsp_modes.h"
#include "platform/input/jx_play.h"
#include "tests/jx_test_util.h"
#include "tileworld/tw_back.h"
#include "tileworld/tw_render.h"
#include "tileworld/tw_world.h"
#include "tools/mkdata/mk_flic.h"
#include "tools/mkdata/mk_tileworld.h"
#include "tools/mkdata/mk_zardek.h"

namespace {

using jx_harness::Script;
using tws_test::seen;
using twshell::tws;
namespace h = jx_harness;

// The frame's own behaviour, outside the attract sequence: one recorded demo
// in the list, and every frame leaves playback.
class Frame : public testing::Test {
 protected:
  void SetUp() override {
    tws_test::demo_list = "#LEVEL\\LEVEL01.DEM\r\n";
    tws_test::outside_demos = true;
  }
  void TearDown() override {
    tws_test::demo_list.clear();
    tws_test::outside_demos = false;
    seen.on_init = nullptr;
    seen.on_frame = nullptr;
    seen.on_tick = nullptr;
    seen.on_setup = nullptr;
    seen.on_shutdown = nullptr;
    tw_shading.smoothing = 0;
  }
  // The entries (arrows apart) the ticks of [from, to) saw set.
  static std::set<int> keys_between(uint32_t from, uint32_t to) {
    std::set<int> out;
    for (const auto& t : seen.ticks)
      if (t.at >= from && t.at < to)
        for (int k : tws_test::keys_at(t)) out.insert(k);
    return out;
  }
  static uint32_t first_pass_frame_after(uint32_t at) {
    for (const auto& f : seen.frames)
      if (f.in_pass && f.at >= at) return f.at;
    return 0;
  }
};

TEST_F(Frame, WindowKeysSetTheirEntries) {
  // Buttons unbound: only the window procedure sets entries here.
  seen.on_setup = [](JX_PLAYER* p) { jx_play_setup(p, 1, -1, -1, -1, -1, 0, 0, 0, 0); };
  seen.on_tick = [] {
    const uint32_t now = os_script_now();
    twshell::tws.demo_playback = now >= 780 && now < 830;
  };
  const struct {
    uint32_t at;
    std::vector<int> scans;  // pressed together
    std::set<int> entries;
  } kCases[] = {
      {100, {h::KEY_TAB}, {15}},
      {150, {h::KEY_ESCAPE}, {}},  // the flow takes it: the title menu opens
      {200, {h::KEY_P}, {25}},
      {250, {h::KEY_F7}, {74}},
      {300, {h::KEY_F8}, {78}},
      {350, {h::KEY_S}, {31}},
      {400, {h::KEY_F6}, {64}},
      {450, {h::KEY_PAGE_UP}, {73}},
      {500, {h::KEY_PAGE_DOWN}, {81}},
      {550, {12}, {12}},               // - on the main keyboard
      {600, {13}, {13}},               // =
      {650, {74}, {74}},               // keypad -
      {700, {78}, {78}},               // keypad +
      {750, {h::KEY_ENTER}, {}},       // Enter outside demo playback
      {800, {h::KEY_ENTER}, {28, 30}},  // in playback (any key held also sets 30 there)
      {850, {h::KEY_CTRL, h::KEY_SHIFT, h::KEY_L}, {63}},
      {900, {h::KEY_L}, {}},
      {950, {h::KEY_CTRL, h::KEY_SHIFT, h::KEY_A}, {}},
      {1000, {h::KEY_CTRL, h::KEY_SHIFT, h::KEY_I}, {}},
      {1050, {h::KEY_A}, {}},
  };
  Script s;
  for (const auto& c : kCases)
    for (size_t i = 0; i < c.scans.size(); ++i) s.press(c.at + uint32_t(5 * i), c.scans[i], 30 - uint32_t(5 * i));
  s.command(1100, 40005);
  const h::Result r = tws_test::run(s);
  EXPECT_EQ(r.exit_code, 0);
  for (const auto& c : kCases) EXPECT_EQ(keys_between(c.at, c.at + 45), c.entries) << "keys at " << c.at;
  EXPECT_EQ(tw_shading.smoothing, 1);  // Ctrl+Shift+A toggled the edge smoothing
  EXPECT_EQ(seen.invulnerable, 1);     // Ctrl+Shift+I the invulnerability
  EXPECT_EQ(seen.shutdowns, 1);
}

TEST_F(Frame, HeldArrowsAndButtonsComeFromThePlayersControls) {
  Script s;
  s.key(100, h::KEY_LEFT, true).key(150, h::KEY_LEFT, false);
  s.press(300, h::KEY_SPACE);   // button 3: fire
  s.press(400, h::KEY_ENTER);   // button 4: Enter, outside playback too
  s.press(500, h::KEY_LEFT).press(500, h::KEY_RIGHT);  // left wins
  s.command(700, 40005);
  const h::Result r = tws_test::run(s);
  ASSERT_EQ(r.exit_code, 0);
  // One tick a pass: the pass writes 4 x 1 + 12, each tick takes 4 off;
  // released, the entry fades to 0.
  std::vector<int> left;
  for (const auto& t : seen.ticks)
    if (t.at > 100 && t.at <= 250) left.push_back(t.keys[75]);
  const auto last_held = std::find_if(left.rbegin(), left.rend(), [](int v) { return v == 16; });
  ASSERT_NE(last_held, left.rend());
  EXPECT_TRUE(std::all_of(left.begin(), last_held.base(), [](int v) { return v == 16; }));
  ASSERT_GE(left.end() - last_held.base(), 4);
  EXPECT_EQ(std::vector<int>(last_held.base(), last_held.base() + 4), (std::vector<int>{12, 8, 4, 0}));
  EXPECT_EQ(keys_between(300, 390), (std::set<int>{57}));
  EXPECT_EQ(keys_between(400, 490), (std::set<int>{28}));
  int right = 0;
  for (const auto& t : seen.ticks) right += (t.at >= 500 && t.at < 600 && t.keys[77]) ? 1 : 0;
  EXPECT_EQ(right, 0);
}

TEST_F(Frame, APassRunsAtMostTwentyPendingTicks) {
  static size_t frame_with_35 = 0;
  frame_with_35 = 0;
  seen.on_frame = [] {
    if (seen.frames.size() == 5) {
      twshell::tws.pending_ticks = 35;
      frame_with_35 = seen.ticks.size();
    }
  };
  const h::Result r = tws_test::run(Script().command(300, 40005));
  ASSERT_EQ(r.exit_code, 0);
  const uint32_t at = seen.frames[4].at;
  int in_that_pass = 0;
  for (size_t i = frame_with_35; i < seen.ticks.size() && seen.ticks[i].at == at; ++i) in_that_pass++;
  EXPECT_EQ(in_that_pass, 20);
  // The counter ended at 0: the next pass runs only the tick the timer added.
  EXPECT_EQ(seen.frames[5].at, at + 10);
  EXPECT_EQ(seen.ticks[frame_with_35 + 20].at, at + 10);
  // Every tick is in the trace, numbered.
  ASSERT_EQ(r.trace.size(), seen.ticks.size());
  EXPECT_EQ(r.trace.front().substr(0, 2), "1 ");
}

TEST_F(Frame, TheFourCommands) {
  static std::vector<std::string> opened;
  opened.clear();
  os_shell_open_set_hook([](const char* path) {
    opened.push_back(path);
    return 1;
  });
  Script s;
  s.command(100, 40004).command(200, 41002).command(300, 41001).command(400, 40005);
  const h::Result r = tws_test::run(s);
  os_shell_open_set_hook(nullptr);
  EXPECT_EQ(r.exit_code, 0);
  // Back to Game posts a click; Exit posts the close that ends the run.
  const auto& m = seen.window_messages;
  const auto back = std::find(m.begin(), m.end(), uint32_t(WM_COMMAND));
  ASSERT_NE(back, m.end());
  EXPECT_NE(std::find(back, m.end(), uint32_t(WM_LBUTTONDOWN)), m.end());
  EXPECT_EQ(std::count(m.begin(), m.end(), uint32_t(WM_CLOSE)), 1);
  // Help Topics opens the help file with the desktop's opener.
  EXPECT_EQ(opened, (std::vector<std::string>{"JXZARDEK.HTM"}));
  // About: the dialog with the texts of the current language.
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0].dialog, "AboutBox");
  EXPECT_EQ(r.boxes[0].caption, "About JXZARDEK");
  const std::string text = r.boxes[0].text;
  EXPECT_EQ(text.substr(0, text.find("Memory")), "JXZARDEK\nVersion 1.0\n");
  EXPECT_NE(text.find("Memory in use: "), std::string::npos);
  EXPECT_NE(text.find(" bytes\nCopyright 2024 the JX team\n"), std::string::npos);
}

TEST_F(Frame, AMissingHelpFileGivesItsBox) {
  std::filesystem::create_directories("game");
  tws_test::write_sample("game");
  std::filesystem::remove("game/JXZARDEK.HTM");
  const h::Result r = tws_test::run(Script().command(100, 41001).command(200, 40005));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(h::box_texts(r),
            (std::vector<std::string>{"Error: Sorry, an error occured while trying to launch the application to "
                                      "display the help file: JXZARDEK.HTM"}));
}

// A short movie of the test's own (6 frames of 40 ms; the sample set's title
// movie runs some 3.5 s), opened by the game's init.
void open_short_movie() {
  ASSERT_TRUE(mk::write_file("GFX/SHORT.FLC", mk::flic_sample(true, 160, 100, 25)));
  EXPECT_EQ(twshell::movie_open("GFX\\SHORT.FLC"), 1);
}

// A key ends the movie at once (Alt is no key of its own), and its end
// fades the palette first (6 frames of 40 ms, then the fade).
struct MovieCase {
  int scan;
  bool alt;
  uint32_t earliest, latest;  // the first frame of play after the movie
};
class MovieEnd : public Frame, public testing::WithParamInterface<MovieCase> {};

TEST_P(MovieEnd, OnAKeyWithoutFadingElseAfterItsFade) {
  const MovieCase c = GetParam();
  seen.on_init = open_short_movie;
  Script s;
  if (c.alt) s.key(95, h::KEY_ALT, true, true);
  if (c.scan) s.press(100, c.scan, 20, c.alt);
  if (c.alt) s.key(130, h::KEY_ALT, false, true);
  s.command(800, 40005);
  const h::Result r = tws_test::run(s);
  EXPECT_EQ(r.exit_code, 0);
  const uint32_t first = first_pass_frame_after(0);
  EXPECT_GE(first, c.earliest);
  EXPECT_LE(first, c.latest);
}

INSTANTIATE_TEST_SUITE_P(Movies, MovieEnd,
                         testing::Values(MovieCase{h::KEY_SPACE, false, 100, 130},
                                         // Alt held does not hide the key pressed with it.
                                         MovieCase{h::KEY_ENTER, true, 100, 130},
                                         MovieCase{0, false, 450, 600}));

// Display, Default size: the virtual screen goes back to the design size.
TEST_F(Frame, AResizeRedrawsAtOnceButWaitsForAMovie) {
  const Script s = Script().command(100, JX_CMD_DEFAULT_SIZE).command(700, 40005);
  h::Result r = tws_test::run(s);
  ASSERT_EQ(r.exit_code, 0);
  auto redraw = std::find_if(seen.frames.begin(), seen.frames.end(), [](const auto& f) { return !f.in_pass; });
  ASSERT_NE(redraw, seen.frames.end());
  EXPECT_EQ(redraw->at, 100u);
  EXPECT_EQ(redraw->width, 320);
  EXPECT_EQ(seen.frames.back().width, 320);

  seen.on_init = open_short_movie;
  r = tws_test::run(s, "fresh");  // the first run saved its window size
  ASSERT_EQ(r.exit_code, 0);
  redraw = std::find_if(seen.frames.begin(), seen.frames.end(), [](const auto& f) { return !f.in_pass; });
  ASSERT_NE(redraw, seen.frames.end());
  EXPECT_GT(redraw->at, 400u);  // at the movie's end
  EXPECT_EQ(redraw->width, 320);
  EXPECT_EQ(redraw->at + 10, first_pass_frame_after(0));
}

// The test game's picture: a field, its border, and a cross through the
// viewport's centre, which only the engine's viewport knows.
void draw_pattern() {
  jx_bit_fill_rect(&tws.screen, nullptr, 40);
  const int w = tws.screen.line_width, hgt = tws.screen.line_count;
  uint8_t* p = tws.screen.pixels;
  for (int x = 0; x < w; ++x) p[x] = p[size_t(hgt - 1) * size_t(w) + size_t(x)] = 200;
  for (int y = 0; y < hgt; ++y) p[size_t(y) * size_t(w)] = p[size_t(y) * size_t(w) + size_t(w - 1)] = 200;
  for (int x = 0; x < w; ++x) p[size_t(tw_view.center_y) * size_t(w) + size_t(x)] = 120;
  for (int y = 0; y < hgt; ++y) p[size_t(y) * size_t(w) + size_t(tw_view.center_x)] = 120;
}

// The frames the shell draws itself, golden through the virtual screen.
TEST_F(Frame, AResizeRedrawsThroughTheViewportAndAPassSmoothsTheFrame) {
  tws_test::write_sample("game");
  mk::write_file("game/TRANSP.TAB", mk::transp_tab(mk::render_tables()));
  jx_test::write_file("game/JXZARDEK.INI", mk::zardek_settings_ini() + "[Preferences]\r\nAntialiasing=1\r\n");
  static std::vector<tws_test::Screen> shots;
  shots.clear();
  // As a game does, the engine starts on the whole 640 x 480 screen.
  seen.on_init = [] {
    load_transparency_tables("TRANSP.TAB");
    set_viewport(tw_view.max_y, tw_view.max_x);
  };
  seen.on_shutdown = [] { free_transparency_tables(); };
  static int passes_after = 0;
  passes_after = 0;
  seen.on_frame = [] {
    const bool redraw = !seen.frames.back().in_pass;
    // A pass draws over the last one: what the first pass after the redraw
    // presented is still there when the second begins.
    if (!redraw && shots.size() == 1 && ++passes_after == 2) shots.push_back(tws_test::capture_screen());
    draw_pattern();
    if (redraw && shots.empty()) shots.push_back(tws_test::capture_screen());
  };
  const h::Result r = tws_test::run(Script().command(100, JX_CMD_DEFAULT_SIZE).command(200, 40005));
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0].width, 320);
  EXPECT_EQ(shots[0].height, 200);
  EXPECT_TRUE(tws_test::match_screen("twshell/resized_frame.pcx", shots[0]));
  EXPECT_TRUE(tws_test::match_screen("twshell/resized_frame_smoothed.pcx", shots[1]));
}

TEST_F(Frame, ALanguageChangeReloadsMessagesAndCredits) {
  static std::vector<std::string> credits;
  credits.clear();
  seen.on_tick = [] { credits.push_back(twshell::game_credit(3)); };
  const h::Result r = tws_test::run(Script().command(100, 50301).command(200, 40005));
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_FALSE(seen.ticks.empty());
  for (size_t i = 0; i < seen.ticks.size(); ++i) {
    const bool english = seen.ticks[i].at < 100;
    EXPECT_EQ(seen.messages_seen[i], english ? "START GAME" : "EMPEZAR PARTIDA") << seen.ticks[i].at;
    EXPECT_EQ(credits[i], english ? "A TILE WORLD GAME" : "UN JUEGO DE BALDOSAS") << seen.ticks[i].at;
  }
}

}  // namespace
