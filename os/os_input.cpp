/*
 * Keeps the state of a keyboard, a mouse and a joystick for callers that read them by polling. SDL
 * events are translated and passed to os_input_feed, which also takes events made by hand; it
 * updates the one shared State that the read functions copy out. The order of calls is open,
 * create, acquire, read, with os_input_joystick_open doing the create for a joystick. Losing the
 * focus drops every acquisition, and the caller must acquire again after it returns. The script
 * functions stage failures and a joystick without hardware.
 */
#include "os/os_input.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "os/os_input_local.h"
#include "os/os_test.h"
#include "os/os_window_local.h"

namespace {

// One device as its reader sees it: it must exist to be acquired and be acquired to be read. The
// acquired and lost flags are never both set.
struct Device {
  bool exists = false;
  bool acquired = false;
  bool lost = false;      // acquisition dropped since the last acquire
  int fail_reads = 0;     // scripted
  int32_t fail_code = 0;
  bool acquire_fails = false;
  int acquire_calls = 0;
};

// The range reported to the reader, and the deadzone in 1/10000 of the travel from the centre;
// 5000 ignores the inner half.
struct Axis {
  int32_t min = -32, max = 32, deadzone = 5000;
};

struct State {
  bool open = false;
  bool open_fails = false;
  bool sdl_joystick = false;  // the joystick subsystem is ours to quit
  int focus = 1;
  int cursor_shown = 1;
  Device dev[3];
  uint8_t keys[256] = {};
  // Keys that went down while something else had the keys (the window menu):
  // not the reader's until they come up again.
  bool keys_elsewhere = false;
  bool not_ours[256] = {};
  OS_MOUSE_STATE mouse = {};       // movement since the last read, buttons now
  int32_t joy_raw[2] = {};
  uint8_t joy_buttons[3] = {};
  Axis axis[2];
  bool script_joystick = false;
  // While this is -1 no joystick is chosen and os_input_create refuses the joystick device.
  int joy_index = -1;             // opened joystick: 0 scripted, else SDL index + offset
  SDL_Joystick* joy = nullptr;
};

State& st() {
  static State s;
  return s;
}

int sdl_joy_count() {
  if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return 0;
  int n = SDL_NumJoysticks();
  return n < 0 ? 0 : n;
}

// Only an acquired device becomes lost, so one that was never acquired goes on reporting
// DIERR_NOTACQUIRED rather than DIERR_INPUTLOST.
void lose(Device& d) {
  if (d.acquired) {
    d.acquired = false;
    d.lost = true;
  }
}

void apply_mouse_capture(bool on) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
}

// The gate in front of every read. Scripted failures come before the acquisition check, so they
// are returned, and used up, even while the device is not acquired.
int32_t check_read(Device& d) {
  if (!d.exists) return OS_INPUT_FAIL;
  if (d.fail_reads > 0) {
    --d.fail_reads;
    return d.fail_code;
  }
  if (!d.acquired) return d.lost ? DIERR_INPUTLOST : DIERR_NOTACQUIRED;
  return OS_INPUT_OK;
}

}  // namespace

// The window services' key table is the one table of scan codes.
int os_input_scan_from_sdl(int sdl_scancode) {
  if (sdl_scancode <= SDL_SCANCODE_UNKNOWN || sdl_scancode >= SDL_NUM_SCANCODES) return 0;
  const OS_KEY_ROW* row = os_key_row(SDL_Scancode(sdl_scancode));
  // Extended keys take the upper half of the 256 codes: scan 28 with the extended mark becomes
  // 156. 0 means that the key has no code.
  return row ? row->scan + (row->extended ? 128 : 0) : 0;
}

// Inverts the table by trying every SDL code in turn, so the lowest one wins if two share a scan
// code. Scan 0 matches nothing, as it stands for keys without a code.
int os_input_sdl_from_scan(int scan) {
  for (int sc = 1; sc < SDL_NUM_SCANCODES; ++sc)
    if (os_input_scan_from_sdl(sc) == scan && scan != 0) return sc;
  return SDL_SCANCODE_UNKNOWN;
}

