/*
 * Builds menu trees, keeps a table of menu resources and runs the open menu of each window.
 * Messages enter through the default window hook, which turns them into opening, closing, key or
 * mouse steps on that window's loop state. The loop state holds a bar position and a path of
 * selected rows, and the menus on screen are found by walking that path from the attached menu.
 * Choosing a plain item closes the menu first and then posts WM_COMMAND, so the window has left
 * the menu loop before the command arrives.
 */
#include "os/os_menu.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "os/os_input_local.h"
#include "os/os_menu_local.h"
#include "os/os_surface.h"
#include "os/os_window_local.h"


namespace {

// Name (ASCII case ignored) and language together identify an entry. The rows are held by pointer,
// not copied, so they must outlive the table.
struct Resource {
  std::string name;
  uint16_t language;
  const OS_MENU_DEF* rows;
};

struct State {
  std::vector<Resource> resources;
  // An entry exists only while that window's menu is open; closing erases it, which ends any
  // reference taken to it.
  std::map<OS_WINDOW*, OS_MENU_LOOP> loops;
  OS_WINDOW* alt_alone = nullptr;  // Alt went down there and no key since
} g;

bool same_name(const std::string& a, const char* b) {
  // Equal lengths are settled first, so the loop can index b without passing its end.
  if (a.size() != strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if ((x >= 'a' && x <= 'z' ? x - 32 : x) != (y >= 'a' && y <= 'z' ? y - 32 : y)) return false;
  }
  return true;
}

// By position, only m itself is searched. By id, the search goes depth first through the submenus
// and the first match wins; popups and separators are never matched by id. The pointer is into the
// item vector, so adding or removing items may invalidate it.
OS_MENU::Item* find(OS_MENU* m, uint32_t item, uint32_t flags, OS_MENU** owner = nullptr) {
  if (!m) return nullptr;
  if (flags & OS_MF_BYPOSITION) {
    if (item >= m->items.size()) return nullptr;
    if (owner) *owner = m;
    return &m->items[item];
  }
  for (auto& it : m->items) {
    if (it.sub) {
      if (OS_MENU::Item* f = find(it.sub, item, flags, owner)) return f;
    } else if (!(it.flags & OS_MF_SEPARATOR) && it.id == item) {
      if (owner) *owner = m;
      return &it;
    }
  }
  return nullptr;
}

void send(OS_WINDOW* w, uint32_t msg) { os_send_message(w, msg, 0, 0); }
void post(OS_WINDOW* w, uint32_t msg, uintptr_t wp) { os_post_message(w, msg, wp, 0); }

}  // namespace

OS_MENU* os_menu_create() { return new OS_MENU; }

// A menu owns its submenus, so the whole tree goes. Plain items have a null sub, which the
// recursive call ignores.
void os_menu_destroy(OS_MENU* m) {
  if (!m) return;
  for (auto& it : m->items) os_menu_destroy(it.sub);
  delete m;
}

int os_menu_count(OS_MENU* m) { return m ? int(m->items.size()) : -1; }

OS_MENU* os_menu_submenu(OS_MENU* m, int pos) {
  if (!m || pos < 0 || size_t(pos) >= m->items.size()) return nullptr;
  return m->items[size_t(pos)].sub;
}

int os_menu_append(OS_MENU* m, uint32_t flags, uint32_t id, const char* text) {
  // A popup needs a submenu to point to, so it has to come through os_menu_append_popup.
  if (!m || (flags & OS_MF_POPUP)) return 0;
  OS_MENU::Item it;
  // By-position is a way of looking an item up, not a state of the item, so it isn't stored.
  it.flags = flags & ~OS_MF_BYPOSITION;
  it.id = id;
  it.text = (flags & OS_MF_SEPARATOR) || !text ? "" : text;
  m->items.push_back(std::move(it));
  return 1;
}

// On success m owns sub and destroys it with itself; on 0 the caller still owns it. Adding a menu
// to itself is refused because the recursive walks would never end.
int os_menu_append_popup(OS_MENU* m, uint32_t flags, OS_MENU* sub, const char* text) {
  if (!m || !sub || sub == m) return 0;
  OS_MENU::Item it;
  it.flags = (flags | OS_MF_POPUP) & ~OS_MF_BYPOSITION;
  it.text = text ? text : "";
  it.sub = sub;
  m->items.push_back(std::move(it));
  return 1;
}

int os_menu_remove(OS_MENU* m, int pos) {
  if (!m || pos < 0 || size_t(pos) >= m->items.size()) return 0;
  os_menu_destroy(m->items[size_t(pos)].sub);
  m->items.erase(m->items.begin() + pos);
  return 1;
}

int os_menu_delete(OS_MENU* m, int pos) { return os_menu_remove(m, pos); }

