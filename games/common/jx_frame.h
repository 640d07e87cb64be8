// jx_frame: the program frame every game runs in.
//
// run() brings the platform library, the sound system, the engine and the
// game up by one table of start-up steps (a failed step takes the steps
// before it down again, and the shutdown takes the whole table down in
// reverse), then runs the message loop, in which game time advances in fixed
// 10 ms ticks counted by the timer. The window procedure turns key messages
// into bytes of the game's key map and carries out the window-menu commands;
// WM_CLOSE takes everything down. The frame also holds the services the rules
// call: sound effects by number, music by name, help, the movies, the
// preferences and the language callback.
//
// A game plugs in with one `const` record (Game): rows of numbers and tables
// (its resource name, build profile, pending-tick cap, heap, resolutions,
// effect files, preferences, window keys, decaying, one-shot and button
// keys), hooks the frame calls (init, shutdown, tick, frame, after frame, key
// down, command, state hash ...) and the engine adapter (EngineAdapter), so
// the frame itself knows no engine. What the frame and the game share is the
// game's small Flow record, handed by pointer; the frame's own flags are
// private to it (atomics where the timer reads them).
//
// Ends: a failed start-up step makes run() return non-zero, a second copy of
// the program raises the first and returns 0, WM_QUIT returns its code. A
// fatal error of the engine stops the timer and ends the process with a
// non-zero code; with RunOptions::fatal_returns (headless runs in-process,
// fuzzing) the fatal routine returns instead, every routine unwinds, the close
// the error posted ends the run and run() returns the fatal code. Main thread
// only, except the timer callback, which runs on the timer's thread (or, while
// scripting, on the thread that moves the virtual clock).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "os/os_input.h"
#include "os/os_window.h"
#include "platform/base/jx_base.h"
#include "platform/dsp/jx_dsp.h"
#include "platform/dsp/jx_dsp_modes.h"
#include "platform/flic/jx_flic.h"
#include "platform/input/jx_play.h"
#include "platform/types/jx_types.h"

struct JX_SND_EFFECT;

