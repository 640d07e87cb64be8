// The language list: read from the languages file, chosen and saved.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dsp/jx_dsp_local.h"
#include "platform/dsp/jx_dsp_modes.h"
#include "platform/io/jx_io.h"
#include "platform/mem/jx_mem.h"
#include "platform/msgbox/jx_msgbox.h"
#include "platform/str/jx_str.h"

namespace {

// Reads an optional key quietly; 1 when it is there (its text in out).
int read_optional(const char* section, const char* key, char* out, int size, const char* file) {
  jx_io_ini_set_mode(nullptr, JX_INI_QUIET_ON);
  jx_io_ini_read_string(section, key, out, size, file);
  // The reader's failure state decides, not the text, so callers use the buffer only after a 1.
  const int found = !jx_io_ini_read_failed(1);
  jx_io_ini_set_mode(nullptr, JX_INI_QUIET_FLIP);
  return found;
}

// The copy belongs to the caller, who frees it with jx_mem_free; null means the allocation failed.
char* copy_text(const char* text) {
  const size_t n = strlen(text);
  char* s = static_cast<char*>(jx_mem_malloc(int32_t(n + 1)));
  if (s) memcpy(s, text, n + 1);
  return s;
}

// Accepts a half-filled record: texts still null are skipped.
void free_language(JX_LANGUAGE* l) {
  if (!l) return;
  for (char* t : {l->name, l->abbreviation, l->fullscreen, l->window})
    if (t) jx_mem_free(t);
  jx_mem_free(l);
}

JX_LANGUAGE* read_language(const char* section, const char* file) {
  // The zeroed record matters: the failure path below frees whatever texts were set and must find
  // null in the others. A missing Abbreviation also stays null.
  auto* l = static_cast<JX_LANGUAGE*>(jx_mem_calloc(1, int32_t(sizeof(JX_LANGUAGE))));
  if (!l) return nullptr;
  char buf[256];
  // A missing Name, Fullscreen or Window reads as an empty text: the menu
  // builds use them without a test.
  bool ok = true;
  struct {
    const char* key;
    char** field;
    bool empty_default;
  } texts[] = {{"Name", &l->name, true}, {"Abbreviation", &l->abbreviation, false},
               {"Fullscreen", &l->fullscreen, true}, {"Window", &l->window, true}};
  for (auto& t : texts) {
    // A failed copy is noted in ok and the loop goes on, so the clean-up happens in one place
    // after it.
    if (read_optional(section, t.key, buf, sizeof buf, file))
      *t.field = copy_text(buf), ok &= *t.field != nullptr;
    else if (t.empty_default)
      *t.field = copy_text(""), ok &= *t.field != nullptr;
  }
  if (!ok) {
    free_language(l);
    return nullptr;
  }
  l->number = read_optional(section, "Number", buf, sizeof buf, file) ? jx_str_to_int(buf) : 0;
  l->characters = read_optional(section, "Characters", buf, sizeof buf, file) ? jx_str_to_int(buf) : 1;
  return l;
}

}  // namespace

