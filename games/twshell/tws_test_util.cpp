/*
 * Drives a small game through the shell in-process and records what its hooks are given, so that a
 * test can check the run afterwards. run writes the sample set if needed, clears the records and
 * passes kGame to run_game, which hands it to twshell::run under a scripted input. During the run
 * the hooks fill the global seen and call the test's callbacks, from which capture_screen and
 * presented can take pictures. Flow, recorder and records are single globals, so runs must follow
 * one another.
 */
#include "games/twshell/tws_test_util.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <vector>

#include "os/os_menu.h"
#include "os/os_sys.h"
#include "os/os_test.h"
#include "platform/base/jx_base.h"
#include "platform/dsp/jx_dsp.h"
#include "platform/mem/jx_mem.h"
#include "tests/jx_test_util.h"
#include "tests/jx_golden.h"
#include "tileworld/tw_engine.h"
#include "tools/mkdata/mk_zardek.h"

namespace tws_test {

Seen seen;
std::string demo_list;
bool outside_demos = false;
jxframe::Flow flow;
jxframe::DemoRecorder demo{twshell::DEMO_SIZES, twshell::DEMO_SERVICES};

namespace {

// The sample set's effects, as the game's table names them.
const std::vector<std::string> kEffectNames = mk::zardek_effect_files();
// These pointers go into the strings of kEffectNames, which must be built first and never change.
// kGame in turn keeps this vector's buffer, so the three definitions have to stay in this order.
const std::vector<const char*> kEffects = [] {
  std::vector<const char*> v;
  for (const std::string& n : kEffectNames) v.push_back(n.c_str());
  return v;
}();
const uint8_t kDecayed[] = {OS_SCAN_RIGHT, OS_SCAN_LEFT, OS_SCAN_UP, OS_SCAN_DOWN};

// The values live in seen, so a test can read or set them directly, and clear_records puts them
// back to 1 and 0 before each run.
jxframe::Preference g_preferences[] = {
    {"Textured_Sky", &seen.textured, 1, 1, 0, 1},
    {"Antialiasing", &seen.smooth, 0, 0, 0, 1},
};

OS_WNDPROC g_next_proc = nullptr;

// Records the message number, then passes the message on to the procedure that init replaced, so
// the window behaves as usual.
OS_LRESULT spy(OS_WINDOW* w, uint32_t m, OS_WPARAM wp, OS_LPARAM lp) {
  seen.window_messages.push_back(m);
  return os_call_window_proc(g_next_proc, w, m, wp, lp);
}

void init(int32_t, int32_t, int32_t) {
  seen.inits++;
  jxframe::read_preferences(twshell::tws.game->frame);
  jxframe::attach_key_map(static_cast<uint8_t*>(named_malloc(jxframe::KEY_MAP_SIZE, "mapa_teclado")));
  memset(jxframe::key_map(), 0, jxframe::KEY_MAP_SIZE);
  tws_test::demo.allocate();
  g_next_proc = os_window_set_proc(jx_dsp_window(), spy);
  // Called last, so the callback finds the preferences, a zeroed key map, the recorder and the
  // message spy in place.
  if (seen.on_init) seen.on_init();
}

void shutdown() {
  seen.shutdowns++;
  // Called before anything is released, so the callback can still use the key map and the
  // recorder.
  if (seen.on_shutdown) seen.on_shutdown();
  jxframe::write_preferences(twshell::tws.game->frame);
  jx_mem_free(jxframe::key_map());
  jxframe::attach_key_map(nullptr);
  tws_test::demo.free();
  twshell::free_high_scores();
  twshell::free_credits();
  twshell::free_game_messages();
}

void update() {
  Seen::Tick t{os_tick_count(), {}};
  // The keys are copied before on_tick runs, so a key the callback changes shows up in the next
  // tick's record at the earliest.
  memcpy(t.keys.data(), jxframe::key_map(), 256);
  seen.ticks.push_back(t);
  seen.messages_seen.push_back(twshell::game_message(1));
  if (seen.on_tick) seen.on_tick();
}

void frame() {
  seen.frames.push_back({os_tick_count(), jxframe::screen().line_width, jxframe::in_pass()});
  // Applied after each drawn frame, so a demo, menu or pause begun since then lasts until the next
  // frame is drawn.
  if (outside_demos) {
    tws_test::demo.playback = false;
    tws_test::flow.menu_open = false;
    tws_test::flow.paused = false;
  }
  if (seen.on_frame) seen.on_frame();
}

void setup(JX_PLAYER* player) {
  if (seen.on_setup) seen.on_setup(player);
}

void start_level() {
  if (seen.on_start_level) seen.on_start_level();
}

void level_view() { seen.level_views.push_back(os_tick_count()); }
void invulnerable() { seen.invulnerable++; }
// The number of ticks recorded stands in for a hash of the game's state.
uint32_t hash() { return uint32_t(seen.ticks.size()); }

const twshell::Game kGame = {
    // The sample set's effects, two preferences, buttons as JXZARDEK binds them.
    .frame = twshell::frame_rows({"TWSTEST", kEffects.data(), int32_t(kEffects.size()), g_preferences, 2, kDecayed, 4,
                                  {OS_SCAN_SPACE, OS_SCAN_ENTER, OS_SCAN_SPACE, OS_SCAN_ENTER},
                                  {OS_SCAN_SPACE, OS_SCAN_ENTER, OS_SCAN_SPACE, OS_SCAN_ENTER}, true},
                                 &flow, setup, hash, nullptr),
    .demo = &demo,
    .antialiasing = &seen.smooth,
    .init_game = init,
    .game_shutdown = shutdown,
    .update_game = update,
    .draw_frame = frame,
    .draw_level_view = level_view,
    .toggle_invulnerable = invulnerable,
    .samples = {3, 4, 5, 6, 7, 8},
    .new_game_tick = true,
    .start_level = start_level,
};

}  // namespace

const twshell::Game& test_game() { return kGame; }

void write_sample(const std::string& folder) {
  std::string error;
  if (!mk::write_set_packed(mk::zardek_set(), folder, &error)) ADD_FAILURE() << error;
  // Written after the set, so it replaces the set's own list.
  if (!demo_list.empty()) jx_test::write_file(folder + "/DATA/DEMOS.DAT", demo_list);
}

jx_harness::Result run(const jx_harness::Script& script, const std::string& folder) {
  // An existing folder is used as it stands: a second run there sees the files the first one left,
  // and a changed demo_list has no effect.
  if (!std::filesystem::exists(folder)) write_sample(folder);
  // The callbacks on_setup and on_start_level survive this, so they can be set before the run and
  // stay set for the next one.
  seen.clear_records();
  frame_test::install_menu("TWSTEST");
  return run_game(kGame, script, folder);
}

jx_harness::Result run_game(const twshell::Game& game, const jx_harness::Script& script, const std::string& folder,
                            uint32_t close_ms) {
  jx_profile_set(JX_PROFILE_TILEWORLD);
  // The closing time goes into a copy, which leaves the caller's script unchanged for another run.
  jx_harness::Script guarded = script;
  guarded.close(close_ms);
  return jx_harness::run_in_process([&game] { return twshell::run(game, jxframe::RunOptions{true}, ""); }, folder,
                                    guarded);
}

Presented presented() {
  Presented p;
  int w = 0, h = 0;
  const std::vector<uint32_t>& window = os_display_test_frame(&w, &h);
  const int bar = os_menu_bar_height(jx_dsp_window());
  if (w <= 0 || h <= bar || window.size() < size_t(w) * size_t(h)) return p;
  p.width = w;
  p.height = h - bar;
  // Skips the menu bar's rows at the top. For example, with w 640, h 420 and bar 20 the copy
  // starts at pixel 12800 and holds 400 rows.
  p.pixels.assign(window.begin() + ptrdiff_t(bar) * w, window.begin() + ptrdiff_t(h) * w);
  return p;
}

int differing(const Presented& a, const Presented& b) {
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return -1;
  int n = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i];
  return n;
}

