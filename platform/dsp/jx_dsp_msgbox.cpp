/*
 * Puts message boxes up over the running display and brings the display back afterwards. The box
 * code reads display state only through a table of function pointers, g_env, which
 * jx_dsp_box_env_install fills with small adapters over g_dsp and g_dsp_hooks. Until that call the
 * table is empty, and a box opens with no owner and no switching of screen or input. The
 * file-and-line variant and the fatal variant both end in jx_dsp_message_box.
 */
#include "platform/dsp/jx_dsp_msgbox.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "os/os_file.h"
#include "os/os_window.h"
#include "platform/dsp/jx_dsp_local.h"
#include "platform/mem/jx_mem.h"

namespace {
JX_DSP_BOX_ENV g_env{};

// An unset query counts as "no", so an empty table leads to the plain box path.
int ask(int (*f)()) { return f ? f() : 0; }

void log_warning(const char* caption, const char* text) {
  FILE* f = os_fopen("Warning.txt", "ab");
  if (f == nullptr) return;  // no log is no reason to lose the box
  fprintf(f, "%s: %s\r\n", caption ? caption : "Error", text ? text : "");
  fflush(f);
  fclose(f);
}
}  // namespace

// The table is copied, so the caller's struct may go out of scope; null clears every hook.
void jx_dsp_box_env_set(const JX_DSP_BOX_ENV* env) { g_env = env ? *env : JX_DSP_BOX_ENV{}; }

int jx_dsp_message_box(const char* text, const char* caption, uint32_t type) {
  const int hardware = ask(g_env.gl_hardware);
  if (hardware || ask(g_env.debug_log)) log_warning(caption, text);
  // The text has gone to Warning.txt by now, and callers get 1 as if a button had been pressed.
  if (hardware) return 1;  // a box would not show over the OpenGL screen

  // Both answers are kept from before the box, because the same values decide what is undone after
  // it.
  const int left_fullscreen = ask(g_env.fullscreen_surfaces);
  if (left_fullscreen && g_env.fullscreen_toggle) g_env.fullscreen_toggle();
  const int was_active = ask(g_env.window_active);
  if (was_active && g_env.set_active) g_env.set_active(0);
  if (g_env.input_acquire) g_env.input_acquire(0);

  OS_WINDOW* owner = g_env.owner ? g_env.owner() : nullptr;
  int button = os_message_box(owner, text, caption, type | OS_MB_SYSTEMMODAL);

  // Undone in reverse order: input, active flag, then fullscreen. Input is acquired again whatever
  // its state was before.
  if (g_env.input_acquire) g_env.input_acquire(1);
  if (was_active && g_env.set_active) g_env.set_active(1);
  if (left_fullscreen && g_env.fullscreen_toggle) g_env.fullscreen_toggle();
  return button;
}

int jx_dsp_message_box_fl(const char* file, int32_t line, const char* text, const char* caption, uint32_t type) {
  if (!file) file = "";
  if (!text) text = "";
  if (!jx_mem_running()) return jx_dsp_message_box(text, caption, type);
  // Sized from the formatted text itself, so a long name cannot overrun it.
  const int needed = snprintf(nullptr, 0, "File %s, line %ld\n%s", file, long(line), text) + 1;
  const int32_t size = std::max(needed, 256);
  // A formatting error gives -1 + 1 = 0, and the box then shows the bare text.
  if (needed <= 0) return jx_dsp_message_box(text, caption, type);
  if (g_dsp.fl_buffer_size < size) {
    // The buffer stays in g_dsp for later calls and only grows. The field is replaced after
    // success, so a failed grow leaves the old pointer and size in step.
    char* grown = static_cast<char*>(jx_mem_realloc(g_dsp.fl_buffer, size));
    if (!grown) return jx_dsp_message_box(text, caption, type);
    g_dsp.fl_buffer = grown;
    g_dsp.fl_buffer_size = size;
  }
  snprintf(g_dsp.fl_buffer, size_t(g_dsp.fl_buffer_size), "File %s, line %ld\n%s", file, long(line), text);
  return jx_dsp_message_box(g_dsp.fl_buffer, caption, type);
}

// --- The display's answers ------------------------------------------------------

namespace {
int env_gl_hardware() { return jx_dsp_gl_hardware(); }
int env_debug_log() { return g_dsp.start && g_dsp.start->debug ? 1 : 0; }
int env_fullscreen_surfaces() { return g_dsp.fullscreen && g_dsp.surfaces_ready ? 1 : 0; }
void env_fullscreen_toggle() { g_dsp_hooks.fullscreen_toggle(); }
int env_window_active() { return g_dsp.active; }
void env_set_active(int active) { jx_dsp_write_active(active); }
void env_input_acquire(int on) { g_dsp_hooks.input_acquire(on); }
OS_WINDOW* env_owner() { return g_dsp.box_owner; }
}  // namespace

void jx_dsp_box_env_install() {
  const JX_DSP_BOX_ENV env = {env_gl_hardware, env_debug_log,     env_fullscreen_surfaces, env_fullscreen_toggle,
                              env_window_active, env_set_active, env_input_acquire,       env_owner};
  jx_dsp_box_env_set(&env);
}

// Returns to the caller after the box: WM_CLOSE is only posted, so the window handles it later
// from its message queue.
void jx_dsp_fatal(const char* text) {
  jx_dsp_message_box(text, g_dsp.config ? g_dsp.config->title : nullptr, 0);
  if (g_dsp.window) os_post_message(g_dsp.window, WM_CLOSE, 0, 0);
}
