// Drawing a menu: each visible line's current text fitted into its
// rectangle, the highlight box or translucency that marks the current line,
// and the cursor beside it.
#include <cstring>

#include "platform/bit/jx_bit_blit.h"
#include "platform/bit/jx_bit_fill.h"
#include "platform/menu/jx_menu_local.h"

namespace {

// Kinds for which jx_menu_draw runs the state callback before drawing; static lines and plain
// items keep the option they already have.
bool states(int32_t base) {
  return base == JX_MENU_STATUS || base == JX_MENU_CHOICE || base == JX_MENU_STATUS_CHOICE || base == JX_MENU_VARIABLE;
}

// Lines that stay fully drawn in translucent mode, current or not.
bool always_solid(int32_t base) {
  return base == JX_MENU_STATIC || base == JX_MENU_STATUS || base == JX_MENU_STATUS_CHOICE;
}

// `aw` is the drawn text's width, or 0 when the whole rectangle counts; a width moves both cursors
// inward by half the unused space. For r = 8,7,8,5, aw = 0 and a 3 x 5 cursor, cw is 3: the left
// one starts at x = 8 - 3 - 2 = 3, the right one at 8 + 8 + 2 = 18.
void draw_cursor(PCX_BITMAP* destination, PCX_BITMAP* cursor, const JX_RECT& r, int32_t aw, int32_t flags) {
  // The line count is the divisor below, so an empty cursor bitmap has to leave here.
  if (cursor->line_count <= 0) return;
  const int32_t cw = int32_t(int64_t(cursor->column_box.w) * r.h / cursor->line_count);
  const int32_t shift = aw ? (r.w - aw) >> 1 : 0;
  if (flags & JX_MENU_DRAW_CURSOR_LEFT) {
    const JX_RECT d = {int16_t(r.x - cw - 2 + shift), r.y, int16_t(cw), r.h};
    jx_bit_copy_transp(destination, cursor, &d, &cursor->column_box, JX_COPY_SCALE | JX_COPY_KEEP_ASPECT);
  }
  if (flags & JX_MENU_DRAW_CURSOR_RIGHT) {
    const JX_RECT d = {int16_t(r.x + r.w + 2 - shift), r.y, int16_t(cw), r.h};
    jx_bit_copy_transp(destination, cursor, &d, &cursor->column_box, JX_COPY_SCALE | JX_COPY_KEEP_ASPECT);
  }
}

}  // namespace

void jx_menu_draw(JX_MENU* menu, const JX_FONT* font, PCX_BITMAP* destination, PCX_BITMAP* cursor, uint8_t fill,
                  int32_t flags) {
  if (!menu || !font || !destination || !menu->armed) return;
  const bool translucent = flags & JX_MENU_DRAW_TRANSLUCENT;
  if (translucent) jx_bit_set_translucency(menu->transparency);
  int32_t cursor_aw = 0;
  const JX_MENU_OPTION* cursor_option = nullptr;
  for (int32_t i = 0; i < menu->line_count; ++i) {
    JX_MENU_LINE* line = jx_menu_line_at(menu, i);
    // Tested before the callback runs: a line whose current option has no text is skipped and its
    // callback is not called.
    if (!line || !jx_menu_current_option(line) || jx_menu_hidden(line)) continue;
    const int32_t base = jx_menu_base_type(line);
    if (states(base) && menu->state_callback) menu->state_callback(line);
    // The callback chooses the option shown: checked again.
    const JX_MENU_OPTION* o = jx_menu_current_option(line);
    if (!o) continue;
    const JX_RECT& r = o->rect;
    int32_t aw = 0;
    if (base == JX_MENU_STATUS || base == JX_MENU_VARIABLE) {
      // The scan stops after length + 1 bytes, so a text without a terminator there is reported,
      // then drawn from its first `length` characters.
      if (strnlen(o->text, size_t(o->length) + 1) > size_t(o->length)) {
        jx_error_set_detail("%.*s", int(o->length), o->text);
        jx_menu_raise(JX_MENU_ERR_LONG);
      }
      if (font->cell_height > 0)
        aw = int32_t(int64_t(jx_menu_text_width(font, line, o)) * r.h / font->cell_height);
      // 0 makes the box and the cursor fall back to the whole rectangle.
      if (aw > r.w) aw = 0;
    }
    // Cursor bits aside, the highlight must be the only flag set. The box is filled before the
    // text, which would otherwise be covered.
    if (!translucent && i == menu->current_line &&
        (flags & ~(JX_MENU_DRAW_CURSOR_LEFT | JX_MENU_DRAW_CURSOR_RIGHT)) == JX_MENU_DRAW_HIGHLIGHT) {
      const JX_RECT box = aw ? JX_RECT{int16_t(r.x - 1 + ((r.w - aw) >> 1)), int16_t(r.y - 1), int16_t(aw + 2),
                                       int16_t(r.h + 2)}
                             : JX_RECT{int16_t(r.x - 1), int16_t(r.y - 1), int16_t(r.w + 2), int16_t(r.h + 2)};
      jx_bit_fill_rect(destination, &box, fill);
    }
    int32_t text_flags = JX_TEXT_FIT;
    if (aw || r.w < menu->rect.w) text_flags |= JX_TEXT_ASPECT;
    if (line->align == 1) text_flags |= JX_TEXT_CENTER;
    if (line->font == 1) text_flags |= JX_TEXT_PROPORTIONAL;
    if (translucent && i != menu->current_line && !always_solid(base)) text_flags |= JX_TEXT_TRANSLUCENT;
    // The text is printed as it stands, never as a format.
    char shown[JX_FONT_TEXT_SIZE];
    jx_menu_shown_text(o->text, o->length, shown);
    jx_font_printf(font, destination, &r, text_flags, "%s", shown);
    // Kept until the loop ends, so the cursor is drawn over the lines; a current line skipped
    // above leaves no cursor.
    if (i == menu->current_line) {
      cursor_aw = aw;
      cursor_option = o;
    }
  }
  if (cursor && cursor_option) draw_cursor(destination, cursor, cursor_option->rect, cursor_aw, flags);
}
