// The rows the fourth game turns on, on a fake game's rows (the second game's
// with the row changed): the active flag set after the display start and after
// the game's init, keys 1-4 kept from the display procedure in play, and the
// music as one song that refills only while loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "games/common/jx_frame_test_util.h"
#include "os/os_test.h"
#include "platform/dsp/jx_dsp.h"
#include "platform/dsp/jx_dsp_modes.h"

namespace {

using frame_test::Rows;
using frame_test::seen;
using jx_harness::Script;
namespace h = jx_harness;

class FrameFourth : public testing::Test {
 protected:
  void TearDown() override {
    seen.on_init = nullptr;
    seen.on_tick = nullptr;
    os_sound_test_reset();
  }
};

bool g_active_at_engine_start = false;
OS_WNDPROC g_next_proc = nullptr;

// The window made inactive before the display starts and again in the game's
// init, its activation messages dropped (as while a help window has the
// focus): with the row the frame makes it active after each, so the engine
// starts active and the ticks run; without it no tick ever comes.
TEST_F(FrameFourth, TheActiveFlagIsSetAfterTheDisplayStartAndAfterInit) {
  for (const bool row : {false, true}) {
    SCOPED_TRACE(row ? "row on" : "row off");
    jxframe::Game game = frame_test::fake_game(Rows::ZARDEK);
    game.activate_after_start = row;
    game.setup_player = [](JX_PLAYER*) { jx_dsp_set_active(0); };  // the step before the display start
    jxframe::EngineAdapter engine = *game.engine;
    engine.start = [](PCX_BITMAP*) { g_active_at_engine_start = jxframe::active(); };
    game.engine = &engine;
    g_active_at_engine_start = !row;
    seen.on_init = [] {
      jx_dsp_set_active(0);
      g_next_proc = os_window_set_proc(jx_dsp_window(), [](OS_WINDOW* w, uint32_t m, OS_WPARAM wp, OS_LPARAM lp) {
        return m == WM_ACTIVATE ? OS_LRESULT(0) : os_call_window_proc(g_next_proc, w, m, wp, lp);
      });
    };
    const h::Result r = frame_test::run(Script().command(300, 40005), game, "game");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(g_active_at_engine_start, row);
    EXPECT_EQ(seen.ticks.size(), row ? 30u : 0u);
  }
}

// Fullscreen at 640 x 480 with the design size, key 2 widens the virtual screen by 12 when
// the display procedure gets it. With the row it gets it only while the
// game's menu is shown; the key's entry is set either way.
const uint8_t kTwo = 3;  // the scan code and entry of key 2
const jxframe::WindowKey kDigitKeys[] = {{'2', kTwo}};
bool g_menu_shown = false;

TEST_F(FrameFourth, KeysOneToFourReachTheDisplayOnlyWithTheMenuShown) {
  const struct {
    bool row, menu_shown;
    int16_t width;  // the virtual screen after the key
  } kCases[] = {{false, false, 332}, {true, false, 320}, {true, true, 332}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " menu shown " << c.menu_shown);
    jxframe::Game game = frame_test::fake_game(Rows::ZARDEK);
    game.resize_keys_in_menu_only = c.row;
    game.window_keys = kDigitKeys;
    game.window_key_count = 1;
    jxframe::Hooks hooks = *game.hooks;
    hooks.menu_shown = [] { return g_menu_shown; };
    game.hooks = &hooks;
    g_menu_shown = c.menu_shown;
    Script s;
    s.command(100, JX_CMD_HIGHRES).command(200, JX_CMD_DEFAULT_SIZE).press(400, kTwo).command(600, 40005);
    const h::Result r = frame_test::run(s, game, "fourth_keys");
    EXPECT_EQ(r.exit_code, 0);
    ASSERT_FALSE(seen.frames.empty());
    EXPECT_EQ(seen.frames.back().width, c.width);
    EXPECT_TRUE(frame_test::keys_between(seen, 400, 450).count(kTwo));
  }
}

// A tenth of a second through the mixer: whether anything was heard.
bool heard() {
  os_sound_test_take_capture();
  os_sound_test_mix(4410);
  const std::vector<uint8_t> c = os_sound_test_take_capture();
  return std::any_of(c.begin(), c.end(), [](uint8_t b) { return b != 0; });
}

TEST_F(FrameFourth, TheMusicIsOneSongLoadedByName) {
  os_sound_test_manual_clock(1);
  jxframe::Game game = frame_test::fake_game(Rows::ZARDEK);
  game.songs = true;
  game.refill_only_loaded = true;
  static std::vector<std::string> log;
  log.clear();
  seen.on_tick = [] {
    const auto note = [](const char* what) {
      log.push_back(std::string(what) + " " + std::to_string(jxframe::current_music()) +
                    (jxframe::music_on() ? " on" : " off") + (heard() ? " heard" : " silent"));
    };
    if (seen.ticks.size() == 1) {
      jxframe::music_play_file("");
      note("none");
      EXPECT_EQ(jxframe::music_play_file("SND\\1.s3m"), 1);
      note("first");
      EXPECT_EQ(jxframe::music_play_file("SND\\NONE.S3M"), 0);  // the old one goes all the same
      note("missing");
      EXPECT_EQ(jxframe::music_play_file("SND\\2.s3m"), 1);
    }
    if (seen.ticks.size() == 50) note("later");  // refilled meanwhile
    if (seen.ticks.size() == 51) {
      jxframe::music_play_file(nullptr);
      note("stopped");
    }
  };
  const h::Result r = frame_test::run(Script().command(800, 40005), game, "fourth_songs");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"none 0 off silent", "first 1 on heard", "missing 0 off silent",
                                           "later 1 on heard", "stopped 0 off silent"}));
}

}  // namespace
