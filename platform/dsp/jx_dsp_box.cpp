// The display's side of the message box: its answers about the window, the
// fullscreen mode and the input devices, and the fatal box.
#include "os/os_window.h"
#include "platform/dsp/jx_dsp_local.h"
#include "platform/msgbox/jx_msgbox.h"

namespace {
int env_gl_hardware() { return jx_dsp_gl_hardware(); }
int env_debug_log() { return (g_dsp.start ? g_dsp.start->debug : g_dsp.kept_debug) ? 1 : 0; }
int env_fullscreen_surfaces() { return g_dsp.fullscreen && g_dsp.surfaces_ready ? 1 : 0; }
// The hooks are empty before the display's start.
void env_fullscreen_toggle() {
  if (g_dsp_hooks.fullscreen_toggle) g_dsp_hooks.fullscreen_toggle();
}
int env_window_active() { return g_dsp.active; }
void env_set_active(int active) { jx_dsp_write_active(active); }
void env_input_acquire(int on) {
  if (g_dsp_hooks.input_acquire) g_dsp_hooks.input_acquire(on);
}
OS_WINDOW* env_owner() { return g_dsp.box_owner; }
}  // namespace

void jx_dsp_box_env_install() {
  const JX_DSP_BOX_ENV env = {env_gl_hardware, env_debug_log,     env_fullscreen_surfaces, env_fullscreen_toggle,
                              env_window_active, env_set_active, env_input_acquire,       env_owner};
  jx_dsp_box_env_set(&env);
}

void jx_dsp_fatal(const char* text) {
  jx_dsp_message_box(text, g_dsp.config ? g_dsp.config->title : nullptr, 0);
  if (g_dsp.window) os_post_message(g_dsp.window, WM_CLOSE, 0, 0);
}
