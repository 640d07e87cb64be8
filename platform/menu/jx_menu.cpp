// Menu files: registration, loading a menu section and its lines, freeing.
#include <cstdio>
#include <cstring>

#include "os/os_sys.h"
#include "platform/base/jx_base.h"
#include "platform/dsp/jx_dsp.h"
#include "platform/io/jx_io.h"
#include "platform/mem/jx_mem.h"
#include "platform/menu/jx_menu_local.h"
#include "platform/str/jx_str.h"

// Builds a menu in memory from a section of an INI file and releases it again. jx_menu_load clears
// the caller's JX_MENU, reads the section's general keys, allocates the line table, has
// jx_menu_load_line fill each slot and finally runs a layout. A line and its option pointers share
// one block, and each option shares one with its text. Many missing keys raise an error and fall
// back to a default, while a line that cannot be used leaves its slot null, so readers go through
// the checked accessors. The global state holds the error module, clock and key budget;
// jx_menu_init has to come before errors are raised.
JX_MENU_STATE g_menu;

namespace {

// jx_menu_raise passes its row number on to this table, so the order here and the JX_MENU_ERR_
// constants have to change together. The null ends the table.
const char* const kErrors[] = {
    "Invalid menu pointer",
    "Couldn't find the menu file",
    "Invalid menu file format",
    "Not enough free memory to load the menu",
    "Invalid menu position",
    "Line not found",
    "Invalid menu size",
    "Variable line is too long",
    nullptr,
};

// MAX_COUNT limits the lines of a menu as well as the options of a line, which also keeps the
// allocation sizes computed from them small.
enum { VALUE_SIZE = 256, MAX_COUNT = 255 };

// Failure is reported by a separate call about the last read, so nothing may read another key
// between these two statements.
bool read_number(const char* section, const char* key, int* value, const char* file) {
  jx_io_ini_read_int(section, key, value, file);
  return !jx_io_ini_read_failed(1);
}

// A number with its default when the key is missing.
int read_or(const char* section, const char* key, int fallback, const char* file) {
  int v = 0;
  // Raises no error when the key is missing, unlike the reads that report through the helpers
  // below.
  return read_number(section, key, &v, file) ? v : fallback;
}

void format_error(const char* path, const char* section, const char* key) {
  // The detail is set before the raise so that the error can carry it.
  jx_error_set_detail("%s [%s] %s=", path, section, key);
  jx_menu_raise(JX_MENU_ERR_FORMAT);
}

void value_error(const char* path, const char* section, const char* key, int value) {
  jx_error_set_detail("%s [%s] %s=%d", path, section, key, value);
  jx_menu_raise(JX_MENU_ERR_FORMAT);
}

void missing_line(const char* path, const char* section, const char* key) {
  jx_error_set_detail("%s [%s] %s", path, section, key);
  jx_menu_raise(JX_MENU_ERR_LINE);
}

void out_of_memory(const char* path, const char* section, const char* key) {
  if (key) jx_error_set_detail("%s [%s] %s", path, section, key);
  else jx_error_set_detail("%s [%s]", path, section);
  jx_menu_raise(JX_MENU_ERR_MEMORY);
}

// "%d,%d,%d,%d" in the C locale; false when the text is not four integers.
bool parse_position(const char* text, int16_t out[4]) {
  const char* p = text;
  for (int i = 0; i < 4; ++i) {
    const char* end = p;
    long v = jx_str_parse_long(p, &end);
    // No progress means there was no number at this place.
    if (end == p) return false;
    // Clamped before narrowing: 40000 becomes 32767, where a plain cast would give -25536.
    if (v > INT16_MAX) v = INT16_MAX;
    if (v < INT16_MIN) v = INT16_MIN;
    out[i] = int16_t(v);
    p = end;
    // A comma is required between numbers but nothing is checked after the fourth. On failure some
    // elements may already be written, so the caller has to overwrite all four.
    if (i < 3) {
      if (*p != ',') return false;
      ++p;
    }
  }
  return true;
}

// Expects the type with its two hardware flags removed; with a flag still set, no case would
// match.
bool valid_type(int32_t base) {
  switch (base) {
    case JX_MENU_STATIC:
    case JX_MENU_STATUS:
    case JX_MENU_ITEM:
    case JX_MENU_CHOICE:
    case JX_MENU_STATUS_CHOICE: return true;
    case JX_MENU_VARIABLE: return !jx_profile_is_vk();  // the fourth game's build has no variable lines
    default: return false;
  }
}

JX_MENU_OPTION* new_option(const char* text) {
  const size_t n = strlen(text);
  // Header and text share one block, so a single free releases both. For "Start" the text part
  // takes 5 + 1 bytes.
  auto* o = static_cast<JX_MENU_OPTION*>(jx_mem_calloc(1, int32_t(sizeof(JX_MENU_OPTION) + n + 1)));
  if (!o) return nullptr;
  // Also the capacity: jx_menu_set_text later writes into this space and cannot go beyond it.
  o->length = int32_t(n);
  o->text = reinterpret_cast<char*>(o + 1);
  memcpy(o->text, text, n + 1);
  if (jx_menu_verbose()) jx_mem_name(o, text);
  return o;
}

}  // namespace

