// landshell: what the two landscape games share on top of the program frame
// (games/common): the levels file, the set of menu-file screens with their
// open, back and volume-bar helpers, the numbered messages and the credits
// scroller, and the sound-effect table.
//
// A game describes its differences as rows and hooks: the levels file's
// command table and level count (LevelsFormat), the menu sections, the
// message value hook (MessageContext), the effect files (SoundTable). The
// records these routines fill belong to this module (one levels record, one
// credits state) or to the caller (menus, message lists, sound tables), as
// each block says.
//
// Files are untrusted: every count and index read from one is checked, texts
// are drawn as the argument of "%s" and formats from data only after
// jx_format_check. The levels file reports through the engine's fatal error
// (error.txt, then the window closes); reading goes on after a report, and
// what a refused line names is not stored. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/font/jx_font.h"
#include "platform/menu/jx_menu.h"
#include "platform/types/jx_types.h"

struct JX_SND_EFFECT;
struct JX_PLAYER;
namespace jxframe {
struct EngineAdapter;
struct Game;
}

namespace landshell {

// The landscape engine's adapter for the program frame: a clean report
// state and the platform's ties before the display starts, the engine's
// fatal path (error.txt, the close; after the shutdown one box "Error" with
// error.txt's text), the present step while OpenGL is not up, the screen's
// pixels and size after a resize.
const jxframe::EngineAdapter& landscape_engine();

// The virtual screen's design size, which percentages and menus refer to.
enum { DESIGN_WIDTH = 320, DESIGN_HEIGHT = 240 };

// ---- The frame's rows both landscape games share ----

// Resolutions, at most 15 ticks a pass, the heap, the design size, the window
// keys, the decaying arrows, the one-shot keys, the buttons (Ctrl, Space),
// letters ending the chain, a language needed, the main font and the menus
// started by the frame, the landscape engine.
void landscape_rows(jxframe::Game& game);
// The key_down hook: Shift held sets its entry; a letter sets its entry and
// goes no further (true).
bool landscape_key_down(uint32_t vk);
// The main font (FNTFile), loaded by the frame's font step: main_font_free
// goes before the engine's textures; the frame's take-down ends the module.
const JX_FONT* main_font();
void main_font_free();
// game_init's engine steps: the virtual screen to the engine, its
// information record (hardware OpenGL, texture memory), lnd_init and the
// engine font GFX\font.pcx; and game_deinit's last steps, in the order both
// games take them down: the engine font, the levels file, the messages, the
// small font, lnd_end.
void engine_up(const PCX_BITMAP& screen, bool hardware_gl, int32_t texture_memory);
struct MessageList;
void engine_down(MessageList** messages, JX_FONT* small_font);
// The current menu's event of a pass: Escape (also any key when
// `idle_escape`: no game running and no menu shown), else select (buttons 3
// or 4, only when `select_allowed`), up, down, left, right, or the tick.
int32_t menu_event(const JX_PLAYER* player, bool idle_escape, bool select_allowed);

// ---- Levels file ----

enum {
  MAX_LEVELS = 50,          // the most any game has
  LEVEL_MESSAGES = 20,      // MESSAGE lines a level keeps
  MAX_CREDITS = 20,
  CREDIT_LINES = 8,
  LEVELS_LINE = 20000,      // bytes of a line, a command or a value
};

struct LevelRecord {
  uint8_t defined;
  uint8_t level_type;  // LEVEL_TYPE: 0 free camera, else fixed heading and falling objects
  char* name;
  char* area_def;
  char* area_map;
  int32_t solid_red, solid_green, solid_blue;
  char* messages[LEVEL_MESSAGES];
  int32_t message_count;
  char* bitmap;
  char* music;
};

struct Credit {
  int32_t line_count;
  char* lines[CREDIT_LINES];  // upper-cased; a leading '@' draws the line translucent
};

// What the reader keeps besides the records.
struct LevelLayout {
  int32_t radar_x, radar_y;
  int32_t mission_goal_width, mission_goal_height, mission_goal_first_y, mission_goal_separation_y;
};

// A camera view (the games with cameras).
struct CameraRecord {
  uint8_t defined;
  float distance, distance_angle_x, distance_angle_y, angle_x, angle_y;
  int32_t properties;
};

enum { MAX_CAMERAS = 11, MAX_MISSIONS = 200, MISSION_TEXT = 99 };

struct Levels {
  bool inited;
  int32_t count;          // records allocated (the format's level count)
  LevelRecord* records;   // `count` records, cleared
  int32_t current;        // the level the lines name now; -1 none
  Credit credits[MAX_CREDITS];
  int32_t credit_count;
  char* default_bitmap;
  LevelLayout layout;
  int32_t camera_count;   // records allocated (0: the format has no cameras)
  CameraRecord* cameras;
  int32_t current_camera; // -1 none
  int32_t mission_limit;  // the format's mission count (0: no missions)
  char** missions;        // mission_limit texts, upper-cased, in file order
  int32_t mission_count;
  bool upper_case_words;
};

// What one command does with its value.
enum class LevelsAction : uint8_t {
  LEVEL,           // starts a level's block
  LEVEL_TEXT,      // the rest of the line into a text of the current level
  LEVEL_MESSAGE,   // appended to the current level's messages
  LEVEL_NUMBER,    // a number into a value of the current level
  LEVEL_BYTE,      // a number into a byte of the current level
  CREDITS,         // appends a credit
  DEFAULT_BITMAP,  // one word
  LAYOUT_NUMBER,   // a number into the layout (or checked and dropped when no field)
  LAYOUT_REAL,     // a real number, checked and dropped
  CAMERA,          // starts a camera's block
  CAMERA_REAL,     // a real number into a value of the current camera
  CAMERA_NUMBER,   // an integer into a value of the current camera
  MISSION,         // the rest of the line, upper-cased, as the next mission
  PHRASE,          // a phrase and its translation into the engine's phrase table
};

struct LevelsCommand {
  const char* name;  // upper case
  LevelsAction action;
  char* LevelRecord::*text = nullptr;
  int32_t LevelRecord::*number = nullptr;
  uint8_t LevelRecord::*byte = nullptr;
  int32_t LevelLayout::*layout = nullptr;
  float CameraRecord::*camera_real = nullptr;
  int32_t CameraRecord::*camera_number = nullptr;
};

// A game's levels file: its level count and its table of commands.
struct LevelsFormat {
  int32_t level_count;
  const LevelsCommand* commands;
  int32_t command_count;
  int32_t camera_count = 0;   // camera records (0..MAX_CAMERAS)
  int32_t mission_limit = 0;  // mission texts (0..MAX_MISSIONS)
  // A read starts with the level and camera numbers the last read left
  // (else none); DEFAULT_BITMAP and the words of numbers are upper-cased.
  bool keep_numbers = false;
  bool upper_case_words = false;
};
// The main game's: 30 levels, LEVEL_TYPE, RADAR and MISSION_GOAL values.
const LevelsFormat& main_levels_format();

// The module's one levels record.
Levels& levels();
// Reads the file into levels() (fatal reports as the table in the .cpp says).
void init_levels_information(const LevelsFormat& format, const char* path);
// Frees every text any record holds (defined or not), the credits and the
// engine's phrase table; the level and camera numbers stay for the next read.
void free_levels_information();
// No current level or camera (a program's start).
void levels_reset_numbers();
// One line: `value` is what follows the command word.
void process_levels_command(const LevelsFormat& format, const char* value, const char* command);
// The record of a defined level, else null.
const LevelRecord* level_record(int32_t level);
// The record of a defined camera, else null; mission n (0-based), else null.
const CameraRecord* camera_record(int32_t camera);
const char* mission_text(int32_t n);

// ---- Menus ----

enum { MAX_MENUS = 16 };

// The set of menu-file screens a game runs; the game owns the record.
struct MenuSet {
  const char* const* sections;  // one menu-file section per index
  int32_t count;
  JX_MENU_STATE_CALLBACK state;
  JX_MENU_ACTION_CALLBACK action;
  const JX_FONT* font;  // the layout's font
  JX_MENU menus[MAX_MENUS];
  int32_t current;     // the menu that receives input and is drawn
  int32_t was_shown;   // noted by the language callback
  uint8_t help_screen; // the help screen is drawn over the menu
  int32_t help_menu;   // the menu F1 and Help Topics open (menu_help)
};

// Loads every section of `file` (app_menus_register); the menus already held are freed first.
void app_menus_register(MenuSet& set, const char* file);
void app_menus_free(MenuSet& set);
// Activates menu n shown and makes it current (n outside the set: nothing).
void menu_open(MenuSet& set, int32_t n);
// Opens menu 0 and clears the help-screen flag.
void menu_back(MenuSet& set);
// F1 and Help Topics: opens the set's help menu and sets the help-screen flag.
void menu_help(MenuSet& set);
JX_MENU* current_menu(MenuSet& set);
bool current_menu_shown(const MenuSet& set);
// The language callback's menu step: notes whether the current menu is shown,
// registers the menus from `file` again and activates the current one again
// in that state.
void menus_reload(MenuSet& set, const char* file);
// The language callback's texts: [Messages] and [Menus] of the texts file
// for `abbreviation` (a missing key keeps what is loaded; the current menu
// shown again as it was), then data\levels.<abbreviation> read afresh.
struct MessageList;
void change_language(const char* abbreviation, MenuSet& menus, MessageList** messages, const LevelsFormat& format);
// The volume line's option 0: the run after the last blank or '.' is the bar;
// every '*' in it becomes '-', then a '*' goes at volume / 10 - 1 (0 at 10 or
// less), kept inside the bar. A text without a bar is left alone.
void volume_bar(char* text, int32_t volume);
// The option a volume line shows: 0 the bar (above 0), 1 silent (0), 2
// switched off (-2), 3 unavailable (-1).
int32_t volume_option(int32_t volume);
// A volume line's action on the game's mirror of that volume: select or
// right raise it by 10 below 100, left lowers it by 10 above 0; a switched-off
// volume (-2) is switched on instead through `toggle` (which writes the mirror
// back); then `set` gets the value. Other events do nothing.
void volume_action(int32_t* volume, int32_t event, int (*toggle)(), void (*set)(int32_t));

// ---- Messages and credits ----

enum { MAX_MESSAGE_COUNT = 999, MESSAGE_TEXT = 256 };

struct Message {
  char* text;    // null when missing
  char* format;  // null when missing or a single blank
  JX_RECT rect;  // in the resize list
  int16_t flags;
  int32_t translucency;
};

struct MessageList {
  int32_t count;
  Message** entries;  // entry n - 1 for message n; null when its section is missing
};

// The value a message's format is applied to.
struct MessageValue {
  enum Kind : uint8_t { NONE, INTEGER, TEXT } kind = NONE;
  int32_t number = 0;
  const char* text = nullptr;
};

// What message_draw needs of the game.
struct MessageContext {
  const JX_FONT* font;
  PCX_BITMAP* screen;
  bool (*menu_shown)();            // a menu is shown: only message 1 is drawn
  MessageValue (*value)(int32_t n);  // the formatted value of message n (NONE: the text)
};

// Null for an empty name, a missing file or NumMessages missing or outside 0..999.
MessageList* messages_load(const char* file);
void messages_free(MessageList* list);
void message_draw(const MessageList* list, int32_t n, const MessageContext& context);
// What message n shows: the text, or its format applied to the value; "" when nothing.
void message_text(const Message& m, const MessageValue& value, char* out, size_t cap);
// A Rect value: above 0 a percentage of `size`, else a pixel count negated; clamped to 16 bits.
int16_t message_rect_value(int32_t value, int32_t size);

struct Credits {
  int32_t current = -2;    // the credit shown while 0..count - 1
  int32_t timer = 0;       // ticks (hundredths of a second) of the current credit
  int32_t duration = 500;  // ticks a credit stays
  bool on = false;         // set by the attract sequence for the credits demo
};
Credits& credits();
void credits_reset();
void credits_update();  // one tick
void credits_draw(const JX_FONT* font, PCX_BITMAP* screen);
void credits_free();
// A rectangle in percent of the screen into its pixels (truncated).
JX_RECT scale_rect_to_screen(const JX_RECT& percent, const PCX_BITMAP& screen);

// ---- Sound effects ----

enum { MAX_SOUND_SLOTS = 64 };

// A game's effect table: slots 1..slot_count, file i in slot i + 1 (null
// files leave their slots empty). The game owns the record.
struct SoundTable {
  const char* const* files;
  int32_t file_count;
  int32_t slot_count;            // ids 1..slot_count are valid
  const int32_t* effects_on;     // the SoundEffects switch
  bool stop_needs_effects;       // stop does nothing while effects are off
  int32_t exclusive[2];          // ids that never overlap (0: none)
  JX_SND_EFFECT* slots[MAX_SOUND_SLOTS + 1];
};

void app_sounds_load(SoundTable& table);
void app_sounds_free(SoundTable& table);
bool app_sound_is_playing(const SoundTable& table, int32_t id);
void app_sound_play(SoundTable& table, int32_t id, bool loop);
void app_sound_stop(SoundTable& table, int32_t id);

}  // namespace landshell
