// Private parts of the input devices: the SDL side, for the window services
// that pump the events and for the os tests.
#pragma once
#include <SDL.h>

// Turns one SDL event into the layer's event and feeds it; 1 when it was input.
int os_input_sdl_event(const SDL_Event* event);
// Set-1 scan code of an SDL scancode (0 when it has none), and back.
int os_input_scan_from_sdl(int sdl_scancode);
int os_input_sdl_from_scan(int scan);
// While on, keys that go down belong to something else (an open window
// menu): the keyboard reads them as up until they are let go.
void os_input_keys_elsewhere(int on);
