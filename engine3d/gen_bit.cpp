// Engine bitmaps: readers, conversions and writers.
#include "engine3d/gen_bit.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine3d/gen_info.h"
#include "engine3d/gen_mem.h"
#include "os/os_file.h"
#include "platform/base/jx_base.h"
#include "platform/bit/jx_bit.h"

namespace {

// Passed with a line number to the gen_mem calls here, so each block is labelled with the place
// that asked for it.
const char kFile[] = "gen_bit.c";

// Sizes come in as 64 bits because gen_mem_malloc takes 32: a 32768 x 32768 picture at 4 bytes a
// pixel is 2^32 bytes, which would be cut to 0. Such a size gives null instead, which callers
// handle like a lack of memory.
uint8_t* alloc(int64_t bytes, int32_t line, const char* name) {
  if (bytes < 0 || bytes > INT32_MAX) return nullptr;
  return static_cast<uint8_t*>(gen_mem_malloc(kFile, line, int32_t(bytes), name));
}

// Signed, so a PCX bound of 40000 reads as -25536 and then fails the header check against a
// minimum of 0.
int16_t le16(const uint8_t* p) { return int16_t(p[0] | (p[1] << 8)); }
uint16_t le16u(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// The bytes are widened to unsigned before the shifts; a top byte of 128 or more shifted by 24 as
// an int would not fit.
int32_t le32(const uint8_t* p) { return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24); }
// Keeps the low 16 bits and drops the rest, which put32 relies on when it passes the whole value
// for its first half.
void put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}

int bytes_per_pixel(int32_t depth) { return depth / 8; }

// A finished picture as gen_bit_load_file returned it. The pixels are a copy of their own, so an
// entry outlives the bitmap it was made from.
struct Cached {
  gen_bitmap shape;  // data unused
  std::vector<uint8_t> pixels;
};
bool g_cache_on = false;
// The transparent index is part of the key because the same 8-bit file gives different alpha bytes
// for another index.
std::map<std::pair<std::string, int16_t>, Cached> g_cache;

}  // namespace

// Switching off also drops the stored pictures. Bitmaps already handed out stay valid, since each
// hit gets its own copy.
void gen_bit_set_picture_cache(int on) {
  g_cache_on = on != 0;
  if (!g_cache_on) g_cache.clear();
}

// Works on the caller's buffer, which must be writable: the path is upper-cased in place, and the
// comparisons below count on that. Only a dot followed by exactly three characters is an
// extension, and PNG counts as unknown under the VK profile.
int gen_bit_get_file_type(char* path) {
  gen_string_upper(path);
  size_t n = strlen(path);
  if (n < 4 || path[n - 4] != '.') return GEN_BIT_UNKNOWN;
  const char* ext = path + n - 3;
  if (strcmp(ext, "BMP") == 0) return GEN_BIT_BMP;
  if (strcmp(ext, "PCX") == 0) return GEN_BIT_PCX;
  if (strcmp(ext, "PNG") == 0 && !jx_profile_is_vk()) return GEN_BIT_PNG;
  return GEN_BIT_UNKNOWN;
}

