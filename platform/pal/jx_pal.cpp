// Placeholder until the palette module lands: allocation and release only.
#include "platform/pal/jx_pal.h"

#include <cstring>

#include "platform/mem/jx_mem.h"

JX_PALETTE* jx_pal_load(const char*) { return nullptr; }
JX_PALETTE* jx_pal_load_fl(const char*, int32_t, const char* p) { return jx_pal_load(p); }
JX_PALETTE* jx_pal_alloc(const JX_PALETTE* c) {
  JX_PALETTE* p = static_cast<JX_PALETTE*>(jx_mem_malloc(sizeof(JX_PALETTE)));
  if (!p) return nullptr;
  if (c) *p = *c; else memset(p, 0, sizeof *p);
  p->count = 1;
  return p;
}
void jx_pal_free(JX_PALETTE* p) { if (p && (p->count <= 0 || --p->count == 0)) jx_mem_free(p); }
void jx_pal_set(const JX_PALETTE*) {}
void jx_pal_set_entry(int, uint8_t, uint8_t, uint8_t) {}
int jx_pal_fade_to_color(JX_PALETTE*, uint8_t, uint8_t, const uint8_t*, uint8_t) { return 0; }
int jx_pal_fade_to_palette(JX_PALETTE*, uint8_t, uint8_t, const JX_PALETTE*, uint8_t) { return 0; }
