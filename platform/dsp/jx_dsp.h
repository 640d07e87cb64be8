// jx_dsp: the display module: the one main window of a game, its video modes
// and the virtual screen the game draws into.
//
// The game owns two records for the whole run and hands them over by address:
// JX_DISPLAY_CONFIG to jx_dsp_window_init (single-instance test, buffers,
// [Display] settings, the window) and JX_DISPLAY_START to jx_dsp_start (virtual
// depth, first mode set). The module writes the game's flags through the
// pointers in the configuration and copies the current mode and virtual-screen
// records into the start record's copies. jx_dsp_deinit writes the [Display]
// settings back and restores the desktop mode. Calls return 1 on success and 0
// on failure unless said otherwise. Main thread only; the timer callback runs
// on the timer's own thread.
#pragma once
#include <cstdint>

#include "os/os_window.h"
#include "platform/types/jx_types.h"

struct JX_LANGUAGES;  // the language list of the window menus

// One entry of the game's fullscreen resolution list; the list ends at width 0.
enum { JX_RES_LOWRES = 1, JX_RES_HIGHRES = 2 };
struct JX_RESOLUTION {
  int16_t width;
  int16_t height;
  int16_t flags;  // JX_RES_LOWRES, JX_RES_HIGHRES or 0
};

// One display mode (also the record copied into the game's mode copy).
enum { JX_MODE_MODEX = 1, JX_MODE_STANDARD_VGA = 2, JX_MODE_GREYED = 4, JX_MODE_HARDWARE_GL = 8 };
struct JX_VIDEO_MODE {
  int32_t width;
  int32_t height;
  int16_t depth;          // bits per pixel
  int32_t refresh_rate;   // Hz, 0 = default
  int32_t flags;          // JX_MODE_*
  int32_t card_id;        // 3D card identification, 0 unknown
  int32_t texture_memory; // MB assumed for the 3D card, 0 unknown
  int32_t card_depth;     // colour depth preferred for the 3D card
};

typedef void (*JX_DSP_CALLBACK)();

struct JX_DISPLAY_CONFIG {
  int32_t debug;               // names the module's allocations
  const char* class_name;      // window class; also the single-instance key
  const char* title;           // window title; caption of jx_dsp_fatal
  const char* menu_name;       // menu resource (one per language)
  const char* second_name;     // not read
  const char* icon_name;
  const char* cursor_name;     // null: the standard arrow
  JX_RESOLUTION* resolutions;  // fullscreen resolutions, ended by width 0
  int16_t window_x, window_y;  // outer top-left; negative: centred that way
  int16_t design_width, design_height;
  int16_t min_width;
  int16_t full_margin_x;       // columns kept free in fullscreen
  int16_t min_height;
  int16_t full_margin_y;       // rows kept free in fullscreen
  int32_t game_menu_pos;       // menu holding the Language submenu
  int32_t language_submenu_pos;
  JX_LANGUAGES* languages;
  JX_DSP_CALLBACK language_callback;  // after every load of the window menu
  int32_t display_menu_pos;
  int32_t resolution_submenu_pos;
  int32_t mode_list_pos;       // 0: no mode-list submenu
  int32_t first_mode_item;
  int32_t default_fullscreen;  // when the settings have no [Display] Fullscreen
  int32_t* active;             // the game's flags, written by the module
  int32_t* display_ready;
  int32_t* fullscreen;
  int32_t* lowres;
  int32_t* highres;
  void* instance;
  const char* command_line;    // not read
  int32_t show_command;        // used when the splash screen ends
  OS_WNDPROC window_proc;      // the game's window procedure
  OS_WINDOW* window;           // out: the main window
};

struct JX_DISPLAY_START {
  int32_t debug;                 // names resize entries; logs boxes to Warning.txt
  JX_VIDEO_MODE* mode_copy;      // current mode, copied after every mode set
  PCX_BITMAP* screen_copy;       // virtual screen, copied after every mode set and resize
  JX_DSP_CALLBACK resize_callback;
  int32_t keep_aspect;
  int32_t opengl;
  int32_t virtual_depth;         // 8, 16, 24 or 32
};

