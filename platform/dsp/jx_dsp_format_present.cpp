// Presentation: locking, copying the virtual screen, presenting, and the
// virtual-screen resize.
#include <cstdlib>
#include <cstring>

#include "platform/dsp/jx_dsp_format.h"
#include "platform/dsp/jx_dsp_local.h"
#include "platform/dsp/jx_dsp_modes.h"
#include "platform/dsp/jx_dsp_modes_local.h"
#include "platform/mem/jx_mem.h"
#include "platform/screen/jx_screen.h"

namespace {

// A stored index of -1, or one past the table, gives null here, so callers test the result before
// reading a mode.
const JX_VIDEO_MODE* current() {
  const int16_t i = g_dsp.current_mode;
  return i >= 0 && i < g_dsp.mode_count ? &g_dsp.modes[i] : nullptr;
}

// The start record is null after jx_dsp_deinit; OpenGL then counts as not asked for.
int opengl_asked() { return g_dsp.start && g_dsp.start->opengl; }

// Locks, copies the bitmap through the routine family, unlocks; 0 when the
// lock failed and nothing was copied.
int copy_to(OS_SURFACE* s, const PCX_BITMAP* b) {
  OS_SURFACE_DESC d;
  if (!jx_dsp_surface_lock(s, &d)) return 0;
  jx_dsp_routines()->blit(&d, b);
  jx_dsp_surface_unlock(s);
  return 1;
}

}  // namespace

// On 1 the description is filled and the caller must unlock. On 0 nothing is locked, the
// description is zeroed and the window has been asked to close, so the caller just returns.
int jx_dsp_surface_lock(OS_SURFACE* s, OS_SURFACE_DESC* d) {
  // A lost surface is restored and a busy one asked again, a bounded number of
  // times so that a surface that never comes back cannot hang the game.
  for (int tries = 0; tries < 64; ++tries) {
    const int r = os_surface_lock(s, d);
    if (r == OS_DD_OK) return 1;
    if (r == OS_DDERR_WASSTILLDRAWING) continue;
    if (r == OS_DDERR_SURFACELOST) {
      // The primary comes back before the surface itself, and the loop then repeats the lock,
      // because a restore alone does not fill the description.
      os_surface_restore(g_dsp.primary);
      os_surface_restore(s);
      continue;
    }
    break;
  }
  memset(d, 0, sizeof *d);
  if (g_dsp.window) os_post_message(g_dsp.window, WM_CLOSE, 0, 0);
  return 0;
}

void jx_dsp_surface_unlock(OS_SURFACE* s) { os_surface_unlock(s); }

// Passes on the OS result, so success is OS_DD_OK and not 1. A restored surface has lost its
// pixels, hence the fresh copy of the virtual screen.
int jx_dsp_surface_restore() {
  const int r = os_surface_restore(g_dsp.primary);
  if (r == OS_DD_OK) jx_dsp_clear();
  return r;
}

int jx_dsp_present() { return jx_dsp_routines()->present(); }

int jx_dsp_present_fullscreen() { return g_dsp.fullscreen ? jx_dsp_present() : 0; }

// Copies the virtual screen to the back surface instead of blanking it. With OpenGL asked for it
// reports 1 without drawing.
int jx_dsp_clear() {
  if (opengl_asked()) return 1;
  if (!g_dsp.surfaces_ready || !g_dsp.back) return 0;
  JX_DSP_ROUTINES* r = jx_dsp_routines();
  if (!g_dsp.fullscreen) {
    OS_SURFACE_DESC d;
    if (!jx_dsp_surface_lock(g_dsp.back, &d)) return 0;
    if (g_dsp.palette_changed || jx_dsp_palette_set_flag()) r->palette(g_dsp.current_palette);
    r->blit(&d, &g_dsp.screen);
    jx_dsp_surface_unlock(g_dsp.back);
    return 1;
  }
  r->palette(g_dsp.current_palette);
  // Both buffers of the flip chain get the picture.
  for (int pass = 0; pass < 2; ++pass) {
    os_surface_fill(g_dsp.back, nullptr, 0);
    if (!copy_to(g_dsp.back, &g_dsp.screen)) return 0;
    // The flip after the first pass brings the other buffer to the back for the second. No flip
    // follows that one, since both buffers now hold the same picture.
    if (pass == 0) os_surface_flip(g_dsp.primary);
  }
  return 1;
}

int jx_dsp_redraw() {
  if (!g_dsp.primary) return 1;
  // The primary shows the client area, so the picture lands at its top-left.
  PCX_BITMAP copy = g_dsp.screen;
  // Just the record is copied, so the pixels stay shared while the virtual screen keeps its own
  // position.
  if (!g_dsp.fullscreen) copy.x = 0, copy.y = 0;
  copy_to(g_dsp.primary, &copy);
  return 1;
}

