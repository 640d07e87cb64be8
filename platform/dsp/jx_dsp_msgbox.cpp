#include "platform/dsp/jx_dsp_msgbox.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "os/os_window.h"

namespace {
JX_DSP_BOX_ENV g_env{};

int ask(int (*f)()) { return f ? f() : 0; }

void log_warning(const char* caption, const char* text) {
  FILE* f = fopen("Warning.txt", "ab");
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
  std::string buf;
  buf.resize(strlen(file ? file : "") + strlen(text ? text : "") + 32);
  int n = snprintf(buf.data(), buf.size(), "File %s, line %ld\n%s", file ? file : "", long(line), text ? text : "");
  buf.resize(n > 0 ? size_t(n) : 0);
  return jx_dsp_message_box(buf.c_str(), caption, type);
}
