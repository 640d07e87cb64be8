// The 13 menus' live state and actions, the game flow they start and end,
// and the language callback.
#include <cstdio>

#include "engine3d/gen_info.h"
#include "games/vk/vk.h"
#include "platform/dsp/jx_dsp.h"
#include "platform/dsp/jx_dsp_modes.h"
#include "sound/jx_snd.h"

namespace vk {

// Indexed by menu number, so the order has to be that of the MENU_ constants.
const char* const MENU_SECTIONS[MENU_COUNT] = {
    "Main Menu", "Game Setup", "Options", "Quit",    "High-Scores", "Quit Game",   "Enter High-Score",
    "Play Game", "Press a key", "Restart", "Missions", "Help",       "Saved Games",
};

namespace {

using A = landshell::LevelsAction;
using landshell::CameraRecord;
using landshell::LevelLayout;
using landshell::LevelRecord;
// The fields after the action are positional, one slot for each kind of target, and the nulls skip
// the slots a row does not use: CAMERA_DISTANCE puts its member in the slot for camera reals,
// MISSION_GOAL_WIDTH in the one for layout numbers. A pointer in the wrong slot would not match
// its action.
const landshell::LevelsCommand kCommands[] = {
    {"LEVEL", A::LEVEL},
    {"NAME", A::LEVEL_TEXT, &LevelRecord::name},
    {"AREA_DEF", A::LEVEL_TEXT, &LevelRecord::area_def},
    {"AREA_MAP", A::LEVEL_TEXT, &LevelRecord::area_map},
    {"BITMAP", A::LEVEL_TEXT, &LevelRecord::bitmap},
    {"MUSIC", A::LEVEL_TEXT, &LevelRecord::music},
    {"MESSAGE", A::LEVEL_MESSAGE},
    {"SOLID_RED", A::LEVEL_NUMBER, nullptr, &LevelRecord::solid_red},
    {"SOLID_GREEN", A::LEVEL_NUMBER, nullptr, &LevelRecord::solid_green},
    {"SOLID_BLUE", A::LEVEL_NUMBER, nullptr, &LevelRecord::solid_blue},
    {"CAMERA", A::CAMERA},
    {"CAMERA_DISTANCE", A::CAMERA_REAL, nullptr, nullptr, nullptr, nullptr, &CameraRecord::distance},
    {"CAMERA_DISTANCE_ANGLE_X", A::CAMERA_REAL, nullptr, nullptr, nullptr, nullptr, &CameraRecord::distance_angle_x},
    {"CAMERA_DISTANCE_ANGLE_Y", A::CAMERA_REAL, nullptr, nullptr, nullptr, nullptr, &CameraRecord::distance_angle_y},
    {"CAMERA_ANGLE_X", A::CAMERA_REAL, nullptr, nullptr, nullptr, nullptr, &CameraRecord::angle_x},
    {"CAMERA_ANGLE_Y", A::CAMERA_REAL, nullptr, nullptr, nullptr, nullptr, &CameraRecord::angle_y},
    {"CAMERA_PROPERTIES", A::CAMERA_NUMBER, nullptr, nullptr, nullptr, nullptr, nullptr,
     &CameraRecord::properties},
    {"MISSION", A::MISSION},
    {"CREDITS", A::CREDITS},
    {"PHRASE", A::PHRASE},
    {"DEFAULT_BITMAP", A::DEFAULT_BITMAP},
    {"MISSION_GOAL_WIDTH", A::LAYOUT_NUMBER, nullptr, nullptr, nullptr, &LevelLayout::mission_goal_width},
    {"MISSION_GOAL_HEIGHT", A::LAYOUT_NUMBER, nullptr, nullptr, nullptr, &LevelLayout::mission_goal_height},
    {"MISSION_GOAL_FIRST_Y", A::LAYOUT_NUMBER, nullptr, nullptr, nullptr, &LevelLayout::mission_goal_first_y},
    // Layout keywords this game checks and drops.
    {"GUN_X", A::LAYOUT_NUMBER},
    {"GUN_Y", A::LAYOUT_NUMBER},
    {"RADAR_X", A::LAYOUT_NUMBER},
    {"RADAR_Y", A::LAYOUT_NUMBER},
    {"POINTER_X", A::LAYOUT_NUMBER},
    {"POINTER_Y", A::LAYOUT_NUMBER},
    {"ALTITUDE_X", A::LAYOUT_NUMBER},
    {"ALTITUDE_Y", A::LAYOUT_NUMBER},
    {"FUEL_X", A::LAYOUT_NUMBER},
    {"FUEL_Y", A::LAYOUT_NUMBER},
    {"FUEL_MAX_ANGLE", A::LAYOUT_NUMBER},
    {"FUEL_MIN_ANGLE", A::LAYOUT_NUMBER},
    {"FUEL_MAX_SECONDS", A::LAYOUT_NUMBER},
    {"MISSION_GOAL_SEPARATION_Y", A::LAYOUT_NUMBER},
    {"TIME_BEFORE_START", A::LAYOUT_REAL},
};
// The command count comes from the table's size, so a new row needs no other change. The object is
// built during static initialization, so another file's static initializers must not rely on it.
const landshell::LevelsFormat kFormat = [] {
  landshell::LevelsFormat f{LEVELS, kCommands, int32_t(sizeof kCommands / sizeof kCommands[0])};
  f.camera_count = CAMERAS;
  f.mission_limit = MISSIONS;
  f.keep_numbers = true;
  f.upper_case_words = true;
  return f;
}();

landshell::MenuSet& menus() { return state().menus; }

// A demo being played back does not count, so the main menu offers play and not quit while one
// runs.
bool level_running() { return state().game_active && !state().playback; }

// The first option's text buffer, which the volume rows overwrite with their bar; null when the
// line has no such option.
char* option0(JX_MENU_LINE* line) {
  if (!line || line->option_count < 1 || !line->options || !line->options[0]) return nullptr;
  return line->options[0]->text;
}

void open(int32_t n) { landshell::menu_open(menus(), n); }

// The main-menu step: menu 0 shown and current, no help screen.
void main_menu_step() { landshell::menu_back(menus()); }

// Menu 0 current but hidden: the level, when one is loaded, runs again.
void back_to_play() {
  open(MENU_MAIN);
  jx_menu_activate(&menus().menus[MENU_MAIN], 0);
  app_set_key_map();
}

void set_music_volume(int32_t v) { jx_snd_set_music_volume(v); }
void set_sound_volume(int32_t v) { jx_snd_set_sound_volume(v); }

// Select and right step up, left down, both wrapping within 0..top.
void cycle(int32_t* value, int32_t top, int32_t event) {
  // With top 2, left goes 0, 2, 1, 0 and right goes 0, 1, 2, 0. A value outside the range comes
  // back into it at the wrap, and other events leave it alone.
  if (event == JX_MENU_EVENT_LEFT) *value = *value <= 0 ? top : *value - 1;
  else if (event == JX_MENU_EVENT_SELECT || event == JX_MENU_EVENT_RIGHT) *value = *value >= top ? 0 : *value + 1;
}

// + 1, from `top` back to 0.
void step(int32_t* value, int32_t top) { *value = *value >= top ? 0 : *value + 1; }

// Slots count from 1 to 5. In save mode the running game is written to the slot; otherwise the
// slot's game is loaded.
void slot_action(int32_t slot) {
  State& s = state();
  s.player.fire_released = false;
  char file[32];
  snprintf(file, sizeof file, "game%i.sav", slot);
  if (s.save_mode) {
    back_to_play();
    save_game(file);
    s.save_mode = 0;
    // back_to_play set the key map while save_mode was still 1, so it is set again now that the
    // mode is cleared.
    app_set_key_map();
    saved_games_captions();
    return;
  }
  // Choosing an empty slot to load does nothing and leaves the menu open. The array counts from 0,
  // the slots from 1.
  if (s.slots[slot - 1].empty) return;
  // The flag has to be set before start_game, which then clears away the old level and returns
  // without loading one, leaving that to load_saved_game.
  s.loading_saved_game = 1;
  start_game();
  load_saved_game(file);
}

}  // namespace

const landshell::LevelsFormat& levels_format() { return kFormat; }

bool menu_shown() { return landshell::current_menu_shown(menus()); }

// Writes to the line's current option, so a caller that wants another one sets current_option
// first. A null argument or an option index out of range makes it do nothing.
void set_line_text(JX_MENU_LINE* line, const char* text) {
  if (!line || !text || line->current_option < 0 || line->current_option >= line->option_count || !line->options)
    return;
  const JX_MENU_OPTION* o = line->options[line->current_option];
  if (!o) return;
  char cut[512];
  // The text is cut to the option's own length and to what fits the buffer: a length of 20 passes
  // at most 20 characters, one of 512 or more passes 511.
  snprintf(cut, sizeof cut, "%.*s", int(o->length < int32_t(sizeof cut) ? o->length : int32_t(sizeof cut) - 1), text);
  jx_menu_set_text(line, cut);
}

namespace {

// The game's menu set: its sections, callbacks and help menu.
landshell::MenuSet& described_menus() {
  landshell::MenuSet& m = menus();
  m.sections = MENU_SECTIONS;
  m.count = MENU_COUNT;
  m.state = app_menu_item_state;
  m.action = app_menu_action;
  m.help_menu = MENU_HELP;
  return m;
}

}  // namespace

void app_menus_register(const char* file) { landshell::app_menus_register(described_menus(), file); }

void app_menus_free() { landshell::app_menus_free(menus()); }

void app_show_help_menu() { landshell::menu_help(menus()); }

// Chooses which of a line's option texts is shown, from the game's state, so the menus keep no
// copy of a setting. For most settings the stored value is itself the option's index, so its range
// must match the options the menu file gives.
int app_menu_item_state(JX_MENU_LINE* line) {
  if (!line) return 0;
  State& s = state();
  const Preferences& p = s.preferences;
  switch (line->value) {
    case ITEM_PLAY: line->current_option = level_running() ? 1 : 0; break;
    case ITEM_SKY: line->current_option = p.sky; break;
    case ITEM_FOG: line->current_option = p.fog; break;
    case ITEM_VIEW_DISTANCE: line->current_option = p.view_distance; break;
    case ITEM_SHADOWS: line->current_option = p.shadows; break;
    case ITEM_CROSS: line->current_option = p.cross; break;
    case ITEM_MOUSE: line->current_option = p.mouse_sensitivity; break;
    case ITEM_MUSIC_VOLUME:
    case ITEM_SOUND_VOLUME: {
      const int32_t* v = line->value == ITEM_MUSIC_VOLUME ? s.music_volume : s.sound_volume;
      // A missing volume counts as -1, and the bar is drawn only above 0, so a missing or zero
      // volume leaves the option's text as it is.
      const int32_t volume = v ? *v : -1;
      line->current_option = landshell::volume_option(volume);
      if (volume > 0) landshell::volume_bar(option0(line), volume);
      break;
    }
    case ITEM_WINDOWED: line->current_option = jxframe::fullscreen() ? 0 : 1; break;
    case ITEM_NAME_ENTRY: name_entry_show(line); break;
    case ITEM_SLOTS_TITLE:
    case ITEM_SLOTS_NEW: line->current_option = s.save_mode ? 0 : 1; break;
    default:
      if (line->value >= ITEM_SCORE_ROW_1 && line->value <= ITEM_SCORE_ROW_5) {
        char row[512];
        // Rows are asked for from 1 up; when there is none, the line keeps its text.
        if (high_score_row(line->value - ITEM_SCORE_ROW_1 + 1, row, sizeof row)) set_line_text(line, row);
      } else if (line->value >= ITEM_SLOT_1 && line->value <= ITEM_SLOT_5) {
        // set_line_text writes to the current option, so option 0 has to be chosen first.
        line->current_option = 0;
        // The slot's text is read as a fixed-width field that need not end in a zero: the
        // precision stops the read at its last byte, and the extra byte holds the terminator.
        char caption[sizeof s.slots[0].text + 1];
        snprintf(caption, sizeof caption, "%.*s", int(sizeof s.slots[0].text),
                 s.slots[line->value - ITEM_SLOT_1].text);
        set_line_text(line, caption);
      }
      break;
  }
  return 1;
}

// Carries out a chosen line. It gives 1 for every value, also for one it does not know; the five
// slot lines are handled in the default case.
int app_menu_action(int32_t value, int32_t event, JX_MENU_LINE*) {
  State& s = state();
  Preferences& p = s.preferences;
  switch (value) {
    case ITEM_PLAY:
      // The same line that starts a game offers to quit it while a level runs, matching the option
      // that app_menu_item_state shows.
      if (level_running()) {
        open(MENU_QUIT_GAME);
      } else {
        p.game_mode = 1;
        open(MENU_SAVED_GAMES);
      }
      break;
    case ITEM_GAME_SETUP: open(MENU_GAME_SETUP); break;
    case ITEM_HIGH_SCORES: open(MENU_HIGH_SCORES); break;
    case ITEM_HELP: app_show_help_menu(); break;
    case ITEM_OPTIONS: open(MENU_OPTIONS); break;
    case ITEM_QUIT: open(MENU_QUIT); break;
    case ITEM_SKY: p.sky = !p.sky; break;
    case ITEM_FOG: p.fog = !p.fog; break;
    case ITEM_VIEW_DISTANCE: step(&p.view_distance, 2); break;
    case ITEM_SHADOWS: step(&p.shadows, 2); break;
    case ITEM_CROSS: step(&p.cross, 3); break;
    case ITEM_MOUSE: step(&p.mouse_sensitivity, 4); break;
    case ITEM_MUSIC_VOLUME: landshell::volume_action(s.music_volume, event, jx_snd_toggle_music, set_music_volume); break;
    case ITEM_SOUND_VOLUME:
      landshell::volume_action(s.sound_volume, event, jx_snd_toggle_effects, set_sound_volume);
      break;
    case ITEM_WINDOWED: jx_dsp_fullscreen_toggle(); break;
    case ITEM_LOW_RES: jx_dsp_fullscreen_lowres(); break;
    case ITEM_HIGH_RES: jx_dsp_fullscreen_highres(); break;
    case ITEM_EXIT: jx_dsp_quit(); break;
    case 2004: case 3006: case 4002: case 5006: case 6005: case 7002: case 9007: case 12009: case 13001:
      main_menu_step();
      break;
    case ITEM_END_GAME:
      end_game();
      open_main_menu();
      break;
    case ITEM_NAME_ENTRY: name_entry_event(event); break;
    case ITEM_GAME_OVER:
      end_game();
      app_s3m_load("snd\\gameover.s3m");
      // The score is read after end_game, so freeing the level has to leave it in place. The main
      // menu opens only when high_score_enter gives false.
      if (!high_score_enter(s.player.score)) open_main_menu();
      break;
    case ITEM_START_AREA:
      // Areas count from 0 and levels from 1: areas 0 to 2 start levels 1 to 3.
      s.current_level = p.area + 1;
      start_game();
      break;
    case ITEM_AREA: cycle(&p.area, 2, event); break;
    case ITEM_CHOPPER: p.chopper_type = !p.chopper_type; break;
    case ITEM_GUN: cycle(&p.gun_type, 3, event); break;
    case ITEM_SAVE_AND_PLAY:
      // The menu is hidden before the game is saved, as in slot_action.
      back_to_play();
      save_game("game.sav");
      break;
    case ITEM_BACK_TO_PLAY: back_to_play(); break;
    case ITEM_LEVEL_1:
    case ITEM_LEVEL_2:
      s.current_level = value == ITEM_LEVEL_1 ? 1 : 2;
      start_game();
      break;
    case ITEM_SLOTS_NEW:
    case ITEM_SLOTS_BACK:
      s.player.fire_released = false;
      // In save mode both lines return to the running level. Otherwise the first goes on to the
      // missions and the second back to the main menu.
      if (s.save_mode) {
        back_to_play();
        s.save_mode = 0;
      } else if (value == ITEM_SLOTS_NEW) {
        open(MENU_MISSIONS);
      } else {
        open(MENU_MAIN);  // the help-screen flag stays
      }
      break;
    default:
      if (value >= ITEM_SLOT_1 && value <= ITEM_SLOT_5) slot_action(value - ITEM_SLOT_1 + 1);
      break;
  }
  return 1;
}

// ---- Game flow ----

void start_game() {
  State& s = state();
  level_free();
  demo_list_activate(0);
  back_to_play();
  if (s.loading_saved_game) return;
  const landshell::LevelRecord* r = landshell::level_record(s.current_level);
  // An undefined level is reported after the old one has been freed, so no level is loaded when
  // this returns.
  if (!r) {
    gen_fatal_error("start game:level %i has not been defined", s.current_level);
    return;
  }
  // A level that names no definition or map passes an empty string, never null.
  level_load(r->area_def ? r->area_def : "", r->area_map ? r->area_map : "");
}

// Clears the dead flag and frees the level, but opens no menu: the callers choose what comes next.
void end_game() {
  state().player.dead = false;
  level_free();
}

// Starts the demos again, which start_game had stopped. Callers end the level first.
void open_main_menu() {
  open(MENU_MAIN);
  demo_list_activate(1);
}

// Does nothing until the level is finished and its countdown has run down, so it can be called
// repeatedly. The finished flag is cleared first, so one finish advances one level.
void next_level() {
  State& s = state();
  Player& pl = s.player;
  if (!pl.level_finished || pl.level_finished_countdown > 0) return;
  pl.level_finished = false;
  // start_game and end_game free the level again, so level_free has to accept a second call in a
  // row.
  level_free();
  if (s.current_level < INT32_MAX) ++s.current_level;
  // The next number must be below LEVELS and have a record; otherwise the game ends and the main
  // menu opens.
  if (s.current_level < LEVELS && landshell::level_record(s.current_level)) {
    Preferences& p = s.preferences;
    // This only ever rises, so replaying an early level does not lock later ones. It is written
    // out before the next level loads.
    if (s.current_level > p.last_available_mission) p.last_available_mission = s.current_level;
    app_write_preferences();
    start_game();
  } else {
    end_game();
    open_main_menu();
  }
}

void app_open_save_menu() {
  State& s = state();
  open(MENU_SAVED_GAMES);
  app_search_music();
  jx_menu_activate(&menus().menus[MENU_SAVED_GAMES], 1);
  // From here the slot lines save instead of load. The mode is set before the key map, and
  // slot_action or the back line clears it.
  s.save_mode = 1;
  s.player.fire_released = false;
  app_set_key_map();
}

// ---- Language ----

void app_change_language(const char* abbreviation) {
  landshell::change_language(abbreviation, described_menus(), &state().messages, kFormat);
}

}  // namespace vk