// The one flags argument carries both the lookup mode and the new check state. Returns the old
// check bit, or -1 when there is no such item.
int os_menu_check(OS_MENU* m, uint32_t item, uint32_t flags) {
  OS_MENU::Item* it = find(m, item, flags);
  if (!it) return -1;
  int old = int(it->flags & OS_MF_CHECKED);
  it->flags = (it->flags & ~OS_MF_CHECKED) | (flags & OS_MF_CHECKED);
  return old;
}

int os_menu_enable(OS_MENU* m, uint32_t item, uint32_t flags) {
  OS_MENU::Item* it = find(m, item, flags);
  if (!it) return -1;
  int old = int(it->flags & (OS_MF_GRAYED | OS_MF_DISABLED));
  // Both bits are replaced together, so flags with neither of them enables the item.
  it->flags = (it->flags & ~(OS_MF_GRAYED | OS_MF_DISABLED)) | (flags & (OS_MF_GRAYED | OS_MF_DISABLED));
  return old;
}

int os_menu_set_text(OS_MENU* m, uint32_t item, uint32_t flags, const char* text) {
  OS_MENU::Item* it = find(m, item, flags);
  if (!it) return 0;
  it->text = text ? text : "";
  return 1;
}

int os_menu_state(OS_MENU* m, uint32_t item, uint32_t flags) {
  OS_MENU::Item* it = find(m, item, flags);
  return it ? int(it->flags) : -1;
}

// Returns the full text length even when the copy is cut: "Options" into 4 bytes gives "Opt" and
// returns 7. A null out just measures.
int os_menu_text(OS_MENU* m, uint32_t item, uint32_t flags, char* out, int size) {
  OS_MENU::Item* it = find(m, item, flags);
  if (!it) return -1;
  if (out && size > 0) {
    size_t n = std::min(it->text.size(), size_t(size - 1));
    memcpy(out, it->text.data(), n);
    out[n] = 0;
  }
  return int(it->text.size());
}

int os_menu_id(OS_MENU* m, int pos) {
  if (!m || pos < 0 || size_t(pos) >= m->items.size()) return -1;
  const auto& it = m->items[size_t(pos)];
  return it.sub || (it.flags & OS_MF_SEPARATOR) ? -1 : int(it.id);
}

void os_menu_resource_add(const char* name, uint16_t language, const OS_MENU_DEF* rows) {
  if (!name || !rows) return;
  for (auto& r : g.resources)
    if (r.language == language && same_name(r.name, name)) {
      // A second registration of the same name and language replaces the rows, so lookups see the
      // latest.
      r.rows = rows;
      return;
    }
  g.resources.push_back(Resource{name, language, rows});
}

void os_menu_resource_clear() { g.resources.clear(); }

int os_menu_resource_enum_languages(const char* name, OS_MENU_LANG_CALLBACK fn, intptr_t user) {
  if (!name) return 0;
  bool any = false;
  // Walks a copy, so the callback may add or clear resources without upsetting the loop.
  for (const auto& r : std::vector<Resource>(g.resources)) {
    if (!same_name(r.name, name)) continue;
    any = true;
    // A callback result of 0 stops the walk; the function still returns 1, as the name was found.
    if (fn && !fn(name, r.language, user)) break;
  }
  return any ? 1 : 0;
}

const OS_MENU_DEF* os_menu_resource_find(const char* name, uint16_t language) {
  if (!name) return nullptr;
  for (const auto& r : g.resources)
    if (r.language == language && same_name(r.name, name)) return r.rows;
  return nullptr;
}

OS_MENU* os_menu_load(const OS_MENU_DEF* rows) {
  if (!rows) return nullptr;
  // Root owns all that has been built so far, so an early return for a bad row frees the partial
  // tree.
  std::unique_ptr<OS_MENU, void (*)(OS_MENU*)> root(os_menu_create(), os_menu_destroy);
  std::vector<OS_MENU*> stack{root.get()};
  for (const OS_MENU_DEF* r = rows; r->level >= 0; ++r) {
    // A row may close open submenus but never skip a level.
    if (r->level + 1 > int(stack.size())) return nullptr;
    // stack[L] is the menu that takes rows of level L. After a popup at level 0 the stack holds
    // two menus, so a level 1 row goes into the popup; a following level 0 row cuts the stack back
    // to the root.
    stack.resize(size_t(r->level) + 1);
    OS_MENU* m = stack.back();
    if (r->flags & OS_MF_POPUP) {
      OS_MENU* sub = os_menu_create();
      os_menu_append_popup(m, r->flags, sub, r->text);
      stack.push_back(sub);
    } else {
      os_menu_append(m, r->flags, r->id, r->text);
    }
  }
  return root.release();
}

