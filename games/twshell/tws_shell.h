// twshell: the program frame both tile-world games run in.
//
// WinMain brings the platform library, the sound system and the game up in a
// fixed order and runs the message loop, in which game time advances in fixed
// 10 ms ticks counted by the timer; main_window_proc turns key messages into
// bytes of the game's key map and carries out the window-menu commands;
// close_application takes everything down on WM_CLOSE. The frame also holds
// the services the rules call: sound effects by number, music by name, the
// present step, help, the movies of the attract sequence, the game messages
// and credits, and the language callback.
//
// A game hands the shell one record (twshell::Game) of data and hooks for the
// whole run: its effect files, preferences, key entries and its init, tick,
// frame and shutdown routines. Everything the frame and the rules share lives
// in one state record (twshell::tws), owned by the shell; the game reads and
// writes its fields. The key map belongs to the game (its init_game allocates
// it); the shell writes it only while it exists.
//
// Ends: a failed start-up step makes WinMain return non-zero, a second copy of
// the program raises the first and returns 0, WM_QUIT returns its code. A fatal
// error of the tile world stops the timer and ends the process with a non-zero
// code; with RunOptions::fatal_returns (headless runs in-process, fuzzing) the
// exit hook returns instead, every routine unwinds, the close the error posted
// ends the run and run() returns the fatal code. Main thread only, except
// timer_callback, which runs on the timer's thread (or, while scripting, on
// the thread that moves the virtual clock).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "os/os_input.h"
#include "os/os_window.h"
#include "platform/dsp/jx_dsp.h"
#include "platform/dsp/jx_dsp_modes.h"
#include "platform/flic/jx_flic.h"
#include "platform/input/jx_play.h"
#include "platform/types/jx_types.h"

struct JX_SND_EFFECT;

namespace twshell {

// One [Preferences] key of the settings INI: read into *value (values
// 0..highest; a missing key or another value reads as `missing`) and written back.
struct Preference {
  const char* key;
  int32_t* value;
  int32_t missing;
  int32_t highest;
};

enum { MAX_EFFECTS = 40, BUTTONS = 4 };

// Effect numbers of the flow's sounds (the second game's by default).
struct FlowSamples {
  int32_t escape = 3, menu_enter = 4, menu_change = 5, game_over = 6, letter = 7, name = 8;
};

// What a game hands the shell, kept by address for the run.
struct Game {
  const char* resource;  // the window menu, icon and cursor resource ("JXZARDEK")
  const char* const* effect_files;  // loaded into slots 1..count; one more slot stays empty
  int32_t effect_count;
  const Preference* preferences;
  int32_t preference_count;
  int32_t* antialiasing;  // the preference the antialias steps read; null: no antialias step
  bool seed_from_ticks;   // seed the generator with the tick count at start-up
  uint8_t button_keys[BUTTONS];  // key-map entries buttons 1-4 set (0: none)
  const uint8_t* decayed_keys;   // entries decay_keys lowers by 4 a tick
  int32_t decayed_count;

  void (*init_game)(int32_t own_screen, int32_t max_column, int32_t max_row);
  void (*game_shutdown)();
  void (*update_game)();       // one tick
  void (*draw_frame)();        // one picture into the virtual screen
  void (*draw_level_view)();   // the background alone, while a level view shows
  void (*setup_player)(JX_PLAYER* player);  // after registering it (null: default bindings)
  void (*key_down)(uint32_t key);           // every WM_KEYDOWN first (null: nothing)
  void (*toggle_invulnerable)();            // Ctrl+Shift+I
  uint32_t (*state_hash)();                 // written to the run's trace after every tick (null: none)

