// Video modes: the mode table, the probe, the mode set and the guarded switch.
#include <cstdio>
#include <cstring>
#include <string>

#include "os/os_gl.h"
#include "os/os_menu.h"
#include "platform/bit/jx_bit.h"
#include "platform/bit/jx_bit_blit.h"
#include "platform/dsp/jx_dsp_copy.h"
#include "platform/dsp/jx_dsp_format.h"
#include "platform/dsp/jx_dsp_local.h"
#include "platform/dsp/jx_dsp_modes.h"
#include "platform/dsp/jx_dsp_modes_local.h"
#include "platform/mem/jx_mem.h"
#include "platform/msgbox/jx_msgbox.h"
#include "platform/pal/jx_pal.h"
#include "platform/screen/jx_screen.h"

namespace {

// Lowers the module's two ready flags and the game's own copy. The probe, the release and the mode
// set begin with this, so a step that fails later leaves the display marked not ready instead of
// keeping the state of the previous mode.
void clear_ready() {
  g_dsp.ready = 0;
  g_dsp.surfaces_ready = 0;
  if (g_dsp.config) jx_dsp_store_flag(g_dsp.config->display_ready, 0);
}

void post_click() {
  if (g_dsp.window) os_post_message(g_dsp.window, WM_LBUTTONDOWN, 0, 0);
}

// The table grows by 100 zeroed entries; 0 when it cannot.
int grow_table() {
  // The grown table goes through a local pointer, and modes and capacity change together after the
  // null check. On failure the old table and its capacity still describe each other.
  const int32_t cap = g_dsp.mode_capacity + 100;
  auto* m = static_cast<JX_VIDEO_MODE*>(jx_mem_realloc(g_dsp.modes, int32_t(sizeof(JX_VIDEO_MODE)) * cap));
  if (!m) return 0;
  // Realloc leaves the added tail undefined, so the 100 new entries are cleared here. With
  // capacity 100 growing to 200, entries 100 to 199 are zeroed and the first hundred keep their
  // modes.
  memset(m + g_dsp.mode_capacity, 0, sizeof(JX_VIDEO_MODE) * 100);
  g_dsp.modes = m;
  g_dsp.mode_capacity = cap;
  return 1;
}

// Appends one mode per call; returning 0 asks the enumeration to stop. After each successful call
// there is at least one free slot, because the table grows as soon as the count reaches the
// capacity.
int enum_modes_callback(const OS_DISPLAY_MODE* d, void*) {
  if (!g_dsp.modes && !grow_table()) return 0;
  if (g_dsp.mode_count >= g_dsp.mode_capacity) return 0;
  JX_VIDEO_MODE& m = g_dsp.modes[g_dsp.mode_count];
  m = JX_VIDEO_MODE{};
  m.width = d->width, m.height = d->height, m.depth = int16_t(d->bits), m.refresh_rate = d->refresh;
  // Bit 2 wins over bit 1: a mode reporting both (flags 3) is stored as standard VGA, which
  // jx_dsp_mode_find skips.
  m.flags = (d->flags & 2) ? JX_MODE_STANDARD_VGA : (d->flags & 1) ? JX_MODE_MODEX : 0;
  // Plain 16-bit modes hand their colour masks to the layout, so after the enumeration the layout
  // is that of the last such mode. A later surface mode set can replace it with the masks of the
  // real surface.
  if (d->bits == 16 && m.flags == 0)
    jx_dsp_set_layout16(uint16_t(d->red_mask), uint16_t(d->green_mask), uint16_t(d->blue_mask));
  ++g_dsp.mode_count;
  if (g_dsp.mode_count >= g_dsp.mode_capacity && !grow_table()) {
    // The mode just added is dropped again, which keeps the count below the capacity. Modes
    // gathered before it stay in the table.
    --g_dsp.mode_count;
    jx_dsp_message_box("Can't allocate memory for list of video modes", nullptr, OS_MB_OK);
    return 0;
  }
  return 1;
}

// Gives null for an index of -1 or one past the table, so callers test the pointer instead of
// checking the range themselves.
const JX_VIDEO_MODE* current() {
  const int16_t i = g_dsp.current_mode;
  return i >= 0 && i < g_dsp.mode_count ? &g_dsp.modes[i] : nullptr;
}

// The resolution list ends at an entry of width 0. The result is the first entry with one of the
// flag bits, or -1 when there is no list or no such entry.
int16_t res_flag_index(int flag) {
  for (int16_t i = 0; g_dsp.resolutions && g_dsp.resolutions[i].width; ++i)
    if (g_dsp.resolutions[i].flags & flag) return i;
  return -1;
}

// 1 when the current mode has the size of the resolution-list entry with `flag`.
int32_t at_res(int flag) {
  // Depth plays no part: a 640x480 mode matches the 640x480 entry at 8 bits and at 16 bits alike.
  const JX_VIDEO_MODE* m = current();
  const int16_t i = res_flag_index(flag);
  return m && i >= 0 && g_dsp.resolutions[i].width == m->width && g_dsp.resolutions[i].height == m->height;
}

int opengl_asked() { return g_dsp.start && g_dsp.start->opengl; }

JX_DSP_GL_DEVICE_START g_gl_device_start = nullptr;
JX_DSP_GL_DEVICE_STOP g_gl_device_stop = nullptr;
OS_GL_CONTEXT* g_gl_context = nullptr;

int default_gl_device_start(OS_WINDOW* window) {
  // An existing context is reused, so a second start makes it current again instead of creating
  // another.
  if (!g_gl_context) g_gl_context = os_gl_create(window, 32, 16, 0, nullptr);
  return g_gl_context && os_gl_make_current(window, g_gl_context);
}

void default_gl_device_stop() {
  if (g_gl_context) os_gl_destroy(g_gl_context);
  // Clearing the pointer lets the stop run twice, which happens on shutdown when no device stop is
  // installed.
  g_gl_context = nullptr;
}

// Answers with an empty string until OpenGL has been activated, and does not query the renderer
// before then.
const char* gl_renderer() { return g_dsp.opengl_active ? os_gl_renderer() : ""; }

}  // namespace

