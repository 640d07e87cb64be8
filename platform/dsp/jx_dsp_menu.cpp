// The window menu of the current language and its run-time submenus.
#include <cstdio>

#include "os/os_menu.h"
#include "os/os_sys.h"
#include "platform/base/jx_base.h"
#include "platform/dsp/jx_dsp_format.h"
#include "platform/dsp/jx_dsp_local.h"
#include "platform/dsp/jx_dsp_modes.h"
#include "platform/dsp/jx_dsp_modes_local.h"
#include "platform/dsp/jx_dsp_splash.h"
#include "platform/msgbox/jx_msgbox.h"

namespace {

// command() takes resolution ids below this count, so it must agree with the entries appended to
// the menu.
int32_t g_resolution_items = 0;  // resolution entries appended by the last build
// Empty slots are counted too, because a language's command id is the base plus its slot index.
int32_t g_language_items = 0;    // language slots walked by the last build

// Null also when the current slot is empty, so callers need a fallback for the number and the
// texts.
const JX_LANGUAGE* current_language() {
  const JX_LANGUAGES* l = g_dsp.config ? g_dsp.config->languages : nullptr;
  if (!l || l->current < 0 || l->current >= l->count) return nullptr;
  return l->slots[l->current];
}

OS_MENU* menu_bar() { return jx_dsp_menu(); }

const JX_VIDEO_MODE* current() {
  const int16_t i = g_dsp.current_mode;
  return i >= 0 && i < g_dsp.mode_count ? &g_dsp.modes[i] : nullptr;
}

// Enabled, greyed and checked state of resolution entry i (as menu flags).
uint32_t resolution_flags(int32_t i) {
  // An entry is enabled when its size exists at the wanted depth and, in a window, is at least
  // 640x480. So 320x240 is greyed in a window but can be chosen in fullscreen.
  const JX_RESOLUTION& r = g_dsp.resolutions[i];
  const int16_t depth = jx_dsp_wanted_depth();
  const bool exists = jx_dsp_mode_find(r.width, r.height, depth) >= 0;
  const bool enabled = exists && ((r.width >= 640 && r.height >= 480) || g_dsp.fullscreen);
  const JX_VIDEO_MODE* m = current();
  // Depth plays no part in the check mark: the entry stays checked when just the colours change.
  const bool checked = m && m->width == r.width && m->height == r.height;
  return (enabled ? 0u : OS_MF_GRAYED | OS_MF_DISABLED) | (checked ? OS_MF_CHECKED : 0u);
}

// Travels through the enumeration's user value: the language id to look for, and whether its menu
// was attached.
struct Found {
  uint16_t wanted;
  bool found;
};

}  // namespace

// The remembered menu comes first because in OpenGL fullscreen it is off the window, yet texts and
// check marks must still reach it.
OS_MENU* jx_dsp_menu() { return g_dsp.remembered_menu ? g_dsp.remembered_menu : os_get_menu(g_dsp.window); }

void jx_dsp_menu_free(OS_WINDOW* window) {
  OS_MENU* shown = window ? os_get_menu(window) : nullptr;
  if (shown) os_set_menu(window, nullptr);
  // When the remembered menu is the one shown, the last line destroys it, so it is skipped here to
  // avoid destroying it twice.
  if (g_dsp.remembered_menu != shown) os_menu_destroy(g_dsp.remembered_menu);
  g_dsp.remembered_menu = nullptr;
  os_menu_destroy(shown);
}

// With high colours on, this is 16 under OpenGL and the virtual depth otherwise. With them off it
// is the current mode's depth, or the virtual depth while there is no mode.
int16_t jx_dsp_wanted_depth() {
  if (g_dsp.high_colors) return int16_t(g_dsp.opengl_active ? 16 : g_dsp.virtual_depth);
  const JX_VIDEO_MODE* m = current();
  return m ? m->depth : int16_t(g_dsp.virtual_depth);
}

// Returning 1 continues the enumeration and 0 ends it. A language that matches but fails to load
// lets the search go on.
int jx_dsp_enum_menu_language_callback(const char* name, uint16_t language, intptr_t user) {
  Found* f = reinterpret_cast<Found*>(user);
  if (language != f->wanted) return 1;
  OS_MENU* menu = os_menu_load(os_menu_resource_find(name, language));
  if (!menu) return 1;
  OS_MENU* old = os_get_menu(g_dsp.window);
  // The new menu is attached before the old one is destroyed, so the window does not hold a dead
  // handle in between.
  os_menu_attach(g_dsp.window, menu);
  os_menu_destroy(old);
  f->found = true;
  return 0;
}

