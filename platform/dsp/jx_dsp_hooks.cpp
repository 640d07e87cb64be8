// The display's hooks and their minimal defaults: one windowed mode of the
// desktop's size at each depth, a mode set that only sizes the window and sets
// the ready flags, a virtual-screen resize that reallocates the pixels and
// runs the resize lists and callback. The mode, format and menu sources
// replace them with the real routines.
#include <algorithm>
#include <cstring>

#include "os/os_window.h"
#include "platform/dsp/jx_dsp_local.h"
#include "platform/mem/jx_mem.h"
#include "platform/screen/jx_screen.h"

namespace {

void no_acquire(int32_t) {}

int add_mode(int32_t w, int32_t h, int16_t depth) {
  if (g_dsp.mode_count >= g_dsp.mode_capacity) return 0;
  JX_VIDEO_MODE& m = g_dsp.modes[g_dsp.mode_count++];
  m = JX_VIDEO_MODE{};
  m.width = w;
  m.height = h;
  m.depth = depth;
  return 1;
}

int default_directdraw_init() {
  g_dsp.ready = g_dsp.surfaces_ready = 0;
  if (g_dsp.config) jx_dsp_store_flag(g_dsp.config->display_ready, 0);
  if (!g_dsp.modes) return 0;
  int32_t sw, sh;
  os_get_screen_size(&sw, &sh);
  const int16_t depths[] = {8, 16, 24, 32};
  for (int16_t d : depths) add_mode(sw, sh, d);
  if (g_dsp.current_mode < 0 && g_dsp.wanted_depth != 0)
    g_dsp.current_mode = int16_t(g_dsp_hooks.mode_find(g_dsp.wanted_width, g_dsp.wanted_height, g_dsp.wanted_depth));
  int16_t desktop = -1;
  for (int16_t i = 0; i < g_dsp.mode_count; ++i) {
    const JX_VIDEO_MODE& m = g_dsp.modes[i];
    if (m.width == sw && m.height == sh && m.depth == 32) desktop = i;
  }
  if (g_dsp.current_mode < 0) g_dsp.current_mode = desktop;
  g_dsp.windowed_mode = g_dsp.desktop_mode = desktop;
  g_dsp.fullscreen_mode = g_dsp.current_mode;
  return g_dsp.current_mode >= 0 && desktop >= 0;
}

void default_directdraw_release() {
  g_dsp.ready = g_dsp.surfaces_ready = 0;
  if (g_dsp.config) jx_dsp_store_flag(g_dsp.config->display_ready, 0);
}

int default_mode_find(int32_t w, int32_t h, int16_t depth) {
  for (int i = 0; i < g_dsp.mode_count; ++i) {
    const JX_VIDEO_MODE& m = g_dsp.modes[i];
    if (m.width == w && m.height == h && m.depth == depth && !(m.flags & JX_MODE_STANDARD_VGA)) return i;
  }
  return -1;
}

int default_mode_set() {
  default_directdraw_release();
  if (g_dsp.current_mode < 0 || g_dsp.current_mode >= g_dsp.mode_count) return 0;
  const JX_VIDEO_MODE& mode = g_dsp.modes[g_dsp.current_mode];
  g_dsp.surfaces_ready = 1;
  g_dsp.high_colors = mode.depth == ((g_dsp.start && g_dsp.start->opengl) ? 16 : g_dsp.virtual_depth);
  if (g_dsp.window) {
    if (g_dsp.client_rect.right <= 0 || g_dsp.client_rect.bottom <= 0) {
      g_dsp.client_rect.right = g_dsp.screen.width;
      g_dsp.client_rect.bottom = g_dsp.screen.height;
    }
    jx_dsp_window_set_rect(g_dsp.window_rect.left, g_dsp.window_rect.top, g_dsp.client_rect.right,
                           g_dsp.client_rect.bottom, nullptr);
  }
  if (g_dsp.start && g_dsp.start->mode_copy) *g_dsp.start->mode_copy = mode;
  if (g_dsp.start && g_dsp.start->screen_copy) *g_dsp.start->screen_copy = g_dsp.screen;
  g_dsp.ready = 1;
  JX_DISPLAY_CONFIG* c = g_dsp.config;
  if (c) {
    jx_dsp_store_flag(c->fullscreen, g_dsp.fullscreen);
    jx_dsp_store_flag(c->display_ready, 1);
    int lowres = 0, highres = 0;
    for (const JX_RESOLUTION* r = c->resolutions; r && r->width != 0; ++r) {
      const bool same = r->width == mode.width && r->height == mode.height;
      if (same && (r->flags & JX_RES_LOWRES)) lowres = 1;
      if (same && (r->flags & JX_RES_HIGHRES)) highres = 1;
    }
    jx_dsp_store_flag(c->lowres, lowres);
    jx_dsp_store_flag(c->highres, highres);
  }
  return 1;
}

void default_mode_menu_check(int32_t) {}

int default_fullscreen_toggle() {
  if (jx_dsp_gl_hardware()) return 0;
  g_dsp.fullscreen = !g_dsp.fullscreen;
  g_dsp.current_mode = g_dsp.fullscreen ? g_dsp.fullscreen_mode : g_dsp.windowed_mode;
  g_dsp_hooks.mode_set();
  return g_dsp.fullscreen ? 0 : 1;
}

// Reallocates the virtual screen at its new size (contents are not kept:
// the game redraws every frame) and lets the registered layout follow.
int default_screen_resize(int32_t dw, int32_t dh, int32_t update_full) {
  PCX_BITMAP& s = g_dsp.screen;
  const int32_t w = s.line_width + dw, h = s.line_count + dh;
  if (w <= 0 || h <= 0 || w > 32767 || h > 32767) return 0;
  const int32_t bpp = std::max(1, g_dsp.bytes_per_pixel);
  const int64_t bytes = int64_t(w) * h * bpp;
  if (bytes > INT32_MAX) return 0;
  if (dw != 0 || dh != 0 || !s.pixels) {
    uint8_t* p = static_cast<uint8_t*>(jx_mem_calloc(int32_t(bytes), 1));
    if (!p) return 0;
    if (g_dsp.config && g_dsp.config->debug) jx_mem_name(p, "JX_DSP virtual buffer.");
    jx_mem_free(s.pixels);
    s.pixels = p;
  }
  s.line_width = int16_t(w);
  s.line_count = int16_t(h);
  if (update_full) {
    g_dsp.full_rect.right = g_dsp.full_rect.left + w;
    g_dsp.full_rect.bottom = g_dsp.full_rect.top + h;
  }
  jx_dsp_rect_resize_all();
  if (g_dsp.start && g_dsp.start->screen_copy) *g_dsp.start->screen_copy = s;
  if (g_dsp.started && g_dsp.resize_callback) g_dsp.resize_callback();
  return 1;
}

int ok() { return 1; }
void draw_nothing(PCX_BITMAP*) {}
void no_routines(int32_t) {}

// Converts the (palette-indexed) virtual screen to a deeper format through
// the screen colour tables.
int default_convert_screen(PCX_BITMAP* b, int32_t depth) {
  if (!b || b->bits_per_pixel == depth) return 1;
  const int32_t bytes = jx_bit_row_bytes(1, depth);
  if (bytes == 0 || b->bits_per_pixel != 8) return 0;
  const int32_t n = int32_t(b->line_width) * b->line_count;
  uint8_t* p = static_cast<uint8_t*>(jx_mem_calloc(std::max(1, n * bytes), 1));
  if (!p) return 0;
  for (int32_t i = 0; i < n && b->pixels; ++i) {
    const uint8_t index = b->pixels[i];
    if (depth == 16) {
      const uint16_t v = jx_dsp_colors16()[index];
      memcpy(p + i * 2, &v, 2);
    } else {
      const JX_PALETTE* pal = jx_dsp_screen_palette();
      p[i * bytes + 0] = pal->colors[index][0];
      p[i * bytes + 1] = pal->colors[index][1];
      p[i * bytes + 2] = pal->colors[index][2];
    }
  }
  if (g_dsp.config && g_dsp.config->debug) jx_mem_name(p, "JX_DSP virtual buffer.");
  jx_mem_free(b->pixels);
  b->pixels = p;
  b->bits_per_pixel = uint16_t(depth);
  return 1;
}

void nothing() {}
const char* no_renderer() { return nullptr; }

constexpr JX_DSP_HOOKS kDefaults = {
    default_directdraw_init, default_directdraw_release, default_mode_set,      default_mode_find,
    default_mode_menu_check, default_fullscreen_toggle,  default_screen_resize, ok,
    ok,                      draw_nothing,               no_routines,           default_convert_screen,
    nothing,                 nothing,                    no_acquire,            no_renderer,
};

}  // namespace

