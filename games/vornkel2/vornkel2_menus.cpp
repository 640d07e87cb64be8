// The 11 menus' live state and actions, and the Help menu.
#include <cstdio>

#include "games/vornkel2/vornkel2.h"
#include "platform/dsp/jx_dsp.h"
#include "platform/dsp/jx_dsp_modes.h"
#include "platform/io/jx_io.h"
#include "sound/jx_snd.h"

namespace vornkel2 {

// Ties the item ids of the menu file to the game's live state. Registration fills the one menu set
// in state() with these section names and two callbacks and hands it to landshell. From then on
// app_menu_item_state picks which option a line shows, and app_menu_action carries out a chosen
// item by changing preferences, opening another menu, or starting, restarting or leaving a level.
// A name's place in this array is its menu number, so the order must match the MENU_ constants
// passed to open().
const char* const MENU_SECTIONS[MENU_COUNT] = {
    "Main Menu", "Game Setup", "Options",  "Quit", "High-Scores", "Quit Game",
    "Enter High-Score", "Restart", "Missions", "Help", "Characters",
};

namespace {

landshell::MenuSet& menus() { return state().menus; }

// A demo sets game_active too, so playback is ruled out here; Play during a demo then leads to the
// Characters menu, not to Quit Game.
bool level_running() { return state().game_active && !state().playback; }

// Returns the line's own text, not a copy, so a bar drawn through it shows in the menu. Null when
// the line has no first option.
char* option0(JX_MENU_LINE* line) {
  if (!line || line->option_count < 1 || !line->options || !line->options[0]) return nullptr;
  return line->options[0]->text;
}

void open(int32_t n) { landshell::menu_open(menus(), n); }

// Opens menu n with line `line` current when the menu has it.
void open_at(int32_t n, int32_t line) {
  open(n);
  JX_MENU& m = menus().menus[n];
  // Set after the menu is opened. A line number out of range, or one with no line behind it,
  // leaves the current line as menu_open left it.
  if (line >= 0 && line < m.line_count && m.lines && m.lines[line]) m.current_line = line;
}

void set_music_volume(int32_t v) { jx_snd_set_music_volume(v); }
void set_sound_volume(int32_t v) { jx_snd_set_sound_volume(v); }

// Right needs the next mission to be both unlocked and present in the levels file; left stops at
// 1. With last_available_mission 3, repeated rights go 1, 2, 3, 3.
void mission_step(int32_t event) {
  Preferences& p = state().preferences;
  if (event == JX_MENU_EVENT_SELECT) {
    // start_game loads whatever current_level names, so this has to come first.
    state().current_level = p.mission_level;
    start_game();
  } else if (event == JX_MENU_EVENT_RIGHT) {
    const int32_t next = p.mission_level + 1;
    if (next <= p.last_available_mission && landshell::level_record(next)) p.mission_level = next;
  } else if (event == JX_MENU_EVENT_LEFT) {
    if (p.mission_level > 1) --p.mission_level;
  }
}

}  // namespace

bool menu_shown() { return landshell::current_menu_shown(menus()); }

namespace {

// The game's menu set: its sections, callbacks and help menu.
landshell::MenuSet& described_menus() {
  // Refills the set in place and leaves its other fields, such as the font, alone. Registration
  // and the language switch both go through here, so they use the same callbacks.
  landshell::MenuSet& m = menus();
  m.sections = MENU_SECTIONS;
  m.count = MENU_COUNT;
  m.state = app_menu_item_state;
  m.action = app_menu_action;
  m.help_menu = MENU_HELP;
  return m;
}

}  // namespace

void app_menus_register(const char* file) {
  landshell::app_menus_register(described_menus(), file);
}

void app_menus_free() { landshell::app_menus_free(menus()); }

void app_show_help_menu() { landshell::menu_help(menus()); }

// Returns 0 only for a null line; an id without a case keeps its option and still returns 1.
int app_menu_item_state(JX_MENU_LINE* line) {
  if (!line) return 0;
  State& s = state();
  switch (line->value) {
    case ITEM_PLAY: line->current_option = level_running() ? 1 : 0; break;
    case ITEM_SKY: line->current_option = s.preferences.sky; break;
    case ITEM_FOG: line->current_option = s.preferences.fog; break;
    case ITEM_MUSIC_VOLUME:
    case ITEM_SOUND_VOLUME: {
      const int32_t* v = line->value == ITEM_MUSIC_VOLUME ? s.music_volume : s.sound_volume;
      // A missing volume pointer reads as -1, the value for unavailable sound.
      const int32_t volume = v ? *v : -1;
      line->current_option = landshell::volume_option(volume);
      // Zero and the negative values have options of their own, so the bar in option 0 is redrawn
      // only for a positive volume.
      if (volume > 0) landshell::volume_bar(option0(line), volume);
      break;
    }
    case ITEM_WINDOWED: line->current_option = s.fullscreen && *s.fullscreen ? 0 : 1; break;
    case ITEM_MISSION: {
      line->current_option = 0;
      const landshell::LevelRecord* r = landshell::level_record(s.preferences.mission_level);
      char name[256];
      snprintf(name, sizeof name, "%s", r && r->name ? r->name : "");
      jx_menu_set_text(line, name);
      break;
    }
    default: break;
  }
  return 1;
}

// Only the volume items and the mission line look at the event; the other items act on whichever
// event arrives.
int app_menu_action(int32_t value, int32_t event, JX_MENU_LINE*) {
  State& s = state();
  switch (value) {
    case ITEM_PLAY:
      if (level_running()) open(MENU_QUIT_GAME);
      else open_at(MENU_CHARACTERS, s.preferences.gender + 2);
      break;
    case ITEM_GAME_SETUP: open(MENU_GAME_SETUP); break;
    case ITEM_HIGH_SCORES: open(MENU_HIGH_SCORES); break;
    case ITEM_HELP: app_show_help_menu(); break;
    case ITEM_OPTIONS: open(MENU_OPTIONS); break;
    case ITEM_QUIT: open(MENU_QUIT); break;
    case ITEM_SKY: s.preferences.sky = !s.preferences.sky; break;
    case ITEM_FOG: s.preferences.fog = !s.preferences.fog; break;
    case 2004: case 3006: case 4002: case 5006: case 6005: case 7002: case 13001: case 14006:
      landshell::menu_back(menus());
      break;
    case ITEM_MUSIC_VOLUME: landshell::volume_action(s.music_volume, event, jx_snd_toggle_music, set_music_volume); break;
    case ITEM_SOUND_VOLUME:
      landshell::volume_action(s.sound_volume, event, jx_snd_toggle_effects, set_sound_volume);
      break;
    case ITEM_WINDOWED: jx_dsp_fullscreen_toggle(); break;
    case ITEM_LOW_RES: jx_dsp_fullscreen_lowres(); break;
    case ITEM_HIGH_RES: jx_dsp_fullscreen_highres(); break;
    case ITEM_EXIT: jx_dsp_quit(); break;
    case ITEM_QUIT_TO_MENU:
    case ITEM_QUIT_LEVEL: quit_to_main_menu(); break;
    case ITEM_RESTART_LEVEL: restart_level(); break;
    case ITEM_MISSION: mission_step(event); break;
    case ITEM_CHARACTERS: open(MENU_CHARACTERS); break;
    case ITEM_CHARACTER_0:
    case ITEM_CHARACTER_1:
      // The subtraction gives gender 0 or 1 only while the two character ids are consecutive.
      s.preferences.gender = value - ITEM_CHARACTER_0;
      open_at(MENU_MISSIONS, 3);
      break;
    default: break;
  }
  return 1;
}

}  // namespace vornkel2

namespace vornkel2 {

void app_change_language(const char* abbreviation) {
  // The address of the messages pointer is passed, so the switch can put a new table in its place.
  landshell::change_language(abbreviation, described_menus(), &state().messages, landshell::main_levels_format());
}

}  // namespace vornkel2
