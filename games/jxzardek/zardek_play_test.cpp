// The sample set's level 1 played in-process through the shell (headless,
// the virtual clock, the box sink) by a script of keys read tick by tick:
// the entry flight, walking, flying and the flame, the level skipped, the
// leave flight and level 2's entry; golden frames at set ticks, identical
// hashes for two runs of one script, and bad sample files that end the run
// with their box instead of a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "games/jxzardek/zardek_rules.h"
#include "games/twshell/tws_local.h"
#include "games/twshell/tws_test_util.h"
#include "tools/mkdata/mk_zardek.h"

namespace {

using zardek::demo;
using zardek::flow;

using twshell::tws;

// Key-map entries held from one tick to another.
struct Hold {
  uint32_t from, to;
  uint8_t entry;
};
// After the entry flight (275 ticks): walk right, fly, fire, walk left, then
// the level skip; the leave flight and level 2's entry follow.
const Hold kScript[] = {
    {290, 420, 77}, {330, 360, 72}, {380, 381, 57}, {430, 470, 75}, {440, 460, 72}, {480, 481, 63},
};
constexpr uint32_t kEnd = 1080;  // ticks: level 2's entry flight has begun

struct Play {
  std::vector<std::string> trace;
  std::map<uint32_t, tws_test::Screen> frames;
  std::vector<std::string> boxes;
  int exit_code = 0;
  int32_t level = 0;
};

twshell::Game g_game;
std::vector<uint32_t> g_shots;
std::map<uint32_t, tws_test::Screen>* g_frames = nullptr;
std::function<void(uint32_t)> g_extra;

bool g_started = false;
void tick() {
  const uint32_t t = jxframe::ticks_run() + 1;
  for (const Hold& h : kScript)
    if (t >= h.from && t < h.to) jxframe::key_map()[h.entry] = h.entry == 72 || h.entry == 75 || h.entry == 77 ? 32 : 1;
  if (g_extra) g_extra(t);
  zardek::update_game();
}

void frame() {
  // Straight into a game at the first picture, as the title menu's "start
  // game" does: level 1, three lives.
  if (!g_started) {
    g_started = true;
    twshell::new_game();
  }
  zardek::draw_frame();
  if (g_frames && std::find(g_shots.begin(), g_shots.end(), jxframe::ticks_run()) != g_shots.end() &&
      !g_frames->count(jxframe::ticks_run()))
    (*g_frames)[jxframe::ticks_run()] = tws_test::capture_screen();
}

Play play(const std::string& folder, uint32_t end, std::vector<uint32_t> shots = {},
          const std::function<void(std::vector<mk::SetFile>&)>& edit = nullptr) {
  std::vector<mk::SetFile> set = mk::zardek_set();
  if (edit) edit(set);
  std::string error;
  EXPECT_TRUE(mk::write_set_packed(set, folder, &error)) << error;
  g_game = zardek::game();
  g_started = false;
  g_game.update_game = tick;
  g_game.draw_frame = frame;
  g_shots = std::move(shots);
  Play p;
  g_frames = &p.frames;
  zardek::install_resources();
  const jx_harness::Result r =
      tws_test::run_game(g_game, jx_harness::Script().command(end * 10, 40005), folder);
  g_frames = nullptr;
  p.trace = r.trace;
  p.boxes = jx_harness::box_texts(r);
  p.exit_code = r.exit_code;
  p.level = flow.level;
  return p;
}

// The definition file of the set with the lines that name `what` left out.
void without(std::vector<mk::SetFile>& set, const std::string& what) {
  for (mk::SetFile& f : set)
    if (f.path == "LEVEL\\ZARDEK.DEF") {
      std::string text(f.bytes.begin(), f.bytes.end()), kept;
      size_t at = 0;
      while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
        if (line.find(what) == std::string::npos) kept += line;
        at = end == std::string::npos ? text.size() : end + 1;
      }
      f.bytes.assign(kept.begin(), kept.end());
    }
}

// A level's play from its entry to the next level's entry takes ~800 ticks,
// each drawn and presented: a few seconds.
TEST(ZardekPlay, Level1ToLevel2WithGoldenFramesAndRepeatableHashes) {
  const Play a = play("a", kEnd, {150, 400, 640});
  EXPECT_EQ(a.exit_code, 0);
  EXPECT_TRUE(a.boxes.empty()) << a.boxes.front();
  EXPECT_EQ(a.level, 2);
  ASSERT_GE(a.trace.size(), size_t(kEnd - 5));
  // The spawn pool's hash is the trace's third column.
  EXPECT_EQ(std::count(a.trace.front().begin(), a.trace.front().end(), ' '), 2);
  for (const auto& [at, name] : std::map<uint32_t, std::string>{
           {150, "jxzardek/play_entry.pcx"}, {400, "jxzardek/play_flying.pcx"}, {640, "jxzardek/play_leaving.pcx"}}) {
    ASSERT_TRUE(a.frames.count(at)) << at;
    EXPECT_TRUE(tws_test::match_screen(name, a.frames.at(at))) << at;
  }
  // The same script again from the same seed: the same hashes, tick by tick
  // (the first 500 ticks: walking, flying, the flame, the creatures).
  const Play b = play("b", 500);
  ASSERT_GE(b.trace.size(), 495u);
  EXPECT_EQ(std::vector<std::string>(a.trace.begin(), a.trace.begin() + ptrdiff_t(b.trace.size())), b.trace);
}

TEST(ZardekPlay, BadSampleFilesEndTheRunWithTheirBox) {
  struct Case {
    const char* what;
    std::string left_out;
    std::string box;
  } cases[] = {
      {"no sky sprite", "^sky1=", "Error: Error: Cant find sky sprite: sky1"},
      {"no death animation", "player_die1=", "Error: Error: Cant find the animated sprite player_die1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The player meets a creature at tick 300 (the death needs its animation).
    g_extra = [](uint32_t t) {
      if (t == 300) zardek::kill_player();
    };
    const Play p = play(std::string("bad_") + c.left_out.substr(1, 3), 400, {},
                        [&c](std::vector<mk::SetFile>& set) { without(set, c.left_out); });
    g_extra = nullptr;
    EXPECT_NE(p.exit_code, 0);
    ASSERT_FALSE(p.boxes.empty());
    EXPECT_EQ(p.boxes.front(), c.box);
  }
}

}  // namespace
