// jx_play: players and their control bindings.
//
// A game registers each player block it owns (JX_PLAYER); for every
// registration the module keeps five configurations, each binding the eight
// controls (up, down, left, right, buttons 1-4) to one keyboard, one mouse
// and one joystick state byte of the input module. jx_play_update, called
// once per pass right after jx_input_poll, writes each player's eight control
// bytes: per control, the OR of the three bound bytes of the first enabled
// configuration (in number order) that gives a nonzero value. The module
// clears a player block once at registration and afterwards writes only its
// control bytes. Errors follow the module pattern under "Player"; calls
// return 0 (or null) on failure. Main thread only.
#pragma once
#include <cstdint>

#include "platform/error/jx_error.h"

struct JX_PLAYER {
  uint8_t game_head[136];  // the game's
  uint8_t up, down, left, right;
  uint8_t button[4];
  uint8_t game_tail[456];  // the game's
};
static_assert(sizeof(JX_PLAYER) == 600);

enum { JX_PLAY_CONFIGS = 5, JX_PLAY_CONTROLS = 8, JX_PLAY_DEVICES = 3 };

int jx_play_init(JX_MODULE_INIT* init);  // 0 for a null record
void jx_play_deinit();
int jx_play_register(JX_PLAYER* player);
int jx_play_remove(JX_PLAYER* player);
// Configuration 1-5, then eight control codes (up .. button 4); -1 keeps a binding.
int jx_play_setup(JX_PLAYER* player, int config, int up, int down, int left, int right, int b1, int b2, int b3,
                  int b4);
void jx_play_update();
// Control codes: 0-255 keyboard scan code, 400-437 mouse control, 500-537 joystick control.
uint8_t* jx_play_control_state(int code);  // null (error 2) for no control code
int jx_play_control_device(int code);      // 0, 400 or 500; 0 (error 2) for no control code
