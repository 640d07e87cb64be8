// The display records as the display tests set them up: a 320x240 design on a
// 1024x768 test screen whose work area leaves a 30-row panel, settings in
// "settings.ini", and the game's flags as members the tests read.
#pragma once
#include <gtest/gtest.h>

#include "os/os_test.h"
#include "os/os_window.h"
#include "platform/dsp/jx_dsp.h"
#include "platform/dsp/jx_dsp_local.h"
#include "platform/io/jx_io.h"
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
  // What every display test puts back, after its own clean-up.
  static void rig_teardown() {
    jx_dsp_box_env_set(nullptr);
    jx_dsp_hooks_reset();
    os_screen_set_test_geometry(0, 0, nullptr);
    jx_io_deinit();
  }

  JX_IO_INIT io_{};
  JX_DISPLAY_CONFIG c_{};
  JX_DISPLAY_START s_{};
  JX_VIDEO_MODE mode_copy_{};
  PCX_BITMAP screen_copy_{};
  int32_t active_ = 0, ready_ = 0, fullscreen_ = 0, lowres_ = 0, highres_ = 0;
  bool inited_ = false;
};
