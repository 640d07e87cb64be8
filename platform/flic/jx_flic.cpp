/*
 * Loads an FLI or FLC animation into memory and decodes it frame by frame into an 8-bit frame
 * buffer and a palette. Opening reads the header and keeps the rest as one data block, in which
 * positions are byte offsets. Each advance finds the next chunk once the delay has passed, and its
 * subchunks change the buffer in place. Delta subchunks store only differences, so frames must be
 * decoded in order on top of the previous picture. The result can then be copied to a bitmap.
 */
#include "platform/flic/jx_flic.h"

#include <cstring>

#include "os/os_sys.h"
#include "platform/bit/jx_bit.h"
#include "platform/bit/jx_bit_blit.h"
#include "platform/io/jx_io.h"
#include "platform/mem/jx_mem.h"
#include "platform/pal/jx_pal.h"

namespace {

enum : uint16_t { MAGIC_FLI = 0xAF11, MAGIC_FLC = 0xAF12, CHUNK_FRAME = 0xF1FA, CHUNK_PREFIX = 0xF100 };
enum { COLOR_256 = 4, DELTA_FLC = 7, COLOR_64 = 11, DELTA_FLI = 12, BLACK = 13, BYTE_RUN = 15, FLI_COPY = 16 };
// A subchunk header is a 4-byte size and a 2-byte type; both sizes include their header.
enum { CHUNK_HEADER = 16, SUB_HEADER = 6 };

uint32_t (*g_clock)() = nullptr;
uint32_t now() { return g_clock ? g_clock() : os_tick_count(); }

// Built from single bytes, so neither the alignment of the data nor the byte order of the machine
// matters.
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Bounded little-endian reader over one subchunk; reads past the end give 0
// and set the sticky flag, so a short subchunk decodes no further.
struct Reader {
  const uint8_t* p;
  // Offsets from p, which is the start of the whole data block; end is the first byte past the
  // subchunk.
  int32_t pos, end;
  bool bad = false;
  bool has(int32_t n) const { return !bad && n >= 0 && end - pos >= n; }
  uint8_t u8() {
    if (!has(1)) { bad = true; return 0; }
    return p[pos++];
  }
  int8_t s8() { return int8_t(u8()); }
  uint16_t u16() {
    if (!has(2)) { bad = true; return 0; }
    uint16_t v = le16(p + pos);
    pos += 2;
    return v;
  }
};

// One line of the frame: writes outside 0..width-1 are dropped.
struct Line {
  uint8_t* row;
  int32_t width;
  void put(int32_t x, uint8_t v) const {
    if (x >= 0 && x < width) row[x] = v;
  }
};

// Each packet holds a number of entries to skip, a count and that many colour triples. The skip is
// added to where the last packet ended. A shift of 2 widens 6-bit colours to 8 bits: 63 becomes
// 252.
void decode_color(JX_FLIC* f, Reader& r, int shift) {
  uint16_t packets = r.u16();
  int32_t entry = 0;
  for (uint32_t i = 0; i < packets && !r.bad; ++i) {
    entry += r.u8();
    int32_t count = r.u8();
    // A byte can't hold 256, so 0 stands for the full palette.
    if (count == 0) count = 256;
    for (int32_t c = 0; c < count; ++c) {
      // Braced initialisers run from left to right, so the three reads keep their order.
      uint8_t rgb[3] = {r.u8(), r.u8(), r.u8()};
      if (r.bad) break;
      // Entries past 255 are dropped: the palette has 256.
      if (entry <= 255)
        for (int k = 0; k < 3; ++k) f->palette->colors[entry][k] = uint8_t(rgb[k] << shift);
      ++entry;
    }
  }
  f->palette_changed = 1;
}

// The top two bits of each word choose its meaning: both set skips lines, only the highest sets
// the last pixel, and otherwise the word is the packet count of the current line. Only this last
// kind uses up one of the counted lines.
void decode_delta_flc(JX_FLIC* f, Reader& r) {
  int32_t lines = r.u16();
  int32_t y = 0;
  while (lines > 0 && y < f->height && !r.bad) {
    uint16_t word = r.u16();
    if (r.bad) break;
    if ((word & 0xC000) == 0xC000) {
      // For example, 0xFFFE is 65534, which moves down 2 lines. The loop condition then checks y
      // before a line is addressed.
      y += 65536 - word;  // skip -word lines
      continue;
    }
    Line line{f->frame + int64_t(y) * f->width, f->width};
    if ((word & 0xC000) == 0x8000) {
      // Packets write pixels in pairs, so an odd width needs its last pixel set this way. The
      // packets for the same line still follow.
      line.put(f->width - 1, uint8_t(word & 0xFF));
      continue;
    }
    int32_t x = 0;
    for (uint32_t p = 0; p < word && !r.bad; ++p) {
      x += r.u8();
      // Counts are in pairs: 3 reads six bytes for six pixels, while -3 reads two bytes and
      // repeats them three times, also for six pixels.
      int32_t count = r.s8();
      if (count > 0) {
        for (int32_t i = 0; i < count && !r.bad; ++i) {
          uint8_t a = r.u8(), b = r.u8();
          if (r.bad) break;
          line.put(x++, a);
          line.put(x++, b);
        }
      } else if (count < 0) {
        uint8_t a = r.u8(), b = r.u8();
        if (r.bad) break;
        for (int32_t i = 0; i < -count; ++i) {
          line.put(x++, a);
          line.put(x++, b);
        }
      }
      if (x > f->width) x = f->width;  // keeps the column within reach of the line
    }
    ++y;
    --lines;
  }
}

// Begins with the first changed line and the number of lines, then each line has its packets.
// Counts here are single pixels, not pairs: 3 copies three bytes and -3 repeats one byte three
// times. A negative number of lines changes nothing.
void decode_delta_fli(JX_FLIC* f, Reader& r) {
  int32_t y = r.u16();
  int32_t lines = int16_t(r.u16());
  for (; lines > 0 && y < f->height && !r.bad; --lines, ++y) {
    Line line{f->frame + int64_t(y) * f->width, f->width};
    int32_t packets = r.u8();
    int32_t x = 0;
    for (int32_t p = 0; p < packets && !r.bad; ++p) {
      x += r.u8();
      int32_t count = r.s8();
      if (count > 0) {
        for (int32_t i = 0; i < count && !r.bad; ++i) {
          uint8_t v = r.u8();
          if (!r.bad) line.put(x++, v);
        }
      } else if (count < 0) {
        uint8_t v = r.u8();
        if (r.bad) break;
        for (int32_t i = 0; i < -count; ++i) line.put(x++, v);
      }
      if (x > f->width) x = f->width;
    }
  }
}

// Codes the whole picture from the top line down, with no skips. The sign works the other way
// round from the delta decoders: a positive count repeats one byte and a negative one copies that
// many bytes.
void decode_byte_run(JX_FLIC* f, Reader& r) {
  for (int32_t y = 0; y < f->height && !r.bad; ++y) {
    Line line{f->frame + int64_t(y) * f->width, f->width};
    int32_t packets = r.u8();
    int32_t x = 0;
    for (int32_t p = 0; p < packets && !r.bad; ++p) {
      int32_t count = r.s8();
      if (count > 0) {
        uint8_t v = r.u8();
        if (r.bad) break;
        for (int32_t i = 0; i < count; ++i) line.put(x++, v);
      } else if (count < 0) {
        for (int32_t i = 0; i < -count && !r.bad; ++i) {
          uint8_t v = r.u8();
          if (!r.bad) line.put(x++, v);
        }
      }
      if (x > f->width) x = f->width;
    }
  }
}

// Limited by both the subchunk and the frame; if the subchunk is short, the remaining pixels keep
// the previous picture.
void decode_copy(JX_FLIC* f, Reader& r) {
  int32_t n = r.end - r.pos;
  if (n > f->frame_size) n = f->frame_size;
  if (n > 0) memcpy(f->frame, r.p + r.pos, size_t(n));
}

// Decodes the subchunks of the frame chunk at [start, end). A subchunk smaller
// than its header or reaching past the chunk ends the frame.
void decode_frame(JX_FLIC* f, int32_t start, int32_t end) {
  const uint8_t* d = f->data;
  int32_t count = le16(d + start + 6);
  int32_t pos = start + CHUNK_HEADER;
  for (int32_t i = 0; i < count; ++i) {
    if (end - pos < SUB_HEADER) return;
    uint32_t size = le32(d + pos);
    // Compared as unsigned before the cast, so a huge size is refused instead of turning negative.
    // The lower bound also makes each round move forward.
    if (size < SUB_HEADER || size > uint32_t(end - pos)) return;
    Reader r{d, pos + SUB_HEADER, pos + int32_t(size)};
    switch (le16(d + pos + 4)) {
      case COLOR_256: decode_color(f, r, 0); break;
      case COLOR_64: decode_color(f, r, 2); break;
      case DELTA_FLC: decode_delta_flc(f, r); break;
      case DELTA_FLI: decode_delta_fli(f, r); break;
      case BLACK: memset(f->frame, 0, size_t(f->frame_size)); break;
      case BYTE_RUN: decode_byte_run(f, r); break;
      case FLI_COPY: decode_copy(f, r); break;
      default: break;
    }
    // Advances by the stated size, not by what the decoder read, so unknown types and leftover
    // bytes are stepped over.
    pos += int32_t(size);
  }
}

// Size of the chunk at `pos` when it is whole inside the data and at least a
// chunk header long; 0 otherwise.
int32_t chunk_size(const JX_FLIC* f, int32_t pos) {
  if (pos < 0 || f->data_size - pos < CHUNK_HEADER) return 0;
  uint32_t size = le32(f->data + pos);
  if (size < CHUNK_HEADER || size > uint32_t(f->data_size - pos)) return 0;
  return int32_t(size);
}

// Frees whatever was allocated, so it also serves a half-finished setup. Zeroing the record means
// a second call finds only null pointers.
void release(JX_FLIC* f) {
  if (f->name) jx_mem_free(f->name);
  if (f->frame) jx_mem_free(f->frame);
  if (f->data) jx_mem_free(f->data);
  if (f->palette) jx_pal_free(f->palette);
  memset(f, 0, sizeof *f);
}

// Takes the header and the data (ownership of `data` passes to the record).
int setup(JX_FLIC* f, const uint8_t* header, uint8_t* data, int32_t data_size, const char* name) {
  uint16_t magic = le16(header + 4);
  int32_t w = le16(header + 8), h = le16(header + 10);
  if ((magic != MAGIC_FLI && magic != MAGIC_FLC) || w < 1 || h < 1 || w > JX_FLIC_MAX_SIDE ||
      h > JX_FLIC_MAX_SIDE) {
    // The record doesn't own the data yet, so it is freed directly; after the assignment below,
    // release does it. Callers therefore never free the data once setup has been called.
    jx_mem_free(data);
    return 0;
  }
  f->data = data;
  f->data_size = data_size;
  f->width = int16_t(w);
  f->height = int16_t(h);
  f->frame_size = w * h;
  f->frame_count = int16_t(le16(header + 6));
  f->kind = magic == MAGIC_FLI ? 1 : 2;
  f->depth = 8;
  uint32_t speed = le16(header + 16);
  if (speed == 0) speed = 1;
  // FLI speeds count 1/70 seconds and FLC speeds milliseconds: an FLI speed of 5 gives 5000 / 70 =
  // 71 ms.
  f->delay = f->kind == 1 ? int32_t(speed * 1000 / 70) : int32_t(speed);
  f->frame = static_cast<uint8_t*>(jx_mem_malloc(f->frame_size));
  f->palette = jx_pal_alloc(nullptr);
  size_t name_len = strlen(name ? name : "");
  f->name = static_cast<char*>(jx_mem_malloc(int32_t(name_len + 1)));
  if (!f->frame || !f->palette || !f->name) {
    release(f);
    return 0;
  }
  memset(f->frame, 0, size_t(f->frame_size));
  memcpy(f->name, name ? name : "", name_len + 1);
  f->data_start = f->next_chunk = f->loop_start = 0;
  return 1;
}

}  // namespace

