// Palettes: loading, reference counting, the screen palette and fades.
#include "platform/pal/jx_pal.h"

#include <cstdio>
#include <cstring>

#include "platform/error/jx_error.h"
#include "platform/io/jx_io.h"
#include "platform/mem/jx_mem.h"
#include "platform/screen/jx_screen.h"

namespace {
// While these are null, palette changes go to the colour tables instead, even at a depth of 8.
JX_PAL_SCREEN_PALETTE g_screen_palette = nullptr;
JX_PAL_SCREEN_ENTRY g_screen_entry = nullptr;

// One step of one component toward its target.
uint8_t step_toward(uint8_t v, uint8_t target, uint8_t step) {
  // The sums are computed as int, so they cannot wrap: 250 toward 255 by 10 compares 260 and lands
  // on 255. Downward, 10 toward 0 by 4 gives 6, 2, 0.
  if (v > target) return target + step >= v ? target : uint8_t(v - step);
  if (v < target) return v + step >= target ? target : uint8_t(v + step);
  return v;
}

// Shared by both fades; `target(i)` is entry i's target colour.
template <typename Target>
int fade(JX_PALETTE* p, unsigned first, unsigned count, uint8_t step, Target target) {
  unsigned end = first + count;
  if (end > 256) end = 256;  // the range stays inside the palette
  int changed = 0;
  for (unsigned i = first; i < end; ++i) {
    uint8_t* c = p->colors[i];
    const uint8_t* t = target(i);
    // Entries already at their target are not counted, so a result of 0 means the fade is done.
    // With a step of 0, differing entries are counted but never move.
    if (c[0] == t[0] && c[1] == t[1] && c[2] == t[2]) continue;
    for (int k = 0; k < 3; ++k) c[k] = step_toward(c[k], t[k], step);
    ++changed;
  }
  return changed;
}
}  // namespace

void jx_pal_set_screen_hook(JX_PAL_SCREEN_PALETTE palette, JX_PAL_SCREEN_ENTRY entry) {
  g_screen_palette = palette;
  g_screen_entry = entry;
}

JX_PALETTE* jx_pal_load(const char* path) {
  JX_FILE* f = jx_io_fopen(path, "rb");
  if (!f) return nullptr;
  // Fewer than 768 bytes cannot hold a palette: refuse rather than read before the file.
  const long size = jx_io_size(f);
  // The palette is the last 768 bytes of the file: with 1000 bytes, reading starts at offset 232.
  if (size < 768 || jx_io_fseek(f, -768, 2) != 0) {
    jx_io_fclose(f);
    return nullptr;
  }
  JX_PALETTE* p = static_cast<JX_PALETTE*>(jx_mem_malloc(sizeof(JX_PALETTE)));
  if (!p) {
    jx_io_fclose(f);
    return nullptr;
  }
  if (jx_dsp_debug()) {
    jx_error_set_detail("(jx_pal_load (%s)", path);
    jx_mem_name(p, jx_error_detail());
  }
  memset(p, 0, sizeof *p);
  const size_t got = jx_io_fread(p->colors, 1, 768, f);
  jx_io_fclose(f);
  if (got != 768) {
    jx_mem_free(p);
    return nullptr;
  }
  p->count = 1;
  return p;
}

JX_PALETTE* jx_pal_load_fl(const char* file, int32_t line, const char* path) {
  JX_PALETTE* p = jx_pal_load(path);
  if (p) jx_mem_name_located(p, path, file, line);
  return p;
}

JX_PALETTE* jx_pal_alloc(const JX_PALETTE* copy) {
  JX_PALETTE* p = static_cast<JX_PALETTE*>(jx_mem_malloc(sizeof(JX_PALETTE)));
  if (!p) return nullptr;
  if (copy) *p = *copy;
  else memset(p, 0, sizeof *p);
  // Set after the copy, which also brings the source's count; the new block starts with one
  // reference of its own.
  p->count = 1;
  if (jx_dsp_debug()) jx_mem_name(p, "JX_DSP pal_alloc mypalette buffer");
  return p;
}

void jx_pal_free(JX_PALETTE* p) {
  if (!p) return;
  // A count of 3 drops to 2 and the block stays; a count of 1, or one already at 0, frees it.
  if (p->count > 0 && --p->count > 0) return;
  jx_mem_free(p);
}

void jx_pal_set(const JX_PALETTE* p) {
  if (!p) return;
  JX_PALETTE* screen = jx_dsp_screen_palette();
  // Only colours are copied, so the screen palette keeps its own count. Passing the screen palette
  // itself skips the copy but still publishes its colours, which suits edits made in place.
  if (screen != p) memcpy(screen->colors, p->colors, sizeof screen->colors);
  if (jx_dsp_virtual_depth() == 8 && g_screen_palette) g_screen_palette(screen);
  else jx_dsp_colors_rebuild();
  jx_dsp_set_palette_set_flag(1);
}

void jx_pal_set_entry(int index, uint8_t r, uint8_t g, uint8_t b) {
  if (index < 0 || index > 255) return;
  uint8_t* c = jx_dsp_screen_palette()->colors[index];
  c[0] = r;
  c[1] = g;
  c[2] = b;
  if (jx_dsp_virtual_depth() == 8 && g_screen_entry) {
    g_screen_entry(index, r, g, b);
  } else {
    // Red is the high byte: 255, 128, 0 packs to 0xFF8000. Updating this one index in the three
    // tables avoids a full rebuild.
    const uint32_t rgb = uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    jx_dsp_colors24()[index] = rgb;
    jx_dsp_colors32()[index] = rgb;
    jx_dsp_colors16()[index] = jx_dsp_rgb_to_pixel16(r, g, b);
  }
}

// Changes p alone; the hook and colour tables see nothing until jx_pal_set. As count is at most
// 255, a call starting at 0 reaches entry 254 at the furthest.
int jx_pal_fade_to_color(JX_PALETTE* p, uint8_t first, uint8_t count, const uint8_t rgb[3], uint8_t step) {
  if (!p || !rgb) return 0;
  return fade(p, first, count, step, [rgb](unsigned) { return rgb; });
}

int jx_pal_fade_to_palette(JX_PALETTE* p, uint8_t first, uint8_t count, const JX_PALETTE* target, uint8_t step) {
  if (!p || !target) return 0;
  return fade(p, first, count, step, [target](unsigned i) { return target->colors[i]; });
}
