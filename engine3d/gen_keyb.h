// gen_keyb: the engine's key-state vector, 256 bytes indexed by scan code.
//
// The game's window procedure and main loop store states; the game tick reads
// them. A bad scan code or a call before init is an engine fatal error (gen_info)
// and the call stores nothing or reads 0. Main thread only.
#pragma once
#include <cstdint>

void gen_keyb_init();
void gen_keyb_end();
int gen_keyb_check(int32_t code);  // 1 when the vector exists and code is 0..255
void gen_keyb_set(int32_t code, uint8_t state);
uint8_t gen_keyb_get(int32_t code);
// The vector itself (256 entries) for a frame that writes keys by scan code;
// null before init and after end. No report.
uint8_t* gen_keyb_vector();