void jx_dsp_set_gl_device_start(JX_DSP_GL_DEVICE_START start) { g_gl_device_start = start; }
void jx_dsp_set_gl_device_stop(JX_DSP_GL_DEVICE_STOP stop) { g_gl_device_stop = stop; }

// Fills the mode table, then picks the start mode and the desktop mode from it. A failed
// enumeration or desktop query goes through jx_dsp_fatal; a table without a usable mode shows the
// box below. These paths return 0.
int jx_dsp_directdraw_init() {
  clear_ready();
  if (os_display_enum_modes(enum_modes_callback, nullptr) != OS_DD_OK) {
    jx_dsp_fatal("DirectDraw Init FAILED 03B");
    return 0;
  }
  OS_DISPLAY_MODE desk;
  if (os_display_desktop_mode(&desk) != OS_DD_OK) {
    jx_dsp_fatal("DirectDraw Init FAILED 03C");
    return 0;
  }
  int16_t start = -1, desktop = -1, first_desktop = -1;
  for (int16_t i = 0; i < g_dsp.mode_count; ++i) {
    const JX_VIDEO_MODE& m = g_dsp.modes[i];
    // The first entry equal to the wanted size and depth becomes the start mode. A wanted depth of
    // 0 turns the request off, and so does a current mode that is already set.
    if (g_dsp.current_mode == -1 && start == -1 && g_dsp.wanted_depth && m.width == g_dsp.wanted_width &&
        m.height == g_dsp.wanted_height && m.depth == g_dsp.wanted_depth)
      start = i;
    if (m.width == desk.width && m.height == desk.height && m.depth == desk.bits) {
      // The desktop index ends on the last matching entry while first_desktop keeps the first.
      // With matches at 4 and 9, windowed and desktop mode become 9, and a start without a wanted
      // mode uses 4.
      desktop = i;
      if (first_desktop == -1) first_desktop = i;
    }
  }
  if (start == -1) start = first_desktop;
  g_dsp.windowed_mode = g_dsp.desktop_mode = desktop;
  g_dsp.current_mode = g_dsp.fullscreen_mode = start;
  if (start == -1 || desktop == -1) {
    jx_dsp_message_box(
        "We could not determine the graphic mode. You probably tried to run this programm from a fullscreen DOS "
        "shell. Now that we are back into windows mode we are going to check the video modes one last time. If you "
        "get this message again then there is something we cannot figure out on your system and this program will "
        "quit.You should try to run it again by double clicking on its icon...",
        nullptr, OS_MB_OK);
    return 0;
  }
  return 1;
}

