#include "platform/input/jx_input.h"

#include <gtest/gtest.h>

#include "os/os_input.h"
#include "os/os_test.h"
#include "os/os_window.h"
#include "platform/error/jx_error.h"
#include "platform/input/jx_play.h"

namespace {

void key(int scan, bool down) {
  OS_INPUT_EVENT e = {OS_IE_KEY, scan, down ? 1 : 0, 0, 0};
  os_input_feed(&e);
}
void move(int dx, int dy) {
  OS_INPUT_EVENT e = {OS_IE_MOUSE_MOVE, 0, 0, dx, dy};
  os_input_feed(&e);
}
void button(int b, bool down) {
  OS_INPUT_EVENT e = {OS_IE_MOUSE_BUTTON, b, down ? 1 : 0, 0, 0};
  os_input_feed(&e);
}
void stick(int x, int y) {
  OS_INPUT_EVENT e = {OS_IE_JOY_AXIS, 0, x, 0, 0};
  os_input_feed(&e);
  e.code = 1;
  e.value = y;
  os_input_feed(&e);
}
void joy_button(int b, bool down) {
  OS_INPUT_EVENT e = {OS_IE_JOY_BUTTON, b, down ? 1 : 0, 0, 0};
  os_input_feed(&e);
}

class Input : public testing::Test {
 protected:
  void SetUp() override {
    jx_error_init(nullptr);
    os_input_script_reset();
    jx_input_mouse_threshold = 8;
  }
  void Start(bool joystick, int diagonal = 0) {
    os_input_script_joystick(joystick);
    init_ = {0, diagonal};
    ASSERT_EQ(jx_input_init(&init_), 1);
    jx_input_acquire(1);
    jx_input_poll();  // the first poll acquires the joystick
  }
  void TearDown() override {
    jx_input_deinit();
    os_input_script_reset();
  }
  const uint8_t* mouse() { return jx_input_mouse_controls(); }
  const uint8_t* joy() { return jx_input_joystick_controls(); }
  JX_INPUT_INIT init_{};
};

TEST_F(Input, MouseThresholdClampAndCaps) {
  Start(false);
  struct Case {
    int dx, dy;
    uint8_t up, down, left, right;
  } cases[] = {
      {-8, 0, 0, 0, 0, 0},    {-9, 0, 0, 0, 9, 0},     {-300, 0, 0, 0, 128, 0}, {9, 0, 0, 0, 0, 9},
      {0, -9, 9, 0, 0, 0},    {0, 500, 0, 128, 0, 0},  {8, 8, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    move(c.dx, c.dy);
    jx_input_poll();
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    EXPECT_EQ(mouse()[0], c.up);
    EXPECT_EQ(mouse()[1], c.down);
    EXPECT_EQ(mouse()[2], c.left);
    EXPECT_EQ(mouse()[3], c.right);
  }
  // The last movement is kept unclamped for jx_input_get_mouse.
  move(-300, 2);
  button(0, true);
  button(3, true);
  jx_input_poll();
  JX_INPUT_MOUSE m{};
  EXPECT_EQ(jx_input_get_mouse(&m), &m);
  EXPECT_EQ(m.x, -300);
  EXPECT_EQ(m.y, 2);
  EXPECT_EQ(m.buttons, 0x9);
  EXPECT_EQ(mouse()[6], 0x80);
  EXPECT_EQ(mouse()[9], 0x80);
  EXPECT_EQ(jx_input_any_pressed(), 2);  // left (index 2) comes before the buttons
}

TEST_F(Input, DiagonalAndOppositeSuppression) {
  struct Case {
    int diagonal, dx, dy;
    uint8_t up, down, left, right;
  } cases[] = {
      {0, 20, -30, 30, 0, 0, 0},   {0, -40, 30, 0, 0, 40, 0}, {0, 25, 25, 0, 25, 0, 0},
      {1, 20, -30, 30, 0, 0, 20},
  };
  for (const Case& c : cases) {
    Start(false, c.diagonal);
    move(c.dx, c.dy);
    jx_input_poll();
    SCOPED_TRACE(testing::Message() << c.diagonal << ": " << c.dx << "," << c.dy);
    EXPECT_EQ(mouse()[0], c.up);
    EXPECT_EQ(mouse()[1], c.down);
    EXPECT_EQ(mouse()[2], c.left);
    EXPECT_EQ(mouse()[3], c.right);
    jx_input_deinit();
  }
  // Accumulating mode: the sum is capped, never wrapped; opposite directions
  // keep the larger (a tie clears left); decay lowers the bytes.
  Start(false, 1);
  jx_input_mouse_mode(2);
  move(100, 0);
  jx_input_poll();
  move(100, 0);
  jx_input_poll();
  EXPECT_EQ(mouse()[3], 128);
  jx_input_mouse_decay(50);
  EXPECT_EQ(mouse()[3], 78);
  move(-78, 0);
  jx_input_poll();
  EXPECT_EQ(mouse()[2], 0);  // tie: left cleared
  EXPECT_EQ(mouse()[3], 78);
  move(-100, 0);
  jx_input_poll();
  EXPECT_EQ(mouse()[2], 100);
  EXPECT_EQ(mouse()[3], 0);
  jx_input_mouse_clear();
  EXPECT_EQ(mouse()[2], 0);
}

TEST_F(Input, JoystickDeadZoneScaleAndButtons) {
  Start(true);
  ASSERT_EQ(jx_input_joystick_present(), 1);
  struct Case {
    int x, y;
    uint8_t up, down, left, right;
  } cases[] = {
      {-32768, 32767, 0, 32, 32, 0},  // full left and down
      {0, 0, 0, 0, 0, 0},             // centred
      {16384, -16384, 0, 0, 0, 0},    // inside the dead zone (half the range)
      {24576, 0, 0, 0, 0, 16},        // three quarters: half of the live span
      {0, -32768, 32, 0, 0, 0},
  };
  for (const Case& c : cases) {
    stick(c.x, c.y);
    EXPECT_EQ(jx_input_poll(), 1);
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(joy()[0], c.up);
    EXPECT_EQ(joy()[1], c.down);
    EXPECT_EQ(joy()[2], c.left);
    EXPECT_EQ(joy()[3], c.right);
  }
  joy_button(1, true);
  jx_input_poll();
  EXPECT_EQ(joy()[7], 0x80);
  EXPECT_EQ(joy()[6], 0);
  EXPECT_EQ(os_input_joy_scale(32767, -32, 32, 5000), 32);
  EXPECT_EQ(os_input_joy_scale(-32768, -32, 32, 0), -32);
  EXPECT_EQ(os_input_joy_scale(-16384, -32, 32, 0), -16);
}

TEST_F(Input, KeyboardFocusLossAndBoundedReacquire) {
  Start(false);
  key(200, true);
  key(57, true);
  jx_input_poll();
  EXPECT_EQ(jx_input_get_key(200), 0x80);
  EXPECT_EQ(jx_input_any_pressed(), 57);
  EXPECT_EQ(jx_input_get_key(256), 0);
  jx_input_set_key(300, 1);  // ignored
  // Losing the focus lets keys go and drops the acquisition; the window hook
  // releases, so the state arrays are clear and a lost read is not retried.
  os_input_set_focus(0);
  jx_input_window_hook(nullptr, WM_KILLFOCUS, 0, 0);
  EXPECT_EQ(jx_input_any_pressed(), 0);
  EXPECT_EQ(os_input_cursor_shown(), 1);
  int before = os_input_acquire_count(OS_INPUT_KEYBOARD);
  jx_input_poll();
  EXPECT_EQ(os_input_acquire_count(OS_INPUT_KEYBOARD), before);
  EXPECT_EQ(jx_input_get_key(200), 0);
  // Focus back: the hook posts 1093 to the window, whose procedure (the hook
  // again) acquires.
  os_input_set_focus(1);
  OS_WINDOW_CLASS wc{};
  wc.proc = [](OS_WINDOW* w, uint32_t m, OS_WPARAM wp, OS_LPARAM lp) -> OS_LRESULT {
    jx_input_window_hook(w, m, wp, lp);
    return os_def_window_proc(w, m, wp, lp);
  };
  wc.class_name = "INPUTTEST";
  ASSERT_EQ(os_register_class(&wc), 1);
  OS_WINDOW* win = os_create_window("INPUTTEST", "t", 0, 0, 0, 64, 48, nullptr);
  ASSERT_NE(win, nullptr);
  jx_input_window_hook(win, WM_SETFOCUS, 0, 0);
  EXPECT_FALSE(os_input_acquired(OS_INPUT_KEYBOARD));
  OS_MSG msg;
  ASSERT_EQ(os_peek_message(&msg, nullptr, PM_REMOVE), 1);
  EXPECT_EQ(msg.message, 1093u);
  os_dispatch_message(&msg);
  EXPECT_TRUE(os_input_acquired(OS_INPUT_KEYBOARD));
  os_destroy_window(win);
  EXPECT_EQ(os_input_cursor_shown(), 0);
  key(30, true);
  jx_input_poll();
  EXPECT_EQ(jx_input_get_key(30), 0x80);
  // A device that keeps losing its input while acquire succeeds: the poll
  // gives up after a few tries and the array keeps its old state.
  os_input_script_read_failures(OS_INPUT_KEYBOARD, 1000, DIERR_INPUTLOST);
  before = os_input_acquire_count(OS_INPUT_KEYBOARD);
  key(30, false);
  jx_input_poll();
  EXPECT_EQ(os_input_acquire_count(OS_INPUT_KEYBOARD) - before, int(JX_INPUT_REACQUIRE_TRIES));
  EXPECT_EQ(jx_input_get_key(30), 0x80);
  // One lost read is recovered within the poll.
  os_input_script_read_failures(OS_INPUT_KEYBOARD, 1, DIERR_INPUTLOST);
  jx_input_poll();
  EXPECT_EQ(jx_input_get_key(30), 0);
}

TEST_F(Input, ScriptedEventsOfTheWindowServicesReachTheDevices) {
  Start(false);
  os_script_enable(1);
  OS_SCRIPT_EVENT e{};
  e.kind = OS_SE_KEY;
  e.code = 157;  // Right Ctrl
  e.down = 1;
  os_script_push(10, &e);
  e = {};
  e.kind = OS_SE_MOUSE_MOVE;
  e.dx = -50;
  os_script_push(20, &e);
  OS_MSG msg;
  while (os_peek_message(&msg, nullptr, PM_REMOVE)) {}
  jx_input_poll();
  EXPECT_EQ(jx_input_get_key(157), 0);  // not due yet
  os_script_advance(20);
  while (os_peek_message(&msg, nullptr, PM_REMOVE)) {}
  jx_input_poll();
  EXPECT_EQ(jx_input_get_key(157), 0x80);
  EXPECT_EQ(mouse()[2], 50);
  os_script_enable(0);
}

TEST_F(Input, CalibrationTestAndTextTable) {
  Start(true);
  stick(-32768, 0);  // held left for every poll
  EXPECT_EQ(jx_input_check_joystick(), 0);
  auto log = os_msgbox_sink_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].caption, "Warning!");
  EXPECT_EQ(jx_input_joystick_present(), 0);
  jx_input_deinit();
  os_msgbox_sink_clear();
  Start(true);
  stick(0, 0);
  EXPECT_EQ(jx_input_check_joystick(), 1);
  EXPECT_TRUE(os_msgbox_sink_log().empty());

