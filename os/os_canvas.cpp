/*
 * Keeps one pixel buffer per window in a map keyed by the window's address, draws into it in
 * memory, and touches the screen only on present. Create must come first: drawing, presenting and
 * reading back give 0 or null for a window with no entry, while the text measures need none.
 */
#include "os/os_canvas.h"

#include <SDL.h>

#include <map>

#include "os/os_text_local.h"
#include "os/os_window_local.h"
#include "os/os_window.h"

// The display window of a layer window (the window services).
SDL_Window* os_window_sdl_handle(OS_WINDOW* window);

namespace {

struct Canvas {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

std::map<OS_WINDOW*, Canvas>& canvases() {
  static std::map<OS_WINDOW*, Canvas> m;
  return m;
}

// Map nodes don't move, so the pointer survives canvases being added for other windows, but not
// the release of this one.
Canvas* find(OS_WINDOW* w) {
  auto it = canvases().find(w);
  return it == canvases().end() ? nullptr : &it->second;
}

}  // namespace

int os_canvas_create(OS_WINDOW* window, int32_t width, int32_t height) {
  // The product is taken in 64 bits because 65536 x 65536 would not fit in 32. A refused size
  // leaves an earlier canvas as it was.
  if (!window || width <= 0 || height <= 0 || int64_t(width) * height > (int64_t(1) << 28)) return 0;
  Canvas& c = canvases()[window];
  c.width = width;
  c.height = height;
  c.pixels.assign(size_t(width) * size_t(height), 0);
  return 1;
}

void os_canvas_release(OS_WINDOW* window) { canvases().erase(window); }

int os_canvas_exists(OS_WINDOW* window) { return find(window) != nullptr; }

int os_canvas_draw_indexed(OS_WINDOW* window, int32_t x, int32_t y, const uint8_t* pixels, int32_t width,
                           int32_t height, int32_t pitch, const uint8_t (*palette)[3]) {
  Canvas* c = find(window);
  // A zero width or height passes and draws nothing, yet returns 1.
  if (!c || !pixels || !palette || width < 0 || height < 0 || pitch < width) return 0;
  for (int32_t r = 0; r < height; ++r) {
    int32_t cy = y + r;
    if (cy < 0 || cy >= c->height) continue;
    const uint8_t* row = pixels + int64_t(r) * pitch;
    for (int32_t i = 0; i < width; ++i) {
      int32_t cx = x + i;
      if (cx < 0 || cx >= c->width) continue;
      // The palette must cover every index drawn inside the canvas; an entry {1, 2, 3} becomes
      // 0x010203.
      const uint8_t* e = palette[row[i]];
      c->pixels[size_t(cy) * size_t(c->width) + size_t(cx)] = uint32_t(e[0]) << 16 | uint32_t(e[1]) << 8 | e[2];
    }
  }
  return 1;
}

int os_canvas_draw_text(OS_WINDOW* window, int32_t x, int32_t y, const char* text, uint32_t rgb) {
  Canvas* c = find(window);
  if (!c || !text) return 0;
  os_text_draw(c->pixels.data(), c->width, c->height, x, y, os_text_size(window), text, rgb & 0xFFFFFF);
  return 1;
}

int32_t os_canvas_text_width(OS_WINDOW* window, const char* text) {
  return text ? os_text_width(os_text_size(window), text) : 0;
}

int32_t os_canvas_text_height(OS_WINDOW* window) { return os_text_height(os_text_size(window)); }

int os_canvas_present(OS_WINDOW* window) {
  Canvas* c = find(window);
  if (!c) return 0;
  SDL_Window* win = os_window_sdl_handle(window);
  if (!win) return 1;  // nothing on screen to show it on (headless)
  SDL_Surface* ws = SDL_GetWindowSurface(win);
  if (!ws) return 0;
  // The surface borrows the canvas pixels without copying, so it is freed before returning; the
  // row pitch is in bytes, four per pixel.
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(c->pixels.data(), c->width, c->height, 32, c->width * 4,
                                                        SDL_PIXELFORMAT_RGB888);
  if (!src) return 0;
  SDL_Rect to{0, os_window_top_rows(window), c->width, c->height};  // below a menu bar
  SDL_BlitSurface(src, nullptr, ws, &to);
  SDL_FreeSurface(src);
  SDL_UpdateWindowSurface(win);
  return 1;
}

// The result is the live buffer, not a copy: later drawing shows in it, and release ends it.
const std::vector<uint32_t>* os_canvas_pixels(OS_WINDOW* window, int32_t* width, int32_t* height) {
  Canvas* c = find(window);
  if (!c) return nullptr;
  if (width) *width = c->width;
  if (height) *height = c->height;
  return &c->pixels;
}
