// twshell: what the two tile-world games share on top of the program frame
// (games/common/jx_frame.h): the tile world as the frame's engine (its
// screen, projection, smoothing pass and fatal path), the flow around the
// rules (a lost life, the game over, Escape and the title menu's pages, the
// high-score table and name entry, the attract sequence of demos.dat), the
// messages and credits, the view keys and the spawn pool.
//
// A game hands the shell one record (twshell::Game): the frame's rows, its
// demo recorder, and its tile-world hooks (init, tick, frame, level view,
// level start ...). The shell turns them into the frame's hooks
// (twshell::HOOKS) and adapter (twshell::ENGINE); a game's record names both
// in its frame rows. The shell's own state (twshell::tws) is the tile world's
// flow: level views, the countdowns, the key delay, the title menu and the
// attract list's position; what the rules share with the shell is the game's
// Flow record and demo recorder. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "games/common/jx_demo.h"
#include "games/common/jx_frame.h"
#include "os/os_input.h"

namespace twshell {

// Effect numbers of the flow's sounds.
struct FlowSamples {
  int32_t escape, menu_enter, menu_change, game_over, letter, name;
};

// What a game hands the shell, kept by address for the run.
struct Game {
  jxframe::Game frame;                    // frame_rows: hooks &HOOKS and engine &ENGINE
  jxframe::DemoRecorder* demo = nullptr;  // the game's recorder (sizes DEMO_SIZES)
  int32_t* antialiasing = nullptr;        // the preference the smoothing pass reads; null: no pass

  void (*init_game)(int32_t own_screen, int32_t max_column, int32_t max_row) = nullptr;
  void (*game_shutdown)() = nullptr;
  void (*update_game)() = nullptr;           // one tick
  void (*draw_frame)() = nullptr;            // one picture into the virtual screen
  void (*draw_level_view)() = nullptr;       // the background alone, while a level view shows
  void (*key_down)(uint32_t key) = nullptr;  // every WM_KEYDOWN first (null: nothing)
  void (*toggle_invulnerable)() = nullptr;   // Ctrl+Shift+I

  // ---- The flow: screen states, title menu, attract sequence ----
  FlowSamples samples = {};
  bool playback_keeps_lives = false;  // a life lost in a demo costs none and restarts the life
  bool new_game_tick = true;          // a new game starts with one tick pending
  // Starts level flow.level (music only outside playback); the demos start theirs through it.
  void (*start_level)() = nullptr;
  void (*restart_life)() = nullptr;  // a life lost with lives left: the level goes on (place_player)
  void (*load_level_files)(const char* definition, const char* map) = nullptr;
  void (*unload_level_files)() = nullptr;
  void (*new_game)() = nullptr;      // the game's own values of a new game, before start_level
  void (*menu_changed)() = nullptr;  // the menu opened or closed, a game over, a new game
  // The game's texts of the screen states: before the pause text, after the
  // attract texts, and after the game-over screen.
  void (*play_texts)(double elapsed) = nullptr;
  void (*end_texts)() = nullptr;
  void (*late_texts)(double elapsed) = nullptr;
  // Options page: the message of line 1 or 2, and Enter on it.
  int32_t (*option_message)(int32_t item) = nullptr;
  void (*option_enter)(int32_t item) = nullptr;
};

// The frame's hooks and engine adapter for a tile-world game.
extern const jxframe::Hooks HOOKS;
extern const jxframe::EngineAdapter ENGINE;
// The tile world's services for a demo recorder, and the tile-world games' sizes.
extern const jxframe::DemoServices DEMO_SERVICES;
inline constexpr jxframe::DemoSizes DEMO_SIZES{10000, 20000};
// The frame rows both tile-world games share.
extern const JX_RESOLUTION RESOLUTIONS[];
inline constexpr int32_t WINDOW_KEY_COUNT = 13, ONE_SHOT_COUNT = 18;
extern const jxframe::WindowKey WINDOW_KEYS[WINDOW_KEY_COUNT];
extern const uint8_t ONE_SHOT_KEYS[ONE_SHOT_COUNT];
enum : int32_t { PENDING_CAP = 20, FIRST_HEAP = 10485760 };
// The rows a tile-world game has of its own.
struct Rows {
  const char* resource;
  const char* const* effect_files;
  int32_t effect_count;
  const jxframe::Preference* preferences;
  int32_t preference_count;
  const uint8_t* decaying_keys;
  int32_t decaying_count;
  uint8_t button_keys[jxframe::BUTTONS];
  uint8_t button_keys_in_menu[jxframe::BUTTONS];
  bool seed_from_ticks;
};
// A tile-world game's frame record: its own rows, flow and hooks with the
// rows and hooks both games share.
constexpr jxframe::Game frame_rows(const Rows& own, jxframe::Flow* flow, void (*setup_player)(JX_PLAYER*),
                                   uint32_t (*state_hash)(), uint32_t (*effects_hash)()) {
  return jxframe::Game{
      own.resource,
      JX_PROFILE_TILEWORLD,
      PENDING_CAP,
      FIRST_HEAP,
      RESOLUTIONS,
      320,
      200,
      0,
      0,
      own.effect_files,
      own.effect_count,
      own.preferences,
      own.preference_count,
      WINDOW_KEYS,
      WINDOW_KEY_COUNT,
      own.decaying_keys,
      own.decaying_count,
      ONE_SHOT_KEYS,
      ONE_SHOT_COUNT,
      {own.button_keys[0], own.button_keys[1], own.button_keys[2], own.button_keys[3]},
      {own.button_keys_in_menu[0], own.button_keys_in_menu[1], own.button_keys_in_menu[2], own.button_keys_in_menu[3]},
      own.seed_from_ticks,
      &HOOKS,
      &ENGINE,
      flow,
      setup_player,
      state_hash,
      effects_hash,
  };
}

// Movie name buffer, level-name buffers, text line.
enum { LEVEL_NAME = 30, MOVIE_NAME = 54 };
// Title menu pages.
enum { PAGE_MAIN = 0, PAGE_QUIT = 1, PAGE_SCORES = 2, PAGE_END_GAME = 3, PAGE_OPTIONS = 4, PAGE_SOUND = 6 };

// The shell's state: the tile world's flow.
struct State {
  const Game* game = nullptr;

