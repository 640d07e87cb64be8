// The demo recorder (games/common's, 40,000 numbers and 20,000 key bytes,
// with this game's texts): keys and random numbers recorded or replayed,
// "demo%i.dat" written and demo files played; and the attract sequence's
// list (games/landshell) with this game's hooks.
#include <cstdio>
#include <vector>

#include "engine3d/gen_gl.h"
#include "engine3d/gen_info.h"
#include "engine3d/gen_keyb.h"
#include "engine3d/gen_mem.h"
#include "games/landshell/lsh_attract.h"
#include "games/vornkel2/vornkel2_rules_local.h"
#include "os/os_sys.h"
#include "platform/input/jx_input.h"

namespace vornkel2 {

namespace {

void* allocate(int32_t size, const char* name) { return gen_mem_malloc(__FILE__, __LINE__, size, name); }
void release(void* block) { gen_mem_free(__FILE__, __LINE__, block); }
void fatal(const char* text) { rules_fatal("%s", text); }
const jxframe::DemoServices kServices = {allocate, release, fatal};

constexpr jxframe::DemoTexts kTexts = {
    "Not enough memory for rand_table",
    "Not enough memory for player_movement_table",
    "Too many rand steps...",
    "Too many demo steps...",
    "get_next_key: Too many player movement steps...",
    "demo_load_and_start: cant open file %s",
    "demo_load_and_start: bad demo file %s",
    "demo_saving_stop_and_save: cant create file %s",
};

jxframe::DemoRecorder g_demo{DEMO_SIZES, kServices, kTexts};
landshell::DemoList* g_list = nullptr;

// The recorder follows the game's flags.
jxframe::DemoRecorder& demo() {
  // Both flags are copied on every call, so calling through demo() keeps the recorder in step with
  // the game. Code that touches g_demo directly sees the flags as they were at the last such call.
  g_demo.playback = state().playback != 0;
  g_demo.recording = state().recording != 0;
  return g_demo;
}

// Enter and Ctrl both count as KEY_ACTION. V and C come through the host's optional hook and read
// as released when it is not set.
int live_key(int32_t bit) {
  const Host& h = host();
  switch (bit) {
    case KEY_LEFT: return gen_keyb_get(SCAN_LEFT) != 0;
    case KEY_RIGHT: return gen_keyb_get(SCAN_RIGHT) != 0;
    case KEY_UP: return gen_keyb_get(SCAN_UP) != 0;
    case KEY_DOWN: return gen_keyb_get(SCAN_DOWN) != 0;
    case KEY_JUMP: return gen_keyb_get(SCAN_SPACE) != 0;
    case KEY_ACTION: return gen_keyb_get(SCAN_ENTER) != 0 || gen_keyb_get(SCAN_CTRL) != 0;
    case KEY_V: return h.input_key ? h.input_key(SCAN_V) != 0 : 0;
    case KEY_C: return h.input_key ? h.input_key(SCAN_C) != 0 : 0;
    default: return 0;
  }
}

// ---- The attract sequence's hooks ----

void loading_screen() {
  draw_message(MSG_LOADING);
  gen_gl_swap_buffers();
}

void demo_start(const char* file, bool credits) {
  landshell::credits().on = credits;
  demo_load_and_start(file);
}

PCX_BITMAP* screen() { return state().screen; }
JX_PALETTE* palette() { return jxframe::ready() ? jxframe::palette() : nullptr; }

}  // namespace

landshell::AttractHooks attract_hooks() {
  landshell::AttractHooks h{};
  h.now = os_tick_count;
  h.menu_shown = menu_shown;
  h.loading_screen = loading_screen;
  h.music_load = app_s3m_load;
  h.music_stop = app_s3m_stop;
  h.demo_start = demo_start;
  h.demo_end = level_free;
  h.key_map = app_set_key_map;
  h.draw_movie = landshell::draw_movie_on_window;
  h.screen = screen;
  h.palette = palette;
  h.movie_playing = &flow().movie_playing;
  return h;
}

// ---- Tables ----

void demo_tables_init() {
  // With recording off, and playback off too, get_next_key() returns before it reaches the tables.
  state().recording = 0;
  g_demo.reset();
  g_demo.allocate();
}

void demo_tables_free() {
  state().recording = 0;
  g_demo.free();
  g_demo.reset();
}

jxframe::DemoRecorder& demo_recorder() { return demo(); }
int32_t demo_key_step() { return g_demo.movement_position; }

// ---- Keys and numbers ----

int demo_rand() { return demo().rand(); }

// Takes exactly one bit per call. KEY_LEFT | KEY_JUMP (17) equals none of the eight and ends in
// the fatal error, so callers that want a whole byte must loop over the bits.
int get_key(int32_t bit) {
  if (bit != KEY_LEFT && bit != KEY_RIGHT && bit != KEY_UP && bit != KEY_DOWN && bit != KEY_JUMP &&
      bit != KEY_ACTION && bit != KEY_V && bit != KEY_C) {
    gen_fatal_error("wrong key number in get_key -> %i", bit);
    return 0;
  }
  // The keyboard is not read during playback, so a key held by the user cannot mix with the
  // recorded ones.
  const bool live = state().playback ? false : live_key(bit) != 0;
  return demo().key_bit(uint8_t(bit), live) ? 1 : 0;
}

// Closes a tick, so it belongs after that tick's get_key() and demo_rand() calls. advance()
// returns true when a replay has used its last key byte: with two bytes the second call stops the
// level, and with none the first call does.
void get_next_key() {
  State& s = state();
  if (!s.recording && !s.playback) return;
  if (!demo().advance()) return;
  // The demo ran out: the level stands still and the list moves on.
  s.game_active = 0;
  // Ticks already queued are dropped, or they would still be waiting after the level has stopped.
  jxframe::set_pending_ticks(0);
  landshell::demo_list_end_item(g_list);
}

// ---- Recording ----

void demo_saving_start() {
  State& s = state();
  // Recording and replay share one recorder and its tables, so a running demo must not be recorded
  // over.
  if (s.playback) return;
  s.recording = 1;
  demo().start_recording();
  if (g_demo.movement_table) g_demo.movement_table[0] = 0;
}

void demo_saving_stop_and_save() {
  State& s = state();
  if (!s.recording) return;
  char name[32];
  // The longest int gives "demo-2147483648.dat", 19 characters and the terminator, which fits in
  // 32.
  snprintf(name, sizeof name, "demo%i.dat", int(s.current_level));
  demo().write(name, s.current_level);
  s.recording = 0;
  // demo() copied the flag while it was still 1, so the recorder's own copy is cleared as well.
  g_demo.recording = false;
}

// ---- Playback ----

void demo_load_and_start(const char* path) {
  level_free();
  jxframe::DemoFile file;
  // The file is read into a local and checked against the recorder's table sizes. g_demo takes
  // nothing from it until use() below.
  const jxframe::DemoLoad r = jxframe::DemoRecorder::load_file(path, g_demo.sizes, &file);
  if (r == jxframe::DemoLoad::CANT_OPEN) {
    g_demo.report(kTexts.cant_open, path ? path : "");
    return;
  }
  // Refused whole before any of it is used: the level and playback stay.
  if (r != jxframe::DemoLoad::OK || file.level < 0 || file.level > HELP_LEVEL) {
    g_demo.report(kTexts.bad_file, path);
    return;
  }
  // A number in range may still have no level behind it. This is tested before current_level and
  // playback change.
  const LevelInfo level = level_info(file.level);
  if (!level.defined) {
    rules_fatal("start game:level %i has not been defined", int(file.level));
    return;
  }
  State& s = state();
  s.current_level = file.level;
  // Set before demo(), which copies the flag into the recorder, and before level_load(), so the
  // level already starts as a replay.
  s.playback = 1;
  demo().use(file);
  level_load(level.area_def, level.area_map);
  landshell::credits_reset();
}

// ---- The demo list ----

void demo_list_open(const char* file) {
  // g_list is the only pointer kept to the list, so the old one is freed before it is overwritten.
  demo_list_close();
  g_list = landshell::demo_list_load(file, "Demos", attract_hooks());
}

void demo_list_close() {
  landshell::demo_list_free(g_list);
  g_list = nullptr;
}

landshell::DemoList* demo_list() { return g_list; }
void demo_list_update() { landshell::demo_list_update(g_list); }
void demo_list_activate(int32_t on) { landshell::demo_list_activate(g_list, on != 0); }
bool demo_list_active() { return landshell::demo_list_active(g_list); }

}  // namespace vornkel2
