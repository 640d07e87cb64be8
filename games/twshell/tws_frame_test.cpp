// The tile world on the frame, run whole in-process with the test game: the
// keys the shell adds (Enter during the demos, any key as A, Ctrl+Shift
// combinations), the engine's sounds through the frame, a resize through the
// engine's viewport and the smoothing pass (golden frames), and the
// language's messages and credits.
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
#include "sound/jx_snd.h"
#include "tests/jx_test_util.h"
#include "tileworld/tw_back.h"
#include "tileworld/tw_engine.h"
#include "tileworld/tw_render.h"
#include "tileworld/tw_world.h"
#include "tools/mkdata/mk_tileworld.h"
#include "tools/mkdata/mk_zardek.h"

namespace {

using jx_harness::Script;
using tws_test::seen;
using twshell::tws;
namespace h = jx_harness;

// The frame's own behaviour, outside the attract sequence: one recorded demo
// in the list, and every frame leaves playback.
class ShellFrame : public testing::Test {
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
};

TEST_F(ShellFrame, TheShellsKeys) {
  // Buttons unbound: only the window procedure sets entries here.
  seen.on_setup = [](JX_PLAYER* p) { jx_play_setup(p, 1, -1, -1, -1, -1, 0, 0, 0, 0); };
  seen.on_tick = [] {
    const uint32_t now = os_script_now();
    tws_test::demo.playback = now >= 180 && now < 230;
  };
  const struct {
    uint32_t at;
    std::vector<int> scans;  // pressed together
    std::set<int> entries;
  } kCases[] = {
      {100, {h::KEY_ESCAPE}, {}},        // the flow takes it: the title menu opens
      {150, {h::KEY_ENTER}, {}},         // Enter outside demo playback
      {200, {h::KEY_ENTER}, {OS_SCAN_ENTER, OS_SCAN_A}},  // in playback (any key held also sets A there)
      {250, {h::KEY_CTRL, h::KEY_SHIFT, h::KEY_L}, {OS_SCAN_F5}},
      {300, {h::KEY_L}, {}},
      {350, {h::KEY_CTRL, h::KEY_SHIFT, h::KEY_A}, {}},
      {400, {h::KEY_CTRL, h::KEY_SHIFT, h::KEY_I}, {}},
      {450, {h::KEY_A}, {}},
  };
  Script s;
  for (const auto& c : kCases)
    for (size_t i = 0; i < c.scans.size(); ++i) s.press(c.at + uint32_t(5 * i), c.scans[i], 30 - uint32_t(5 * i));
  s.command(500, 40005);
  const h::Result r = tws_test::run(s);
  EXPECT_EQ(r.exit_code, 0);
  for (const auto& c : kCases) EXPECT_EQ(keys_between(c.at, c.at + 45), c.entries) << "keys at " << c.at;
  EXPECT_EQ(tw_shading.smoothing, 1);  // Ctrl+Shift+A toggled the edge smoothing
  EXPECT_EQ(seen.invulnerable, 1);     // Ctrl+Shift+I the invulnerability
}

// The engine plays the rules' sounds through the frame's effect table.
TEST_F(ShellFrame, TheEnginesSoundsGoThroughTheFrame) {
  os_sound_test_manual_clock(1);
  static std::vector<bool> playing;
  playing.clear();
  seen.on_tick = [] {
    if (seen.ticks.size() != 1) return;
    engine_play_sample(12);
    playing.push_back(jx_snd_effect_is_playing(jxframe::effect(12)) != 0);
  };
  const h::Result r = tws_test::run(Script().command(100, 40005));
  os_sound_test_reset();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(playing, (std::vector<bool>{true}));
}

// The test game's picture: a field, its border, and a cross through the
// viewport's centre, which only the engine's viewport knows.
void draw_pattern() {
  jx_bit_fill_rect(&jxframe::screen(), nullptr, 40);
  const int w = jxframe::screen().line_width, hgt = jxframe::screen().line_count;
  uint8_t* p = jxframe::screen().pixels;
  for (int x = 0; x < w; ++x) p[x] = p[size_t(hgt - 1) * size_t(w) + size_t(x)] = 200;
  for (int y = 0; y < hgt; ++y) p[size_t(y) * size_t(w)] = p[size_t(y) * size_t(w) + size_t(w - 1)] = 200;
  for (int x = 0; x < w; ++x) p[size_t(tw_view.center_y) * size_t(w) + size_t(x)] = 120;
  for (int y = 0; y < hgt; ++y) p[size_t(y) * size_t(w) + size_t(tw_view.center_x)] = 120;
}

// The frames the shell draws itself, golden through the virtual screen.
TEST_F(ShellFrame, AResizeRedrawsThroughTheViewportAndAPassSmoothsTheFrame) {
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

TEST_F(ShellFrame, ALanguageChangeReloadsMessagesAndCredits) {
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