// Turns a PCX, BMP or PNG file into a 32-bit bitmap owned by the caller, to be released with
// gen_bit_free. The old contents are overwritten without being freed. `transparent` is a palette
// index that matters only for 8-bit pictures; -1 matches no pixel. After a failed read, data stays
// null.
void gen_bit_load_file(gen_bitmap* bitmap, char* path, int16_t transparent) {
  *bitmap = gen_bitmap{};
  // Three planes of 256: reds, then greens, then blues. Zeroed, so a palette that cannot be read
  // gives black instead of random colours.
  uint8_t palette[768] = {};
  // Must come before the cache lookup, since it changes the path that serves as the key.
  const int type = gen_bit_get_file_type(path);
  if (g_cache_on) {
    const auto it = g_cache.find({path, transparent});
    if (it != g_cache.end()) {
      const Cached& c = it->second;
      // If there is no memory for the copy, control falls through and the file is read in the
      // usual way.
      uint8_t* data = alloc(int64_t(c.pixels.size()), __LINE__, "memory for a bitmap");
      if (data) {
        memcpy(data, c.pixels.data(), c.pixels.size());
        *bitmap = c.shape;
        bitmap->data = data;
        return;
      }
    }
  }
  // Remembered so that a load which reported errors is not stored below; the next call then reads
  // the file again.
  const uint32_t errors = gen_error_count();
  switch (type) {
    case GEN_BIT_PCX:
      gen_bit_pcx_load(bitmap, path);
      // The loader has already reported its failure, so there is nothing to convert or store.
      if (!bitmap->data || bitmap->depth != 8) return;
      gen_bit_pcx_load_palette(palette, path);
      gen_bit_8_to_32(bitmap, palette, transparent);
      break;
    case GEN_BIT_BMP:
      gen_bit_bmp_load(bitmap, path);
      if (bitmap->data && bitmap->depth == 24) gen_bit_24_to_32(bitmap);
      break;
    case GEN_BIT_PNG:
      gen_bit_png_load(bitmap, path);
      if (!bitmap->data) return;
      if (bitmap->depth == 8) {
        // Opens and decodes the file a second time, as gen_bit_png_load keeps only the pixels.
        gen_bit_png_load_palette(palette, path);
        gen_bit_8_to_32(bitmap, palette, transparent);
      } else if (bitmap->depth == 24) {
        gen_bit_24_to_32(bitmap);
      }
      break;
    default:
      gen_fatal_error("gen_bit_load_file: unsuported file type for %s", path);
  }
  if (g_cache_on && bitmap->data && gen_error_count() == errors) {
    // Computed from the final depth, after the conversion: 64 x 64 at 32 bits is 16384 bytes.
    const int64_t bytes = int64_t(bitmap->width) * bitmap->height * bytes_per_pixel(bitmap->depth);
    Cached c{*bitmap, std::vector<uint8_t>(bitmap->data, bitmap->data + bytes)};
    // The pointer belongs to the caller, who may free it while the entry lives on.
    c.shape.data = nullptr;
    g_cache[{path, transparent}] = std::move(c);
  }
}

// ---- PCX ----

void gen_bit_pcx_decode_line(uint8_t* buffer, JX_FILE* file, int32_t count) {
  jx_bit_pcx_read_row(file, buffer, count, 0);
}

// Reads the palette indices only; the colours come from gen_bit_pcx_load_palette. The bitmap is
// written to only once the header has passed and both buffers exist, so a failure leaves it as it
// was.
void gen_bit_pcx_load(gen_bitmap* bitmap, const char* path) {
  JX_FILE* f = jx_io_fopen(path, "rb");
  if (!f) {
    gen_fatal_error("cant open the pcx file %s", path);
    gen_exit(1);
    return;
  }
  // Zeroed because the fields are taken from it before `ok` is tested, even after a short read.
  uint8_t h[128] = {};
  long size = jx_io_size(f);
  // The smallest file accepted holds the 128-byte header and the 768-byte palette, 896 bytes in
  // all.
  bool ok = jx_io_fread(h, 1, sizeof h, f) == sizeof h && size >= 128 + 768;
  int32_t xmin = le16(h + 4), ymin = le16(h + 6), xmax = le16(h + 8), ymax = le16(h + 10);
  int32_t bpl = le16(h + 66);
  // The bounds are inclusive: columns 0 to 319 make a width of 320.
  int64_t width = int64_t(xmax) - xmin + 1, height = int64_t(ymax) - ymin + 1;
  // Runs give at most 63 bytes for 2 in the file.
  ok = ok && xmax >= xmin && ymax >= ymin && bpl >= width && int64_t(bpl) * height <= int64_t(size - 128) * 32;
  if (!ok) {
    gen_fatal_error("gen_bit_pcx_load: wrong header in the pcx file %s", path);
    jx_io_fclose(f);
    return;
  }
  uint8_t* data = alloc(width * height, __LINE__, "memory for a bitmap");
  if (!data) {
    gen_fatal_error("not enough memory for loading the file %s", path);
    jx_io_fclose(f);
    gen_exit(1);
    return;
  }
  // A stored row can be longer than the picture is wide, so it is unpacked here and not straight
  // into the pixels.
  uint8_t* line = alloc(bpl, __LINE__, "buffer aux");
  if (!line) {
    gen_fatal_error("Not enough memory for buffer_aux");
    gen_mem_free(kFile, __LINE__, data);
    jx_io_fclose(f);
    gen_exit(1);
    return;
  }
  bitmap->width = int32_t(width);
  bitmap->height = int32_t(height);
  bitmap->depth = 8;
  bitmap->data = data;
  for (int64_t y = 0; y < height; y++) {
    gen_bit_pcx_decode_line(line, f, bpl);
    // Only the visible part is kept: with 320 bytes a line and a width of 319, the last byte is
    // padding and is dropped.
    memcpy(data + y * width, line, size_t(width));
  }
  gen_mem_free(kFile, __LINE__, line);
  jx_io_fclose(f);
}