void jx_dsp_directdraw_release() {
  clear_ready();
  jx_dsp_routines_set_palette_target(nullptr);
  // A back buffer that belongs to the primary's flip chain goes with the primary, so just the
  // separately created offscreen surface is released here. The test needs the primary, which is
  // why it comes before the primary's release.
  if (g_dsp.back && g_dsp.back != os_surface_back(g_dsp.primary)) os_surface_release(g_dsp.back);
  g_dsp.back = nullptr;
  os_surface_release(g_dsp.primary);
  g_dsp.primary = nullptr;
  // The shutdown releases last, after the started flag went down: OpenGL
  // and the palette routines end with the display.
  if (!g_dsp.started) {
    jx_pal_set_screen_hook(nullptr, nullptr);
    jx_bit_set_save_frame(nullptr);
    jx_bit_copy_set_screen_pair(nullptr, nullptr);
    if (g_dsp.opengl_active) (g_gl_device_stop ? g_gl_device_stop : default_gl_device_stop)();
    default_gl_device_stop();  // a context the default start made before a device was installed
  }
}

// Returns the first exact match in table order. Standard VGA entries are passed over, and no
// nearby size or depth is accepted in place of the one asked for.
int jx_dsp_mode_find(int32_t width, int32_t height, int16_t depth) {
  for (int16_t i = 0; i < g_dsp.mode_count; ++i) {
    const JX_VIDEO_MODE& m = g_dsp.modes[i];
    if (m.width == width && m.height == height && !(m.flags & JX_MODE_STANDARD_VGA) && m.depth == depth) return i;
  }
  return -1;
}

