#include <SDL.h>

#include "os/os_window.h"

// Windows arrive with the window services; until then no window has a handle.
SDL_Window* os_window_sdl_handle(OS_WINDOW*) { return nullptr; }