// Takes the last 768 bytes of the file and splits the RGB triples into the three planes the
// converters expect. On failure the palette is left untouched.
void gen_bit_pcx_load_palette(uint8_t* palette, const char* path) {
  JX_FILE* f = jx_io_fopen(path, "rb");
  if (!f) {
    gen_fatal_error("cant open the pcx file %s", path);
    gen_exit(1);
    return;
  }
  uint8_t rgb[768];
  if (jx_io_size(f) < 768 || jx_io_fseek(f, -768, 2) != 0 || jx_io_fread(rgb, 1, sizeof rgb, f) != sizeof rgb) {
    gen_fatal_error("gen_bit_pcx_load_palette: the pcx file %s is too short for a palette", path);
    jx_io_fclose(f);
    return;
  }
  for (int i = 0; i < 256; i++) {
    // Entry 1, for example, is read from bytes 3, 4 and 5 and lands at 1, 257 and 513.
    palette[i] = rgb[3 * i];
    palette[256 + i] = rgb[3 * i + 1];
    palette[512 + i] = rgb[3 * i + 2];
  }
  jx_io_fclose(f);
}

// ---- BMP ----

void gen_bit_bmp_load(gen_bitmap* bitmap, const char* path) {
  JX_FILE* f = jx_io_fopen(path, "rb");
  if (!f) {
    gen_fatal_error("gen_bit_bmp_load: cant open the file %s", path);
    return;
  }
  uint8_t fh[14] = {}, ih[40] = {};
  long size = jx_io_size(f);
  // The letters "BM" read as a little-endian number.
  if (jx_io_fread(fh, 1, sizeof fh, f) != sizeof fh || le16u(fh) != 0x4D42) {
    gen_fatal_error("gen_bit_bmp_load: not a bmp file -> %s", path);
    jx_io_fclose(f);
    return;
  }
  if (jx_io_fread(ih, 1, sizeof ih, f) != sizeof ih) {
    gen_fatal_error("gen_bit_bmp_load: wrong header in the bmp file %s", path);
    jx_io_fclose(f);
    return;
  }
  int32_t width = le32(ih + 4), height = le32(ih + 8);
  // A negative height, which the format uses for rows stored top first, is refused here; the row
  // loop below assumes bottom first.
  if (width < 1 || height < 1) {
    gen_fatal_error("gen_bit_bmp_load: wrong width (%i) or height (%i) in the bmp file %s", width, height, path);
    jx_io_fclose(f);
    return;
  }
  if (le16u(ih + 14) != 24 || le32(ih + 16) != 0) {
    gen_fatal_error("gen_bit_bmp_load: only uncompressed 24 bits bmp files are allowed -> %s", path);
    jx_io_fclose(f);
    return;
  }
  if (le32(fh + 10) != 54) gen_fatal_error("gen_bit_bmp_load: bmp file should be RGB hi color -> %s", path);
  // Rows of 3 x width bytes padded to 4; compared by division, since rows x
  // height can pass the range of 64 bits.
  const int64_t row = (int64_t(width) * 3 + 3) & ~int64_t(3);
  // What is left after the two headers of 14 and 40 bytes. A 5 x 2 picture has rows of 15 bytes
  // padded to 16, so it needs 32 here.
  const int64_t room = int64_t(size) - 54;
  if (room < 0 || row > room / height) {
    gen_fatal_error("gen_bit_bmp_load: the bmp file %s is shorter than its pixels", path);
    jx_io_fclose(f);
    return;
  }
  bitmap->width = width;
  bitmap->height = height;
  uint8_t* data = alloc(int64_t(width) * height * 3, __LINE__, "memory for a bmp");
  if (!data) {
    gen_fatal_error("gen_bit_bmp_load:not enough memory for loading the file %s", path);
    jx_io_fclose(f);
    return;
  }
  jx_io_fseek(f, 54, 0);
  size_t pixels = size_t(width) * 3;
  uint8_t pad[4];
  for (int32_t y = 0; y < height; y++) {
    // Bottom row first in the file.
    uint8_t* dst = data + size_t(height - 1 - y) * pixels;
    // A row that cannot be read in full turns black, and the load goes on.
    if (jx_io_fread(dst, 1, pixels, f) != pixels) memset(dst, 0, pixels);
    // Skips the 0 to 3 padding bytes so that the next read starts on a row.
    jx_io_fread(pad, 1, size_t(row) - pixels, f);
    for (size_t i = 0; i < pixels; i += 3) {
      // The file stores blue first; swapping the outer two bytes gives the RGB order used by the
      // other loaders.
      uint8_t t = dst[i];
      dst[i] = dst[i + 2];
      dst[i + 2] = t;
    }
  }
  jx_io_fclose(f);
  bitmap->data = data;
  bitmap->depth = 24;
  bitmap->alpha = 0;
}

