// The display module's private state and the hooks between its sources.
//
// One display per process: g_dsp holds everything the window, mode, format,
// menu, message-box and resize sources share. Main thread only; the timer
// callback reads only the game's own flags, which are written through
// jx_dsp_store_flag.
//
// The start-up and the window calls reach the mode set, the screen formats and
// the menus through JX_DSP_HOOKS, so tests can put doubles in their place: the
// display's start installs the real routines (jx_dsp_video_install) into every
// member still empty.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/dsp/jx_dsp.h"

struct JX_LIST;
struct OS_SURFACE;
struct OS_CLIPPER;
struct OS_PALETTE;

struct JX_DSP_STATE {
  JX_DISPLAY_CONFIG* config;
  JX_DISPLAY_START* start;  // null again after jx_dsp_deinit: the caller's record may go
  int32_t kept_debug;       // the start record's debug flag, for the boxes after jx_dsp_deinit
  JX_RESOLUTION* resolutions;
  int32_t error_module;  // index with the error module, -1 none

  OS_WINDOW* window;
  OS_WINDOW* box_owner;
  OS_MENU* remembered_menu;

  PCX_BITMAP screen;  // the virtual screen: width/height design, line_* current
  JX_PALETTE* current_palette;  // starts on the screen palette (platform/screen/jx_screen.h)
  int32_t virtual_depth;  // 8 until jx_dsp_start
  int32_t bytes_per_pixel;

  JX_VIDEO_MODE* modes;
  int32_t mode_capacity;
  int16_t mode_count, windowed_mode, current_mode, fullscreen_mode, desktop_mode;
  int32_t wanted_width, wanted_height;  // [Display] Resolution
  int16_t wanted_depth;                 // 0 none

  OS_RECT window_rect;         // outer, screen coordinates
  OS_RECT client_rect;         // client coordinates
  OS_RECT client_screen_rect;  // client area in screen coordinates
  OS_RECT full_rect;           // [Display] FullPosition

  int32_t started, ready, surfaces_ready, fullscreen, high_colors, opengl_active, hardware_gl, minimized;
  int32_t palette_changed, on_size_guard, redraw_pending, active;
  int32_t lowres_pos, highres_pos;  // resolution-list positions found by the menu build

  // The objects of the current mode (the screen formats keep them).
  OS_SURFACE* primary;
  OS_SURFACE* back;
  OS_CLIPPER* clipper;
  OS_PALETTE* os_palette;

  uint8_t* scale_line;
  int32_t scale_line_size;

  JX_LIST* rects;
  JX_LIST* points;

  JX_DSP_CALLBACK resize_callback;
  JX_DSP_CALLBACK language_callback;
  uint32_t timer_period;
  int32_t force_hardware_gl;
};
extern JX_DSP_STATE g_dsp;

// Routines of the mode, format and menu sources and of the input module.
// jx_dsp_hooks_set copies the non-null members over the current ones,
// jx_dsp_hooks_fill only into the members still empty; jx_dsp_hooks_reset
// empties them all.
struct JX_DSP_HOOKS {
  int (*directdraw_init)();       // the probe: mode table, desktop and starting modes
  void (*directdraw_release)();   // releases the mode's objects, clears the ready flags
  int (*mode_set)();              // makes g_dsp.current_mode real
  int (*mode_find)(int32_t width, int32_t height, int16_t depth);  // index or -1
  void (*mode_menu_check)(int32_t index);
  int (*fullscreen_toggle)();     // 1 when now windowed
  // Resizes the virtual screen by (dw, dh); with update_full the fullscreen
  // picture rectangle follows. Calls the resize lists and the resize callback.
  int (*screen_resize)(int32_t dw, int32_t dh, int32_t update_full);
  int (*present)();
  int (*refresh)();
  void (*draw_bitmap)(PCX_BITMAP* bitmap);        // onto the back surface, no centring
  void (*select_copy_routines)(int32_t depth);    // the blitters of the virtual depth
  void (*menu_load)();            // the window menu of the current language
  void (*language_write)();       // [Application] Language
  void (*input_acquire)(int32_t on);
  const char* (*gl_renderer)();   // GL_RENDERER while OpenGL is active
};
void jx_dsp_hooks_set(const JX_DSP_HOOKS* hooks);
void jx_dsp_hooks_fill(const JX_DSP_HOOKS* hooks);
void jx_dsp_hooks_reset();
extern JX_DSP_HOOKS g_dsp_hooks;

// Shared steps of the window sources.
int jx_dsp_buffers_init();
void jx_dsp_buffers_free();
void jx_dsp_ini_read();
void jx_dsp_ini_write();
void jx_dsp_ini_set_fullscreen();
int jx_dsp_window_create();
void jx_dsp_shutdown();
// Reads the window, client and client-in-screen rectangles back from the window.
void jx_dsp_read_rects();
// Writes one of the game's flags. The timer thread reads the active and
// display-ready flags, so every write is atomic (the game reads them the same way).
inline void jx_dsp_store_flag(int32_t* flag, int32_t value) {
  if (flag) std::atomic_ref<int32_t>(*flag).store(value);
}
// Writes the active flags (module and game).
void jx_dsp_write_active(int active);
// Installs the message box's view of the display (at window start-up).
void jx_dsp_box_env_install();
// Resize lists: made by the window start-up, freed with their entries at shutdown.
int jx_dsp_resize_lists_create();
void jx_dsp_resize_lists_free();
