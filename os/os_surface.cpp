/*
 * Keeps surfaces as pixel arrays in memory and shows the primary one in an SDL window. Setting a
 * mode fills the shared state `g`, from which later surfaces take their depth and a primary also
 * its size. Drawing goes through lock and unlock, blit, fill or flip; when the target is the
 * primary, present() converts it to 32-bit pixels in g.frame, has the menu drawn and copies the
 * frame to the window. `g` also holds the failures and the desktop size that tests ask for, so no
 * locking protects it against use from several threads.
 */
#include "os/os_surface.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "os/os_menu.h"
#include "os/os_test.h"
#include "os/os_window_local.h"

// The pixels are `height` rows of `pitch` bytes, top row first. A primary owns its back buffer and
// deletes it; the window is only referred to.
struct OS_SURFACE {
  OS_WINDOW* window = nullptr;
  int flags = 0;
  int width = 0, height = 0, bits = 0, pitch = 0;
  std::vector<uint8_t> pixels;
  uint8_t palette[256][3] = {};
  bool lost = false;
  bool locked = false;
  OS_SURFACE* back = nullptr;  // flip chain
  OS_SURFACE* front = nullptr;  // set on a back buffer
};

namespace {

// One display for the whole process. A zeroed `current` means that no mode has been set, and code
// that needs a depth then takes 32.
struct Display {
  OS_DISPLAY_MODE current{};
  int fullscreen = 0;
  int desk_w = 0, desk_h = 0, desk_bits = 0;  // test desktop
  int fail_w = 0, fail_h = 0, fail_bits = 0, fail_result = 0;
  int fail_error = 0, fail_count = 0;
  std::vector<uint32_t> frame;
  int frame_w = 0, frame_h = 0;
  OS_SURFACE* last = nullptr;  // the primary presented last
} g;

// 8-bit modes use a palette, so their masks stay 0; 16-bit pixels are split 5-6-5.
void masks_for(int bits, OS_DISPLAY_MODE* m) {
  m->red_mask = m->green_mask = m->blue_mask = 0;
  if (bits == 16) {
    m->red_mask = 0xF800, m->green_mask = 0x07E0, m->blue_mask = 0x001F;
  } else if (bits == 24 || bits == 32) {
    m->red_mask = 0xFF0000, m->green_mask = 0xFF00, m->blue_mask = 0xFF;
  }
}

// Each dimension falls back on its own, to 1024 or 768, when the reported size is not positive.
void real_desktop(int* w, int* h) {
  int32_t sw = 0, sh = 0;
  os_get_screen_size(&sw, &sh);
  *w = sw > 0 ? sw : 1024, *h = sh > 0 ? sh : 768;
}

bool mode_listed(int w, int h, int bits) {
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  static const int sizes[][2] = {{320, 200}, {320, 240}, {640, 480}, {800, 600}, {1024, 768}};
  for (auto& s : sizes)
    if (s[0] == w && s[1] == h) return true;
  // The desktop's own size is accepted too, at any of the four depths, even when it is not in the
  // table.
  OS_DISPLAY_MODE d;
  os_display_desktop_mode(&d);
  return d.width == w && d.height == h;
}

// Gives the result a test has asked for on this mode, or 0 to go on. A stored depth of 0 matches
// any depth.
int forced(int w, int h, int bits) {
  if (g.fail_result && g.fail_w == w && g.fail_h == h && (g.fail_bits == 0 || g.fail_bits == bits)) return g.fail_result;
  return 0;
}

// Uses up one of the failures a test has armed. Lock and blit ask for it; fill and flip do not.
int take_fail() {
  if (g.fail_count <= 0) return 0;
  --g.fail_count;
  return g.fail_error;
}

int bytes_of(int bits) { return (bits + 7) / 8; }

// Pixels [x0, x0 + n) of row y as 0xRRGGBB words; `step` is the source
// column step in 16.16 fixed point (1.0 when not scaling).
void row_rgb(const OS_SURFACE* s, int y, uint32_t* out, int n, uint32_t step) {
  const uint8_t* row = s->pixels.data() + size_t(y) * size_t(s->pitch);
  uint32_t fx = 0;
  switch (s->bits) {
    case 8: {
      // The palette is packed into words once for the row, so each pixel costs a single lookup.
      uint32_t pal[256];
      for (int i = 0; i < 256; ++i)
        pal[i] = uint32_t(s->palette[i][0]) << 16 | uint32_t(s->palette[i][1]) << 8 | s->palette[i][2];
      for (int x = 0; x < n; ++x, fx += step) out[x] = pal[row[fx >> 16]];
      break;
    }
    case 16:
      for (int x = 0; x < n; ++x, fx += step) {
        const uint8_t* p = row + (fx >> 16) * 2;
        const uint32_t v = uint32_t(p[0] | p[1] << 8);
        // The local `g` is the green part and hides the global display state inside this loop.
        const uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
        // Repeats the top bits in the low ones so that full intensity stays full: 31 becomes 248 |
        // 7 = 255, where a plain shift would stop at 248.
        out[x] = (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
      }
      break;
    default: {
      const int bpp = s->bits / 8;
      for (int x = 0; x < n; ++x, fx += step) {
        const uint8_t* p = row + (fx >> 16) * uint32_t(bpp);
        out[x] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
      }
      break;
    }
  }
}

// Puts a primary on its window's client area, below the window's menu bar:
// fullscreen scaled with aspect kept, windowed 1:1 its client-sized top-left part.
void present(OS_SURFACE* s) {
  // A back buffer stands for its primary, which is the one shown.
  if (s->front) s = s->front;
  if (!(s->flags & OS_SURFACE_PRIMARY) || s->lost) return;
  // Remembered before the window is looked at, so os_surface_present_again() can show the picture
  // later even if this call cannot.
  g.last = s;
  SDL_Window* win = s->window ? os_window_sdl_handle(s->window) : nullptr;
  const int top = s->window ? os_window_top_rows(s->window) : 0;
  // Without a window the frame takes the surface's own size, so it can still be composed and read
  // by tests.
  int ww = s->width, wh = s->height + top;
  if (win) SDL_GetWindowSize(win, &ww, &wh);
  const int ch = wh - top;  // the client area's rows
  if (ww <= 0 || ch <= 0) return;
  // Starts from black, which is what remains around a picture that does not fill the area.
  g.frame.assign(size_t(ww) * size_t(wh), 0);
  g.frame_w = ww, g.frame_h = wh;
  uint32_t* const client = &g.frame[size_t(top) * size_t(ww)];
  if (g.fullscreen) {
    // Largest size of the surface's aspect that fits, centred.
    int64_t dw = ww, dh = int64_t(ww) * s->height / std::max(1, s->width);
    // Full width is tried first. With no bar rows, 640x480 on 1920x1080 would be 1440 rows high,
    // so the height becomes 1080 and the width 1080 * 640 / 480 = 1440, leaving 240 columns on
    // either side.
    if (dh > ch) dh = ch, dw = int64_t(ch) * s->width / std::max(1, s->height);
    const int64_t ox = (ww - dw) / 2, oy = (ch - dh) / 2;
    // Rounded down, so that the last of the dw columns still falls inside the source row.
    const uint32_t step = uint32_t((int64_t(s->width) << 16) / std::max<int64_t>(1, dw));
    for (int64_t y = 0; y < dh; ++y)
      row_rgb(s, int(y * s->height / dh), &client[size_t((oy + y) * ww + ox)], int(dw), step);
  } else {
    const int w = std::min(ww, s->width), h = std::min(ch, s->height);
    for (int y = 0; y < h; ++y) row_rgb(s, y, &client[size_t(y) * size_t(ww)], w, 1u << 16);
  }
  // Comes after the picture and before the hidden check, so the stored frame is complete even when
  // nothing reaches the screen.
  os_menu_draw_frame(s->window, g.frame, ww, wh);
  // A hidden window shows nothing: the frame is kept for when it is shown
  // (start-up draws under the splash before the window appears).
  if (!win || (SDL_GetWindowFlags(win) & SDL_WINDOW_HIDDEN)) return;
  // Asked for on each present, because SDL makes the old window surface invalid when the window is
  // resized.
  SDL_Surface* ws = SDL_GetWindowSurface(win);
  if (!ws) return;
  // This surface only wraps g.frame without copying it, so freeing it leaves the pixels alone. The
  // blit converts them to the window's own format.
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(g.frame.data(), ww, wh, 32, ww * 4, SDL_PIXELFORMAT_RGB888);
  if (src) {
    SDL_BlitSurface(src, nullptr, ws, nullptr);
    SDL_FreeSurface(src);
    SDL_UpdateWindowSurface(win);
  }
}

// Cuts a rectangle to the surface, a null one meaning all of it. Returns false when nothing is
// left; *out is written even then, but is not a usable rectangle.
bool clip(const OS_SURFACE* s, const OS_RECT* in, OS_RECT* out) {
  OS_RECT r = in ? *in : OS_RECT{0, 0, s->width, s->height};
  r.left = std::max(r.left, 0), r.top = std::max(r.top, 0);
  r.right = std::min(r.right, s->width), r.bottom = std::min(r.bottom, s->height);
  *out = r;
  return r.right > r.left && r.bottom > r.top;
}

}  // namespace

int os_display_enum_modes(OS_MODE_CALLBACK fn, void* user) {
  static const int sizes[][2] = {{320, 200}, {320, 240}, {640, 480}, {800, 600}, {1024, 768}};
  OS_DISPLAY_MODE desk;
  os_display_desktop_mode(&desk);
  bool desk_listed = false;
  for (auto& s : sizes) desk_listed |= s[0] == desk.width && s[1] == desk.height;
  for (int i = 0; i < 6; ++i) {
    int w = i < 5 ? sizes[i][0] : desk.width, h = i < 5 ? sizes[i][1] : desk.height;
    // The sixth round is the desktop's size, skipped when the table already has it: a 1024x768
    // desktop gives 5 * 4 = 20 modes, a 1920x1080 one 24.
    if (i == 5 && desk_listed) break;
    for (int bits : {8, 16, 24, 32}) {
      OS_DISPLAY_MODE m{w, h, bits, 60, 0, 0, 0, 0};
      masks_for(bits, &m);
      // A callback that returns 0 ends the listing early, which still counts as success.
      if (!fn(&m, user)) return OS_DD_OK;
    }
  }
  return OS_DD_OK;
}

int os_display_desktop_mode(OS_DISPLAY_MODE* mode) {
  OS_DISPLAY_MODE m{0, 0, 32, 60, 0, 0, 0, 0};
  // A desktop set by a test replaces the real one, along with its depth.
  if (g.desk_w > 0) {
    m.width = g.desk_w, m.height = g.desk_h, m.bits = g.desk_bits;
  } else {
    real_desktop(&m.width, &m.height);
  }
  masks_for(m.bits, &m);
  *mode = m;
  return OS_DD_OK;
}

// Nothing in `g` changes until the mode has passed both checks, so a refused mode leaves the
// current one in force. Existing surfaces keep their size and depth; a primary has to be created
// again to take on the new mode.
int os_display_set_mode(OS_WINDOW* window, int width, int height, int bits, int fullscreen) {
  if (!mode_listed(width, height, bits)) return OS_DDERR_INVALIDPARAMS;
  if (int r = forced(width, height, bits)) return r;
  g.current = OS_DISPLAY_MODE{width, height, bits, 60, 0, 0, 0, 0};
  masks_for(bits, &g.current);
  // Read before the flag is overwritten, so the window is refitted only when fullscreen really
  // changes.
  const bool was = g.fullscreen != 0;
  g.fullscreen = fullscreen != 0;
  // The window's geometry stays with the window services (the display sizes it
  // to the mode); presenting scales the picture onto whatever it covers. Only
  // the bar's own rows come and go with fullscreen.
  if (window && was != (g.fullscreen != 0)) os_window_refit(window);
  return OS_DD_OK;
}

int os_display_change_settings(OS_WINDOW* window, int width, int height, int fullscreen) {
  // No depth is given here, so a forced failure applies only if it was set for any depth. It is
  // also checked before the size, the reverse of os_display_set_mode().
  if (int r = forced(width, height, 0)) return r;
  bool known = false;
  for (int bits : {8, 16, 24, 32}) known |= mode_listed(width, height, bits);
  if (!known) return OS_DISP_CHANGE_BADMODE;
  // Only the size changes: the depth in use is kept, or 32 if no mode was set.
  const int bits = g.current.bits ? g.current.bits : 32;
  g.current = OS_DISPLAY_MODE{width, height, bits, 60, 0, 0, 0, 0};
  masks_for(bits, &g.current);
  const bool was = g.fullscreen != 0;
  g.fullscreen = fullscreen != 0;
  if (window && was != (g.fullscreen != 0)) os_window_refit(window);
  return OS_DISP_CHANGE_SUCCESSFUL;
}

OS_DISPLAY_MODE os_display_current_mode() { return g.current; }
int os_display_fullscreen() { return g.fullscreen; }

static OS_SURFACE* make(OS_WINDOW* window, int flags, int width, int height, int bits) {
  // The upper limit keeps the pitch and the 16.16 column positions in row_rgb() well within 32
  // bits.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return nullptr;
  OS_SURFACE* s = new OS_SURFACE;
  s->window = window, s->flags = flags, s->width = width, s->height = height, s->bits = bits;
  // Rows are padded to a multiple of 4 bytes: 321 pixels of 24 bits take 963 bytes and get a pitch
  // of 964. Code that walks the rows must use the pitch, not the width.
  s->pitch = (width * bytes_of(bits) + 3) & ~3;
  s->pixels.assign(size_t(s->pitch) * size_t(height), 0);
  return s;
}

OS_SURFACE* os_surface_create(OS_WINDOW* window, int flags, int width, int height) {
  const int bits = g.current.bits ? g.current.bits : 32;
  // A primary ignores the size passed in and covers the current mode. Before any mode is set that
  // is 0 by 0, and make() returns null.
  if (flags & OS_SURFACE_PRIMARY) width = g.current.width, height = g.current.height;
  OS_SURFACE* s = make(window, flags & (OS_SURFACE_PRIMARY | OS_SURFACE_OFFSCREEN), width, height, bits);
  if (s && (flags & OS_SURFACE_PRIMARY) && (flags & OS_SURFACE_FLIP)) {
    // The back buffer gets no flags, so drawing into it does not reach the screen until the flip.
    // If it cannot be made, the primary is still returned, without a back buffer.
    s->back = make(window, 0, width, height, bits);
    if (s->back) s->back->front = s;
  }
  return s;
}

// Releasing a primary deletes its back buffer too, so a pointer from os_surface_back() ends with
// it. Releasing a back buffer alone unlinks it from the primary, which then can no longer flip.
void os_surface_release(OS_SURFACE* s) {
  if (!s) return;
  // Otherwise os_surface_present_again() would use a deleted surface.
  if (g.last == s) g.last = nullptr;
  if (s->front) s->front->back = nullptr;
  delete s->back;
  delete s;
}

OS_SURFACE* os_surface_back(OS_SURFACE* primary) { return primary ? primary->back : nullptr; }

// Leaves the pixel pointer null, as only a lock hands it out.
int os_surface_describe(OS_SURFACE* s, OS_SURFACE_DESC* d) {
  if (!s || !d) return OS_DDERR_INVALIDPARAMS;
  OS_DISPLAY_MODE m{};
  masks_for(s->bits, &m);
  *d = OS_SURFACE_DESC{s->width, s->height, s->bits, s->pitch, nullptr, m.red_mask, m.green_mask, m.blue_mask};
  return OS_DD_OK;
}

int os_surface_lock(OS_SURFACE* s, OS_SURFACE_DESC* d) {
  if (!s || !d) return OS_DDERR_INVALIDPARAMS;
  // The forced failure is taken before the lost check, so it is used up even on a lost surface.
  if (int e = take_fail()) return e;
  if (s->lost) return OS_DDERR_SURFACELOST;
  os_surface_describe(s, d);
  // Must follow the describe call, which sets this pointer to null.
  d->pixels = s->pixels.data();
  s->locked = true;
  return OS_DD_OK;
}

int os_surface_unlock(OS_SURFACE* s) {
  if (!s) return OS_DDERR_INVALIDPARAMS;
  // An unlock without a lock succeeds but does not present. Locks are not counted, so one unlock
  // ends any number of them.
  const bool was = s->locked;
  s->locked = false;
  if (was && (s->flags & OS_SURFACE_PRIMARY)) present(s);
  return OS_DD_OK;
}

// Copies without scaling or converting: the depths must match, and so must the sizes of the two
// rectangles before clipping.
int os_surface_blit(OS_SURFACE* dst, const OS_RECT* dr, OS_SURFACE* src, const OS_RECT* sr) {
  if (!dst || !src || dst->bits != src->bits) return OS_DDERR_INVALIDPARAMS;
  if (int e = take_fail()) return e;
  if (dst->lost || src->lost) return OS_DDERR_SURFACELOST;
  OS_RECT d, s;
  const OS_RECT dwant = dr ? *dr : OS_RECT{0, 0, dst->width, dst->height};
  const OS_RECT swant = sr ? *sr : OS_RECT{0, 0, src->width, src->height};
  if (dwant.right - dwant.left != swant.right - swant.left || dwant.bottom - dwant.top != swant.bottom - swant.top)
    return OS_DDERR_INVALIDPARAMS;
  // A rectangle wholly outside its surface is a success with nothing to copy.
  if (!clip(dst, &dwant, &d) || !clip(src, &swant, &s)) return OS_DD_OK;
  // The part both rectangles keep after clipping.
  const int sx = s.left - swant.left, sy = s.top - swant.top, dx = d.left - dwant.left, dy = d.top - dwant.top;
  // Both clips are measured from their own rectangle's corner, and the larger offset wins. A
  // 100-wide copy to x = -10 loses 10 columns on the destination side, so ox is 10 and w is 100 -
  // 10 = 90, read from source column 10 and written to column 0.
  const int ox = std::max(sx, dx), oy = std::max(sy, dy);
  const int w = std::min(s.right - swant.left, d.right - dwant.left) - ox;
  const int h = std::min(s.bottom - swant.top, d.bottom - dwant.top) - oy;
  const int bpp = bytes_of(dst->bits);
  for (int y = 0; y < h; ++y) {
    const uint8_t* from = src->pixels.data() + size_t(swant.top + oy + y) * size_t(src->pitch) + size_t(swant.left + ox) * bpp;
    uint8_t* to = dst->pixels.data() + size_t(dwant.top + oy + y) * size_t(dst->pitch) + size_t(dwant.left + ox) * bpp;
    // The width can be zero or less when the two clipped parts do not meet. memmove is used
    // because one surface may be both source and destination, so the two row pieces can overlap.
    if (w > 0) memmove(to, from, size_t(w) * size_t(bpp));
  }
  if (dst->flags & OS_SURFACE_PRIMARY) present(dst);
  return OS_DD_OK;
}

// `value` is a raw pixel in the surface's own format, stored low byte first: 0xF800 at 16 bits
// becomes 0x00, 0xF8, and at 8 bits the low byte is a palette index.
int os_surface_fill(OS_SURFACE* dst, const OS_RECT* rect, uint32_t value) {
  if (!dst) return OS_DDERR_INVALIDPARAMS;
  if (dst->lost) return OS_DDERR_SURFACELOST;
  OS_RECT r;
  if (!clip(dst, rect, &r)) return OS_DD_OK;
  const int bpp = bytes_of(dst->bits);
  for (int y = r.top; y < r.bottom; ++y) {
    uint8_t* p = dst->pixels.data() + size_t(y) * size_t(dst->pitch) + size_t(r.left) * bpp;
    for (int x = r.left; x < r.right; ++x, p += bpp)
      for (int b = 0; b < bpp; ++b) p[b] = uint8_t(value >> (8 * b));
  }
  if (dst->flags & OS_SURFACE_PRIMARY) present(dst);
  return OS_DD_OK;
}

int os_surface_flip(OS_SURFACE* primary) {
  if (!primary || !primary->back) return OS_DDERR_INVALIDPARAMS;
  if (primary->lost || primary->back->lost) return OS_DDERR_SURFACELOST;
  // Swaps the storage instead of copying, so the back buffer then holds the picture shown before.
  // A pixel pointer kept from an earlier lock follows the storage to the other surface.
  std::swap(primary->pixels, primary->back->pixels);
  present(primary);
  return OS_DD_OK;
}

int os_surface_is_lost(OS_SURFACE* s) { return s && s->lost; }

int os_surface_restore(OS_SURFACE* s) {
  if (!s) return OS_DDERR_INVALIDPARAMS;
  // Lost pixels come back as zeros, so the caller has to draw them again. The palette is kept, and
  // a surface that was not lost is left as it is.
  for (OS_SURFACE* p : {s, s->back}) {
    if (p && p->lost) {
      p->lost = false;
      std::fill(p->pixels.begin(), p->pixels.end(), 0);
    }
  }
  return OS_DD_OK;
}

// Replaces a range of entries in the primary and its back buffer, so the two stay equal across
// flips. Nothing is redrawn: the new colours show at the next present.
int os_surface_set_palette(OS_SURFACE* primary, int first, int count, const uint8_t (*rgb)[3]) {
  if (!primary || !rgb || first < 0 || count < 0 || first + count > 256) return OS_DDERR_INVALIDPARAMS;
  memcpy(primary->palette[first], rgb, size_t(count) * 3);
  if (primary->back) memcpy(primary->back->palette[first], rgb, size_t(count) * 3);
  return OS_DD_OK;
}

int os_surface_get_palette(OS_SURFACE* primary, uint8_t (*rgb)[3]) {
  if (!primary || !rgb) return OS_DDERR_INVALIDPARAMS;
  // Copies all 256 entries, so the caller's array must have room for 768 bytes.
  memcpy(rgb, primary->palette, sizeof primary->palette);
  return OS_DD_OK;
}

void os_surface_client_size(OS_SURFACE* primary, int* width, int* height) {
  // Without a window the surface's own size is the answer, and a null primary gives 0 by 0.
  int w = primary ? primary->width : 0, h = primary ? primary->height : 0;
  SDL_Window* win = primary && primary->window ? os_window_sdl_handle(primary->window) : nullptr;
  if (win) {
    SDL_GetWindowSize(win, &w, &h);
    h = std::max(0, h - os_window_top_rows(primary->window));  // the bar is not the client's
  }
  if (width) *width = w;
  if (height) *height = h;
}

void os_surface_present_again(OS_WINDOW* window) {
  // Converts the surface's current pixels anew, but only if the primary shown last belongs to this
  // window.
  if (g.last && window && g.last->window == window) present(g.last);
}

// A width of 0 goes back to the real desktop.
void os_display_test_set_desktop(int width, int height, int bits) {
  g.desk_w = width, g.desk_h = height, g.desk_bits = bits;
}

// Stays in force for each matching request until it is replaced or reset, unlike
// os_surface_test_fail(), which runs out after `count` uses.
void os_display_test_fail_mode(int width, int height, int bits, int result) {
  g.fail_w = width, g.fail_h = height, g.fail_bits = bits, g.fail_result = result;
}

void os_surface_test_fail(int error, int count) { g.fail_error = error, g.fail_count = count; }

void os_surface_test_lose(OS_SURFACE* s) {
  if (!s) return;
  s->lost = true;
  // The back buffer is lost together with its primary, so a flip is refused until both are
  // restored.
  if (s->back) s->back->lost = true;
}

// Returns the frame itself, not a copy, so the next present overwrites what the caller is looking
// at.
const std::vector<uint32_t>& os_display_test_frame(int* width, int* height) {
  if (width) *width = g.frame_w;
  if (height) *height = g.frame_h;
  return g.frame;
}

// Forgets the mode, the armed failures, the frame and the last primary, but frees no surface;
// those still belong to their callers.
void os_display_test_reset() { g = Display{}; }