// ---- PNG through the platform's loader ----

static bool png_read(PCX_BITMAP* pcx, const char* path) {
  *pcx = PCX_BITMAP{};
  // Success needs pixels as well as a good return value. The callers free the bitmap on failure
  // too, which is why it is cleared first.
  return jx_bit_load(pcx, path, JX_BIT_LOAD_PALETTE) != 0 && pcx->pixels;
}

// Keeps the file's depth of 8 or 24 bits and copies the pixels into engine memory, so that
// gen_bit_free can release them like those of other bitmaps.
void gen_bit_png_load(gen_bitmap* bitmap, const char* path) {
  PCX_BITMAP pcx;
  if (!png_read(&pcx, path)) {
    gen_fatal_error("gen_bit_png_load: error while loading %s (maybe not found)", path);
    jx_bit_free(&pcx);
    return;
  }
  bitmap->width = pcx.line_width;
  bitmap->height = pcx.line_count;
  int depth = pcx.bits_per_pixel;
  if (depth != 8 && depth != 24) {
    gen_fatal_error("gen_bit_png_load: only 8 or 24 bits format allowed for png -> file:%s format:%i", path, depth);
    jx_bit_free(&pcx);
    return;
  }
  bitmap->depth = depth;
  int64_t bytes = int64_t(bitmap->width) * bitmap->height * (depth / 8);
  // An empty picture skips the allocation and ends in the same error as a lack of memory.
  uint8_t* data = bitmap->width > 0 && bitmap->height > 0 ? alloc(bytes, __LINE__, "memory for a png") : nullptr;
  if (!data) {
    gen_fatal_error("gen_bit_png_load: not enough memory for loading the file %s", path);
    jx_bit_free(&pcx);
    return;
  }
  // Taken as one block, which relies on the rows lying next to each other with no padding.
  memcpy(data, pcx.pixels, size_t(bytes));
  bitmap->data = data;
  bitmap->alpha = 0;
  jx_bit_free(&pcx);
}

void gen_bit_png_load_palette(uint8_t* palette, const char* path) {
  PCX_BITMAP pcx;
  if (!png_read(&pcx, path)) {
    gen_fatal_error("gen_bit_png_load_palette: error while loading %s (maybe not found)", path);
    jx_bit_free(&pcx);
    return;
  }
  if (pcx.bits_per_pixel != 8) {
    gen_fatal_error("gen_bit_png_load_palette: only works with 8 bits format! -> %s", path);
  } else {
    for (int i = 0; i < 256; i++) {
      const uint8_t* c = pcx.palette ? pcx.palette->colors[i] : nullptr;
      // Without a palette, each index becomes its own grey level: 200 gives (200, 200, 200).
      palette[i] = c ? c[0] : uint8_t(i);
      palette[256 + i] = c ? c[1] : uint8_t(i);
      palette[512 + i] = c ? c[2] : uint8_t(i);
    }
  }
  jx_bit_free(&pcx);
}

// ---- Conversions ----

