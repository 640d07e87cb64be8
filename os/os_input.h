// os_input: the input devices: system keyboard, system mouse, one joystick.
//
// The layer keeps the raw state of each device, fed from the system's events
// (the window services hand on every event they pump, real or scripted) and
// from the layer's own events (os_input_feed). Devices behave like the
// acquired devices the games expect:
// a device is read only while acquired; losing the focus (or unacquiring)
// drops the acquisition, after which a read fails with DIERR_INPUTLOST until
// the device is acquired again; acquiring a foreground device fails while the
// window has no focus.
//
// Keyboard: 256 bytes by set-1 scan code (extended keys at +128: keypad Enter
// 156, Right Ctrl 157, Right Alt 184, the cursor block 199-211), 0x80 while a
// key is down. One table maps the system's key codes to these codes; the key
// messages of the window services carry the same codes.
// Mouse: relative movement x, y and wheel z (120 a notch) summed since the
// last read, four buttons (left, right, middle, fourth) with 0x80 while down.
// Acquiring the mouse captures it exclusively and hides the cursor.
// Joystick: axes scaled into a range (-32..32 by default) with a dead zone in
// 1/10000 of the half range (5000 by default): 0 inside it, rescaled beyond it
// so full deflection gives the range's end; three buttons used.
// Main thread only (events arrive on the pumping thread). Test hooks: os_test.h.
#pragma once
#include <cstdint>

// Set-1 scan codes by name: the keyboard state's indexes and the games' key
// maps' entries (a key map keeps the arrows and the page keys at their codes
// without the extension; the keyboard state has the cursor block at +128).
enum OS_SCAN : uint8_t {
  OS_SCAN_ESCAPE = 1,
  OS_SCAN_MINUS = 12,   // - of the main keyboard
  OS_SCAN_EQUALS = 13,  // = of the main keyboard
  OS_SCAN_TAB = 15,
  OS_SCAN_I = 23,
  OS_SCAN_O = 24,
  OS_SCAN_P = 25,
  OS_SCAN_ENTER = 28,
  OS_SCAN_CTRL = 29,
  OS_SCAN_A = 30,
  OS_SCAN_S = 31,
  OS_SCAN_H = 35,
  OS_SCAN_L = 38,
  OS_SCAN_SHIFT = 42,
  OS_SCAN_B = 48,
  OS_SCAN_ALT = 56,
  OS_SCAN_SPACE = 57,
  OS_SCAN_F1 = 59,
  OS_SCAN_F2 = 60,
  OS_SCAN_F3 = 61,
  OS_SCAN_F4 = 62,
  OS_SCAN_F5 = 63,
  OS_SCAN_F6 = 64,
  OS_SCAN_F7 = 65,
  OS_SCAN_F8 = 66,
  OS_SCAN_F9 = 67,
  OS_SCAN_F10 = 68,
  OS_SCAN_UP = 72,
  OS_SCAN_PAGE_UP = 73,
  OS_SCAN_PAD_MINUS = 74,
  OS_SCAN_LEFT = 75,
  OS_SCAN_RIGHT = 77,
  OS_SCAN_PAD_PLUS = 78,
  OS_SCAN_DOWN = 80,
  OS_SCAN_PAGE_DOWN = 81,
  OS_SCAN_EXTENDED = 128,  // added to a key of the cursor block or the right-hand Ctrl and Alt
  OS_SCAN_RIGHT_CTRL = 157,
  OS_SCAN_RIGHT_ALT = 184,
  OS_SCAN_CURSOR_UP = 200,
  OS_SCAN_CURSOR_LEFT = 203,
  OS_SCAN_CURSOR_RIGHT = 205,
  OS_SCAN_CURSOR_DOWN = 208,
};

// Results of the device calls.
enum : int32_t {
  OS_INPUT_OK = 0,
  OS_INPUT_NOEFFECT = 1,                         // acquire of an acquired device
  DIERR_INPUTLOST = int32_t(0x8007001E),         // acquisition lost; acquire again
  DIERR_NOTACQUIRED = int32_t(0x8007000C),       // never acquired
  DIERR_OTHERAPPHASPRIO = int32_t(0x80070005),   // acquire refused: no focus
  OS_INPUT_FAIL = int32_t(0x80004005),
};

enum OS_INPUT_DEVICE { OS_INPUT_KEYBOARD = 0, OS_INPUT_MOUSE = 1, OS_INPUT_JOYSTICK = 2 };

struct OS_MOUSE_STATE {  // the standard 16-byte mouse state
  int32_t x, y, z;
  uint8_t buttons[4];
};

struct OS_JOY_STATE {
  int32_t x, y;        // scaled by range and dead zone
  uint8_t buttons[3];  // 0x80 while down
};

// Opens the layer (the "DirectInput object"): SDL's joystick subsystem when it
// can be had, the event watch. 1 on success; 0 when scripted to fail.
int os_input_open();
void os_input_close();
int os_input_is_open();

// Device creation. Keyboard and mouse always exist once the layer is open.
int os_input_create(OS_INPUT_DEVICE device);   // 1/0
void os_input_release(OS_INPUT_DEVICE device);
int os_input_exists(OS_INPUT_DEVICE device);
int32_t os_input_acquire(OS_INPUT_DEVICE device);    // OS_INPUT_OK, OS_INPUT_NOEFFECT, DIERR_OTHERAPPHASPRIO
int32_t os_input_unacquire(OS_INPUT_DEVICE device);  // OS_INPUT_OK
int os_input_acquired(OS_INPUT_DEVICE device);

// Reads. Each returns OS_INPUT_OK or a DIERR_ code (the output left alone).
int32_t os_input_keyboard_read(uint8_t state[256]);
int32_t os_input_mouse_read(OS_MOUSE_STATE* state);  // movement since the last read
int32_t os_input_joystick_poll();                    // DIERR_NOTACQUIRED / DIERR_INPUTLOST / OK
int32_t os_input_joystick_read(OS_JOY_STATE* state);

// Joysticks attached (SDL's plus a scripted one); opening one makes it the
// joystick device. Range and dead zone apply to axis 0 (x) or 1 (y).
int os_input_joystick_count();
int os_input_joystick_open(int index);  // 1/0
int32_t os_input_joystick_set_range(int axis, int32_t min, int32_t max);
int32_t os_input_joystick_set_deadzone(int axis, int32_t deadzone);
// One axis value of SDL's span (-32768..32767) through a range and dead zone.
int32_t os_input_joy_scale(int32_t raw, int32_t min, int32_t max, int32_t deadzone);

// Cursor shown (1) or hidden (0).
void os_input_show_cursor(int show);
int os_input_cursor_shown();
// Focus of the game's window as the devices see it (1 at start).
void os_input_set_focus(int focus);
int os_input_focus();

// Scripted and real input take one path: an event in the layer's own terms.
enum OS_INPUT_EVENT_KIND {
  OS_IE_KEY,          // code = set-1 scan code, value = 1 down / 0 up
  OS_IE_MOUSE_MOVE,   // dx, dy
  OS_IE_MOUSE_WHEEL,  // dz (120 a notch)
  OS_IE_MOUSE_BUTTON, // code = 0..3, value = 1 down / 0 up
  OS_IE_JOY_AXIS,     // code = axis 0/1, value = -32768..32767
  OS_IE_JOY_BUTTON,   // code = 0..2, value = 1 down / 0 up
  OS_IE_FOCUS,        // value = 1 gained / 0 lost
};
struct OS_INPUT_EVENT {
  OS_INPUT_EVENT_KIND kind;
  int32_t code, value, dx, dy;
};
void os_input_feed(const OS_INPUT_EVENT* event);
