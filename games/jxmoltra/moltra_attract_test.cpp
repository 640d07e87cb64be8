// The program's attract sequence and title menu, run in-process through the
// shell on a copy of the built sample set (headless, the virtual clock,
// scripted keys): the level view and the movie of data\demos.dat played in
// turn before the recorded demo starts; a key over the level view opens the
// title menu (a golden frame); the options page, driven by the arrows and
// Enter, cycles Floor and toggles Stars and writes both back.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "games/jxmoltra/moltra.h"
#include "games/twshell/tws_test_util.h"
#include "os/os_sys.h"
#include "os/os_window.h"
#include "platform/dsp/jx_dsp.h"
#include "tests/jx_harness.h"
#include "tests/jx_test_util.h"

namespace {

using moltra::demo;
using moltra::flow;

namespace h = jx_harness;
using twshell::tws;

// What the run's hooks saw.
struct Seen {
  std::vector<uint32_t> views, frames, starts;  // virtual ms of each level view, frame, level start
  struct Movie {
    uint32_t at;
    uint8_t state;
    int32_t frame;
  };
  std::vector<Movie> movie;  // at each window move
  std::map<uint32_t, tws_test::Screen> shots;  // by tick, the screen as presented
  std::map<uint32_t, std::string> ini;         // by tick, the settings file as written
  uint32_t ini_tick = 0;
  std::vector<uint32_t> wanted;  // ticks to capture at
  int32_t demo_position = 0;     // when the recorded demo starts
};
Seen g_seen;
twshell::Game g_game;
OS_WNDPROC g_next_proc = nullptr;

OS_LRESULT spy(OS_WINDOW* w, uint32_t m, OS_WPARAM wp, OS_LPARAM lp) {
  if (m == WM_MOVE) g_seen.movie.push_back({os_tick_count(), jxframe::movie_state(), jxframe::movie().current_frame});
  return os_call_window_proc(g_next_proc, w, m, wp, lp);
}

void init(int32_t own_screen, int32_t max_column, int32_t max_row) {
  moltra::game().init_game(own_screen, max_column, max_row);
  g_next_proc = os_window_set_proc(jx_dsp_window(), spy);
}
void view() {
  g_seen.views.push_back(os_tick_count());
  moltra::game().draw_level_view();
}
void frame() {
  g_seen.frames.push_back(os_tick_count());
  moltra::game().draw_frame();
}
void start() {
  g_seen.starts.push_back(os_tick_count());
  g_seen.demo_position = tws.demo_position;
  moltra::game().start_level();
}
// After each tick of a pass: the frame it presented stands in the screen.
uint32_t hash() {
  for (uint32_t t : g_seen.wanted)
    if (jxframe::ticks_run() >= t && !g_seen.shots.count(t)) g_seen.shots[t] = tws_test::capture_screen();
  if (g_seen.ini_tick && jxframe::ticks_run() >= g_seen.ini_tick && !g_seen.ini.count(g_seen.ini_tick))
    g_seen.ini[g_seen.ini_tick] = jx_test::read_file("JXMOLTRA.INI");
  return moltra::game().frame.state_hash();
}

// A run leaves its preferences in the game's values and its flow in the
// shell's: back to how the other tests find them.
class MoltraAttract : public testing::Test {
 protected:
  void TearDown() override {
    moltra::stars = 1;
    moltra::floor_mode = 1;
    moltra::floor_dirty = false;
    tws.level_view = demo.playback = flow.menu_open = flow.paused = false;
    tws.menu_page = twshell::PAGE_MAIN;
    tws.menu_item = 0;
  }
};

h::Result play(const h::Script& script, std::vector<uint32_t> wanted = {}, uint32_t ini_tick = 0,
               const std::function<void()>& edit = nullptr) {
  h::sample(JXMOLTRA_DATA, "game", edit);
  g_seen = Seen{};
  g_seen.wanted = std::move(wanted);
  g_seen.ini_tick = ini_tick;
  g_game = moltra::game();
  g_game.init_game = init;
  g_game.draw_level_view = view;
  g_game.draw_frame = frame;
  g_game.start_level = start;
  g_game.frame.state_hash = hash;
  moltra::install_resources();
  return tws_test::run_game(g_game, script, "game");
}

TEST_F(MoltraAttract, TheLevelViewThenTheMoviePlayBeforeTheRecordedDemo) {
  h::Script s;
  // Window moves while the movie should play: the spy reads its state.
  for (uint32_t at = 1300; at <= 3000; at += 50) s.line(std::to_string(at) + " move " + std::to_string(at % 200) + " 10");
  const h::Result r = play(s.command(3500, 40005), {100});
  h::expect_clean_end(r, 0);
  EXPECT_TRUE(r.boxes.empty()) << h::box_texts(r).front();

  // "$300 level\moltra": the world's background for 300 ticks of the screen
  // states' clock, which counts a pass with one tick pending as two.
  ASSERT_FALSE(g_seen.views.empty());
  EXPECT_LT(g_seen.views.front(), 100u);
  EXPECT_GE(g_seen.views.back(), 1400u);
  EXPECT_LT(g_seen.views.back(), 1700u);
  EXPECT_TRUE(tws_test::match_screen("jxmoltra/attract_view.pcx", g_seen.shots.at(100)));

  // "@GFX\INTRO.FLC": its frames after the view, nothing of the game drawn meanwhile.
  std::vector<int32_t> movie_frames;
  for (const Seen::Movie& m : g_seen.movie)
    if (m.state == jxframe::MOVIE_PLAYS) movie_frames.push_back(m.frame);
  ASSERT_GE(movie_frames.size(), 3u);
  EXPECT_GE(movie_frames.front(), 1);
  EXPECT_GT(movie_frames.back(), movie_frames.front());

  // "#LEVEL\LEVEL01.DEM": the recorded demo's level starts once the movie has ended.
  ASSERT_EQ(g_seen.starts.size(), 1u);
  EXPECT_GT(g_seen.starts.front(), g_seen.views.back());
  for (const Seen::Movie& m : g_seen.movie) {
    if (m.state == jxframe::MOVIE_PLAYS) {
      EXPECT_LT(m.at, g_seen.starts.front());
    }
  }
  EXPECT_EQ(g_seen.demo_position, 3);
  for (uint32_t at : g_seen.frames) EXPECT_GE(at, g_seen.starts.front());
  EXPECT_TRUE(demo.playback);
  EXPECT_EQ(flow.level, 1);
}

// Over a longer level view: Space opens the menu; Down, Enter (options); Enter
// twice (Floor 1 -> 2 -> 0); Down, Enter (Stars off); Down, Enter (back,
// the preferences written).
TEST_F(MoltraAttract, AKeyOpensTheTitleMenuAndTheOptionsPageChangesFloorAndStars) {
  h::Script s;
  s.press(300, h::KEY_SPACE);
  s.press(900, h::KEY_DOWN).press(1150, h::KEY_ENTER);
  s.press(1400, h::KEY_ENTER).press(1650, h::KEY_ENTER);
  s.press(1900, h::KEY_DOWN).press(2150, h::KEY_ENTER);
  s.press(2400, h::KEY_DOWN).press(2650, h::KEY_ENTER);
  const h::Result r = play(s.command(2900, 40005), {60, 230}, 280, [] {
    jx_test::write_file("DATA/demos.dat", "$900 level\\moltra\r\n@GFX\\INTRO.FLC\r\n#LEVEL\\LEVEL01.DEM\r\n");
  });
  h::expect_clean_end(r, 0);
  EXPECT_TRUE(r.boxes.empty()) << h::box_texts(r).front();
  // The whole run stays in the level view: nothing of the game drawn or started.
  EXPECT_TRUE(g_seen.frames.empty());
  EXPECT_TRUE(g_seen.starts.empty());

  EXPECT_TRUE(tws_test::match_screen("jxmoltra/title_menu.pcx", g_seen.shots.at(60)));
  EXPECT_TRUE(tws_test::match_screen("jxmoltra/options_page.pcx", g_seen.shots.at(230)));
  EXPECT_EQ(moltra::floor_mode, 0);
  EXPECT_EQ(moltra::stars, 0);
  // A level view shows: the floor band waits for the next level start.
  EXPECT_FALSE(moltra::floor_dirty);
  // "Back" wrote both before the Exit.
  EXPECT_NE(g_seen.ini.at(280).find("[Preferences]\r\nStars=0\r\nFloor=0\r\n"), std::string::npos)
      << g_seen.ini.at(280);
  EXPECT_EQ(tws.menu_page, twshell::PAGE_MAIN);
  EXPECT_EQ(tws.menu_item, 1);
}

}  // namespace