  // ---- The flow: demo recorder, high scores, screen states, title menu ----
  // Defaults are the second game's; the third hands in its differences.
  FlowSamples samples = {};
  bool playback_keeps_lives = false;  // a life lost in a demo costs none and restarts the life
  bool new_game_tick = true;          // a new game starts with one tick pending
  // Starts level tws.level (music only outside playback); the demos start theirs through it.
  void (*start_level)() = nullptr;
  void (*restart_life)() = nullptr;  // a life lost with lives left: the level goes on (place_player)
  void (*load_level_files)(const char* definition, const char* map) = nullptr;
  void (*unload_level_files)() = nullptr;
  void (*new_game)() = nullptr;      // the game's own values of a new game, before start_level
  void (*menu_changed)() = nullptr;  // the menu opened or closed, a game over, a new game
  void (*draw_hud)() = nullptr;      // outside playback and name entry
  // The play texts of the screen states (HUD, captions, extra life ...); null:
  // the second game's, drawn by the shell from the game's values below.
  void (*screen_texts)(double elapsed) = nullptr;
  // With screen_texts: the game's texts drawn after the game-over screen.
  void (*late_texts)(double elapsed) = nullptr;
  // The second game's values its texts show (null: that text is not shown).
  const float* level_caption_timer = nullptr;  // the level caption while above 0
  const float* level_end_timer = nullptr;      // "level complete" while above 0 ...
  const uint8_t* level_finished = nullptr;     // ... and the level is finished
  double* extra_life_timer = nullptr;          // the extra-life message; run down by the screen
  // Options page: the message of line 1 or 2, and Enter on it.
  int32_t (*option_message)(int32_t item) = nullptr;
  void (*option_enter)(int32_t item) = nullptr;
};

// Movie states.
enum : uint8_t { MOVIE_NONE = 0, MOVIE_PLAYS = 1, MOVIE_KEY = 2 };
enum { TEXT_BUFFER = 51, LEVEL_NAME = 30, PENDING_CAP = 20, KEY_MAP_SIZE = 256 };
enum { RAND_TABLE_SIZE = 10000, MOVEMENT_TABLE_SIZE = 20000 };
enum { MOVIE_NAME = 54 };
// Title menu pages.
enum { PAGE_MAIN = 0, PAGE_QUIT = 1, PAGE_SCORES = 2, PAGE_END_GAME = 3, PAGE_OPTIONS = 4, PAGE_SOUND = 6 };

// The frame's state and what the rules share with it.
struct State {
  const Game* game = nullptr;

  // Flags (the display and sound modules write theirs through their records).
  int32_t alive = 1, game_ready = 0, resize_pending = 0;
  int32_t active = 0, display_ready = 0, fullscreen = 0, lowres_mode = 0, highres_mode = 0;
  int32_t sound_active = 0;
  int32_t digital_music = 1, sound_effects = 1, music_volume = 75, sound_volume = 75, interpolation = 4;
  std::atomic<int32_t> pending_ticks{0};
  uint8_t movie_state = MOVIE_NONE;
  std::atomic<int32_t> music_on{0}, current_music{0};
  double time_step = 0.6;  // what one tick stands for (0.3 while the ticks run)
  int32_t help_used = 0;
  int32_t last_pass_ticks = 0;  // ticks the previous game pass ran
  uint32_t ticks_run = 0;       // ticks since start-up (the trace's clock)
  bool movie_started = false;   // movie_open ran during this pass
  bool in_pass = false;         // a game pass runs
  bool fatal = false;           // a fatal error asked the program to end

  // Flow values the loop reads (the screen states and attract sequence keep them).
  bool demo_playback = false, paused = false, level_view = false, title_menu_open = false;
  double game_over_countdown = 0;  // ticks; 0 idle
  double end_countdown = -1;       // the end-of-game countdown; -1 idle
  double key_delay = 0;            // ticks until the next menu key counts

  // The demo recorder's positions (the rules store and read the movement
  // bytes; demo_step advances them).
  bool recording = false, demo_finished = false;
  int32_t movement_position = 0;  // the tick's byte in the movement table
  int32_t demo_length = 0;        // movement bytes of the demo played back
  int32_t rand_count = 0;         // numbers drawn through demo_rand

