// The picture writer: 4- and 8-bit bitmaps as run-length PCX, 16-, 24- and
// 32-bit ones as uncompressed bottom-up TGA. The file is built in memory and
// replaces the target in one piece: a failed write keeps an older file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "os/os_file.h"
#include "platform/base/jx_base.h"
#include "platform/bit/jx_bit.h"
#include "platform/screen/jx_screen.h"

namespace {

// Clips a rectangle to the bitmap, encodes it into one byte vector with the encoder for its depth,
// and writes that vector to a replacement file that is then committed or aborted. A hook, when
// set, is tried first unless the software flag is given. A negative hook result falls through to
// the encoders, zero aborts and a positive one commits. The encoders write to the same stream, so
// a hook that declines must leave it untouched.
JX_BIT_SAVE_FRAME g_save_frame = nullptr;

typedef std::vector<uint8_t> Bytes;

// Low byte first, as both file formats store their words: 320 goes out as 64, 1.
void put16(Bytes* out, unsigned v) {
  out->push_back(uint8_t(v));
  out->push_back(uint8_t(v >> 8));
}

// PCX run-length encoding of one sequence: runs of at most 63 equal bytes;
// a lone byte of 192 or more is escaped as (193, byte).
void encode_runs(Bytes* out, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n;) {
    size_t run = 1;
    while (run < 63 && i + run < n && p[i + run] == p[i]) ++run;
    if (run >= 2) {
      // The limit of 63 keeps the count within one byte: 192 + 63 = 255. A hundred equal bytes
      // become a run of 63 and one of 37.
      out->push_back(uint8_t(192 + run));
      out->push_back(p[i]);
    } else if (p[i] >= 192) {
      // A reader takes a byte with both top bits set as a count, so such a value needs a run of
      // one in front.
      out->push_back(193);
      out->push_back(p[i]);
    } else {
      out->push_back(p[i]);
    }
    i += run;
  }
}

void pcx_header(Bytes* out, int w, int h, int bits, int planes, int bpl, const uint8_t* colors16) {
  const size_t start = out->size();
  out->push_back(10);
  out->push_back(5);
  out->push_back(1);
  out->push_back(uint8_t(bits));
  put16(out, 0);
  put16(out, 0);
  // The corner is inclusive: a width of 320 is stored as 319.
  put16(out, unsigned(w - 1));
  put16(out, unsigned(h - 1));
  put16(out, unsigned(w));
  put16(out, unsigned(h));
  // Without colours 48 zeros still go out, so that the plane count and line size keep their
  // offsets.
  for (int i = 0; i < 48; ++i) out->push_back(colors16 ? colors16[i] : 0);
  out->push_back(0);
  out->push_back(uint8_t(planes));
  put16(out, unsigned(bpl));
  put16(out, 1);
  out->resize(start + 128, 0);
}

const uint8_t* colors_of(const PCX_BITMAP* b) { return (b->palette ? b->palette : jx_dsp_screen_palette())->colors[0]; }

void save_pcx8(const PCX_BITMAP* b, int x, int y, int w, int h, Bytes* out) {
  pcx_header(out, w, h, 8, 1, w, nullptr);
  // Each row is encoded by itself, so no run crosses from one row into the next.
  for (int j = 0; j < h; ++j) encode_runs(out, b->pixels + size_t(y + j) * size_t(b->line_width) + size_t(x), size_t(w));
  out->push_back(12);
  out->insert(out->end(), colors_of(b), colors_of(b) + 768);
}

void save_pcx4(const PCX_BITMAP* b, int x, int y, int w, int h, Bytes* out) {
  // Bytes per plane line cover the whole width, odd widths too.
  const int bpl = (w + 7) / 8;
  pcx_header(out, w, h, 1, 4, bpl, colors_of(b));
  const size_t row_bytes = size_t(jx_bit_row_bytes(b->line_width, 4));
  Bytes planes(size_t(4 * bpl));
  for (int j = 0; j < h; ++j) {
    // The loop below only sets bits, so the previous row has to be cleared first.
    std::fill(planes.begin(), planes.end(), 0);
    const uint8_t* row = b->pixels + size_t(y + j) * row_bytes;
    for (int i = 0; i < w; ++i) {
      const int px = x + i;
      // The even column sits in the high half of the byte. The test uses the source column, so a
      // rectangle may start on an odd one.
      const unsigned index = px & 1 ? row[px >> 1] & 15u : row[px >> 1] >> 4;
      // Bit k of the index goes to plane k. With w = 21 a plane line has 3 bytes, so index 5 at i
      // = 9 sets 0x40 in bytes 1 and 7.
      for (int k = 0; k < 4; ++k)
        if (index & (1u << k)) planes[size_t(k * bpl + (i >> 3))] |= uint8_t(0x80 >> (i & 7));
    }
    encode_runs(out, planes.data(), planes.size());
  }
  out->push_back(12);
}

