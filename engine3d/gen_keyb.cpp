// The key-state vector.
#include "engine3d/gen_keyb.h"

#include <cstring>

#include "engine3d/gen_info.h"
#include "engine3d/gen_mem.h"

namespace {
// Owns the 256-byte block of key states: gen_keyb_init allocates and clears it, and set and get
// pass through gen_keyb_check before touching it.
uint8_t* g_keys = nullptr;
bool g_inited = false;
}  // namespace

void gen_keyb_init() {
  void* block = gen_mem_malloc(__FILE__, __LINE__, 256, "gen_keyboard_vector");
  if (!block) return;
  g_keys = static_cast<uint8_t*>(block);
  memset(g_keys, 0, 256);
  // Set last, so a failed allocation leaves the checks refusing.
  g_inited = true;
}

void gen_keyb_end() {
  // Null before init or after an earlier end, when nothing is freed.
  if (g_keys) gen_mem_free(__FILE__, __LINE__, g_keys);
  g_keys = nullptr;
  g_inited = false;
}

int gen_keyb_check(int32_t code) {
  if (!g_inited) {
    gen_fatal_error("gen_keyboard hasnt been inited!");
    return 0;
  }
  if (code < 0 || code > 255) {
    gen_fatal_error("wrong keyboard value : %i", code);
    return 0;
  }
  return 1;
}

void gen_keyb_set(int32_t code, uint8_t state) {
  if (gen_keyb_check(code)) g_keys[code] = state;
}

uint8_t gen_keyb_get(int32_t code) { return gen_keyb_check(code) ? g_keys[code] : 0; }

uint8_t* gen_keyb_vector() { return g_inited ? g_keys : nullptr; }