  bool level_view = false;
  double game_over_countdown = 0;  // ticks; 0 idle
  double end_countdown = -1;       // the end-of-game countdown; -1 idle
  double key_delay = 0;            // ticks until the next menu key counts
  bool background_kept = false;    // a level view's picture stays for the next level start

  // Attract sequence.
  bool play_demo_music = true;
  float level_view_timer = 0;    // ticks left of a level view; 1 while a movie runs; 0 for a demo
  int32_t demo_position = 0;     // the next entry of demos.dat
  char movie_name[MOVIE_NAME] = {};
  char level_def[LEVEL_NAME] = {}, level_map[LEVEL_NAME] = {};

  // Title menu and name entry.
  int32_t menu_page = PAGE_MAIN, menu_item = 0;
  double menu_idle = 0;  // ticks until an idle menu over a demo closes
  bool name_entry = false;

  // The world's pictures (the frame hook's picture, before the texts): the one
  // the pass under way drew and the one the screen shows; a wait message
  // stands over the latter. A pass that has drawn its picture and then loads
  // a level presents nothing (its picture is of the level that went).
  std::vector<uint8_t> drawn_world, shown_world;
  bool world_drawn = false, drop_present = false;
};
extern State tws;

// The running game's flow record and demo recorder.
inline jxframe::Flow& flow() { return *tws.game->frame.flow; }
inline jxframe::DemoRecorder& demo() { return *tws.game->demo; }

// ---- The program ----

// The whole program through the frame (the shell's state reset first).
int run(const Game& game, const jxframe::RunOptions& options, const char* command_line);
// A program's main: the frame's program main with the game's record.
int program_main(const Game& game, int argc, char** argv);
// Draws a text (through `draw`) over the world picture the screen shows and
// presents that at once, the screen's own picture left as it was; a pass
// that has drawn its picture presents nothing more. Before any picture was
// shown (or after a size change) the text goes over the screen as it stands.
void present_over_shown_world(void (*draw)());
// The flow starts another level or entry: a picture the pass under way has
// drawn is of the one that goes, and is not presented.
void drop_pass_picture();
// The tile world's fatal path for the shell's own errors: the box, then the
// program ends (under a headless run the call returns).
void fatal(const char* text);

// ---- Services of the rules ----

void update_key_delay(double elapsed);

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

// ---- Rules both games share ----

// The centred-text rule: a line of n characters gets character width 10 (14
// when large), or 125 / n + 2 when n x 8 (n x 12) passes 125, advances width - 2
// and starts at x = 80 - (width - 2) x n / 2 (3D-text coordinates, 80 the middle).
int32_t centred_width(int32_t n, bool large);
double centred_x(int32_t n, int32_t width);
// The text centred by that rule at y, colour block 0.
void draw_centred_text(const char* text, double y, double height, bool large, int32_t shade, uint8_t blend);
// Game message n by the centred-text rule at y, shade 15, no blend.
void draw_centred_message(int32_t n, double y, double height, bool large);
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

// ---- Demo recordings and attract sequence ----

// Writes LEVEL\LEVELxx.DEM of flow.level and ends the recording (fatal when it cannot).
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
// game_shutdown's name for free_high_scores.
inline void free_high_score_names() { free_high_scores(); }

}  // namespace twshell