int jx_dsp_window_init(JX_DISPLAY_CONFIG* config);  // 0: another instance runs, or failure
// 1 when the last jx_dsp_window_init refused because another instance runs
// (its window was raised), 0 otherwise.
int jx_dsp_other_instance();
int jx_dsp_start(JX_DISPLAY_START* start);          // result of the first mode set
int jx_dsp_deinit();
int jx_dsp_quit();  // clears the active flags and posts WM_CLOSE to the main window
void jx_dsp_set_active(int active);
// Window or fullscreen geometry for a wanted client size; with `out` only
// computes the outer rectangle into it, else moves the window.
void jx_dsp_window_set_rect(int32_t x, int32_t y, int32_t width, int32_t height, OS_RECT* out);
void jx_dsp_on_size();
OS_WINDOW* jx_dsp_window();
// The window menu of the current language: the attached one, or the one the
// display keeps aside while OpenGL runs fullscreen; null before it is loaded.
// The display replaces it at each language change: look items up at each use.
OS_MENU* jx_dsp_menu();
// The window's menu and the one kept off it (fullscreen), destroyed with the
// window: nothing of either is left for the next start.
void jx_dsp_menu_free(OS_WINDOW* window);

// Periodic timer: the callback runs on the timer's own thread every period.
typedef void (*JX_DSP_TIMER_CALLBACK)(uint32_t id, void* user);
uint32_t jx_dsp_timer_start(JX_DSP_TIMER_CALLBACK callback, uint32_t period_ms);  // id, 0 on failure
// Stops the timer (no callback runs after the return) and sets *id to 0.
void jx_dsp_timer_stop(uint32_t* id);

// The input module's acquire routine for keyboard and mouse (nonzero acquires,
// 0 releases), which the display calls at its start and around message boxes.
// jx_input_init hands it over; null leaves the devices alone.
typedef void (*JX_DSP_INPUT_ACQUIRE)(int32_t on);
void jx_dsp_set_input_acquire(JX_DSP_INPUT_ACQUIRE acquire);

// The box that closes the program: caption = the window title, then WM_CLOSE.
void jx_dsp_fatal(const char* text);
// 1 while OpenGL runs on a hardware renderer (or the test hook below forces it).
int jx_dsp_gl_hardware();
// Treats OpenGL as active on a hardware renderer (no boxes, only Warning.txt;
// no fullscreen toggles), whatever the renderer says. For tests.
void jx_dsp_force_hardware_gl(int on);

// Resize lists: registered rectangles and points follow the virtual screen's
// size, scaled from their design values. Records are the caller's; remove
// them before they die. Add and remove return 1, or 0 (out of memory, not found).
int jx_dsp_rect_add(JX_RECT* rect);
int jx_dsp_rect_add_fl(const char* file, int32_t line, JX_RECT* rect);
int jx_dsp_rect_remove(JX_RECT* rect);
int jx_dsp_rect_remove_fl(const char* file, int32_t line, JX_RECT* rect);
// Flags bit 1: the values given are design values; else values at the current size.
int jx_dsp_rect_modify(JX_RECT* rect, int32_t flags);
int jx_dsp_rect_modify_fl(const char* file, int32_t line, JX_RECT* rect, int32_t flags);
void jx_dsp_rect_resize_all();
void jx_dsp_rect_remove_all();
int jx_dsp_point_float_add(Point_float* point);
int jx_dsp_point_float_add_fl(const char* file, int32_t line, Point_float* point);
int jx_dsp_point_float_remove(Point_float* point);
int jx_dsp_point_float_remove_fl(const char* file, int32_t line, Point_float* point);
int jx_dsp_point_float_modify(Point_float* point, int32_t flags);
int jx_dsp_point_float_modify_fl(const char* file, int32_t line, Point_float* point, int32_t flags);
void jx_dsp_point_float_resize_all();
void jx_dsp_point_float_remove_all();