int os_input_open() {
  State& s = st();
  if (s.open) return 1;
  if (s.open_fails) return 0;
  if (!SDL_WasInit(SDL_INIT_JOYSTICK)) {
    // No joystick subsystem is fine: the keyboard and mouse still work.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) s.sdl_joystick = true;
  }
  s.open = true;
  return 1;
}

void os_input_close() {
  State& s = st();
  if (!s.open) return;
  // Devices are released first, because the joystick's SDL handle has to be closed before its
  // subsystem quits.
  for (int d = 0; d < 3; ++d) os_input_release(OS_INPUT_DEVICE(d));
  if (s.sdl_joystick) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  s.sdl_joystick = false;
  s.open = false;
}

int os_input_is_open() { return st().open; }

int os_input_create(OS_INPUT_DEVICE device) {
  State& s = st();
  if (!s.open || device < 0 || device > 2) return 0;
  if (device == OS_INPUT_JOYSTICK && s.joy_index < 0) return 0;
  s.dev[device].exists = true;
  s.dev[device].acquired = false;
  s.dev[device].lost = false;
  if (device == OS_INPUT_KEYBOARD) memset(s.keys, 0, sizeof s.keys);
  if (device == OS_INPUT_MOUSE) s.mouse = {};
  return 1;
}

void os_input_release(OS_INPUT_DEVICE device) {
  State& s = st();
  if (device < 0 || device > 2) return;
  Device& d = s.dev[device];
  // This has to come before exists is cleared: os_input_unacquire refuses a device that does not
  // exist, and the mouse would stay captured.
  if (d.acquired) os_input_unacquire(device);
  d.exists = false;
  d.lost = false;
  if (device == OS_INPUT_JOYSTICK) {
    if (s.joy) SDL_JoystickClose(s.joy);
    s.joy = nullptr;
    s.joy_index = -1;
    // Range and deadzone belong to the opened joystick; the next one starts from the defaults
    // again.
    s.axis[0] = s.axis[1] = Axis();
  }
}

int os_input_exists(OS_INPUT_DEVICE device) {
  return device >= 0 && device <= 2 && st().dev[device].exists;
}

int32_t os_input_acquire(OS_INPUT_DEVICE device) {
  State& s = st();
  if (device < 0 || device > 2 || !s.dev[device].exists) return OS_INPUT_FAIL;
  Device& d = s.dev[device];
  // Counted before the checks below, so refused and repeated attempts count too; attempts on a
  // device that does not exist do not.
  ++d.acquire_calls;
  if (d.acquire_fails || !s.focus) return DIERR_OTHERAPPHASPRIO;
  // A repeated acquire leaves before the reset below, so mouse movement not yet read is kept.
  if (d.acquired) return OS_INPUT_NOEFFECT;
  d.acquired = true;
  d.lost = false;
  if (device == OS_INPUT_MOUSE) {
    s.mouse.x = s.mouse.y = s.mouse.z = 0;  // movement counts from the capture
    apply_mouse_capture(true);
  }
  return OS_INPUT_OK;
}

int32_t os_input_unacquire(OS_INPUT_DEVICE device) {
  State& s = st();
  if (device < 0 || device > 2 || !s.dev[device].exists) return OS_INPUT_FAIL;
  Device& d = s.dev[device];
  bool was = d.acquired;
  d.acquired = false;
  // Giving a device up on purpose is no loss: later reads report DIERR_NOTACQUIRED, not
  // DIERR_INPUTLOST.
  d.lost = false;
  if (device == OS_INPUT_MOUSE && was) apply_mouse_capture(false);
  return OS_INPUT_OK;
}

int os_input_acquired(OS_INPUT_DEVICE device) {
  return device >= 0 && device <= 2 && st().dev[device].acquired;
}

int32_t os_input_keyboard_read(uint8_t state[256]) {
  State& s = st();
  int32_t r = check_read(s.dev[OS_INPUT_KEYBOARD]);
  if (r != OS_INPUT_OK) return r;
  // Keys pressed while something else had the keyboard are reported as up. On a failed read the
  // caller's buffer is left as it was.
  for (int i = 0; i < 256; ++i) state[i] = s.not_ours[i] ? 0 : s.keys[i];
  return OS_INPUT_OK;
}