// Builds a list the caller releases with jx_dsp_language_list_free. Null means no file, no count
// key or no memory for the list; one language that fails to load just leaves its slot null.
JX_LANGUAGES* jx_dsp_language_list_load(const char* file) {
  // There is no negation here: a nonzero answer from jx_io_exists counts as absent.
  if (!file || !jx_io_exists(file, JX_IO_EXISTS_ARCHIVE | JX_IO_EXISTS_DISK)) return nullptr;
  char buf[256];
  // The second key is tried when the first is missing, and buf then holds the text of whichever
  // was found.
  if (!read_optional("Languages", "NumLanguages", buf, sizeof buf, file) &&
      !read_optional("Languages", "NbLanguages", buf, sizeof buf, file))
    return nullptr;
  // The slot count comes from the file: at most 99 slots (two-digit keys).
  long count = strtol(buf, nullptr, 10);
  // Text that is not a number parses as 0, and -3 also becomes 0; the list then has no slots and
  // the loops below do nothing.
  if (count < 0) count = 0;
  if (count > JX_LANG_MAX_SLOTS) count = JX_LANG_MAX_SLOTS;
  auto* list = static_cast<JX_LANGUAGES*>(jx_mem_calloc(1, int32_t(sizeof(JX_LANGUAGES))));
  if (!list) return nullptr;
  list->count = int32_t(count);
  if (count > 0) {
    list->slots = static_cast<JX_LANGUAGE**>(jx_mem_calloc(int32_t(count), int32_t(sizeof(JX_LANGUAGE*))));
    if (!list->slots) {
      jx_mem_free(list);
      return nullptr;
    }
  }
  list->multi = read_optional("Languages", "MultiLanguages", buf, sizeof buf, file) ? jx_str_to_int(buf) : 0;
  // Slot i belongs to key i + 1, so slot 0 reads Included_01 and Language_01. Languages left out
  // keep a null slot, which holds the later positions in step with the file.
  for (int32_t i = 0; i < list->count; ++i) {
    char key[32];
    snprintf(key, sizeof key, "Included_%02d", int(i + 1));
    if (!read_optional("Languages", key, buf, sizeof buf, file) || jx_str_to_int(buf) == 0) continue;
    snprintf(key, sizeof key, "Language_%02d", int(i + 1));
    char section[256];
    if (read_optional("Languages", key, section, sizeof section, file)) {
      list->slots[i] = read_language(section, file);
    } else {
      char text[512];
      snprintf(text, sizeof text, "Sorry, I can't find language %s in %s", key, file);
      jx_dsp_message_box(text, nullptr, OS_MB_OK);
    }
  }
  list->current = 0;
  if (read_optional("Languages", "Default", buf, sizeof buf, file)) {
    const long d = strtol(buf, nullptr, 10);
    // Default counts from 1: "3" selects slot 2. If it names an empty or absent slot, the first
    // filled one is taken.
    if (d >= 1 && d <= list->count && list->slots[d - 1]) {
      list->current = int32_t(d - 1);
    } else {
      for (int32_t i = 0; i < list->count; ++i)
        if (list->slots[i]) {
          list->current = i;
          break;
        }
    }
  }
  const char* ini = jx_io_get_ini_path();
  // The saved choice is applied last so that it wins over Default; a number not in the list leaves
  // the default standing.
  if (list->multi && ini && read_optional("Application", "Language", buf, sizeof buf, ini))
    jx_dsp_language_select(list, jx_str_to_int(buf));
  return list;
}

// Looks for the language number, not the slot, and takes the first match. On 0 the current
// language is unchanged.
int jx_dsp_language_select(JX_LANGUAGES* list, int32_t number) {
  if (!list) return 0;
  for (int32_t i = 0; i < list->count; ++i)
    if (list->slots[i] && list->slots[i]->number == number) {
      list->current = i;
      return 1;
    }
  return 0;
}

// Saves the number and not the slot, so the choice still fits after the languages file is
// reordered; jx_dsp_language_select turns it back into a slot.
void jx_dsp_language_save(JX_LANGUAGES* list) {
  if (!list || !list->multi || list->current < 0 || list->current >= list->count) return;
  const JX_LANGUAGE* l = list->slots[list->current];
  const char* ini = jx_io_get_ini_path();
  if (l && ini) jx_io_ini_write_int("Application", "Language", l->number, ini);
}

int jx_dsp_language_list_free(JX_LANGUAGES* list) {
  if (!list) return 0;
  for (int32_t i = 0; i < list->count; ++i) free_language(list->slots[i]);
  if (list->slots) jx_mem_free(list->slots);
  // The configuration may hold this same list, so its pointer is cleared before the memory goes.
  if (g_dsp.config && g_dsp.config->languages == list) g_dsp.config->languages = nullptr;
  jx_mem_free(list);
  return 1;
}
