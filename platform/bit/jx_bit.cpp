// The bitmap descriptor: allocation, release, loading by extension, red/blue swap.
#include "platform/bit/jx_bit.h"

#include <cstdio>
#include <cstring>

#include "platform/base/jx_base.h"
#include "platform/bit/jx_bit_local.h"
#include "platform/io/jx_io.h"
#include "platform/mem/jx_mem.h"
#include "platform/msgbox/jx_msgbox.h"
#include "platform/pal/jx_pal.h"
#include "platform/screen/jx_screen.h"

// Frees a bitmap's texture. While it is null, jx_bit_free only sets the texture handle to 0.
static JX_BIT_TEXTURE_FREE g_texture_free = nullptr;
void jx_bit_set_texture_free(JX_BIT_TEXTURE_FREE hook) { g_texture_free = hook; }

// Clears the descriptor without releasing what it held, so a bitmap in use must go through
// jx_bit_free first. After a refusal it is left all zero.
int jx_bit_alloc(PCX_BITMAP* b, const JX_RECT* r, uint8_t bpp) {
  if (!b || !r) return 0;
  memset(b, 0, sizeof *b);
  // Both sides must be positive: two negative sides would make a positive count.
  if (r->w <= 0 || r->h <= 0) return 0;
  if (bpp == 0) bpp = 8;
  size_t bytes_per_pixel = 1;
  switch (bpp) {
    case 8: break;
    case 15: case 16: bytes_per_pixel = 2; break;
    case 24: bytes_per_pixel = 3; break;
    case 32: bytes_per_pixel = 4; break;
    default: jx_dsp_message_box("Invalid options in parameter of jx_bit_alloc ()", nullptr, 0); break;
  }
  // Widened before multiplying, so the product is not formed in 32-bit int: 1024 x 768 at 24 bits
  // gives 2359296. The limit is checked before the size is narrowed to int32_t.
  const size_t bytes = size_t(r->w) * size_t(r->h) * bytes_per_pixel;
  if (bytes > JX_BIT_MAX_BYTES) return 0;
  b->pixels = static_cast<uint8_t*>(jx_mem_malloc(int32_t(bytes)));
  if (!b->pixels) return 0;
  if (jx_dsp_debug()) jx_mem_name(b->pixels, "JX_DSP bit_alloc bitmap buffer");
  memset(b->pixels, 0, bytes);
  b->x = r->x; b->y = r->y; b->width = r->w; b->height = r->h;
  b->line_width = r->w; b->line_count = r->h; b->bits_per_pixel = bpp;
  return 1;
}

// Each handle is cleared once released, so a second call finds nothing to free. The sizes stay as
// they were.
void jx_bit_free(PCX_BITMAP* b) {
  if (!b) return;
  if (b->palette) { jx_pal_free(b->palette); b->palette = nullptr; }
  if (b->pixels) { jx_mem_free(b->pixels); b->pixels = nullptr; }
  if (b->texture) { if (g_texture_free) g_texture_free(b->texture); b->texture = 0; }
}

// Chooses the reader from an upper-case copy of the path, while the reader gets the path as
// written. The extension may stand anywhere and the order decides: "a.pcx.tga" goes to the PCX
// reader.
int jx_bit_load(PCX_BITMAP* b, const char* path, uint32_t options) {
  if (!b || !path) return 0;
  char name[256];
  const size_t n = strlen(path);
  if (n >= sizeof name) return 0;  // the buffer holds 255 characters
  for (size_t i = 0; i <= n; ++i) {
    const char c = path[i];
    name[i] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
  }
  const uint32_t o = options & 0xFF;
  if (strstr(name, ".PCX") || strstr(name, ".PCC")) return jx_bit_load_pcx(b, path, o);
  // The fourth game's build has no PNG reader.
  if (!jx_profile_is_vk() && strstr(name, ".PNG")) return jx_bit_load_png(b, path, o);
  if (strstr(name, ".TGA")) return jx_bit_load_tga(b, path, o);
  return 0;
}

int jx_bit_load_fl(const char* file, int32_t line, PCX_BITMAP* b, const char* path, uint32_t options) {
  const int ok = jx_bit_load(b, path, options);
  // Only a successful load has pixels to name.
  if (ok) jx_mem_name_located(b->pixels, path, file, line);
  return ok;
}

void jx_bit_swap_rb(PCX_BITMAP* b) {
  if (!b || !b->pixels || (b->bits_per_pixel != 24 && b->bits_per_pixel != 32)) return;
  if (b->line_width <= 0 || b->line_count <= 0) return;
  const size_t step = b->bits_per_pixel / 8;
  // Counts whole stored lines, not the visible width. At 32 bits the fourth byte of a pixel is
  // left alone.
  const size_t count = size_t(b->line_width) * size_t(b->line_count);
  uint8_t* p = b->pixels;
  for (size_t i = 0; i < count; ++i, p += step) {
    const uint8_t t = p[0];
    p[0] = p[2];
    p[2] = t;
  }
}

// Returns a buffer the caller must free with jx_mem_free, or null with size 0.
uint8_t* jx_bit_read_file(const char* path, size_t* size) {
  *size = 0;
  JX_FILE* f = jx_io_fopen(path, "rb");
  if (!f) return nullptr;
  const long n = jx_io_size(f);
  uint8_t* data = nullptr;
  if (n >= 0 && size_t(n) <= JX_BIT_MAX_BYTES) {
    // An empty file still gets one byte, so null means failure only.
    data = static_cast<uint8_t*>(jx_mem_malloc(int32_t(n > 0 ? n : 1)));
    if (data && n > 0 && jx_io_fread(data, 1, size_t(n), f) != size_t(n)) {
      jx_mem_free(data);
      data = nullptr;
    }
  }
  jx_io_fclose(f);
  if (data) *size = size_t(n);
  return data;
}

// The first text is inserted as it stands, so percent signs in it are not interpreted. Long
// messages are cut to 511 characters.
void jx_bit_refuse(const char* fmt, const char* path) {
  char text[512];
  snprintf(text, sizeof text, "%s (File %s)", fmt, path ? path : "");
  jx_dsp_message_box(text, nullptr, 0);
}

uint8_t* jx_bit_alloc_pixels(size_t bytes, const char* path) {
  if (bytes == 0 || bytes > JX_BIT_MAX_BYTES) return nullptr;
  uint8_t* p = static_cast<uint8_t*>(jx_mem_malloc(int32_t(bytes)));
  if (p && jx_dsp_debug() && path) jx_mem_name(p, path);
  return p;
}

// The file's bytes are freed after decoding, whatever the result, so a decoder must copy what it
// keeps.
int jx_bit_load_with(JX_BIT_DECODER decode, PCX_BITMAP* b, const char* path, uint32_t options) {
  if (!b) return 0;
  memset(b, 0, sizeof *b);
  size_t size = 0;
  uint8_t* data = jx_bit_read_file(path, &size);
  if (!data) return 0;
  const int ok = decode(b, data, size, options, path);
  jx_mem_free(data);
  return ok;
}
