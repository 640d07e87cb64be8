// The OpenGL benchmarks' shared parts: a game window of the given size with
// the display started on OpenGL through the engine's ties, and frames a
// second of a frame routine (best of three runs, after a warm-up).
#pragma once
#include <GL/gl.h>

#include <algorithm>
#include <chrono>

#include "engine3d/gen_gl.h"
#include "os/os_menu.h"
#include "os/os_test.h"
#include "os/os_window.h"
#include "platform/dsp/jx_dsp.h"
#include "platform/dsp/jx_dsp_modes.h"

namespace gl_bench {

inline OS_LRESULT game_proc(OS_WINDOW* w, uint32_t m, OS_WPARAM wp, OS_LPARAM lp) {
  return jx_dsp_window_proc(w, m, wp, lp);
}

// The records the display keeps pointers to, for the whole run.
struct Display {
  JX_RESOLUTION resolutions[2] = {};
  JX_DISPLAY_CONFIG config{};
  JX_DISPLAY_START start{};
  JX_VIDEO_MODE mode{};
  PCX_BITMAP screen{};
  int32_t active = 0, ready = 0, fullscreen = 0, lowres = 0, highres = 0;
};

// A window of width x height with its OpenGL device up; false when none came.
inline bool start_display(Display& d, const char* class_name, const char* title, int width, int height) {
  static const OS_MENU_DEF kMenu[] = {{0, OS_MF_POPUP, 0, "Game"}, {1, 0, 40000, "Quit"}, {-1, 0, 0, nullptr}};
  OS_RECT work{0, 0, 1024, 738};
  os_screen_set_test_geometry(1024, 768, &work);
  d.resolutions[0] = JX_RESOLUTION{int16_t(width), int16_t(height), JX_RES_HIGHRES};
  JX_DISPLAY_CONFIG& c = d.config;
  c.class_name = class_name;
  c.title = title;
  c.menu_name = "MENU";
  c.resolutions = d.resolutions;
  c.window_x = c.window_y = -1;
  c.design_width = c.min_width = width;
  c.design_height = c.min_height = height;
  c.active = &d.active;
  c.display_ready = &d.ready;
  c.fullscreen = &d.fullscreen;
  c.lowres = &d.lowres;
  c.highres = &d.highres;
  c.window_proc = game_proc;
  d.start = JX_DISPLAY_START{0, &d.mode, &d.screen, nullptr, 1, 1, 8};
  gen_platform_ties_install();
  os_menu_resource_add("MENU", 0, kMenu);
  return jx_dsp_window_init(&c) == 1 && jx_dsp_start(&d.start) == 1 && gen_gl_is_inited();
}

// Frames a second of `frame`: the best of three runs of `frames` frames,
// after 20 that let the driver compile what the frame needs.
template <typename F>
double fps(int frames, F frame) {
  for (int i = 0; i < 20; i++) frame();
  glFinish();
  double best = 0.0;
  for (int run = 0; run < 3; run++) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; i++) frame();
    glFinish();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    best = std::max(best, double(frames) / s);
  }
  return best;
}

}  // namespace gl_bench