void jx_menu_raise(int row) { jx_error_raise(g_menu.module, row, g_menu.init); }
bool jx_menu_verbose() { return jx_error_is_verbose(g_menu.init); }
uint32_t jx_menu_now() { return g_menu.clock ? g_menu.clock() : os_tick_count(); }
void jx_menu_set_clock(uint32_t (*clock)()) { g_menu.clock = clock; }

bool jx_menu_hidden(const JX_MENU_LINE* line) {
  const bool hardware = jx_dsp_gl_hardware() != 0;
  // A line carrying both flags is hidden either way.
  return ((line->type & JX_MENU_ONLY_HARDWARE_GL) && !hardware) || ((line->type & JX_MENU_NO_HARDWARE_GL) && hardware);
}

JX_MENU_OPTION* jx_menu_current_option(const JX_MENU_LINE* line) {
  if (!line || !line->options || line->current_option < 0 || line->current_option >= line->option_count) return nullptr;
  JX_MENU_OPTION* o = line->options[line->current_option];
  // The slot can be null inside the valid range, when the text was missing, empty or could not be
  // allocated.
  return o && o->text ? o : nullptr;
}

JX_MENU_LINE* jx_menu_line_at(const JX_MENU* menu, int32_t index) {
  if (!menu || !menu->lines || index < 0 || index >= menu->line_count) return nullptr;
  // Can be null for a valid index too, when that line failed to load.
  return menu->lines[index];
}

const char* jx_menu_line_text(const JX_MENU_LINE* line) {
  const JX_MENU_OPTION* o = jx_menu_current_option(line);
  return o ? o->text : nullptr;
}

int jx_menu_set_text(JX_MENU_LINE* line, const char* text) {
  JX_MENU_OPTION* o = jx_menu_current_option(line);
  if (!o || !text) return 0;
  const size_t n = strlen(text);
  // A text that is too long raises an error but is still written, cut to fit, and the result is 0.
  // An option loaded as "Start" and set to "Restart" ends up as "Resta". The stored length stays
  // as it was, so a short text does not reduce the room for a later one.
  if (n > size_t(o->length)) {
    jx_error_set_detail("%s", text);
    jx_menu_raise(JX_MENU_ERR_LONG);
  }
  const size_t keep = n > size_t(o->length) ? size_t(o->length) : n;
  memcpy(o->text, text, keep);
  o->text[keep] = 0;
  return keep == n ? 1 : 0;
}

int jx_menu_init(JX_MENU_INIT* init) {
  g_menu.init = init;
  g_menu.module = jx_error_register("Menu", kErrors);
  return 1;
}

