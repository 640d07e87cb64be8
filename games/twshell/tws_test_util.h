// The shell's tests run the whole frame in-process on the JXZARDEK sample
// set with a game of their own: its hooks record what the frame hands them
// (the key map each tick, the frames drawn, the time of each), and the test
// steers the run through scripted input on the virtual clock.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "games/common/jx_frame_test_util.h"
#include "games/twshell/tws_shell.h"
#include "tests/jx_harness.h"

namespace tws_test {

// What the test game's hooks saw: the frame's fake game's record and more.
struct Seen : frame_test::Seen {
  std::vector<uint32_t> level_views;
  int invulnerable = 0;
  std::vector<std::string> messages_seen;  // game message 1 at every tick
  int32_t textured = 1, smooth = 0;        // the test game's preferences
  std::function<void(JX_PLAYER*)> on_setup;
  std::function<void()> on_start_level;  // the test game's start_level

  void clear_records() {
    frame_test::Seen::clear_records();
    level_views.clear();
    invulnerable = 0;
    messages_seen.clear();
    textured = 1;
    smooth = 0;
  }
};
extern Seen seen;
// The test game's flow record and demo recorder.
extern jxframe::Flow flow;
extern jxframe::DemoRecorder demo;

// The test game: the sample set's 18 effects, two preferences, buttons as
// JXZARDEK binds them, hooks that fill `seen`.
const twshell::Game& test_game();
// The sample set in `folder`, its archive packed as the build packs it;
// data\demos.dat replaced by `demo_list` when that is not empty.
extern std::string demo_list;
// Every frame leaves demo playback and closes the title menu (the frame's
// own tests play outside the demos and the menu).
extern bool outside_demos;
void write_sample(const std::string& folder);
// Runs the test game in-process in `folder` (the sample written there first);
// the window closes at 60 s of virtual time at the latest.
jx_harness::Result run(const jx_harness::Script& script, const std::string& folder = "game");

// Runs `game` in-process in `folder` (sample set and program resources are
// the caller's); the window closes at `close_ms` of virtual time at the latest.
jx_harness::Result run_game(const twshell::Game& game, const jx_harness::Script& script, const std::string& folder,
                            uint32_t close_ms = 60000);

// The title menu's quit page by keys from `at` on, 400 ms apart: Up (quit),
// Enter, Up (yes), Enter.
void quit_by_menu(jx_harness::Script& script, uint32_t at);
// The high-score name "B=D" by keys from `at` on, 400 ms apart: Up (B),
// `confirm`, Down twice (the blank, then '='), `confirm`, Up three times (D),
// `confirm` onto the end sign; `confirm` again at `at` + 4000 saves.
void type_name_b_eq_d(jx_harness::Script& script, uint32_t at, int confirm);

// The virtual screen as it stands, with the palette it is shown in (the
// movie's while a movie plays, else the game's). Take it during a run: the
// screen goes with the display at shutdown.
struct Screen {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // rows packed
  uint8_t palette[256][3] = {};
};
Screen capture_screen();
// The picture the window showed at its last present, below its menu bar
// (0xRRGGBB words, rows `width` apart); empty before any present.
struct Presented {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};
Presented presented();
// Pixels that differ between two pictures of one size (-1 for two sizes).
int differing(const Presented& a, const Presented& b);
// A captured screen against the 8-bit PCX golden `name` (under tests/fixtures/).
testing::AssertionResult match_screen(const std::string& name, const Screen& screen);

}  // namespace tws_test