void jx_dsp_draw_bitmap(PCX_BITMAP* b, int32_t flags) {
  if (!b || !g_dsp.back) return;
  // Bit 0 asks for centring and writes the position into the caller's bitmap: 640 wide in an 800
  // wide area gives (800 - 640) >> 1 = 80.
  if (flags & 1) {
    int32_t w = 0, h = 0;
    if (g_dsp.fullscreen) {
      if (const JX_VIDEO_MODE* m = current()) w = m->width, h = m->height;
    } else {
      w = g_dsp.client_rect.right - g_dsp.client_rect.left, h = g_dsp.client_rect.bottom - g_dsp.client_rect.top;
    }
    b->x = int16_t((w - b->line_width) >> 1);
    b->y = int16_t((h - b->line_count) >> 1);
  }
  copy_to(g_dsp.back, b);
}

// Changes the virtual screen by (dw, dh). The optional rect receives the picture's rectangle in
// fullscreen; with both deltas 0 it is centred there and nothing else changes.
void jx_dsp_resize(PCX_BITMAP* screen, int16_t dw, int16_t dh, OS_RECT* rect) {
  JX_DISPLAY_CONFIG* c = g_dsp.config;
  const JX_VIDEO_MODE* m = current();
  if (!screen || !c || !m || jx_dsp_gl_hardware()) return;
  const int32_t max_w = m->width - c->full_margin_x, max_h = m->height - c->full_margin_y;
  const int32_t lw = screen->line_width, lc = screen->line_count;
  int32_t x = 0, y = 0;
  auto centre = [&](int32_t w, int32_t h) {
    x = (max_w - w) >> 1, y = (max_h - h) >> 1;
    if (rect) *rect = OS_RECT{x, y, x + w, y + h};
  };
  if (g_dsp.fullscreen) centre(lw, lc);
  if (dw == 0 && dh == 0) return;

  int32_t nw = lw, nh = lc;
  // The axes are judged apart: a width outside the range keeps its old value while the height may
  // still change.
  if (lw + dw >= c->min_width && lw + dw <= max_w) {
    nw = lw + dw;
    if (g_dsp.fullscreen) {
      // Half the growth goes to either side: 640 in 800 starts at 80, and 12 more gives x = 74 and
      // right = 726, leaving 74 on both sides.
      x -= dw / 2;
      if (rect) rect->left = x, rect->right = x + nw;
    }
  }
  if (lc + dh >= c->min_height && lc + dh <= max_h) {
    nh = lc + dh;
    if (g_dsp.fullscreen) {
      y -= dh / 2;
      if (rect) rect->top = y, rect->bottom = y + nh;
    }
  }
  if (nw == lw && nh == lc) return;
  if (g_dsp.start && g_dsp.start->keep_aspect && c->design_width > 0 && c->design_height > 0) {
    // The axis that changed more leads, width on a tie. With a 640x480 design, 640 to 652 gives a
    // height of 652 * 480 / 640 = 489.
    if (std::abs(nw - lw) >= std::abs(nh - lc))
      nh = nw * c->design_height / c->design_width;
    else
      nw = nh * c->design_width / c->design_height;
    if (nw == lw && nh == lc) return;
    // The corrected size must fit the same range as any other size.
    if (nw < c->min_width || nw > max_w || nh < c->min_height || nh > max_h) return;
    if (g_dsp.fullscreen) centre(nw, nh);
  }

  const int32_t bytes = (screen->bits_per_pixel / 8) * nw * nh;
  // The screen's fields are written after this succeeds, so a failure leaves its recorded size and
  // pointer as they were.
  auto* pixels = static_cast<uint8_t*>(jx_mem_realloc(screen->pixels, bytes));
  if (!pixels) {
    jx_dsp_fatal("Sorry, I can't allocate enough memory! Please close other applications and try again");
    return;
  }
  if (g_dsp.config->debug) jx_mem_name(pixels, "JX_DSP resize virtual buffer");
  screen->x = int16_t(x), screen->y = int16_t(y);
  screen->line_width = int16_t(nw), screen->line_count = int16_t(nh);
  screen->pixels = pixels;
  // The reallocation may have moved the pixels, so the start record's copy needs the new pointer
  // as well as the new size.
  if (g_dsp.start && g_dsp.start->screen_copy) *g_dsp.start->screen_copy = *screen;
  memset(pixels, 0, size_t(bytes));
  // The lists and the callback run once the new size is stored and the buffer zeroed, so what they
  // draw is kept and shown by the final jx_dsp_clear.
  jx_dsp_rect_resize_all();
  if (g_dsp.opengl_active) jx_dsp_gl_viewport(x, y, nw, nh);
  if (g_dsp.resize_callback && g_dsp.started) g_dsp.resize_callback();
  if (g_dsp.ready) jx_dsp_clear();
}
