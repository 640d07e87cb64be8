// The title menu: pages of game-message lines drawn over the running demo or
// game, chosen with the arrows, Enter and Escape.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "games/twshell/tws_local.h"
#include "os/os_window.h"
#include "platform/dsp/jx_dsp.h"
#include "sound/jx_snd.h"
#include "tileworld/tw_engine.h"
#include "tileworld/tw_render.h"

namespace twshell {

namespace {

// kExitCommand is the id of the Exit row in the window menu, so quitting from the title menu takes
// the same command path.
enum { kLines = 6, kSpritePointer = 199, kExitCommand = 40005 };
// While tws.key_delay is above zero the menu acts on no key; update_key_delay runs it down by the
// elapsed time.
constexpr double kMenuKeyDelay = 17, kEscapeDelay = 51, kMenuIdleTicks = 1000;
// Switch values of the sound settings besides on (1).
enum { kUnavailable = -1, kSwitchedOff = -2 };

// A page: its selectable items and its line messages (0 a blank line).
struct Page {
  // A first of -1 marks a page with no selectable items, which skips the clamping and the arrow
  // keys. Lines before first are headings.
  int32_t first, last;
  int32_t lines[kLines];
};

// The fixed pages; page 0's line 0, page 4's lines and page 6's first three depend on state.
const Page kPages[7] = {
    {0, 5, {1, 3, 4, 5, 24, 7}}, {4, 5, {8, 9, 10, 0, 11, 12}}, {-1, -1, {}},
    {4, 5, {13, 14, 15, 0, 16, 17}}, {1, 3, {0, 0, 0, 33}}, {-1, -1, {}},
    {0, 5, {0, 0, 0, 32, 31, 33}},
};

// A page number outside 0-6 falls back to page 0, so the table is never read out of bounds.
const Page& page() { return kPages[tws.menu_page >= 0 && tws.menu_page < 7 ? tws.menu_page : 0]; }

// The volume line of the sound page: a switched-off or unavailable line, the
// zero message, or the bar.
std::string volume_line(int32_t on, int32_t volume, int32_t bar, int32_t zero, int32_t unavailable, int32_t off,
                        const char* what) {
  // The two off states are tested before the volume, because the stored volume can still be above
  // zero while the sound is off or unavailable.
  if (on == kUnavailable) return game_message(unavailable);
  if (on == kSwitchedOff) return game_message(off);
  if (volume <= 0) return game_message(zero);
  std::string line = jxframe::volume_bar(game_message(bar), volume);
  if (line.empty()) {
    fatal_error("Cant find volume bar for %s!", what);
    tw_exit(1);
  }
  return line;
}

// The text of line i of the current page.
std::string line_text(int32_t i) {
  const Game* g = tws.game;
  switch (tws.menu_page) {
    case PAGE_MAIN:
      return game_message(i == 0 ? (demo().playback ? 1 : 2) : page().lines[i]);
    case PAGE_OPTIONS:
      // These two lines belong to the game; without an option_message callback they stay blank.
      if (i == 1 || i == 2) return g->option_message ? game_message(g->option_message(i)) : "";
      break;
    case PAGE_SOUND:
      if (i == 0)
        return volume_line(jxframe::sound_settings().digital_music, jxframe::sound_settings().music_volume, 25, 26, 44, 45, "music");
      if (i == 1)
        return volume_line(jxframe::sound_settings().sound_effects, jxframe::sound_settings().sound_volume, 27, 28, 42, 43, "sound");
      if (i == 2) return game_message(jxframe::fullscreen() ? 30 : 29);
      break;
    default: break;
  }
  const int32_t m = page().lines[i];
  return m ? game_message(m) : "";
}

void draw_page() {
  const Page& p = page();
  for (int32_t i = 0; i < kLines; ++i) {
    // line_text can raise a fatal error while it builds a volume line, so the state is tested
    // again before each line.
    if (jxframe::fatal()) return;
    const std::string text = line_text(i);
    const size_t n = text.size();
    int32_t w = tws.menu_page == PAGE_OPTIONS ? 10 : (tws.menu_page == PAGE_SOUND && i < 2 ? 8 : 14);
    // Letters advance by w - 2, and a line wider than 115 is squeezed with an integer division.
    // With 20 letters and w = 14, 20 * 12 = 240 is too wide, so w becomes 115 / 20 + 2 = 7. The
    // line is then 20 * 5 = 100 wide and starts at x = 79 - 50 = 29.
    if (n && double(n) * (w - 2) > 115) w = int32_t(115 / n) + 2;
    const double x = 79 - double(w - 2) * double(n) / 2, y = 14 + 16 * i;
    if (i < p.first) {
      draw_text(text.c_str(), x, y, 0, 15, 0, 14, w, 0, 0, w - 2);
    } else if (i == tws.menu_item) {
      draw_text(text.c_str(), x, y, 0, 15, 0, 14, w, 0, 0, w - 2);
      draw_screen_sprite(kSpritePointer, x - 11, y, 0, 15, 0, 14, 11, 1, 0);
    } else {
      draw_text(text.c_str(), x, y, 7, 15, 2, 14, w, 0, 0, w - 2);
    }
  }
}

void go_to(int32_t page_number, int32_t item) {
  tws.menu_page = page_number;
  tws.menu_item = item;
}

// Switches a sound line on, or moves its volume by `step` (Enter wraps past 100 to 0).
void change_volume(int32_t item, int32_t step, bool wrap) {
  const bool music = item == 0;
  const int32_t on = music ? jxframe::sound_settings().digital_music : jxframe::sound_settings().sound_effects;
  // A switched-off sound is switched on first. An arrow key stops there and keeps the old volume,
  // while Enter goes on to raise it as well.
  if (on == kSwitchedOff) {
    if (music)
      jx_snd_toggle_music();
    else
      jx_snd_toggle_effects();
    if (!wrap) return;
  }
  int32_t v = (music ? jxframe::sound_settings().music_volume : jxframe::sound_settings().sound_volume) + step;
  // With Enter, 100 + 10 = 110 wraps to 0. With the arrows the same 110, or -10 from 0, is refused
  // and the volume stays as it was.
  if (wrap && v > 100) v = 0;
  if (!wrap && (v < 0 || v > 100)) return;
  if (music) {
    // The setting is what the menu reads back for its bar and the call is what tells the sound
    // module, so both must get the same value.
    jxframe::sound_settings().music_volume = v;
    jx_snd_set_music_volume(v);
  } else {
    jxframe::sound_settings().sound_volume = v;
    jx_snd_set_sound_volume(v);
  }
}

// Acts on the selected item of the current page. The end-game and quit pages open on item 5, the
// one that goes back, so pressing Enter twice by mistake neither ends the game nor quits.
void enter(bool playback) {
  const Game* g = tws.game;
  const int32_t item = tws.menu_item;
  switch (tws.menu_page) {
    case PAGE_MAIN:
      if (item == 0 && playback) new_game();
      else if (item == 0) go_to(PAGE_END_GAME, 5);
      else if (item == 1) go_to(PAGE_OPTIONS, 0);
      else if (item == 2) {
        // The table must be loaded before the page is shown, or it would draw zero scores and
        // empty names; escape() frees it when the page is left.
        load_high_scores();
        go_to(PAGE_SCORES, item);
      } else if (item == 3) jxframe::show_help();
      else if (item == 4) go_to(PAGE_SOUND, 0);
      else go_to(PAGE_QUIT, item);
      break;
    case PAGE_QUIT:
      if (item == 4) os_post_message(jx_dsp_window(), WM_COMMAND, kExitCommand, 0);
      else go_to(PAGE_MAIN, 5);
      break;
    case PAGE_END_GAME:
      // Both answers lead back to the main page; item 4 also gives up the game through Demo_Init.
      go_to(PAGE_MAIN, 0);
      if (item == 4) {
        tws.play_demo_music = true;
        Demo_Init();
      }
      break;
    case PAGE_OPTIONS:
      if (item == 3) {
        // The preferences are written on both ways out of this page, here and in escape().
        jxframe::write_preferences(tws.game->frame);
        go_to(PAGE_MAIN, 1);
      } else if (g->option_enter) {
        g->option_enter(item);
      }
      break;
    case PAGE_SOUND:
      if (item <= 1) change_volume(item, 10, true);
      else if (item == 2) jx_dsp_fullscreen_toggle();
      else if (item == 3) jx_dsp_fullscreen_lowres();
      else if (item == 4) jx_dsp_fullscreen_highres();
      else go_to(PAGE_MAIN, 4);
      break;
    default: break;
  }
}

// Goes back one page, or closes the menu from the main page. It uses the key map without a null
// test, so the caller must have made one, as run_title_menu does.
void escape() {
  const FlowSamples& s = tws.game->samples;
  // Cleared at once so that nothing later in the pass takes the same press for a second Escape.
  jxframe::key_map()[OS_SCAN_ESCAPE] = 0;
  jxframe::play_sample(s.escape);
  tws.key_delay = kEscapeDelay;
  switch (tws.menu_page) {
    case PAGE_MAIN: close_title_menu(); break;
    case PAGE_SCORES:
      free_high_scores();
      go_to(PAGE_MAIN, 2);
      break;
    case PAGE_OPTIONS:
      jxframe::write_preferences(tws.game->frame);
      go_to(PAGE_MAIN, 1);
      break;
    default: go_to(PAGE_MAIN, 0); break;
  }
}

}  // namespace

// Draws the current page and then carries out at most one key action, so the effect of a key shows
// on the next call. Escape is tested before Enter, and Enter before the arrows.
void run_title_menu(double elapsed) {
  uint8_t* k = jxframe::key_map();
  if (!k) return;
  const FlowSamples& s = tws.game->samples;
  const Page& p0 = page();
  // go_to may set an item the new page doesn't have: item 0 on a page whose items run from 1 to 3
  // becomes 1 here, before the page is drawn.
  if (p0.first >= 0) tws.menu_item = std::clamp(tws.menu_item, p0.first, p0.last);
  if (tws.menu_page == PAGE_SCORES)
    draw_high_scores();
  else
    draw_page();
  if (jxframe::fatal()) return;
  // The idle time runs only over a demo; a menu opened over a game stays until the player closes
  // it.
  if (demo().playback) {
    if (any_key_at_one(k)) {
      tws.menu_idle = kMenuIdleTicks;
    } else {
      tws.menu_idle -= elapsed;
      // On an inner page this Escape only leads back to the main page. The idle time stays at or
      // below zero, so another one follows after the key delay and closes the menu.
      if (tws.menu_idle <= 0) k[OS_SCAN_ESCAPE] = 1;  // an idle menu closes itself
    }
  }
  const bool ready = tws.key_delay <= 0;
  // Any key leaves the scores, but only after the delay, so the Enter that opened the page doesn't
  // close it again.
  if (tws.menu_page == PAGE_SCORES && ready) {
    if (any_key_at_one(k)) k[OS_SCAN_ESCAPE] = 1;
  }
  if (k[OS_SCAN_ESCAPE] && ready) {
    escape();
    return;
  }
  if ((k[OS_SCAN_ENTER] == 1 || k[OS_SCAN_SPACE] == 1) && ready) {
    tws.key_delay = kMenuKeyDelay;
    jxframe::play_sample(s.menu_enter);
    enter(demo().playback);
    return;
  }
  const Page& p = page();
  // Left and Right work only on the two volume lines, and Left wins when both are set.
  if (tws.menu_page == PAGE_SOUND && tws.menu_item <= 1 && ready && (k[OS_SCAN_LEFT] || k[OS_SCAN_RIGHT])) {
    change_volume(tws.menu_item, k[OS_SCAN_LEFT] ? -10 : 10, false);
    tws.key_delay = kMenuKeyDelay;
    jxframe::play_sample(s.menu_enter);
    return;
  }
  if (p.first < 0 || !ready) return;
  if (k[OS_SCAN_DOWN]) {
    jxframe::play_sample(s.menu_change);
    // The selection wraps within the page: on items 4 to 5, Down from 5 gives 4, and Up from 4
    // gives 5.
    tws.menu_item = tws.menu_item >= p.last ? p.first : tws.menu_item + 1;
    tws.key_delay = kMenuKeyDelay;
  } else if (k[OS_SCAN_UP]) {
    jxframe::play_sample(s.menu_change);
    tws.menu_item = tws.menu_item <= p.first ? p.last : tws.menu_item - 1;
    tws.key_delay = kMenuKeyDelay;
  }
}

}  // namespace twshell
