// Private parts of the window services shared by their sources.
#pragma once
#include <SDL.h>

#include <cstdint>

// One key: its SDL scancode, virtual-key code, set-1 scan code and extended flag.
struct OS_KEY_ROW {
  SDL_Scancode sdl;
  uint8_t vk;
  uint8_t scan;
  uint8_t extended;
};
// The row of an SDL scancode; null for keys the games have no code for.
const OS_KEY_ROW* os_key_row(SDL_Scancode sc);

struct OS_WINDOW;
// The SDL window showing a window's client area, and above it the window's
// menu bar (null for none).
SDL_Window* os_window_sdl_handle(OS_WINDOW* window);
// Rows of the SDL window above the client area: the menu bar's height while
// the window has a menu and the display is not fullscreen, else 0.
int os_window_top_rows(OS_WINDOW* window);
// Sizes and places the SDL window again (after going fullscreen or back).
void os_window_refit(OS_WINDOW* window);
OS_WINDOW* os_window_from_sdl_id(uint32_t sdl_window_id);

// Answers the raise requests of later instances (called by the message pump).
void os_instance_poll();
// Releases the instance key when this process holds exactly that key.
void os_instance_release_key(const char* key);

// Makes the window's SDL window again with the OpenGL attributes now set
// (the pixel format of an SDL window is chosen when it is made): same title,
// place, size and visibility. 1; 0 when refused, the old window then kept.
int os_window_remake_sdl(OS_WINDOW* window);
