/*
 * Turns keyboard, mouse and joystick reads into three byte arrays kept in one static state, which
 * callers read through live pointers. jx_input_init comes first: it registers the error table,
 * opens the device layer and creates the devices, while acquiring them is a separate step. Each
 * jx_input_poll then clears the joystick array and, in clearing mode, the mouse array before
 * folding in new readings; the keyboard array is replaced whole by a successful read. Window
 * messages drive acquire and release, and the resulting released flag decides whether a lost read
 * is retried.
 */
#include "platform/input/jx_input.h"

#include <cstdlib>
#include <cstring>

#include "os/os_input.h"
#include "platform/base/jx_base.h"
#include "platform/dsp/jx_dsp.h"
#include "platform/error/jx_error.h"
#include "platform/msgbox/jx_msgbox.h"

int jx_input_mouse_threshold = 8;

namespace {

// Rows are addressed by position: raise(14) reports the failed acquisition and raise(15) the
// missing device. Inserting or reordering a row changes what existing calls report.
const char* const kErrors[] = {
    "Couldn't create DirectInput!",
    "Couldn't initialize keyboard!",
    "Couldn't initialize joystick",
    "Couldn't initialize mouse",
    "Joystick IDInput::CreateDevice FAILED\n!",
    "Joystick IDInputDevice SetDataFormat FAILED!",
    "Joystick IDInputDevice SetCooperativeLevel FAILED!",
    "Joystick IDInputDevice SetProperty Range FAILED for X!",
    "Joystick IDInputDevice SetProperty Range  FAILED for Y!",
    "Joystick IDInputDevice SetProperty Range  FAILED for Z!",
    "Joystick IDInputDevice SetProperty Deadzone FAILED for X!",
    "Joystick IDInputDevice SetProperty Deadzone FAILED for Y!",
    "Joystick IDInputDevice SetProperty Deadzone FAILED for Z!",
    "Joystick couldn't convert to Device2!",
    "Joystick acquisition failed",
    "Don't have a current joystick device",
    "Mouse SetDataFormat",
    "Mouse SetCooperativeLevel",
    "Keyboard SetDataFormat",
    "Keyboard SetCooperativeLevel",
    nullptr,
};

enum { UP = 0, DOWN = 1, LEFT = 2, RIGHT = 3, BUTTON1 = 6 };
// Messages the window services do not name.
enum : uint32_t { kWmSetCursor = 0x0020, kWmEnterSizeMove = 0x0231 };

struct State {
  JX_INPUT_INIT* init = nullptr;
  int module = -1;
  bool open = false;  // the layer object
  bool mouse = false, keyboard = false, joystick = false;
  // Separate from the joystick flag: the calibration check clears only this one, which stops
  // polling while jx_input_deinit still knows there is a device to release.
  int joystick_present = 0;
  // Set by jx_input_acquire(0). While it is set, a lost read is not retried and jx_input_reacquire
  // lets the devices go instead of taking them.
  int released = 0;
  int clearing = 1;  // mouse mode
  uint8_t keys[256] = {};
  OS_MOUSE_STATE raw = {};
  // Keeps the movement unclamped for jx_input_get_mouse, while raw holds x and y limited to 128
  // either way.
  OS_MOUSE_STATE last = {};
  uint8_t mouse_ctl[JX_INPUT_CONTROLS] = {};
  uint8_t joy_ctl[JX_INPUT_CONTROLS] = {};
};

State g;

void raise(int row) { jx_error_raise(g.module, row, g.init); }

struct CharRow {
  uint16_t scan;
  char plain, shifted;
};
const CharRow kChars[] = {
    {2, '1', '!'},  {3, '2', '@'},  {4, '3', '#'},  {5, '4', '$'},   {6, '5', '%'},  {7, '6', '^'},
    {8, '7', '&'},  {9, '8', '*'},  {10, '9', '('}, {11, '0', ')'},  {16, 'q', 'Q'}, {17, 'w', 'W'},
    {18, 'e', 'E'}, {19, 'r', 'R'}, {20, 't', 'T'}, {21, 'y', 'Y'},  {22, 'u', 'U'}, {23, 'i', 'I'},
    {24, 'o', 'O'}, {25, 'p', 'P'}, {30, 'a', 'A'}, {31, 's', 'S'},  {32, 'd', 'D'}, {33, 'f', 'F'},
    {34, 'g', 'G'}, {35, 'h', 'H'}, {36, 'j', 'J'}, {37, 'k', 'K'},  {38, 'l', 'L'}, {44, 'z', 'Z'},
    {45, 'x', 'X'}, {46, 'c', 'C'}, {47, 'v', 'V'}, {48, 'b', 'B'},  {49, 'n', 'N'}, {50, 'm', 'M'},
    {12, '-', '_'}, {13, '=', '+'}, {26, '[', '{'}, {27, ']', '}'},  {39, ';', ':'}, {40, '\'', '"'},
    {41, '`', '~'}, {43, '\\', '|'}, {51, ',', '<'}, {52, '.', '>'}, {53, '/', '?'}, {55, '*', '*'},
    {57, ' ', ' '}, {1, 0x01, 0x01}, {14, 0x08, 0x08}, {15, 0x09, 0x09}, {28, 0x13, 0x13},
};
static_assert(sizeof kChars / sizeof kChars[0] == 53);

// A read that failed with a lost acquisition is retried after acquiring again,
// a few times at most: a device that keeps losing its input while acquire
// succeeds must not hold the game in the poll.
template <typename Read>
int32_t read_with_reacquire(OS_INPUT_DEVICE device, Read read) {
  int32_t r = read();
  // With four tries, a device that stays lost is read five times and acquired four times, then the
  // last error is returned.
  for (int tries = 0; r == DIERR_INPUTLOST && !g.released && tries < JX_INPUT_REACQUIRE_TRIES; ++tries) {
    int32_t a = os_input_acquire(device);
    // OS_INPUT_NOEFFECT means the device was already acquired, so the read is still worth
    // repeating.
    if (a != OS_INPUT_OK && a != OS_INPUT_NOEFFECT) break;
    r = read();
  }
  return r;
}

void add_capped(uint8_t* b, int32_t v) {
  // The sum is formed in 32 bits because 128 + 128 stored straight into a byte would wrap to 0;
  // here it stays at 128.
  int32_t s = int32_t(*b) + v;
  *b = uint8_t(s > 128 ? 128 : s);
}

void poll_mouse() {
  if (!g.mouse) return;
  OS_MOUSE_STATE st;
  // On failure the control bytes stay as they are: zero after a clearing poll, the earlier sums in
  // accumulating mode.
  if (read_with_reacquire(OS_INPUT_MOUSE, [&] { return os_input_mouse_read(&st); }) != OS_INPUT_OK) return;
  g.raw = st;
  g.last = st;
  int32_t x = st.x < -128 ? -128 : st.x > 128 ? 128 : st.x;
  int32_t y = st.y < -128 ? -128 : st.y > 128 ? 128 : st.y;
  g.raw.x = x;
  g.raw.y = y;
  const int t = jx_input_mouse_threshold;
  uint8_t* m = g.mouse_ctl;
  // The comparison is strict and the whole movement counts, not the excess: with a threshold of 8,
  // a movement of 8 adds nothing and 9 adds 9.
  if (x < -t) add_capped(&m[LEFT], -x);
  else if (x > t) add_capped(&m[RIGHT], x);
  if (y < -t) add_capped(&m[UP], -y);
  else if (y > t) add_capped(&m[DOWN], y);
  // Buttons are assigned rather than added, so a release shows even in accumulating mode, where
  // nothing clears the bytes beforehand.
  for (int b = 0; b < 4; ++b) m[BUTTON1 + b] = (st.buttons[b] & 0x80) ? 0x80 : 0;
  // Without diagonals the axis that moved further in this poll wins, and a tie keeps the vertical
  // one: (20, -30) leaves up at 30 and clears right, (25, 25) leaves only down. Accumulated bytes
  // decide whether there is a conflict, but not who wins it.
  if (g.init && g.init->diagonal == 0) {
    int ax = abs(x), ay = abs(y);
    bool vertical = m[UP] || m[DOWN], horizontal = m[LEFT] || m[RIGHT];
    if (vertical && horizontal) {
      if (ay > ax) m[LEFT] = m[RIGHT] = 0;
      else if (ax > ay) m[UP] = m[DOWN] = 0;
      else m[LEFT] = m[RIGHT] = 0;
    }
  }
  // One poll adds to only one side of an axis, so both are set when a byte survives from an
  // earlier poll. The larger stays whole instead of being reduced by the other: left 100 against
  // right 78 leaves left at 100.
  if (m[LEFT] && m[RIGHT]) {
    if (m[LEFT] <= m[RIGHT]) m[LEFT] = 0;
    else m[RIGHT] = 0;
  }
  if (m[UP] && m[DOWN]) {
    if (m[UP] <= m[DOWN]) m[UP] = 0;
    else m[DOWN] = 0;
  }
}

void poll_keyboard() {
  if (!g.keyboard) return;
  // Reading into a local buffer keeps the previous key state intact when the read fails.
  uint8_t k[256];
  if (read_with_reacquire(OS_INPUT_KEYBOARD, [&] { return os_input_keyboard_read(k); }) == OS_INPUT_OK)
    memcpy(g.keys, k, 256);
}

int poll_joystick() {
  if (!g.joystick_present || !g.joystick) return 0;
  int32_t r = os_input_joystick_poll();
  // jx_input_acquire leaves the joystick alone, so it is acquired here on demand. This call
  // reports no data; readings can follow from the next poll.
  if (r == DIERR_NOTACQUIRED || r == DIERR_INPUTLOST) {
    os_input_acquire(OS_INPUT_JOYSTICK);
    return 0;
  }
  if (r != OS_INPUT_OK) return 0;
  OS_JOY_STATE js;
  r = os_input_joystick_read(&js);
  if (r == DIERR_INPUTLOST) {
    jx_input_acquire_joystick();
    return 0;
  }
  if (r != OS_INPUT_OK) return 0;
  // Only deflected axes and pressed buttons are written, so this relies on jx_input_poll having
  // zeroed the array; otherwise a centred stick would keep its old deflection.
  uint8_t* j = g.joy_ctl;
  auto mag = [](int32_t v) { return uint8_t(v > 255 ? 255 : v); };
  if (js.x < 0) j[LEFT] = mag(-js.x);
  else if (js.x > 0) j[RIGHT] = mag(js.x);
  if (js.y < 0) j[UP] = mag(-js.y);
  else if (js.y > 0) j[DOWN] = mag(js.y);
  for (int b = 0; b < 3; ++b)
    if (js.buttons[b] & 0x80) j[BUTTON1 + b] = 0x80;
  return 1;
}

// Set-up of each attached joystick; the last one that completes is used.
void enum_joysticks() {
  int n = os_input_joystick_count();
  for (int i = 0; i < n; ++i) {
    if (!os_input_joystick_open(i)) {
      raise(4);
      g.joystick = false;
      continue;
    }
    // Axis 0 is x and axis 1 is y. The range limits a direction byte to 32, and the dead zone of
    // 5000 covers half the travel: a raw 24576 is halfway through the live part and gives 16.
    if (os_input_joystick_set_range(0, -32, 32) != OS_INPUT_OK) { raise(7); goto stop; }
    if (os_input_joystick_set_range(1, -32, 32) != OS_INPUT_OK) { raise(8); goto stop; }
    if (os_input_joystick_set_deadzone(0, 5000) != OS_INPUT_OK) { raise(10); goto stop; }
    if (os_input_joystick_set_deadzone(1, 5000) != OS_INPUT_OK) { raise(11); goto stop; }
    g.joystick = true;
    g.joystick_present = 1;
    continue;
  // A failed property ends the whole enumeration, so later joysticks are not tried, whereas a
  // failed open only skips to the next one.
  stop:
    os_input_release(OS_INPUT_JOYSTICK);
    g.joystick = false;
    g.joystick_present = 0;
    return;
  }
}

}  // namespace