  uint8_t* key_map = nullptr;  // KEY_MAP_SIZE entries by scan code; the game's
  // Set by a game whose effect objects draw from the standard generator alone
  // (bubbles, sparks): their hash is the trace's third column, apart from
  // the state hash, since a replayed demo may differ there.
  uint32_t (*spawn_hash)() = nullptr;

  // The game's values the flow reads and writes.
  int32_t score = 0, lives = 0;
  int32_t level = 1, world = 0;  // level 1-48; the world chooses the music and the caption
  bool life_lost = false, dying = false;
  bool background_kept = false;  // a level view's picture stays for the next level start
  // The demo recorder's tables, the game's blocks (init_game allocates them
  // through alloc_demo_tables).
  int32_t* rand_table = nullptr;    // RAND_TABLE_SIZE numbers
  uint8_t* movement_table = nullptr;  // MOVEMENT_TABLE_SIZE bytes, one a tick

  // Demo recorder and attract sequence.
  bool play_demo_music = true;
  float level_view_timer = 0;    // ticks left of a level view; 1 while a movie runs; 0 for a demo
  int32_t demo_position = 0;     // the next entry of demos.dat
  int32_t demo_rands = 0;        // numbers of the demo played back
  char movie_name[MOVIE_NAME] = {};

  // Title menu and name entry.
  int32_t menu_page = PAGE_MAIN, menu_item = 0;
  double menu_idle = 0;  // ticks until an idle menu over a demo closes
  bool name_entry = false;

  // [Application] values of DATA\TEXTS.TXT, and the archive's name.
  char start_splash[TEXT_BUFFER] = {}, ini_file[TEXT_BUFFER] = {}, lng_file[TEXT_BUFFER] = {},
       title[TEXT_BUFFER] = {}, class_name[TEXT_BUFFER] = {}, hlp_file[TEXT_BUFFER] = {},
       pal_file[TEXT_BUFFER] = {}, archive_name[TEXT_BUFFER] = {};
  char level_def[LEVEL_NAME] = {}, level_map[LEVEL_NAME] = {};

  JX_SND_EFFECT* effects[MAX_EFFECTS + 1] = {};  // slot 0 unused
  JX_PLAYER player{};
  JX_PALETTE* palette = nullptr;
  JX_FLIC flic{};
  uint32_t timer_id = 0;
  JX_LANGUAGES* languages = nullptr;
  JX_DISPLAY_CONFIG display{};
  JX_DISPLAY_START display_start{};
  JX_VIDEO_MODE video_mode{};
  PCX_BITMAP screen{};  // the virtual screen as the display hands it over
};
extern State tws;

// The texts file every step reads.
inline constexpr const char* TEXTS_FILE = "DATA\\TEXTS.TXT";

// ---- The frame ----

struct RunOptions {
  bool fatal_returns = false;  // the exit hook returns instead of ending the process
};
// The whole program: WinMain, then what it returns (or the fatal code).
int run(const Game& game, const RunOptions& options, const char* command_line);
// A program's main: a headless script when $JX_SCRIPT names one (os_test.h),
// the tile-world build profile, then run() with the arguments as command line.
int program_main(const Game& game, int argc, char** argv);
// FNV-1a of `size` bytes onto `hash` (start from HASH_START): the games' state hashes.
enum : uint32_t { HASH_START = 2166136261u };
inline uint32_t hash_bytes(uint32_t hash, const void* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) hash = (hash ^ static_cast<const uint8_t*>(bytes)[i]) * 16777619u;
  return hash;
}
// The window menu named `resource` in every language and string 101, the
// resource archive's name ("RESOURCE.DAT").
void install_resources(const char* resource);

int WinMain(const Game& game, const char* command_line, int show_command);
OS_LRESULT main_window_proc(OS_WINDOW* window, uint32_t message, OS_WPARAM wparam, OS_LPARAM lparam);
void close_application();
void restore_display();
void timer_callback(uint32_t id, void* user);
// One turn of the main loop: at most one message, the movie step, a game pass
// when one is due. Returns false once WM_QUIT came (its code in *exit_code).
bool main_loop_turn(int* exit_code);
void game_pass();