  EXPECT_EQ(jx_input_scan_to_char(30, 0), 'a');
  EXPECT_EQ(jx_input_scan_to_char(30, 1), 'A');
  EXPECT_EQ(jx_input_scan_to_char(28, 0), 0x13);
  EXPECT_EQ(jx_input_scan_to_char(58, 0), 0);
  EXPECT_EQ(jx_input_scan_to_char(3, 1), '@');
  EXPECT_EQ(jx_input_scan_to_char(300, 0), 0);
}

TEST_F(Input, AcquireFailsWithoutFocusAndErrors) {
  Start(false);
  jx_input_acquire(0);
  os_input_set_focus(0);
  jx_input_acquire(1);
  EXPECT_FALSE(os_input_acquired(OS_INPUT_KEYBOARD));
  key(30, true);
  jx_input_poll();  // not acquired: nothing read, no endless retry
  EXPECT_EQ(jx_input_get_key(30), 0);
  EXPECT_EQ(jx_input_acquire_joystick(), 0);
  EXPECT_EQ(jx_error_pending_row(), 15);
  jx_input_deinit();
  os_input_script_open_fails(1);
  EXPECT_EQ(jx_input_init(&init_), 0);
  EXPECT_EQ(jx_error_pending_row(), 0);
}

// Players over scripted devices.
class Player : public Input {
 protected:
  void SetUp() override {
    Input::SetUp();
    Start(true);
    ASSERT_EQ(jx_play_init(&pinit_), 1);
  }
  void TearDown() override {
    jx_play_deinit();
    Input::TearDown();
  }
  void Pass() {
    jx_input_poll();
    jx_play_update();
  }
  JX_MODULE_INIT pinit_{0};
};

