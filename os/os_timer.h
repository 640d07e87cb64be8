// os_timer: periodic timers whose callback runs on the timer's own thread.
//
// Each timer is one thread that sleeps to absolute deadlines on the monotonic
// clock (start + n x period), so the period does not drift with the time the
// callback takes; a timer that falls far behind (a suspended machine) starts
// counting again from now instead of firing a burst. os_timer_stop waits for
// the thread: once it returns, no callback of that timer runs or will run,
// even when the callback had stopped its own timer just before.
//
// A timer started while scripting is on (os_test.h) follows the virtual clock
// instead: it has no thread, and its callback runs on the thread that moves
// the clock (os_script_advance, os_wait_message), once per period passed, so a
// scripted run counts exactly the same ticks every time.
#pragma once
#include <cstdint>

typedef void (*OS_TIMER_CALLBACK)(uint32_t id, void* user);

// Smallest period the timers keep, in ms.
uint32_t os_timer_min_period();
// Starts a periodic timer of `period_ms` (at least the minimum). Returns its
// id, 0 when the callback is null or no thread can be started.
uint32_t os_timer_start(uint32_t period_ms, OS_TIMER_CALLBACK callback, void* user);
// Stops the timer and waits for a running callback; unknown ids are ignored.
// Called from the timer's own callback it stops the timer without waiting for
// itself (the timer ends when the callback returns).
void os_timer_stop(uint32_t id);