namespace {

// Spins until the flip is no longer reported as busy. A lost surface is restored but the frame is
// not flipped again, and the result is 1 in each case.
int present_flip() {
  int r;
  while ((r = os_surface_flip(g_dsp.primary)) == OS_DDERR_WASSTILLDRAWING) {
  }
  if (r == OS_DDERR_SURFACELOST) jx_dsp_surface_restore();
  return 1;
}

// The blit of the fullscreen picture rectangle or of the client area.
int present_blit(bool fullscreen) {
  OS_RECT src{0, 0, 0, 0};
  if (fullscreen) {
    // Source and target rectangle are the same. Fullscreen copies just the picture rectangle,
    // while windowed copies an area starting at 0,0 with the size of the client area.
    src = g_dsp.full_rect;
  } else {
    src.right = g_dsp.client_rect.right - g_dsp.client_rect.left;
    src.bottom = g_dsp.client_rect.bottom - g_dsp.client_rect.top;
  }
  for (;;) {
    const int r = os_surface_blit(g_dsp.primary, &src, g_dsp.back, &src);
    if (r == OS_DD_OK) return 1;
    if (r == OS_DDERR_WASSTILLDRAWING) continue;
    // A successful restore counts as presented although this frame was not copied; the picture
    // appears with the next present.
    if (r == OS_DDERR_SURFACELOST) return jx_dsp_surface_restore() == OS_DD_OK ? 1 : 0;
    if (fullscreen) os_message_box(nullptr, "DDRVAL!=DD_OK", "", OS_MB_OK);
    return 0;
  }
}
int present_blt() { return present_blit(true); }
int present_window() { return present_blit(false); }

// The DirectDraw form: surfaces of the mode and the routine family of the pair.
int mode_set_surfaces(const JX_VIDEO_MODE& m) {
  // The old surfaces go before the display changes mode. The release also lowers the ready flags,
  // so an early return below leaves surfaces_ready at 0.
  jx_dsp_directdraw_release();
  if (os_display_set_mode(g_dsp.window, m.width, m.height, m.depth, g_dsp.fullscreen) != OS_DD_OK) return 0;
  JX_DSP_ROUTINES* r = jx_dsp_routines();
  if (g_dsp.fullscreen) {
    g_dsp.primary = os_surface_create(g_dsp.window, OS_SURFACE_PRIMARY | OS_SURFACE_FLIP, 0, 0);
    if (!g_dsp.primary) return 0;
    // This back buffer is obtained from the primary, not created separately.
    // jx_dsp_directdraw_release recognises it by asking the primary again.
    g_dsp.back = os_surface_back(g_dsp.primary);
    if (!g_dsp.back) return 0;
    r->present = (m.flags & JX_MODE_MODEX) ? present_flip : present_blt;
  } else {
    g_dsp.primary = os_surface_create(g_dsp.window, OS_SURFACE_PRIMARY, 0, 0);
    if (!g_dsp.primary) return 0;
    // The offscreen surface has the size of the mode, not of the window, so a client area up to
    // the mode's size can be blitted from it.
    g_dsp.back = os_surface_create(g_dsp.window, OS_SURFACE_OFFSCREEN, m.width, m.height);
    if (!g_dsp.back) return 0;
    jx_dsp_read_rects();
    r->present = present_window;
  }
  OS_SURFACE_DESC d;
  if (os_surface_describe(g_dsp.back, &d) != OS_DD_OK) return 0;
  const int vdepth = g_dsp.virtual_depth;
  // The 16-bit layout (and so the colour key) comes from the surface.
  if (d.bits == 16 && (vdepth == 8 || vdepth == 16))
    jx_dsp_set_layout16(uint16_t(d.red_mask), uint16_t(d.green_mask), uint16_t(d.blue_mask));
  // The routines depend on both the virtual depth and the surface's real depth. A pair without a
  // family fails the mode set, for example a 16-bit screen on an 8-bit surface.
  if (!jx_dsp_routines_choose(vdepth, d.bits)) return 0;
  jx_dsp_routines_set_palette_target(g_dsp.primary);
  g_dsp.surfaces_ready = 1;
  return 1;
}

// The OpenGL form creates no surfaces: it changes the display settings by size alone and takes the
// software routine family out of use. A refused change shows its text and returns 0.
int mode_set_opengl(const JX_VIDEO_MODE& m) {
  static const struct {
    int result;
    const char* text;
  } kTexts[] = {
      {OS_DISP_CHANGE_RESTART, "The computer must be restarted in order for the graphics mode to work."},
      {OS_DISP_CHANGE_BADMODE, "The graphics mode is not supported."},
      {OS_DISP_CHANGE_BADPARAM, "The graphics mode is not supported."},
      {OS_DISP_CHANGE_BADFLAGS, "An invalid set of flags was passed in."},
      {OS_DISP_CHANGE_NOTUPDATED, "Unable to write settings to the registry."},
      {OS_DISP_CHANGE_FAILED, "The display driver failed the specified graphics mode."},
  };
  const int r = os_display_change_settings(g_dsp.window, m.width, m.height, g_dsp.fullscreen);
  if (r != OS_DISP_CHANGE_SUCCESSFUL) {
    const char* text = "Unknown error:";
    for (const auto& t : kTexts)
      if (t.result == r) text = t.text;
    jx_dsp_message_box(text, "ChangeDisplaySettings Failed", OS_MB_OK);
    return 0;
  }
  jx_dsp_routines_none();
  g_dsp.surfaces_ready = 1;
  return 1;
}

}  // namespace

