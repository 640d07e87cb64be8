// Engine information record, fatal errors, history.txt and the message box.
#include "engine3d/gen_info.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os/os_file.h"
#include "platform/base/jx_base.h"
#include "platform/dsp/jx_dsp.h"
#include "platform/msgbox/jx_msgbox.h"

namespace {

// Turns each error into an entry in error.txt or a call of the installed sink, then requests the
// close and returns, so callers carry on with their own failure value. The formatting functions
// all end in report, which updates the error state. The two started flags choose between rewriting
// and appending, so a run's first write replaces the text of the run before. The hooks and flags
// are plain shared variables; only the error count is atomic.
gen_information g_info{};
bool g_info_set = false;
bool g_error_happened = false;
std::atomic<uint32_t> g_error_count{0};
bool g_error_file_started = false;
bool g_history_started = false;
// Asks the main window to close (clears the active flags, posts WM_CLOSE).
void close_main_window() { jx_dsp_quit(); }
GEN_CLOSE_REQUEST g_close_request = close_main_window;
GEN_EXIT_HOOK g_exit_hook = nullptr;
GEN_ERROR_SINK g_error_sink = nullptr;

const char kDashes[] = "---------------------------------------------------------------";
static_assert(sizeof kDashes == 64, "63 minus signs");

}  // namespace

// Null puts the default back, so g_close_request is never null.
void gen_set_close_request(GEN_CLOSE_REQUEST hook) { g_close_request = hook ? hook : close_main_window; }
void gen_set_exit_hook(GEN_EXIT_HOOK hook) { g_exit_hook = hook; }
void gen_set_error_sink(GEN_ERROR_SINK sink) { g_error_sink = sink; }
void gen_error_drop(const char*) {}

void gen_exit(int code) {
  // Buffered output is written out before the hook, which may end the process without closing the
  // streams.
  fflush(nullptr);
  if (g_exit_hook) {
    g_exit_hook(code);
    return;
  }
  exit(code);
}

// The error count and the hooks stay as they are, so a caller comparing two readings of
// gen_error_count is not misled by a reset.
void gen_info_reset() {
  g_info = gen_information{};
  g_info_set = false;
  g_error_happened = false;
  g_error_file_started = false;
  g_history_started = false;
}

void gen_information_set(const gen_information* info) {
  if (!info) {
    gen_fatal_error("you cant send a NULL pointer to gen_information_set");
    return;
  }
  g_info = *info;
  g_info_set = true;
}

void gen_information_get(gen_information* out) {
  if (!out) {
    gen_fatal_error("you cant send a NULL pointer to gen_information_get");
    return;
  }
  if (!g_info_set) gen_fatal_error("gen_information_get: you have to init gen_information!");
  *out = g_info;
}

namespace {

// 499 characters with the prefix; the rest is left as vsnprintf ends it, not
// zeroed first (a broken level reports by the thousand).
struct ErrorText {
  char text[500];
  ErrorText(const char* format, va_list ap) {
    // Copies the 7 prefix characters without their NUL; vsnprintf continues at offset 7 and ends
    // the text.
    memcpy(text, "Error: ", 7);
    vsnprintf(text + 7, sizeof text - 7, format, ap);
  }
};

void report(const char* text) {
  // The file is opened in binary mode, so the line ends are written out as given.
  const char* eol = jx_profile_is_vk() ? "\n" : "\r\n";
  FILE* f = g_error_sink ? nullptr : os_fopen("error.txt", g_error_file_started ? "ab" : "wb");
  if (g_error_sink) g_error_sink(text);
  if (f) {
    fprintf(f, "* * * E R R O R ! * * *%s%s%s%s%s%s%s", eol, kDashes, eol, text, eol, kDashes, eol);
    fclose(f);
  }
  g_error_happened = true;
  g_error_count.fetch_add(1, std::memory_order_relaxed);
  // Set even when a sink took the text or the file could not be opened, so a later entry appends.
  g_error_file_started = true;
  if (g_close_request) g_close_request();
}

}  // namespace

void gen_fatal_error(const char* format, ...) {
  if (g_error_sink == gen_error_drop) {
    // The flag, the count and the close request still follow; only the formatting is saved.
    report("");
    return;
  }
  va_list ap;
  va_start(ap, format);
  const ErrorText e(format, ap);
  va_end(ap);
  report(e.text);
}

void gen_fatal_error_repeated(int32_t count, const char* format, ...) {
  if (count < 1) return;
  if (g_error_sink == gen_error_drop) {
    for (int32_t i = 0; i < count; i++) report("");
    return;
  }
  va_list ap;
  va_start(ap, format);
  const ErrorText e(format, ap);
  va_end(ap);
  // A count of 3 writes three entries, adds 3 to the error count and requests the close three
  // times.
  for (int32_t i = 0; i < count; i++) report(e.text);
}

uint8_t gen_error_happened() { return g_error_happened ? 1 : 0; }
uint32_t gen_error_count() { return g_error_count.load(std::memory_order_relaxed); }

void gen_error_file_delete() {
  if (jx_profile_is_vk()) {
    if (!g_error_happened) {
      FILE* f = os_fopen("error.txt", "wb");
      if (f) fclose(f);
    }
  } else if (!g_error_happened) {
    os_remove("error.txt");
  }
  // Set in both builds and also when errors were kept, so the next entry does not rewrite the
  // file.
  g_error_file_started = true;
}

int gen_message(const char* format, ...) {
  char text[500];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  return jx_dsp_message_box(text, "Message", 0);
}

void gen_history(const char* format, ...) {
  FILE* f = os_fopen("history.txt", g_history_started ? "ab" : "wb");
  if (!f) {
    gen_fatal_error("Cant create or modify history file: %s", "history.txt");
    return;
  }
  char text[1500];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  // The text is already formatted, and fputs leaves a percent sign in it alone.
  fputs(text, f);
  fclose(f);
  // Reached only after a successful open, so after a failed first one the next call still rewrites
  // the file.
  g_history_started = true;
}
