// jx_base: the build profile and the project's random generator.
//
// One code base serves three builds of the library: the main game's, the
// tile-world games' and the fourth game's older build. A program sets its
// profile once at start-up; the few modules that differ ask for it.
//
// The random generator is the one the game rules draw from (never the C
// library's rand): state = state * 1103515245 + 12345, value = (state >> 16) & 0x7fff.
#pragma once
#include <cstdint>

enum JX_PROFILE { JX_PROFILE_MAIN = 0, JX_PROFILE_TILEWORLD = 1, JX_PROFILE_VK = 2 };

void jx_profile_set(JX_PROFILE profile);
JX_PROFILE jx_profile_get();
inline bool jx_profile_is_vk() { return jx_profile_get() == JX_PROFILE_VK; }

enum { JX_RAND_MAX = 0x7fff };

// One step of the generator on a caller's state; returns 0..JX_RAND_MAX.
inline int jx_rand_step(uint32_t* state) {
  *state = *state * 1103515245u + 12345u;
  return int((*state >> 16) & 0x7fff);
}

// The program's generator.
void jx_rand_seed(uint32_t seed);
int jx_rand();
uint32_t jx_rand_state();
