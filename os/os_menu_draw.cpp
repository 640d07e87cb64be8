// The menu overlay: a bar across the top of the window and the open submenus
// below it, laid out from the window's text size and drawn into one picture
// that both presenters (a software frame, an OpenGL frame) put over theirs.
#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "os/os_menu.h"
#include "os/os_menu_local.h"
#include "os/os_text_local.h"
#include "os/os_window_local.h"

namespace {

const uint32_t kBack = 0xF0F0F0, kText = 0x000000, kGrey = 0x8C8C8C, kHigh = 0x3466C0, kHighText = 0xFFFFFF,
               kFrame = 0x8E8E8E, kRule = 0xC8C8C8;

// Sizes at the window's scale.
struct Metrics {
  int size;     // text size
  int text_h;   // a line of text
  int row_h;    // a command row (and the bar)
  int rule_h;   // a separator row
  int pad;      // beside a bar item's name
  int check_w;  // a submenu's check column, before the names
  int arrow_w;  // its submenu-arrow column, after the accelerators
  int gap;      // between the names and the accelerators
  int unit;     // a frame line, the stroke of the marks
};

Metrics metrics(OS_WINDOW* w) {
  const double s = os_text_scale(w);
  auto px = [s](double v) { return int(std::lround(v * s)); };
  Metrics m;
  m.size = os_text_size(w);
  m.text_h = os_text_height(m.size);
  m.row_h = m.text_h + 2 * px(3);
  m.rule_h = px(7);
  m.pad = px(7);
  m.check_w = px(22);
  m.arrow_w = px(18);
  m.gap = px(24);
  m.unit = std::max(1, px(1));
  return m;
}

// What an item shows: its name without the mnemonic marks ("&&" is one '&')
// and the accelerator after a tab.
struct Label {
  std::string name, accel;
};

Label label(const std::string& text) {
  Label l;
  const size_t tab = text.find('\t');
  const std::string name = text.substr(0, tab);
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '&' && ++i >= name.size()) break;
    l.name += name[i];
  }
  if (tab != std::string::npos) l.accel = text.substr(tab + 1);
  return l;
}

int row_height(const OS_MENU::Item& it, const Metrics& m) { return it.flags & OS_MF_SEPARATOR ? m.rule_h : m.row_h; }

int row_top(OS_MENU* menu, int index, const Metrics& m) {
  int y = m.unit;
  for (int i = 0; i < index && i < int(menu->items.size()); ++i) y += row_height(menu->items[size_t(i)], m);
  return y;
}

// Widths of a submenu's name and accelerator columns.
void columns(OS_MENU* menu, const Metrics& m, int* names, int* accels) {
  *names = *accels = 0;
  for (const auto& it : menu->items) {
    const Label l = label(it.text);
    *names = std::max(*names, os_text_width(m.size, l.name));
    *accels = std::max(*accels, os_text_width(m.size, l.accel));
  }
}

OS_MENU_BOX popup_size(OS_MENU* menu, const Metrics& m) {
  int names, accels;
  columns(menu, m, &names, &accels);
  const int w = m.unit + m.check_w + names + (accels ? m.gap + accels : 0) + m.arrow_w + m.unit;
  return OS_MENU_BOX{0, 0, w, row_top(menu, int(menu->items.size()), m) + m.unit};
}

OS_MENU_BOX bar_item(OS_MENU* bar, int index, const Metrics& m) {
  int x = 0;
  for (int i = 0;; ++i) {
    const int w = os_text_width(m.size, label(bar->items[size_t(i)].text).name) + 2 * m.pad;
    if (i == index) return OS_MENU_BOX{x, 0, w, m.row_h};
    x += w;
  }
}

OS_MENU_BOX popup(OS_MENU* bar, const OS_MENU_LOOP& l, size_t depth, const Metrics& m) {
  const OS_MENU_BOX item = bar_item(bar, l.bar, m);
  int x = item.x, y = item.h;
  for (size_t d = 0;; ++d) {
    OS_MENU* menu = os_menu_open_at(bar, l, d);
    if (!menu) return OS_MENU_BOX{0, 0, 0, 0};
    OS_MENU_BOX b = popup_size(menu, m);
    b.x = x, b.y = y;
    if (d == depth) return b;
    // The next one opens beside the selected row.
    x += b.w;
    y += row_top(menu, std::max(0, l.selection[d]), m) - m.unit;
  }
}

// The overlay as 0xAARRGGBB words, alpha 0 where it shows nothing.
struct Overlay {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;