// Makes current_mode real in a fixed order: surfaces or settings, palette hook, window and picture
// rectangles, first refresh, then the game's flags. The ready flag rises after the refresh
// succeeded, so a return of 0 leaves it down.
int jx_dsp_mode_set() {
  clear_ready();
  const JX_VIDEO_MODE* pm = current();
  if (!pm || !g_dsp.config) return 0;
  const JX_VIDEO_MODE m = *pm;
  if (!(opengl_asked() ? mode_set_opengl(m) : mode_set_surfaces(m))) return 0;
  // Palette changes of an 8-bit virtual screen go through the chosen family.
  jx_pal_set_screen_hook(jx_dsp_routines()->palette, [](int i, uint8_t r, uint8_t g, uint8_t b) {
    jx_dsp_routines()->entry(uint8_t(i), r, g, b);
  });

  // Set when the mode has the depth the game draws in. An 8-bit virtual screen gives 1 on an 8-bit
  // mode and 0 on a 32-bit one; under OpenGL the depth compared is 16.
  g_dsp.high_colors = m.depth == (opengl_asked() ? 16 : g_dsp.virtual_depth);
  jx_dsp_read_rects();
  // An empty client rectangle would give the window a zero or negative size in the next step, so
  // the design size stands in for it.
  if (g_dsp.client_rect.right <= g_dsp.client_rect.left || g_dsp.client_rect.bottom <= g_dsp.client_rect.top)
    g_dsp.client_rect = OS_RECT{0, 0, g_dsp.config->design_width, g_dsp.config->design_height};
  jx_dsp_window_set_rect(g_dsp.window_rect.left, g_dsp.window_rect.top, g_dsp.client_rect.right - g_dsp.client_rect.left,
                         g_dsp.client_rect.bottom - g_dsp.client_rect.top, nullptr);
  jx_dsp_display_menu_update();
  if (g_dsp.fullscreen) {
    // The picture rectangle stays inside the mode, its position included.
    OS_RECT& f = g_dsp.full_rect;
    const int32_t mx = g_dsp.config->full_margin_x, my = g_dsp.config->full_margin_y;
    // Too wide a picture is cut to the mode less its margins: in a 640 wide mode with a margin of
    // 20, anything over 620 becomes 10 to 630. Rows follow the same rule.
    if (f.right - f.left > m.width - mx) f.left = mx / 2, f.right = m.width - mx / 2;
    if (f.bottom - f.top > m.height - my) f.top = my / 2, f.bottom = m.height - my / 2;
    if (f.right <= f.left || f.bottom <= f.top) f = OS_RECT{0, 0, m.width, m.height};
    if (f.left < 0) f.right -= f.left, f.left = 0;
    if (f.top < 0) f.bottom -= f.top, f.top = 0;
    // Shifting keeps the width. A picture from 600 to 920 in a 640 wide mode moves left by 280 and
    // becomes 320 to 640. The left edge must change first, because the shift is computed from the
    // old right edge.
    if (f.right > m.width) f.left -= f.right - m.width, f.right = m.width;
    if (f.bottom > m.height) f.top -= f.bottom - m.height, f.bottom = m.height;
    // jx_dsp_resize takes differences, so the present size is subtracted. A 320 wide screen and a
    // 640 wide rectangle pass 320.
    jx_dsp_resize(&g_dsp.screen, int16_t(f.right - f.left - g_dsp.screen.line_width),
                  int16_t(f.bottom - f.top - g_dsp.screen.line_count), &g_dsp.full_rect);
    jx_dsp_present();
  }
  if (!g_dsp.minimized && !jx_dsp_clear()) return 0;

  JX_DISPLAY_CONFIG* c = g_dsp.config;
  if (g_dsp.start && g_dsp.start->mode_copy) *g_dsp.start->mode_copy = m;
  if (g_dsp.start && g_dsp.start->screen_copy) *g_dsp.start->screen_copy = g_dsp.screen;
  g_dsp.ready = 1;
  // The game's flags can be read by another thread, such as a timer callback, so they are written
  // through jx_dsp_store_flag rather than assigned.
  jx_dsp_store_flag(c->fullscreen, g_dsp.fullscreen);
  jx_dsp_store_flag(c->display_ready, 1);
  jx_dsp_store_flag(c->lowres, at_res(JX_RES_LOWRES));
  jx_dsp_store_flag(c->highres, at_res(JX_RES_HIGHRES));
  if (g_dsp_hooks.select_copy_routines) g_dsp_hooks.select_copy_routines(g_dsp.virtual_depth);
  if (opengl_asked()) jx_dsp_opengl_activate();
  return 1;
}

