/*
 * Turns raw keyboard, mouse and joystick state bytes into eight control bytes per player.
 * Registration puts a record on a shared list, and its bindings are pointers into the input
 * module's byte arrays. Setup redirects those pointers, and the update pass only follows them, so
 * it looks up no codes. Init has to come first, since registration fails without the list. A
 * player block must stay alive until it is removed, because its record keeps the address and each
 * update writes through it.
 */
#include "platform/input/jx_play.h"

#include <cstring>
#include <vector>

#include "platform/input/jx_input.h"
#include "platform/list/jx_list.h"
#include "platform/mem/jx_mem.h"

namespace {

const char* const kErrors[] = {
    "Passed a NULL player",
    "Tried to remove a player never registered",
    "Trying to assign control that doesn't exist",
    " ",
    "Trying to assign a configuration out of limit in jx_play_setup",
    nullptr,
};

struct JX_PLAY_ELE {
  uint8_t enabled[JX_PLAY_CONFIGS];
  // No slot stays null after registration: a device without a default points at keyboard code 0,
  // so jx_play_update reads all three without a test.
  uint8_t* binding[JX_PLAY_CONTROLS][JX_PLAY_DEVICES][JX_PLAY_CONFIGS];
  JX_PLAYER* owner;
};

struct State {
  JX_MODULE_INIT* init = nullptr;
  int module = -1;
  JX_LIST* players = nullptr;
  // Cleared by the first registration that succeeds and set again only by jx_play_init, so
  // removing the first player does not free its default keys for the next one.
  bool first = true;
};
State g;

void raise(int row) { jx_error_raise(g.module, row, g.init); }

// Keyboard, mouse and joystick codes of the first player; later players get
// W S A D R F, Left Shift, Left Ctrl and code 0 for mouse and joystick.
const int kFirst[JX_PLAY_CONTROLS][JX_PLAY_DEVICES] = {
    {200, 400, 500}, {208, 401, 501}, {203, 402, 502}, {205, 403, 503},
    {23, 404, 504},  {24, 405, 505},  {57, 406, 506},  {28, 407, 507},
};
const int kLater[JX_PLAY_CONTROLS] = {17, 31, 30, 32, 19, 33, 42, 29};

bool is_code(int code) { return (code >= 0 && code <= 255) || (code >= 400 && code <= 437) || (code >= 500 && code <= 537); }

// The code must already have passed is_code, because whatever fits neither of the first two ranges
// is taken as a joystick code. Code 403 gives mouse byte 3.
uint8_t* state_of(int code) {
  if (code >= 0 && code <= 255) return jx_input_keyboard_state() + code;
  if (code >= 400 && code <= 437) return jx_input_mouse_controls() + (code - 400);
  return jx_input_joystick_controls() + (code - 500);
}

int device_index(int device_class) { return device_class == 0 ? 0 : device_class == 400 ? 1 : 2; }

// Works on a copy of the list's pointers, so callers can remove records while they loop.
std::vector<JX_PLAY_ELE*> elements() {
  std::vector<JX_PLAY_ELE*> v;
  if (!g.players) return v;
  jx_list_rewind(g.players);
  while (void* p = jx_list_next(g.players)) v.push_back(static_cast<JX_PLAY_ELE*>(p));
  return v;
}

// Relies on up, down, left and right being adjacent in that order. Control 6 is button[2].
uint8_t* control_byte(JX_PLAYER* p, int control) {
  return control < 4 ? &p->up + control : &p->button[control - 4];
}

}  // namespace

int jx_play_init(JX_MODULE_INIT* init) {
  if (!init) return 0;
  g.init = init;
  g.module = jx_error_register("Player", kErrors);
  if (!jx_list_create(&g.players)) return 0;
  g.first = true;
  return 1;
}

void jx_play_deinit() {
  for (JX_PLAY_ELE* e : elements()) {
    jx_list_remove(g.players, e);
    jx_mem_free(e);
  }
  if (g.players) {
    jx_list_clear(g.players);
    jx_list_destroy(g.players);
  }
  g.players = nullptr;
}

int jx_play_register(JX_PLAYER* player) {
  if (!player) {
    raise(0);
    return 0;
  }
  memset(player, 0, sizeof *player);
  if (!g.players) return 0;
  auto* e = static_cast<JX_PLAY_ELE*>(jx_mem_malloc(sizeof(JX_PLAY_ELE)));
  if (!e) return 0;
  memset(e, 0, sizeof *e);
  e->owner = player;
  jx_list_add(g.players, e);
  e->enabled[0] = 1;
  // All five configurations get the same defaults, though only the first is enabled.
  for (int c = 0; c < JX_PLAY_CONTROLS; ++c)
    for (int cfg = 0; cfg < JX_PLAY_CONFIGS; ++cfg)
      for (int d = 0; d < JX_PLAY_DEVICES; ++d)
        e->binding[c][d][cfg] = state_of(g.first ? kFirst[c][d] : d == 0 ? kLater[c] : 0);
  g.first = false;
  return 1;
}

int jx_play_remove(JX_PLAYER* player) {
  if (!player) {
    raise(0);
    return 0;
  }
  int found = 0;
  // There is no early exit: a block registered twice has two records, and both must go.
  for (JX_PLAY_ELE* e : elements()) {
    if (e->owner != player) continue;
    jx_list_remove(g.players, e);
    jx_mem_free(e);
    found = 1;
  }
  if (!found) raise(1);
  return found;
}

int jx_play_setup(JX_PLAYER* player, int config, int up, int down, int left, int right, int b1, int b2, int b3,
                  int b4) {
  if (config < 1 || config > JX_PLAY_CONFIGS) {
    raise(4);
    return 0;
  }
  if (!player) {
    raise(0);
    return 0;
  }
  const int codes[JX_PLAY_CONTROLS] = {up, down, left, right, b1, b2, b3, b4};
  int found = 0;
  for (JX_PLAY_ELE* e : elements()) {
    if (e->owner != player) continue;
    found = 1;
    e->enabled[config - 1] = 1;
    for (int c = 0; c < JX_PLAY_CONTROLS; ++c) {
      // Skipped before the lookup, which would raise an error for -1.
      if (codes[c] == -1) continue;
      uint8_t* byte = jx_play_control_state(codes[c]);
      if (!byte) continue;  // reported; the binding stays
      // The code itself picks the device slot, so code 403 replaces the mouse binding and leaves
      // the keyboard and joystick ones.
      e->binding[c][device_index(jx_play_control_device(codes[c]))][config - 1] = byte;
    }
  }
  if (!found) raise(1);
  return found;
}

void jx_play_update() {
  for (JX_PLAY_ELE* e : elements()) {
    for (int c = 0; c < JX_PLAY_CONTROLS; ++c) {
      uint8_t* out = control_byte(e->owner, c);
      *out = 0;
      for (int cfg = 0; cfg < JX_PLAY_CONFIGS && *out == 0; ++cfg)
        if (e->enabled[cfg])
          *out = uint8_t(*e->binding[c][0][cfg] | *e->binding[c][1][cfg] | *e->binding[c][2][cfg]);
    }
  }
}

uint8_t* jx_play_control_state(int code) {
  if (!is_code(code)) {
    raise(2);
    return nullptr;
  }
  return state_of(code);
}

int jx_play_control_device(int code) {
  if (!is_code(code)) {
    raise(2);
    return 0;
  }
  // Two comparisons are enough because is_code has already ruled out the gaps, such as 256-399.
  return code <= 255 ? 0 : code <= 437 ? 400 : 500;
}