int32_t os_input_mouse_read(OS_MOUSE_STATE* state) {
  State& s = st();
  int32_t r = check_read(s.dev[OS_INPUT_MOUSE]);
  if (r != OS_INPUT_OK) return r;
  *state = s.mouse;
  // Movement is handed out once, so two reads in a row give the distance and then 0; buttons keep
  // their state.
  s.mouse.x = s.mouse.y = s.mouse.z = 0;
  return OS_INPUT_OK;
}

int32_t os_input_joystick_poll() {
  State& s = st();
  Device& d = s.dev[OS_INPUT_JOYSTICK];
  if (!d.exists) return OS_INPUT_FAIL;
  if (!d.acquired) return d.lost ? DIERR_INPUTLOST : DIERR_NOTACQUIRED;
  // A scripted joystick has no SDL handle, so its poll succeeds and leaves the values fed by
  // events in place. Axes and buttons that the hardware lacks are skipped.
  if (s.joy) {
    SDL_JoystickUpdate();
    for (int a = 0; a < 2; ++a)
      if (SDL_JoystickNumAxes(s.joy) > a) s.joy_raw[a] = SDL_JoystickGetAxis(s.joy, a);
    for (int b = 0; b < 3; ++b)
      if (SDL_JoystickNumButtons(s.joy) > b) s.joy_buttons[b] = SDL_JoystickGetButton(s.joy, b) ? 0x80 : 0;
  }
  return OS_INPUT_OK;
}

// Scales the values left by the last poll or event; it does not poll by itself.
int32_t os_input_joystick_read(OS_JOY_STATE* state) {
  State& s = st();
  int32_t r = check_read(s.dev[OS_INPUT_JOYSTICK]);
  if (r != OS_INPUT_OK) return r;
  state->x = os_input_joy_scale(s.joy_raw[0], s.axis[0].min, s.axis[0].max, s.axis[0].deadzone);
  state->y = os_input_joy_scale(s.joy_raw[1], s.axis[1].min, s.axis[1].max, s.axis[1].deadzone);
  memcpy(state->buttons, s.joy_buttons, 3);
  return OS_INPUT_OK;
}

// Maps a raw axis value to min..max with a flat zone around the centre, stretching the rest so
// that full deflection still reaches the ends. With -32..32 and deadzone 5000, raw -16384 gives
// mag 32768, equal to dz, and returns 0. Raw -24576 gives mag 49152, halfway from dz to the end,
// and returns -16.
int32_t os_input_joy_scale(int32_t raw, int32_t min, int32_t max, int32_t deadzone) {
  if (deadzone < 0) deadzone = 0;
  if (deadzone > 10000) deadzone = 10000;
  if (raw < -32768) raw = -32768;
  if (raw > 32767) raw = 32767;
  // Distance from the centre in 1/65536 of the half span; full deflection = 65536.
  int64_t mag = raw < 0 ? int64_t(-raw) * 65536 / 32768 : int64_t(raw) * 65536 / 32767;
  int64_t dz = int64_t(deadzone) * 65536 / 10000;
  int64_t centre2 = int64_t(min) + max;  // twice the centre of the range
  int64_t half = (int64_t(max) - min);    // twice the half range
  // A deadzone of 10000 makes dz 65536, so every input returns the centre here and the division
  // below never has a zero divisor.
  if (mag <= dz || dz >= 65536) return int32_t(centre2 / 2);
  int64_t out = ((mag - dz) * half + (65536 - dz)) / (2 * (65536 - dz));  // rounded
  return int32_t(raw < 0 ? centre2 / 2 - out : centre2 / 2 + out);
}

int os_input_joystick_count() {
  State& s = st();
  if (!s.open) return 0;
  return (s.script_joystick ? 1 : 0) + sdl_joy_count();
}

int os_input_joystick_open(int index) {
  State& s = st();
  if (!s.open || index < 0 || index >= os_input_joystick_count()) return 0;
  if (s.joy) SDL_JoystickClose(s.joy);
  s.joy = nullptr;
  // A scripted joystick takes index 0 and moves the real ones up by one: index 1 is then SDL's 0,
  // and index 0 gives -1, which opens no SDL device.
  int sdl_index = index - (s.script_joystick ? 1 : 0);
  if (sdl_index >= 0) {
    s.joy = SDL_JoystickOpen(sdl_index);
    if (!s.joy) return 0;
  }
  // Set before the create call below, which refuses a joystick while the index is negative.
  s.joy_index = index;
  s.joy_raw[0] = s.joy_raw[1] = 0;
  memset(s.joy_buttons, 0, sizeof s.joy_buttons);
  return os_input_create(OS_INPUT_JOYSTICK);
}

