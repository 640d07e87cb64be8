#include "os/os_menu.h"

#include "os/os_surface.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "os/os_window_local.h"

struct OS_MENU {
  struct Item {
    uint32_t flags = 0;
    uint32_t id = 0;
    std::string text;
    OS_MENU* sub = nullptr;
  };
  std::vector<Item> items;
};

namespace {

struct Resource {
  std::string name;
  uint16_t language;
  const OS_MENU_DEF* rows;
};

struct Loop {
  bool open = false;
  int bar = 0;                  // highlighted bar item
  std::vector<int> selection;   // selected row in each open submenu
};

struct State {
  std::vector<Resource> resources;
  std::map<OS_WINDOW*, Loop> loops;
} g;

bool same_name(const std::string& a, const char* b) {
  if (a.size() != strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if ((x >= 'a' && x <= 'z' ? x - 32 : x) != (y >= 'a' && y <= 'z' ? y - 32 : y)) return false;
  }
  return true;
}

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
  if (!m || (flags & OS_MF_POPUP)) return 0;
  OS_MENU::Item it;
  it.flags = flags & ~OS_MF_BYPOSITION;
  it.id = id;
  it.text = (flags & OS_MF_SEPARATOR) || !text ? "" : text;
  m->items.push_back(std::move(it));
  return 1;
}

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
      r.rows = rows;
      return;
    }
  g.resources.push_back(Resource{name, language, rows});
}

void os_menu_resource_clear() { g.resources.clear(); }

