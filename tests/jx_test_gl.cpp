/*
 * Brings up a game window with an OpenGL device for each test and reads its pixels back. SetUp
 * prepares the information record, the screen geometry and the io layer first, then start_display
 * fills config_ and start_ with pointers into the fixture and starts the window before the device.
 * TearDown stops the display before it undoes the rest. read_frame and pixel turn OpenGL's
 * bottom-up rows round, so callers count rows from the top.
 */
#include "tests/jx_test_gl.h"

#include <GL/gl.h>

#include "engine3d/gen_gl.h"
#include "engine3d/gen_tex.h"
#include "os/os_menu.h"
#include "os/os_test.h"
#include "os/os_window.h"
#include "platform/dsp/jx_dsp_local.h"
#include "platform/dsp/jx_dsp_modes.h"

namespace {

OS_LRESULT game_proc(OS_WINDOW* w, uint32_t m, OS_WPARAM wp, OS_LPARAM lp) { return jx_dsp_window_proc(w, m, wp, lp); }

// No count travels with this table or the menu below, so each ends in a row of its own kind.
JX_RESOLUTION g_resolutions[] = {{320, 240, JX_RES_LOWRES}, {640, 480, JX_RES_HIGHRES}, {0, 0, 0}};
const OS_MENU_DEF kMenu[] = {{0, OS_MF_POPUP, 0, "Game"}, {1, 0, 40000, "Quit"}, {-1, 0, 0, nullptr}};

// Messages left by an earlier display (its WM_QUIT among them).
void drain_messages() {
  OS_MSG msg;
  while (os_peek_message(&msg, nullptr, PM_REMOVE)) {
  }
}

}  // namespace

void JxGlTest::SetUp() {
  GenTest::SetUp();
  const gen_information info{1, 64, 0};
  gen_information_set(&info);
  OS_RECT work{0, 0, 1024, 738};
  os_screen_set_test_geometry(1024, 768, &work);
  io_ = JX_IO_INIT{0, nullptr, "settings.ini"};
  jx_io_init(&io_);
  start_display();
}

void JxGlTest::TearDown() {
  stop_display();
  gen_platform_ties_remove();
  os_screen_set_test_geometry(0, 0, nullptr);
  jx_io_deinit();
  GenTest::TearDown();
}

void JxGlTest::start_display(bool want_device) {
  // A fresh record drops what an earlier start left behind, such as the window pointer that
  // stop_display reads.
  config_ = JX_DISPLAY_CONFIG{};
  config_.class_name = "JXGLTEST";
  config_.title = "OpenGL test";
  config_.menu_name = "MENU";
  config_.resolutions = g_resolutions;
  config_.window_x = config_.window_y = -1;
  config_.design_width = config_.min_width = kWidth;
  config_.design_height = config_.min_height = kHeight;
  config_.active = &active_;
  config_.display_ready = &ready_;
  config_.fullscreen = &fullscreen_;
  config_.lowres = &lowres_;
  config_.highres = &highres_;
  config_.window_proc = game_proc;
  start_ = JX_DISPLAY_START{0, &mode_copy_, &screen_copy_, nullptr, 1, 1, 8};
  gen_platform_ties_install();
  os_menu_resource_clear();
  os_menu_resource_add("MENU", 0, kMenu);
  drain_messages();
  ASSERT_EQ(jx_dsp_window_init(&config_), 1);
  // Set between the two steps: if jx_dsp_start then fails, stop_display still removes the window.
  started_ = true;
  ASSERT_EQ(jx_dsp_start(&start_), 1);
  if (!want_device) return;
  ASSERT_EQ(gen_gl_is_inited(), 1) << "no OpenGL device";
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
}

void JxGlTest::stop_display() {
  // A test may stop the display itself; the call from TearDown then does nothing.
  if (!started_) return;
  started_ = false;
  // Read before the shutdown, so the clean-up below does not depend on what that leaves in
  // config_.
  OS_WINDOW* window = config_.window;
  jx_dsp_deinit();
  if (window) {
    OS_MENU* m = os_get_menu(window);
    // The menu is detached first, so the window never holds a destroyed one.
    os_set_menu(window, nullptr);
    os_menu_destroy(m);
    os_destroy_window(window);
  }
  drain_messages();
}

std::vector<uint32_t> JxGlTest::read_frame(int* width, int* height) {
  GLint vp[4] = {0, 0, kWidth, kHeight};
  glGetIntegerv(GL_VIEWPORT, vp);
  const int w = vp[2], h = vp[3];
  std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glFinish();
  glReadPixels(vp[0], vp[1], w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  std::vector<uint32_t> out(size_t(w) * size_t(h));
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      // With h = 240, output row 0 comes from OpenGL row 239.
      const uint8_t* p = &rgba[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4];
      // Bytes 10 20 30 FF (hex) become 0xFF102030.
      out[size_t(y) * size_t(w) + size_t(x)] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
  if (width) *width = w;
  if (height) *height = h;
  return out;
}

uint32_t JxGlTest::pixel(int x, int y) {
  GLint vp[4] = {0, 0, kWidth, kHeight};
  glGetIntegerv(GL_VIEWPORT, vp);
  uint8_t p[4] = {};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(vp[0] + x, vp[1] + vp[3] - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

void JxGlTest::clear(uint32_t rgb) {
  // Each 8-bit channel is scaled to 0..1: 0xFF8000 gives 1.0, about 0.502 and 0.0.
  glClearColor(float((rgb >> 16) & 255) / 255.0f, float((rgb >> 8) & 255) / 255.0f, float(rgb & 255) / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}