// Returns 0 without changing the mode when the config is missing, the index is outside the table
// or the size is below the minimum. Otherwise it returns 1, even if the fallback ran, so a caller
// that needs the outcome must read current_mode and fullscreen.
int jx_dsp_mode_switch(int32_t index) {
  JX_DISPLAY_CONFIG* c = g_dsp.config;
  if (!c || index < 0 || index >= g_dsp.mode_count) return 0;
  const JX_VIDEO_MODE& m = g_dsp.modes[index];
  if (m.width < c->min_width || m.height < c->min_height) {
    char text[128];
    snprintf(text, sizeof text, "New video mode resolution must be at least equal to %dx%d.", c->min_width, c->min_height);
    jx_dsp_message_box(text, nullptr, OS_MB_OK);
    return 0;
  }
  // Must come before the fullscreen test and before current_mode changes: it can force fullscreen
  // for a small mode, and it unchecks the item of the mode being left.
  jx_dsp_mode_menu_check(index);
  if (g_dsp.fullscreen) {
    if (g_dsp.opengl_active) {
      OS_MENU* menu = os_get_menu(g_dsp.window);
      // The menu is remembered only when the window still has one. A second fullscreen switch
      // finds none and must not overwrite the saved menu with null.
      if (menu) g_dsp.remembered_menu = menu;
      os_set_menu(g_dsp.window, nullptr);
      os_set_window_style(g_dsp.window, os_get_window_style(g_dsp.window) & ~WS_CAPTION);
    }
    g_dsp.fullscreen_mode = int16_t(index);
  } else {
    if (g_dsp.opengl_active) {
      if (g_dsp.remembered_menu) os_set_menu(g_dsp.window, g_dsp.remembered_menu);
      // The style is rebuilt from the standard window bits; of the old style just the visible bit
      // is carried over.
      os_set_window_style(g_dsp.window, WS_OVERLAPPEDWINDOW | (os_get_window_style(g_dsp.window) & WS_VISIBLE));
    }
    g_dsp.windowed_mode = int16_t(index);
  }
  g_dsp.current_mode = int16_t(index);
  if (jx_dsp_mode_set()) return 1;
  // The fallback is the desktop mode in a window. If that fails too, the window is asked to close
  // through a posted message, and the function still returns to its caller.
  g_dsp.fullscreen = 0;
  g_dsp.current_mode = g_dsp.desktop_mode;
  if (jx_dsp_mode_set()) {
    jx_dsp_message_box("An error occured while switching video mode. Using default video mode.", nullptr, OS_MB_OK);
  } else {
    jx_dsp_message_box("Error switching mode, Quitting!", "Fatal Error", OS_MB_OK);
    if (g_dsp.window) os_post_message(g_dsp.window, WM_CLOSE, 0, 0);
  }
  return 1;
}