void gen_bit_8_to_32(gen_bitmap* bitmap, const uint8_t* palette, int16_t transparent) {
  if (!bitmap->data) return;
  int64_t n = int64_t(bitmap->width) * bitmap->height;
  // The pixels grow from one byte to four, so a new block is needed. The old one is freed only
  // after the loop, and a failed allocation leaves the 8-bit bitmap intact.
  uint8_t* out = alloc(n * 4, __LINE__, "32 bits bitmap");
  if (!out) {
    gen_fatal_error("not enough memory for 8 to 32 conversion");
    return;
  }
  uint8_t kind = 0;
  for (int64_t i = 0; i < n; i++) {
    uint8_t p = bitmap->data[i];
    out[4 * i] = palette[p];
    out[4 * i + 1] = palette[256 + p];
    out[4 * i + 2] = palette[512 + p];
    // The index is compared as a number, so a `transparent` outside 0 to 255 leaves every pixel
    // opaque.
    out[4 * i + 3] = p == transparent ? 0 : 255;
    if (p == transparent) kind = 1;
  }
  gen_mem_free(kFile, __LINE__, bitmap->data);
  bitmap->data = out;
  bitmap->depth = 32;
  // 1 if at least one pixel was cut out, 0 if the picture is fully opaque; gen_bit_modify_alpha
  // sets 2.
  bitmap->alpha = kind;
}

// Adds an opaque alpha byte to each pixel and keeps the colour order. As in gen_bit_8_to_32, the
// old block goes only once the new one is filled.
void gen_bit_24_to_32(gen_bitmap* bitmap) {
  if (!bitmap->data) return;
  int64_t n = int64_t(bitmap->width) * bitmap->height;
  uint8_t* out = alloc(n * 4, __LINE__, "32 bits bitmap");
  if (!out) {
    gen_fatal_error("not enough memory for 24 to 32 conversion");
    return;
  }
  for (int64_t i = 0; i < n; i++) {
    memcpy(out + 4 * i, bitmap->data + 3 * i, 3);
    out[4 * i + 3] = 255;
  }
  gen_mem_free(kFile, __LINE__, bitmap->data);
  bitmap->data = out;
  bitmap->depth = 32;
  bitmap->alpha = 0;
}

// Uses the map's raw 8-bit values as alpha, without any palette: 0 is clear, 255 opaque. Both
// bitmaps must have the same size, and the map is left unchanged.
void gen_bit_modify_alpha(gen_bitmap* bitmap, const gen_bitmap* alpha_map) {
  if (bitmap->depth != 32) {
    gen_fatal_error("gen_bit_modify_alpha: source bitmap must be in RGBA format");
    return;
  }
  if (alpha_map->depth != 8) {
    gen_fatal_error("gen_bit_modify_alpha: alpha bitmap must be in 8 bits format");
    return;
  }
  if (bitmap->width != alpha_map->width || bitmap->height != alpha_map->height) {
    gen_fatal_error("gen_bit_modify_alpha: width and height of the alpha map should be the same that the texture");
    return;
  }
  if (!bitmap->data || !alpha_map->data) return;
  int64_t n = int64_t(bitmap->width) * bitmap->height;
  for (int64_t i = 0; i < n; i++) bitmap->data[4 * i + 3] = alpha_map->data[i];
  bitmap->alpha = 2;
}

// Picks the nearest earlier source pixel, without blending. 24-bit bitmaps are refused, so they
// have to go through gen_bit_24_to_32 first.
void gen_bit_resize(gen_bitmap* bitmap, int32_t width, int32_t height) {
  if (width < 1 || height < 1) {
    gen_fatal_error("gen_bit_resize: wrong height (%i) or width (%i)", height, width);
    return;
  }
  if (bitmap->depth != 8 && bitmap->depth != 32) {
    gen_fatal_error("gen_bit_resize: wrong bits_depth -> %i", bitmap->depth);
    return;
  }
  int bpp = bytes_per_pixel(bitmap->depth);
  uint8_t* out = bitmap->data ? alloc(int64_t(width) * height * bpp, __LINE__, "gen_bit_resize") : nullptr;
  if (!out) {
    gen_fatal_error("not enough memory for gen_bit_resize");
    return;
  }
  // Source pixels per target pixel: going from 2 to 4 columns the step is 0.5 and columns 0, 0, 1,
  // 1 are taken; from 4 to 2 it is 2 and columns 0 and 2 are taken.
  float step_y = float(bitmap->height) / float(height), step_x = float(bitmap->width) / float(width);
  float fy = 0.0f;
  uint8_t* dst = out;
  for (int32_t y = 0; y < height; y++, fy += step_y) {
    // Rounding of the sums must never reach past the old size.
    int32_t sy = int32_t(fy);
    if (sy > bitmap->height - 1) sy = bitmap->height - 1;
    float fx = 0.0f;
    for (int32_t x = 0; x < width; x++, fx += step_x) {
      int32_t sx = int32_t(fx);
      if (sx > bitmap->width - 1) sx = bitmap->width - 1;
      memcpy(dst, bitmap->data + (int64_t(sy) * bitmap->width + sx) * bpp, size_t(bpp));
      dst += bpp;
    }
  }
  gen_mem_free(kFile, __LINE__, bitmap->data);
  bitmap->data = out;
  bitmap->width = width;
  bitmap->height = height;
}

