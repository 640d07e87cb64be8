// The frame's tests run the whole frame in-process on the JXZARDEK sample set
// with a fake game: the rows of a game that exists (each kind of row gets
// its own runs), hooks of its own that record what the frame hands them (the
// key map each tick, the frames drawn, the time of each) and an engine
// adapter that draws nothing itself. The test steers the run through
// scripted input on the virtual clock.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "games/common/jx_frame.h"
#include "tests/jx_harness.h"

namespace frame_test {

// What the fake game's hooks saw.
struct Seen {
  struct Tick {
    uint32_t at;  // os_tick_count
    std::array<uint8_t, 256> keys;
  };
  std::vector<Tick> ticks;
  struct Frame {
    uint32_t at;
    int16_t width;  // the virtual screen's line width
    bool in_pass;   // drawn by a game pass (not by a resize)
  };
  std::vector<Frame> frames;
  int inits = 0, shutdowns = 0, languages = 0, movies_ended = 0;
  std::vector<uint32_t> window_messages;  // messages reaching the window (a spy in front of the chain)
  std::vector<uint32_t> commands;         // commands the frame handed on
  std::vector<std::string> message_files;  // [Messages] Messages_<language> at every language change

  // Extra steps the test adds to the hooks.
  std::function<void()> on_init, on_frame, on_tick, on_shutdown;

  // Forgets what was seen; the hooks stay.
  void clear_records() {
    ticks.clear();
    frames.clear();
    inits = shutdowns = languages = movies_ended = 0;
    window_messages.clear();
    commands.clear();
    message_files.clear();
  }
};
extern Seen seen;
// The fake game's flow record (its menu-open flag chooses the button keys
// and clears the arrows after a pass).
extern jxframe::Flow flow;

// The kinds of rows that exist: the two tile-world games' and the main game's.
enum class Rows { ZARDEK, MOLTRA, VORNKEL2 };
std::string rows_name(Rows rows);
// The fake game on those rows (resource "FRAMETEST").
const jxframe::Game& fake_game(Rows rows);

// A window menu named `resource` with the parts the display and sound
// modules fill, in both languages, and string 101.
void install_menu(const char* resource);
// The sample set in `folder`, its archive packed as the build packs it.
void write_sample(const std::string& folder);
// Runs the fake game in-process in `folder` (the sample written there first);
// the window closes at 60 s of virtual time at the latest.
jx_harness::Result run(const jx_harness::Script& script, Rows rows = Rows::ZARDEK, const std::string& folder = "game");
// The same with a record of the test's own (a copy of fake_game's, changed);
// it must outlive the run.
jx_harness::Result run(const jx_harness::Script& script, const jxframe::Game& game, const std::string& folder);
// The key-map entries other than the arrows that a tick saw set, and that
// the ticks of [from, to) saw set.
std::vector<int> keys_at(const Seen::Tick& tick);
std::set<int> keys_between(const Seen& seen, uint32_t from, uint32_t to);

}  // namespace frame_test
