// jx_dsp_modes: video modes, presentation, window menus and languages of the
// display module (the window start-up itself is jx_dsp.h).
//
// The mode table is filled once by the probe (a synthetic list of modes from the
// os layer, and the desktop's), a mode set makes the current mode real (screen
// surfaces and the per-format routines, or a display-settings change for
// OpenGL), and the guarded switch falls back to the desktop mode. The virtual
// screen is resized by keys, window sizing and mode changes; the resize lists
// and the game's copy follow. The window menu of the current language is loaded
// from the program's menu resources, its Language and Change Resolution
// submenus are filled at run time, and jx_dsp_window_proc is the last handler of
// every window message before the default procedure. The display's start-up
// reaches all of this through the display hooks, which jx_dsp_video_install
// sets. Main thread only.
#pragma once
#include <cstdint>

#include "os/os_surface.h"
#include "os/os_window.h"
#include "platform/dsp/jx_dsp.h"

// Installs the mode, format and menu routines into the display's hooks that
// are still empty (the display's start calls it; doubles a test installed stay).
void jx_dsp_video_install();

// --- Video modes ---------------------------------------------------------

int jx_dsp_directdraw_init();  // the probe; 1, or 0 after its box
void jx_dsp_directdraw_release();
int jx_dsp_mode_find(int32_t width, int32_t height, int16_t depth);  // index, -1 none
int jx_dsp_mode_set();           // makes the current mode real; 1/0
int jx_dsp_mode_switch(int32_t index);  // 0 only for a mode below the minimum size
void jx_dsp_mode_menu_check(int32_t index);
int jx_dsp_fullscreen_toggle();  // 1 when now windowed; 0 refused or fullscreen
int jx_dsp_fullscreen_lowres();
int jx_dsp_fullscreen_highres();
void jx_dsp_opengl_activate();
void jx_dsp_card_identify();

// The engine's render device: started by the first OpenGL activation of a
// display start (1/0) and stopped by the display's shutdown, which releases
// its context. The defaults only make an OpenGL context current on the main
// window and release it. Every OpenGL activation then routes the screen pair
// of the bitmap copies and the picture writer to OpenGL.
typedef int (*JX_DSP_GL_DEVICE_START)(OS_WINDOW* window);
typedef void (*JX_DSP_GL_DEVICE_STOP)();
void jx_dsp_set_gl_device_start(JX_DSP_GL_DEVICE_START start);  // null: the default
void jx_dsp_set_gl_device_stop(JX_DSP_GL_DEVICE_STOP stop);     // null: the default

// --- Screen formats and presentation ---------------------------------------

int jx_dsp_present();
int jx_dsp_present_fullscreen();
void jx_dsp_draw_bitmap(PCX_BITMAP* bitmap, int32_t flags);  // flag 1: centre first
int jx_dsp_clear();   // refresh: the whole screen from the virtual screen
int jx_dsp_redraw();  // the virtual screen straight into the primary surface
// Lock with retry; 0 (description zeroed, WM_CLOSE posted) when the lock fails.
int jx_dsp_surface_lock(OS_SURFACE* surface, OS_SURFACE_DESC* desc);
void jx_dsp_surface_unlock(OS_SURFACE* surface);
int jx_dsp_surface_restore();
// Resizes the virtual screen by (dw, dh); the rectangle (may be null) gets the
// fullscreen picture position.
void jx_dsp_resize(PCX_BITMAP* screen, int16_t dw, int16_t dh, OS_RECT* rect);

// --- Languages and window menus ----------------------------------------------

struct JX_LANGUAGE {
  char* name;          // item text of the Language submenu ("" when missing)
  char* abbreviation;  // suffix of the game's language files
  char* fullscreen;    // fullscreen item text while windowed ("" when missing)
  char* window;        // that item's text while fullscreen ("" when missing)
  int32_t number;      // menu language id is number | number << 10
  int32_t characters;  // read by the game
};
struct JX_LANGUAGES {
  int32_t count;    // slots, 0..99
  int32_t current;  // current slot
  int32_t multi;    // MultiLanguages
  JX_LANGUAGE** slots;  // count entries, null for an empty slot
};
enum { JX_LANG_MAX_SLOTS = 99 };

JX_LANGUAGES* jx_dsp_language_list_load(const char* file);  // null: no list
int jx_dsp_language_select(JX_LANGUAGES* list, int32_t number);
void jx_dsp_language_save(JX_LANGUAGES* list);
int jx_dsp_language_list_free(JX_LANGUAGES* list);

// Command ids of the Display menu and the run-time submenus.
enum {
  JX_CMD_LOWRES = 50001,
  JX_CMD_HIGHRES = 50002,
  JX_CMD_FULLSCREEN = 50003,
  JX_CMD_HIGH_COLORS = 50004,
  JX_CMD_DEFAULT_SIZE = 50005,
  JX_CMD_CURRENT_SIZE = 50006,
  JX_CMD_RESOLUTION = 50100,
  JX_CMD_MODE = 50201,
  JX_CMD_LANGUAGE = 50300,
  JX_CMD_PLACEHOLDER = 59999,
};
void jx_dsp_menu_load(JX_DISPLAY_CONFIG* config);
int jx_dsp_enum_menu_language_callback(const char* name, uint16_t language, intptr_t wanted);
void jx_dsp_language_menu_build();
void jx_dsp_resolution_menu_build();
void jx_dsp_display_menu_update();
void jx_dsp_menu_redraw();
OS_LRESULT jx_dsp_window_proc(OS_WINDOW* window, uint32_t message, OS_WPARAM wparam, OS_LPARAM lparam);