void jx_flic_set_clock(uint32_t (*clock)()) { g_clock = clock; }

int jx_flic_open(JX_FLIC* f, const char* name, int mode) {
  if (!f) return 0;
  // Clears without freeing, so a record still in use must be closed first. Clearing before any
  // check leaves a failed record fit for jx_flic_close.
  memset(f, 0, sizeof *f);
  if (mode != 1 && mode != 2) return 0;
  JX_FILE* file = jx_io_fopen(name, "rb");
  if (!file) return 0;
  long size = jx_io_size(file);
  uint8_t header[JX_FLIC_HEADER_SIZE];
  if (size < JX_FLIC_HEADER_SIZE || size > 0x7FFFFFFF ||
      jx_io_fread(header, 1, JX_FLIC_HEADER_SIZE, file) != JX_FLIC_HEADER_SIZE) {
    jx_io_fclose(file);
    return 0;
  }
  int32_t data_size = int32_t(size - JX_FLIC_HEADER_SIZE);
  // Asks for at least one byte, so a file with only a header still has a data pointer.
  uint8_t* data = static_cast<uint8_t*>(jx_mem_malloc(data_size > 0 ? data_size : 1));
  if (!data) {
    jx_io_fclose(file);
    return 0;
  }
  if (data_size > 0 && jx_io_fread(data, 1, size_t(data_size), file) != size_t(data_size)) {
    jx_mem_free(data);
    jx_io_fclose(file);
    return 0;
  }
  jx_io_fclose(file);
  return setup(f, header, data, data_size, name);
}