// Reverses the order of the rows in place. Doing it twice restores the picture, which
// gen_bit_bmp_save depends on.
void gen_bit_flip(gen_bitmap* bitmap) {
  if (bitmap->depth != 8 && bitmap->depth != 24 && bitmap->depth != 32) {
    gen_fatal_error("gen_bit_flip: wrong bits_depth -> %i", bitmap->depth);
    return;
  }
  if (!bitmap->data) return;
  size_t row = size_t(bitmap->width) * size_t(bytes_per_pixel(bitmap->depth));
  // Stops at half the height, or the rows would be swapped back. With 5 rows, 0 and 4 then 1 and 3
  // change places, and the middle one stays.
  for (int32_t r = 0; r < bitmap->height / 2; r++) {
    uint8_t* a = bitmap->data + size_t(r) * row;
    uint8_t* b = bitmap->data + size_t(bitmap->height - 1 - r) * row;
    for (size_t i = 0; i < row; i++) {
      uint8_t t = a[i];
      a[i] = b[i];
      b[i] = t;
    }
  }
}

// Does not clear the new pixels or free earlier ones, so call gen_bit_free first on a bitmap in
// use.
void gen_bit_create(gen_bitmap* bitmap, int32_t width, int32_t height, int32_t depth) {
  if (width < 1 || height < 1) {
    gen_fatal_error("gen_bit_create: wrong width (%i) or height (%i)", width, height);
    return;
  }
  if (depth != 8 && depth != 16 && depth != 24 && depth != 32) {
    gen_fatal_error("gen_bit_create: wrong bits depth (%i)", depth);
    return;
  }
  int64_t bytes = int64_t(width) * height * (depth / 8);
  bitmap->data = static_cast<uint8_t*>(
      gen_mem_malloc(kFile, __LINE__, bytes <= INT32_MAX ? int32_t(bytes) : -1, "bitmap"));
  // The size is recorded even when the allocation gave null, so data is what tells whether the
  // bitmap is usable.
  bitmap->width = width;
  bitmap->height = height;
  bitmap->depth = depth;
  bitmap->alpha = 0;
}

void gen_bit_fill_color(gen_bitmap* bitmap, float red, float green, float blue) {
  if (bitmap->depth < 24) {
    gen_fatal_error("gen_bit_fill_color: wrong bitmap bits depth -> %i", bitmap->depth);
    return;
  }
  if (!bitmap->data) return;
  int bpp = bytes_per_pixel(bitmap->depth);
  // Channels are expected from 0 to 1 and are cut, not rounded: 0.5 gives 127. For a 24-bit bitmap
  // the loop copies just the first three bytes and leaves out the alpha.
  const uint8_t rgba[4] = {uint8_t(int(red * 255.0f)), uint8_t(int(green * 255.0f)), uint8_t(int(blue * 255.0f)), 255};
  int64_t n = int64_t(bitmap->width) * bitmap->height;
  for (int64_t i = 0; i < n; i++) memcpy(bitmap->data + i * bpp, rgba, size_t(bpp));
}

// Clearing the pointer makes a second call harmless. The size and depth keep their old values.
void gen_bit_free(gen_bitmap* bitmap) {
  if (bitmap->data) gen_mem_free(kFile, __LINE__, bitmap->data);
  bitmap->data = nullptr;
}

// ---- Writers ----

