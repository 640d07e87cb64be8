// Private parts of the menus shared by their sources: the menu record, the
// open menu's state, and the overlay's geometry (window coordinates, from the
// window's text size).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "os/os_menu.h"

struct OS_MENU {
  struct Item {
    uint32_t flags = 0;
    uint32_t id = 0;
    std::string text;
    OS_MENU* sub = nullptr;
  };
  std::vector<Item> items;
};

// An open menu: the lit bar item and the selected row of each open submenu.
struct OS_MENU_LOOP {
  bool open = false;
  int bar = 0;
  std::vector<int> selection;
};
const OS_MENU_LOOP* os_menu_loop(OS_WINDOW* window);  // null while closed
// The submenu shown at each open depth: depth 0 is the bar item's submenu.
OS_MENU* os_menu_open_at(OS_MENU* bar, const OS_MENU_LOOP& loop, size_t depth);

struct OS_MENU_BOX {
  int x, y, w, h;
  bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};
OS_MENU_BOX os_menu_bar_item_box(OS_WINDOW* window, OS_MENU* bar, int index);
// The open submenu at `depth`, its frame included.
OS_MENU_BOX os_menu_popup_box(OS_WINDOW* window, OS_MENU* bar, const OS_MENU_LOOP& loop, size_t depth);
// The row of a submenu at y (window coordinates) inside its box; -1 on its frame.
int os_menu_row_at(OS_WINDOW* window, OS_MENU* menu, const OS_MENU_BOX& box, int y);