TEST_F(Player, DefaultsAndOrAcrossDevices) {
  JX_PLAYER p1, p2;
  memset(&p1, 0xAA, sizeof p1);
  jx_play_update();  // nothing registered: nothing written
  EXPECT_EQ(p1.up, 0xAA);
  ASSERT_EQ(jx_play_register(&p1), 1);
  ASSERT_EQ(jx_play_register(&p2), 1);
  EXPECT_EQ(p1.game_head[0], 0);
  EXPECT_EQ(p1.game_tail[455], 0);
  Pass();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(p1.button[i], 0);
  EXPECT_EQ(p1.up, 0);
  // Up arrow OR stick up 20 -> 0x94; mouse left 17 -> 17.
  key(200, true);
  stick(0, -26624);  // 0.8125 of full deflection: 20 of 32 after the dead zone
  Pass();
  EXPECT_EQ(p1.up, 0x80 | jx_input_joystick_controls()[0]);
  EXPECT_EQ(jx_input_joystick_controls()[0], 20);
  EXPECT_EQ(p1.up, 0x94);
  move(-17, 0);
  Pass();
  EXPECT_EQ(p1.left, 17);
  // Space, left mouse button and stick button 1 all reach button 3.
  button(0, true);
  Pass();
  EXPECT_EQ(p1.button[2], 0x80);
  EXPECT_EQ(p1.button[0], 0);
  // The second player has W S A D R F LShift LCtrl and nothing else.
  key(17, true);
  key(29, true);
  Pass();
  EXPECT_EQ(p2.up, 0x80);
  EXPECT_EQ(p2.button[3], 0x80);
  EXPECT_EQ(p2.left, 0);
  EXPECT_EQ(p2.button[2], 0);
  // Focus loss releases every control.
  jx_input_window_hook(nullptr, WM_ACTIVATE, WA_INACTIVE, 0);
  os_input_set_focus(0);
  Pass();
  EXPECT_EQ(p1.up, 0);
  EXPECT_EQ(p1.button[2], 0);
  EXPECT_EQ(p2.up, 0);
}

