// The display's hooks: empty until the display's start installs the mode,
// format and menu routines (jx_dsp_video_install) into the members nobody
// installed before it; tests install their doubles first.
#include "platform/dsp/jx_dsp_local.h"

JX_DSP_HOOKS g_dsp_hooks{};

namespace {

// Copies each member of `from` that `keep` lets through.
template <typename Keep>
void copy_members(const JX_DSP_HOOKS& from, Keep keep) {
  auto take = [&](auto& to, auto value) {
    if (value && keep(to != nullptr)) to = value;
  };
  take(g_dsp_hooks.directdraw_init, from.directdraw_init);
  take(g_dsp_hooks.directdraw_release, from.directdraw_release);
  take(g_dsp_hooks.mode_set, from.mode_set);
  take(g_dsp_hooks.mode_find, from.mode_find);
  take(g_dsp_hooks.mode_menu_check, from.mode_menu_check);
  take(g_dsp_hooks.fullscreen_toggle, from.fullscreen_toggle);
  take(g_dsp_hooks.screen_resize, from.screen_resize);
  take(g_dsp_hooks.present, from.present);
  take(g_dsp_hooks.refresh, from.refresh);
  take(g_dsp_hooks.draw_bitmap, from.draw_bitmap);
  take(g_dsp_hooks.select_copy_routines, from.select_copy_routines);
  take(g_dsp_hooks.menu_load, from.menu_load);
  take(g_dsp_hooks.language_write, from.language_write);
  take(g_dsp_hooks.input_acquire, from.input_acquire);
  take(g_dsp_hooks.gl_renderer, from.gl_renderer);
}

void no_acquire(int32_t) {}

}  // namespace

void jx_dsp_hooks_set(const JX_DSP_HOOKS* h) {
  if (h) copy_members(*h, [](bool) { return true; });
}

void jx_dsp_hooks_fill(const JX_DSP_HOOKS* h) {
  if (h) copy_members(*h, [](bool installed) { return !installed; });
}

void jx_dsp_hooks_reset() { g_dsp_hooks = JX_DSP_HOOKS{}; }

void jx_dsp_set_input_acquire(JX_DSP_INPUT_ACQUIRE acquire) { g_dsp_hooks.input_acquire = acquire ? acquire : no_acquire; }
