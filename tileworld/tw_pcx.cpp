// The engine's PCX loader: header checks, then row by row through the
// platform's shared row decoder.
#include "tileworld/tw_pcx.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/bit/jx_bit.h"
#include "tileworld/tw_engine.h"

namespace {

constexpr int32_t kHeader = 128;
constexpr int32_t kMaxSide = 32767;

int32_t le16(const uint8_t* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }

struct Cached {
  int32_t rows, width;
  std::vector<uint8_t> pixels;
};
bool g_cache_on = false;
std::unordered_map<std::string, Cached> g_cache;

// The path and the colour offset the pixels were decoded with, in one string
// kept for every lookup (a level asks for hundreds of pictures).
const std::string& cache_key(const char* path, uint8_t offset) {
  static std::string key;
  key.assign(path);
  key += '\0';
  key += char(offset);
  return key;
}

// The pixels kept for the path and offset, or null.
const Cached* kept(const char* path, uint8_t offset) {
  if (!g_cache_on) return nullptr;
  const auto it = g_cache.find(cache_key(path, offset));
  return it == g_cache.end() ? nullptr : &it->second;
}

// Ends the program on a failed load; 0 when the exit hook returns.
int fail(JX_FILE* f) {
  if (f) jx_io_fclose(f);
  tw_exit(1);
  return 0;
}

}  // namespace

void read_pcx_row(uint8_t* buffer, JX_FILE* file, int32_t count, uint8_t offset) {
  jx_bit_pcx_read_row(file, buffer, count, offset);
}

void tw_set_picture_cache(int on) {
  g_cache_on = on != 0;
  if (!g_cache_on) g_cache.clear();
}

const uint8_t* tw_cached_picture(const char* path, int32_t first_entry, int32_t target_color, int32_t* rows,
                                 int32_t* width) {
  const Cached* c = kept(path, uint8_t(target_color - first_entry));
  if (!c) return nullptr;
  const int32_t limit = tw_memory_limit();
  if (limit && c->rows * c->width > limit) return nullptr;
  *rows = c->rows;
  *width = c->width;
  return c->pixels.data();
}

int load_pcx_file(const char* path, int32_t /*palette_entries*/, int32_t first_entry, int32_t target_color,
                  Pcx_Picture* out) {
  *out = Pcx_Picture{};
  const uint8_t offset = uint8_t(target_color - first_entry);
  if (const Cached* c = kept(path, offset)) {
    uint8_t* pixels = static_cast<uint8_t*>(named_malloc(c->rows * c->width, "pcx data in load pcx file"));
    if (!pixels) {
      fatal_error("Not enough memory for loading the file : %s", path);
      return fail(nullptr);
    }
    memcpy(pixels, c->pixels.data(), c->pixels.size());
    *out = Pcx_Picture{c->rows, c->width, pixels};
    return 1;
  }
  JX_FILE* f = jx_io_fopen(path, "rb");
  if (!f) {
    fatal_error("Cant open the file : %s", path);
    return fail(nullptr);
  }
  uint8_t h[kHeader];
  const bool whole = jx_io_fread(h, 1, sizeof h, f) == sizeof h;
  const int32_t width = le16(h + 8) - le16(h + 4) + 1, rows = le16(h + 10) - le16(h + 6) + 1;
  const int32_t bytes_per_line = le16(h + 66);
  // One plane of 8 bits; a run gives at most 63 pixels for two bytes of the
  // file, so a header claiming more than its file could hold is not a picture.
  const long size = jx_io_size(f);
  const bool sane = whole && h[3] == 8 && h[65] == 1 && width >= 1 && width <= kMaxSide && rows >= 1 &&
                    rows <= kMaxSide && bytes_per_line >= width &&
                    int64_t(bytes_per_line) * rows <= (int64_t(size) - kHeader) / 2 * 63 + 63;
  if (!sane) {
    fatal_error("Not an 8-bit PCX picture of one plane : %s", path);
    return fail(f);
  }
  uint8_t* pixels = static_cast<uint8_t*>(named_malloc(rows * width, "pcx data in load pcx file"));
  if (!pixels) {
    fatal_error("Not enough memory for loading the file : %s", path);
    return fail(f);
  }
  uint8_t* line = static_cast<uint8_t*>(named_malloc(bytes_per_line, "buffer in cargar pcx"));
  if (!line) {
    fatal_error("Not enough memory for buffer_aux");
    checked_free(pixels);
    return fail(f);
  }
  for (int32_t y = 0; y < rows; y++) {
    read_pcx_row(line, f, bytes_per_line, offset);
    memcpy(pixels + int64_t(y) * width, line, size_t(width));
  }
  checked_free(line);
  jx_io_fclose(f);
  out->rows = rows;
  out->width = width;
  out->pixels = pixels;
  if (g_cache_on) g_cache[cache_key(path, offset)] = Cached{rows, width, std::vector<uint8_t>(pixels, pixels + int64_t(rows) * width)};
  return 1;
}