TEST_F(Player, ConfigurationPriorityAndSetup) {
  JX_PLAYER p;
  ASSERT_EQ(jx_play_register(&p), 1);
  // Configuration 2 binds key A to left.
  ASSERT_EQ(jx_play_setup(&p, 2, -1, -1, 30, -1, -1, -1, -1, -1), 1);
  key(30, true);
  Pass();
  EXPECT_EQ(p.left, 0x80);
  key(203, true);
  Pass();
  EXPECT_EQ(p.left, 0x80);
  // Configuration 1 wins and nothing of configuration 2 is merged in: the
  // stick's left in configuration 1 plus key A in configuration 2.
  key(203, false);
  stick(-32768, 0);
  Pass();
  EXPECT_EQ(p.left, 32);
  // Replace only the mouse binding of up in configuration 1.
  ASSERT_EQ(jx_play_setup(&p, 1, 405, -1, -1, -1, -1, -1, -1, -1), 1);
  key(200, true);
  Pass();
  EXPECT_EQ(p.up, 0x80);  // the keyboard binding stayed
  // Errors: bad configuration first, even for a null player; bad codes.
  EXPECT_EQ(jx_play_setup(nullptr, 0, -1, -1, -1, -1, -1, -1, -1, -1), 0);
  EXPECT_EQ(jx_error_pending_row(), 4);
  EXPECT_EQ(jx_play_setup(nullptr, 6, -1, -1, -1, -1, -1, -1, -1, -1), 0);
  EXPECT_EQ(jx_error_pending_row(), 4);
  EXPECT_EQ(jx_play_setup(nullptr, 1, -1, -1, -1, -1, -1, -1, -1, -1), 0);
  EXPECT_EQ(jx_error_pending_row(), 0);
  JX_PLAYER stranger;
  EXPECT_EQ(jx_play_setup(&stranger, 1, -1, -1, -1, -1, -1, -1, -1, -1), 0);
  EXPECT_EQ(jx_error_pending_row(), 1);
  EXPECT_EQ(jx_play_setup(&p, 1, 438, -1, -1, -1, -1, -1, -1, -1), 1);
  EXPECT_EQ(jx_error_pending_row(), 2);
  for (int bad : {256, 438, 538, -2, 399}) {
    EXPECT_EQ(jx_play_control_state(bad), nullptr) << bad;
    EXPECT_EQ(jx_play_control_device(bad), 0);
  }
  EXPECT_EQ(jx_play_control_state(255), jx_input_keyboard_state() + 255);
  EXPECT_EQ(jx_play_control_state(437), jx_input_mouse_controls() + 37);
  EXPECT_EQ(jx_play_control_state(537), jx_input_joystick_controls() + 37);
  EXPECT_EQ(jx_play_control_device(537), 500);
}

TEST_F(Player, RemoveEveryRegistration) {
  JX_PLAYER p;
  ASSERT_EQ(jx_play_register(&p), 1);
  ASSERT_EQ(jx_play_register(&p), 1);
  EXPECT_EQ(jx_play_remove(&p), 1);
  EXPECT_EQ(jx_play_remove(&p), 0);
  EXPECT_EQ(jx_error_pending_row(), 1);
  EXPECT_EQ(jx_play_register(nullptr), 0);
  EXPECT_EQ(jx_error_pending_row(), 0);
  EXPECT_EQ(jx_play_init(nullptr), 0);
}

}  // namespace
