// The program run in-process on a copy of its sample set, with its hooks
// wrapped to see the key vector each tick: letters, Shift and the window-menu
// commands reach the game as the window procedure says; a system without
// OpenGL ends the start-up with its box.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine3d/gen_keyb.h"
#include "games/vornkel2/vornkel2.h"
#include "games/vornkel2/vornkel2_run_test_util.h"
#include "os/os_input.h"
#include "os/os_sys.h"
#include "os/os_test.h"
#include "tests/jx_harness.h"
#include "tests/jx_test_util.h"

namespace {

namespace h = jx_harness;

struct Tick {
  uint32_t at;
  std::array<uint8_t, 256> keys;
  int32_t menu;
  bool shown, help;
};
std::vector<Tick> g_ticks;
int32_t g_music_at_end = -1;
bool g_fail_first_write = false;  // the shutdown's first settings write fails

void (*g_tick)() = nullptr;
void (*g_shutdown)() = nullptr;
void seen_tick() {
  Tick t{os_tick_count(), {}, vornkel2::state().menus.current, vornkel2::menu_shown(),
         vornkel2::state().menus.help_screen != 0};
  if (const uint8_t* k = gen_keyb_vector()) std::copy(k, k + 256, t.keys.begin());
  g_ticks.push_back(t);
  g_tick();
}
void seen_shutdown() {
  g_music_at_end = jxframe::sound_settings().digital_music;
  if (g_fail_first_write) os_file_test_fail_next_replace();
  g_shutdown();
}

h::Result run(const h::Script& script, const std::string& name = "game") {
  g_ticks.clear();
  return v2_run::run(name, script, [](jxframe::Hooks& hooks) {
    g_tick = hooks.tick;
    g_shutdown = hooks.shutdown;
    hooks.tick = seen_tick;
    hooks.shutdown = seen_shutdown;
  });
}

// The first tick at or after `at` that sees entry `key` set.
const Tick* seen_key(uint32_t at, int key) {
  for (const Tick& t : g_ticks)
    if (t.at >= at && t.keys[size_t(key)]) return &t;
  return nullptr;
}

TEST(Vornkel2Play, LettersShiftHelpAndTheCommands) {
  h::Script s;
  s.press(300, OS_SCAN_A)                                     // a letter: its entry
      .key(600, OS_SCAN_SHIFT, true).press(620, OS_SCAN_S).key(700, OS_SCAN_SHIFT, false)
      .press(900, OS_SCAN_F2)                                 // still reaches the sound hook
      .press(1200, OS_SCAN_F1)                                // the Help menu
      .command(1600, 40004)
      .command(1800, 41002)                                   // the About box
      .command(2200, 40005);
  const h::Result r = run(s);
  EXPECT_EQ(r.exit_code, 0);
  const Tick* a = seen_key(300, 30);
  ASSERT_NE(a, nullptr);
  EXPECT_LT(a->at, 340u);
  // One pass long: cleared after it.
  EXPECT_EQ(seen_key(a->at + 40, 30), nullptr);
  const Tick* shift_s = seen_key(620, 31);
  ASSERT_NE(shift_s, nullptr);
  EXPECT_EQ(shift_s->keys[OS_SCAN_SHIFT], 1);
  EXPECT_EQ(g_music_at_end, 0);  // F2 switched the music off
  bool help = false;
  for (const Tick& t : g_ticks)
    if (t.at > 1200 && t.at < 1600) help = help || (t.menu == vornkel2::MENU_HELP && t.shown && t.help);
  EXPECT_TRUE(help);
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0].dialog, "AboutBox");
}

// The preferences are written as one temporary file renamed over the old one:
// when that write fails none of its keys land, the file keeps its old
// preferences, one box names the file, and the writes after it find it whole.
TEST(Vornkel2Play, AFailedSettingsWriteKeepsTheOldBytes) {
  g_fail_first_write = true;
  const h::Result r = run(h::Script().command(300, 40005), "failed_write");
  g_fail_first_write = false;
  EXPECT_EQ(r.exit_code, 0);
  const std::string ini = jx_test::read_file(jx_test::work_dir() + "/failed_write/VORNKEL2.INI");
  for (const char* part : {"[Display]\r\n", "[Preferences]\r\nSky=1\r\nFog=1\r\n", "[Sound]\r\nDigitalMusic=1\r\n"})
    EXPECT_NE(ini.find(part), std::string::npos) << part << " in " << ini;
  EXPECT_EQ(ini.find("Mission Level"), std::string::npos) << ini;
  const std::vector<std::string> boxes = h::box_texts(r);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("VORNKEL2.INI"), std::string::npos) << boxes[0];
  for (const std::string& name : h::names_in(jx_test::work_dir() + "/failed_write"))
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

