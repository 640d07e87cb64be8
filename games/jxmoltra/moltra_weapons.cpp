// The player's side of the tick: controls, the jump, the five weapons and
// their shots, alien bullets, falling wrecks and weapon pickups, hits and
// their points, and enemies ramming the ship.
#include "games/jxmoltra/moltra.h"

namespace moltra {

void enemy_fire(int16_t) {}
void ram_test(int16_t) {}

}  // namespace moltra
