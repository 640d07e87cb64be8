/*
 * Checks that SDL key and mouse events, handed to the SDL entry point, show up in what the device
 * reads return. The fixture opens the layer and acquires keyboard and mouse before each test,
 * since a read succeeds only on an acquired device. The test sends its events first and reads
 * afterwards, so one read has to show everything gathered since the start.
 */
#include "os/os_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "os/os_input_local.h"
#include "os/os_test.h"

namespace {

class OsInput : public testing::Test {
 protected:
  void SetUp() override {
    os_input_script_reset();
    ASSERT_TRUE(os_input_open());
    ASSERT_TRUE(os_input_create(OS_INPUT_KEYBOARD));
    ASSERT_TRUE(os_input_create(OS_INPUT_MOUSE));
    ASSERT_EQ(os_input_acquire(OS_INPUT_KEYBOARD), OS_INPUT_OK);
    ASSERT_EQ(os_input_acquire(OS_INPUT_MOUSE), OS_INPUT_OK);
  }
  void TearDown() override {
    os_input_release(OS_INPUT_MOUSE);
    os_input_release(OS_INPUT_KEYBOARD);
    os_input_close();
    os_input_script_reset();
  }
};

TEST_F(OsInput, SdlEventsReachTheDevicesThroughOneKeyTable) {
  // One table maps SDL scancodes to set-1 scan codes, extended keys at +128.
  const struct {
    SDL_Scancode sdl;
    int scan;
  } keys[] = {{SDL_SCANCODE_ESCAPE, 1},    {SDL_SCANCODE_A, 30},       {SDL_SCANCODE_KP_ENTER, 156},
              {SDL_SCANCODE_RCTRL, 157},   {SDL_SCANCODE_RALT, 184},   {SDL_SCANCODE_HOME, 199},
              {SDL_SCANCODE_UP, 200},      {SDL_SCANCODE_PAGEUP, 201}, {SDL_SCANCODE_LEFT, 203},
              {SDL_SCANCODE_RIGHT, 205},   {SDL_SCANCODE_END, 207},    {SDL_SCANCODE_DOWN, 208},
              {SDL_SCANCODE_PAGEDOWN, 209}, {SDL_SCANCODE_INSERT, 210}, {SDL_SCANCODE_DELETE, 211},
              {SDL_SCANCODE_F9, 67},       {SDL_SCANCODE_KP_8, 72},     {SDL_SCANCODE_KP_DIVIDE, 181}};
  for (const auto& k : keys) {
    EXPECT_EQ(os_input_scan_from_sdl(k.sdl), k.scan);
    // The reverse lookup must give the same SDL key back, so no two rows may share a scan code.
    EXPECT_EQ(os_input_sdl_from_scan(k.scan), int(k.sdl));
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = k.sdl;
    EXPECT_EQ(os_input_sdl_event(&e), 1);
  }
  uint8_t state[256] = {};
  ASSERT_EQ(os_input_keyboard_read(state), OS_INPUT_OK);
  // No key-up was sent, so every key is still held. Keypad 8 (72) and Up (72 + 128 = 200) must
  // each have a byte of their own.
  for (const auto& k : keys) EXPECT_EQ(state[k.scan], 0x80) << k.scan;

  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.xrel = 30;
  e.motion.yrel = 5;
  os_input_sdl_event(&e);
  e = {};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_RIGHT;
  os_input_sdl_event(&e);
  e = {};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = -2;
  os_input_sdl_event(&e);
  OS_MOUSE_STATE m{};
  ASSERT_EQ(os_input_mouse_read(&m), OS_INPUT_OK);
  EXPECT_EQ(m.x, 30);
  EXPECT_EQ(m.y, 5);
  // Two notches the negative way: -2 * 120 = -240.
  EXPECT_EQ(m.z, -240);  // 120 a notch
  EXPECT_EQ(m.buttons[1], 0x80);  // right is the second button
}

}  // namespace