// Copies everything it needs, so the caller's bytes may go once this returns.
int jx_flic_open_memory(JX_FLIC* f, const uint8_t* bytes, int32_t size, const char* name) {
  if (!f) return 0;
  memset(f, 0, sizeof *f);
  if (!bytes || size < JX_FLIC_HEADER_SIZE) return 0;
  int32_t data_size = size - JX_FLIC_HEADER_SIZE;
  uint8_t* data = static_cast<uint8_t*>(jx_mem_malloc(data_size > 0 ? data_size : 1));
  if (!data) return 0;
  if (data_size > 0) memcpy(data, bytes + JX_FLIC_HEADER_SIZE, size_t(data_size));
  return setup(f, bytes, data, data_size, name);
}

void jx_flic_close(JX_FLIC* f) {
  if (f) release(f);
}

// Returns 1 only when a frame was decoded; 0 means it isn't due yet or the chunk found there held
// none.
int jx_flic_next_frame(JX_FLIC* f, int force) {
  if (!f || !f->data || !f->frame) return 0;
  uint32_t t = now();
  // The first frame after opening or rewinding never waits, and a force of 1 skips the wait for
  // any frame.
  if (force != 1 && f->current_frame != 0 && os_ticks_since(t, f->last_tick) < uint32_t(f->delay)) return 0;
  // With a frame count of 3 the frame number runs 1, 2, 3, 1, and the return to 1 also takes the
  // position back to the loop start.
  if (f->current_frame < f->frame_count) {
    ++f->current_frame;
  } else {
    f->current_frame = 1;
    f->next_chunk = f->loop_start;
  }
  int decoded = 0;
  int32_t pos = f->next_chunk;
  int32_t size = chunk_size(f, pos);
  // One prefix chunk may stand before the frame; it is stepped over within the same call.
  if (size && le16(f->data + pos + 4) == CHUNK_PREFIX) {
    pos += size;
    size = chunk_size(f, pos);
  }
  if (size) {
    if (le16(f->data + pos + 4) == CHUNK_FRAME) {
      decode_frame(f, pos, pos + size);
      decoded = 1;
    }
    // A whole chunk of another type is passed too, using up this call and its frame number.
    pos += size;
  } else {
    pos = f->data_size;  // a broken chunk ends the data; the next loop starts over
  }
  f->next_chunk = pos;
  // Uses the time taken before decoding, so the decoding time counts towards the next delay.
  f->last_tick = t;
  return decoded;
}