int os_menu_attach(OS_WINDOW* w, OS_MENU* m) {
  if (!w) return 0;
  // The open loop holds positions within the old menu, so it must end before another menu takes
  // its place.
  if (os_menu_is_open(w)) os_menu_close(w);
  os_menu_install();
  os_set_menu(w, m);
  return 1;
}

OS_MENU* os_menu_attached(OS_WINDOW* w) { return os_get_menu(w); }

void os_menu_redraw(OS_WINDOW* w) { os_surface_present_again(w); }

void os_menu_install() { os_set_def_window_hook(os_menu_def_hook); }

int os_menu_def_hook(OS_WINDOW* w, uint32_t msg, OS_WPARAM wp, OS_LPARAM lp, OS_LRESULT* result) {
  // F10 goes to the bar at once; Alt when it comes up with no other key
  // pressed meanwhile (Alt+Enter and Alt+F4 are keys of their own).
  const bool alt_down = msg == WM_SYSKEYDOWN && wp == VK_MENU;
  const bool toggle = (msg == WM_SYSKEYDOWN && wp == VK_F10) || (msg == WM_SYSKEYUP && wp == VK_MENU && g.alt_alone == w);
  // Any key press other than Alt clears the mark: Alt down, Enter down, Alt up leaves the menu
  // alone. Toggle is worked out above from the mark as it stood before this message.
  if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) g.alt_alone = alt_down ? w : nullptr;
  if (alt_down) {
    if (result) *result = 0;
    return 1;
  }
  if (toggle) {
    g.alt_alone = nullptr;
    if (os_menu_is_open(w))
      os_menu_close(w);
    else
      os_menu_open(w);
    if (result) *result = 0;
    return 1;
  }
  // The casts through int16_t keep the sign, so a low word of 0xFFFF is -1, not 65535.
  const int x = int(int16_t(lp & 0xFFFF)), y = int(int16_t((lp >> 16) & 0xFFFF));
  if (msg == WM_NCLBUTTONDOWN) {
    // A press on the bar (window coordinates) opens the menu at that item.
    if (!os_menu_is_open(w) && !os_menu_open(w)) return 0;
    os_menu_mouse(w, x, y);
    // The click may have closed the menu, and closing has already redrawn the window.
    if (os_menu_is_open(w)) os_menu_redraw(w);
    if (result) *result = 0;
    return 1;
  }
  if (!os_menu_is_open(w)) return 0;
  if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) {
    os_menu_key(w, int(wp));
  } else if (msg == WM_LBUTTONDOWN) {
    os_menu_mouse(w, x, y + os_window_top_rows(w));  // client to window coordinates
  } else {
    return 0;
  }
  if (os_menu_is_open(w)) os_menu_redraw(w);
  if (result) *result = 0;
  return 1;
}

int os_menu_is_open(OS_WINDOW* w) {
  auto it = g.loops.find(w);
  return it != g.loops.end() && it->second.open;
}

int os_menu_open(OS_WINDOW* w) {
  OS_MENU* m = os_menu_attached(w);
  if (!m || m->items.empty() || os_menu_is_open(w)) return 0;
  // Sent before the loop entry is made, so the window's handler still sees the menu as closed.
  send(w, WM_ENTERMENULOOP);
  OS_MENU_LOOP& l = g.loops[w];
  l = OS_MENU_LOOP{};
  l.open = true;
  os_input_keys_elsewhere(1);
  os_menu_redraw(w);
  return 1;
}

void os_menu_close(OS_WINDOW* w) {
  auto it = g.loops.find(w);
  if (it == g.loops.end() || !it->second.open) return;
  // Erased before the redraw and the message, so both already find the menu closed.
  g.loops.erase(it);
  // The keyboard is handed back only when no window has a menu open any more.
  if (g.loops.empty()) os_input_keys_elsewhere(0);
  os_menu_redraw(w);
  send(w, WM_EXITMENULOOP);
}