// ---- Services of the rules ----

void play_sample(int32_t id);
int32_t music_play_file(const char* file_name);
void present_frame();
int32_t show_help(int32_t context);
int movie_open(const char* file_name);
int movie_step(JX_FLIC* flic, uint8_t movie_state);
void movie_close(JX_FLIC* flic);
void reload_language_texts();
void update_key_delay(double elapsed);
// The current language's abbreviation ("" without a languages list).
const char* language_abbreviation();

// ---- Keys (per tick and per pass) ----

void decay_keys();
void clear_keys();

// ---- Game messages and credits ----

enum { MAX_MESSAGES = 70, MAX_CREDITS = 150, TEXT_LINE = 1000 };
void Load_Game_Messages(const char* file_name);
void free_game_messages();
void Load_Credits(const char* file_name);
void free_credits();
// Message or credit n (from 1); "" past the count or out of range.
const char* game_message(int32_t n);
const char* game_credit(int32_t n);
int32_t game_message_count();
int32_t game_credit_count();

// ---- Preferences ----

void read_preferences();
void write_preferences();

// ---- Rules both games share ----

// The centred-text rule: a line of n characters gets character width 10 (14
// when large), or 125 / n + 2 when n x 8 (n x 12) passes 125, advances width - 2
// and starts at x = 80 - (width - 2) x n / 2 (3D-text coordinates, 80 the middle).
int32_t centred_width(int32_t n, bool large);
double centred_x(int32_t n, int32_t width);
// The text centred by that rule at y, colour block 0.
void draw_centred_text(const char* text, double y, double height, bool large, int32_t shade, uint8_t blend);
// One tick of the credits' scroll position (99999 until the first demo; the
// caller checks for a demo outside the menu): past the last line it restarts
// at -150 the first time, else at -1500.
void scroll_credits(float& position);
// The credits lines in view at that position, fading in at the bottom and
// out at the top.
void draw_credits(float position);
// One tick of the view keys: F8 / keypad plus / = tilt up, F7 / keypad minus /
// - down (0..300), Page Up and Page Down move the background's height; the
// engine's view shift follows the tilt (tilt x -22 / 50 percent).
void view_keys(int32_t& tilt, double& background_height);

// ---- Demo recorder and attract sequence ----

// The random number for the rules: the recorded one in playback, else the
// generator's (stored while recording; the 10,000th is fatal).
int32_t demo_rand();
// init_game's two tables (fatal without memory); freed by free_demo_tables.
void alloc_demo_tables();
void free_demo_tables();
// The tick's movement byte: outside playback `live` is stored at the movement
// position and returned; in playback the recorded byte (0 past the demo).
uint8_t demo_movement(uint8_t live);
// One tick of the demo recorder: clears the demo-finished flag; while
// recording or playing back, the movement position moves on (playback past
// the demo's length finishes it). Recording past the movement table is fatal
// "Too many demo steps...".
void demo_step();
// S in the entry flight outside playback: recording from the next restart.
void demo_start_recording();
// The entry flight ended: recording and playback begin here.
void demo_restart_counts();
// Writes LEVEL\LEVELxx.DEM and ends the recording (fatal when it cannot).
void write_recording();
// Starts the next entry of data\demos.dat.
void Demo_Init();
void start_attract_mode();

// ---- High scores ----

enum { HIGH_SCORES = 10, SHOWN_SCORES = 5 };
void load_high_scores();
void save_high_scores();
void free_high_scores();
void draw_high_scores();

// ---- Screen states and title menu ----

void update_screen_state(double elapsed);
void check_game_end(double elapsed);
void run_title_menu(double elapsed);
// Game message n by the centred-text rule at y, shade 15, no blend.
void draw_centred_message(int32_t n, double y, double height, bool large);
// game_shutdown's name for free_high_scores.
inline void free_high_score_names() { free_high_scores(); }

}  // namespace twshell