void jx_dsp_menu_load(JX_DISPLAY_CONFIG* config) {
  if (!config || !g_dsp.window) return;
  const JX_LANGUAGE* lang = current_language();
  const int32_t number = lang ? lang->number : 0;
  // A Windows language id has the primary language in its low ten bits and the sublanguage above
  // them; the same number fills both. Number 1 gives 1 << 10 | 1 = 1025, and no language gives 0.
  Found f{uint16_t(number << 10 | number), false};
  OS_MENU* remembered = g_dsp.remembered_menu;
  // Taken before the enumeration, which destroys the shown menu. Afterwards the pointer serves for
  // comparison alone.
  OS_MENU* shown = os_get_menu(g_dsp.window);
  os_menu_resource_enum_languages(config->menu_name, jx_dsp_enum_menu_language_callback, reinterpret_cast<intptr_t>(&f));
  if (!f.found) {
    jx_dsp_message_box("Menu not found in the resource", nullptr, OS_MB_OK);
    return;
  }
  if (remembered) {
    // The remembered menu was off the window: it is replaced, not kept.
    if (remembered != shown) os_menu_destroy(remembered);
    // Has to precede the builds below: they reach the menu through jx_dsp_menu, which prefers the
    // remembered one.
    g_dsp.remembered_menu = os_get_menu(g_dsp.window);
  }
  // The menu fresh from the resource lacks the run-time entries, so both submenus are filled again
  // after a language change.
  jx_dsp_resolution_menu_build();
  jx_dsp_language_menu_build();
  if (config->language_callback && g_dsp.started) config->language_callback();
  if (g_dsp.opengl_active) {
    // Kept so that the menu can be edited and put back later, since fullscreen takes it off the
    // window.
    g_dsp.remembered_menu = os_get_menu(g_dsp.window);
    if (g_dsp.fullscreen) os_set_menu(g_dsp.window, nullptr);
  }
}

void jx_dsp_language_menu_build() {
  JX_DISPLAY_CONFIG* c = g_dsp.config;
  if (!c) return;
  OS_MENU* game = os_menu_submenu(menu_bar(), c->game_menu_pos);
  const JX_LANGUAGES* list = c->languages;
  // With no choice to offer, the whole submenu entry is deleted from the game menu.
  if (!list || !list->multi || list->count == 1) {
    os_menu_delete(game, c->language_submenu_pos);
    return;
  }
  OS_MENU* sub = os_menu_submenu(game, c->language_submenu_pos);
  if (!sub) return;
  // This profile loses the first entry and keeps the rest of the submenu; the others start from an
  // empty one.
  if (jx_profile_get() == JX_PROFILE_TILEWORLD) {
    os_menu_remove(sub, 0);
  } else {
    while (os_menu_count(sub) > 0) os_menu_remove(sub, 0);
  }
  const JX_LANGUAGE* cur = current_language();
  for (int32_t i = 0; i < list->count; ++i) {
    const JX_LANGUAGE* l = list->slots[i];
    if (!l) continue;
    // The mark follows the language number, so two slots with the same number would both be
    // checked.
    const bool checked = cur && l->number == cur->number;
    os_menu_append(sub, checked ? uint32_t(OS_MF_CHECKED) : 0u, uint32_t(JX_CMD_LANGUAGE + i), l->name ? l->name : "");
  }
  g_language_items = list->count;
}

