// Fuzzes the languages file: counts, slot keys and language sections read
// through the INI layer, then the list is walked and freed.
#include <cstdint>
#include <cstdio>

#include "os/os_test.h"
#include "os/os_window.h"
#include "platform/dsp/jx_dsp_modes.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  os_msgbox_sink_enable(1);  // the missing-language box must not wait
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = fopen("JX_LANG_FUZZ.INI", "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  os_msgbox_sink_clear();
  JX_LANGUAGES* list = jx_dsp_language_list_load("JX_LANG_FUZZ.INI");
  if (!list) return 0;
  unsigned sum = 0;
  for (int32_t i = 0; i < list->count; ++i)
    if (const JX_LANGUAGE* l = list->slots[i])
      sum += unsigned(l->number) + (l->name ? unsigned(l->name[0]) : 0u) + (l->window ? unsigned(l->window[0]) : 0u);
  if (list->current < 0 || list->current >= (list->count ? list->count : 1)) __builtin_trap();
  jx_dsp_language_list_free(list);
  return int(sum & 0);
}