void jx_dsp_mode_menu_check(int32_t index) {
  JX_DISPLAY_CONFIG* c = g_dsp.config;
  if (!c || !c->mode_list_pos || index < 0 || index >= g_dsp.mode_count) return;
  OS_MENU* bar = jx_dsp_menu();
  OS_MENU* list = os_menu_submenu(bar, c->mode_list_pos);
  if (g_dsp.current_mode >= 0)
    os_menu_check(list, uint32_t(c->first_mode_item + g_dsp.current_mode), OS_MF_BYPOSITION | OS_MF_UNCHECKED);
  os_menu_check(list, uint32_t(c->first_mode_item + index), OS_MF_BYPOSITION | OS_MF_CHECKED);
  // A mode below 640x480 is shown in fullscreen: 320x240 raises the flag here, and
  // jx_dsp_mode_switch then takes its fullscreen branch.
  if (g_dsp.modes[index].width < 640 || g_dsp.modes[index].height < 480) g_dsp.fullscreen = 1;
  // Modes shallower than the virtual screen are greyed out. With a 16-bit virtual screen the 8-bit
  // modes cannot be picked, matching the pairs the routine choice accepts.
  for (int32_t j = 0; j < g_dsp.mode_count; ++j)
    if (g_dsp.modes[j].depth < g_dsp.virtual_depth)
      os_menu_enable(list, uint32_t(c->first_mode_item + j), OS_MF_BYPOSITION | OS_MF_GRAYED | OS_MF_DISABLED);
}

// Flips the flag first, because jx_dsp_mode_switch reads it to decide which mode index to
// remember. A refused switch to windowed puts the flag back.
int jx_dsp_fullscreen_toggle() {
  if (jx_dsp_gl_hardware()) return 0;
  g_dsp.fullscreen = !g_dsp.fullscreen;
  if (!g_dsp.fullscreen) {
    if (g_dsp.remembered_menu && !os_get_menu(g_dsp.window)) os_set_menu(g_dsp.window, g_dsp.remembered_menu);
    if (!jx_dsp_mode_switch(g_dsp.windowed_mode)) g_dsp.fullscreen = 1;
    if (g_dsp.active && g_dsp.ready && g_dsp.high_colors && !g_dsp.opengl_active) {
      // The palette goes to the new surfaces before the refresh, so the picture is redrawn with
      // the current colours.
      jx_dsp_routines()->palette(g_dsp.current_palette);
      jx_dsp_clear();
    }
    jx_dsp_present();
  } else {
    jx_dsp_mode_switch(g_dsp.fullscreen_mode);
  }
  post_click();
  // Read from the flag rather than from the request, since a failed fullscreen switch falls back
  // to a window and then gives 1.
  return !g_dsp.fullscreen;
}

// Shared by the low and high resolution commands. It returns 1 whether or not a mode was found, so
// the result says nothing about the new mode.
static int fullscreen_res(int flag) {
  if (jx_dsp_gl_hardware()) return 1;
  const int16_t i = res_flag_index(flag);
  const int16_t depth = int16_t(g_dsp.opengl_active ? 16 : g_dsp.virtual_depth);
  const int idx = i >= 0 ? jx_dsp_mode_find(g_dsp.resolutions[i].width, g_dsp.resolutions[i].height, depth) : -1;
  if (idx >= 0) {
    const int32_t was = g_dsp.fullscreen;
    g_dsp.fullscreen = 1;
    if (jx_dsp_mode_switch(idx)) {
      // The mode is read again because the switch may have ended on the desktop mode. The virtual
      // screen then takes the size of the mode really in use, not the one requested.
      const JX_VIDEO_MODE* m = current();
      if (m)
        jx_dsp_resize(&g_dsp.screen, int16_t(m->width - g_dsp.screen.line_width),
                      int16_t(m->height - g_dsp.screen.line_count), &g_dsp.full_rect);
    } else {
      g_dsp.fullscreen = was;
    }
  }
  post_click();
  return 1;
}

int jx_dsp_fullscreen_lowres() { return fullscreen_res(JX_RES_LOWRES); }
int jx_dsp_fullscreen_highres() { return fullscreen_res(JX_RES_HIGHRES); }

