// The frame run whole, in-process, with the fake game on each kind of rows:
// window keys, the loop's keys and ticks, the pending cap, the commands,
// help, movies, resizes and the language callback.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "games/common/jx_frame_test_util.h"
#include "os/os_test.h"
#include "platform/dsp/jx_dsp_modes.h"
#include "platform/input/jx_play.h"
#include "tools/mkdata/mk_flic.h"

namespace {

using frame_test::Rows;
using frame_test::seen;
using jx_harness::Script;
namespace h = jx_harness;

class Frame : public testing::TestWithParam<Rows> {
 protected:
  void TearDown() override {
    seen.on_init = nullptr;
    seen.on_frame = nullptr;
    seen.on_tick = nullptr;
    seen.on_shutdown = nullptr;
  }
  static std::set<int> keys_between(uint32_t from, uint32_t to) { return frame_test::keys_between(seen, from, to); }
  static uint32_t first_pass_frame_after(uint32_t at) {
    for (const auto& f : seen.frames)
      if (f.in_pass && f.at >= at) return f.at;
    return 0;
  }
};

INSTANTIATE_TEST_SUITE_P(Rows, Frame, testing::Values(Rows::ZARDEK, Rows::MOLTRA),
                         [](const testing::TestParamInfo<Rows>& info) { return frame_test::rows_name(info.param); });

TEST_P(Frame, WindowKeysSetTheirEntriesForOnePass) {
  const struct {
    uint32_t at;
    int scan;
    std::set<int> entries;
  } kCases[] = {
      {100, h::KEY_TAB, {OS_SCAN_TAB}},
      {150, h::KEY_ESCAPE, {OS_SCAN_ESCAPE}},
      {200, h::KEY_P, {OS_SCAN_P}},
      {250, h::KEY_F7, {OS_SCAN_PAD_MINUS}},
      {300, h::KEY_F8, {OS_SCAN_PAD_PLUS}},
      {350, h::KEY_S, {OS_SCAN_S}},
      {400, h::KEY_F6, {OS_SCAN_F6}},
      {450, h::KEY_PAGE_UP, {OS_SCAN_PAGE_UP}},
      {500, h::KEY_PAGE_DOWN, {OS_SCAN_PAGE_DOWN}},
      {550, OS_SCAN_MINUS, {OS_SCAN_MINUS}},
      {600, OS_SCAN_EQUALS, {OS_SCAN_EQUALS}},
      {650, OS_SCAN_PAD_MINUS, {OS_SCAN_PAD_MINUS}},
      {700, OS_SCAN_PAD_PLUS, {OS_SCAN_PAD_PLUS}},
      {750, h::KEY_L, {}},  // not a window key
      {800, h::KEY_A, {}},
  };
  // Buttons unbound: only the window procedure sets entries here.
  seen.on_init = [] { jx_play_setup(&jxframe::player(), 1, -1, -1, -1, -1, 0, 0, 0, 0); };
  Script s;
  for (const auto& c : kCases) s.press(c.at, c.scan, 30);
  s.command(900, 40005);
  const h::Result r = frame_test::run(s, GetParam());
  EXPECT_EQ(r.exit_code, 0);
  for (const auto& c : kCases) EXPECT_EQ(keys_between(c.at, c.at + 45), c.entries) << "keys at " << c.at;
  EXPECT_EQ(seen.shutdowns, 1);
}

// The loop's keys and the commands are the same frame code for every game:
// run on each game's rows.
class FrameAllRows : public Frame {};
INSTANTIATE_TEST_SUITE_P(Rows, FrameAllRows, testing::Values(Rows::ZARDEK, Rows::MOLTRA, Rows::VORNKEL2),
                         [](const testing::TestParamInfo<Rows>& info) { return frame_test::rows_name(info.param); });

TEST_P(FrameAllRows, HeldArrowsComeFromThePlayersControlsAndFade) {
  Script s;
  s.key(100, h::KEY_LEFT, true).key(150, h::KEY_LEFT, false);
  s.press(500, h::KEY_LEFT).press(500, h::KEY_RIGHT);  // left wins
  s.command(700, 40005);
  const h::Result r = frame_test::run(s, GetParam());
  ASSERT_EQ(r.exit_code, 0);
  // One tick a pass: the pass writes 4 x 1 + 12, each tick takes 4 off;
  // released, the entry fades to 0.
  std::vector<int> left;
  for (const auto& t : seen.ticks)
    if (t.at > 100 && t.at <= 250) left.push_back(t.keys[OS_SCAN_LEFT]);
  const auto last_held = std::find_if(left.rbegin(), left.rend(), [](int v) { return v == 16; });
  ASSERT_NE(last_held, left.rend());
  EXPECT_TRUE(std::all_of(left.begin(), last_held.base(), [](int v) { return v == 16; }));
  ASSERT_GE(left.end() - last_held.base(), 4);
  EXPECT_EQ(std::vector<int>(last_held.base(), last_held.base() + 4), (std::vector<int>{12, 8, 4, 0}));
  int right = 0;
  for (const auto& t : seen.ticks) right += (t.at >= 500 && t.at < 600 && t.keys[OS_SCAN_RIGHT]) ? 1 : 0;
  EXPECT_EQ(right, 0);
}

// The strength a held arrow gets: 32 on the first pass, then 4n + 12 after a
// pass of n ticks, lowered by 4 each tick (a pass of n ticks like the last
// leaves 12).
TEST_P(FrameAllRows, ArrowStrengthFollowsTheTicksOfTheLastPass) {
  seen.on_frame = [] {
    // Passes 10 and 11 run three ticks each.
    if (seen.frames.size() == 10 || seen.frames.size() == 11) jxframe::set_pending_ticks(3);
  };
  const h::Result r = frame_test::run(Script().key(0, h::KEY_LEFT, true).command(300, 40005), GetParam());
  ASSERT_EQ(r.exit_code, 0);
  std::vector<int> left;
  for (const auto& t : seen.ticks) left.push_back(t.keys[OS_SCAN_LEFT]);
  ASSERT_GE(left.size(), 16u);
  const std::vector<int> pass1_to_9(8, 16);
  std::vector<int> want = {32};
  want.insert(want.end(), pass1_to_9.begin(), pass1_to_9.end());
  for (int v : {16, 12, 8, 24, 20, 16, 24, 16}) want.push_back(v);
  EXPECT_EQ(std::vector<int>(left.begin(), left.begin() + long(want.size())), want);
}

// Left wins over right and up over down; a control byte without its top bit
// (a mouse's or a joystick's) passes as it stands.
TEST_P(FrameAllRows, LeftBeatsRightUpBeatsDownAndAControlByteOf20Passes) {
  // The mouse moving left 20 gives the left control a byte of 20.
  seen.on_init = [] { jx_play_setup(&jxframe::player(), 1, -1, -1, 402, -1, -1, -1, -1, -1); };
  Script s;
  s.line("450 mouse_move 100 100 -20 0");
  s.key(100, h::KEY_LEFT, true).key(100, h::KEY_RIGHT, true).key(200, h::KEY_LEFT, false).key(200, h::KEY_RIGHT, false);
  s.key(250, h::KEY_DOWN, true).key(250, h::KEY_UP, true).key(350, h::KEY_DOWN, false).key(350, h::KEY_UP, false);
  s.command(600, 40005);
  const h::Result r = frame_test::run(s, GetParam());
  ASSERT_EQ(r.exit_code, 0);
  int left = 0, right = 0, up = 0, down = 0, mouse = 0;
  for (const auto& t : seen.ticks) {
    if (t.at > 110 && t.at < 200) {
      left += t.keys[OS_SCAN_LEFT] == 16;
      right += t.keys[OS_SCAN_RIGHT] != 0;
    }
    if (t.at > 260 && t.at < 350) {
      up += t.keys[OS_SCAN_UP] == 16;
      down += t.keys[OS_SCAN_DOWN] != 0;
    }
    if (t.at > 440 && t.at < 500) mouse += t.keys[OS_SCAN_LEFT] == 20;
  }
  EXPECT_GT(left, 5);
  EXPECT_EQ(right, 0);
  EXPECT_GT(up, 5);
  EXPECT_EQ(down, 0);
  EXPECT_EQ(mouse, 1);
}

// A one-shot key (Tab, a window key of every game) is seen by the ticks of
// the pass that set it, and cleared after it.
TEST_P(FrameAllRows, AOneShotKeyLastsOnePass) {
  seen.on_frame = [] {
    if (seen.frames.size() == 20) jxframe::set_pending_ticks(3);
  };
  const h::Result r = frame_test::run(Script().press(195, h::KEY_TAB, 10).command(400, 40005), GetParam());
  ASSERT_EQ(r.exit_code, 0);
  std::vector<uint32_t> seen_at;
  for (const auto& t : seen.ticks)
    if (t.keys[OS_SCAN_TAB]) seen_at.push_back(t.at);
  ASSERT_FALSE(seen_at.empty());
  // Every tick that saw it belongs to one pass (one time on the virtual clock).
  EXPECT_EQ(std::count(seen_at.begin(), seen_at.end(), seen_at.front()), long(seen_at.size()));
}

// JXZARDEK's buttons by the player's default keys: 3 fires, 4 is Enter.
TEST(FrameButtons, TheSecondGamesButtonsAreSpaceAndEnter) {
  Script s;
  s.press(300, h::KEY_SPACE);  // button 3
  s.press(400, h::KEY_ENTER);  // button 4
  s.command(600, 40005);
  const h::Result r = frame_test::run(s, Rows::ZARDEK);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(frame_test::keys_between(seen, 300, 390), (std::set<int>{OS_SCAN_SPACE}));
  EXPECT_EQ(frame_test::keys_between(seen, 400, 490), (std::set<int>{OS_SCAN_ENTER}));
}

// JXMOLTRA binds I, O, Space and B to its buttons: 1 and 3 fire, 2 jumps
// (Enter), and 4 is Enter only while the game's menu is open, when the
// arrows are also cleared after every pass.
TEST(FrameButtons, TheThirdGamesFourthButtonIsEnterOnlyInTheMenu) {
  seen.on_tick = [] { frame_test::flow.menu_open = os_script_now() >= 600; };
  Script s;
  s.press(200, OS_SCAN_I).press(300, OS_SCAN_O).press(400, OS_SCAN_SPACE).press(500, OS_SCAN_B);
  s.press(700, OS_SCAN_B);
  s.key(800, h::KEY_LEFT, true).key(900, h::KEY_LEFT, false);
  s.command(1000, 40005);
  const h::Result r = frame_test::run(s, Rows::MOLTRA);
  seen.on_tick = nullptr;
  ASSERT_EQ(r.exit_code, 0);
  const auto between = [](uint32_t from, uint32_t to) { return frame_test::keys_between(seen, from, to); };
  EXPECT_EQ(between(200, 290), (std::set<int>{OS_SCAN_SPACE}));
  EXPECT_EQ(between(300, 390), (std::set<int>{OS_SCAN_ENTER}));
  EXPECT_EQ(between(400, 490), (std::set<int>{OS_SCAN_SPACE}));
  EXPECT_EQ(between(500, 590), (std::set<int>{}));
  EXPECT_EQ(between(700, 790), (std::set<int>{OS_SCAN_ENTER}));
  // Held in the menu: the pass's strength, never a fading rest.
  for (const auto& t : seen.ticks) {
    if (t.at > 820 && t.at < 900) {
      EXPECT_EQ(t.keys[OS_SCAN_LEFT], 16) << t.at;
    }
    if (t.at > 930 && t.at < 1000) {
      EXPECT_EQ(t.keys[OS_SCAN_LEFT], 0) << t.at;
    }
  }
}

// 40 pending ticks: a pass runs the game's cap (20 for the tile-world games,
// 15 for the main game) and drops the rest.
class FrameCap : public Frame {};
INSTANTIATE_TEST_SUITE_P(Rows, FrameCap, testing::Values(Rows::ZARDEK, Rows::MOLTRA, Rows::VORNKEL2),
                         [](const testing::TestParamInfo<Rows>& info) { return frame_test::rows_name(info.param); });

TEST_P(FrameCap, APassRunsAtMostItsCapOfPendingTicks) {
  static size_t frame_with_40 = 0;
  frame_with_40 = 0;
  seen.on_frame = [] {
    if (seen.frames.size() == 5) {
      jxframe::set_pending_ticks(40);
      frame_with_40 = seen.ticks.size();
    }
  };
  const h::Result r = frame_test::run(Script().command(300, 40005), GetParam());
  ASSERT_EQ(r.exit_code, 0);
  const int cap = frame_test::fake_game(GetParam()).pending_cap;
  EXPECT_EQ(cap, GetParam() == Rows::VORNKEL2 ? 15 : 20);
  const uint32_t at = seen.frames[4].at;
  int in_that_pass = 0;
  for (size_t i = frame_with_40; i < seen.ticks.size() && seen.ticks[i].at == at; ++i) in_that_pass++;
  EXPECT_EQ(in_that_pass, cap);
  // The counter ended at 0: the next pass runs only the tick the timer added.
  EXPECT_EQ(seen.frames[5].at, at + 10);
  EXPECT_EQ(seen.ticks[size_t(frame_with_40) + size_t(cap)].at, at + 10);
  // Every tick is in the trace, numbered.
  ASSERT_EQ(r.trace.size(), seen.ticks.size());
  EXPECT_EQ(r.trace.front().substr(0, 2), "1 ");
}

// While the game's own movie plays, passes draw but run no tick: the pending
// ticks wait (the loop waits for the timer between passes) and run after it.
TEST_P(FrameCap, NoTickWhileTheGamesMoviePlays) {
  seen.on_frame = [] {
    if (seen.frames.size() == 5) frame_test::flow.movie_playing = true;
    if (seen.frames.size() == 12) frame_test::flow.movie_playing = false;
  };
  const h::Result r = frame_test::run(Script().command(400, 40005), GetParam());
  ASSERT_EQ(r.exit_code, 0);
  const uint32_t from = seen.frames[4].at, to = seen.frames[11].at;
  for (const auto& t : seen.ticks) EXPECT_FALSE(t.at >= from && t.at < to) << t.at;
  // A pass a timer tick, never two passes at one time.
  for (size_t i = 5; i < 12; ++i) EXPECT_GT(seen.frames[i].at, seen.frames[i - 1].at) << i;
  // The ticks that waited run once it ends (up to the cap).
  int after = 0;
  for (const auto& t : seen.ticks) after += t.at == to;
  EXPECT_GE(after, 2);
}

TEST_P(FrameAllRows, TheFourCommandsAndTheGamesOwn) {
  static std::vector<std::string> opened;
  opened.clear();
  os_shell_open_set_hook([](const char* path) {
    opened.push_back(path);
    return 1;
  });
  Script s;
  s.command(100, 40004).command(200, 41002).command(300, 41001).command(350, 40123).command(400, 40005);
  const h::Result r = frame_test::run(s, GetParam());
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
  // A command the frame does not know goes to the game.
  EXPECT_EQ(seen.commands, (std::vector<uint32_t>{40123}));
}

TEST_P(Frame, AMissingHelpFileGivesItsBox) {
  std::filesystem::create_directories("game");
  frame_test::write_sample("game");
  std::filesystem::remove("game/JXZARDEK.HTM");
  const h::Result r = frame_test::run(Script().press(100, h::KEY_F1).command(200, 40005), GetParam());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(h::box_texts(r),
            (std::vector<std::string>{"Error: Sorry, an error occured while trying to launch the application to "
                                      "display the help file: JXZARDEK.HTM"}));
}

// A short movie of the test's own (6 frames of 40 ms; the sample set's title
// movie runs some 3.5 s), opened by the game's init.
void open_short_movie() {
  ASSERT_TRUE(mk::write_file("GFX/SHORT.FLC", mk::flic_sample(true, 160, 100, 25)));
  EXPECT_EQ(jxframe::movie_open("GFX\\SHORT.FLC"), 1);
}

// A key ends the movie at once (Alt is no key of its own), and its end
// fades the palette first (6 frames of 40 ms, then the fade).
struct MovieCase {
  int scan;
  bool alt;
  uint32_t earliest, latest;  // the first frame of play after the movie
};
class MovieEnd : public testing::TestWithParam<MovieCase> {};

TEST_P(MovieEnd, OnAKeyWithoutFadingElseAfterItsFade) {
  const MovieCase c = GetParam();
  seen.on_init = open_short_movie;
  Script s;
  if (c.alt) s.key(95, h::KEY_ALT, true, true);
  if (c.scan) s.press(100, c.scan, 20, c.alt);
  if (c.alt) s.key(130, h::KEY_ALT, false, true);
  s.command(800, 40005);
  const h::Result r = frame_test::run(s);
  seen.on_init = nullptr;
  EXPECT_EQ(r.exit_code, 0);
  uint32_t first = 0;
  for (const auto& f : seen.frames)
    if (f.in_pass) {
      first = f.at;
      break;
    }
  EXPECT_GE(first, c.earliest);
  EXPECT_LE(first, c.latest);
  EXPECT_EQ(seen.movies_ended, 1);  // the game hears of the end
}

INSTANTIATE_TEST_SUITE_P(Movies, MovieEnd,
                         testing::Values(MovieCase{h::KEY_SPACE, false, 100, 130},
                                         // Alt held does not hide the key pressed with it.
                                         MovieCase{h::KEY_ENTER, true, 100, 130},
                                         MovieCase{0, false, 450, 600}));

// Display, Default size: the virtual screen goes back to the design size.
TEST_P(Frame, AResizeRedrawsAtOnceButWaitsForAMovie) {
  const Script s = Script().command(100, JX_CMD_DEFAULT_SIZE).command(700, 40005);
  h::Result r = frame_test::run(s, GetParam());
  ASSERT_EQ(r.exit_code, 0);
  auto redraw = std::find_if(seen.frames.begin(), seen.frames.end(), [](const auto& f) { return !f.in_pass; });
  ASSERT_NE(redraw, seen.frames.end());
  EXPECT_EQ(redraw->at, 100u);
  EXPECT_EQ(redraw->width, 320);
  EXPECT_EQ(seen.frames.back().width, 320);

  seen.on_init = open_short_movie;
  r = frame_test::run(s, GetParam(), "fresh");  // the first run saved its window size
  ASSERT_EQ(r.exit_code, 0);
  redraw = std::find_if(seen.frames.begin(), seen.frames.end(), [](const auto& f) { return !f.in_pass; });
  ASSERT_NE(redraw, seen.frames.end());
  EXPECT_GT(redraw->at, 400u);  // at the movie's end, before the first pass
  EXPECT_EQ(redraw->width, 320);
  EXPECT_LE(redraw->at, first_pass_frame_after(0));
}

// The display module loads the window menu of the saved language at start-up
// and of every language chosen: the game hears of each.
TEST_P(Frame, ALanguageChangeTellsTheGame) {
  const h::Result r = frame_test::run(Script().command(100, 50301).command(200, 40005), GetParam());
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(seen.message_files, (std::vector<std::string>{"DATA\\MESSAGES.ENG", "DATA\\MESSAGES.ESP"}));
}

TEST(FrameVolumeBar, MarksItsVolumeInACopy) {
  struct Case {
    const char* message;
    int32_t volume;
    const char* line;
  } cases[] = {
      {"MUSIC ----------", 100, "MUSIC ---------*"}, {"MUSIC ----------", 5, "MUSIC *---------"},
      {"MUSIC ----------", 11, "MUSIC *---------"},  {"MUSIC ----------", 35, "MUSIC --*-------"},
      {"M --- X", 100, "M --* X"},  // bounded to the bar
      {"M-", 70, "M*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.message) + " at " + std::to_string(c.volume));
    EXPECT_EQ(jxframe::volume_bar(c.message, c.volume), c.line);
  }
  EXPECT_EQ(jxframe::volume_bar("NO BAR", 50), "");
}

}  // namespace