int os_menu_resource_enum_languages(const char* name, OS_MENU_LANG_CALLBACK fn, intptr_t user) {
  if (!name) return 0;
  bool any = false;
  for (const auto& r : std::vector<Resource>(g.resources)) {
    if (!same_name(r.name, name)) continue;
    any = true;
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
  std::unique_ptr<OS_MENU, void (*)(OS_MENU*)> root(os_menu_create(), os_menu_destroy);
  std::vector<OS_MENU*> stack{root.get()};
  for (const OS_MENU_DEF* r = rows; r->level >= 0; ++r) {
    // A row may close open submenus but never skip a level.
    if (r->level + 1 > int(stack.size())) return nullptr;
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
  if (os_menu_is_open(w)) os_menu_close(w);
  os_menu_install();
  os_set_menu(w, m);
  return 1;
}

OS_MENU* os_menu_attached(OS_WINDOW* w) { return os_get_menu(w); }

void os_menu_redraw(OS_WINDOW* w) { os_surface_present_again(w); }

void os_menu_install() { os_set_def_window_hook(os_menu_def_hook); }

int os_menu_def_hook(OS_WINDOW* w, uint32_t msg, OS_WPARAM wp, OS_LPARAM lp, OS_LRESULT* result) {
  if (msg == WM_SYSKEYDOWN && (wp == VK_MENU || wp == VK_F10)) {
    if (os_menu_is_open(w))
      os_menu_close(w);
    else
      os_menu_open(w);
    if (result) *result = 0;
    return 1;
  }
  if (!os_menu_is_open(w)) return 0;
  if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) {
    os_menu_key(w, int(wp));
  } else if (msg == WM_LBUTTONDOWN) {
    os_menu_mouse(w, int(int16_t(lp & 0xFFFF)), int(int16_t((lp >> 16) & 0xFFFF)));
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
  send(w, WM_ENTERMENULOOP);
  Loop& l = g.loops[w];
  l = Loop{};
  l.open = true;
  os_menu_redraw(w);
  return 1;
}

void os_menu_close(OS_WINDOW* w) {
  auto it = g.loops.find(w);
  if (it == g.loops.end() || !it->second.open) return;
  g.loops.erase(it);
  os_menu_redraw(w);
  send(w, WM_EXITMENULOOP);
}

namespace {

// The submenu shown at each open depth: depth 0 is the bar item's submenu.
OS_MENU* open_menu(OS_MENU* bar, const Loop& l, size_t depth) {
  OS_MENU* m = os_menu_submenu(bar, l.bar);
  for (size_t d = 0; d < depth && m; ++d) m = os_menu_submenu(m, l.selection[d]);
  return m;
}

bool selectable(const OS_MENU::Item& it) { return !(it.flags & (OS_MF_SEPARATOR | OS_MF_GRAYED | OS_MF_DISABLED)); }

void step(OS_MENU* m, int& sel, int dir) {
  const int n = int(m->items.size());
  for (int k = 0; k < n; ++k) {
    sel = (sel + dir + n) % n;
    if (selectable(m->items[size_t(sel)])) return;
  }
}

// Chooses the selected item of the deepest open submenu (or the bar).
void choose(OS_WINDOW* w, OS_MENU* bar, Loop& l) {
  OS_MENU* m = l.selection.empty() ? nullptr : open_menu(bar, l, l.selection.size() - 1);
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
  uint32_t id = it.id;
  os_menu_close(w);
  post(w, WM_COMMAND, id);
}

// Overlay geometry: a bar at the top, submenus as columns below it.
enum { kCharW = 4, kRowH = 9, kPad = 4 };
int text_width(const std::string& s) { return int(s.size()) * kCharW; }

struct Box {
  int x, y, w, h;
};
Box bar_item_box(OS_MENU* bar, int index) {
  int x = 0;
  for (int i = 0; i < index; ++i) x += text_width(bar->items[size_t(i)].text) + 2 * kPad;
  return Box{x, 0, text_width(bar->items[size_t(index)].text) + 2 * kPad, kRowH + 2};
}
Box popup_box(OS_MENU* bar, const Loop& l, size_t depth) {
  Box b = bar_item_box(bar, l.bar);
  int x = b.x, y = b.h;
  for (size_t d = 0; d <= depth; ++d) {
    OS_MENU* m = open_menu(bar, l, d);
    int w = 0;
    for (auto& it : m->items) w = std::max(w, text_width(it.text) + 3 * kPad);
    if (d == depth) return Box{x, y, w, int(m->items.size()) * kRowH + 2};
    x += w;
    y += std::max(0, l.selection[d]) * kRowH;
  }
  return Box{0, 0, 0, 0};
}

}  // namespace

int os_menu_key(OS_WINDOW* w, int vk) {
  if (!os_menu_is_open(w)) return 0;
  OS_MENU* bar = os_menu_attached(w);
  Loop& l = g.loops[w];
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
      l.bar = (l.bar + (vk == VK_RIGHT ? 1 : -1) + n) % n;
      l.selection.clear();
      if (had && os_menu_submenu(bar, l.bar)) choose(w, bar, l);
      return 1;
    }
    case VK_UP:
    case VK_DOWN: {
      if (l.selection.empty()) {
        if (os_menu_submenu(bar, l.bar)) choose(w, bar, l);
        return 1;
      }
      OS_MENU* m = open_menu(bar, l, l.selection.size() - 1);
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
  Loop& l = g.loops[w];
  for (size_t d = l.selection.size(); d-- > 0;) {
    Box b = popup_box(bar, l, d);
    if (x >= b.x && x < b.x + b.w && y >= b.y + 1 && y < b.y + b.h - 1) {
      l.selection.resize(d + 1);
      l.selection[d] = (y - b.y - 1) / kRowH;
      choose(w, bar, l);
      return 1;
    }
  }
  for (int i = 0; i < int(bar->items.size()); ++i) {
    Box b = bar_item_box(bar, i);
    if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h) {
      l.bar = i;
      l.selection.clear();
      choose(w, bar, l);
      return 1;
    }
  }
  os_menu_close(w);  // a click outside closes it
  return 1;
}

int os_menu_bar_height(OS_WINDOW* w) {
  OS_MENU* m = os_menu_attached(w);
  return m && !m->items.empty() ? kRowH + 2 : 0;
}

namespace {

// A 3x5 font of the printable ASCII capitals, digits and a little punctuation;
// bit 14 is the top-left pixel, rows of three bits.
uint16_t glyph(unsigned char c) {
  static const struct {
    char c;
    uint16_t bits;
  } font[] = {
      {'A', 0x2BED}, {'B', 0x6BAE}, {'C', 0x7267}, {'D', 0x6B6E}, {'E', 0x73E7}, {'F', 0x73E4}, {'G', 0x726F},
      {'H', 0x5BED}, {'I', 0x7497}, {'J', 0x126A}, {'K', 0x5BAD}, {'L', 0x4927}, {'M', 0x5FED}, {'N', 0x6B6D},
      {'O', 0x2B6A}, {'P', 0x6BA4}, {'Q', 0x2B73}, {'R', 0x6BAD}, {'S', 0x79CF}, {'T', 0x7492}, {'U', 0x5B6F},
      {'V', 0x5B6A}, {'W', 0x5BFD}, {'X', 0x5AAD}, {'Y', 0x5A92}, {'Z', 0x72A7}, {'0', 0x7B6F}, {'1', 0x2C97},
      {'2', 0x73E7}, {'3', 0x72CF}, {'4', 0x5BC9}, {'5', 0x79CF}, {'6', 0x79EF}, {'7', 0x7249}, {'8', 0x7BEF},
      {'9', 0x7BCF}, {'.', 0x0002}, {',', 0x0014}, {'-', 0x01C0}, {'(', 0x2922}, {')', 0x2252}, {':', 0x0410},
      {'/', 0x12A4}, {'%', 0x52A5}, {'&', 0x2AEB}, {'!', 0x2482}, {'?', 0x6282}, {'\'', 0x2400}};
  if (c >= 'a' && c <= 'z') c = uint8_t(c - 32);
  for (auto& f : font)
    if (f.c == char(c)) return f.bits;
  return 0;
}

// Every piece of the overlay as filled boxes, drawn by one of the two painters.
template <typename Fill>
void paint(OS_WINDOW* w, Fill fill) {
  OS_MENU* bar = os_menu_attached(w);
  if (!bar || bar->items.empty()) return;
  const uint32_t kBack = 0xC0C0C0, kText = 0x000000, kGrey = 0x808080, kHigh = 0x000080, kHighText = 0xFFFFFF;
  auto text = [&](int x, int y, const std::string& s, uint32_t colour) {
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '\t') break;  // the accelerator column is not shown
      uint16_t bits = glyph(uint8_t(s[i]));
      for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
          if (bits & (1u << (14 - (r * 3 + c)))) fill(x + int(i) * kCharW + c, y + r, 1, 1, colour);
    }
  };
  auto loop_it = g.loops.find(w);
  const Loop* l = loop_it != g.loops.end() && loop_it->second.open ? &loop_it->second : nullptr;
  int total = 0;
  for (int i = 0; i < int(bar->items.size()); ++i) total = bar_item_box(bar, i).x + bar_item_box(bar, i).w;
  fill(0, 0, std::max(total, 4096), kRowH + 2, kBack);
  for (int i = 0; i < int(bar->items.size()); ++i) {
    Box b = bar_item_box(bar, i);
    const bool high = l && l->bar == i;
    if (high) fill(b.x, b.y, b.w, b.h, kHigh);
    const auto& it = bar->items[size_t(i)];
    text(b.x + kPad, 3, it.text, high ? kHighText : (it.flags & OS_MF_GRAYED) ? kGrey : kText);
  }
  if (!l) return;
  for (size_t d = 0; d < l->selection.size(); ++d) {
    OS_MENU* m = open_menu(bar, *l, d);
    if (!m) break;
    Box b = popup_box(bar, *l, d);
    fill(b.x, b.y, b.w, b.h, kText);
    fill(b.x + 1, b.y + 1, b.w - 2, b.h - 2, kBack);
    for (int i = 0; i < int(m->items.size()); ++i) {
      const auto& it = m->items[size_t(i)];
      const int y = b.y + 1 + i * kRowH;
      if (it.flags & OS_MF_SEPARATOR) {
        fill(b.x + 2, y + kRowH / 2, b.w - 4, 1, kGrey);
        continue;
      }
      const bool high = l->selection[d] == i;
      if (high) fill(b.x + 1, y, b.w - 2, kRowH, kHigh);
      const uint32_t colour = high ? kHighText : (it.flags & OS_MF_GRAYED) ? kGrey : kText;
      if (it.flags & OS_MF_CHECKED) fill(b.x + 2, y + 3, 3, 3, colour);
      text(b.x + 2 * kPad, y + 2, it.text, colour);
      if (it.sub) fill(b.x + b.w - 4, y + 3, 2, 3, colour);
    }
  }
}

}  // namespace

