// The tile world on the program frame: its engine adapter (screen,
// projection, smoothing pass, fatal path), the frame's hooks for a tile-world
// game, the rows both games share, and the program.
#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "games/twshell/tws_local.h"
#include "os/os_sys.h"
#include "platform/dsp/jx_dsp.h"
#include "platform/input/jx_input.h"
#include "tileworld/tw_back.h"
#include "tileworld/tw_engine.h"
#include "tileworld/tw_render.h"
#include "tileworld/tw_world.h"

namespace twshell {

State tws;

namespace {

// ---- The engine adapter ----

void install_fatal(void (*on_fatal)(int code)) { tw_set_exit_hook(on_fatal); }

void engine_start(PCX_BITMAP* screen) {
  tw_view.screen = screen->pixels;
  tw_set_play_sample(jxframe::play_sample);  // the engine's and the rules' sounds
  tw_view.max_x = screen->line_width - 1;
  tw_view.max_y = screen->line_count - 1;
}

void engine_stop() { tw_set_play_sample(nullptr); }

void smoothing_pass() {
  const Game* g = tws.game;
  if (g && g->antialiasing && *g->antialiasing) antialias_screen(0, 0, tw_view.max_x - 1, tw_view.max_y - 1, 1, 1);
}

void show(PCX_BITMAP* screen) {
  smoothing_pass();
  jx_dsp_draw_bitmap(screen, 0);
  jx_dsp_present();
}

// Bytes of the tile world's screen; 0 when the engine has none.
size_t screen_bytes() {
  if (!tw_view.screen || tw_view.max_x < 0 || tw_view.max_y < 0) return 0;
  return size_t(tw_view.max_x + 1) * size_t(tw_view.max_y + 1);
}

void engine_present(PCX_BITMAP* screen) {
  const bool drop = tws.drop_present;
  tws.drop_present = false;
  if (drop) {
    tws.world_drawn = false;
    return;
  }
  show(screen);
  if (tws.world_drawn) tws.drawn_world.swap(tws.shown_world);
  tws.world_drawn = false;
}

void engine_resize(PCX_BITMAP* screen, bool follow) {
  tw_view.screen = screen->pixels;
  if (follow) set_viewport(screen->line_count - 1, screen->line_width - 1);
}

// ---- The frame's hooks ----

void init(int32_t max_column, int32_t max_row) {
  snprintf(tws.level_def, sizeof tws.level_def, "%s", "LEVEL\\W01L01.DEF");
  snprintf(tws.level_map, sizeof tws.level_map, "%s", "LEVEL\\W01L01.MAP");
  tws.game->init_game(0, max_column, max_row);
  Demo_Init();
  start_attract_mode();
}

void shutdown() {
  if (tws.game->game_shutdown) tws.game->game_shutdown();
  tws.drawn_world = {};
  tws.shown_world = {};
  tws.world_drawn = tws.drop_present = false;
}

// Nothing moves while paused, during the game-over countdown or a level view.
void tick() {
  if (!flow().paused && tws.game_over_countdown <= 0 && !tws.level_view) tws.game->update_game();
}

void frame() {
  const Game* g = tws.game;
  if (tws.level_view) {
    if (g->draw_level_view) g->draw_level_view();
  } else {
    g->draw_frame();
  }
  const size_t bytes = screen_bytes();
  if (!bytes) return;
  tws.drawn_world.assign(tw_view.screen, tw_view.screen + bytes);
  tws.world_drawn = true;
}

// During the demos or the end-of-game countdown any input is key A.
void pass_keys() {
  uint8_t* k = jxframe::key_map();
  if (k && (demo().playback || tws.end_countdown > 0) && jx_input_any_pressed()) k[OS_SCAN_A] = 1;
}

void screen_state(double elapsed) {
  update_screen_state(elapsed);
  update_key_delay(elapsed);
}

bool ctrl_shift_held() {
  return (os_get_async_key_state(VK_CONTROL) & 0x8000) && (os_get_async_key_state(VK_SHIFT) & 0x8000);
}

// Enter counts only during the demos; Ctrl+Shift+L skips the level, +I
// toggles the invulnerability, +A the engine's edge smoothing.
bool key_down(uint32_t vk) {
  const Game* g = tws.game;
  if (g->key_down) g->key_down(vk & 0xFF);
  uint8_t* k = jxframe::key_map();
  if (vk == VK_RETURN) {
    if (k && demo().playback) k[OS_SCAN_ENTER] = 1;
    return true;
  }
  if (ctrl_shift_held() && (vk == 'L' || vk == 'I' || vk == 'A')) {
    if (vk == 'L' && k) k[OS_SCAN_F5] = 1;
    if (vk == 'I' && g->toggle_invulnerable) g->toggle_invulnerable();
    if (vk == 'A') tw_shading.smoothing = tw_shading.smoothing ? 0 : 1;
    return true;
  }
  return false;
}

void language() {
  char file[260];
  if (jxframe::language_file("Messages", file)) {
    free_game_messages();
    Load_Game_Messages(file);
  }
  if (jxframe::language_file("Credits", file)) {
    free_credits();
    Load_Credits(file);
  }
}

// ---- The recorder's services ----

void demo_fatal(const char* text) { fatal(text); }

}  // namespace

const jxframe::EngineAdapter ENGINE = {install_fatal, nullptr, engine_start, engine_stop, engine_present, engine_resize};

const jxframe::Hooks HOOKS = {
    .init = init,
    .shutdown = shutdown,
    .tick = tick,
    .pass_keys = pass_keys,
    .frame = frame,
    .screen_state = screen_state,
    .before_ticks = check_game_end,
    .after_frame = nullptr,
    .key_down = key_down,
    .command = nullptr,
    .language = language,
    .movie_ended = Demo_Init,
};

const jxframe::DemoServices DEMO_SERVICES = {named_malloc, checked_free, demo_fatal};

const JX_RESOLUTION RESOLUTIONS[] = {
    {320, 200, JX_RES_LOWRES}, {640, 480, JX_RES_HIGHRES}, {800, 600, 0}, {1024, 768, 0}, {0, 0, 0},
};

// Window keys and the key-map entries they set. The view, recording and weapon
// keys the rules read come from the keys a player finds them on: S records,
// F6 changes the weapon, Page Up and Page Down move the background, F7 and
// F8 or - and = (main keyboard) or the keypad's - and + tilt the view.
const jxframe::WindowKey WINDOW_KEYS[WINDOW_KEY_COUNT] = {
    {VK_TAB, OS_SCAN_TAB},         {VK_ESCAPE, OS_SCAN_ESCAPE},      {'P', OS_SCAN_P},
    {VK_F7, OS_SCAN_PAD_MINUS},    {VK_F8, OS_SCAN_PAD_PLUS},        {'S', OS_SCAN_S},
    {VK_F6, OS_SCAN_F6},           {VK_PRIOR, OS_SCAN_PAGE_UP},      {VK_NEXT, OS_SCAN_PAGE_DOWN},
    {VK_OEM_MINUS, OS_SCAN_MINUS}, {VK_OEM_PLUS, OS_SCAN_EQUALS},    {VK_SUBTRACT, OS_SCAN_PAD_MINUS},
    {VK_ADD, OS_SCAN_PAD_PLUS},
};

// Entries cleared after every pass (the arrows too while the title menu is open).
const uint8_t ONE_SHOT_KEYS[ONE_SHOT_COUNT] = {OS_SCAN_SPACE,  OS_SCAN_MINUS,   OS_SCAN_EQUALS, OS_SCAN_PAD_PLUS, OS_SCAN_PAD_MINUS,
                                 OS_SCAN_PAGE_UP, OS_SCAN_PAGE_DOWN, OS_SCAN_ESCAPE, OS_SCAN_H,        OS_SCAN_P,
                                 OS_SCAN_ENTER,  OS_SCAN_TAB,     OS_SCAN_S,      OS_SCAN_A,        OS_SCAN_F5,
                                 OS_SCAN_F6,     OS_SCAN_F7,      OS_SCAN_F8};

void drop_pass_picture() {
  if (tws.world_drawn) tws.drop_present = true;
}

void present_over_shown_world(void (*draw)()) {
  PCX_BITMAP& screen = jxframe::screen();
  const size_t bytes = screen_bytes();
  drop_pass_picture();
  if (!bytes || tws.shown_world.size() != bytes || screen.pixels != tw_view.screen) {
    draw();
    jxframe::present_frame();
    return;
  }
  // The screen's own picture is kept aside and put back afterwards.
  std::vector<uint8_t> own(tw_view.screen, tw_view.screen + bytes);
  std::copy(tws.shown_world.begin(), tws.shown_world.end(), tw_view.screen);
  draw();
  show(&screen);
  std::copy(own.begin(), own.end(), tw_view.screen);
}

void fatal(const char* text) {
  fatal_error("%s", text);
  tw_exit(1);
}

void update_key_delay(double elapsed) {
  if (tws.key_delay <= 0) return;
  tws.key_delay -= elapsed;
  if (tws.key_delay < 0) tws.key_delay = 0;
}

namespace {

// Every run starts from the state of a fresh program.
void reset(const Game& game) {
  tws.~State();
  new (&tws) State();
  tws.game = &game;
  if (game.demo) game.demo->reset();
}

}  // namespace

int run(const Game& game, const jxframe::RunOptions& options, const char* command_line) {
  reset(game);
  return jxframe::run(game.frame, options, command_line);
}

int program_main(const Game& game, int argc, char** argv) {
  reset(game);
  return jxframe::program_main(game.frame, argc, argv);
}

}  // namespace twshell
