// PNG reader: walks the chunks of a file held in memory, inflates the IDAT
// data with zlib up to exactly the image's byte count, undoes the row filters
// and the Adam7 interlacing, and hands back the samples in the file's layout.
// The CRCs are not checked. Only the first IHDR and the first PLTE count.
#include <zlib.h>

#include <cstring>

#include "platform/bit/jx_bit_local.h"
#include "platform/mem/jx_mem.h"
#include "platform/pal/jx_pal.h"
#include "platform/screen/jx_screen.h"

namespace {

constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

struct Adam7 {
  uint8_t x0, y0, dx, dy;
};
constexpr Adam7 kPasses[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

struct Header {
  uint32_t width = 0, height = 0;
  uint8_t depth = 0, color = 0, compression = 0, filter = 0, interlace = 0;
};

// Samples per pixel when the pair (colour type, bit depth) is legal, else 0.
unsigned samples_for(unsigned color, unsigned depth) {
  switch (color) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16 ? 1 : 0;
    case 2: return depth == 8 || depth == 16 ? 3 : 0;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8 ? 1 : 0;
    case 4: return depth == 8 || depth == 16 ? 2 : 0;
    case 6: return depth == 8 || depth == 16 ? 4 : 0;
    default: return 0;
  }
}

size_t row_bytes_for(size_t width, unsigned bits_per_pixel) { return (width * bits_per_pixel + 7) / 8; }

size_t pass_extent(size_t size, unsigned start, unsigned step) { return size > start ? (size - start + step - 1) / step : 0; }

// One IDAT chunk's data inside the file.
struct Span {
  const uint8_t* data;
  size_t length;
};

struct Owned {
  uint8_t* raw = nullptr;
  uint8_t* pixels = nullptr;
  uint8_t* rows = nullptr;
  Span* idat = nullptr;
  JX_PALETTE* palette = nullptr;
  z_stream zs{};
  bool zs_live = false;
  ~Owned() {
    if (zs_live) inflateEnd(&zs);
    if (raw) jx_mem_free(raw);
    if (pixels) jx_mem_free(pixels);
    if (rows) jx_mem_free(rows);
    if (idat) jx_mem_free(idat);
    if (palette) jx_pal_free(palette);
  }
};

// The image data as one zlib stream over the IDAT chunks, inflated on demand:
// nothing past what the rows need is ever inflated.
struct Stream {
  z_stream* zs;
  const Span* idat;
  size_t count, next;
  bool ended;
};

// Inflates exactly n bytes into out; false when the data ends first or is broken.
bool inflate_exact(Stream* s, uint8_t* out, size_t n) {
  z_stream* zs = s->zs;
  zs->next_out = out;
  zs->avail_out = uInt(n);
  while (zs->avail_out) {
    if (s->ended) return false;
    if (!zs->avail_in && s->next < s->count) {
      zs->next_in = const_cast<Bytef*>(s->idat[s->next].data);
      zs->avail_in = uInt(s->idat[s->next].length);
      ++s->next;
    }
    // Called even without input: inflate may still hold output of a match.
    const uInt before = zs->avail_out;
    const int rc = inflate(zs, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) {
      s->ended = true;
    } else if (rc == Z_OK || rc == Z_BUF_ERROR) {
      if (zs->avail_out == before && !zs->avail_in && s->next == s->count) return false;  // nothing more to come
    } else {
      return false;
    }
  }
  return true;
}

// Makes room for `need` bytes of pixels, doubling as rows arrive so that a
// small file cannot claim a huge block before its data is there.
bool reserve(Owned* own, size_t* capacity, size_t need, size_t total) {
  if (need <= *capacity) return true;
  size_t cap = *capacity ? *capacity : size_t(1) << 20;
  while (cap < need) cap *= 2;
  if (cap > total) cap = total;
  void* p = own->pixels ? jx_mem_realloc(own->pixels, int32_t(cap)) : jx_mem_malloc(int32_t(cap));
  if (!p) return false;
  own->pixels = static_cast<uint8_t*>(p);
  *capacity = cap;
  return true;
}

// Unfilters `in` into `out` (which may be the same bytes); `prev` is the
// unfiltered row above or null. BPP is the filter's byte step.
template <size_t BPP>
void unfilter(int type, uint8_t* out, const uint8_t* in, const uint8_t* prev, size_t n, size_t bpp_dyn) {
  const size_t bpp = BPP ? BPP : bpp_dyn;
  if (n < bpp) {
    // A row shorter than one pixel cannot happen for legal sizes.
    if (out != in) memcpy(out, in, n);
    return;
  }
  switch (type) {
    case 0:
      if (out != in) memcpy(out, in, n);
      break;
    case 1:
      if (out != in) memcpy(out, in, bpp);
      for (size_t i = bpp; i < n; ++i) out[i] = uint8_t(in[i] + out[i - bpp]);
      break;
    case 2:
      if (prev) for (size_t i = 0; i < n; ++i) out[i] = uint8_t(in[i] + prev[i]);
      else if (out != in) memcpy(out, in, n);
      break;
    case 3:
      if (prev) {
        for (size_t i = 0; i < bpp; ++i) out[i] = uint8_t(in[i] + (prev[i] >> 1));
        for (size_t i = bpp; i < n; ++i) out[i] = uint8_t(in[i] + ((out[i - bpp] + prev[i]) >> 1));
      } else {
        if (out != in) memcpy(out, in, bpp);
        for (size_t i = bpp; i < n; ++i) out[i] = uint8_t(in[i] + (out[i - bpp] >> 1));
      }
      break;
    case 4:
      if (prev) {
        for (size_t i = 0; i < bpp; ++i) out[i] = uint8_t(in[i] + prev[i]);
        for (size_t i = bpp; i < n; ++i) {
          const int a = out[i - bpp], b = prev[i], c = prev[i - bpp];
          const int pa = b > c ? b - c : c - b;  // |p - a|
          const int pb = a > c ? a - c : c - a;  // |p - b|
          const int pc0 = a + b - 2 * c;
          const int pc = pc0 < 0 ? -pc0 : pc0;  // |p - c|
          const int pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          out[i] = uint8_t(in[i] + pred);
        }
      } else {
        // Above and upper left are 0: the predictor is the left byte.
        if (out != in) memcpy(out, in, bpp);
        for (size_t i = bpp; i < n; ++i) out[i] = uint8_t(in[i] + out[i - bpp]);
      }
      break;
  }
}

// false for an unknown filter type.
bool unfilter_any(int type, uint8_t* out, const uint8_t* in, const uint8_t* prev, size_t n, size_t bpp) {
  if (type < 0 || type > 4) return false;
  switch (bpp) {
    case 1: unfilter<1>(type, out, in, prev, n, bpp); break;
    case 2: unfilter<2>(type, out, in, prev, n, bpp); break;
    case 3: unfilter<3>(type, out, in, prev, n, bpp); break;
    case 4: unfilter<4>(type, out, in, prev, n, bpp); break;
    case 6: unfilter<6>(type, out, in, prev, n, bpp); break;
    case 8: unfilter<8>(type, out, in, prev, n, bpp); break;
    default: unfilter<0>(type, out, in, prev, n, bpp); break;
  }
  return true;
}

}  // namespace