void os_menu_draw_frame(OS_WINDOW* w, std::vector<uint32_t>& frame, int width, int height) {
  if (width <= 0 || height <= 0 || frame.size() < size_t(width) * size_t(height)) return;
  paint(w, [&](int x, int y, int bw, int bh, uint32_t colour) {
    const int x0 = std::max(x, 0), y0 = std::max(y, 0), x1 = std::min(x + bw, width), y1 = std::min(y + bh, height);
    for (int yy = y0; yy < y1; ++yy)
      for (int xx = x0; xx < x1; ++xx) frame[size_t(yy) * size_t(width) + size_t(xx)] = colour;
  });
}

void os_menu_draw_gl(OS_WINDOW* w) {
  OS_MENU* bar = os_menu_attached(w);
  if (!bar || bar->items.empty()) return;
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  GLint matrix_mode;
  glGetIntegerv(GL_MATRIX_MODE, &matrix_mode);
  // Attribute groups restore enables, blend, depth, bound texture, viewport,
  // colour and the matrix mode; the matrices are pushed on their own stacks.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // The overlay covers the whole drawable, whatever viewport the frame used.
  int dw = vp[0] + vp[2], dh = vp[1] + vp[3];
  if (SDL_Window* win = os_window_sdl_handle(w)) SDL_GL_GetDrawableSize(win, &dw, &dh);
  glViewport(0, 0, dw, dh);
  glOrtho(0, dw, dh, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_FALSE);
  glBegin(GL_QUADS);
  paint(w, [](int x, int y, int bw, int bh, uint32_t c) {
    glColor3ub(GLubyte(c >> 16), GLubyte(c >> 8), GLubyte(c));
    glVertex2i(x, y);
    glVertex2i(x + bw, y);
    glVertex2i(x + bw, y + bh);
    glVertex2i(x, y + bh);
  });
  glEnd();
  glMatrixMode(GL_TEXTURE);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glPopClientAttrib();
  glPopAttrib();
  glMatrixMode(GLenum(matrix_mode));
}
