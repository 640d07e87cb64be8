// JXZARDEK: the tile-world action and platform game, run in the tile-world
// game shell (games/twshell) through its record.
//
// This header is the game's whole interface: the record the shell runs, the
// program resources (window menus per language, the string table), the levels
// file (DATA\LEVELS.TXT: background, sky and depth shading of every level),
// the preferences, the texts of the screen states and the game's init, tick,
// frame and shutdown. Everything runs on the main thread. Data errors are
// fatal through the tile world's fatal_error (a box, then the program closes).
#pragma once
#include <cstdint>

#include "games/twshell/tws_shell.h"

namespace zardek {

// The record the shell runs.
const twshell::Game& game();
// What the frame, the shell's flow and the rules share (score, lives, level
// ...), and the demo recorder the rules draw their numbers and movement bytes
// through; both the game's own, handed to the shell in its record.
extern jxframe::Flow flow;
extern jxframe::DemoRecorder demo;

// Sound effects by number (the slots of the effect table).
enum Sample : int32_t {
  SAMPLE_GAME_START = 1,
  SAMPLE_WIN_LEVEL = 2,
  SAMPLE_ESCAPE = 3,
  SAMPLE_MENU_ENTER = 4,
  SAMPLE_MENU_CHANGE = 5,
  SAMPLE_GAME_OVER = 6,
  SAMPLE_LETTER = 7,
  SAMPLE_NAME = 8,
  SAMPLE_EXTRA_LIFE = 9,
  SAMPLE_PLAYER_DIES = 10,
  SAMPLE_KEY = 11,
  SAMPLE_GEM = 12,
  SAMPLE_STOMP = 13,
  SAMPLE_BURN = 14,
  SAMPLE_FIRE = 15,
  SAMPLE_WINGS = 16,
  SAMPLE_SKID = 17,
  SAMPLE_STEP = 18,
};
// Game messages the game's own texts show.
enum Message : int32_t {
  MSG_ANTIALIAS_ON = 35,
  MSG_ANTIALIAS_OFF = 36,
  MSG_SKY_TEXTURED = 37,
  MSG_SKY_FLAT = 38,
  MSG_EXTRA_LIFE = 39,
  MSG_WORLD_CAPTION = 40,
  MSG_WAIT = 41,
  MSG_LEVEL_CAPTION = 23,
  MSG_LEVEL_COMPLETE = 46,
  MSG_GAME_END = 47,  // 47-54: the eight lines after the last level
};
// The program's resources: the "JXZARDEK" window menu in every language and
// string 101, the resource archive's name ("RESOURCE.DAT").
void install_resources();
// The program: resources, then the shell's program main.
int main(int argc, char** argv);

// ---- Levels file ----

enum { LEVELS = 50 };
// One signed 16-bit value per level and key of the levels file.
struct LevelTable {
  int16_t background[LEVELS];    // '!': GFX\BACKGROU\<n>.PCX, 1-4
  int16_t sky[LEVELS];           // '@': sprite bitmap "sky<n>", 1-4
  int16_t sky_scroll_x[LEVELS];  // '#': hundredths of a texel a tick
  int16_t sky_scroll_z[LEVELS];  // '$'
  int16_t sky_width[LEVELS];     // '%': width scale
  int16_t sky_depth[LEVELS];     // '^': depth scale
  int16_t sky_altitude[LEVELS];  // '&': at least 1
  int16_t sky_height[LEVELS];    // '*': percent of the screen height, at least 10
  int16_t shade_start[LEVELS];   // '{': rows drawn unshaded
  int16_t shade_step[LEVELS];    // '}': shade lost a row beyond; ends the level's block
};
extern LevelTable level_table;
// 1 + the number of blocks read: the rules treat level (level_count - 1) as the last.
extern int32_t level_count;

// Reads DATA\LEVELS.TXT into the level table (fatal on a bad file).
void Levels_Init();

// ---- Preferences ----

extern int32_t textured_sky;  // [Preferences] Textured_Sky, 0 or 1
extern int32_t antialiasing;  // [Preferences] Antialiasing, 0 or 1
// The level hooks of the shell's flow (start_level, place_player, load_level_files).
void flow_start_level();
void flow_restart_life();
void flow_load_level_files(const char* definition, const char* map);
// The options page of the title menu: line 1 Antialiasing, line 2 Textured_Sky.
int32_t option_message(int32_t item);
void option_enter(int32_t item);
// The game's texts of the screen states: HUD, level caption and level
// complete; the eight lines after the last level; the extra-life message.
void play_texts(double elapsed);
void end_texts();
void extra_life_text(double elapsed);

// ---- Game memory, tick and frame ----

void init_game(int32_t own_screen, int32_t max_column, int32_t max_row);
void free_game_memory();
void game_shutdown();
void update_game();
void draw_frame();
void draw_level_view();
// The trace's hashes after a tick: the rules' state and every level object
// but the spawn pool, the lives apart (a demo replays its game without any);
// the spawn pool (bubbles, sparks, score texts) apart.
uint32_t state_hash();
uint32_t spawn_hash();

}  // namespace zardek
