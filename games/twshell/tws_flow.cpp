// The flow around the rules: a lost life turned into a restart or a game
// over, Escape opening the title menu, the state texts of the screen, the
// game-over countdown and name entry, and the attract sequence moved on.
#include <cstdio>
#include <cstring>
#include <utility>

#include "games/twshell/tws_local.h"
#include "tileworld/tw_back.h"
#include "tileworld/tw_render.h"
#include "tileworld/tw_world.h"

namespace twshell {

namespace {

enum { kSpriteAttract = 159 };
// Game messages of the screen states.
enum { kMsgPaused = 19, kMsgDemo = 20, kMsgPressKey = 21, kMsgGameOver = 22 };
constexpr double kGameOverTicks = 150, kMenuIdleTicks = 1000;
// Set when Escape opens the menu and when P ends a pause, so a key still held does not act a
// second time until the delay has run down.
constexpr double kEscapeDelay = 51;

// The attract texts and the sprite a level may define for them.
void draw_attract_texts() {
  // A level view shows message 21 alone; a replayed demo shows 20 and then 21.
  for (int32_t m = tws.level_view ? kMsgPressKey : kMsgDemo; m <= kMsgPressKey; ++m) {
    const char* t = game_message(m);
    // The text starts six units further left for each character: ten characters start at 155 - 60
    // = 95.
    draw_text(t, 155 - 6.0 * double(strlen(t)), m == kMsgDemo ? 95 : 108, 7, 15, 0, 10, 8, 0, 0, 6);
  }
  if (sprites && sprites[kSpriteAttract].defined) {
    const Sprite_Def& s = sprites[kSpriteAttract];
    draw_screen_sprite(kSpriteAttract, s.words[0], s.words[1], 0, 15, 0, s.height, s.width, 0, 0);
  }
}

// The game is over: the attract sequence resumes under the open menu.
void back_to_attract() {
  tws.game_over_countdown = 0;
  tws.name_entry = false;
  free_high_scores();
  // The menu is opened before Demo_Init runs, because start_entry skips a movie only when it finds
  // menu_open set.
  open_title_menu(PAGE_MAIN, 0);
  // Demo_Init reads and clears this flag, so it has to be set before that call.
  tws.play_demo_music = true;
  Demo_Init();
}

void game_over_screen(double elapsed) {
  // The countdown doubles as the state: above 1 the text is drawn, exactly 1 is held during name
  // entry, and 0 or less means no game over is running. Name entry needs the value above 0, or
  // this return would cut it off.
  if (tws.game_over_countdown <= 0) return;
  if (tws.game_over_countdown > 1) draw_centred_message(kMsgGameOver, 45, 14, true);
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
  if (!jxframe::fatal()) back_to_attract();
}

}  // namespace

bool any_key_at_one(const uint8_t* k) {
  for (int i = 0; i < jxframe::KEY_MAP_SIZE; ++i)
    if (k[i] == 1) return true;
  return false;
}

void open_title_menu(int32_t page, int32_t item) {
  flow().menu_open = true;
  tws.menu_page = page;
  tws.menu_item = item;
  tws.menu_idle = kMenuIdleTicks;
  if (tws.game->menu_changed) tws.game->menu_changed();
}

void close_title_menu() {
  flow().menu_open = false;
  flow().paused = false;
  if (tws.game->menu_changed) tws.game->menu_changed();
}

void draw_centred_message(int32_t n, double y, double height, bool large) {
  draw_centred_text(game_message(n), y, height, large, 15, 0);
}

void check_game_end(double elapsed) {
  const Game* g = tws.game;
  if (flow().life_lost) {
    flow().dying = false;
    flow().life_lost = false;
    // During playback with playback_keeps_lives set, a lost life is neither counted nor able to
    // end the game, even at 0 lives.
    const bool keep = g->playback_keeps_lives && demo().playback;
    if (!keep) flow().lives--;
    if (flow().lives < 1 && !keep) {
      tws.game_over_countdown = kGameOverTicks;
      tws.name_entry = false;
      flow().paused = true;
      jxframe::play_sample(g->samples.game_over);
      if (g->menu_changed) g->menu_changed();
    } else if (g->restart_life) {
      g->restart_life();
    }
  }
  if (!flow().menu_open) {
    tws.key_delay -= elapsed;
    if (tws.key_delay < 0) tws.key_delay = 0;
  }
  uint8_t* k = jxframe::key_map();
  if (!k) return;
  // Under the attract sequence a new press of any key is turned into Escape, so the code below
  // opens the menu for it.
  if (demo().playback && !flow().menu_open && any_key_at_one(k)) k[OS_SCAN_ESCAPE] = 1;
  if (k[OS_SCAN_ESCAPE] != 1 || tws.key_delay > 0) return;
  // Escape is used up before the states are tested, so a press during a countdown or name entry is
  // dropped and cannot open the menu later.
  k[OS_SCAN_ESCAPE] = 0;
  if (flow().menu_open || tws.name_entry || tws.game_over_countdown != 0 || tws.end_countdown > 0) return;
  jxframe::play_sample(g->samples.escape);
  open_title_menu(tws.menu_page, tws.menu_item);
  tws.key_delay = kEscapeDelay;
  if (!demo().playback) flow().paused = true;
  if (demo().recording) write_recording();
}

void update_screen_state(double elapsed) {
  const Game* g = tws.game;
  uint8_t* k = jxframe::key_map();
  if (g->play_texts) g->play_texts(elapsed);
  if (flow().paused && !flow().menu_open && tws.game_over_countdown <= 0) {
    draw_centred_message(kMsgPaused, 45, 14, true);
    if (k && k[OS_SCAN_P] == 1 && tws.key_delay <= 0) {
      flow().paused = false;
      tws.key_delay = kEscapeDelay;
    }
  }
  if (tws.level_view_timer > 0) {
    tws.level_view_timer -= float(elapsed);
    // The expired timer marks the entry finished, and the end of this same call then starts the
    // next one. A timer of 0 means no timed entry, so it does not fire again.
    if (tws.level_view_timer <= 0) {
      tws.level_view_timer = 0;
      demo().finished = true;
    }
  }
  if (demo().playback && !flow().menu_open && !demo().finished) draw_attract_texts();
  if (g->end_texts) g->end_texts();
  if (demo().recording) draw_text("SAVING", 10, 100, 0, 15, 0, 14, 10, 0, 0, 8);
  game_over_screen(elapsed);
  if (jxframe::fatal()) return;
  if (g->late_texts) g->late_texts(elapsed);
  if (flow().menu_open) run_title_menu(elapsed);
  if (demo().finished && !jxframe::fatal()) Demo_Init();
}

void new_game() {
  const Game* g = tws.game;
  flow().score = 0;
  flow().menu_open = false;
  demo().playback = false;
  flow().paused = false;
  flow().level = 1;
  flow().world = 0;
  flow().lives = 3;
  drop_pass_picture();
  if (tws.level_view) {
    // The level start keeps the view's picture (the background-kept flag),
    // but the unload frees it with the level: it is held aside meanwhile.
    TW_BACKGROUND view{};
    // The swap leaves an empty background for the unload to free. Afterwards whatever is there is
    // released before the held picture is swapped back, so neither picture is lost or freed twice.
    if (tws.background_kept) std::swap(view, tw_background);
    if (g->unload_level_files) g->unload_level_files();
    if (tws.background_kept) {
      free_background();
      std::swap(view, tw_background);
    }
    tws.level_view = false;
  }
  tws.level_view_timer = 0;
  if (g->new_game) g->new_game();
  if (g->menu_changed) g->menu_changed();
  // The hooks come after the flow's fields are set: start_level has to find level 1, not the level
  // of the last demo.
  if (g->start_level) g->start_level();
  if (g->new_game_tick) jxframe::set_pending_ticks(1);
}

}  // namespace twshell
