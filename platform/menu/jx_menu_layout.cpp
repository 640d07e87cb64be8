// Menu layout: the menu's rectangle from its Position, each line's height and
// place, each text's width by the stretching or the aspect rule, all in design
// pixels and registered in the display's resize list.
#include <cstring>

#include "platform/dsp/jx_dsp.h"
#include "platform/menu/jx_menu_local.h"

namespace {

// Saturates instead of wrapping when a 64-bit result goes into a 16-bit rectangle field: 40000
// becomes 32767.
int16_t clamp16(int64_t v) { return int16_t(v > INT16_MAX ? INT16_MAX : v < INT16_MIN ? INT16_MIN : v); }

// A Position value: above 0 a percentage of the design size, else minus pixels.
int64_t design_value(int16_t v, int32_t size) { return v > 0 ? int64_t(v) * size / 100 : -int64_t(v); }

// Without an init record percentages come out as 0, while pixel values still count. With a design
// width of 320, 50 gives 160 and -20 gives 20.
JX_RECT menu_rect(const JX_MENU* m) {
  const int32_t dw = g_menu.init ? g_menu.init->design_width : 0;
  const int32_t dh = g_menu.init ? g_menu.init->design_height : 0;
  return JX_RECT{clamp16(design_value(m->position[0], dw)), clamp16(design_value(m->position[1], dh)),
                 clamp16(design_value(m->position[2], dw)), clamp16(design_value(m->position[3], dh))};
}

// The text's x and width inside the menu by its alignment; false for an
// alignment the menu does not know (the rectangle stays empty).
bool align(const JX_RECT& r, int32_t how, int64_t w, bool stretch, JX_RECT* out) {
  // In a menu 320 wide at x = 0, a text of 124 is centred at (320 - 124) >> 1 = 98, and one of 83
  // is right-aligned at 237.
  switch (how) {
    case 1: out->x = clamp16(r.x + ((r.w - w) >> 1)); break;
    case 2: out->x = r.x; break;
    case 3: out->x = clamp16(r.x + r.w - w); break;
    case 4:
      out->x = r.x;
      if (stretch) w = r.w;
      break;
    default: return false;
  }
  out->w = clamp16(w);
  return true;
}

int layout(JX_MENU* m, const JX_FONT* font, bool stretch) {
  if (!m) return 0;
  m->rect = menu_rect(m);
  const JX_RECT r = m->rect;
  const int32_t n = m->line_count;
  // The gaps come off first: 240 rows, 4 lines and a space of 10 give (240 - 30) / 4 = 52, so
  // lines start 62 apart.
  int64_t h = n > 0 ? (int64_t(r.h) - int64_t(m->space) * (n - 1)) / n : 0;
  // No lines or no room is reported, yet the layout goes on with height 0 and still registers the
  // rectangles.
  if (h < 1) {
    jx_error_set_detail("%s", m->name ? m->name : "");
    jx_menu_raise(JX_MENU_ERR_SIZE);
    h = 0;
  }
  int64_t widest = 0;
  if (stretch)
    for (int32_t i = 0; i < n; ++i) {
      const JX_MENU_LINE* line = jx_menu_line_at(m, i);
      for (int32_t k = 0; line && k < line->option_count; ++k)
        if (line->options[k]) {
          // The widest option of the whole menu sets the scale: it spans the menu's width and the
          // others shrink in proportion.
          const int64_t w = jx_menu_text_width(font, line, line->options[k]);
          if (w > widest) widest = w;
        }
    }
  const int32_t cell_height = font && font->cell_height > 0 ? font->cell_height : 0;
  for (int32_t i = 0; i < n; ++i) {
    JX_MENU_LINE* line = jx_menu_line_at(m, i);
    const int16_t y = clamp16(r.y + int64_t(i) * (h + m->space));
    for (int32_t k = 0; line && k < line->option_count; ++k) {
      JX_MENU_OPTION* o = line->options[k];
      if (!o) continue;
      const int64_t tw = jx_menu_text_width(font, line, o);
      JX_RECT placed = {0, y, 0, clamp16(h)};
      bool known;
      if (stretch) {
        known = align(r, line->align, widest > 0 ? int64_t(r.w) * tw / widest : 0, true, &placed);
        if (widest == 0) placed = JX_RECT{};
      } else {
        // A text 12 wide in cells 5 high becomes 12 * 52 / 5 = 124 at line height 52; the cap
        // keeps a long one within the menu.
        int64_t w = cell_height ? tw * h / cell_height : 0;
        if (w > r.w) w = r.w;
        known = align(r, line->align == 4 ? 2 : line->align, w, false, &placed);
      }
      if (known) o->rect = placed;
      jx_dsp_rect_add(&o->rect);
    }
  }
  // Only this last result is returned; those of the option rectangles are not passed on.
  return jx_dsp_rect_add(&m->rect);
}

}  // namespace

// `limit` counts source characters, so "50%%" gives "50%" with a limit of 4 and also of 3, where
// the pair is cut. A null text gives an empty string.
void jx_menu_shown_text(const char* text, int32_t limit, char* out) {
  int32_t o = 0;
  for (int32_t i = 0; text && i < limit && text[i] && o < JX_FONT_TEXT_SIZE - 1; ++i) {
    out[o++] = text[i];
    if (text[i] == '%' && i + 1 < limit && text[i + 1] == '%') ++i;
  }
  out[o] = 0;
}

int32_t jx_menu_text_width(const JX_FONT* font, const JX_MENU_LINE* line, const JX_MENU_OPTION* option) {
  if (!font || !line || !option || !option->text) return 0;
  char shown[JX_FONT_TEXT_SIZE];
  jx_menu_shown_text(option->text, option->length, shown);
  JX_RECT m;
  if (!jx_font_measure(font, shown, &m, line->font == 1 ? JX_TEXT_PROPORTIONAL : 0)) return 0;
  return m.w;
}

int jx_menu_layout_stretch(JX_MENU* menu, const JX_FONT* font) { return layout(menu, font, true); }
int jx_menu_layout_aspect(JX_MENU* menu, const JX_FONT* font) { return layout(menu, font, false); }
