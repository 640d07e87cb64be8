// JXMOLTRA's level start and its tick: the entry and exit flights, the
// camera, extra lives, the bonus stage result, the player's death and the
// level's end. The ship's controls, weapons and bullets are moltra_weapons.cpp.
#include "games/jxmoltra/moltra.h"

namespace moltra {

const int32_t extra_lives[EXTRA_LIVES] = {15000,  30000,  50000,  75000,   100000, 200000,
                                          300000, 400000, 500000, 1000000, 5000000};
Camera camera;
Bonus bonus;
float credits_position = 99999;

void start_level() {}
void reset_player() {}
void update_game() {}
void finish_level() {}
void add_score(int32_t points) { twshell::tws.score += points; }
void start_bonus_result() {}

}  // namespace moltra
