// Fatal errors, named allocations, forwarding entries, the exit and wait hooks,
// and the line reader and tokenizer of the engine's text files.
#include "tileworld/tw_engine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#if defined(__SANITIZE_ADDRESS__)
#define TW_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TW_ASAN 1
#endif
#endif
#ifdef TW_ASAN
#include <sanitizer/asan_interface.h>
#endif

#include "os/os_sys.h"
#include "platform/dsp/jx_dsp.h"
#include "platform/msgbox/jx_msgbox.h"
#include "platform/mem/jx_mem.h"
#include "platform/str/jx_str.h"

namespace {

TW_PLAY_SAMPLE g_play_sample = nullptr;
TW_EXIT_HOOK g_exit_hook = nullptr;
TW_WAIT_HOOK g_wait_hook = nullptr;
int32_t g_memory_limit = 0;

// Block reuse (tw_set_block_reuse): the sizes of the large blocks given while
// on, and up to kKept freed ones.
constexpr int kKept = 64;
bool g_reuse = false;
std::unordered_map<void*, int32_t> g_large;
void* g_kept[kKept];
int32_t g_kept_size[kKept];
int g_kept_count = 0;

// Under the address sanitizer a kept block is unreachable as a freed one is,
// and a block given again for a smaller request ends at the request's size.
void set_reachable(void* p, int32_t size, bool reachable) {
#ifdef TW_ASAN
  if (reachable)
    ASAN_UNPOISON_MEMORY_REGION(p, size_t(size));
  else
    ASAN_POISON_MEMORY_REGION(p, size_t(size));
#else
  (void)p, (void)size, (void)reachable;
#endif
}

}  // namespace

void vfatal_error(const char* format, va_list args) {
  char text[TW_ERROR_TEXT_SIZE] = "Error: ";
  vsnprintf(text + 7, sizeof text - 7, format, args);
  jx_dsp_message_box(text, nullptr, 0);
  jx_dsp_quit();
}

void fatal_error(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  vfatal_error(format, ap);
  va_end(ap);
}

void tw_set_memory_limit(int32_t bytes) { g_memory_limit = bytes; }
int32_t tw_memory_limit() { return g_memory_limit; }

void* named_malloc(int32_t size, const char* name) {
  if (g_reuse && !(g_memory_limit && size > g_memory_limit)) {
    // The smallest kept block that holds the request (a level's map tables
    // change size with the map).
    int best = -1;
    for (int i = 0; i < g_kept_count; i++)
      if (g_kept_size[i] >= size && (best < 0 || g_kept_size[i] < g_kept_size[best])) best = i;
    if (best >= 0 && size >= TW_REUSE_BYTES) {
      void* p = g_kept[best];
      set_reachable(p, size, true);
      g_kept_count--;
      g_kept[best] = g_kept[g_kept_count];
      g_kept_size[best] = g_kept_size[g_kept_count];
      return p;
    }
  }
  void* p = g_memory_limit && size > g_memory_limit ? nullptr : jx_mem_malloc(size);
  if (!p) {
    fatal_error("Can't allocate more memory");
    return nullptr;
  }
  jx_mem_name(p, name);
  if (g_reuse && size >= TW_REUSE_BYTES) g_large[p] = size;
  return p;
}

void checked_free(void* p) {
  if (!p) {
    fatal_error("Trying to free a NULL pointer");
    return;
  }
  if (g_reuse) {
    const auto it = g_large.find(p);
    if (it != g_large.end() && g_kept_count < kKept) {
      set_reachable(p, it->second, false);
      g_kept[g_kept_count] = p;
      g_kept_size[g_kept_count++] = it->second;
      return;
    }
    if (it != g_large.end()) {
      set_reachable(p, it->second, true);
      g_large.erase(it);
    }
  }
  jx_mem_free(p);
}

void tw_set_block_reuse(int on) {
  g_reuse = on != 0;
  if (g_reuse) return;
  for (int i = 0; i < g_kept_count; i++) {
    set_reachable(g_kept[i], g_kept_size[i], true);
    jx_mem_free(g_kept[i]);
  }
  g_kept_count = 0;
  g_large.clear();
}