Screen capture_screen() {
  Screen s;
  const PCX_BITMAP& b = jxframe::screen();
  if (!b.pixels || b.bits_per_pixel != 8 || b.line_width <= 0 || b.line_count <= 0) {
    ADD_FAILURE() << "no 8-bit virtual screen to capture";
    return s;
  }
  s.width = b.line_width;
  s.height = b.line_count;
  s.pixels.assign(b.pixels, b.pixels + size_t(s.width) * size_t(s.height));
  const JX_PALETTE* p = jxframe::movie_state() != jxframe::MOVIE_NONE && jxframe::movie().palette
                            ? jxframe::movie().palette
                            : jxframe::palette();
  // Without a palette the colours stay zero.
  if (p) memcpy(s.palette, p->colors, sizeof s.palette);
  return s;
}

testing::AssertionResult match_screen(const std::string& name, const Screen& screen) {
  return jx_golden::match_indexed(name, screen.pixels.data(), screen.width, screen.height, screen.width,
                                  screen.palette);
}


void quit_by_menu(jx_harness::Script& script, uint32_t at) {
  namespace h = jx_harness;
  // With at = 1000 the keys fall at 1000, 1400, 1800 and 2200.
  script.press(at, h::KEY_UP).press(at + 400, h::KEY_ENTER).press(at + 800, h::KEY_UP).press(at + 1200, h::KEY_ENTER);
}

void type_name_b_eq_d(jx_harness::Script& script, uint32_t at, int confirm) {
  namespace h = jx_harness;
  const uint32_t n = at;
  script.press(n, h::KEY_UP).press(n + 400, confirm);
  script.press(n + 800, h::KEY_DOWN).press(n + 1200, h::KEY_DOWN).press(n + 1600, confirm);
  script.press(n + 2000, h::KEY_UP).press(n + 2400, h::KEY_UP).press(n + 2800, h::KEY_UP).press(n + 3200, confirm);
  // This last press comes 800 ms after the one before it, not 400. With at = 1000 the confirms
  // fall at 1400, 2600, 4200 and 5000.
  script.press(n + 4000, confirm);
}

}  // namespace tws_test