  void fill(int x, int y, int w, int h, uint32_t rgb) {
    const int x0 = std::max(x, 0), y0 = std::max(y, 0), x1 = std::min(x + w, width), y1 = std::min(y + h, height);
    if (x1 <= x0) return;
    for (int yy = y0; yy < y1; ++yy) {
      uint32_t* row = pixels.data() + size_t(yy) * size_t(width);
      std::fill(row + x0, row + x1, 0xFF000000u | rgb);
    }
  }
};

// A check mark in a box of 8 x 7 units.
void check_mark(Overlay& o, int x, int y, int u, uint32_t rgb) {
  static const int kPoints[][2] = {{0, 3}, {1, 4}, {2, 5}, {3, 4}, {4, 3}, {5, 2}, {6, 1}, {7, 0}};
  for (const auto& p : kPoints) o.fill(x + p[0] * u, y + p[1] * u, u, 2 * u, rgb);
}

// A triangle pointing right, `h` high.
void arrow(Overlay& o, int x, int y, int h, uint32_t rgb) {
  for (int i = 0; 2 * i < h; ++i) o.fill(x + i, y + i, 1, h - 2 * i, rgb);
}

// Draws the overlay of a window whose frame is `width` x `height`; false
// when it has none.
bool compose(OS_WINDOW* w, int width, int height, Overlay* o) {
  OS_MENU* bar = os_menu_attached(w);
  if (!bar || bar->items.empty() || width <= 0 || height <= 0) return false;
  const Metrics m = metrics(w);
  const OS_MENU_LOOP* l = os_menu_loop(w);
  if (!l && os_window_top_rows(w) == 0) return false;  // fullscreen: the bar only while open
  int bottom = m.row_h;
  for (size_t d = 0; l && d < l->selection.size(); ++d) {
    const OS_MENU_BOX b = popup(bar, *l, d, m);
    bottom = std::max(bottom, b.y + b.h);
  }
  o->width = width, o->height = std::min(bottom, height);
  o->pixels.assign(size_t(o->width) * size_t(o->height), 0);
  auto text = [&](int x, int y, const std::string& s, uint32_t rgb) {
    os_text_draw(o->pixels.data(), o->width, o->height, x, y, m.size, s, rgb);
  };
  const int text_dy = (m.row_h - m.text_h) / 2;

  o->fill(0, 0, width, m.row_h, kBack);
  for (int i = 0; i < int(bar->items.size()); ++i) {
    const OS_MENU_BOX b = bar_item(bar, i, m);
    const auto& it = bar->items[size_t(i)];
    const bool lit = l && l->bar == i;
    if (lit) o->fill(b.x, b.y, b.w, b.h, kHigh);
    text(b.x + m.pad, b.y + text_dy, label(it.text).name, lit ? kHighText : (it.flags & OS_MF_GRAYED) ? kGrey : kText);
  }
  for (size_t d = 0; l && d < l->selection.size(); ++d) {
    OS_MENU* menu = os_menu_open_at(bar, *l, d);
    if (!menu) break;
    const OS_MENU_BOX b = popup(bar, *l, d, m);
    int names, accels;
    columns(menu, m, &names, &accels);
    o->fill(b.x, b.y, b.w, b.h, kFrame);
    o->fill(b.x + m.unit, b.y + m.unit, b.w - 2 * m.unit, b.h - 2 * m.unit, kBack);
    for (int i = 0; i < int(menu->items.size()); ++i) {
      const auto& it = menu->items[size_t(i)];
      const int y = b.y + row_top(menu, i, m);
      if (it.flags & OS_MF_SEPARATOR) {
        o->fill(b.x + m.unit + m.pad, y + (m.rule_h - m.unit) / 2, b.w - 2 * (m.unit + m.pad), m.unit, kRule);
        continue;
      }
      const bool lit = l->selection[d] == i;
      if (lit) o->fill(b.x + m.unit, y, b.w - 2 * m.unit, m.row_h, kHigh);
      const uint32_t rgb = lit ? kHighText : (it.flags & OS_MF_GRAYED) ? kGrey : kText;
      if (it.flags & OS_MF_CHECKED)
        check_mark(*o, b.x + m.unit + (m.check_w - 8 * m.unit) / 2, y + (m.row_h - 7 * m.unit) / 2, m.unit, rgb);
      const Label lb = label(it.text);
      const int names_x = b.x + m.unit + m.check_w;
      text(names_x, y + text_dy, lb.name, rgb);
      if (!lb.accel.empty()) text(names_x + names + m.gap, y + text_dy, lb.accel, rgb);
      if (it.sub) {
        const int h = (m.text_h / 2) | 1;
        arrow(*o, b.x + b.w - m.unit - m.arrow_w + (m.arrow_w - h / 2) / 2, y + (m.row_h - h) / 2, h, rgb);
      }
    }
  }
  return true;
}

}  // namespace

