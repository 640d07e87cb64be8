// Between the tick (moltra_rules.cpp), the ship's side (moltra_weapons.cpp)
// and the enemies (moltra_waves.cpp): the movement byte's bits and the
// helpers all three use. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "games/jxmoltra/moltra.h"

namespace moltra {

// Bits of the tick's movement byte (recorded in demos).
enum : uint8_t { MOVE_UP = 1, MOVE_DOWN = 2, MOVE_LEFT = 4, MOVE_RIGHT = 8, MOVE_FIRE = 16, MOVE_JUMP = 32 };

// A draw of the rules' generator modulo n (never negative, whatever a recording holds).
int32_t roll(int32_t n);
// The whole part (cut toward zero) within int32; 0 for NaN.
int32_t whole(double v);
// The level being played (level 0's record outside 0..49).
const Level& level();
bool bonus_stage();
// Any object of the alien bullet pool in flight (bullets, wrecks, pickups).
bool bullets_in_flight();
// The ship's side of the tick with its movement byte: jump, weapons,
// steering, shots and their hits, the drop timer, alien bullets.
void ship_tick(uint8_t move);
// The music of level number n (level + loop): "SND\\1.s3m" ... "SND\\7.s3m" in turn.
void level_music_file(int64_t n, char* name, size_t size);
// The state hash's part of the rules and weapons onto `hash`.
uint32_t hash_rules(uint32_t hash);
// Sparks, smoke and stars: they draw from the standard generator.
uint32_t spawn_hash();

}  // namespace moltra
