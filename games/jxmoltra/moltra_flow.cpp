// JXMOLTRA's part of the shell's flow: the options page's two lines, the
// values of a new game and of a lost life, the joystick's fourth button.
#include "games/jxmoltra/moltra.h"

namespace moltra {

bool floor_dirty = false;

namespace {

// Messages of the options lines.
enum : int32_t { kFloorWhole = 37, kFloorEdges = 38, kFloorNear = 39, kStarsOn = 40, kStarsOff = 41 };

}  // namespace

int32_t option_message(int32_t item) {
  if (item == 1) return floor_mode == 0 ? kFloorEdges : floor_mode == 2 ? kFloorNear : kFloorWhole;
  if (item == 2) return stars ? kStarsOn : kStarsOff;
  return 0;
}

void option_enter(int32_t item) {
  if (item == 1) {
    floor_mode = floor_mode == 1 ? 2 : floor_mode == 2 ? 0 : 1;
    // The band is rebuilt at once, unless a level view shows.
    if (!twshell::tws.level_view) floor_dirty = true;
  } else if (item == 2) {
    stars = stars ? 0 : 1;
  }
}

void new_game() {
  player.jumps = 5;
  player.weapon = 0;
  player.double_fighter = 0;
  player.loop = 0;
  player.keep_speed = 0;
  enemies.all_entered = 0;
  setup_joystick_keys();
}

void restart_life() {
  reset_player();
  player.jumps = 5;
  player.weapon = 0;
}

}  // namespace moltra