namespace jxframe {

enum { MAX_EFFECTS = 40, BUTTONS = 4, KEY_MAP_SIZE = 256, TEXT_BUFFER = 51 };

// One [Preferences] key of the settings INI: read into *value (a missing key
// reads as the default, or as default_on_hardware_gl when the video mode
// draws with hardware OpenGL; a value outside lowest..highest reads as that
// default too, or, with `clamp`, as the nearer bound) and written back.
struct Preference {
  const char* key;
  int32_t* value;
  int32_t missing;
  int32_t missing_on_hardware_gl;
  int32_t lowest;
  int32_t highest;
  bool clamp = false;
};

// A window key (virtual-key code) and the key-map entry it sets.
struct WindowKey {
  uint32_t vk;
  uint8_t entry;
};

// What the frame and the game share: the game owns it and hands it by pointer.
struct Flow {
  int32_t score = 0, lives = 0;
  int32_t level = 1, world = 0;  // the world chooses a tile-world level's music and caption
  bool paused = false;
  bool menu_open = false;  // the game's menu takes the keys (the decaying keys are cleared after a pass)
  // The game's own movie plays: its passes draw but run no tick (the pending
  // ticks wait), and the loop waits for the timer after each.
  bool movie_playing = false;
  bool life_lost = false, dying = false;
};

// The engine the game draws with, as the frame sees it.
struct EngineAdapter {
  // Installs the frame's routine for the engine's fatal error (null: none);
  // the routine returns only under RunOptions::fatal_returns.
  void (*install_fatal)(void (*on_fatal)(int code));
  // True once the engine met a fatal error of its own (null: only the
  // installed routine tells).
  bool (*fatal_happened)();
  // The display is up: the engine draws into `screen` from now on.
  void (*start)(PCX_BITMAP* screen);
  // The run ended (after the shutdown, or after a failed start).
  void (*stop)();
  // The pass's picture to the display.
  void (*present)(PCX_BITMAP* screen);
  // The virtual screen was made again. `follow` false (the game is not up or
  // a movie plays) only hands the engine the new pixels; true also makes the
  // projection follow the new size.
  void (*resize)(PCX_BITMAP* screen, bool follow);
  // A run that met a fatal error of the engine (fatal_happened) ended: its
  // report for the player, shown once after the shutdown (null: none). The
  // run then ends with a non-zero code.
  void (*fatal_report)() = nullptr;
};

// The hooks the frame calls (a null hook: nothing).
struct Hooks {
  // After the engine started, once: the game's init (key map, tables, the
  // first level or attract entry ...); game passes may run once it returns.
  void (*init)(int32_t max_column, int32_t max_row);
  // The close, after the timer stopped and the music was stopped.
  void (*shutdown)();
  // One tick.
  void (*tick)();
  // A pass's own keys, after the controls' arrows and buttons were written
  // and before the picture is drawn.
  void (*pass_keys)();
  // The picture into the virtual screen (also after a resize).
  void (*frame)();
  // A pass's picture: the state texts over it, with the ticks the pass
  // stands for; the picture is presented after it.
  void (*screen_state)(double elapsed);
  // After the picture was presented, before the pass's ticks (not in a pass
  // that started a movie).
  void (*before_ticks)(double elapsed);
  // After the pass's ticks, before its one-shot keys are cleared.
  void (*after_frame)();
  // Every WM_KEYDOWN first (its virtual key); true: the frame does no more with it.
  bool (*key_down)(uint32_t vk);
  // A WM_COMMAND the frame does not know.
  void (*command)(uint32_t id);
  // The language changed (the display module loaded its window menu).
  void (*language)();
  // A movie ended.
  void (*movie_ended)();
  // F1 and Help Topics (41001): the game's own help (null: the HLPFile of
  // the texts file, opened by the desktop).
  void (*help)() = nullptr;
  // The game's menu is shown (null: never); Game::resize_keys_in_menu_only reads it.
  bool (*menu_shown)() = nullptr;
};

// A game's record, kept by address for the run.
struct Game {
  // ---- Rows ----
  const char* resource;  // the window menu, icon and cursor resource ("JXZARDEK")
  JX_PROFILE profile;    // the platform's build profile
  int32_t pending_cap;   // at most this many ticks a pass (20 for the tile-world games)
  int32_t first_heap;    // bytes of the memory manager's first heap
  const JX_RESOLUTION* resolutions;  // ended by width 0
  int16_t design_width, design_height;
  int32_t keep_aspect, opengl;       // the display-start record's switches
  const char* const* effect_files;   // loaded into slots 1..count; one more slot stays empty
  int32_t effect_count;
  const Preference* preferences;
  int32_t preference_count;
  const WindowKey* window_keys;  // WM_KEYDOWN: the entry set to 1
  int32_t window_key_count;
  // Held strengths lowered by 4 a tick (also cleared after a pass while the
  // flow's menu is open).
  const uint8_t* decaying_keys;
  int32_t decaying_count;
  const uint8_t* one_shot_keys;  // cleared after every pass
  int32_t one_shot_count;
  uint8_t button_keys[BUTTONS];          // entries buttons 1-4 set (0: none)
  uint8_t button_keys_in_menu[BUTTONS];  // the same while the flow's menu is open
  bool seed_from_ticks;  // seed the generator with the tick count at start-up

  // ---- Hooks, engine and shared state ----
  const Hooks* hooks;
  const EngineAdapter* engine;
  Flow* flow;
  void (*setup_player)(JX_PLAYER* player);  // after registering it (null: default bindings)
  // Written to the run's trace after every tick (null: no trace).
  uint32_t (*state_hash)();
  // A second column of the trace: what draws from the standard generator
  // alone (effects), which a replayed demo may not repeat (null: none).
  uint32_t (*effects_hash)();

  // ---- Rows a game may add (the tile-world games leave them off) ----
  // A WM_KEYDOWN of a letter A-Z ends at the frame (the key_down hook has it;
  // the input, sound and display hooks never see it).
  bool letters_end_chain = false;
  // Start-up needs a current language: without one (an empty or missing
  // languages file) it ends with a box naming the languages file.
  bool needs_language = false;

  // ---- Rows of the fourth game (the others leave them off) ----
  // jx_dsp_set_active(1) right after the display started and again right
  // after the game's init.
  bool activate_after_start = false;
  // The timer refills the music only while one is loaded, active or not.
  bool refill_only_loaded = false;
  // Keys 1-4 (which resize the window in the display procedure) reach the
  // display procedure only while the game's menu is shown (hooks->menu_shown);
  // in play they still set their entries and pass the input and sound hooks.
  bool resize_keys_in_menu_only = false;
  // The music is one S3M module through the song calls (jx_snd_song_*); a
  // loaded module plays at once only while DigitalMusic is on.
  bool songs = false;
};

struct RunOptions {
  bool fatal_returns = false;  // the fatal routine returns instead of ending the process
};
// The whole program: start-up, the loop, then what WM_QUIT carries (or the fatal code).
int run(const Game& game, const RunOptions& options, const char* command_line);
// A program's main: a headless script when $JX_SCRIPT names one (os_test.h),
// the game's build profile, then run() with the arguments as command line.
int program_main(const Game& game, int argc, char** argv);

// The window menu named `resource` in every language and string 101, the
// resource archive's name ("RESOURCE.DAT").
void install_resources(const char* resource);

// FNV-1a of `size` bytes onto `hash` (start from HASH_START): the games' state hashes.
enum : uint32_t { HASH_START = 2166136261u };
inline uint32_t hash_bytes(uint32_t hash, const void* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) hash = (hash ^ static_cast<const uint8_t*>(bytes)[i]) * 16777619u;
  return hash;
}

