// jx_menu: the games' in-game menus, read from menu files and run as screens.
//
// A menu is one section of a menu file (INI form): its lines, their kinds,
// texts and the action values they report. jx_menu_load fills a caller-owned
// JX_MENU (the module allocates the name copy, the lines array, each line and
// each text block) and lays it out in design pixels; the layout's rectangles
// are registered in the display's resize list, so they follow the virtual
// screen's size; jx_menu_free removes them and empties the record. While a
// menu is shown the game hands it one event per pass (jx_menu_process) and
// draws it every frame (jx_menu_draw); the menu moves its selection, keeps
// its key delay and timeout on its own tick source, and reports action values
// through the game's callbacks.
//
// Menu files are untrusted: NumLines and NumOptions are held to 1..255, every
// read of a line's current option is checked, texts are drawn as they are
// (never as a format; "%%" shows as "%"). A line that fails to load stays
// null and is never drawn, selected or handed to a callback. Errors go through
// the error module under "Menu", shown only with the verbose switch (or the
// force switch). Under the fourth game's profile line type 128 is unknown.
// Main thread only.
#pragma once
#include <cstdint>

#include "platform/font/jx_font.h"
#include "platform/types/jx_types.h"

struct JX_MENU_INIT {
  int32_t verbose;
  int32_t design_width;   // the screen that Position percentages refer to
  int32_t design_height;
  PCX_BITMAP* screen;     // the game's virtual screen; not read
};

// One text of a line, allocated in one block with its characters.
struct JX_MENU_OPTION {
  int32_t length;  // as loaded: a variable text never grows beyond it
  JX_RECT rect;    // in the resize list
  char* text;      // inside the block
};

struct JX_MENU_LINE {
  int32_t type;    // as read, flags 0x10 and 0x20 included
  int32_t value;   // the action value the line reports
  int32_t font;    // 1 proportional, else fixed cells
  int32_t align;   // 1 centred, 2 left, 3 right, 4 full width
  int32_t notif;   // the events that report the value (JX_MENU_EVENT_* bits)
  int32_t option_count;
  int32_t current_option;     // set by the state callback
  JX_MENU_OPTION** options;  // inside the line's block; null for a missing or empty text
};

typedef int (*JX_MENU_STATE_CALLBACK)(JX_MENU_LINE* line);
typedef int (*JX_MENU_ACTION_CALLBACK)(int32_t value, int32_t event, JX_MENU_LINE* line);

struct JX_MENU {
  char* name;
  int16_t position[4];  // Position x, y, w, h as read
  JX_RECT rect;         // design pixels, in the resize list
  int32_t timeout;      // ms without input before the Escape action
  int32_t delay;        // ms after a handled event during which events are ignored
  int32_t transparency; // percent of the dimmed lines in translucent drawing
  uint32_t last_event;  // tick of the last handled event or of the activation
  int32_t escape;       // action value of the escape event and the timeout; 1 closes
  int32_t armed;        // 1 while shown
  JX_MENU_STATE_CALLBACK state_callback;
  JX_MENU_ACTION_CALLBACK action_callback;
  int32_t space;        // pixels between two lines
  int32_t line_count;
  int32_t default_line;  // 0-based, -1 none
  int32_t current_line;  // 0-based, -1 none
  JX_MENU_LINE** lines;  // null for a line that failed to load
};

// Line types (Type with the flags cleared) and the flags.
enum : int32_t {
  JX_MENU_STATIC = 1,
  JX_MENU_STATUS = 2,
  JX_MENU_ITEM = 4,
  JX_MENU_CHOICE = 8,
  JX_MENU_STATUS_CHOICE = 64,
  JX_MENU_VARIABLE = 128,
  JX_MENU_ONLY_HARDWARE_GL = 0x10,
  JX_MENU_NO_HARDWARE_GL = 0x20,
};

// Events of jx_menu_process (also the Notif bits of 2 to 32).
enum : int32_t {
  JX_MENU_EVENT_TICK = 0,
  JX_MENU_EVENT_ESCAPE = 1,
  JX_MENU_EVENT_SELECT = 2,
  JX_MENU_EVENT_UP = 4,
  JX_MENU_EVENT_DOWN = 8,
  JX_MENU_EVENT_LEFT = 16,
  JX_MENU_EVENT_RIGHT = 32,
};

// Draw flags.
enum : int32_t {
  JX_MENU_DRAW_HIGHLIGHT = 2,     // a filled box behind the current line
  JX_MENU_DRAW_CURSOR_LEFT = 4,
  JX_MENU_DRAW_CURSOR_RIGHT = 8,
  JX_MENU_DRAW_TRANSLUCENT = 0x40,
};

// jx_menu_load flags: 1 the stretching layout, else the aspect layout.
enum : int32_t { JX_MENU_LOAD_STRETCH = 1 };

// Error rows of "Menu".
enum {
  JX_MENU_ERR_POINTER = 0,
  JX_MENU_ERR_FILE = 1,
  JX_MENU_ERR_FORMAT = 2,
  JX_MENU_ERR_MEMORY = 3,
  JX_MENU_ERR_POSITION = 4,
  JX_MENU_ERR_LINE = 5,
  JX_MENU_ERR_SIZE = 6,
  JX_MENU_ERR_LONG = 7,
};

// Keeps the record (for the whole run) and registers "Menu". Returns 1.
int jx_menu_init(JX_MENU_INIT* init);

// 1 loaded (perhaps with lines missing), 0 failed. `font` serves the layout only.
int jx_menu_load(JX_MENU* menu, const char* path, const char* section, JX_MENU_STATE_CALLBACK state,
                 JX_MENU_ACTION_CALLBACK action, const JX_FONT* font, int32_t flags);
int jx_menu_load_line(JX_MENU* menu, int32_t index, const char* path, const char* section);
int jx_menu_free_line(JX_MENU_LINE* line);  // 0 for null, else 1
void jx_menu_free(JX_MENU* menu);

// Lays out every line and registers the rectangles; the result of registering the menu's own.
int jx_menu_layout_stretch(JX_MENU* menu, const JX_FONT* font);
int jx_menu_layout_aspect(JX_MENU* menu, const JX_FONT* font);

// Draws an armed menu: `fill` is the palette index of the highlight box.
void jx_menu_draw(JX_MENU* menu, const JX_FONT* font, PCX_BITMAP* destination, PCX_BITMAP* cursor, uint8_t fill,
                  int32_t flags);
// Picks a start line when there is none, arms (bit 0) and restarts the event clock; the tick count.
uint32_t jx_menu_activate(JX_MENU* menu, int32_t armed);
// 1 when the event was handled (a move, a report or a timeout), else 0.
int jx_menu_process(JX_MENU* menu, int32_t event);

// The text a state callback gives a variable line's current option, cut at
// the length stored at load (error 7 when longer). 1 when it fitted.
int jx_menu_set_text(JX_MENU_LINE* line, const char* text);
// The current option's text, or null when the line has none (index checked).
const char* jx_menu_line_text(const JX_MENU_LINE* line);

// The tick source of the delay and timeout (null: the system tick count). For tests.
void jx_menu_set_clock(uint32_t (*clock)());