// Constant-initialised, so a source that installs its hooks from a static
// initialiser never finds them overwritten by the defaults.
constinit JX_DSP_HOOKS g_dsp_hooks = kDefaults;

void jx_dsp_hooks_set(const JX_DSP_HOOKS* h) {
  if (!h) return;
  // Member by member, so each source installs only what it owns.
  auto take = [](auto& to, auto from) {
    if (from) to = from;
  };
  take(g_dsp_hooks.directdraw_init, h->directdraw_init);
  take(g_dsp_hooks.directdraw_release, h->directdraw_release);
  take(g_dsp_hooks.mode_set, h->mode_set);
  take(g_dsp_hooks.mode_find, h->mode_find);
  take(g_dsp_hooks.mode_menu_check, h->mode_menu_check);
  take(g_dsp_hooks.fullscreen_toggle, h->fullscreen_toggle);
  take(g_dsp_hooks.screen_resize, h->screen_resize);
  take(g_dsp_hooks.present, h->present);
  take(g_dsp_hooks.refresh, h->refresh);
  take(g_dsp_hooks.draw_bitmap, h->draw_bitmap);
  take(g_dsp_hooks.select_copy_routines, h->select_copy_routines);
  take(g_dsp_hooks.convert_screen, h->convert_screen);
  take(g_dsp_hooks.menu_load, h->menu_load);
  take(g_dsp_hooks.language_write, h->language_write);
  take(g_dsp_hooks.input_acquire, h->input_acquire);
  take(g_dsp_hooks.gl_renderer, h->gl_renderer);
}

void jx_dsp_hooks_reset() { g_dsp_hooks = kDefaults; }

void jx_dsp_set_input_acquire(JX_DSP_INPUT_ACQUIRE acquire) { g_dsp_hooks.input_acquire = acquire ? acquire : no_acquire; }