// Space on level 1's briefing starts the level and its music: silent while the
// briefing is up, level 1's tune heard once it plays. Effects off, so only the
// music can be heard; the device mixes on the test's clock.
struct Heard {
  uint32_t at;
  bool briefing, active, music_on, heard;
};
std::vector<Heard> g_heard;
void (*g_frame)() = nullptr;
void heard_frame() {
  g_frame();
  const uint32_t now = os_tick_count();
  // Once in each tenth of a second.
  if (!g_heard.empty() && now / 100 == g_heard.back().at / 100) return;
  os_sound_test_take_capture();
  os_sound_test_mix(4410);
  const std::vector<uint8_t> c = os_sound_test_take_capture();
  const bool heard = std::any_of(c.begin(), c.end(), [](uint8_t b) { return b != 0; });
  const vornkel2::State& st = vornkel2::state();
  g_heard.push_back({now, st.briefing != 0, st.game_active != 0, jxframe::music_on(), heard});
}

TEST(Vornkel2Play, SpaceStartsLevel1AndItsMusic) {
  g_heard.clear();
  os_sound_test_manual_clock(1);
  h::Script s;
  s.press(300, OS_SCAN_SPACE).press(700, OS_SCAN_ENTER).press(1100, OS_SCAN_ENTER).press(1500, OS_SCAN_ENTER);
  s.press(2900, OS_SCAN_SPACE).command(3600, 40005);
  const h::Result r = v2_run::run(
      "music", s,
      [](jxframe::Hooks& hooks) {
        g_frame = hooks.frame;
        hooks.frame = heard_frame;
      },
      [] {
        const std::string ini = jx_test::read_file("VORNKEL2.INI");
        ASSERT_EQ(ini.find("[Sound]"), std::string::npos) << ini;
        jx_test::write_file("VORNKEL2.INI", ini + "[Sound]\r\nSoundEffects=0\r\n");
      });
  os_sound_test_reset();
  os_sound_test_manual_clock(0);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.boxes.empty()) << (r.boxes.empty() ? "" : h::box_texts(r).front());
  bool briefing = false, playing = false;
  for (const Heard& h : g_heard) {
    if (h.at > 2000 && h.at < 2900) {
      briefing = briefing || h.briefing;
      EXPECT_TRUE(h.briefing) << h.at;
      EXPECT_FALSE(h.music_on || h.heard) << h.at;
    }
    if (h.at > 3000 && h.at < 3600) {
      playing = playing || h.active;
      EXPECT_TRUE(h.active && !h.briefing) << h.at;
      EXPECT_TRUE(h.music_on && h.heard) << h.at;
    }
  }
  EXPECT_TRUE(briefing);
  EXPECT_TRUE(playing);
}

// Without OpenGL the engine's start in the game's init ends the program with
// its box and a quit: everything is taken down, the settings stay as they
// were but for the display's crash mark (written as the window came up), and
// the next run in the same process starts and ends cleanly.
TEST(Vornkel2Play, WithoutOpenGLTheStartEndsWithItsBox) {
  os_gl_test_refuse(1);
  const h::Result r = run(h::Script().command(500, 40005), "no_gl");
  os_gl_test_refuse(0);
  EXPECT_NE(r.exit_code, 0);
  EXPECT_EQ(h::box_texts(r), std::vector<std::string>({"Error: ChoosePixelFormat failed"}));
  EXPECT_TRUE(g_ticks.empty());
  const std::string dir = jx_test::work_dir() + "/no_gl";
  std::string settings = jx_test::read_file(std::string(VORNKEL2_DATA) + "/VORNKEL2.INI");
  settings.replace(settings.find("Fullscreen=0"), 12, "Fullscreen=1");
  EXPECT_EQ(jx_test::read_file(dir + "/VORNKEL2.INI"), settings);

  const h::Result next = run(h::Script().command(500, 40005), "after_no_gl");
  EXPECT_EQ(next.exit_code, 0);
  EXPECT_TRUE(next.boxes.empty()) << h::box_texts(next).front();
  EXPECT_GE(g_ticks.size(), 40u);
  EXPECT_NE(jx_test::read_file(jx_test::work_dir() + "/after_no_gl/VORNKEL2.INI").find("Mission Level=1"),
            std::string::npos);
}

}  // namespace
