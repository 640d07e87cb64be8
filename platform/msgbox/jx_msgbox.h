// jx_msgbox: the message box of the whole system and its log, Warning.txt.
//
// It sits below every module that reports through it; what it needs of the
// display and of the memory manager they hand it (the environment below, the
// file/line switch), so its names keep the display's prefix.
//
// jx_dsp_message_box appends "%s: %s\r\n" (caption or "Error", text) to
// Warning.txt in the working folder when OpenGL runs on a hardware renderer or
// the display-start record asks for a log; under a hardware renderer it shows
// no box and returns 1. Otherwise it shows a system-modal box (leaving
// fullscreen and releasing the input devices while it is up) and returns the
// button pressed.
#pragma once
#include <cstdint>

int jx_dsp_message_box(const char* text, const char* caption, uint32_t type);
// Prefixes "File %s, line %ld\n" once the memory manager runs.
int jx_dsp_message_box_fl(const char* file, int32_t line, const char* text, const char* caption, uint32_t type);
// The memory manager turns the prefix on at its init and off at its deinit;
// turning it off also frees the file/line buffer (the module's, on the standard heap).
void jx_msgbox_set_file_line(int on);

// What the box needs of the display and input modules at the moment it is
// called. Before the display starts every member is null and the box is a
// plain system-modal box owned by no window; the display installs its answers
// at window start-up (and jx_dsp_force_hardware_gl installs them too).
struct OS_WINDOW;
struct JX_DSP_BOX_ENV {
  int (*gl_hardware)();           // 1 while OpenGL runs on a hardware renderer
  int (*debug_log)();             // 1 when the display-start record's debug field is set
  int (*fullscreen_surfaces)();   // 1 when fullscreen with its surfaces
  void (*fullscreen_toggle)();    // leave or re-enter fullscreen
  int (*window_active)();         // 1 when the window is active
  void (*set_active)(int active); // the module's and the game's active flags
  void (*input_acquire)(int on);  // release (0) or acquire (1) keyboard and mouse
  OS_WINDOW* (*owner)();          // the splash window while shown, else the main window
};
// Installs the display's answers (copied); null restores the empty environment.
void jx_dsp_box_env_set(const JX_DSP_BOX_ENV* env);