uint8_t jx_png_paeth(uint8_t left, uint8_t above, uint8_t upper_left) {
  const int p = left + above - upper_left;
  const int pa = p > left ? p - left : left - p;
  const int pb = p > above ? p - above : above - p;
  const int pc = p > upper_left ? p - upper_left : upper_left - p;
  return pa <= pb && pa <= pc ? left : pb <= pc ? above : upper_left;
}

int jx_png_unfilter_row(int type, uint8_t* row, const uint8_t* previous, size_t length, size_t bytes_per_pixel) {
  return unfilter_any(type, row, row, previous, length, bytes_per_pixel ? bytes_per_pixel : 1) ? 1 : 0;
}

void jx_png_put_pass_row(uint8_t* image_row, const uint8_t* pass_row, int bits_per_pixel, int width, int pass) {
  const Adam7& a = kPasses[pass];
  if (bits_per_pixel >= 8) {
    const size_t bpp = size_t(bits_per_pixel) / 8;
    size_t i = 0;
    for (int x = a.x0; x < width; x += a.dx, ++i) memcpy(image_row + size_t(x) * bpp, pass_row + i * bpp, bpp);
    return;
  }
  // 1, 2 and 4 bits: the leftmost pixel in the most significant bits.
  const unsigned bits = unsigned(bits_per_pixel), mask = (1u << bits) - 1;
  size_t i = 0;
  for (int x = a.x0; x < width; x += a.dx, ++i) {
    const size_t src_bit = i * bits, dst_bit = size_t(x) * bits;
    const unsigned v = (pass_row[src_bit >> 3] >> (8 - bits - (src_bit & 7))) & mask;
    const unsigned shift = 8 - bits - unsigned(dst_bit & 7);
    uint8_t& d = image_row[dst_bit >> 3];
    d = uint8_t((d & ~(mask << shift)) | v << shift);
  }
}