void tga_header(Bytes* out, int w, int h, int depth) {
  const uint8_t head[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  out->insert(out->end(), head, head + 12);
  put16(out, unsigned(w));
  put16(out, unsigned(h));
  out->push_back(uint8_t(depth));
  out->push_back(0);  // bottom row first
}

void save_tga(const PCX_BITMAP* b, int x, int y, int w, int h, Bytes* out) {
  const int bits = b->bits_per_pixel;
  const size_t bpp = size_t(bits / 8);
  tga_header(out, w, h, bits);
  const JX_DSP_LAYOUT16* l = jx_dsp_layout16();
  // These shifts bring the masks 0x7C00, 0x03E0 and 0x001F to the top of a byte; a negative one
  // shifts left. Such words already have the file's layout and are copied unchanged.
  const bool is555 = l->width[0] == 5 && l->width[1] == 5 && l->width[2] == 5 && l->shift[0] == 7 && l->shift[1] == 2 &&
                     l->shift[2] == -3;
  const size_t stride = size_t(b->line_width) * bpp;
  for (int j = h - 1; j >= 0; --j) {
    const uint8_t* p = b->pixels + size_t(y + j) * stride + size_t(x) * bpp;
    for (int i = 0; i < w; ++i, p += bpp) {
      if (bits == 16) {
        uint16_t v;
        memcpy(&v, p, 2);
        if (!is555) {
          uint8_t r, g, bl;
          jx_dsp_pixel16_to_rgb(v, &r, &g, &bl);
          // Red 8, green 16, blue 24 become 1, 2 and 3, giving 0x0443.
          v = uint16_t((r >> 3) << 10 | (g >> 3) << 5 | bl >> 3);
        }
        put16(out, v);
      } else {
        // Pixels lie in memory red first, while the file wants blue first.
        out->push_back(p[2]);
        out->push_back(p[1]);
        out->push_back(p[0]);
        if (bits == 32) out->push_back(p[3]);
      }
    }
  }
}

}  // namespace

void jx_bit_set_save_frame(JX_BIT_SAVE_FRAME hook) { g_save_frame = hook; }

int jx_bit_save(PCX_BITMAP* b, const char* path, const JX_RECT* rect, uint32_t flags) {
  if (!b || !b->pixels || !path) return 0;
  int x = 0, y = 0, w = b->line_width, h = b->line_count;
  if (rect) {
    x = rect->x, y = rect->y, w = rect->w, h = rect->h;
    if (w <= 0 || h <= 0 || x > b->line_width || y > b->line_count || x + w <= 0 || y + h <= 0) return 0;
    // The width must take up the negative x before x is zeroed: x = -10, w = 30 leaves 20 columns
    // from 0.
    if (x < 0) { w += x; x = 0; }
    if (x + w > b->line_width) w = b->line_width - x;
    if (y < 0) { h += y; y = 0; }
    if (y + h > b->line_count) h = b->line_count - y;
  }
  if (w <= 0 || h <= 0) return 0;
  // The fourth game's build writes 8-bit PCX and 16-bit TGA files only.
  const int bits = b->bits_per_pixel;
  const bool writable = jx_profile_is_vk() ? bits == 8 || bits == 16 : bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;

  FILE* f = os_file_replace_open(path);
  if (!f) return 0;
  int ok = -1;
  if (g_save_frame && !(flags & JX_BIT_SAVE_SOFTWARE)) ok = g_save_frame(b, w, h, f);
  if (ok < 0) {
    Bytes out;
    switch (writable ? bits : 0) {
      case 8: save_pcx8(b, x, y, w, h, &out); break;
      case 4: save_pcx4(b, x, y, w, h, &out); break;
      case 16: case 24: case 32: save_tga(b, x, y, w, h, &out); break;
      default: break;
    }
    // An unsupported depth leaves the vector empty. Without the first test, writing zero bytes
    // would count as success and commit an empty file.
    ok = !out.empty() && fwrite(out.data(), 1, out.size(), f) == out.size();
  }
  if (!ok) {
    os_file_replace_abort(f);
    return 0;
  }
  return os_file_replace_commit(f);
}
