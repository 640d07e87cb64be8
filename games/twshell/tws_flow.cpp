// The flow around the rules: a lost life turned into a restart or a game
// over, Escape opening the title menu, the state texts of the screen, the
// game-over countdown and name entry, and the attract sequence moved on.
#include <cstdio>
#include <cstring>

#include "games/twshell/tws_local.h"
#include "tileworld/tw_render.h"
#include "tileworld/tw_world.h"

namespace twshell {

namespace {

enum { kSpriteAttract = 159 };
constexpr double kGameOverTicks = 150, kMenuIdleTicks = 1000;
constexpr double kEscapeDelay = 51;

// The attract texts and the sprite a level may define for them.
void draw_attract_texts() {
  for (int32_t m = tws.level_view ? 21 : 20; m <= 21; ++m) {
    const char* t = game_message(m);
    draw_text(t, 155 - 6.0 * double(strlen(t)), m == 20 ? 95 : 108, 7, 15, 0, 10, 8, 0, 0, 6);
  }
  if (sprites && sprites[kSpriteAttract].defined) {
    const Sprite_Def& s = sprites[kSpriteAttract];
    draw_screen_sprite(kSpriteAttract, s.words[0], s.words[1], 0, 15, 0, s.height, s.width, 0, 0);
  }
}

// The second game's play texts: HUD, level caption, level complete.
void play_texts() {
  const Game* g = tws.game;
  if (!tws.demo_playback && !tws.name_entry && g->draw_hud) g->draw_hud();
  const bool open_play = !tws.paused && !tws.title_menu_open && tws.game_over_countdown <= 0 && !tws.level_view;
  if (open_play && g->level_caption_timer && *g->level_caption_timer > 0) {
    char text[TEXT_LINE + 16];
    snprintf(text, sizeof text, "%s%d", game_message(tws.world == 0 ? 23 : 40), int(tws.level));
    draw_centred_text(text, 25, 10, false, 15, 0);
  }
  if (open_play && g->level_finished && *g->level_finished && g->level_end_timer && *g->level_end_timer > 0 &&
      tws.end_countdown <= 0)
    draw_centred_message(46, 65, 10, false);
}

// The eight lines after the last level.
void end_texts() {
  if (tws.end_countdown <= 0 || tws.paused || tws.title_menu_open || tws.game_over_countdown > 0 || tws.level_view)
    return;
  for (int32_t i = 0; i < 8; ++i) draw_centred_message(47 + i, 7 + 13 * i, 10, false);
}

void extra_life_text(double elapsed) {
  double* timer = tws.game->extra_life_timer;
  if (!timer || *timer <= 0) return;
  draw_centred_message(39, 75, 14, true);
  *timer -= elapsed;
  if (*timer <= 0) *timer = 0;
}

// The game is over: the attract sequence resumes under the open menu.
void back_to_attract() {
  tws.game_over_countdown = 0;
  tws.name_entry = false;
  free_high_scores();
  open_title_menu(PAGE_MAIN, 0);
  tws.play_demo_music = true;
  Demo_Init();
}

void game_over_screen(double elapsed) {
  if (tws.game_over_countdown <= 0) return;
  if (tws.game_over_countdown > 1) draw_centred_message(22, 45, 14, true);
  if (tws.name_entry) {
    if (run_name_entry(elapsed)) back_to_attract();
    return;
  }
  tws.game_over_countdown -= elapsed;
  if (tws.game_over_countdown > 0) return;
  tws.game_over_countdown = 0;
  if (start_name_entry()) {
    tws.game_over_countdown = 1;
    return;
  }
  if (!tws.fatal) back_to_attract();
}

}  // namespace

bool any_key_at_one(const uint8_t* k) {
  for (int i = 0; i < KEY_MAP_SIZE; ++i)
    if (k[i] == 1) return true;
  return false;
}

void open_title_menu(int32_t page, int32_t item) {
  tws.title_menu_open = true;
  tws.menu_page = page;
  tws.menu_item = item;
  tws.menu_idle = kMenuIdleTicks;
  if (tws.game->menu_changed) tws.game->menu_changed();
}

void close_title_menu() {
  tws.title_menu_open = false;
  tws.paused = false;
  if (tws.game->menu_changed) tws.game->menu_changed();
}

void draw_centred_message(int32_t n, double y, double height, bool large) {
  draw_centred_text(game_message(n), y, height, large, 15, 0);
}

void check_game_end(double elapsed) {
  const Game* g = tws.game;
  if (tws.life_lost) {
    tws.dying = false;
    tws.life_lost = false;
    const bool keep = g->playback_keeps_lives && tws.demo_playback;
    if (!keep) tws.lives--;
    if (tws.lives < 1 && !keep) {
      tws.game_over_countdown = kGameOverTicks;
      tws.name_entry = false;
      tws.paused = true;
      play_sample(g->samples.game_over);
      if (g->menu_changed) g->menu_changed();
    } else if (g->restart_life) {
      g->restart_life();
    }
  }
  if (!tws.title_menu_open) {
    tws.key_delay -= elapsed;
    if (tws.key_delay < 0) tws.key_delay = 0;
  }
  uint8_t* k = tws.key_map;
  if (!k) return;
  if (tws.demo_playback && !tws.title_menu_open && any_key_at_one(k)) k[OS_SCAN_ESCAPE] = 1;
  if (k[OS_SCAN_ESCAPE] != 1 || tws.key_delay > 0) return;
  k[OS_SCAN_ESCAPE] = 0;
  if (tws.title_menu_open || tws.name_entry || tws.game_over_countdown != 0 || tws.end_countdown > 0) return;
  play_sample(g->samples.escape);
  open_title_menu(tws.menu_page, tws.menu_item);
  tws.key_delay = kEscapeDelay;
  if (!tws.demo_playback) tws.paused = true;
  if (tws.recording) write_recording();
}

void update_screen_state(double elapsed) {
  const Game* g = tws.game;
  uint8_t* k = tws.key_map;
  if (g->screen_texts)
    g->screen_texts(elapsed);
  else
    play_texts();
  if (tws.paused && !tws.title_menu_open && tws.game_over_countdown <= 0) {
    draw_centred_message(19, 45, 14, true);
    if (k && k[OS_SCAN_P] == 1 && tws.key_delay <= 0) {
      tws.paused = false;
      tws.key_delay = kEscapeDelay;
    }
  }
  if (tws.level_view_timer > 0) {
    tws.level_view_timer -= float(elapsed);
    if (tws.level_view_timer <= 0) {
      tws.level_view_timer = 0;
      tws.demo_finished = true;
    }
  }
  if (tws.demo_playback && !tws.title_menu_open && !tws.demo_finished) draw_attract_texts();
  if (!g->screen_texts) end_texts();
  if (tws.recording) draw_text("SAVING", 10, 100, 0, 15, 0, 14, 10, 0, 0, 8);
  game_over_screen(elapsed);
  if (tws.fatal) return;
  if (!g->screen_texts)
    extra_life_text(elapsed);
  else if (g->late_texts)
    g->late_texts(elapsed);
  if (tws.title_menu_open) run_title_menu(elapsed);
  if (tws.demo_finished && !tws.fatal) Demo_Init();
}

void new_game() {
  const Game* g = tws.game;
  tws.score = 0;
  tws.title_menu_open = false;
  tws.demo_playback = false;
  tws.paused = false;
  tws.level = 1;
  tws.world = 0;
  tws.lives = 3;
  if (tws.level_view) {
    if (g->unload_level_files) g->unload_level_files();
    tws.level_view = false;
  }
  tws.level_view_timer = 0;
  if (g->new_game) g->new_game();
  if (g->menu_changed) g->menu_changed();
  if (g->start_level) g->start_level();
  if (g->new_game_tick) tws.pending_ticks = 1;
}

}  // namespace twshell