int jx_bit_decode_png(PCX_BITMAP* b, const uint8_t* data, size_t size, uint32_t options, const char* name) {
  if (!b) return 0;
  memset(b, 0, sizeof *b);
  JX_BIT_READER r;
  jx_bit_reader_init(&r, data, size);
  const uint8_t* sig = jx_bit_reader_take(&r, 8);
  if (!sig || memcmp(sig, kSignature, 8) != 0) return 0;

  Owned own;
  Header h;
  bool have_header = false, have_palette = false;
  unsigned samples = 0, bits = 0;
  size_t row_bytes = 0, idat_count = 0, idat_capacity = 0;

  while (jx_bit_reader_left(&r) >= 8) {
    const size_t length = jx_bit_read_u32be(&r);
    const uint8_t* type = jx_bit_reader_take(&r, 4);
    const uint8_t* body = jx_bit_reader_take(&r, length);  // bounded by what remains
    if (!body) return 0;
    jx_bit_reader_skip(&r, jx_bit_reader_left(&r) < 4 ? jx_bit_reader_left(&r) : 4);  // CRC
    if (!memcmp(type, "IHDR", 4) && !have_header) {
      if (length != 13) return 0;
      JX_BIT_READER hr;
      jx_bit_reader_init(&hr, body, length);
      h.width = jx_bit_read_u32be(&hr);
      h.height = jx_bit_read_u32be(&hr);
      h.depth = jx_bit_read_u8(&hr);
      h.color = jx_bit_read_u8(&hr);
      h.compression = jx_bit_read_u8(&hr);
      h.filter = jx_bit_read_u8(&hr);
      h.interlace = jx_bit_read_u8(&hr);
      samples = samples_for(h.color, h.depth);
      if (!samples || h.filter != 0 || h.interlace > 1) return 0;
      if (h.width < 1 || h.height < 1 || h.width > JX_BIT_MAX_SIDE || h.height > JX_BIT_MAX_SIDE) return 0;
      bits = samples * h.depth;
      row_bytes = row_bytes_for(h.width, bits);
      if ((row_bytes + 1) * h.height > JX_BIT_MAX_BYTES) return 0;
      have_header = true;
    } else if (!memcmp(type, "PLTE", 4) && !have_palette) {
      if ((options & JX_BIT_LOAD_PALETTE) && have_header && h.color == 3) {
        own.palette = jx_pal_alloc(nullptr);
        if (!own.palette) return 0;
        memcpy(own.palette->colors, body, length < 768 ? length : 768);
        have_palette = true;
      }
    } else if (!memcmp(type, "IDAT", 4)) {
      if (!have_header) return 0;
      if (!length) continue;
      if (idat_count == idat_capacity) {
        const size_t cap = idat_capacity ? idat_capacity * 2 : 64;
        if (cap * sizeof(Span) > JX_BIT_MAX_BYTES) return 0;  // the block size is an int32
        void* p = own.idat ? jx_mem_realloc(own.idat, int32_t(cap * sizeof(Span))) : jx_mem_malloc(int32_t(cap * sizeof(Span)));
        if (!p) return 0;
        own.idat = static_cast<Span*>(p);
        idat_capacity = cap;
      }
      own.idat[idat_count++] = Span{body, length};
    } else if (!memcmp(type, "IEND", 4)) {
      break;
    }
  }
  if (!have_header || !idat_count) return 0;
  if (h.color == 3 && (options & JX_BIT_LOAD_PALETTE) && !have_palette) return 0;
  if (inflateInit(&own.zs) != Z_OK) return 0;
  own.zs_live = true;
  Stream stream{&own.zs, own.idat, idat_count, 0, false};

  const size_t filter_bpp = (bits + 7) / 8;
  const size_t total = row_bytes * h.height;
  // One filtered row (filter byte first); for Adam7 two unfiltered pass rows.
  own.rows = static_cast<uint8_t*>(jx_mem_malloc(int32_t(2 * (row_bytes + 1))));
  if (!own.rows) return 0;
  if (h.interlace == 0) {
    size_t capacity = 0;
    uint8_t* line = own.rows;
    for (size_t y = 0; y < h.height; ++y) {
      if (!inflate_exact(&stream, line, row_bytes + 1)) return 0;
      if (!reserve(&own, &capacity, (y + 1) * row_bytes, total)) return 0;
      uint8_t* row = own.pixels + y * row_bytes;
      if (!unfilter_any(line[0], row, line + 1, y ? row - row_bytes : nullptr, row_bytes, filter_bpp)) return 0;
    }
  } else {
    // The passes scatter over the whole picture: first inflate all of them
    // into a block that grows as inflate delivers, then place them.
    size_t raw_total = 0;
    for (const Adam7& p : kPasses) {
      const size_t pw = pass_extent(h.width, p.x0, p.dx), ph = pass_extent(h.height, p.y0, p.dy);
      if (pw && ph) raw_total += (row_bytes_for(pw, bits) + 1) * ph;
    }
    if (raw_total > JX_BIT_MAX_BYTES) return 0;
    size_t capacity = 0;
    for (size_t have = 0; have < raw_total;) {
      if (!reserve(&own, &capacity, have + 1, raw_total)) return 0;
      const size_t n = capacity - have;
      if (!inflate_exact(&stream, own.pixels + have, n)) return 0;
      have += n;
    }
    own.raw = own.pixels;
    own.pixels = jx_bit_alloc_pixels(total, name);
    if (!own.pixels) return 0;
    memset(own.pixels, 0, total);
    const uint8_t* in = own.raw;
    uint8_t* cur = own.rows;
    uint8_t* other = own.rows + row_bytes + 1;
    for (int pass = 0; pass < 7; ++pass) {
      const Adam7& p = kPasses[pass];
      const size_t pw = pass_extent(h.width, p.x0, p.dx), ph = pass_extent(h.height, p.y0, p.dy);
      if (!pw || !ph) continue;
      const size_t prb = row_bytes_for(pw, bits);
      const uint8_t* prev = nullptr;
      for (size_t j = 0; j < ph; ++j, in += prb + 1) {
        if (!unfilter_any(in[0], cur, in + 1, prev, prb, filter_bpp)) return 0;
        jx_png_put_pass_row(own.pixels + (p.y0 + j * p.dy) * row_bytes, cur, int(bits), int(h.width), pass);
        prev = cur;
        cur = other;
        other = const_cast<uint8_t*>(prev);
      }
    }
  }

  if (jx_dsp_debug() && name) jx_mem_name(own.pixels, name);
  b->width = b->line_width = int16_t(h.width);
  b->height = b->line_count = int16_t(h.height);
  b->bits_per_pixel = uint16_t(bits);
  b->pixels = own.pixels;
  b->palette = own.palette;
  own.pixels = nullptr;
  own.palette = nullptr;
  return 1;
}

int jx_bit_load_png(PCX_BITMAP* b, const char* path, uint32_t options) {
  return jx_bit_load_with(jx_bit_decode_png, b, path, options);
}
