// jx_input: the game's input devices (system keyboard, system mouse, at most
// one joystick) read once per pass into three state arrays.
//
// jx_input_poll fills the keyboard state array (256 bytes by scan code, 0x80
// while down), the mouse control array and the joystick control array (38
// bytes each: 0 up, 1 down, 2 left, 3 right as movement or deflection, 6.. the
// buttons as 0x80). The player module binds players' controls to these bytes.
// The window hook acquires and releases keyboard and mouse as the window gains
// and loses the user. Errors follow the module pattern under "Input"; every
// call returns its failure value (0) whether or not the box is shown.
// Main thread only.
#pragma once
#include <cstdint>

#include "os/os_window.h"

struct JX_INPUT_INIT {
  int32_t verbose;
  int32_t diagonal;  // nonzero: the mouse may report two perpendicular directions
};

enum { JX_INPUT_CONTROLS = 38 };

struct JX_INPUT_MOUSE {
  int32_t x, y, z;
  int32_t buttons;  // bit n: button n+1 down
};

// The movement a mouse axis must exceed in one poll (8 at start); the game may set it.
extern int jx_input_mouse_threshold;

int jx_input_init(JX_INPUT_INIT* init);  // 1/0; needs the layer's devices
void jx_input_deinit();
int jx_input_poll();  // 1 when the joystick was read in this call
void jx_input_poll_mouse_keyboard();
void jx_input_acquire(int on);  // nonzero acquires keyboard and mouse, 0 releases
void jx_input_reacquire();
// The game's window procedure calls it for every message; always 1.
int jx_input_window_hook(OS_WINDOW* window, uint32_t message, OS_WPARAM wparam, OS_LPARAM lparam);
int jx_input_check_joystick();  // 1 calibrated or none, 0 after the warning
int jx_input_acquire_joystick();
int jx_input_any_pressed();
uint8_t jx_input_get_key(uint16_t scan);
void jx_input_set_key(uint16_t scan, uint8_t value);
JX_INPUT_MOUSE* jx_input_get_mouse(JX_INPUT_MOUSE* out);
uint8_t jx_input_scan_to_char(uint16_t scan, uint32_t flags);  // flag bit 0: shifted
void jx_input_mouse_mode(uint8_t mode);  // 1 clearing, 2 accumulating
void jx_input_mouse_decay(uint8_t amount);
void jx_input_mouse_clear();

// The state arrays (the player module's control codes name their bytes).
uint8_t* jx_input_keyboard_state();  // 256 bytes
uint8_t* jx_input_mouse_controls();  // 38 bytes
uint8_t* jx_input_joystick_controls();  // 38 bytes
int jx_input_joystick_present();

// Posted to the window by the hook on focus and click: acquires once the focus has settled.
enum : uint32_t { JX_WM_INPUT_ACQUIRE = 0x0400 + 69 };
// Re-acquire attempts after a lost read within one poll (bounded).
enum { JX_INPUT_REACQUIRE_TRIES = 4 };
