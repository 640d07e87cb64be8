/*
 * Runs a game's own rows through the real frame, with hooks that record what happens in place of
 * game logic. `make` copies a row and swaps in the recording hooks, a plain engine and a simple
 * state hash; `run` prepares the folder, records, menu and profile, then starts the frame under
 * the harness. During the run the hooks append to the shared `seen` and call whatever callbacks a
 * test placed there. Each run clears the records first, so a test reads them before starting
 * another.
 */
#include "games/common/jx_frame_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "games/jxmoltra/moltra.h"
#include "games/jxzardek/zardek.h"
#include "games/vornkel2/vornkel2.h"
#include "os/os_menu.h"
#include "os/os_sys.h"
#include "platform/dsp/jx_dsp.h"
#include "tools/mkdata/mk_zardek.h"

namespace frame_test {

Seen seen;
// One object for all the fake games; `run` below does not reset it, unlike the records in `seen`.
jxframe::Flow flow;

namespace {

OS_WNDPROC g_next_proc = nullptr;
uint8_t* g_key_map = nullptr;

// Noted before it is passed on, so a message stands ahead of those its handling causes: a command
// comes before the click it posts. Messages from before `init` are not in the list.
OS_LRESULT spy(OS_WINDOW* w, uint32_t m, OS_WPARAM wp, OS_LPARAM lp) {
  seen.window_messages.push_back(m);
  return os_call_window_proc(g_next_proc, w, m, wp, lp);
}

void init(int32_t, int32_t) {
  seen.inits++;
  g_key_map = static_cast<uint8_t*>(calloc(jxframe::KEY_MAP_SIZE, 1));
  jxframe::attach_key_map(g_key_map);
  g_next_proc = os_window_set_proc(jx_dsp_window(), spy);
  // Last, so the callback finds the key map attached and can replace the player's controls.
  if (seen.on_init) seen.on_init();
}

void shutdown() {
  seen.shutdowns++;
  if (seen.on_shutdown) seen.on_shutdown();
  // Detached before the free, so the frame is not left holding a dead map.
  jxframe::attach_key_map(nullptr);
  free(g_key_map);
  g_key_map = nullptr;
}

void tick() {
  Seen::Tick t{os_tick_count(), {}};
  // A copy, because the frame goes on changing the map: a held arrow reads 16, then 12, 8, 4, 0
  // once released.
  memcpy(t.keys.data(), jxframe::keys(), 256);
  seen.ticks.push_back(t);
  // After the push, so the callback's `seen.ticks.size()` counts the current tick and is 1 in the
  // first.
  if (seen.on_tick) seen.on_tick();
}

void frame() {
  seen.frames.push_back({os_tick_count(), jxframe::screen().line_width, jxframe::in_pass()});
  if (seen.on_frame) seen.on_frame();
}

void command(uint32_t id) { seen.commands.push_back(id); }

void language() {
  seen.languages++;
  char file[260] = {};
  // A failed lookup still adds an entry, an empty one, so the list keeps one entry per call.
  seen.message_files.push_back(jxframe::language_file("Messages", file) ? file : "");
}

void movie_ended() { seen.movies_ended++; }
uint32_t hash() { return uint32_t(seen.ticks.size()); }

const jxframe::Hooks kHooks = {
    .init = init,
    .shutdown = shutdown,
    .tick = tick,
    .pass_keys = nullptr,
    .frame = frame,
    .screen_state = nullptr,
    .before_ticks = nullptr,
    .after_frame = nullptr,
    .key_down = nullptr,
    .command = command,
    .language = language,
    .movie_ended = movie_ended,
};

// An engine that draws nothing of its own: the frame's picture goes to the display as it stands.
void present(PCX_BITMAP* screen) {
  jx_dsp_draw_bitmap(screen, 0);
  jx_dsp_present();
}
void nothing_on(PCX_BITMAP*) {}
void nothing() {}
void resized(PCX_BITMAP*, bool) {}
const jxframe::EngineAdapter kEngine = {nullptr, nullptr, nothing_on, nothing, present, resized};

// What is not replaced here, such as the pending cap and the profile, stays the game's own.
jxframe::Game make(const jxframe::Game& rows) {
  jxframe::Game g = rows;
  g.resource = "FRAMETEST";
  g.hooks = &kHooks;
  g.engine = &kEngine;
  g.flow = &flow;
  g.state_hash = hash;
  g.effects_hash = nullptr;
  return g;
}

// A menu with the parts the display and sound modules fill.
const OS_MENU_DEF kMenu[] = {
    {0, OS_MF_POPUP, 0, "&Game"},     {1, OS_MF_POPUP, 0, "&Language"}, {2, 0, 59999, "-"},
    {1, 0, 40005, "E&xit"},           {0, OS_MF_POPUP, 0, "&Display"},  {1, 0, 50003, "&Fullscreen"},
    {1, 0, 50001, "a"},               {1, 0, 50002, "b"},               {1, 0, 50004, "c"},
    {1, 0, 50005, "d"},               {1, 0, 50006, "e"},               {1, 0, 50007, "f"},
    {1, OS_MF_POPUP, 0, "&Size"},     {2, 0, 59999, "-"},               {0, OS_MF_POPUP, 0, "&Sound"},
    {1, 0, 51001, "&Music"},          {1, 0, 51002, "&Effects"},        {1, OS_MF_SEPARATOR, 0, nullptr},
    {1, OS_MF_POPUP, 0, "&Quality"},  {2, 0, 51003, "&Low"},            {2, 0, 51004, "&Medium"},
    {2, 0, 51005, "&High"},           {0, OS_MF_POPUP, 0, "&Help"},     {1, 0, 41001, "&Help Topics"},
    {1, 0, 41002, "&About"},          {-1, 0, 0, nullptr},
};
const OS_STRING_ENTRY kStrings[] = {{101, "RESOURCE.DAT"}, {0, nullptr}};

}  // namespace

std::string rows_name(Rows rows) {
  return rows == Rows::ZARDEK ? "JXZARDEK" : rows == Rows::MOLTRA ? "JXMOLTRA" : "VORNKEL2";
}

const jxframe::Game& fake_game(Rows rows) {
  static const jxframe::Game zardek_rows = make(zardek::game().frame);
  static const jxframe::Game moltra_rows = make(moltra::game().frame);
  static const jxframe::Game vornkel2_rows = make(vornkel2::game());
  return rows == Rows::ZARDEK ? zardek_rows : rows == Rows::MOLTRA ? moltra_rows : vornkel2_rows;
}

void install_menu(const char* resource) {
  // Cleared first, since every run in the process installs the menu again.
  os_menu_resource_clear();
  os_menu_resource_add(resource, 1025, kMenu);
  os_menu_resource_add(resource, 2050, kMenu);
  os_string_table_set(kStrings);
}

void write_sample(const std::string& folder) {
  std::string error;
  if (!mk::write_set_packed(mk::zardek_set(), folder, &error)) ADD_FAILURE() << error;
}

jx_harness::Result run(const jx_harness::Script& script, Rows rows, const std::string& folder) {
  return run(script, fake_game(rows), folder);
}

jx_harness::Result run(const jx_harness::Script& script, const jxframe::Game& game, const std::string& folder) {
  // An existing folder is kept as it is, so a test can prepare one beforehand, and settings saved
  // by one run reach the next run in it.
  if (!std::filesystem::exists(folder)) write_sample(folder);
  seen.clear_records();
  install_menu("FRAMETEST");
  jx_profile_set(game.profile);
  jx_harness::Script guarded = script;
  // A script that never exits still ends, at 60000 on its clock.
  guarded.close(60000);
  return jx_harness::run_in_process([&game] { return jxframe::run(game, jxframe::RunOptions{true}, ""); }, folder,
                                    guarded);
}

std::vector<int> keys_at(const Seen::Tick& tick) {
  std::vector<int> out;
  // Arrows are left out because their strength fades over several ticks and would spill into later
  // time spans; tests read them directly.
  for (int i = 0; i < 256; ++i)
    if (tick.keys[size_t(i)] && i != OS_SCAN_UP && i != OS_SCAN_LEFT && i != OS_SCAN_RIGHT && i != OS_SCAN_DOWN)
      out.push_back(i);
  return out;
}

// The span is half open: for 200 to 290, a tick at 200 counts and one at 290 does not.
std::set<int> keys_between(const Seen& seen, uint32_t from, uint32_t to) {
  std::set<int> out;
  for (const auto& t : seen.ticks)
    if (t.at >= from && t.at < to)
      for (int k : keys_at(t)) out.insert(k);
  return out;
}

}  // namespace frame_test
