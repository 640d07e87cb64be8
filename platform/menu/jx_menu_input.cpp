// Menu input: the start line at activation, and one event at a time: the key
// delay, the timeout, moving the selection and reporting action values.
#include "os/os_sys.h"
#include "platform/menu/jx_menu_local.h"

namespace {

bool selectable(const JX_MENU_LINE* line) {
  if (!line || jx_menu_hidden(line)) return false;
  const int32_t base = jx_menu_base_type(line);
  return base == JX_MENU_ITEM || base == JX_MENU_CHOICE || base == JX_MENU_VARIABLE;
}

bool item(const JX_MENU_LINE* line) {
  if (!line) return false;
  const int32_t base = jx_menu_base_type(line);
  return base == JX_MENU_ITEM || base == JX_MENU_CHOICE;
}

// The next selectable line upward (step -1) or downward (+1), wrapping
// around; after a full round without one the selection stays.
void move(JX_MENU* m, int32_t step) {
  const int32_t n = m->line_count;
  if (n <= 0) return;
  const int32_t cur = jx_menu_line_at(m, m->current_line) ? m->current_line : -1;
  int32_t i = step < 0 ? (cur <= 0 ? n - 1 : cur - 1) : (cur + 1) % n;
  for (int32_t k = 0; k < n; ++k, i = (i + step + n) % n)
    if (selectable(jx_menu_line_at(m, i))) {
      m->current_line = i;
      return;
    }
}

}  // namespace

uint32_t jx_menu_activate(JX_MENU* menu, int32_t armed) {
  const uint32_t now = jx_menu_now();
  if (!menu) return now;
  if (!jx_menu_line_at(menu, menu->current_line)) {
    menu->current_line = -1;
    if (item(jx_menu_line_at(menu, menu->default_line))) {
      menu->current_line = menu->default_line;
    } else {
      for (int32_t i = 0; i < menu->line_count; ++i)
        if (item(jx_menu_line_at(menu, i))) menu->current_line = i;
    }
  }
  menu->armed = armed & 1;
  menu->last_event = now;
  return now;
}

int jx_menu_process(JX_MENU* menu, int32_t event) {
  if (!menu) return 0;
  const uint32_t now = jx_menu_now();
  const uint32_t since = os_ticks_since(now, menu->last_event);
  if (menu->delay > 0 && since < uint32_t(menu->delay)) return 0;
  if (!menu->armed && event != JX_MENU_EVENT_ESCAPE) return 0;
  const JX_MENU_LINE* current = jx_menu_line_at(menu, menu->current_line);
  int32_t value = 0;
  switch (event) {
    case JX_MENU_EVENT_TICK:
      if (menu->timeout < 0 || since < uint32_t(menu->timeout)) return 0;
      value = menu->escape;
      break;
    case JX_MENU_EVENT_ESCAPE: value = menu->escape; break;
    case JX_MENU_EVENT_SELECT:
    case JX_MENU_EVENT_LEFT:
    case JX_MENU_EVENT_RIGHT:
    case JX_MENU_EVENT_UP:
    case JX_MENU_EVENT_DOWN:
      if (current && (current->notif & event)) value = current->value;
      if (event == JX_MENU_EVENT_UP) move(menu, -1);
      if (event == JX_MENU_EVENT_DOWN) move(menu, 1);
      break;
    default: return 0;
  }
  menu->last_event = now;
  if (value == 1) {
    menu->armed = !menu->armed;
  } else if (value >= 1000 && menu->action_callback) {
    // The callback may free or reload the menu: nothing is read after it.
    menu->action_callback(value, event, jx_menu_line_at(menu, menu->current_line));
  }
  return 1;
}
