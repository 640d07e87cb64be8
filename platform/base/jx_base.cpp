/*
 * Holds the program's profile and random state. The profile is atomic; the random state is not, so
 * concurrent draws need outside locking.
 */
#include "platform/base/jx_base.h"

#include <atomic>

static std::atomic<int> g_profile{JX_PROFILE_MAIN};
static uint32_t g_rand_state = 1;

void jx_profile_set(JX_PROFILE profile) { g_profile.store(int(profile)); }
JX_PROFILE jx_profile_get() { return JX_PROFILE(g_profile.load()); }

void jx_rand_seed(uint32_t seed) { g_rand_state = seed; }
int jx_rand() { return jx_rand_step(&g_rand_state); }
uint32_t jx_rand_state() { return g_rand_state; }