// The pointer is kept, not copied, so the structure must outlive the module's use; diagonal is
// read again at each mouse poll. Joystick trouble does not fail the call. After a failure return
// the flags still tell jx_input_deinit what to release.
int jx_input_init(JX_INPUT_INIT* init) {
  g.init = init;
  g.module = jx_error_register("Input", kErrors);
  g.open = g.mouse = g.keyboard = g.joystick = false;
  g.joystick_present = 0;
  g.released = 0;
  g.clearing = 1;
  memset(g.keys, 0, sizeof g.keys);
  memset(g.mouse_ctl, 0, sizeof g.mouse_ctl);
  memset(g.joy_ctl, 0, sizeof g.joy_ctl);
  g.raw = g.last = {};
  // The display acquires and releases through the module (start, message boxes).
  jx_dsp_set_input_acquire([](int32_t on) { jx_input_acquire(on); });
  if (!os_input_open()) {
    raise(0);
    return 0;
  }
  g.open = true;
  enum_joysticks();
  if (!os_input_create(OS_INPUT_MOUSE)) {
    raise(3);
    return 0;
  }
  g.mouse = true;
  if (!os_input_create(OS_INPUT_KEYBOARD)) {
    raise(1);
    return 0;
  }
  g.keyboard = true;
  return 1;
}

