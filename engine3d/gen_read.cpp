// The bounded reader of the engine's binary loaders.
#include "engine3d/gen_read.h"

#include <cstring>

#include "engine3d/gen_mem.h"
#include "platform/io/jx_io.h"

// Loads a file whole and hands out its contents from a moving position. The typed reads go through
// gen_read_bytes, which leaves the bounds check and the advance to gen_read_skip. Once a skip
// fails, later reads give zeros until the reader is closed or opened again.
int gen_reader_open(gen_reader* r, const char* path) {
  *r = gen_reader{};
  JX_FILE* f = path ? jx_io_fopen(path, "rb") : nullptr;
  if (!f) return 0;
  const long size = jx_io_size(f);
  bool ok = size >= 0 && size <= INT32_MAX;
  if (ok && size > 0) {
    r->data = static_cast<uint8_t*>(GEN_MALLOC(int32_t(size), "file bytes"));
    ok = r->data && jx_io_fread(r->data, 1, size_t(size), f) == size_t(size);
  }
  jx_io_fclose(f);
  if (!ok) {
    // Also releases the block when the read came up short.
    gen_reader_close(r);
    return 0;
  }
  r->size = int32_t(size);
  return 1;
}

void gen_reader_close(gen_reader* r) {
  if (r->data) GEN_FREE(r->data);
  *r = gen_reader{};
}

int32_t gen_read_left(const gen_reader* r) { return r->size - r->pos; }

bool gen_read_fits(const gen_reader* r, int64_t count, int64_t size) {
  if (r->error || count < 0 || size < 0) return false;
  // Dividing avoids an overflow in count * size: with 10 bytes left and size 4 the limit is 2, so
  // a count of 3 is refused.
  return size == 0 || count <= int64_t(gen_read_left(r)) / size;
}

bool gen_read_skip(gen_reader* r, int32_t n) {
  if (r->error || n < 0 || n > gen_read_left(r)) {
    r->error = true;
    // Moving to the end makes gen_read_left return 0 after an error.
    r->pos = r->size;
    return false;
  }
  r->pos += n;
  return true;
}

bool gen_read_bytes(gen_reader* r, void* out, int32_t n) {
  const int32_t at = r->pos;
  if (!gen_read_skip(r, n)) {
    if (n > 0) memset(out, 0, size_t(n));
    return false;
  }
  if (n > 0) memcpy(out, r->data + at, size_t(n));
  return true;
}

uint8_t gen_read_u8(gen_reader* r) {
  uint8_t b = 0;
  gen_read_bytes(r, &b, 1);
  return b;
}

uint16_t gen_read_u16(gen_reader* r) {
  uint8_t b[2];
  gen_read_bytes(r, b, 2);
  return uint16_t(b[0] | b[1] << 8);
}

int16_t gen_read_i16(gen_reader* r) { return int16_t(gen_read_u16(r)); }

int32_t gen_read_i32(gen_reader* r) {
  uint8_t b[4];
  gen_read_bytes(r, b, 4);
  return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

float gen_read_f32(gen_reader* r) {
  const uint32_t bits = uint32_t(gen_read_i32(r));
  float f;
  memcpy(&f, &bits, 4);
  return f;
}