int32_t os_input_joystick_set_range(int axis, int32_t min, int32_t max) {
  State& s = st();
  // The device must exist already, so ranges are set after opening. Equal ends are accepted and
  // pin the axis to one value.
  if (axis < 0 || axis > 1 || min > max || !s.dev[OS_INPUT_JOYSTICK].exists) return OS_INPUT_FAIL;
  s.axis[axis].min = min;
  s.axis[axis].max = max;
  return OS_INPUT_OK;
}

int32_t os_input_joystick_set_deadzone(int axis, int32_t deadzone) {
  State& s = st();
  if (axis < 0 || axis > 1 || deadzone < 0 || deadzone > 10000 || !s.dev[OS_INPUT_JOYSTICK].exists)
    return OS_INPUT_FAIL;
  s.axis[axis].deadzone = deadzone;
  return OS_INPUT_OK;
}

void os_input_show_cursor(int show) {
  st().cursor_shown = show ? 1 : 0;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

int os_input_cursor_shown() { return st().cursor_shown; }

// Goes through os_input_feed, so a focus change made by a call has the same effects as one from a
// window event.
void os_input_set_focus(int focus) {
  OS_INPUT_EVENT e = {OS_IE_FOCUS, 0, focus ? 1 : 0, 0, 0};
  os_input_feed(&e);
}

int os_input_focus() { return st().focus; }

void os_input_feed(const OS_INPUT_EVENT* e) {
  State& s = st();
  if (!e) return;
  switch (e->kind) {
    case OS_IE_KEY:
      if (e->code > 0 && e->code < 256) {
        s.keys[e->code] = e->value ? 0x80 : 0;
        // A key pressed while keys_elsewhere is on is marked, and repeats keep the mark after the
        // flag goes off. Only the release clears it, so the key that closes a menu does not also
        // reach the reader.
        s.not_ours[e->code] = e->value && (s.keys_elsewhere || s.not_ours[e->code]);
      }
      break;
    case OS_IE_MOUSE_MOVE: {
      // Summed in 64 bits and held to the int32 span, so a flood cannot wrap.
      int64_t x = int64_t(s.mouse.x) + e->dx, y = int64_t(s.mouse.y) + e->dy;
      s.mouse.x = int32_t(x < INT32_MIN ? INT32_MIN : x > INT32_MAX ? INT32_MAX : x);
      s.mouse.y = int32_t(y < INT32_MIN ? INT32_MIN : y > INT32_MAX ? INT32_MAX : y);
      break;
    }
    case OS_IE_MOUSE_WHEEL: {
      int64_t z = int64_t(s.mouse.z) + e->value;
      s.mouse.z = int32_t(z < INT32_MIN ? INT32_MIN : z > INT32_MAX ? INT32_MAX : z);
      break;
    }
    case OS_IE_MOUSE_BUTTON:
      if (e->code >= 0 && e->code < 4) s.mouse.buttons[e->code] = e->value ? 0x80 : 0;
      break;
    case OS_IE_JOY_AXIS:
      if (e->code >= 0 && e->code < 2) s.joy_raw[e->code] = e->value;
      break;
    case OS_IE_JOY_BUTTON:
      if (e->code >= 0 && e->code < 3) s.joy_buttons[e->code] = e->value ? 0x80 : 0;
      break;
    case OS_IE_FOCUS:
      s.focus = e->value ? 1 : 0;
      if (!s.focus) {
        // Foreground devices lose their acquisition with the focus; held keys
        // and buttons are let go, as no release will arrive for them.
        bool had_mouse = s.dev[OS_INPUT_MOUSE].acquired;
        // The mouse flag is saved above because this loop clears it, and the capture must end only
        // if there was one.
        for (Device& d : s.dev) lose(d);
        if (had_mouse) apply_mouse_capture(false);
        memset(s.keys, 0, sizeof s.keys);
        memset(s.not_ours, 0, sizeof s.not_ours);
        memset(s.mouse.buttons, 0, sizeof s.mouse.buttons);
      }
      break;
  }
}

// Changes no key by itself; the flag is looked at when the next key-down event arrives.
void os_input_keys_elsewhere(int on) { st().keys_elsewhere = on != 0; }

// Returns 1 when the event was passed to os_input_feed and 0 when it is of no use here, such as a
// key without a scan code or an event from another joystick.
int os_input_sdl_event(const SDL_Event* ev) {
  if (!ev) return 0;
  OS_INPUT_EVENT e = {};
  switch (ev->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      e.kind = OS_IE_KEY;
      e.code = os_input_scan_from_sdl(ev->key.keysym.scancode);
      e.value = ev->type == SDL_KEYDOWN;
      if (!e.code) return 0;
      break;
    case SDL_MOUSEMOTION:
      e.kind = OS_IE_MOUSE_MOVE;
      e.dx = ev->motion.xrel;
      e.dy = ev->motion.yrel;
      break;
    case SDL_MOUSEWHEEL:
      e.kind = OS_IE_MOUSE_WHEEL;
      // One wheel step counts as 120, so two steps give 240. A flipped wheel reports the opposite
      // sign and is turned back.
      e.value = (ev->wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev->wheel.y : ev->wheel.y) * 120;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Left, right, middle, then the first extra button.
      static const int kButton[] = {-1, 0, 2, 1, 3, -1};
      int b = ev->button.button <= 5 ? kButton[ev->button.button] : -1;
      if (b < 0) return 0;
      e.kind = OS_IE_MOUSE_BUTTON;
      e.code = b;
      e.value = ev->type == SDL_MOUSEBUTTONDOWN;
      break;
    }
    case SDL_JOYAXISMOTION:
      // SDL events carry an instance id, not the index used for opening, so the id of the opened
      // joystick is compared.
      if (!st().joy || ev->jaxis.which != SDL_JoystickInstanceID(st().joy) || ev->jaxis.axis > 1) return 0;
      e.kind = OS_IE_JOY_AXIS;
      e.code = ev->jaxis.axis;
      e.value = ev->jaxis.value;
      break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      if (!st().joy || ev->jbutton.which != SDL_JoystickInstanceID(st().joy) || ev->jbutton.button > 2) return 0;
      e.kind = OS_IE_JOY_BUTTON;
      e.code = ev->jbutton.button;
      e.value = ev->type == SDL_JOYBUTTONDOWN;
      break;
    case SDL_WINDOWEVENT:
      if (ev->window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        e.kind = OS_IE_FOCUS;
        e.value = 1;
      } else if (ev->window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        e.kind = OS_IE_FOCUS;
        e.value = 0;
      } else {
        return 0;
      }
      break;
    default:
      return 0;
  }
  os_input_feed(&e);
  return 1;
}

