// Headless OpenGL for the engine's tests: a game window, the display started
// with opengl = 1 through the engine's device start (the ties the engine
// installs before jx_dsp_start), and read-back of the frame. Each test gets a
// fresh device and texture manager on a 320x240 window (SDL's offscreen
// driver, Mesa's llvmpipe); the matrices are identity, so normalised device
// coordinates reach the window, and the engine's information record says
// 64 MB of texture memory. TearDown shuts the display down, which ends the
// device; anything a test made on the engine it frees itself.
#pragma once
#include <cstdint>
#include <vector>

#include "engine3d/gen_test_fixture.h"
#include "platform/dsp/jx_dsp.h"
#include "platform/io/jx_io.h"

class JxGlTest : public GenTest {
 protected:
  static constexpr int kWidth = 320, kHeight = 240;

  void SetUp() override;
  void TearDown() override;

  // Starts the display (SetUp calls it; a test may stop and start again);
  // asserts that the device came up unless told not to.
  void start_display(bool want_device = true);
  void stop_display();
  // The frame being drawn, top row first, as 0xAARRGGBB words.
  static std::vector<uint32_t> read_frame(int* width = nullptr, int* height = nullptr);
  static uint32_t pixel(int x, int y);  // x, y from the window's top-left
  static void clear(uint32_t rgb);      // the colour buffer, opaque

  JX_IO_INIT io_{};
  JX_DISPLAY_CONFIG config_{};
  JX_DISPLAY_START start_{};
  JX_VIDEO_MODE mode_copy_{};
  PCX_BITMAP screen_copy_{};
  int32_t active_ = 0, ready_ = 0, fullscreen_ = 0, lowres_ = 0, highres_ = 0;
  bool started_ = false;
};
