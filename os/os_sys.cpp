#include "os/os_sys.h"

#include <sys/sysinfo.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

uint32_t os_tick_count() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
  return uint32_t(ms);
}

void os_sleep(uint32_t milliseconds) {
  timespec ts{time_t(milliseconds / 1000u), long(milliseconds % 1000u) * 1000000L};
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
