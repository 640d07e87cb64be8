// jx_dsp_splash: the splash screen shown while a game loads, and snapshots.
//
// jx_splashon shows the picture named by a splash section of an INI file
// (Bitmap, optional Text at PosX, PosY in ColorR, ColorG, ColorB) in a
// borderless window of its own, centred on the screen; while it is up, message
// boxes are owned by it. The picture must be 8-bit with a palette (a 4-bit one
// is widened to 8 bits); any other picture is refused. jx_splashoff removes it
// and shows the main window. Failures return 0 with nothing shown and no
// message. jx_dsp_snapshot writes the virtual screen to the first free
// Snap%04d.pcx (8-bit screen under DirectDraw) or Snap%04d.tga, never over an
// existing file. Main thread only.
#pragma once
#include <cstdint>

#include "os/os_window.h"
#include "platform/types/jx_types.h"

struct JX_DISPLAY_CONFIG;

int jx_splashon(const char* ini_file, const char* section, JX_DISPLAY_CONFIG* config);
void jx_splashoff();
void jx_splash_paint(OS_WINDOW* window);
OS_LRESULT jx_splash_window_proc(OS_WINDOW* window, uint32_t message, OS_WPARAM wparam, OS_LPARAM lparam);
// The splash window and picture while shown (the fullscreen refresh draws it); else null.
OS_WINDOW* jx_splash_window();
const PCX_BITMAP* jx_splash_bitmap();

// 1 when a file was written, else 0 (after a box for the two refusals).
int jx_dsp_snapshot();