void engine_quit() { jx_dsp_quit(); }

void tw_set_play_sample(TW_PLAY_SAMPLE routine) { g_play_sample = routine; }

void engine_play_sample(int32_t effect) {
  if (g_play_sample) g_play_sample(effect);
}

void tw_set_exit_hook(TW_EXIT_HOOK hook) { g_exit_hook = hook; }

void tw_exit(int code) {
  if (code == 0) code = 1;  // the program ends because of an error
  fflush(nullptr);
  if (g_exit_hook) {
    g_exit_hook(code);
    return;
  }
  exit(code);
}

void tw_set_wait_hook(TW_WAIT_HOOK hook) { g_wait_hook = hook; }

void tw_wait(int32_t milliseconds) {
  if (g_wait_hook) {
    g_wait_hook(milliseconds);
    return;
  }
  if (milliseconds > 0) os_sleep(uint32_t(milliseconds));
}

int tw_read_line(JX_FILE* file, char* buffer) { return tw_read_line_sized(file, buffer, TW_LINE_SIZE); }

namespace {

int refuse_long_line(int32_t size) {
  char text[64];
  snprintf(text, sizeof text, "ERROR : Line is too long! ( maximun %d )", int(size - 1));
  jx_dsp_message_box(text, nullptr, 0);
  tw_exit(1);
  return TW_LINE_REFUSED;
}

// A new block when the last is used up; false at the end of the file.
bool block_left(TW_LINE_READER* r) {
  if (r->pos < r->len) return true;
  const size_t n = jx_io_fread(r->block, 1, sizeof r->block, r->file);
  if (n == 0) return false;
  r->pos = 0;
  r->len = n;
  r->fills++;
  return true;
}

// Copies the bytes of 32 and above of `from` (n bytes) to `to`; returns how
// many. Eight bytes at a time while none is below 32.
int32_t copy_printable(const uint8_t* from, size_t n, char* to) {
  int32_t stored = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    memcpy(&w, from + i, 8);
    if (((w - 0x2020202020202020ull) & ~w & 0x8080808080808080ull) == 0) {
      memcpy(to + stored, from + i, 8);
      stored += 8;
      continue;
    }
    for (size_t k = i; k < i + 8; k++)
      if (from[k] >= 32) to[stored++] = char(from[k]);
  }
  for (; i < n; i++)
    if (from[i] >= 32) to[stored++] = char(from[i]);
  return stored;
}

}  // namespace

int tw_read_line_sized(JX_FILE* file, char* buffer, int32_t size) {
  int32_t n = jx_io_read_line(file, buffer, size);
  if (n == JX_IO_LINE_END) return TW_LINE_END;
  if (n != JX_IO_LINE_TOO_LONG) return TW_LINE_READ;
  return refuse_long_line(size);
}

// The rules of jx_io_read_line: a line ends at CR (an LF right after it is
// taken too), bytes below 32 are dropped but counted against the size.
int tw_read_line_block(TW_LINE_READER* r, char* buffer, int32_t size) {
  int32_t count = 0, stored = 0;
  bool cr = false;
  while (block_left(r)) {
    const uint8_t* from = r->block + r->pos;
    const size_t n = r->len - r->pos;
    const uint8_t* end = static_cast<const uint8_t*>(memchr(from, 13, n));
    const size_t part = end ? size_t(end - from) : n;
    const size_t room = size_t(size - 1 - count);
    if (part > room) {
      stored += copy_printable(from, room, buffer + stored);
      buffer[stored] = 0;
      r->pos += room + 1;
      return refuse_long_line(size);
    }
    stored += copy_printable(from, part, buffer + stored);
    count += int32_t(part);
    r->pos += part;
    if (end) {
      r->pos++;
      cr = true;
      break;
    }
  }
  buffer[stored] = 0;
  if (count == 0 && !cr) return TW_LINE_END;
  if (cr && block_left(r) && r->block[r->pos] == 10) r->pos++;
  return TW_LINE_READ;
}

int32_t tw_get_token(const char** cursor, char* out, int32_t out_size, const char* skip, const char* stop,
                     int upper) {
  return jx_str_get_token(cursor, out, out_size, skip, stop, upper);
}