OS_MENU_BOX os_menu_bar_item_box(OS_WINDOW* w, OS_MENU* bar, int index) {
  if (!bar || index < 0 || size_t(index) >= bar->items.size()) return OS_MENU_BOX{0, 0, 0, 0};
  return bar_item(bar, index, metrics(w));
}

OS_MENU_BOX os_menu_popup_box(OS_WINDOW* w, OS_MENU* bar, const OS_MENU_LOOP& l, size_t depth) {
  if (!bar || l.bar < 0 || size_t(l.bar) >= bar->items.size()) return OS_MENU_BOX{0, 0, 0, 0};
  return popup(bar, l, depth, metrics(w));
}

int os_menu_row_at(OS_WINDOW* w, OS_MENU* menu, const OS_MENU_BOX& box, int y) {
  if (!menu) return -1;
  const Metrics m = metrics(w);
  for (int i = 0; i < int(menu->items.size()); ++i) {
    const int top = box.y + row_top(menu, i, m);
    if (y >= top && y < top + row_height(menu->items[size_t(i)], m)) return i;
  }
  return -1;
}

int os_menu_bar_height(OS_WINDOW* w) {
  OS_MENU* m = os_menu_attached(w);
  return m && !m->items.empty() ? metrics(w).row_h : 0;
}

void os_menu_draw_frame(OS_WINDOW* w, std::vector<uint32_t>& frame, int width, int height) {
  if (width <= 0 || height <= 0 || frame.size() < size_t(width) * size_t(height)) return;
  Overlay o;
  if (!compose(w, width, height, &o)) return;
  for (size_t i = 0; i < o.pixels.size(); ++i)
    if (o.pixels[i] >> 24) frame[i] = o.pixels[i] & 0xFFFFFF;
}

void os_menu_draw_gl(OS_WINDOW* w) {
  // The overlay covers the whole drawable, whatever viewport the frame used.
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  int dw = vp[0] + vp[2], dh = vp[1] + vp[3];
  if (SDL_Window* win = os_window_sdl_handle(w)) SDL_GL_GetDrawableSize(win, &dw, &dh);
  Overlay o;
  if (!compose(w, dw, dh, &o)) return;
  // GL rows run bottom up.
  std::vector<uint32_t> rows(o.pixels.size());
  for (int y = 0; y < o.height; ++y)
    std::copy_n(&o.pixels[size_t(y) * size_t(o.width)], o.width, &rows[size_t(o.height - 1 - y) * size_t(o.width)]);
  GLint matrix_mode;
  glGetIntegerv(GL_MATRIX_MODE, &matrix_mode);
  // Attribute groups restore enables, blend, depth, the pixel zoom and
  // transfer, viewport and the matrix mode; the matrices are pushed on their
  // own stacks, the pixel store with the client attributes.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glViewport(0, 0, dw, dh);
  glOrtho(0, dw, 0, dh, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  for (GLenum cap : {GL_TEXTURE_2D, GL_DEPTH_TEST, GL_BLEND, GL_LIGHTING, GL_FOG, GL_SCISSOR_TEST, GL_STENCIL_TEST,
                     GL_COLOR_LOGIC_OP, GL_DITHER})
    glDisable(cap);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Only the overlay's own pixels: alpha is 0 or 255.
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.5f);
  // The pixels as they are: no zoom, map, scale or bias; rows packed.
  glPixelZoom(1, 1);
  glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
  for (GLenum scale : {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE, GL_ALPHA_SCALE}) glPixelTransferf(scale, 1);
  for (GLenum bias : {GL_RED_BIAS, GL_GREEN_BIAS, GL_BLUE_BIAS, GL_ALPHA_BIAS}) glPixelTransferf(bias, 0);
  for (GLenum store : {GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS, GL_UNPACK_SWAP_BYTES,
                       GL_UNPACK_LSB_FIRST})
    glPixelStorei(store, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glRasterPos2i(0, dh - o.height);
  glDrawPixels(o.width, o.height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glPopClientAttrib();
  glPopAttrib();
  glMatrixMode(GLenum(matrix_mode));
}
