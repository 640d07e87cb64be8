// Private parts of the layer's virtual clock, shared by the tick count, the
// timers and the scripted queue.
//
// While scripting is on (os_script_enable), time is the virtual clock: the
// tick count reads it, timers started meanwhile have no thread and fire on the
// thread that moves the clock (os_script_advance, os_wait_message), in the
// order of their deadlines. The flags are atomic: any thread may read them.
#pragma once
#include <cstdint>

bool os_clock_is_virtual();
uint32_t os_clock_virtual_now();
// Turns the virtual clock on or off; either way it restarts at 0.
void os_clock_set_virtual(bool on);
// Sets the virtual clock (timers are not fired: see os_clock_advance_to).
void os_clock_set_now(uint32_t now);
// Moves the virtual clock to `target`, firing every timer due on the way at
// its deadline (the clock reads that deadline during its callback).
void os_clock_advance_to(uint32_t target);
// The earliest deadline of a virtual timer; false when none runs.
bool os_timer_next_due(uint32_t* at);
// Drops every virtual timer (the clock they ran on restarts).
void os_timer_drop_virtual();
// Fires the virtual timers due at or before `now`, earliest first; false when none was due.
bool os_timer_fire_one(uint32_t now);
