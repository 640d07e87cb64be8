// The display records as the display tests set them up: a 320x240 design on a
// 1024x768 test screen whose work area leaves a 30-row panel, settings in
// "settings.ini", and the game's flags as members the tests read; and the
// display's hooks as doubles (rig_install_doubles): one windowed mode of the
// desktop's size at each depth, a mode set that only sizes the window and sets
// the ready flags, a virtual-screen resize that reallocates the pixels and runs
// the resize lists and callback, no menu.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "os/os_test.h"
#include "os/os_window.h"
#include "platform/dsp/jx_dsp.h"
#include "platform/dsp/jx_dsp_local.h"
#include "platform/io/jx_io.h"
#include "platform/mem/jx_mem.h"
#include "platform/msgbox/jx_msgbox.h"
#include "platform/types/jx_types.h"

class JxDspRig : public testing::Test {
 protected:
  void rig_setup(const char* class_name, const char* title, JX_RESOLUTION* resolutions, OS_WNDPROC proc,
                 void (*on_resize)()) {
    OS_RECT work{0, 0, 1024, 738};
    os_screen_set_test_geometry(1024, 768, &work);
    io_ = JX_IO_INIT{0, nullptr, "settings.ini"};
    jx_io_init(&io_);
    c_ = JX_DISPLAY_CONFIG{};
    c_.class_name = class_name;
    c_.title = title;
    c_.menu_name = "MENU";
    c_.resolutions = resolutions;
    c_.window_x = c_.window_y = -1;
    c_.design_width = c_.min_width = 320;
    c_.design_height = c_.min_height = 240;
    c_.active = &active_;
    c_.display_ready = &ready_;
    c_.fullscreen = &fullscreen_;
    c_.lowres = &lowres_;
    c_.highres = &highres_;
    c_.window_proc = proc;
    s_ = JX_DISPLAY_START{0, &mode_copy_, &screen_copy_, on_resize, 1, 0, 8};
  }
  // The display menu layout of the test menus.
  void rig_menu_positions() {
    c_.display_menu_pos = 1;
    c_.resolution_submenu_pos = 7;
    c_.first_mode_item = 2;
  }
  // The doubles in place of the display's hooks (the display's start installs
  // the real routines only into hooks still empty).
  static void rig_install_doubles() {
    const JX_DSP_HOOKS doubles = {
        double_directdraw_init, double_directdraw_release, double_mode_set,      double_mode_find,
        double_mode_menu_check, double_fullscreen_toggle,  double_screen_resize, ok,
        ok,                     draw_nothing,              no_routines,          nothing,
        nothing,                [](int32_t) {},            no_renderer,
    };
    jx_dsp_hooks_set(&doubles);
  }
  // What every display test puts back, after its own clean-up.
  static void rig_teardown() {
    jx_dsp_box_env_set(nullptr);
    jx_dsp_hooks_reset();
    os_screen_set_test_geometry(0, 0, nullptr);
    jx_io_deinit();
    g_dsp.config = nullptr;  // the fixture's config goes with the fixture
  }

  JX_IO_INIT io_{};
  JX_DISPLAY_CONFIG c_{};
  JX_DISPLAY_START s_{};
  JX_VIDEO_MODE mode_copy_{};
  PCX_BITMAP screen_copy_{};
  int32_t active_ = 0, ready_ = 0, fullscreen_ = 0, lowres_ = 0, highres_ = 0;
  bool inited_ = false;

 private:
  static int add_mode(int32_t w, int32_t h, int16_t depth) {
    if (g_dsp.mode_count >= g_dsp.mode_capacity) return 0;
    JX_VIDEO_MODE& m = g_dsp.modes[g_dsp.mode_count++];
    m = JX_VIDEO_MODE{};
    m.width = w;
    m.height = h;
    m.depth = depth;
    return 1;
  }

  static int double_directdraw_init() {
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

  static void double_directdraw_release() {
    g_dsp.ready = g_dsp.surfaces_ready = 0;
    if (g_dsp.config) jx_dsp_store_flag(g_dsp.config->display_ready, 0);
  }

  static int double_mode_find(int32_t w, int32_t h, int16_t depth) {
    for (int i = 0; i < g_dsp.mode_count; ++i) {
      const JX_VIDEO_MODE& m = g_dsp.modes[i];
      if (m.width == w && m.height == h && m.depth == depth && !(m.flags & JX_MODE_STANDARD_VGA)) return i;
    }
    return -1;
  }

  static int double_mode_set() {
    double_directdraw_release();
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

  static void double_mode_menu_check(int32_t) {}

  static int double_fullscreen_toggle() {
    if (jx_dsp_gl_hardware()) return 0;
    g_dsp.fullscreen = !g_dsp.fullscreen;
    g_dsp.current_mode = g_dsp.fullscreen ? g_dsp.fullscreen_mode : g_dsp.windowed_mode;
    g_dsp_hooks.mode_set();
    return g_dsp.fullscreen ? 0 : 1;
  }

  // Reallocates the virtual screen at its new size (contents are not kept:
  // the game redraws every frame) and lets the registered layout follow.
  static int double_screen_resize(int32_t dw, int32_t dh, int32_t update_full) {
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

  static int ok() { return 1; }
  static void draw_nothing(PCX_BITMAP*) {}
  static void no_routines(int32_t) {}
  static void nothing() {}
  static const char* no_renderer() { return nullptr; }
};