// ---- The frame's state, as the game sees it ----

const Game* game();  // the running game's record (null outside a run)
bool fatal();        // a fatal error asked the program to end
bool in_pass();      // a game pass runs
bool ready();        // start-up is done (the game passes may run)
bool active();       // the window is active (the timer counts ticks)
int32_t pending_ticks();
void set_pending_ticks(int32_t ticks);
// What one tick stands for (0.6 before the first tick, then 0.3); the setter
// is for rules run without the loop (tests, benchmarks, fuzzing).
double time_step();
void set_time_step(double step);
uint32_t ticks_run();  // ticks since start-up (the trace's clock)
PCX_BITMAP& screen();  // the virtual screen as the display hands it over
const JX_VIDEO_MODE& video_mode();  // the display's current mode (flags, texture memory)
JX_PALETTE* palette();
JX_PLAYER& player();
// The texts file every step reads, and [Application] `key` of it into a buffer of TEXT_BUFFER.
inline constexpr const char* TEXTS_FILE = "DATA\\TEXTS.TXT";
void read_application(const char* key, char* buffer);
// The current language's abbreviation ("" without a languages list), and
// [Messages] `key`_<language> of the texts file into `out` (260 bytes); false when missing.
const char* language_abbreviation();
bool language_file(const char* key, char* out);

// ---- Keys ----

// The game's key map (KEY_MAP_SIZE entries by scan code; its init allocates
// it and hands it over, its shutdown takes it back with null). The frame and
// the flow write it; the rules read it through keys().
void attach_key_map(uint8_t* key_map);
uint8_t* key_map();
const uint8_t* keys();
// One tick's decay of the game's decaying keys, and the clearing after a pass.
void decay_keys(const Game& game);
void clear_keys(const Game& game);

// ---- Services ----

void play_sample(int32_t id);
int32_t music_play_file(const char* file_name);
bool music_on();
// The loaded music's number (1 for a loaded song; 0 none).
int32_t current_music();
JX_SND_EFFECT* effect(int32_t id);  // slot id, null when empty or outside the table
// The sound switches and volumes the sound module keeps up to date.
struct SoundSettings {
  int32_t sound_active = 0;
  int32_t digital_music = 1, sound_effects = 1, music_volume = 75, sound_volume = 75, interpolation = 4;
};
SoundSettings& sound_settings();
bool fullscreen();
void present_frame();
// The help command: the HLPFile of the texts file opened by the desktop.
int32_t show_help();
// Movies: movie_open -> 1 when it started (no game pass until it ends);
// movie_state() 0 none, 1 plays, 2 a key asked to end it.
enum : uint8_t { MOVIE_NONE = 0, MOVIE_PLAYS = 1, MOVIE_KEY = 2 };
int movie_open(const char* file_name);
uint8_t movie_state();
const JX_FLIC& movie();
// A copy of a volume bar message with the '-' at the volume (0-100) turned
// into '*' (kept on the bar); "" for a message without '-'.
std::string volume_bar(const std::string& message, int32_t volume);

// ---- Preferences ----

// The game's [Preferences] keys of the settings INI, read and written back.
void read_preferences(const Game& game);
// The same with the defaults of a hardware-OpenGL mode or not, whatever the display runs.
void read_preferences(const Game& game, bool hardware_gl);
void write_preferences(const Game& game);

// ---- Parts of the frame the tests drive one by one ----

OS_LRESULT main_window_proc(OS_WINDOW* window, uint32_t message, OS_WPARAM wparam, OS_LPARAM lparam);
void timer_callback(uint32_t id, void* user);
// One turn of the main loop: at most one message, the movie step, a game pass
// when one is due. Returns false once WM_QUIT came (its code in *exit_code).
bool main_loop_turn(int* exit_code);

}  // namespace jxframe