namespace {

bool selectable(const OS_MENU::Item& it) { return !(it.flags & (OS_MF_SEPARATOR | OS_MF_GRAYED | OS_MF_DISABLED)); }

// Moves sel in direction dir to the next selectable item, wrapping round. At most n steps are
// taken, so a menu with nothing selectable ends the loop too; callers must still check the item
// they land on. An empty menu leaves sel as it was.
void step(OS_MENU* m, int& sel, int dir) {
  const int n = int(m->items.size());
  for (int k = 0; k < n; ++k) {
    sel = (sel + dir + n) % n;
    if (selectable(m->items[size_t(sel)])) return;
  }
}

// Chooses the selected item of the deepest open submenu (or the bar).
void choose(OS_WINDOW* w, OS_MENU* bar, OS_MENU_LOOP& l) {
  // The last entry of selection is the highlighted row of the deepest open menu, which sits at
  // depth size - 1. With no entries only the bar is active.
  OS_MENU* m = l.selection.empty() ? nullptr : os_menu_open_at(bar, l, l.selection.size() - 1);
  if (!m) {  // the bar item itself
    if (!os_menu_submenu(bar, l.bar)) {
      const auto& it = bar->items[size_t(l.bar)];
      if (!selectable(it)) return;
      uint32_t id = it.id;
      os_menu_close(w);
      post(w, WM_COMMAND, id);
      return;
    }
    OS_MENU* sub = os_menu_submenu(bar, l.bar);
    // Starting from -1, the first step forward tries row 0.
    int sel = -1;
    step(sub, sel, 1);
    l.selection.push_back(sel);
    return;
  }
  int sel = l.selection.back();
  if (sel < 0 || size_t(sel) >= m->items.size()) return;
  const auto& it = m->items[size_t(sel)];
  if (!selectable(it)) return;
  if (it.sub) {
    int s = -1;
    step(it.sub, s, 1);
    l.selection.push_back(s);
    return;
  }
  // The id is copied first: closing ends the life of l and sends a message whose handler could
  // change the menu.
  uint32_t id = it.id;
  os_menu_close(w);
  post(w, WM_COMMAND, id);
}

}  // namespace

int os_menu_key(OS_WINDOW* w, int vk) {
  if (!os_menu_is_open(w)) return 0;
  OS_MENU* bar = os_menu_attached(w);
  OS_MENU_LOOP& l = g.loops[w];
  const int n = int(bar->items.size());
  switch (vk) {
    case VK_ESCAPE:
      if (l.selection.empty())
        os_menu_close(w);
      else
        l.selection.pop_back();
      return 1;
    case VK_LEFT:
    case VK_RIGHT: {
      const bool had = !l.selection.empty();
      // Adding n keeps the left step from going negative: with three items, left from 0 gives (0 -
      // 1 + 3) % 3 = 2.
      l.bar = (l.bar + (vk == VK_RIGHT ? 1 : -1) + n) % n;
      l.selection.clear();
      // An open drop-down follows to the new bar item. The submenu check matters, because choose
      // on a plain bar item would fire its command.
      if (had && os_menu_submenu(bar, l.bar)) choose(w, bar, l);
      return 1;
    }
    case VK_UP:
    case VK_DOWN: {
      if (l.selection.empty()) {
        if (os_menu_submenu(bar, l.bar)) choose(w, bar, l);
        return 1;
      }
      OS_MENU* m = os_menu_open_at(bar, l, l.selection.size() - 1);
      if (m && !m->items.empty()) step(m, l.selection.back(), vk == VK_DOWN ? 1 : -1);
      return 1;
    }
    case VK_RETURN:
      choose(w, bar, l);
      return 1;
    default:
      return 1;  // every key goes to the menu while it is open
  }
}

int os_menu_mouse(OS_WINDOW* w, int x, int y) {
  if (!os_menu_is_open(w)) return 0;
  OS_MENU* bar = os_menu_attached(w);
  OS_MENU_LOOP& l = g.loops[w];
  // Deepest popup first, so where boxes overlap the innermost one gets the click.
  for (size_t d = l.selection.size(); d-- > 0;) {
    const OS_MENU_BOX b = os_menu_popup_box(w, bar, l, d);
    const int row = b.contains(x, y) ? os_menu_row_at(w, os_menu_open_at(bar, l, d), b, y) : -1;
    if (row >= 0) {
      // Cuts off the popups deeper than the clicked one. A click on a separator or greyed row then
      // leaves the menu open, since choose does nothing there.
      l.selection.resize(d + 1);
      l.selection[d] = row;
      choose(w, bar, l);
      return 1;
    }
  }
  for (int i = 0; i < int(bar->items.size()); ++i) {
    if (os_menu_bar_item_box(w, bar, i).contains(x, y)) {
      l.bar = i;
      l.selection.clear();
      choose(w, bar, l);
      return 1;
    }
  }
  os_menu_close(w);  // a click outside closes it
  return 1;
}

// The pointer is good only until this window's menu closes.
const OS_MENU_LOOP* os_menu_loop(OS_WINDOW* w) {
  auto it = g.loops.find(w);
  return it != g.loops.end() && it->second.open ? &it->second : nullptr;
}

// Depth 0 is the drop-down of the current bar item, and each further level follows one selected
// row. With selection {2, 1}, depth 1 is the submenu of row 2, and row 1 is the highlight inside
// it. Depth must not exceed the selection's size; null comes back when a row on the way has no
// submenu.
OS_MENU* os_menu_open_at(OS_MENU* bar, const OS_MENU_LOOP& l, size_t depth) {
  OS_MENU* m = os_menu_submenu(bar, l.bar);
  for (size_t d = 0; d < depth && m; ++d) m = os_menu_submenu(m, l.selection[d]);
  return m;
}