int jx_menu_load_line(JX_MENU* menu, int32_t index, const char* path, const char* section) {
  if (!menu || !menu->lines || index < 0 || index >= menu->line_count || !path || !section) return 0;
  // Indexes start at 0 and the file's keys at 1: index 0 reads Type_01.
  const int n = index + 1;
  char key[32];
  snprintf(key, sizeof key, "Type_%02d", n);
  int type = 0;
  if (!read_number(section, key, &type, path)) {
    format_error(path, section, key);
    return 0;
  }
  // The flags are removed just for the checks here; the stored type keeps them for jx_menu_hidden.
  const int32_t base = type & ~(JX_MENU_ONLY_HARDWARE_GL | JX_MENU_NO_HARDWARE_GL);
  if (!valid_type(base)) {
    value_error(path, section, key, type);
    return 0;
  }
  int count = 1;
  if (base == JX_MENU_CHOICE || base == JX_MENU_STATUS_CHOICE) {
    snprintf(key, sizeof key, "NumOptions_%02d", n);
    char other[32];
    snprintf(other, sizeof other, "NbOptions_%02d", n);
    // Two spellings of the key are accepted, and the error names the first. With neither present
    // the line goes on with one option, but a count out of range drops it.
    if (!read_number(section, key, &count, path) && !read_number(section, other, &count, path)) {
      count = 1;
      format_error(path, section, key);
    } else if (count < 1 || count > MAX_COUNT) {
      value_error(path, section, key, count);
      return 0;
    }
  }
  int value = 0, notif = 0;
  if (base != JX_MENU_STATIC) {
    snprintf(key, sizeof key, "Value_%02d", n);
    if (!read_number(section, key, &value, path)) format_error(path, section, key);
    snprintf(key, sizeof key, "Notif_%02d", n);
    if (!read_number(section, key, &notif, path)) format_error(path, section, key);
  }
  // One block holds the struct followed by the pointer array: a choice of three options adds three
  // pointers.
  const int32_t bytes = int32_t(sizeof(JX_MENU_LINE) + size_t(count) * sizeof(JX_MENU_OPTION*));
  auto* line = static_cast<JX_MENU_LINE*>(jx_mem_calloc(1, bytes));
  if (!line) {
    out_of_memory(path, section, nullptr);
    return 0;
  }
  if (jx_menu_verbose()) {
    char name[VALUE_SIZE + 32];
    snprintf(name, sizeof name, "Menu: %s, line: %d", menu->name ? menu->name : "", n);
    jx_mem_name(line, name);
  }
  line->type = type;
  line->value = value;
  line->notif = notif;
  line->options = reinterpret_cast<JX_MENU_OPTION**>(line + 1);
  snprintf(key, sizeof key, "Font_%02d", n);
  if (!read_number(section, key, &line->font, path)) {
    line->font = 1;
    missing_line(path, section, key);
  }
  snprintf(key, sizeof key, "Align_%02d", n);
  if (!read_number(section, key, &line->align, path)) {
    line->align = 1;
    missing_line(path, section, key);
  }
  line->option_count = count;
  char text[VALUE_SIZE];
  for (int m = 1; m <= count; ++m) {
    // A single option is read from Line_03, several from Line_03_01, Line_03_02 and so on. The
    // count decides, so a choice line with one option also uses the short form.
    if (count == 1) snprintf(key, sizeof key, "Line_%02d", n);
    else snprintf(key, sizeof key, "Line_%02d_%02d", n, m);
    // A budget of 0 is spent and a negative one means no limit. Once spent, remaining texts are
    // reported missing without a lookup.
    const bool affordable = g_menu.key_budget != 0;
    if (g_menu.key_budget > 0) --g_menu.key_budget;
    if (affordable) jx_io_ini_read_string(section, key, text, VALUE_SIZE, path);
    // The budget is tested first because without a read the failure state would belong to an
    // earlier key and text would hold nothing new.
    if (!affordable || jx_io_ini_read_failed(1)) {
      missing_line(path, section, key);
      continue;
    }
    if (!text[0]) continue;  // an empty text: no text, no error
    line->options[m - 1] = new_option(text);
    if (!line->options[m - 1]) out_of_memory(path, section, key);
  }
  // The old line is released once its replacement is complete, so the early returns above leave it
  // in place. On a first load the slot is null, which jx_menu_free_line accepts.
  jx_menu_free_line(menu->lines[index]);
  menu->lines[index] = line;
  return 1;
}