void gen_bit_bmp_save(gen_bitmap* bitmap, const char* path) {
  if (bitmap->depth != 24 && bitmap->depth != 32) {
    gen_fatal_error("gen_bit_bmp_save: the bitmap has to be 24 or 32 bits");
    return;
  }
  JX_FILE* f = jx_io_fopen(path, "wb");
  if (!f) {
    gen_fatal_error("gen_bit_bmp_save: cant create the file %s", path);
    return;
  }
  int bpp = bytes_per_pixel(bitmap->depth);
  // Rows are padded to a multiple of 4: 5 pixels take 16 bytes, so a 5 x 2 picture has 32 bytes of
  // pixels and a file of 86.
  int64_t row = (int64_t(bitmap->width) * 3 + 3) & ~int64_t(3);
  int64_t image = row * bitmap->height;
  uint8_t* aux = bitmap->data ? alloc(image, __LINE__, "aux in bmp_save") : nullptr;
  if (!aux) {
    gen_fatal_error("gen_bit_bmp_save:not enough memory for saving the file %s", path);
    jx_io_fclose(f);
    return;
  }
  uint8_t h[54] = {};
  put16(h, 0x4D42);
  put32(h + 2, uint32_t(54 + image));
  put32(h + 10, 54);
  put32(h + 14, 40);
  put32(h + 18, uint32_t(bitmap->width));
  put32(h + 22, uint32_t(bitmap->height));
  put16(h + 26, 1);
  put16(h + 28, 24);
  put32(h + 34, uint32_t(image));
  // The file wants the bottom row first. The caller's bitmap is turned over for the copy and
  // turned back after it, so it must not be read elsewhere meanwhile.
  gen_bit_flip(bitmap);
  // Keeps the padding bytes at zero, as the loop writes only the pixels.
  memset(aux, 0, size_t(image));
  for (int32_t y = 0; y < bitmap->height; y++) {
    const uint8_t* src = bitmap->data + size_t(y) * bitmap->width * bpp;
    uint8_t* dst = aux + y * row;
    for (int32_t x = 0; x < bitmap->width; x++) {
      // Red and blue change places for the file's order, and the alpha of a 32-bit bitmap is
      // dropped.
      dst[3 * x] = src[bpp * x + 2];
      dst[3 * x + 1] = src[bpp * x + 1];
      dst[3 * x + 2] = src[bpp * x];
    }
  }
  gen_bit_flip(bitmap);
  jx_io_fwrite(h, 1, sizeof h, f);
  jx_io_fwrite(aux, 1, size_t(image), f);
  jx_io_fclose(f);
  gen_mem_free(kFile, __LINE__, aux);
}

void gen_bit_pcx_save(const gen_bitmap* bitmap, const uint8_t* palette, const char* path) {
  if (bitmap->depth != 8) {
    gen_fatal_error("gen_bit_pcx_save: bitmap should be 8 bits depth, file %s", path);
    return;
  }
  // The data goes to a replacement that takes the place of `path` only at the commit.
  FILE* f = os_file_replace_open(path);
  if (!f) {
    gen_fatal_error("gen_bit_pcx_save: cant create the file %s", path);
    return;
  }
  uint8_t h[128] = {};
  h[0] = 10;
  h[1] = 5;
  h[2] = 1;
  h[3] = 8;
  // The last column and row, not the size: a width of 320 is stored as 319. The minimums stay 0,
  // so gen_bit_pcx_load gets 320 back.
  put16(h + 8, uint32_t(bitmap->width - 1));
  put16(h + 10, uint32_t(bitmap->height - 1));
  put16(h + 12, uint32_t(bitmap->width));
  put16(h + 14, uint32_t(bitmap->height));
  h[65] = 1;
  // Rows are written without padding, so the bytes per line equal the width.
  put16(h + 66, uint32_t(bitmap->width));
  put16(h + 68, 1);
  put16(h + 70, uint32_t(bitmap->width));
  put16(h + 72, uint32_t(bitmap->height));
  fwrite(h, 1, sizeof h, f);
  int64_t n = bitmap->data ? int64_t(bitmap->width) * bitmap->height : 0;
  for (int64_t i = 0; i < n; i++) {
    uint8_t p = bitmap->data[i];
    // A byte with its top two bits set would be read as a run length, so it is written as a run of
    // one: 0xC5 becomes 0xC1 0xC5, while 0x20 goes out as it is. Longer runs are not packed.
    if (p >= 0xC0) fputc(0xC1, f);
    fputc(p, f);
  }
  // Marks the start of the palette. Nothing may follow the 768 colour bytes, since
  // gen_bit_pcx_load_palette counts back from the end of the file.
  fputc(12, f);
  for (int i = 0; i < 256; i++) {
    fputc(palette[i], f);
    fputc(palette[256 + i], f);
    fputc(palette[512 + i], f);
  }
  // A write that failed keeps the older file and is reported as not created.
  if (!os_file_replace_commit(f)) gen_fatal_error("gen_bit_pcx_save: cant create the file %s", path);
}