void os_input_script_joystick(int attached) { st().script_joystick = attached != 0; }

// The next `count` reads of the device return `code`. os_input_joystick_poll does not look at
// this, so a poll can succeed just before a read that fails.
void os_input_script_read_failures(OS_INPUT_DEVICE device, int count, int32_t code) {
  if (device < 0 || device > 2) return;
  st().dev[device].fail_reads = count;
  st().dev[device].fail_code = code;
}

void os_input_script_acquire_fails(OS_INPUT_DEVICE device, int fails) {
  if (device < 0 || device > 2) return;
  st().dev[device].acquire_fails = fails != 0;
}

void os_input_script_open_fails(int fails) { st().open_fails = fails != 0; }

int os_input_acquire_count(OS_INPUT_DEVICE device) {
  return device >= 0 && device <= 2 ? st().dev[device].acquire_calls : 0;
}

// Clears the staged failures and input values but leaves devices created, acquired and opened as
// they are; os_input_close is what releases them.
void os_input_script_reset() {
  State& s = st();
  s.open_fails = false;
  s.script_joystick = false;
  s.focus = 1;
  for (Device& d : s.dev) {
    d.fail_reads = 0;
    d.acquire_fails = false;
    d.acquire_calls = 0;
  }
  memset(s.keys, 0, sizeof s.keys);
  s.mouse = {};
  s.joy_raw[0] = s.joy_raw[1] = 0;
  memset(s.joy_buttons, 0, sizeof s.joy_buttons);
}