int jx_menu_load(JX_MENU* menu, const char* path, const char* section, JX_MENU_STATE_CALLBACK state,
                 JX_MENU_ACTION_CALLBACK action, const JX_FONT* font, int32_t flags) {
  if (!menu || !path || !section) {
    jx_menu_raise(JX_MENU_ERR_POINTER);
    return 0;
  }
  // Overwrites pointers without freeing them, so a menu in use must go through jx_menu_free before
  // it is loaded again.
  memset(menu, 0, sizeof *menu);
  if (!jx_io_exists(path, JX_IO_EXISTS_ARCHIVE | JX_IO_EXISTS_DISK)) {
    jx_error_set_detail("%s", path);
    jx_menu_raise(JX_MENU_ERR_FILE);
    return 0;
  }
  const size_t len = strlen(section);
  menu->name = static_cast<char*>(jx_mem_malloc(int32_t(len + 1)));
  if (!menu->name) {
    jx_menu_raise(JX_MENU_ERR_MEMORY);
    return 0;
  }
  memcpy(menu->name, section, len + 1);
  if (jx_menu_verbose()) jx_mem_name(menu->name, section);
  JX_INI_KEPT_OPEN kept(path);
  // Frees just the name, which is enough as long as it is called before the line table exists;
  // past that point it would lose the lines.
  auto fail = [menu]() {
    jx_mem_free(menu->name);
    memset(menu, 0, sizeof *menu);
    return 0;
  };

  int lines = 0;
  if (!read_number(section, "NumLines", &lines, path) && !read_number(section, "NbLines", &lines, path)) {
    missing_line(path, section, "NumLines");
    return fail();
  }
  if (lines < 1 || lines > MAX_COUNT) {
    value_error(path, section, "NumLines", lines);
    return fail();
  }
  char text[VALUE_SIZE];
  jx_io_ini_read_string(section, "Position", text, VALUE_SIZE, path);
  // A bad position is reported but does not stop the load; the quarter-offset, half-size values
  // replace whatever was parsed.
  if (jx_io_ini_read_failed(1) || !parse_position(text, menu->position)) {
    const int16_t fallback[4] = {25, 25, 50, 50};
    memcpy(menu->position, fallback, sizeof fallback);
    jx_error_set_detail("%s [%s] Position", path, section);
    jx_menu_raise(JX_MENU_ERR_POSITION);
  }
  menu->timeout = read_or(section, "Timeout", 10000, path);
  menu->delay = read_or(section, "Delay", 500, path);
  menu->transparency = read_or(section, "Transparency", 50, path);
  menu->space = read_or(section, "Space", 10000, path);
  const int default_line = read_or(section, "Default", -1, path);
  // The file counts from 1: with 5 lines, 3 becomes index 2, while 0, 6 or a missing key give -1,
  // no default.
  menu->default_line = default_line >= 1 && default_line <= lines ? default_line - 1 : -1;
  menu->escape = read_or(section, "Escape", 1, path);
  // Must be set before the lines are loaded, as jx_menu_load_line checks its index against it.
  menu->line_count = lines;
  menu->current_line = menu->default_line;

  // Zeroed, so the slot of a line that fails to load stays null.
  menu->lines = static_cast<JX_MENU_LINE**>(jx_mem_calloc(lines, int32_t(sizeof(JX_MENU_LINE*))));
  if (!menu->lines) {
    out_of_memory(path, section, nullptr);
    return fail();
  }
  if (jx_menu_verbose()) jx_mem_name(menu->lines, section);
  // Limits text lookups by what the file could hold: 2000 bytes allow 200. Otherwise a short file
  // claiming 255 lines of 255 options would cause 65025 lookups.
  g_menu.key_budget = jx_io_file_size(path) / 10;
  // Results are ignored on purpose of the loop's design: a failed line leaves a gap and the menu
  // still loads.
  for (int32_t i = 0; i < lines; ++i) jx_menu_load_line(menu, i, path, section);
  // Lifts the limit again for lines loaded singly later.
  g_menu.key_budget = -1;
  // A default line that failed to load cannot be the current one.
  if (!jx_menu_line_at(menu, menu->current_line)) menu->current_line = -1;
  if (flags & JX_MENU_LOAD_STRETCH) jx_menu_layout_stretch(menu, font);
  else jx_menu_layout_aspect(menu, font);
  menu->state_callback = state;
  menu->action_callback = action;
  return 1;
}

int jx_menu_free_line(JX_MENU_LINE* line) {
  if (!line) return 0;
  for (int32_t i = 0; i < line->option_count && line->options; ++i) {
    JX_MENU_OPTION* o = line->options[i];
    if (!o) continue;
    // The rectangle lies inside the option's block, so it is withdrawn from the display module
    // before that memory goes.
    jx_dsp_rect_remove(&o->rect);
    jx_mem_free(o);
  }
  memset(line, 0, sizeof *line);
  jx_mem_free(line);
  return 1;
}

void jx_menu_free(JX_MENU* menu) {
  if (!menu) return;
  jx_mem_free(menu->name);
  // The lines are freed before the table that points to them, and null slots are passed over by
  // jx_menu_free_line.
  for (int32_t i = 0; i < menu->line_count && menu->lines; ++i) jx_menu_free_line(menu->lines[i]);
  jx_mem_free(menu->lines);
  jx_dsp_rect_remove(&menu->rect);
  memset(menu, 0, sizeof *menu);
}
