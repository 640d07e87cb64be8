// os_menu: window menus, the program's menu resources and the menu overlay.
//
// A menu is a list of items: command items (id, text, checked and greyed
// states), separators and submenus. A menu belongs to whoever created or loaded
// it until it is attached to a window, which then owns it; a submenu belongs to
// its menu and goes with it (removing or deleting a submenu item frees it).
// Menus are made from templates kept in the program's resource table under
// (name, language id). The layer draws a window's attached menu in its own
// rows above the client area (the window is taller by the bar); open submenus
// drop over the picture. In fullscreen the bar has no rows of its own: it shows
// over the picture only while the menu is open. The default window procedure
// opens it on F10, on Alt let go with no other key pressed meanwhile, or on a
// press on the bar (so an earlier procedure in the chain can swallow those); the window then gets WM_ENTERMENULOOP, and keys
// and mouse presses go to the menu alone (the window's procedure hears none
// of them until it closes); choosing an item posts WM_COMMAND with its id.
// Leaving it in any way (Escape, a click outside, a command, the focus going)
// sends WM_EXITMENULOOP. Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "os/os_window.h"


// Item flags; BYPOSITION makes the `item` argument of a call a position.
enum : uint32_t {
  OS_MF_STRING = 0,
  OS_MF_BYCOMMAND = 0,
  OS_MF_ENABLED = 0,
  OS_MF_UNCHECKED = 0,
  OS_MF_GRAYED = 0x1,
  OS_MF_DISABLED = 0x2,
  OS_MF_CHECKED = 0x8,
  OS_MF_POPUP = 0x10,
  OS_MF_BYPOSITION = 0x400,
  OS_MF_SEPARATOR = 0x800,
};

OS_MENU* os_menu_create();
void os_menu_destroy(OS_MENU* menu);  // with its submenus; never an attached menu's owner's job
int os_menu_count(OS_MENU* menu);     // items; -1 for a null menu
OS_MENU* os_menu_submenu(OS_MENU* menu, int position);  // null when not a submenu item
// Appends a command item (flags STRING, GRAYED, CHECKED...) or a separator.
int os_menu_append(OS_MENU* menu, uint32_t flags, uint32_t id, const char* text);
// Appends a submenu item; the menu takes `submenu` over.
int os_menu_append_popup(OS_MENU* menu, uint32_t flags, OS_MENU* submenu, const char* text);
int os_menu_remove(OS_MENU* menu, int position);  // 1/0
int os_menu_delete(OS_MENU* menu, int position);  // 1/0
// By command (searched through the submenus) or by position: the previous
// state (CHECKED, or GRAYED|DISABLED), -1 when there is no such item.
int os_menu_check(OS_MENU* menu, uint32_t item, uint32_t flags);
int os_menu_enable(OS_MENU* menu, uint32_t item, uint32_t flags);
int os_menu_set_text(OS_MENU* menu, uint32_t item, uint32_t flags, const char* text);
int os_menu_state(OS_MENU* menu, uint32_t item, uint32_t flags);  // flags of the item, -1 none
int os_menu_text(OS_MENU* menu, uint32_t item, uint32_t flags, char* out, int size);  // length, -1 none
int os_menu_id(OS_MENU* menu, int position);  // -1 for a submenu, separator or bad position

// Resource templates: one row per item, `level` 0 for the bar and one more per
// submenu depth; a POPUP row opens a submenu whose rows follow it. The table
// ends at a row with a null text and level -1. Kept by address.
struct OS_MENU_DEF {
  int level;
  uint32_t flags;
  uint32_t id;
  const char* text;
};
void os_menu_resource_add(const char* name, uint16_t language, const OS_MENU_DEF* rows);
void os_menu_resource_clear();
// Calls `fn` for each language of the named menu until it returns 0. Returns 1
// when the name exists, 0 when not.
typedef int (*OS_MENU_LANG_CALLBACK)(const char* name, uint16_t language, intptr_t user);
int os_menu_resource_enum_languages(const char* name, OS_MENU_LANG_CALLBACK fn, intptr_t user);
const OS_MENU_DEF* os_menu_resource_find(const char* name, uint16_t language);
OS_MENU* os_menu_load(const OS_MENU_DEF* rows);  // null on a malformed table

// Attach (null detaches): the window's menu slot (os_set_menu) plus the menu's
// part of the default window procedure. The window holds its menu while
// attached; a detached menu goes back to the caller. Returns 1.
int os_menu_attach(OS_WINDOW* window, OS_MENU* menu);
OS_MENU* os_menu_attached(OS_WINDOW* window);
void os_menu_redraw(OS_WINDOW* window);  // the bar is drawn again at the next present
int os_menu_bar_height(OS_WINDOW* window);  // rows of the bar, 0 without a menu
// Installs os_menu_def_hook as the default window procedure's hook.
void os_menu_install();

// The menu's part of the default window procedure: F10 as WM_SYSKEYDOWN, or
// Alt (VK_MENU) as WM_SYSKEYUP after its own WM_SYSKEYDOWN with no key
// between, opens the menu (or closes an open one); while it is open, keys
// and left clicks that reach the default procedure move through it. Returns 1
// when it handled the message (result in *result).
int os_menu_def_hook(OS_WINDOW* window, uint32_t msg, OS_WPARAM wparam, OS_LPARAM lparam, OS_LRESULT* result);
int os_menu_is_open(OS_WINDOW* window);
int os_menu_open(OS_WINDOW* window);   // sends WM_ENTERMENULOOP; 0 without a menu
void os_menu_close(OS_WINDOW* window);  // sends WM_EXITMENULOOP when open
// Input while the menu is open: virtual-key codes (left, right, up, down,
// return, escape) and mouse presses in window coordinates (the bar's top left
// is 0,0). 1 when used.
int os_menu_key(OS_WINDOW* window, int vk);
int os_menu_mouse(OS_WINDOW* window, int x, int y);

// Draws the bar and the open submenus into a presented frame of 0xRRGGBB
// words: the whole window, the bar's rows at its top.
void os_menu_draw_frame(OS_WINDOW* window, std::vector<uint32_t>& frame, int width, int height);
// Draws the overlay with OpenGL over the current frame, leaving every piece of
// state (texture binding, matrices, enables, blend and depth) as it was.
void os_menu_draw_gl(OS_WINDOW* window);
