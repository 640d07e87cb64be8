// Placeholder until the readers land: allocation and release only.
#include "platform/bit/jx_bit.h"

#include <cstring>

#include "platform/mem/jx_mem.h"
#include "platform/pal/jx_pal.h"

static JX_BIT_TEXTURE_FREE g_texture_free = nullptr;
void jx_bit_set_texture_free(JX_BIT_TEXTURE_FREE hook) { g_texture_free = hook; }

int jx_bit_alloc(PCX_BITMAP* b, const JX_RECT* r, uint8_t bpp) {
  if (!b || !r) return 0;
  memset(b, 0, sizeof *b);
  int32_t n = int32_t(r->w) * r->h;
  if (n <= 0) return 0;
  if (bpp == 0) bpp = 8;
  int bytes = bpp == 15 || bpp == 16 ? 2 : bpp == 24 ? 3 : bpp == 32 ? 4 : 1;
  b->pixels = static_cast<uint8_t*>(jx_mem_malloc(n * bytes));
  if (!b->pixels) return 0;
  memset(b->pixels, 0, size_t(n) * bytes);
  b->x = r->x; b->y = r->y; b->width = r->w; b->height = r->h;
  b->line_width = r->w; b->line_count = r->h; b->bits_per_pixel = bpp;
  return 1;
}

void jx_bit_free(PCX_BITMAP* b) {
  if (!b) return;
  if (b->palette) { jx_pal_free(b->palette); b->palette = nullptr; }
  if (b->pixels) { jx_mem_free(b->pixels); b->pixels = nullptr; }
  if (b->texture) { if (g_texture_free) g_texture_free(b->texture); b->texture = 0; }
}

int jx_bit_load(PCX_BITMAP*, const char*, uint32_t) { return 0; }
int jx_bit_load_fl(const char*, int32_t, PCX_BITMAP* b, const char* p, uint32_t o) { return jx_bit_load(b, p, o); }
void jx_bit_swap_rb(PCX_BITMAP*) {}