void jx_input_deinit() {
  // Devices are released before the layer closes, and the cleared flags make a second call
  // harmless.
  if (g.mouse) os_input_release(OS_INPUT_MOUSE);
  if (g.keyboard) os_input_release(OS_INPUT_KEYBOARD);
  if (g.joystick) os_input_release(OS_INPUT_JOYSTICK);
  g.mouse = g.keyboard = g.joystick = false;
  g.joystick_present = 0;
  if (g.open) os_input_close();
  g.open = false;
}

void jx_input_poll_mouse_keyboard() {
  poll_mouse();
  poll_keyboard();
}

int jx_input_poll() {
  memset(g.joy_ctl, 0, sizeof g.joy_ctl);
  if (g.clearing) memset(g.mouse_ctl, 0, sizeof g.mouse_ctl);
  jx_input_poll_mouse_keyboard();
  return poll_joystick();
}

void jx_input_acquire(int on) {
  if (on) {
    if (g.mouse) {
      os_input_acquire(OS_INPUT_MOUSE);
      os_input_show_cursor(0);
    }
    if (g.keyboard) os_input_acquire(OS_INPUT_KEYBOARD);
  } else {
    if (g.mouse) {
      os_input_unacquire(OS_INPUT_MOUSE);
      os_input_show_cursor(1);
    }
    if (g.keyboard) os_input_unacquire(OS_INPUT_KEYBOARD);
  }
  // Cleared in both directions, so a key held while the focus went away does not remain down
  // afterwards.
  memset(g.keys, 0, sizeof g.keys);
  memset(g.mouse_ctl, 0, sizeof g.mouse_ctl);
  memset(g.joy_ctl, 0, sizeof g.joy_ctl);
  g.released = on ? 0 : 1;
}