// Runs after each OpenGL mode set. The device start and the renderer test happen once while
// opengl_active is up; the frame state and the copy routing are renewed on each call.
void jx_dsp_opengl_activate() {
  if (!g_dsp.opengl_active) {
    JX_DSP_GL_DEVICE_START start = g_gl_device_start ? g_gl_device_start : default_gl_device_start;
    start(g_dsp.window);
    g_dsp.opengl_active = 1;
    const char* r = os_gl_renderer();
    // Mesa's software renderers count as software like the system's own.
    if (r && r[0] && os_gl_renderer_is_software(r)) {
      g_dsp.hardware_gl = 0;
    } else {
      g_dsp.hardware_gl = 1;
      if (g_dsp.start && g_dsp.start->mode_copy) {
        g_dsp.start->mode_copy->flags |= JX_MODE_HARDWARE_GL;
        jx_dsp_card_identify();
      }
    }
  }
  jx_dsp_gl_frame_reset();
  // After the mode set's choice of software copies.
  jx_bit_copy_set_screen_pair(jx_bit_copy_gl, jx_bit_copy_transp_gl);
  jx_bit_set_save_frame(jx_bit_save_frame_gl);
}

void jx_dsp_card_identify() {
  JX_VIDEO_MODE* copy = g_dsp.start ? g_dsp.start->mode_copy : nullptr;
  if (!copy) return;
  copy->card_id = 0;
  copy->texture_memory = 0;
  const char* r = os_gl_renderer();
  std::string up = r ? r : "";
  for (char& ch : up)
    if (ch >= 'a' && ch <= 'z') ch = char(ch - 32);
  static const struct {
    const char* name;
    int32_t id, memory, depth;
  } kCards[] = {{"VOODOO2", 3, 4, 16},  {"VOODOO3", 4, 8, 16},      {"VOODOO4", 5, 16, 16},
                {"VOODOO5", 6, 16, 32}, {"BANSHEE", 1, 8, 16},      {"TNT", 32, 16, 32},
                {"GEFORCE 256", 33, 16, 32}, {"NVIDIA", 32, 16, 32}, {"RAGE 128", 61, 16, 32}};
  // The first name found wins, so order matters: a renderer called "GeForce 256" from NVIDIA gets
  // id 33, because that row stands before the general NVIDIA row with id 32. With no match the id
  // and memory stay 0.
  for (const auto& k : kCards) {
    if (up.find(k.name) == std::string::npos) continue;
    copy->card_id = k.id, copy->texture_memory = k.memory, copy->card_depth = k.depth;
    return;
  }
}

void jx_dsp_video_install() {
  JX_DSP_HOOKS h{};
  h.directdraw_init = jx_dsp_directdraw_init;
  h.directdraw_release = jx_dsp_directdraw_release;
  h.mode_set = jx_dsp_mode_set;
  h.mode_find = jx_dsp_mode_find;
  h.mode_menu_check = jx_dsp_mode_menu_check;
  h.fullscreen_toggle = jx_dsp_fullscreen_toggle;
  // Adapts the resize to the hook's signature. With update_full at 0 the fullscreen picture
  // rectangle is left alone.
  h.screen_resize = [](int32_t dw, int32_t dh, int32_t update_full) {
    jx_dsp_resize(&g_dsp.screen, int16_t(dw), int16_t(dh), update_full ? &g_dsp.full_rect : nullptr);
    return 1;
  };
  h.present = jx_dsp_present;
  h.refresh = jx_dsp_clear;
  h.draw_bitmap = [](PCX_BITMAP* b) { jx_dsp_draw_bitmap(b, 0); };
  h.menu_load = [] { jx_dsp_menu_load(g_dsp.config); };
  h.language_write = [] {
    if (g_dsp.config) jx_dsp_language_save(g_dsp.config->languages);
  };
  h.gl_renderer = gl_renderer;
  h.select_copy_routines = jx_dsp_copy_select;
  h.input_acquire = [](int32_t) {};  // until the input module hands its own
  jx_dsp_hooks_fill(&h);
}
