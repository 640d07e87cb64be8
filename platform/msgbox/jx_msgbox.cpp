/*
 * Decides, for each message, between the log, the box or both, by asking a record of callbacks
 * that other modules install. Around a box it first changes the display and input state, then
 * undoes those changes in reverse order. The file/line variant only builds a longer text in a
 * shared buffer and hands it to the plain function, so both follow the same path. When that text
 * cannot be built, the message goes out without its prefix.
 */
#include "platform/msgbox/jx_msgbox.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os/os_file.h"
#include "os/os_window.h"

namespace {
JX_DSP_BOX_ENV g_env{};
int g_file_line = 0;       // the memory manager runs
char* g_fl_buffer = nullptr;  // the file/line text, grown as needed
int32_t g_fl_buffer_size = 0;

// A callback that is not installed answers 0, so an empty record means no log and no state to
// restore.
int ask(int (*f)()) { return f ? f() : 0; }

void log_warning(const char* caption, const char* text) {
  FILE* f = os_fopen("Warning.txt", "ab");
  if (f == nullptr) return;  // no log is no reason to lose the box
  fprintf(f, "%s: %s\r\n", caption ? caption : "Error", text ? text : "");
  fflush(f);
  fclose(f);
}
}  // namespace

void jx_dsp_box_env_set(const JX_DSP_BOX_ENV* env) { g_env = env ? *env : JX_DSP_BOX_ENV{}; }

int jx_dsp_message_box(const char* text, const char* caption, uint32_t type) {
  const int hardware = ask(g_env.gl_hardware);
  if (hardware || ask(g_env.debug_log)) log_warning(caption, text);
  if (hardware) return 1;  // a box would not show over the OpenGL screen

  // Kept in a local, like was_active below, because the calls that follow can change the answer;
  // the restoring steps must match what was really undone.
  const int left_fullscreen = ask(g_env.fullscreen_surfaces);
  if (left_fullscreen && g_env.fullscreen_toggle) g_env.fullscreen_toggle();
  const int was_active = ask(g_env.window_active);
  if (was_active && g_env.set_active) g_env.set_active(0);
  if (g_env.input_acquire) g_env.input_acquire(0);

  OS_WINDOW* owner = g_env.owner ? g_env.owner() : nullptr;
  int button = os_message_box(owner, text, caption, type | OS_MB_SYSTEMMODAL);

  if (g_env.input_acquire) g_env.input_acquire(1);
  if (was_active && g_env.set_active) g_env.set_active(1);
  if (left_fullscreen && g_env.fullscreen_toggle) g_env.fullscreen_toggle();
  return button;
}

int jx_dsp_message_box_fl(const char* file, int32_t line, const char* text, const char* caption, uint32_t type) {
  if (!file) file = "";
  if (!text) text = "";
  if (!g_file_line) return jx_dsp_message_box(text, caption, type);
  // Sized from the formatted text itself, so a long name cannot overrun it.
  const int needed = snprintf(nullptr, 0, "File %s, line %ld\n%s", file, long(line), text) + 1;
  // The count includes the terminator: "a.cpp", 12 and "text" need 25 bytes and get the minimum of
  // 256. A failed snprintf gives -1, so needed becomes 0 and the next line falls back.
  const int32_t size = std::max(needed, 256);
  if (needed <= 0) return jx_dsp_message_box(text, caption, type);
  if (g_fl_buffer_size < size) {
    // The result goes to its own pointer first: if realloc fails, the old buffer and its size
    // still belong together.
    char* grown = static_cast<char*>(realloc(g_fl_buffer, size_t(size)));
    if (!grown) return jx_dsp_message_box(text, caption, type);
    g_fl_buffer = grown;
    g_fl_buffer_size = size;
  }
  snprintf(g_fl_buffer, size_t(g_fl_buffer_size), "File %s, line %ld\n%s", file, long(line), text);
  return jx_dsp_message_box(g_fl_buffer, caption, type);
}

void jx_msgbox_set_file_line(int on) {
  g_file_line = on ? 1 : 0;
  if (on) return;
  free(g_fl_buffer);
  g_fl_buffer = nullptr;
  g_fl_buffer_size = 0;
}