// Applies the current released state to the devices again without touching the arrays or the
// cursor.
void jx_input_reacquire() {
  if (g.released == 0) {
    if (g.mouse) os_input_acquire(OS_INPUT_MOUSE);
    if (g.keyboard) os_input_acquire(OS_INPUT_KEYBOARD);
  } else {
    if (g.mouse) os_input_unacquire(OS_INPUT_MOUSE);
    if (g.keyboard) os_input_unacquire(OS_INPUT_KEYBOARD);
  }
}

int jx_input_window_hook(OS_WINDOW* window, uint32_t message, OS_WPARAM wparam, OS_LPARAM) {
  switch (message) {
    case WM_ACTIVATE:
      // The low word holds the activation state, 0 being inactive; the high word tells whether the
      // window is minimized and must be masked off.
      jx_input_acquire(int(wparam & 0xFFFF) != 0);
      break;
    case WM_SETFOCUS:
    case WM_LBUTTONDOWN:
      os_post_message(window, JX_WM_INPUT_ACQUIRE, 0, 0);
      break;
    case WM_EXITMENULOOP:
      // Leaving a menu takes the input back unless another window is in front by then.
      if (!os_get_foreground_window() || os_get_foreground_window() == window)
        os_post_message(window, JX_WM_INPUT_ACQUIRE, 0, 0);
      break;
    case WM_KILLFOCUS:
    case WM_ENTERMENULOOP:
    case kWmEnterSizeMove:
      jx_input_acquire(0);
      break;
    case kWmSetCursor:
      os_input_show_cursor(g.released ? 1 : 0);
      break;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of the command internally, so they are masked before
      // comparing.
      if ((wparam & 0xFFF0) == SC_MINIMIZE) jx_input_acquire(0);
      else if ((wparam & 0xFFF0) == SC_RESTORE) jx_input_acquire(1);
      break;
    case JX_WM_INPUT_ACQUIRE:
      jx_input_acquire(1);
      break;
    default:
      break;
  }
  return 1;
}

