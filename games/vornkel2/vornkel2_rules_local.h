// What the rules' sources share among themselves.
#pragma once
#include <functional>

#include "engine3d/gen_obj.h"
#include "games/vornkel2/vornkel2_rules.h"

namespace vornkel2 {

const Host& host();
void sound(int32_t id);
LevelInfo level_info(int32_t n);
int32_t level_type();  // the current level's type byte
// Visits every live object as the walk finds it now, inside another walk:
// the shared search position is kept.
void for_each_object(const std::function<void(int32_t)>& visit);
bool object_live(int32_t n);
// An object type's record as gen_obj_get_type gives it (all zero after a
// reported bad number), read in place.
const gen_obj_type& type_of(int32_t type);
// value mod modulus in 0..modulus-1; 0 for a modulus below 1.
int rand_mod(int value, int modulus);
// An angle brought into [0, 2 pi) (huge values reduced with fmod first).
float angle_normalised(float a);
// a brought within pi of b by whole turns.
float angle_near(float a, float b);
// Set by the rules' own fatal errors (a level that did not load, a bad shape
// or movement type): the rules stand still until the posted close arrives.
bool& rules_halted();
// Reports a fatal error of the rules and halts them.
void rules_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Copies the player's values the frame reads into state().player.
void player_view_sync();

}  // namespace vornkel2
