// os_surface: display modes and drawing surfaces of the 2D screen path.
//
// Display modes are a synthetic list: 320x200, 320x240, 640x480, 800x600,
// 1024x768 and the desktop size, each at 8, 16 (5-6-5), 24 and 32 bits. Setting
// a mode changes no window: the window services keep the geometry (a fullscreen
// window is sized to cover the screen by its owner). A fullscreen primary is
// shown scaled onto the whole window with its aspect kept; a windowed primary
// shows its top-left client-sized part 1:1.
//
// Surfaces belong to their creator (os_surface_release); a flip primary owns its
// one back buffer. Pixels: 8 bits a palette index (the primary's 256-entry
// palette is applied when presenting), 16 bits a word by the masks, 24 bits the
// bytes blue, green, red, 32 bits blue, green, red, unused. Whatever reaches a
// primary (blit, flip, unlock, fill) is presented at once; the presented frame is
// kept for tests as 0xRRGGBB words (os_test.h has the test hooks).
//
// Results are the DirectDraw-style codes below; a lost surface answers
// OS_DDERR_SURFACELOST until restored (its pixels are then zero).
#pragma once
#include <cstdint>

#include "os/os_window.h"

struct OS_SURFACE;

enum {
  OS_DD_OK = 0,
  OS_DDERR_GENERIC = -1,
  OS_DDERR_SURFACELOST = -2,
  OS_DDERR_WASSTILLDRAWING = -3,
  OS_DDERR_INVALIDPARAMS = -4,
  OS_DDERR_OUTOFMEMORY = -5,
};

struct OS_DISPLAY_MODE {
  int32_t width, height, bits, refresh;
  uint32_t red_mask, green_mask, blue_mask;
  int32_t flags;  // 1 Mode X, 2 Standard VGA (the synthetic list has neither)
};

// Calls `fn` for every mode until it returns 0. Returns OS_DD_OK.
typedef int (*OS_MODE_CALLBACK)(const OS_DISPLAY_MODE* mode, void* user);
int os_display_enum_modes(OS_MODE_CALLBACK fn, void* user);
// The desktop's mode (size of the display, 32 bits unless a test says otherwise).
int os_display_desktop_mode(OS_DISPLAY_MODE* mode);
// Makes a mode of the list current on `window` (may be null), fullscreen or not.
int os_display_set_mode(OS_WINDOW* window, int width, int height, int bits, int fullscreen);
// The display-settings change of the OpenGL path (width and height only).
enum {
  OS_DISP_CHANGE_SUCCESSFUL = 0,
  OS_DISP_CHANGE_RESTART = 1,
  OS_DISP_CHANGE_FAILED = -1,
  OS_DISP_CHANGE_BADMODE = -2,
  OS_DISP_CHANGE_NOTUPDATED = -3,
  OS_DISP_CHANGE_BADFLAGS = -4,
  OS_DISP_CHANGE_BADPARAM = -5,
};
int os_display_change_settings(OS_WINDOW* window, int width, int height, int fullscreen);
// The mode made current last (zero before any).
OS_DISPLAY_MODE os_display_current_mode();
int os_display_fullscreen();

enum { OS_SURFACE_PRIMARY = 1, OS_SURFACE_FLIP = 2, OS_SURFACE_OFFSCREEN = 4 };
// A surface of the current mode's depth; a primary takes the mode's size (width
// and height are then ignored) and shows on `window`. Null on failure.
OS_SURFACE* os_surface_create(OS_WINDOW* window, int flags, int width, int height);
void os_surface_release(OS_SURFACE* s);
OS_SURFACE* os_surface_back(OS_SURFACE* primary);  // the flip chain's back buffer

struct OS_SURFACE_DESC {
  int32_t width, height, bits;
  int32_t pitch;  // bytes per row
  uint8_t* pixels;
  uint32_t red_mask, green_mask, blue_mask;
};
int os_surface_describe(OS_SURFACE* s, OS_SURFACE_DESC* desc);
// Lock the whole surface; the description gets pitch and pointer.
int os_surface_lock(OS_SURFACE* s, OS_SURFACE_DESC* desc);
int os_surface_unlock(OS_SURFACE* s);

// Copies src's rectangle (null: whole) to dst's (null: whole) of the same depth,
// clipped to both surfaces; sizes must match.
int os_surface_blit(OS_SURFACE* dst, const OS_RECT* dst_rect, OS_SURFACE* src, const OS_RECT* src_rect);
// Fills a rectangle (null: whole) with a pixel value.
int os_surface_fill(OS_SURFACE* dst, const OS_RECT* rect, uint32_t value);
// Swaps the primary with its back buffer and presents.
int os_surface_flip(OS_SURFACE* primary);
int os_surface_is_lost(OS_SURFACE* s);
int os_surface_restore(OS_SURFACE* s);
// The 256-entry palette of an 8-bit primary (red, green, blue each entry).
int os_surface_set_palette(OS_SURFACE* primary, int first, int count, const uint8_t (*rgb)[3]);
int os_surface_get_palette(OS_SURFACE* primary, uint8_t (*rgb)[3]);
// The size of the window's client area the primary shows into.
void os_surface_client_size(OS_SURFACE* primary, int* width, int* height);

// Shows the primary presented last on this window again (the menu overlay
// changed while the game draws nothing).
void os_surface_present_again(OS_WINDOW* window);
