// VORNKEL2: the main game, a landscape action game run in the program frame
// (games/common) with the landscape games' shell (games/landshell).
//
// This header is the game's whole interface: its state record, the
// preferences, the menus' callbacks, the sound and music steps, its init,
// tick, frame and shutdown, and the rules' entry points that the frame calls.
// Everything runs on the main thread; data errors go through the engine's
// fatal error (error.txt, then the window closes).
#pragma once
#include <atomic>
#include <cstdint>

#include "games/common/jx_demo.h"
#include "games/common/jx_frame.h"
#include "games/landshell/lsh_attract.h"
#include "games/landshell/lsh_shell.h"
#include "platform/font/jx_font.h"
#include "platform/menu/jx_menu.h"
#include "platform/types/jx_types.h"

struct JX_PLAYER;
struct lnd_map;

namespace vornkel2 {

// The 11 menus, by index.
enum Menu : int32_t {
  MENU_MAIN = 0,
  MENU_GAME_SETUP = 1,
  MENU_OPTIONS = 2,
  MENU_QUIT = 3,
  MENU_HIGH_SCORES = 4,
  MENU_QUIT_GAME = 5,
  MENU_ENTER_HIGH_SCORE = 6,
  MENU_RESTART = 7,
  MENU_MISSIONS = 8,
  MENU_HELP = 9,
  MENU_CHARACTERS = 10,
  MENU_COUNT = 11,
};
extern const char* const MENU_SECTIONS[MENU_COUNT];

// Sound effects, by id (the table's slots 1-17; 18 is always empty).
enum Effect : int32_t {
  SND_MENU_ENTER = 1,
  SND_MENU_MOVE = 2,
  SND_MENU_ESCAPE = 3,
  SND_LEVEL_START = 4,
  SND_PLAYER_HIT = 5,
  SND_PLAYER_DIES = 6,
  SND_JUMP = 7,
  SND_FIGHTER_ATTACK = 8,
  SND_FIGHTER_ALERTED = 9,
  SND_BEE_ALERTED = 10,
  SND_KEY_FOUND = 11,
  SND_GOAL_CALLS = 12,
  SND_BITING_PLANT = 13,
  SND_PUSHING_PLANT = 14,
  SND_LEVEL_WON = 15,
  SND_LAST_KEY = 16,
  SND_LIFE_FOUND = 17,
  SOUND_SLOTS = 18,
};
enum { EFFECT_FILES = 17 };
extern const char* const EFFECT_FILES_TABLE[EFFECT_FILES];

// Game messages, by number.
enum GameMessage : int32_t {
  MSG_LOADING = 1,
  MSG_ONE_KEY_LEFT = 2,
  MSG_NO_KEY_LEFT = 3,
  MSG_NOT_ACTIVE_1 = 4,
  MSG_NOT_ACTIVE_2 = 5,
  MSG_LEVEL_NUMBER = 6,
  MSG_KEYS_LEFT = 7,
  MSG_THE_END = 8,
  MSG_PAUSED = 9,
  MSG_LEVEL_NAME = 10,
  MSG_BRIEFING = 12,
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
  ITEM_MUSIC_VOLUME = 3001,
  ITEM_SOUND_VOLUME = 3002,
  ITEM_WINDOWED = 3003,
  ITEM_LOW_RES = 3004,
  ITEM_HIGH_RES = 3005,
  ITEM_EXIT = 4001,
  ITEM_QUIT_TO_MENU = 7001,
  ITEM_RESTART_LEVEL = 11004,
  ITEM_QUIT_LEVEL = 11005,
  ITEM_MISSION = 12004,
  ITEM_CHARACTERS = 12008,
  ITEM_CHARACTER_0 = 14003,
  ITEM_CHARACTER_1 = 14004,
};

enum { LEVELS = 30, HELP_LEVEL = 29, TEXT_BUFFER = 51 };

// [Preferences] of the settings INI.
struct Preferences {
  int32_t sky = 0, fog = 0;
  int32_t mission_level = 1;
  int32_t last_available_mission = 3;
  int32_t gender = 0;
  int32_t demo_save_activated = 0;
};

// The player's values the frame and the menus read; the rules keep the rest.
struct PlayerView {
  int32_t lives = 0;
  int32_t keys_left = 0;
  float key_timer = 0;       // runs after a key pickup and the first 250 ticks of a level
  float life_timer = 100;    // runs after a life pickup (the icons grow while below 50)
  float dying_timer = 0;     // the death's countdown
  bool dead = false;
  bool restart_due = false;  // the Restart menu opens once the death timer has run out
  bool ending = false;       // the last level is won
  bool won = false;          // this level is won
};

// The game's state words (all reset by game_init).
struct State {
  landshell::MenuSet menus{};
  int32_t level_loaded = 0;
  int32_t game_active = 0;
  int32_t playback = 0;
  uint8_t briefing = 0;
  uint8_t pause = 0, pause_latch = 0;
  uint8_t invisible = 0;
  float animation_phase = 0;
  int32_t current_level = 0;
  int32_t recording = 0;  // a demo is being recorded ("SAVING_DEMO")
  Preferences preferences{};
  PlayerView player{};
  landshell::MessageList* messages = nullptr;
  JX_FONT small_font{};
  landshell::SoundTable sounds{};
  // The frame's records the game draws and reads through (null before the frame runs).
  const JX_FONT* main_font = nullptr;
  PCX_BITMAP* screen = nullptr;
  JX_PLAYER* player_block = nullptr;
  lnd_map* map = nullptr;  // the loaded level's landscape (the rules')
  // The frame's mirrors the menus show and change (null before the frame runs).
  int32_t* music_volume = nullptr;
  int32_t* sound_volume = nullptr;
  int32_t* fullscreen = nullptr;
  int32_t* sound_effects = nullptr;
  int32_t* digital_music = nullptr;
  int32_t music_loaded = 0;  // the frame holds the current music
  // Sky colour of the loaded level (engine variables 20-22 while the sky is on).
  double sky_colour[3] = {0, 0, 0};
};
State& state();
// Every state word back to its value at load (runs follow each other in one process).
void reset_state();

// ---- The program ----

// The record the frame runs, the program's resources (the "VORNKEL2" window
// menu in every language, string 101) and its main.
const jxframe::Game& game();
void install_resources();
int main(int argc, char** argv);

// ---- Init, tick, frame ----

// The virtual screen's pixels and size go to the engine; the video mode's
// hardware-OpenGL flag and texture memory to its information record.
void game_init(const PCX_BITMAP& screen, bool hardware_gl, int32_t texture_memory);
void game_deinit();
void game_tick();
void game_frame();
void game_render();
// After a pass's ticks: the level end, then the Restart menu once a death's
// timer ran out.
void game_after_frame();
// Chooses the player's key map by the current menu's shown state.
void app_set_key_map();

// ---- Preferences ----

// [Preferences] as the frame's rows (defaults by the video mode: Sky and Fog
// 1 on hardware OpenGL, else 0; values clamped: Sky, Fog, Gender 0..1,
// Mission Level and Last_Avaliable_Mission 1..29; Demo_Save_Activated read,
// then 0), read and written through the frame.
const jxframe::Preference* preference_rows();
void app_read_preferences();
void app_write_preferences();

// ---- Menus ----

int app_menu_item_state(JX_MENU_LINE* line);
int app_menu_action(int32_t value, int32_t event, JX_MENU_LINE* line);
// The menus of the current language's menu file ("" keeps them).
void app_menus_register(const char* file);
void app_menus_free();
void app_show_help_menu();
// The language callback: the messages, menus (the current one shown again
// as it was) and levels file of the language `abbreviation`; a missing
// [Messages] or [Menus] key keeps the old ones.
void app_change_language(const char* abbreviation);
bool menu_shown();

// ---- Messages ----

// The values messages 6, 7 and 10 format.
landshell::MessageValue message_value(int32_t n);
// Message n with the main font on the virtual screen.
void draw_message(int32_t n);

// ---- Sounds and music ----

void app_sounds_load();
void app_sounds_free();
bool app_sound_is_playing(int32_t id);
void app_sound_play(int32_t id, bool loop);
void app_sound_stop(int32_t id);
void app_s3m_stop();
void app_s3m_load(const char* file);

// ---- Rules and the later issues' entry points ----

void level_free();
void start_game();
void restart_level();
void quit_to_main_menu();
void next_level();
void player_update();
void particles_update();
void briefing_draw();
void help_screen_draw();
void set_game_active();

// ---- Demo recorder and attract sequence ----

// The recorder's tables: 40,000 numbers and 20,000 key bytes; recording and
// playback may fill them to the last entry.
inline constexpr jxframe::DemoSizes DEMO_SIZES{40000, 20000, true};
void demo_tables_init();
void demo_tables_free();
// The end of a tick while recording or playing back: the next key step; a
// demo that ran out of steps or numbers stops its level and its list item.
void get_next_key();
void demo_saving_start();
// Writes "demo%i.dat" of the current level while recording (by temporary
// file and rename; a failed write is fatal and keeps the old file).
void demo_saving_stop_and_save();
// Frees the level, reads the demo file (archive first) and plays its level
// back; a bad file or an undefined level is refused whole (fatal), before
// anything changes.
void demo_load_and_start(const char* path);
jxframe::DemoRecorder& demo_recorder();
int32_t demo_key_step();  // the current tick's index in the key table
// The attract sequence's list from `file` (section "Demos"; none: no attract).
void demo_list_open(const char* file);
void demo_list_close();
landshell::DemoList* demo_list();
landshell::AttractHooks attract_hooks();
void demo_list_update();
void demo_list_activate(int32_t on);
bool demo_list_active();
// The game's Flow record (the frame's movie flag).
jxframe::Flow& flow();

}  // namespace vornkel2