// Fills the resolution submenu and the optional mode list, then settles the fullscreen mode for a
// windowed start. It expects a freshly loaded menu: one old entry is removed, so a second run on
// the same menu would list the sizes twice.
void jx_dsp_resolution_menu_build() {
  JX_DISPLAY_CONFIG* c = g_dsp.config;
  if (!c) return;
  OS_MENU* bar = menu_bar();
  OS_MENU* sub = os_menu_submenu(os_menu_submenu(bar, c->display_menu_pos), c->resolution_submenu_pos);
  os_menu_remove(sub, 0);
  bool any_checked = false;
  int32_t i = 0;
  // A width of 0 ends the resolution table.
  for (; g_dsp.resolutions && g_dsp.resolutions[i].width; ++i) {
    const JX_RESOLUTION& r = g_dsp.resolutions[i];
    // The position is kept for later use; if several entries carry the flag, the last one counts.
    if (r.flags & JX_RES_LOWRES) g_dsp.lowres_pos = i;
    if (r.flags & JX_RES_HIGHRES) g_dsp.highres_pos = i;
    char text[64];
    snprintf(text, sizeof text, "%dx%d", r.width, r.height);
    const uint32_t flags = resolution_flags(i);
    any_checked |= (flags & OS_MF_CHECKED) != 0;
    os_menu_append(sub, flags, uint32_t(JX_CMD_RESOLUTION + i), text);
  }
  g_resolution_items = i;
  const JX_VIDEO_MODE* m = current();
  // A current size missing from the table gets its own checked entry. In 1152x864 with 640x480 and
  // 800x600 listed, "1152x864 (Default)" follows a separator, under an id outside the counted
  // range.
  if (!any_checked && m) {
    char text[64];
    snprintf(text, sizeof text, "%dx%d (Default)", int(m->width), int(m->height));
    os_menu_append(sub, OS_MF_SEPARATOR, 0, nullptr);
    os_menu_append(sub, OS_MF_CHECKED, JX_CMD_CURRENT_SIZE, text);
  }
  // Position 0 means the menu has no mode list; command() makes the same test before it accepts a
  // mode id.
  if (c->mode_list_pos) {
    OS_MENU* list = os_menu_submenu(bar, c->mode_list_pos);
    for (int32_t j = 0; j < g_dsp.mode_count; ++j) {
      const JX_VIDEO_MODE& md = g_dsp.modes[j];
      const char* kind = (md.flags & JX_MODE_STANDARD_VGA) ? " (Standard VGA)" : (md.flags & JX_MODE_MODEX) ? " (Mode X)" : "";
      char text[96];
      snprintf(text, sizeof text, "%dx%dx%d, %dHz%s", int(md.width), int(md.height), int(md.depth), int(md.refresh_rate), kind);
      uint32_t flags = j == g_dsp.current_mode ? uint32_t(OS_MF_CHECKED) : 0u;
      if (md.flags & JX_MODE_GREYED) flags |= OS_MF_GRAYED | OS_MF_DISABLED;
      os_menu_append(list, flags, uint32_t(JX_CMD_MODE + j), text);
    }
  }
  const JX_RESOLUTION* high = g_dsp.resolutions ? &g_dsp.resolutions[g_dsp.highres_pos] : nullptr;
  for (int32_t j = 0; j < g_dsp.mode_count; ++j) {
    JX_VIDEO_MODE& md = g_dsp.modes[j];
    // Runs after the list above because it overwrites the flag from which the labels were chosen.
    if (md.flags & JX_MODE_STANDARD_VGA) md.flags = JX_MODE_MODEX;
    // In a window, the mode with the high resolution's size and the virtual depth becomes the
    // fullscreen mode, and the picture rectangle covers it whole. The loop does not stop at a
    // match, so the last one wins.
    if (!g_dsp.fullscreen && high && high->width && md.width == high->width && md.height == high->height &&
        md.depth == g_dsp.virtual_depth) {
      g_dsp.fullscreen_mode = int16_t(j);
      g_dsp.full_rect = OS_RECT{0, 0, md.width, md.height};
    }
  }
  jx_dsp_display_menu_update();
}

// Refreshes marks, greying and the fullscreen text of existing entries without adding or removing
// one, so it can be repeated.
void jx_dsp_display_menu_update() {
  OS_MENU* bar = menu_bar();
  if (!bar) return;
  os_menu_check(bar, JX_CMD_HIGH_COLORS, g_dsp.high_colors ? OS_MF_CHECKED : OS_MF_UNCHECKED);
  const JX_LANGUAGE* l = current_language();
  // The entry names the state it leads to: the window text while in fullscreen, the fullscreen
  // text while in a window.
  const char* word = l ? (g_dsp.fullscreen ? l->window : l->fullscreen) : nullptr;
  // The language texts come from a 256-byte read buffer, so the longest, 255 characters, still
  // fits with the tab and key name.
  char text[300];
  snprintf(text, sizeof text, "%s\tF4", word ? word : "");
  os_menu_set_text(bar, JX_CMD_FULLSCREEN, OS_MF_BYCOMMAND, text);
  for (int32_t i = 0; g_dsp.resolutions && g_dsp.resolutions[i].width; ++i) {
    const uint32_t flags = resolution_flags(i);
    // One flag word is split between two calls; a masked result of 0 means enabled here and
    // unchecked in the next line.
    os_menu_enable(bar, uint32_t(JX_CMD_RESOLUTION + i), flags & (OS_MF_GRAYED | OS_MF_DISABLED));
    os_menu_check(bar, uint32_t(JX_CMD_RESOLUTION + i), flags & OS_MF_CHECKED);
  }
}

