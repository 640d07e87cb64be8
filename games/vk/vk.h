// VK: the fourth game, a landscape action game run in the program frame
// (games/common) with the landscape games' shell (games/landshell).
//
// This header is the game's interface: its state record, the preferences,
// the menus' callbacks and game flow, the high-score table, the sound and
// music steps, its init, tick, frame and shutdown, and the entry points the
// level and rules code fill in. Everything runs on the main thread; data
// errors go through the engine's fatal error (error.txt, then the window
// closes).
#pragma once
#include <cstdint>

#include "games/common/jx_frame.h"
#include "games/landshell/lsh_shell.h"
#include "games/vk/vk_player_record.h"
#include "platform/font/jx_font.h"
#include "platform/menu/jx_menu.h"
#include "platform/types/jx_types.h"

struct JX_PLAYER;
struct lnd_map;

namespace vk {

// The 13 menus, by index.
enum Menu : int32_t {
  MENU_MAIN = 0,
  MENU_GAME_SETUP = 1,
  MENU_OPTIONS = 2,
  MENU_QUIT = 3,
  MENU_HIGH_SCORES = 4,
  MENU_QUIT_GAME = 5,
  MENU_ENTER_HIGH_SCORE = 6,
  MENU_PLAY_GAME = 7,
  MENU_PRESS_A_KEY = 8,
  MENU_RESTART = 9,
  MENU_MISSIONS = 10,
  MENU_HELP = 11,
  MENU_SAVED_GAMES = 12,
  MENU_COUNT = 13,
};
extern const char* const MENU_SECTIONS[MENU_COUNT];

// Sound effects: ids 1-50, files for 1-44.
enum Effect : int32_t {
  SND_START = 1,
  SND_MENU = 2,
  SND_EXPLOSION_1 = 7,
  SND_EXPLOSION_2 = 8,
  SOUND_SLOTS = 50,
};
enum { EFFECT_FILES = 44 };
extern const char* const EFFECT_FILES_TABLE[EFFECT_FILES];

// Game messages, by number.
enum GameMessage : int32_t {
  MSG_LOADING = 1,
  MSG_NOT_ACTIVE_1 = 4,
  MSG_NOT_ACTIVE_2 = 5,
  MSG_MISSION = 6,
  MSG_LEVEL_FINISHED = 8,
  MSG_PAUSED = 9,
  MSG_LEVEL_NAME = 10,
  MSG_BRIEFING = 12,
  MSG_SCORE = 13,
  MSG_SCORE_SLOT_1 = 14,
  MSG_SCORE_SLOT_3 = 16,
  MSG_ENERGY = 17,
  MSG_COINS = 18,
};

// Menu item ids the callbacks know.
enum Item : int32_t {
  ITEM_PLAY = 1001,
  ITEM_GAME_SETUP = 1002,
  ITEM_HIGH_SCORES = 1003,
  ITEM_HELP = 1004,
  ITEM_OPTIONS = 1005,
  ITEM_QUIT = 1006,
  ITEM_SKY = 2001,
  ITEM_FOG = 2002,
  ITEM_VIEW_DISTANCE = 2003,
  ITEM_SHADOWS = 2005,
  ITEM_CROSS = 2007,
  ITEM_MOUSE = 2008,
  ITEM_MUSIC_VOLUME = 3001,
  ITEM_SOUND_VOLUME = 3002,
  ITEM_WINDOWED = 3003,
  ITEM_LOW_RES = 3004,
  ITEM_HIGH_RES = 3005,
  ITEM_EXIT = 4001,
  ITEM_SCORE_ROW_1 = 5001,
  ITEM_SCORE_ROW_5 = 5005,
  ITEM_END_GAME = 7001,
  ITEM_NAME_ENTRY = 8001,
  ITEM_GAME_OVER = 10001,
  ITEM_START_AREA = 10003,
  ITEM_AREA = 10004,
  ITEM_CHOPPER = 10005,
  ITEM_GUN = 10006,
  ITEM_SAVE_AND_PLAY = 11004,
  ITEM_BACK_TO_PLAY = 11005,
  ITEM_LEVEL_1 = 12004,
  ITEM_LEVEL_2 = 12006,
  ITEM_SLOTS_TITLE = 14001,
  ITEM_SLOTS_NEW = 14003,
  ITEM_SLOT_1 = 14005,
  ITEM_SLOT_5 = 14009,
  ITEM_SLOTS_BACK = 14011,
};

enum { LEVELS = 50, HELP_LEVEL = 49, CAMERAS = 11, MISSIONS = 200, TEXT_BUFFER = 51, SAVE_SLOTS = 5 };

// [Preferences] of the settings INI.
struct Preferences {
  int32_t sky = 0, fog = 0, view_distance = 0, shadows = 1, cross = 1, mouse_sensitivity = 2;
  int32_t game_mode = 0, area = 0, mission_level = 1, chopper_type = 0, gun_type = 0;
  int32_t last_available_mission = 3;
  int32_t demo_save_activated = 0;
};


// The high-score table (one INI section): ranks 1..count, each entry or none.
struct ScoreEntry {
  char* name;  // room for max(its length, name_size) characters
  int32_t score;
};
struct ScoreTable {
  int32_t count;       // 0..99
  int32_t name_size;   // MaxSizeName, 1..255
  int32_t score_size;  // MaxSizeScore, 1..11
  char* default_name;  // or null
  ScoreEntry** entries;
};

// A saved-game slot's caption.
struct SlotCaption {
  bool empty = true;
  char text[30] = {};
};

// The game's state words (all reset by game_init).
struct State {
  landshell::MenuSet menus{};
  int32_t level_loaded = 0;
  int32_t game_active = 0;
  int32_t playback = 0;
  uint8_t recording = 0;
  int32_t loading_saved_game = 0;
  int32_t save_mode = 0;
  uint8_t briefing = 0;
  uint8_t pause = 0, pause_latch = 0;
  int32_t current_level = 0;
  Preferences preferences{};
  Player player{};  // the player record (vk_player_record.h)
  landshell::MessageList* messages = nullptr;
  JX_FONT small_font{};
  landshell::SoundTable sounds{};
  float sound_positions[SOUND_SLOTS + 1][3] = {};
  PCX_BITMAP* menu_pointer = nullptr;  // frame 1 of the main font's glyph 182
  ScoreTable* scores = nullptr;
  char scores_file[TEXT_BUFFER] = {};
  ScoreEntry* edited = nullptr;  // the name being entered
  int32_t cursor = -1;
  uint8_t search_music = 0;      // 0-3
  char music_name[TEXT_BUFFER] = {};
  int32_t music_loaded = 0;
  SlotCaption slots[SAVE_SLOTS];
  // The frame's records the game draws and reads through (null before the frame runs).
  const JX_FONT* main_font = nullptr;
  PCX_BITMAP* screen = nullptr;
  JX_PLAYER* player_block = nullptr;
  lnd_map* map = nullptr;  // the loaded level's landscape
  // The frame's mirrors the menus show and change (null before the frame runs).
  int32_t* music_volume = nullptr;
  int32_t* sound_volume = nullptr;
  int32_t* sound_effects = nullptr;
  int32_t* digital_music = nullptr;
  // The level's fog colour (engine variables 20-22 while the sky is on).
  double sky_colour[3] = {0, 0, 0};
};
State& state();
// Every state word back to its value at load (runs follow each other in one process).
void reset_state();

// ---- The program ----

const jxframe::Game& game();
// The frame's flow record (the attract sequence's movie flag).
jxframe::Flow& flow();
void install_resources();
int main(int argc, char** argv);

// ---- Init, tick, frame ----

void game_init(const PCX_BITMAP& screen, bool hardware_gl, int32_t texture_memory);
void game_deinit();
void game_tick();
void game_frame();
void game_render();
// After a pass's ticks: the level end, the released keys, the game over.
void game_after_frame();
void app_set_key_map();
void set_game_active();
// Engine variable 3 for a View_distance preference: 8, 14 or 20.
double view_distance_value(int32_t view_distance);

// ---- Preferences ----

const jxframe::Preference* preference_rows();
enum { PREFERENCE_COUNT = 13 };
void app_read_preferences();
// The same with the defaults of a hardware-OpenGL mode or not.
void app_read_preferences(bool hardware_gl);
void app_write_preferences();

// ---- Menus and game flow ----

int app_menu_item_state(JX_MENU_LINE* line);
int app_menu_action(int32_t value, int32_t event, JX_MENU_LINE* line);
void app_menus_register(const char* file);
void app_menus_free();
void app_show_help_menu();
// The language callback: messages, menus (the current one shown again as it
// was) and the levels file of the language `abbreviation`.
void app_change_language(const char* abbreviation);
const landshell::LevelsFormat& levels_format();
bool menu_shown();
// `text` into the line's current option, cut to the room the menu file gave it.
void set_line_text(JX_MENU_LINE* line, const char* text);
void start_game();
void end_game();
void open_main_menu();
void next_level();
void app_open_save_menu();

// ---- High scores ----

// Null when an argument is missing, the file is not there or a required key
// is missing or out of range (NumScores 0..99, MaxSizeName 1..255,
// MaxSizeScore 1..11).
ScoreTable* high_scores_read(const char* file, const char* section);
// The whole section in one replace of the file, which must exist; false when
// nothing was written.
bool high_scores_write(const ScoreTable* table, const char* file, const char* section);
void high_scores_free(ScoreTable* table);
// The rank (0-based) a score takes, the table changed and the entry reused;
// -1 when it does not enter.
int32_t high_scores_insert(ScoreTable* table, int32_t score);
// The game's step: the score into the table and the name entry begun
// (menu 6 shown); false when it does not enter.
bool high_score_enter(int32_t score);
// The name entry's events (action 8001) and its display (item state 8001).
void name_entry_event(int32_t event);
void name_entry_show(JX_MENU_LINE* line);
// Row n (1-5) of the High-Scores menu into `out`; false when it shows nothing.
bool high_score_row(int32_t n, char* out, size_t cap);

// ---- Messages ----

landshell::MessageValue message_value(int32_t n);
void draw_message(int32_t n);

// ---- Sounds and music ----

void app_sounds_load();
void app_sounds_free();
void app_sounds_stop_all();
bool app_sound_is_playing(int32_t id);
void app_sound_play(int32_t id, bool loop);
void app_sound_stop(int32_t id);
void app_sound_set_volume(int32_t id, int32_t volume);
void app_sound_set_position(int32_t id, float x, float y, float z);
void app_s3m_stop();
void app_s3m_load(const char* file);
void app_search_music();
const char* app_music_name();

// ---- The level's and later issues' entry points ----

// Loads a level from its definition and map files (the current level's
// AREA_DEF and AREA_MAP); level_free releases it.
void level_load(const char* definition_file, const char* map_file);
void level_free();
// The current level's briefing; the help screen (level 49) over the menus.
void briefing_draw();
void help_screen_draw();
void save_game(const char* file);
void load_saved_game(const char* file);
void saved_games_captions();
void demo_tables_init();
void demo_tables_free();
void get_next_key();
void demo_saving_stop_and_save();
void demo_list_activate(int32_t on);

}  // namespace vk
