// os_canvas: a window's own picture, for windows that show one still image
// (the splash screen) instead of the display's surfaces.
//
// A canvas is an RGB picture of a fixed size kept by the layer for one window:
// the caller draws 8-bit pictures with their palette and lines of text into it
// and presents it on the window's client area (1:1 from the top left). Text
// is the layer's own (DejaVu Sans, antialiased, or the built-in 5 x 7 font
// when that is not installed) at the window's text size, on a transparent
// background. Pixels are 0xRRGGBB words and can be read back (the presented
// picture, for tests and snapshots of the window).
// The window's owner releases its canvas before destroying it. Main thread only.
#pragma once
#include <cstdint>
#include <vector>

struct OS_WINDOW;

// Makes (or remakes) the window's canvas, black. 1/0 (bad size).
int os_canvas_create(OS_WINDOW* window, int32_t width, int32_t height);
void os_canvas_release(OS_WINDOW* window);
int os_canvas_exists(OS_WINDOW* window);

// Draws `width` x `height` palette indexes (rows `pitch` bytes apart) at x, y,
// clipped to the canvas. 1/0 (no canvas).
int os_canvas_draw_indexed(OS_WINDOW* window, int32_t x, int32_t y, const uint8_t* pixels, int32_t width,
                           int32_t height, int32_t pitch, const uint8_t (*palette)[3]);
// Draws one line of text with its top left at x, y in colour 0xRRGGBB.
int os_canvas_draw_text(OS_WINDOW* window, int32_t x, int32_t y, const char* text, uint32_t rgb);
// Width in pixels of a line of text on the window, and the height of a line.
int32_t os_canvas_text_width(OS_WINDOW* window, const char* text);
int32_t os_canvas_text_height(OS_WINDOW* window);

// Shows the canvas on the window (when it has a display window). 1/0.
int os_canvas_present(OS_WINDOW* window);
// The canvas pixels and size; null when the window has none.
const std::vector<uint32_t>* os_canvas_pixels(OS_WINDOW* window, int32_t* width, int32_t* height);