void jx_flic_clear(JX_FLIC* f) {
  if (f && f->frame) memset(f->frame, 0, size_t(f->frame_size));
}

// The next advance decodes at once from the start; the pixels and the palette stay as they are
// until then.
void jx_flic_rewind(JX_FLIC* f) {
  if (!f) return;
  f->current_frame = 0;
  f->next_chunk = f->data_start;
}

void jx_flic_to_bitmap(JX_FLIC* f, PCX_BITMAP* bitmap, int mode) {
  if (!f || !bitmap || !f->frame) return;
  PCX_BITMAP src{};
  // Mode 2 makes a difference only when the bitmap's size is not that of the animation.
  uint8_t flags = (mode == 2 && (bitmap->line_width != f->width || bitmap->line_count != f->height)) ? 0x82 : 0x01;
  // The OpenGL copy converts its source for good and keeps a texture in it:
  // it gets a bitmap of its own, never the record over the frame buffer.
  const bool gl = !(flags & JX_COPY_SOFTWARE) && jx_bit_copy_through_gl();
  bool temporary = bitmap->bits_per_pixel != f->depth || gl;
  // Without a temporary, src merely borrows the frame buffer and the palette of the record, so it
  // must not be freed below.
  if (!temporary) {
    src.x = int16_t(f->x + bitmap->x);
    src.y = int16_t(f->y + bitmap->y);
    src.width = src.line_width = f->width;
    src.height = src.line_count = f->height;
    src.bits_per_pixel = 8;
    src.palette = f->palette;
    src.pixels = f->frame;
  } else {
    JX_RECT r = {0, 0, f->width, f->height};
    if (!jx_bit_alloc(&src, &r, 8)) return;
    memcpy(src.pixels, f->frame, size_t(f->frame_size));
    src.palette = f->palette;
    // The temporary bitmap counts as one more holder of the palette, which the record goes on
    // using after the temporary is freed.
    if (src.palette) ++src.palette->count;
  }
  jx_bit_copy(bitmap, &src, nullptr, nullptr, flags);
  if (temporary) jx_bit_free(&src);
}