void jx_dsp_menu_redraw() {
  if (g_dsp.fullscreen) return;
  os_menu_redraw(g_dsp.window);
  jx_dsp_redraw();
}

namespace {

// Menu commands end with this to resume the game: the WM_LBUTTONDOWN handler sets the active flags
// and, in fullscreen, draws the picture again. Being posted, it runs after the current message is
// finished.
void post_click() { os_post_message(g_dsp.window, WM_LBUTTONDOWN, 0, 0); }

void command_high_colors() {
  // Flipped first because the depth below follows the new value; it is flipped back when no mode
  // fits.
  g_dsp.high_colors = !g_dsp.high_colors;
  const JX_VIDEO_MODE* m = current();
  int16_t depth = 0;
  if (g_dsp.high_colors)
    depth = int16_t(g_dsp.opengl_active ? 16 : g_dsp.virtual_depth);
  else if (g_dsp.desktop_mode >= 0)
    depth = g_dsp.modes[g_dsp.desktop_mode].depth;
  // The current size is kept and just the depth changes. Without a current mode the index is -1
  // and the request is refused.
  const int idx = m ? jx_dsp_mode_find(m->width, m->height, depth) : -1;
  if (idx < 0) {
    g_dsp.high_colors = !g_dsp.high_colors;
    jx_dsp_message_box("This resolution isn't supported!", nullptr, OS_MB_OK);
  } else {
    jx_dsp_mode_switch(idx);
  }
  post_click();
}

// In fullscreen the virtual screen is resized by its difference from the design size: 652 wide
// with a design of 640 asks for -12. In a window the outer rectangle is set instead.
void command_default_size() {
  JX_DISPLAY_CONFIG* c = g_dsp.config;
  if (g_dsp.fullscreen) {
    jx_dsp_resize(&g_dsp.screen, int16_t(c->design_width - g_dsp.screen.line_width),
                  int16_t(c->design_height - g_dsp.screen.line_count), &g_dsp.full_rect);
  } else {
    jx_dsp_window_set_rect(g_dsp.window_rect.left, g_dsp.window_rect.top, c->design_width + c->window_x + 1,
                           c->design_height + c->window_y + 1, nullptr);
  }
  post_click();
}

void command(uint32_t id) {
  JX_DISPLAY_CONFIG* c = g_dsp.config;
  if (!c) return;
  switch (id) {
    case JX_CMD_LOWRES: jx_dsp_fullscreen_lowres(); return;
    case JX_CMD_HIGHRES: jx_dsp_fullscreen_highres(); return;
    case JX_CMD_FULLSCREEN:
      // The toggle goes through the WM_SYSKEYUP handler, as Alt+Enter does. The click is posted
      // after it, so it finds the display already switched.
      os_post_message(g_dsp.window, WM_SYSKEYUP, VK_RETURN, 0);
      post_click();
      return;
    case JX_CMD_HIGH_COLORS: command_high_colors(); return;
    case JX_CMD_DEFAULT_SIZE: command_default_size(); return;
    default: break;
  }
  if (id >= JX_CMD_RESOLUTION && id < uint32_t(JX_CMD_RESOLUTION + g_resolution_items)) {
    const JX_RESOLUTION& r = g_dsp.resolutions[id - JX_CMD_RESOLUTION];
    // The mode is looked up afresh, since the wanted depth may have changed after the menu was
    // built.
    const int idx = jx_dsp_mode_find(r.width, r.height, jx_dsp_wanted_depth());
    if (idx >= 0) jx_dsp_mode_switch(idx);
    post_click();
  } else if (id >= JX_CMD_MODE && id < uint32_t(JX_CMD_MODE + g_dsp.mode_count)) {
    if (!c->mode_list_pos) return;
    jx_dsp_mode_switch(int32_t(id - JX_CMD_MODE));
    post_click();
  } else if (id >= JX_CMD_LANGUAGE && id < uint32_t(JX_CMD_LANGUAGE + g_language_items)) {
    JX_LANGUAGES* list = c->languages;
    const int32_t i = int32_t(id - JX_CMD_LANGUAGE);
    const JX_LANGUAGE* cur = current_language();
    if (!list || !list->multi || i >= list->count || !list->slots[i]) return;
    if (cur && list->slots[i]->number == cur->number) return;
    // Must be set before the load, which picks the menu resource by the current language.
    list->current = i;
    jx_dsp_menu_load(c);
    post_click();
  }
}

// Opening the menu in fullscreen: a mode below 640x480 has no room for it, so
// the display moves to the desktop's size first and asks again. The switch is
// asked once: a desktop that is itself small opens the menu where it is.
bool menu_entry_step(uint32_t message, OS_WPARAM wp, OS_LPARAM lp) {
  // True means the display was switched and the message posted again, so the caller drops this
  // one. False lets the menu open now.
  const JX_VIDEO_MODE* m = current();
  if (!m) return false;
  if (m->width >= 640 && m->height >= 480) {
    // The click handler strips the caption and the menu in OpenGL fullscreen; both have to be back
    // before the menu can open.
    os_set_window_style(g_dsp.window, os_get_window_style(g_dsp.window) | WS_CAPTION);
    if (g_dsp.remembered_menu && !os_get_menu(g_dsp.window)) os_set_menu(g_dsp.window, g_dsp.remembered_menu);
    os_menu_redraw(g_dsp.window);
    // Set by an earlier pass that changed the mode, so the picture is drawn once more after the
    // menu bar.
    if (g_dsp.redraw_pending) {
      jx_dsp_redraw();
      g_dsp.redraw_pending = 0;
    }
    return false;
  }
  if (g_dsp.desktop_mode < 0) return false;
  const JX_VIDEO_MODE& desk = g_dsp.modes[g_dsp.desktop_mode];
  const int idx = jx_dsp_mode_find(desk.width, desk.height, jx_dsp_wanted_depth());
  jx_dsp_mode_switch(idx >= 0 ? idx : g_dsp.desktop_mode);
  g_dsp.redraw_pending = 1;
  const JX_VIDEO_MODE* now = current();
  // m still points at the old table entry, so comparing pointers shows whether the switch took.
  // Asking again without this test could repeat without end on a small desktop.
  if (now && now != m && now->width >= 640 && now->height >= 480) {
    os_post_message(g_dsp.window, message, wp, lp);
    return true;
  }
  return false;
}

// Window messages the layer does not name.
enum : uint32_t {
  kWmDisplayChange = 0x007E,
  kWmNcPaint = 0x0085,
  kWmNcActivate = 0x0086,
  kWmEnterSizeMove = 0x0231,
  kWmQueryNewPalette = 0x030F,
  kWmPaletteChanged = 0x0311,
  kScScreenSave = 0xF140,
  kScMonitorPower = 0xF170,
};

}  // namespace

