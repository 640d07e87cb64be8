// os_sys: the base services of the machine the games run on.
//
// A monotonic millisecond tick count (wraps after 49.7 days like the original
// tick counter, so compare ticks only through their unsigned difference), the
// physical memory figures, process priority (accepted and ignored here), the
// program's string table (the resource strings a program carries, such as the
// archive name under id 101), the DirectX-style version probe answers, and
// single instance.
#pragma once
#include <cstddef>
#include <cstdint>

// Milliseconds since an arbitrary start; wraps at 2^32.
uint32_t os_tick_count();
// Milliseconds from `since` to `now`, correct across the wrap.
inline uint32_t os_ticks_since(uint32_t now, uint32_t since) { return now - since; }

// Suspends the calling thread for at least `milliseconds`.
void os_sleep(uint32_t milliseconds);

// Physical memory of the machine in bytes (total, and available now); 0 when unknown.
uint64_t os_memory_total();
uint64_t os_memory_available();

// Process priority classes; accepted and ignored (the scheduler decides here).
enum { OS_PRIORITY_NORMAL = 0, OS_PRIORITY_HIGH = 1 };
void os_set_priority(int priority_class);

// The program's string table: entries {id, text}, the last with text null.
struct OS_STRING_ENTRY {
  uint32_t id;
  const char* text;
};
// Installs the program's table (kept by address, not copied). Null removes it.
void os_string_table_set(const OS_STRING_ENTRY* table);
// Copies string `id` into buf (always terminated when cap > 0). Returns the
// number of characters copied, 0 when the id is not in the table.
int os_load_string(uint32_t id, char* buf, int cap);

// The version of the system as the start-up check asks for it. This layer
// presents itself as an NT-family system of major version 5 or later.
struct OS_VERSION_INFO {
  int nt_family;  // 1 NT family, 0 the 9x family
  int major;
  int minor;
  uint32_t build;
};
// Returns 1 and fills `info`; 0 when the system does not answer.
int os_get_version(OS_VERSION_INFO* info);

// Writes a line to the debugger output (stderr here).
void os_debug_output(const char* text);

// Opens a document with the desktop's opener (xdg-open), the path handed over
// as one argument, never through a shell; returns at once. 1 when the opener
// started; 0 when the path names no readable file or the opener cannot start.
// Tests replace the launcher (os_test.h).
int os_shell_open(const char* path);

// --- Single instance ------------------------------------------------------

// One running instance per key (the games pass their window class). The key
// is never put raw into a path: it is sanitised and hashed into names under a
// per-user runtime folder ($JX_RUNTIME_DIR, else $XDG_RUNTIME_DIR, else
// /tmp/jx-<uid>). The first claimant holds a lock file and listens on a local
// socket; a later claimant finds the lock held, asks the first through the
// socket to raise its window of the key's class, and gets 0. The key is
// released with the last window of its class, or by os_instance_release.
// Returns 1 when this process now holds the key (or already did), 0 when
// another instance holds it (it was asked to come to the front), -1 when the
// runtime folder cannot be used (the caller runs on as the only instance).
int os_instance_claim(const char* key);
void os_instance_release();
