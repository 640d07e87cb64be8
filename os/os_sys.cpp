/*
 * Provides tick count, sleep, memory figures, strings and document opening on top of POSIX and
 * Linux calls. Tests can swap the monotonic clock for a stored virtual time, which os_tick_count
 * then returns and os_clock_advance_to moves while firing due timers. Sleeping still takes real
 * time. The clock state is atomic; the string table and the opener hook are plain pointers.
 */
#include "os/os_sys.h"

#include <spawn.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <thread>

#include "os/os_clock_local.h"
#include "os/os_test.h"

extern char** environ;

namespace {

std::atomic<bool> g_virtual{false};
std::atomic<uint32_t> g_virtual_now{0};

}  // namespace

bool os_clock_is_virtual() { return g_virtual; }
uint32_t os_clock_virtual_now() { return g_virtual_now; }

void os_clock_set_virtual(bool on) {
  // Zeroed before the switch, so a thread that sees the virtual clock turned on does not read a
  // time left from an earlier run.
  g_virtual_now = 0;
  g_virtual = on;
}

void os_clock_set_now(uint32_t now) { g_virtual_now = now; }

// Steps the clock to each due time before firing, so a callback reads its own due time; an overdue
// timer never moves the clock back. Signed differences survive the wrap: target 5 and due
// 0xFFFFFFF0 differ by 21, so the timer fires.
void os_clock_advance_to(uint32_t target) {
  uint32_t due = 0;
  while (os_timer_next_due(&due) && int32_t(target - due) >= 0) {
    if (int32_t(due - g_virtual_now) > 0) g_virtual_now = due;
    os_timer_fire_one(due);
  }
  g_virtual_now = target;
}

uint32_t os_tick_count() {
  if (g_virtual) return g_virtual_now;
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
  return uint32_t(ms);
}

void os_sleep(uint32_t milliseconds) {
  timespec ts{time_t(milliseconds / 1000u), long(milliseconds % 1000u) * 1000000L};
  // An interrupted nanosleep stores the remaining time in ts, so the retry sleeps only the rest.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

uint64_t os_memory_total() {
  struct sysinfo si {};
  if (sysinfo(&si) != 0) return 0;
  return uint64_t(si.totalram) * si.mem_unit;
}

uint64_t os_memory_available() {
  struct sysinfo si {};
  if (sysinfo(&si) != 0) return 0;
  return (uint64_t(si.freeram) + uint64_t(si.bufferram)) * si.mem_unit;
}

void os_set_priority(int) {}

static const OS_STRING_ENTRY* g_strings = nullptr;

void os_string_table_set(const OS_STRING_ENTRY* table) { g_strings = table; }

// The first entry with the id wins. Text too long is cut to cap - 1 bytes: "hello" with cap 4
// gives "hel" and returns 3.
int os_load_string(uint32_t id, char* buf, int cap) {
  if (buf == nullptr || cap <= 0) return 0;
  buf[0] = 0;
  for (const OS_STRING_ENTRY* e = g_strings; e && e->text; ++e) {
    if (e->id != id) continue;
    size_t n = strlen(e->text);
    if (n > size_t(cap - 1)) n = size_t(cap - 1);
    memcpy(buf, e->text, n);
    buf[n] = 0;
    return int(n);
  }
  return 0;
}

int os_get_version(OS_VERSION_INFO* info) {
  if (info == nullptr) return 0;
  info->nt_family = 1;
  info->major = 5;
  info->minor = 1;
  info->build = 2600;
  return 1;
}

void os_debug_output(const char* text) {
  if (text == nullptr) return;
  fputs(text, stderr);
  fflush(stderr);
}

namespace {

int (*g_shell_open_hook)(const char* path) = nullptr;

int spawn_opener(const char* path) {
  char opener[] = "xdg-open";
  char* argv[] = {opener, const_cast<char*>(path), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0) return 0;
  // The opener hands the document on and ends; a thread of its own collects it.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return 1;
}

}  // namespace

int os_shell_open(const char* path) {
  if (path == nullptr || path[0] == 0 || access(path, R_OK) != 0) return 0;
  return g_shell_open_hook ? g_shell_open_hook(path) : spawn_opener(path);
}

void os_shell_open_set_hook(int (*hook)(const char* path)) { g_shell_open_hook = hook; }
