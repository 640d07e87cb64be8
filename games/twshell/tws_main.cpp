// The frame: start-up in its fixed order, the message loop with its fixed
// ticks, the timer callback and the shutdown.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "games/twshell/tws_local.h"
#include "os/os_sys.h"
#include "os/os_test.h"
#include "platform/base/jx_base.h"
#include "platform/bit/jx_bit_fill.h"
#include "platform/dsp/jx_dsp_splash.h"
#include "platform/dsp/jx_dx.h"
#include "platform/error/jx_error.h"
#include "platform/input/jx_input.h"
#include "platform/io/jx_io.h"
#include "platform/list/jx_list.h"
#include "platform/mem/jx_mem.h"
#include "platform/msgbox/jx_msgbox.h"
#include "platform/pal/jx_pal.h"
#include "platform/str/jx_str.h"
#include "tileworld/tw_back.h"
#include "tileworld/tw_engine.h"
#include "tileworld/tw_render.h"
#include "tileworld/tw_world.h"

namespace twshell {

State tws;

namespace {

// The module init records, the game's for the whole run (every switch off).
JX_DX_INIT g_dx_init;
JX_MODULE_INIT g_error_init, g_list_init, g_str_init, g_play_init;
JX_MEM_INIT g_mem_init;
JX_IO_INIT g_io_init;
JX_INPUT_INIT g_input_init;

JX_RESOLUTION g_resolutions[] = {
    {320, 200, JX_RES_LOWRES}, {640, 480, JX_RES_HIGHRES}, {800, 600, 0}, {1024, 768, 0}, {0, 0, 0},
};

enum : int32_t { kFirstHeap = 10485760, kTimerPeriod = 10, kWaitMs = 10 };
enum { kFailedStart = 1 };

RunOptions g_options;
int g_fatal_code = 0;

// A message the loop's wait took, handled by the next turn.
OS_MSG g_held{};
bool g_have_held = false;

// The main window was made (the display module has something to take down).
bool g_display_up = false;

int32_t load(const int32_t& flag) { return std::atomic_ref<const int32_t>(flag).load(); }

void abandon_run();

// The tile world's exit hook: the timer stops first, so no tick runs while the
// program ends; under a headless run in-process the hook returns and the
// posted close ends the run.
void exit_hook(int code) {
  jx_dsp_timer_stop(&tws.timer_id);
  tws.fatal = true;
  if (!g_fatal_code) g_fatal_code = code ? code : 1;
  if (g_options.fatal_returns) return;
  abandon_run();
  fflush(nullptr);
  exit(g_fatal_code);
}

void reset_state() {
  tws.~State();
  new (&tws) State();
  g_have_held = false;
  g_display_up = false;
  g_fatal_code = 0;
}

void set_display_records(const char* command_line, int show_command) {
  JX_DISPLAY_CONFIG& c = tws.display;
  c = JX_DISPLAY_CONFIG{};
  c.class_name = tws.class_name;
  c.title = tws.title;
  c.menu_name = tws.game->resource;
  c.icon_name = tws.game->resource;
  c.cursor_name = tws.game->resource;
  c.resolutions = g_resolutions;
  c.window_x = c.window_y = -1;
  c.design_width = c.min_width = 320;
  c.design_height = c.min_height = 200;
  c.language_callback = reload_language_texts;
  c.display_menu_pos = 1;
  c.resolution_submenu_pos = 7;
  c.first_mode_item = 2;
  c.active = &tws.active;
  c.display_ready = &tws.display_ready;
  c.fullscreen = &tws.fullscreen;
  c.lowres = &tws.lowres_mode;
  c.highres = &tws.highres_mode;
  c.command_line = command_line;
  c.show_command = show_command;
  c.window_proc = main_window_proc;
  tws.display_start = JX_DISPLAY_START{0, &tws.video_mode, &tws.screen, restore_display, 0, 0, 8};
}

void show_screen() {
  jx_dsp_draw_bitmap(&tws.screen, 0);
  jx_dsp_present();
}

void antialias_pass() {
  const Game* g = tws.game;
  if (g && g->antialiasing && *g->antialiasing) antialias_screen(0, 0, tw_view.max_x - 1, tw_view.max_y - 1, 1, 1);
}

// Arrow strength of the pass: a full press gets the computed strength, a
// joystick's smaller byte passes as it stands.
uint8_t arrow(uint8_t control, uint8_t strength) { return (control & 0x80) ? strength : control; }

void trace_tick() {
  const Game* g = tws.game;
  if (!g->state_hash || !os_trace_enabled()) return;
  char line[40];
  if (tws.spawn_hash)
    snprintf(line, sizeof line, "%u %08x %08x", unsigned(tws.ticks_run), unsigned(g->state_hash()),
             unsigned(tws.spawn_hash()));
  else
    snprintf(line, sizeof line, "%u %08x", unsigned(tws.ticks_run), unsigned(g->state_hash()));
  os_trace_line(line);
}

// Clamps the pending counter to 0..PENDING_CAP, the timer adding meanwhile.
void clamp_pending() {
  int32_t p = tws.pending_ticks.load();
  while ((p > PENDING_CAP || p < 0) &&
         !tws.pending_ticks.compare_exchange_weak(p, p > PENDING_CAP ? int32_t(PENDING_CAP) : 0)) {
  }
}

void movie_pass() {
  jx_input_poll();
  jx_input_set_key(OS_SCAN_ALT, 0);  // the Alt keys do not end a movie
  jx_input_set_key(OS_SCAN_RIGHT_ALT, 0);
  if (jx_input_any_pressed()) tws.movie_state = MOVIE_KEY;
  tws.movie_state = uint8_t(movie_step(&tws.flic, tws.movie_state));
  if (tws.movie_state == MOVIE_NONE) movie_close(&tws.flic);
}

// Everything after the game, in reverse order of start-up; each step is
// harmless for a module that never started.
void take_down() {
  sound_shutdown();
  jx_flic_close(&tws.flic);
  jx_pal_free(tws.palette);
  tws.palette = nullptr;
  if (g_display_up) jx_dsp_deinit();
  g_display_up = false;
  jx_dsp_language_list_free(tws.languages);
  tws.languages = nullptr;
  jx_play_deinit();
  jx_input_deinit();
  jx_io_deinit();
  jx_str_deinit();
  jx_mem_deinit();
  jx_list_deinit();
  jx_error_deinit();
  jx_dx_deinit();
}

// A run that ends without its close (a failed start-up step, a fatal error):
// the splash, the timer, the modules and the main window go, so the process
// ends with nothing left open.
void abandon_run() {
  tws.alive = 0;
  jx_dsp_timer_stop(&tws.timer_id);
  jx_splashoff();
  take_down();
  if (OS_WINDOW* w = jx_dsp_window(); w && os_is_window(w)) os_destroy_window(w);
  // Its quit message and whatever else was posted die with the run.
  OS_MSG msg;
  while (os_peek_message(&msg, nullptr, PM_REMOVE)) {
  }
}

int failed_start(int code) {
  abandon_run();
  return code;
}

}  // namespace

void read_application(const char* key, char* buffer) {
  jx_io_ini_read_string("Application", key, buffer, TEXT_BUFFER, TEXTS_FILE);
}

const char* language_abbreviation() {
  const JX_LANGUAGES* l = tws.languages;
  if (!l || l->current < 0 || l->current >= l->count || !l->slots[l->current]) return "";
  const char* a = l->slots[l->current]->abbreviation;
  return a ? a : "";
}

void timer_callback(uint32_t, void*) {
  if (load(tws.active) && load(tws.display_ready)) {
    tws.pending_ticks.fetch_add(1);
    sound_refill();
    os_wake_message_wait();
    return;
  }
  sound_refill();
}

int WinMain(const Game& game, const char* command_line, int show_command) {
  reset_state();
  tws.game = &game;
  tw_set_exit_hook(exit_hook);
  set_display_records(command_line, show_command);

  if (!jx_dx_check(&g_dx_init)) return failed_start(kFailedStart);
  g_mem_init = JX_MEM_INIT{0, kFirstHeap};
  jx_error_init(&g_error_init);
  jx_list_init(&g_list_init);
  jx_mem_init(&g_mem_init);
  jx_str_init(&g_str_init);
  if (!os_load_string(101, tws.archive_name, TEXT_BUFFER)) {
    jx_dsp_message_box("Couldn't load the resource strings", nullptr, 0);
    return failed_start(kFailedStart);
  }
  g_io_init = JX_IO_INIT{0, tws.archive_name, tws.ini_file};
  jx_io_init(&g_io_init);

  read_application("StartSplash", tws.start_splash);
  read_application("INIFile", tws.ini_file);
  read_application("LNGFile", tws.lng_file);
  tws.languages = jx_dsp_language_list_load(tws.lng_file);
  tws.display.languages = tws.languages;
  char section[2 * TEXT_BUFFER + 2];
  snprintf(section, sizeof section, "%s_%s", tws.start_splash, language_abbreviation());
  jx_splashon(TEXTS_FILE, section, &tws.display);
  read_application("Title", tws.title);
  read_application("Class", tws.class_name);
  read_application("HLPFile", tws.hlp_file);

  if (!jx_dsp_window_init(&tws.display)) return failed_start(jx_dsp_other_instance() ? 0 : kFailedStart);
  g_display_up = true;
  jx_input_init(&g_input_init);
  jx_play_init(&g_play_init);
  sound_start();
  jx_play_register(&tws.player);
  if (game.setup_player) game.setup_player(&tws.player);
  jx_input_check_joystick();
  if (!jx_dsp_start(&tws.display_start)) return failed_start(kFailedStart);

  read_application("PALFile", tws.pal_file);
  tws.palette = jx_pal_load(tws.pal_file);
  if (!tws.palette) return failed_start(kFailedStart);
  tws.timer_id = jx_dsp_timer_start(timer_callback, kTimerPeriod);
  if (!tws.timer_id) return failed_start(kFailedStart);
  if (tws.resize_pending) restore_display();

  tw_view.screen = tws.screen.pixels;
  tw_set_play_sample(play_sample);  // the engine's and the rules' sounds
  snprintf(tws.level_def, sizeof tws.level_def, "%s", "LEVEL\\W01L01.DEF");
  snprintf(tws.level_map, sizeof tws.level_map, "%s", "LEVEL\\W01L01.MAP");
  tw_view.max_x = tws.screen.line_width - 1;
  tw_view.max_y = tws.screen.line_count - 1;
  if (game.seed_from_ticks) jx_rand_seed(os_tick_count() & 0xFFFF);

  game.init_game(0, tw_view.max_x, tw_view.max_y);
  Demo_Init();
  tws.game_ready = 1;
  start_attract_mode();
  jx_splashoff();
  jx_pal_set(tws.palette);

  int exit_code = 0;
  while (main_loop_turn(&exit_code)) {
  }
  return exit_code;
}

bool main_loop_turn(int* exit_code) {
  OS_MSG msg{};
  bool got = g_have_held;
  if (got) {
    msg = g_held;
    g_have_held = false;
  } else {
    got = os_peek_message(&msg, nullptr, PM_REMOVE | (load(tws.active) ? uint32_t(PM_NOYIELD) : 0u)) != 0;
  }
  if (got) {
    if (msg.message == WM_QUIT) {
      *exit_code = int(intptr_t(msg.wparam));
      return false;
    }
    os_dispatch_message(&msg);
  }
  const bool shown = load(tws.active) && load(tws.display_ready) && tws.alive;
  if (shown && tws.movie_state != MOVIE_NONE) movie_pass();
  const bool pass = shown && tws.game_ready && !tws.fatal && tws.movie_state == MOVIE_NONE && tws.pending_ticks > 0;
  if (pass) {
    tws.in_pass = true;
    game_pass();
    tws.in_pass = false;
  }
  // Nothing to do: wait for a message or the next tick instead of spinning.
  if (!got && !pass && os_wait_message(&g_held, kWaitMs)) g_have_held = true;
  return true;
}

void game_pass() {
  const Game* g = tws.game;
  uint8_t* k = tws.key_map;
  tws.movie_started = false;
  jx_input_poll();
  jx_play_update();
  const JX_PLAYER& p = tws.player;
  if (k) {
    if ((tws.demo_playback || tws.end_countdown > 0) && jx_input_any_pressed()) k[OS_SCAN_A] = 1;
    const uint8_t strength = tws.last_pass_ticks ? uint8_t(4 * tws.last_pass_ticks + 12) : uint8_t(32);
    if (p.left)
      k[OS_SCAN_LEFT] = arrow(p.left, strength);
    else if (p.right)
      k[OS_SCAN_RIGHT] = arrow(p.right, strength);
    if (p.up)
      k[OS_SCAN_UP] = arrow(p.up, strength);
    else if (p.down)
      k[OS_SCAN_DOWN] = arrow(p.down, strength);
    for (int b = 0; b < BUTTONS; ++b)
      if (p.button[b] && g->button_keys[b]) k[g->button_keys[b]] = 1;
  }
  if (tws.level_view) {
    if (g->draw_level_view) g->draw_level_view();
  } else {
    g->draw_frame();
  }
  const double elapsed = double(tws.pending_ticks.load() + 1);
  update_screen_state(elapsed);
  antialias_pass();
  show_screen();
  update_key_delay(elapsed);
  if (tws.movie_started) {
    clear_keys();
    return;
  }
  check_game_end(elapsed);
  clamp_pending();
  tws.last_pass_ticks = 0;
  while (tws.pending_ticks > 0 && !tws.fatal) {
    tws.time_step = 0.3;
    if (!tws.paused && tws.game_over_countdown <= 0 && !tws.level_view) g->update_game();
    decay_keys();
    tws.pending_ticks.fetch_sub(1);
    tws.last_pass_ticks++;
    tws.ticks_run++;
    trace_tick();
  }
  clear_keys();
}

void close_application() {
  tws.alive = 0;
  jx_dsp_timer_stop(&tws.timer_id);
  tws.pending_ticks = 0;
  sound_music_stop();
  if (tws.game && tws.game->game_shutdown) tws.game->game_shutdown();
  take_down();
}

void present_frame() {
  antialias_pass();
  show_screen();
}

void restore_display() {
  tw_view.screen = tws.screen.pixels;
  if (!tws.game_ready || tws.movie_state != MOVIE_NONE) {
    tws.resize_pending = 1;
    return;
  }
  // The projection and the background follow the new size.
  set_viewport(tws.screen.line_count - 1, tws.screen.line_width - 1);
  if (tws.level_view) {
    if (tws.game->draw_level_view) tws.game->draw_level_view();
  } else {
    tws.game->draw_frame();
  }
  tws.resize_pending = 0;
}

int movie_open(const char* file_name) {
  tws.movie_state = MOVIE_NONE;
  if (!file_name || !jx_flic_open(&tws.flic, file_name, 2)) return tws.movie_state;
  tws.movie_state = MOVIE_PLAYS;
  tws.movie_started = true;
  jx_flic_clear(&tws.flic);
  jx_flic_to_bitmap(&tws.flic, &tws.screen, 2);
  show_screen();
  return tws.movie_state;
}

int movie_step(JX_FLIC* flic, uint8_t movie_state) {
  if (movie_state == MOVIE_PLAYS && flic->current_frame < flic->frame_count) {
    if (jx_flic_next_frame(flic, 0) && flic->palette_changed) {
      if (flic->palette) jx_pal_set(flic->palette);
      flic->palette_changed = 0;
    }
    jx_flic_to_bitmap(flic, &tws.screen, 2);
    show_screen();
    return 1;
  }
  if (movie_state == MOVIE_PLAYS && flic->palette) {
    const uint8_t black[3] = {0, 0, 0};
    if (jx_pal_fade_to_color(flic->palette, 10, 236, black, 10) > 0) {
      jx_pal_set(flic->palette);
      jx_flic_to_bitmap(flic, &tws.screen, 2);
      show_screen();
      return 1;
    }
  }
  jx_flic_clear(flic);
  jx_flic_to_bitmap(flic, &tws.screen, 2);
  show_screen();
  return 0;
}

void movie_close(JX_FLIC* flic) {
  jx_flic_close(flic);
  jx_bit_fill_rect(&tws.screen, nullptr, 0);
  show_screen();
  jx_pal_set(tws.palette);
  Demo_Init();
  if (tws.resize_pending) restore_display();
}

void update_key_delay(double elapsed) {
  if (tws.key_delay <= 0) return;
  tws.key_delay -= elapsed;
  if (tws.key_delay < 0) tws.key_delay = 0;
}

int run(const Game& game, const RunOptions& options, const char* command_line) {
  g_options = options;
  const int code = WinMain(game, command_line ? command_line : "", 1);
  const int fatal = g_fatal_code;
  tw_set_exit_hook(nullptr);
  tw_set_play_sample(nullptr);
  g_fatal_code = 0;
  return fatal ? fatal : code;
}

int program_main(const Game& game, int argc, char** argv) {
  if (os_script_start_from_env() < 0) return 2;
  jx_profile_set(JX_PROFILE_TILEWORLD);
  std::string line;
  for (int i = 1; i < argc; ++i) line += (i > 1 ? " " : "") + std::string(argv[i]);
  return run(game, RunOptions{}, line.c_str());
}

}  // namespace twshell