int jx_input_acquire_joystick() {
  if (!g.joystick) {
    raise(15);
    return 0;
  }
  int32_t r = os_input_acquire(OS_INPUT_JOYSTICK);
  if (r != OS_INPUT_OK && r != OS_INPUT_NOEFFECT) {
    raise(14);
    return 0;
  }
  return 1;
}

int jx_input_check_joystick() {
  int count = 0;
  for (int i = 0; i < 1000; ++i) {
    jx_input_poll();
    if (g.joy_ctl[UP] || g.joy_ctl[DOWN]) ++count;
    if (g.joy_ctl[LEFT] || g.joy_ctl[RIGHT]) ++count;
  }
  // A poll adds one for each deflected axis, so a stick held left throughout scores about 1000,
  // while a centred or absent one scores 0 and passes.
  if (count > 700) {
    jx_dsp_message_box(
        "Warning!  Your joystick appears to be uncalibrated!\nYou should either calibrate it or disable "
        "it.\n\nUntil your joystick is successfully calibrated, you will not be able to use the joystick "
        "with this program.",
        "Warning!", 0);
    g.joystick_present = 0;
    return 0;
  }
  return 1;
}

// Searches mouse, then joystick, then keys, and returns the index within the array that matched,
// without telling which array it was.
int jx_input_any_pressed() {
  const uint8_t* arrays[3] = {g.mouse_ctl, g.joy_ctl, g.keys};
  const int sizes[3] = {JX_INPUT_CONTROLS, JX_INPUT_CONTROLS, 256};
  for (int a = 0; a < 3; ++a)
    for (int i = 0; i < sizes[a]; ++i)
      if (arrays[a][i]) return jx_profile_is_vk() ? 1 : i;
  return 0;
}

uint8_t jx_input_get_key(uint16_t scan) { return scan < 256 ? g.keys[scan] : 0; }

void jx_input_set_key(uint16_t scan, uint8_t value) {
  if (scan < 256) g.keys[scan] = value;
}

// Movement comes from the last successful read, but buttons come from the control bytes, so
// clearing those also drops the buttons. Buttons 1 and 4 down give 0x9. Without a mouse the
// structure is left unwritten.
JX_INPUT_MOUSE* jx_input_get_mouse(JX_INPUT_MOUSE* out) {
  if (out && g.mouse) {
    out->x = g.last.x;
    out->y = g.last.y;
    out->z = g.last.z;
    out->buttons = 0;
    for (int b = 0; b < 4; ++b)
      if (g.mouse_ctl[BUTTON1 + b] & 0x80) out->buttons |= 1 << b;
  }
  return out;
}

uint8_t jx_input_scan_to_char(uint16_t scan, uint32_t flags) {
  if (scan >= 256) return 0;
  for (const CharRow& r : kChars)
    if (r.scan == scan) return uint8_t((flags & 1) ? r.shifted : r.plain);
  return 0;
}

void jx_input_mouse_mode(uint8_t mode) {
  // Other mode values leave the current mode in place.
  if (mode == 1) g.clearing = 1;
  else if (mode == 2) g.clearing = 0;
}

void jx_input_mouse_decay(uint8_t amount) {
  if (!g.mouse || g.clearing) return;
  // Lowers the four directions and stops at zero: with an amount of 50, 128 becomes 78 and 30
  // becomes 0. Button bytes are untouched.
  for (int i = UP; i <= RIGHT; ++i) g.mouse_ctl[i] = g.mouse_ctl[i] > amount ? uint8_t(g.mouse_ctl[i] - amount) : 0;
}

void jx_input_mouse_clear() {
  if (g.mouse) memset(g.mouse_ctl, 0, sizeof g.mouse_ctl);
}

// These three return the live arrays, so a caller's writes change the module's own state.
uint8_t* jx_input_keyboard_state() { return g.keys; }
uint8_t* jx_input_mouse_controls() { return g.mouse_ctl; }
uint8_t* jx_input_joystick_controls() { return g.joy_ctl; }
int jx_input_joystick_present() { return g.joystick_present; }