// A break passes the message on to the default procedure; a return inside the switch withholds it.
OS_LRESULT jx_dsp_window_proc(OS_WINDOW* w, uint32_t msg, OS_WPARAM wp, OS_LPARAM lp) {
  switch (msg) {
    case WM_DESTROY:
      os_post_quit_message(0);
      break;
    case WM_MOVE:
    case WM_SIZE:
      // While the game is active, moves and sizes are not handled here.
      if (!g_dsp.active) jx_dsp_on_size();
      break;
    case WM_ACTIVATE:
      jx_dsp_write_active(wp != 0);
      os_set_priority(wp ? OS_PRIORITY_HIGH : OS_PRIORITY_NORMAL);
      if (wp && g_dsp.ready) {
        if (g_dsp.high_colors) jx_dsp_routines()->palette(g_dsp.current_palette);
        jx_dsp_clear();
      }
      break;
    case kWmDisplayChange: {
      const JX_VIDEO_MODE* m = current();
      const int32_t dw = int32_t(lp & 0xFFFF), dh = int32_t((lp >> 16) & 0xFFFF);
      // The display's own mode switch can cause this message too, so a change that matches the
      // current mode is ignored. In lp the low half is the width: 0x02580320 is 800 by 600, with
      // the depth in wp.
      if (g_dsp.ready && m && (dw != m->width || dh != m->height || int32_t(wp) != m->depth)) {
        const int idx = jx_dsp_mode_find(dw, dh, int16_t(wp));
        if (idx >= 0) jx_dsp_mode_switch(idx);
      }
      break;
    }
    case kWmNcPaint:
    case kWmNcActivate:
      // The default procedure would draw the window frame over the fullscreen picture.
      if (g_dsp.active && g_dsp.ready && g_dsp.fullscreen) return 0;
      break;
    case WM_KEYDOWN:
      if (wp >= '1' && wp <= '4') {
        if (g_dsp.fullscreen) {
          // Keys 1 and 2 change the width, 3 and 4 the height: '3' is index 2 and takes 12 lines
          // away. Keeping the aspect makes the other axis follow.
          static const int16_t kStep[4][2] = {{-12, 0}, {12, 0}, {0, -12}, {0, 12}};
          jx_dsp_resize(&g_dsp.screen, kStep[wp - '1'][0], kStep[wp - '1'][1], &g_dsp.full_rect);
        }
      } else if (wp == VK_F4) {
        os_post_message(w, WM_SYSKEYUP, VK_RETURN, 0);
        post_click();
      } else if (wp == VK_F9) {
        jx_dsp_snapshot();
      }
      break;
    case WM_SYSKEYDOWN:
      // Swallowed because the default procedure would open the menu on Alt or F10.
      if ((wp == VK_MENU || wp == VK_F10) && jx_dsp_gl_hardware()) return 1;
      break;
    case WM_SYSKEYUP:
      if (wp == VK_TAB && g_dsp.fullscreen) {
        // The minimise is posted but the toggle runs at once, so the display has left fullscreen
        // by the time the window is minimised.
        os_post_message(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        jx_dsp_fullscreen_toggle();
      } else if (wp == VK_RETURN) {
        jx_dsp_fullscreen_toggle();
      }
      break;
    case WM_COMMAND:
      command(uint32_t(wp & 0xFFFF));
      break;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of this value itself, so they are masked off before the
      // comparison.
      switch (wp & 0xFFF0) {
        case SC_MINIMIZE:
          jx_dsp_write_active(0);
          g_dsp.minimized = 1;
          break;
        case SC_MAXIMIZE:
          // Maximising means going to the low fullscreen resolution; returning 0 keeps the window
          // from being enlarged as well.
          jx_dsp_fullscreen_lowres();
          post_click();
          return 0;
        case kScScreenSave:
        // Answering 0 keeps the screen saver and the monitor's power saving from starting, in a
        // window as in fullscreen.
        case kScMonitorPower:
          return 0;
        case SC_RESTORE:
          jx_dsp_write_active(1);
          g_dsp.minimized = 0;
          if (g_dsp.ready) jx_dsp_clear();
          break;
        default: break;
      }
      break;
    case WM_LBUTTONDOWN:
      if (g_dsp.fullscreen) {
        if (g_dsp.opengl_active) {
          os_set_window_style(w, os_get_window_style(w) & ~WS_CAPTION);
          // Remembered before it is taken off, and just when there is one, so a second click does
          // not replace the kept menu with null.
          if (OS_MENU* menu = os_get_menu(w)) g_dsp.remembered_menu = menu;
          os_set_menu(w, nullptr);
        }
        if (g_dsp.ready) jx_dsp_clear();
      }
      jx_dsp_write_active(1);
      break;
    case WM_ENTERMENULOOP:
    case kWmEnterSizeMove:
      if (jx_dsp_gl_hardware()) {
        os_post_message(w, WM_EXITMENULOOP, 0, 0);
        return 0;
      }
      // The game is paused while Windows runs its own menu or sizing loop; WM_EXITMENULOOP or a
      // click sets it going again.
      jx_dsp_write_active(0);
      if (g_dsp.fullscreen && menu_entry_step(msg, wp, lp)) return 0;
      break;
    case WM_EXITMENULOOP: {
      // However the menu was left (Escape, a click outside, a command), the
      // game goes on as after "Back to Game"; not when another window took
      // the focus.
      OS_WINDOW* focus = os_get_foreground_window();
      if ((!focus || focus == w) && !g_dsp.minimized) jx_dsp_write_active(1);
      break;
    }
    case kWmPaletteChanged:
    case kWmQueryNewPalette:
      // The palette of an 8-bit primary lives with the surface: nothing to re-attach.
      break;
    default:
      break;
  }
  return os_def_window_proc(w, msg, wp, lp);
}
