// The menu module's private state and the helpers its sources share.
#pragma once
#include <cstdint>

#include "platform/menu/jx_menu.h"

struct JX_MENU_STATE {
  JX_MENU_INIT* init = nullptr;
  int module = -1;
  uint32_t (*clock)() = nullptr;
  // Option texts a load may still look for: each key needs ten bytes of the
  // file, so a count past what it could hold reads as missing texts. -1: no
  // limit (a line loaded on its own).
  int64_t key_budget = -1;
};
extern JX_MENU_STATE g_menu;

void jx_menu_raise(int row);
bool jx_menu_verbose();
uint32_t jx_menu_now();

// The line's type without the display flags.
inline int32_t jx_menu_base_type(const JX_MENU_LINE* line) {
  return line->type & ~(JX_MENU_ONLY_HARDWARE_GL | JX_MENU_NO_HARDWARE_GL);
}
// The line exists only under hardware OpenGL, or only without it, and that is not now.
bool jx_menu_hidden(const JX_MENU_LINE* line);
// The current option with a text, or null (the index checked).
JX_MENU_OPTION* jx_menu_current_option(const JX_MENU_LINE* line);
// The line at `index`, or null outside the menu.
JX_MENU_LINE* jx_menu_line_at(const JX_MENU* menu, int32_t index);

// The text as shown: at most `limit` characters, "%%" as "%" (texts were
// once formats), into `out` of JX_FONT_TEXT_SIZE bytes.
void jx_menu_shown_text(const char* text, int32_t limit, char* out);
// Width of a text in the line's kind of cells (0 without a font).
int32_t jx_menu_text_width(const JX_FONT* font, const JX_MENU_LINE* line, const JX_MENU_OPTION* option);
