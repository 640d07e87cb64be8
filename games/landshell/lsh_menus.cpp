// The set of menu-file screens: loading, opening, going back, the language
// reload, and the volume lines' bar.
#include <cstring>

#include "games/landshell/lsh_shell.h"
#include "platform/io/jx_io.h"
#include "sound/jx_snd.h"

namespace landshell {

// Only the menus themselves are freed. The count, section names and current index stay in the set,
// which lets app_menus_register load the same set again.
void app_menus_free(MenuSet& set) {
  for (int32_t i = 0; i < set.count && i < MAX_MENUS; ++i) jx_menu_free(&set.menus[i]);
}

void app_menus_register(MenuSet& set, const char* file) {
  app_menus_free(set);
  JX_INI_READS reads(file);  // every menu's keys from one reading of the file
  for (int32_t i = 0; i < set.count && i < MAX_MENUS; ++i)
    jx_menu_load(&set.menus[i], file, set.sections[i], set.state, set.action, set.font, 0);
}

// The pointer goes into the set's own array; it is null when the current index is outside the
// count or the array.
JX_MENU* current_menu(MenuSet& set) {
  if (set.current < 0 || set.current >= set.count || set.current >= MAX_MENUS) return nullptr;
  return &set.menus[set.current];
}

bool current_menu_shown(const MenuSet& set) {
  if (set.current < 0 || set.current >= set.count || set.current >= MAX_MENUS) return false;
  return set.menus[set.current].armed & 1;
}

// A number out of range changes nothing, so the current menu stays.
void menu_open(MenuSet& set, int32_t n) {
  if (n < 0 || n >= set.count || n >= MAX_MENUS) return;
  jx_menu_activate(&set.menus[n], 1);
  set.current = n;
}

void menu_back(MenuSet& set) {
  menu_open(set, 0);
  set.help_screen = 0;
}

void menu_help(MenuSet& set) {
  menu_open(set, set.help_menu);
  set.help_screen = 1;
}

void menus_reload(MenuSet& set, const char* file) {
  // Read before the reload, which replaces the menus and their armed bits; the state is then put
  // back on the same menu index.
  set.was_shown = current_menu_shown(set) ? 1 : 0;
  app_menus_register(set, file);
  if (JX_MENU* m = current_menu(set)) jx_menu_activate(m, set.was_shown);
}

// The bar is whatever follows the last blank or dot, and the text is changed in place without
// changing its length.
void volume_bar(char* text, int32_t volume) {
  if (!text) return;
  const size_t n = strlen(text);
  size_t start = 0;
  for (size_t i = 0; i < n; ++i)
    if (text[i] == ' ' || text[i] == '.') start = i + 1;
  if (start >= n) return;  // no bar: nothing to mark
  for (size_t i = start; i < n; ++i)
    if (text[i] == '*') text[i] = '-';
  // Volume 75 gives 75 / 10 - 1 = 6, the seventh character; 10 and below give the first.
  int32_t at = volume <= 10 ? 0 : volume / 10 - 1;
  // A short bar holds the mark at its end: volume 100 gives 9, which becomes 2 in a bar of three.
  if (size_t(at) >= n - start) at = int32_t(n - start - 1);
  text[start + size_t(at)] = '*';
}

int32_t volume_option(int32_t volume) {
  if (volume > 0) return 0;
  if (volume == 0) return 1;
  if (volume == -2) return 2;
  return 3;
}

void volume_action(int32_t* volume, int32_t event, int (*toggle)(), void (*set)(int32_t)) {
  const bool up = event == JX_MENU_EVENT_SELECT || event == JX_MENU_EVENT_RIGHT;
  if (!volume || (!up && event != JX_MENU_EVENT_LEFT)) return;
  // At -2 the steps are skipped and only toggle may change the volume, so the value passed to set
  // is read after it.
  if (*volume == -2) {
    if (toggle) toggle();  // the sound module writes the volume back through its record
  } else if (up && *volume < 100) {
    *volume += 10;
  } else if (!up && *volume > 0) {
    *volume -= 10;
  }
  if (set) set(*volume);
}

}  // namespace landshell
