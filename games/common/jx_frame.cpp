// The frame: start-up by its table of steps, the message loop with its fixed
// ticks, the timer callback, movies and the shutdown.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "games/common/jx_frame_local.h"
#include "os/os_sys.h"
#include "os/os_test.h"
#include "platform/bit/jx_bit_fill.h"
#include "platform/dsp/jx_dsp_splash.h"
#include "platform/dsp/jx_dx.h"
#include "platform/error/jx_error.h"
#include "platform/font/jx_font.h"
#include "platform/input/jx_input.h"
#include "platform/io/jx_io.h"
#include "platform/list/jx_list.h"
#include "platform/mem/jx_mem.h"
#include "platform/menu/jx_menu.h"
#include "platform/msgbox/jx_msgbox.h"
#include "platform/pal/jx_pal.h"
#include "platform/str/jx_str.h"

namespace jxframe {

FrameState g_frame;

namespace {

FrameState& f = g_frame;

// The module init records, the game's for the whole run (every switch off).
JX_DX_INIT g_dx_init;
JX_MODULE_INIT g_error_init, g_list_init, g_str_init, g_play_init;
JX_MEM_INIT g_mem_init;
JX_IO_INIT g_io_init;
JX_INPUT_INIT g_input_init;

enum : int32_t { kTimerPeriod = 10, kWaitMs = 10 };
enum { kStarted = -1, kFailedStart = 1 };

RunOptions g_options;
int g_fatal_code = 0;

// A message the loop's wait took, handled by the next turn.
OS_MSG g_held{};
bool g_have_held = false;

int32_t load(const int32_t& flag) { return std::atomic_ref<const int32_t>(flag).load(); }

void abandon_run(bool failed_start);

// The engine's fatal path: the timer stops first, so no tick runs while the
// program ends; under a headless run in-process the routine returns and the
// posted close ends the run.
void on_fatal(int code) {
  jx_dsp_timer_stop(&f.timer_id);
  f.fatal = true;
  if (!g_fatal_code) g_fatal_code = code ? code : 1;
  if (g_options.fatal_returns) return;
  abandon_run(false);
  fflush(nullptr);
  exit(g_fatal_code);
}

void reset_state() {
  f.~FrameState();
  new (&f) FrameState();
  g_have_held = false;
  g_fatal_code = 0;
}

void set_display_records(const char* command_line, int show_command) {
  const Game& g = *f.game;
  JX_DISPLAY_CONFIG& c = f.display;
  c = JX_DISPLAY_CONFIG{};
  c.class_name = f.class_name;
  c.title = f.title;
  c.menu_name = g.resource;
  c.icon_name = g.resource;
  c.cursor_name = g.resource;
  c.resolutions = const_cast<JX_RESOLUTION*>(g.resolutions);
  c.window_x = c.window_y = -1;
  c.design_width = c.min_width = g.design_width;
  c.design_height = c.min_height = g.design_height;
  c.language_callback = reload_language_texts;
  c.display_menu_pos = 1;
  c.resolution_submenu_pos = 7;
  c.first_mode_item = 2;
  c.active = &f.active;
  c.display_ready = &f.display_ready;
  c.fullscreen = &f.fullscreen;
  c.lowres = &f.lowres_mode;
  c.highres = &f.highres_mode;
  c.command_line = command_line;
  c.show_command = show_command;
  c.window_proc = main_window_proc;
  f.display_start = JX_DISPLAY_START{0, &f.video_mode, &f.screen, restore_display, g.keep_aspect, g.opengl, 8};
}

// Arrow strength of the pass: a full press gets the computed strength, a
// joystick's smaller byte passes as it stands.
uint8_t arrow(uint8_t control, uint8_t strength) { return (control & 0x80) ? strength : control; }

void trace_tick() {
  const Game* h = f.game;
  if (!h->state_hash || !os_trace_enabled()) return;
  char line[40];
  if (h->effects_hash)
    snprintf(line, sizeof line, "%u %08x %08x", unsigned(f.ticks_run), unsigned(h->state_hash()),
             unsigned(h->effects_hash()));
  else
    snprintf(line, sizeof line, "%u %08x", unsigned(f.ticks_run), unsigned(h->state_hash()));
  os_trace_line(line);
}

// Clamps the pending counter to 0..cap, the timer adding meanwhile.
void clamp_pending(int32_t cap) {
  int32_t p = f.pending_ticks.load();
  while ((p > cap || p < 0) && !f.pending_ticks.compare_exchange_weak(p, p > cap ? cap : 0)) {
  }
}

void show_screen() {
  jx_dsp_draw_bitmap(&f.screen, 0);
  jx_dsp_present();
}

int movie_step(JX_FLIC* flic, uint8_t movie_state) {
  if (movie_state == MOVIE_PLAYS && flic->current_frame < flic->frame_count) {
    if (jx_flic_next_frame(flic, 0) && flic->palette_changed) {
      if (flic->palette) jx_pal_set(flic->palette);
      flic->palette_changed = 0;
    }
    jx_flic_to_bitmap(flic, &f.screen, 2);
    show_screen();
    return 1;
  }
  if (movie_state == MOVIE_PLAYS && flic->palette) {
    const uint8_t faded[3] = {0, 0, 0};  // black
    if (jx_pal_fade_to_color(flic->palette, 10, 236, faded, 10) > 0) {
      jx_pal_set(flic->palette);
      jx_flic_to_bitmap(flic, &f.screen, 2);
      show_screen();
      return 1;
    }
  }
  jx_flic_clear(flic);
  jx_flic_to_bitmap(flic, &f.screen, 2);
  show_screen();
  return 0;
}

void movie_close(JX_FLIC* flic) {
  jx_flic_close(flic);
  jx_bit_fill_rect(&f.screen, nullptr, 0);
  show_screen();
  jx_pal_set(f.palette);
  if (f.game->hooks->movie_ended) f.game->hooks->movie_ended();
  if (f.resize_pending) restore_display();
}

void movie_pass() {
  jx_input_poll();
  jx_input_set_key(OS_SCAN_ALT, 0);  // the Alt keys do not end a movie
  jx_input_set_key(OS_SCAN_RIGHT_ALT, 0);
  if (jx_input_any_pressed()) f.movie_state = MOVIE_KEY;
  f.movie_state = uint8_t(movie_step(&f.flic, f.movie_state));
  if (f.movie_state == MOVIE_NONE) movie_close(&f.flic);
}

void game_pass() {
  const Game& g = *f.game;
  const Hooks* h = g.hooks;
  uint8_t* k = f.key_map;
  f.movie_started = false;
  jx_input_poll();
  jx_play_update();
  const JX_PLAYER& p = f.player;
  if (k) {
    const uint8_t strength = f.last_pass_ticks ? uint8_t(4 * f.last_pass_ticks + 12) : uint8_t(32);
    if (p.left)
      k[OS_SCAN_LEFT] = arrow(p.left, strength);
    else if (p.right)
      k[OS_SCAN_RIGHT] = arrow(p.right, strength);
    if (p.up)
      k[OS_SCAN_UP] = arrow(p.up, strength);
    else if (p.down)
      k[OS_SCAN_DOWN] = arrow(p.down, strength);
    const uint8_t* buttons = g.flow && g.flow->menu_open ? g.button_keys_in_menu : g.button_keys;
    for (int b = 0; b < BUTTONS; ++b)
      if (p.button[b] && buttons[b]) k[buttons[b]] = 1;
  }
  if (h->pass_keys) h->pass_keys();
  if (h->frame) h->frame();
  const double elapsed = double(f.pending_ticks.load() + 1);
  if (h->screen_state) h->screen_state(elapsed);
  g.engine->present(&f.screen);
  if (f.movie_started || (g.flow && g.flow->movie_playing)) {
    if (h->after_frame && !f.movie_started) h->after_frame();
    clear_keys(g);
    return;
  }
  if (h->before_ticks) h->before_ticks(elapsed);
  clamp_pending(g.pending_cap);
  f.last_pass_ticks = 0;
  while (f.pending_ticks > 0 && !fatal()) {
    f.time_step = 0.3;
    if (h->tick) h->tick();
    decay_keys(g);
    f.pending_ticks.fetch_sub(1);
    f.last_pass_ticks++;
    f.ticks_run++;
    trace_tick();
  }
  if (h->after_frame) h->after_frame();
  clear_keys(g);
}

// ---- Start-up steps ----

// A step brings one part up (kStarted, or the code run() returns) and takes
// it down again; a part that never came up is not taken down.
struct Step {
  int (*up)();
  void (*down)();
};

int dx_up() { return jx_dx_check(&g_dx_init) ? kStarted : kFailedStart; }

int modules_up() {
  g_mem_init = JX_MEM_INIT{0, f.game->first_heap};
  jx_error_init(&g_error_init);
  jx_list_init(&g_list_init);
  jx_mem_init(&g_mem_init);
  jx_str_init(&g_str_init);
  return kStarted;
}
void modules_down() {
  jx_str_deinit();
  jx_mem_deinit();
  jx_list_deinit();
  jx_error_deinit();
}

int strings_up() {
  if (os_load_string(101, f.archive_name, TEXT_BUFFER)) return kStarted;
  jx_dsp_message_box("Couldn't load the resource strings", nullptr, 0);
  return kFailedStart;
}

int io_up() {
  g_io_init = JX_IO_INIT{0, f.archive_name, f.ini_file};
  // A missing or damaged archive has had its box, naming the file.
  return jx_io_init(&g_io_init) ? kStarted : kFailedStart;
}

// The main font (a missing file leaves it empty) and the menu module.
JX_MODULE_INIT g_font_init;
JX_MENU_INIT g_menu_init;
int fonts_up() {
  const Game& g = *f.game;
  if (!g.main_font) return kStarted;
  g_font_init = JX_MODULE_INIT{0};
  jx_font_init(&g_font_init);
  char name[TEXT_BUFFER] = {};
  read_application("FNTFile", name);
  jx_font_load(g.main_font, name, 3);
  return kStarted;
}
void fonts_down() {
  const Game& g = *f.game;
  if (!g.main_font) return;
  jx_font_free(g.main_font);
  jx_font_deinit();
}
int menus_up() {
  const Game& g = *f.game;
  if (!g.start_menus) return kStarted;
  g_menu_init = JX_MENU_INIT{0, g.design_width, g.design_height, &f.screen};
  jx_menu_init(&g_menu_init);
  return kStarted;
}

// A start-up step that could not read its file says so before the exit.
int cannot_read(const char* what) {
  jx_dsp_message_box((std::string("Could not read ") + what).c_str(), nullptr, 0);
  return kFailedStart;
}

// The texts file's names, the languages and the splash.
int texts_up() {
  read_application("StartSplash", f.start_splash);
  read_application("INIFile", f.ini_file);
  read_application("LNGFile", f.lng_file);
  f.languages = jx_dsp_language_list_load(f.lng_file);
  f.display.languages = f.languages;
  if (f.game->needs_language && !language_abbreviation()[0]) {
    char text[TEXT_BUFFER + 64];
    snprintf(text, sizeof text, "No language can be used: check the languages file %.*s", int(TEXT_BUFFER - 1),
             f.lng_file);
    jx_dsp_message_box(text, nullptr, 0);
    return kFailedStart;
  }
  std::string section = std::string(f.start_splash) + "_" + language_abbreviation();
  section.resize(std::min(section.size(), size_t(2 * TEXT_BUFFER + 1)));
  jx_splashon(TEXTS_FILE, section.c_str(), &f.display);
  read_application("Title", f.title);
  read_application("Class", f.class_name);
  read_application("HLPFile", f.hlp_file);
  // Missing or empty, the texts file names no window class to start.
  if (!f.class_name[0]) return cannot_read(TEXTS_FILE);
  return kStarted;
}
void texts_down() {
  jx_dsp_language_list_free(f.languages);
  f.languages = nullptr;
}

// Another copy running ends this one with 0. From here on the modules write
// into the settings (the window's crash mark first): their keys are gathered
// until start-up is done, so a start-up that fails leaves the file as it was.
int window_up() {
  jx_io_ini_batch_begin(jx_io_get_ini_path());
  if (jx_dsp_window_init(&f.display)) return kStarted;
  return jx_dsp_other_instance() ? 0 : kFailedStart;
}

int input_up() {
  jx_input_init(&g_input_init);
  return kStarted;
}

int players_up() {
  jx_play_init(&g_play_init);
  return kStarted;
}

int sound_up() {
  sound_start();
  return kStarted;
}

int player_up() {
  jx_play_register(&f.player);
  if (f.game->setup_player) f.game->setup_player(&f.player);
  jx_input_check_joystick();
  return kStarted;
}

int display_up() {
  if (!jx_dsp_start(&f.display_start)) return kFailedStart;
  if (f.game->activate_after_start) jx_dsp_set_active(1);
  return kStarted;
}

// The palette, and the movies shown in it.
int palette_up() {
  read_application("PALFile", f.pal_file);
  f.palette = jx_pal_load(f.pal_file);
  if (f.palette) return kStarted;
  return cannot_read(f.pal_file[0] ? f.pal_file : "the palette (PALFile)");
}
void palette_down() {
  jx_flic_close(&f.flic);
  jx_pal_free(f.palette);
  f.palette = nullptr;
}

void timer_callback_entry(uint32_t id, void* user) { timer_callback(id, user); }
int timer_up() {
  f.timer_id = jx_dsp_timer_start(timer_callback_entry, kTimerPeriod);
  return f.timer_id ? kStarted : kFailedStart;
}
void timer_down() { jx_dsp_timer_stop(&f.timer_id); }

// The engine on the virtual screen, the game's init, then the first picture.
int game_up() {
  const Game& g = *f.game;
  if (f.resize_pending) restore_display();
  g.engine->start(&f.screen);
  if (g.seed_from_ticks) jx_rand_seed(os_tick_count() & 0xFFFF);
  if (g.hooks->init) g.hooks->init(f.screen.line_width - 1, f.screen.line_count - 1);
  if (g.activate_after_start) jx_dsp_set_active(1);
  f.game_ready = 1;
  jx_splashoff();
  jx_pal_set(f.palette);
  return kStarted;
}

// The order of start-up, written once: the shutdown takes it down in reverse.
// A step without its own down goes with an earlier one: the display with the
// window, the player with the player module, the game with the close (its
// shutdown hook runs before the take-down); the menu module keeps nothing.
void io_down() { jx_io_deinit(); }
void window_down() { jx_dsp_deinit(); }

const Step kSteps[] = {
    {dx_up, jx_dx_deinit},       {modules_up, modules_down},  {strings_up, nullptr},
    {io_up, io_down},            {fonts_up, fonts_down},      {menus_up, nullptr},
    {texts_up, texts_down},      {window_up, window_down},    {input_up, jx_input_deinit},
    {players_up, jx_play_deinit}, {sound_up, sound_shutdown}, {player_up, nullptr},
    {display_up, nullptr},       {palette_up, palette_down},  {timer_up, timer_down},
    {game_up, nullptr},
};
size_t g_steps_up = 0;  // steps that came up

void take_down() {
  while (g_steps_up > 0) {
    const Step& s = kSteps[--g_steps_up];
    if (s.down) s.down();
  }
}

// The main window and whatever was posted (its quit message too) go with
// the run.
void drop_window() {
  if (OS_WINDOW* w = jx_dsp_window(); w && os_is_window(w)) os_destroy_window(w);
  OS_MSG msg;
  while (os_peek_message(&msg, nullptr, PM_REMOVE)) {
  }
}

// A run that ends without its close (a failed start-up step, a fatal error):
// the splash, the timer, every step that came up and the main window go, so
// the process ends with nothing left open. A failed start-up leaves the
// settings as they were: its modules write nothing on their way down.
void abandon_run(bool failed_start) {
  f.alive = 0;
  jx_dsp_timer_stop(&f.timer_id);
  jx_splashoff();
  if (failed_start) {
    jx_io_ini_batch_discard(jx_io_get_ini_path());
    jx_io_ini_hold_writes(1);
  } else {
    jx_io_ini_batch_commit(jx_io_get_ini_path());  // a fatal error during start-up
  }
  take_down();
  jx_io_ini_hold_writes(0);
  drop_window();
}

int win_main(const Game& game, const char* command_line, int show_command) {
  reset_state();
  f.game = &game;
  if (game.flow) *game.flow = Flow{};
  g_steps_up = 0;
  if (game.engine->install_fatal) game.engine->install_fatal(on_fatal);
  set_display_records(command_line, show_command);
  for (const Step& s : kSteps) {
    const int code = s.up();
    if (code != kStarted) {
      abandon_run(true);
      return code;
    }
    g_steps_up++;
  }
  jx_io_ini_batch_commit(jx_io_get_ini_path());
  int exit_code = 0;
  while (main_loop_turn(&exit_code)) {
  }
  // A quit that came without the close (an error that ends the program, such
  // as the engine finding no OpenGL): everything is taken down as the close
  // does, but the settings stay as they were, as after a failed start-up.
  if (f.alive) {
    jx_io_ini_hold_writes(1);
    close_application();
    jx_io_ini_hold_writes(0);
    drop_window();
  }
  return exit_code;
}

}  // namespace

const Game* game() { return f.game; }
bool fatal() {
  if (f.fatal) return true;
  const Game* g = f.game;
  return g && g->engine && g->engine->fatal_happened && g->engine->fatal_happened();
}
bool in_pass() { return f.in_pass; }
bool ready() { return f.game_ready != 0; }
bool active() { return load(f.active) != 0; }
int32_t pending_ticks() { return f.pending_ticks.load(); }
void set_pending_ticks(int32_t ticks) { f.pending_ticks = ticks; }
double time_step() { return f.time_step; }
void set_time_step(double step) { f.time_step = step; }
uint32_t ticks_run() { return f.ticks_run; }
PCX_BITMAP& screen() { return f.screen; }
const JX_VIDEO_MODE& video_mode() { return f.video_mode; }
JX_PALETTE* palette() { return f.palette; }
JX_PLAYER& player() { return f.player; }
bool fullscreen() { return std::atomic_ref<int32_t>(f.fullscreen).load() != 0; }
uint8_t movie_state() { return f.movie_state; }
const JX_FLIC& movie() { return f.flic; }

void read_application(const char* key, char* buffer) {
  jx_io_ini_read_string("Application", key, buffer, TEXT_BUFFER, TEXTS_FILE);
}

const char* language_abbreviation() {
  const JX_LANGUAGES* l = f.languages;
  if (!l || l->current < 0 || l->current >= l->count || !l->slots[l->current]) return "";
  const char* a = l->slots[l->current]->abbreviation;
  return a ? a : "";
}

void timer_callback(uint32_t, void*) {
  if (load(f.active) && load(f.display_ready)) {
    f.pending_ticks.fetch_add(1);
    sound_refill();
    os_wake_message_wait();
    return;
  }
  sound_refill();
}

bool main_loop_turn(int* exit_code) {
  OS_MSG msg{};
  bool got = g_have_held;
  if (got) {
    msg = g_held;
    g_have_held = false;
  } else {
    got = os_peek_message(&msg, nullptr, PM_REMOVE | (load(f.active) ? uint32_t(PM_NOYIELD) : 0u)) != 0;
  }
  if (got) {
    if (msg.message == WM_QUIT) {
      *exit_code = int(intptr_t(msg.wparam));
      return false;
    }
    os_dispatch_message(&msg);
  }
  const bool shown = load(f.active) && load(f.display_ready) && f.alive;
  if (shown && f.movie_state != MOVIE_NONE) movie_pass();
  const bool pass = shown && f.game_ready && !fatal() && f.movie_state == MOVIE_NONE && f.pending_ticks > 0;
  if (pass) {
    f.in_pass = true;
    game_pass();
    f.in_pass = false;
  }
  // Nothing to do, or a pass of the game's movie (its ticks wait): wait for
  // a message or the next tick instead of spinning.
  const bool movie = pass && f.game->flow && f.game->flow->movie_playing;
  if (!got && (!pass || movie) && os_wait_message(&g_held, kWaitMs)) g_have_held = true;
  return true;
}

void close_application() {
  if (!f.alive) return;  // a second close request (two fatal errors) finds everything down
  f.alive = 0;
  jx_dsp_timer_stop(&f.timer_id);
  f.pending_ticks = 0;
  sound_music_stop();
  if (f.game && f.game->hooks->shutdown) f.game->hooks->shutdown();
  take_down();
}

void present_frame() {
  if (f.game)
    f.game->engine->present(&f.screen);
  else
    show_screen();
}

void restore_display() {
  const Game& g = *f.game;
  if (!f.game_ready || f.movie_state != MOVIE_NONE) {
    g.engine->resize(&f.screen, false);
    f.resize_pending = 1;
    return;
  }
  // The projection and the picture follow the new size.
  g.engine->resize(&f.screen, true);
  if (g.hooks->frame) g.hooks->frame();
  f.resize_pending = 0;
}

int movie_open(const char* file_name) {
  f.movie_state = MOVIE_NONE;
  if (!file_name || !jx_flic_open(&f.flic, file_name, 2)) return f.movie_state;
  f.movie_state = MOVIE_PLAYS;
  f.movie_started = true;
  jx_flic_clear(&f.flic);
  jx_flic_to_bitmap(&f.flic, &f.screen, 2);
  show_screen();
  return f.movie_state;
}

// ---- Keys ----

void attach_key_map(uint8_t* key_map) { f.key_map = key_map; }
uint8_t* key_map() { return f.key_map; }
const uint8_t* keys() { return f.key_map; }

void decay_keys(const Game& game) {
  uint8_t* k = f.key_map;
  const Game* g = &game;
  if (!k) return;
  for (int32_t i = 0; i < g->decaying_count; ++i) {
    uint8_t& v = k[g->decaying_keys[i]];
    v = v >= 4 ? uint8_t(v - 4) : 0;
  }
}

void clear_keys(const Game& game) {
  uint8_t* k = f.key_map;
  const Game* g = &game;
  if (!k) return;
  for (int32_t i = 0; i < g->one_shot_count; ++i) k[g->one_shot_keys[i]] = 0;
  if (g->flow && g->flow->menu_open)
    for (int32_t i = 0; i < g->decaying_count; ++i) k[g->decaying_keys[i]] = 0;
}

// ---- Preferences ----

void read_preferences(const Game& game) { read_preferences(game, (f.video_mode.flags & JX_MODE_HARDWARE_GL) != 0); }

void read_preferences(const Game& game, bool hardware) {
  const Game* g = &game;
  const char* ini = jx_io_get_ini_path();
  for (int32_t i = 0; g && i < g->preference_count; ++i) {
    const Preference& p = g->preferences[i];
    const int missing = hardware ? p.missing_on_hardware_gl : p.missing;
    int value = missing;
    if (!ini || !jx_io_ini_read_int("Preferences", p.key, &value, ini)) value = missing;
    if (value < p.lowest || value > p.highest) value = p.clamp ? (value < p.lowest ? p.lowest : p.highest) : missing;
    *p.value = value;
  }
}

void write_preferences(const Game& game) {
  const Game* g = &game;
  const char* ini = jx_io_get_ini_path();
  if (!ini) return;
  // One write for all of them: a failure keeps every old value (and says so).
  jx_io_ini_batch_begin(ini);
  for (int32_t i = 0; g && i < g->preference_count; ++i)
    jx_io_ini_write_int("Preferences", g->preferences[i].key, *g->preferences[i].value, ini);
  jx_io_ini_batch_commit(ini);
}

// ---- The program ----

int run(const Game& game, const RunOptions& options, const char* command_line) {
  g_options = options;
  const int code = win_main(game, command_line ? command_line : "", 1);
  int fatal_code = g_fatal_code;
  // An engine error that asked for the close: its report, and no success.
  if (!fatal_code && game.engine->fatal_happened && game.engine->fatal_happened()) {
    if (game.engine->fatal_report) game.engine->fatal_report();
    fatal_code = 1;
  }
  f.fatal = false;  // the run's: rules run after it (tests) start clean
  if (game.engine->install_fatal) game.engine->install_fatal(nullptr);
  if (game.engine->stop) game.engine->stop();
  g_fatal_code = 0;
  return fatal_code ? fatal_code : code;
}

int program_main(const Game& game, int argc, char** argv) {
  if (os_script_start_from_env() < 0) return 2;
  jx_profile_set(game.profile);
  std::string line;
  for (int i = 1; i < argc; ++i) line += (i > 1 ? " " : "") + std::string(argv[i]);
  return run(game, RunOptions{}, line.c_str());
}

}  // namespace jxframe
