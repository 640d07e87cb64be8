/*
 * Builds FLI and FLC animations in memory from the inside out: an encoder turns colours or pixels
 * into a payload, flic_subchunk puts size and type before it, flic_frame gathers subchunks and
 * flic_file sets the file header in front. The sizes written at these three levels include their
 * own headers. The delta encoders need the frame shown before as well as the new one, so a caller
 * must chain them in playing order. flic_sample runs the whole path on pictures made from a seed.
 */
#include "tools/mkdata/mk_flic.h"

#include <cstring>

#include "platform/base/jx_base.h"

namespace mk {

// The size counts the 6 bytes of size and type too, so a 3-byte payload gives 9.
Bytes flic_subchunk(uint16_t type, const Bytes& payload) {
  Bytes b;
  put32(b, uint32_t(payload.size() + 6));
  put16(b, type);
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

Bytes flic_frame(const std::vector<Bytes>& subs, uint16_t type) {
  Bytes b;
  put32(b, 0);
  put16(b, type);
  put16(b, uint16_t(subs.size()));
  b.resize(16, 0);
  for (const Bytes& s : subs) b.insert(b.end(), s.begin(), s.end());
  // The total is known only once the subchunks are in, so it replaces the zero written first.
  set32(b, 0, uint32_t(b.size()));
  return b;
}

Bytes flic_file(bool flc, int w, int h, int frames, int speed, const std::vector<Bytes>& chunks) {
  Bytes b(128, 0);
  set16(b, 4, flc ? 0xAF12 : 0xAF11);
  set16(b, 6, unsigned(frames));
  set16(b, 8, unsigned(w));
  set16(b, 10, unsigned(h));
  b[12] = 8;  // depth
  set16(b, 16, unsigned(speed));
  if (flc) set32(b, 80, 128);  // offset of frame 1
  for (const Bytes& c : chunks) b.insert(b.end(), c.begin(), c.end());
  set32(b, 0, uint32_t(b.size()));
  return b;
}

// COLOR_256 / COLOR_64 from entry `first`, `count` (1..256) colours.
Bytes flic_color_chunk(bool six_bit, int first, const std::vector<uint8_t>& rgb) {
  Bytes p;
  put16(p, 1);
  p.push_back(uint8_t(first));
  // The count has a single byte, so a full palette of 256 colours is written as 0.
  p.push_back(uint8_t(rgb.size() / 3 == 256 ? 0 : rgb.size() / 3));
  p.insert(p.end(), rgb.begin(), rgb.end());
  return flic_subchunk(six_bit ? 11 : 4, p);
}

// BYTE_RUN with runs of equal bytes (positive counts) and literal copies
// (negative counts); the packets fill every line exactly.
Bytes flic_byte_run(const Frame& f, int w, int h) {
  // Each line is coded alone, as a packet count and its packets, so no run crosses into the next
  // row. The row 5 5 5 7 8 gives count 2, then 3 5 (repeat) and 0xFE 7 8 (two literals).
  Bytes p;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = &f[size_t(y) * w];
    Bytes line;
    int packets = 0;
    for (int x = 0; x < w;) {
      int run = 1;
      while (x + run < w && run < 127 && row[x + run] == row[x]) ++run;
      if (run >= 3) {
        line.push_back(uint8_t(run));
        line.push_back(row[x]);
        x += run;
      } else {
        // The literal stops where three equal pixels begin, leaving them to a repeat packet. It
        // takes at least one pixel, because a run of three at x would have gone to the branch
        // above, so the loop always advances.
        int lit = 0;
        while (x + lit < w && lit < 127) {
          int r = 1;
          while (x + lit + r < w && r < 3 && row[x + lit + r] == row[x + lit]) ++r;
          if (r >= 3) break;
          ++lit;
        }
        line.push_back(uint8_t(-lit));
        line.insert(line.end(), row + x, row + x + lit);
        x += lit;
      }
      ++packets;
    }
    p.push_back(uint8_t(packets));
    p.insert(p.end(), line.begin(), line.end());
  }
  return flic_subchunk(15, p);
}

// DELTA_FLI between two frames: changed lines only, with skips, literal
// copies and repeats (negative counts).
Bytes flic_delta_fli(const Frame& a, const Frame& b, int w, int h) {
  int first = -1, last = -1;
  for (int y = 0; y < h; ++y)
    if (memcmp(&a[size_t(y) * w], &b[size_t(y) * w], size_t(w)) != 0) {
      if (first < 0) first = y;
      last = y;
    }
  Bytes p;
  if (first < 0) first = last = 0;
  put16(p, uint16_t(first));
  put16(p, uint16_t(last - first + 1));
  for (int y = first; y <= last; ++y) {
    const uint8_t* ra = &a[size_t(y) * w];
    const uint8_t* rb = &b[size_t(y) * w];
    Bytes line;
    int packets = 0, x = 0;
    while (x < w) {
      int skip = 0;
      while (x + skip < w && ra[x + skip] == rb[x + skip] && skip < 255) ++skip;
      if (x + skip >= w) break;
      x += skip;
      int run = 1;
      while (x + run < w && run < 127 && rb[x + run] == rb[x]) ++run;
      line.push_back(uint8_t(skip));
      if (run >= 3) {
        // The signs are the reverse of BYTE_RUN: here a negative count repeats and a positive one
        // copies.
        line.push_back(uint8_t(-run));
        line.push_back(rb[x]);
        x += run;
      } else {
        int lit = 0;
        while (x + lit < w && lit < 127 && ra[x + lit] != rb[x + lit]) ++lit;
        // A skip stops at 255 even when more pixels are unchanged, and the literal is then empty.
        // Copying one unchanged pixel keeps the loop moving: after 300 equal pixels' first 255,
        // one is copied and the next skip is 44.
        if (lit == 0) lit = 1;
        line.push_back(uint8_t(lit));
        line.insert(line.end(), rb + x, rb + x + lit);
        x += lit;
      }
      ++packets;
    }
    p.push_back(uint8_t(packets));
    p.insert(p.end(), line.begin(), line.end());
  }
  return flic_subchunk(12, p);
}

// DELTA_FLC (word packets) for even widths: unchanged lines become skips.
Bytes flic_delta_flc(const Frame& a, const Frame& b, int w, int h) {
  Bytes p;
  put16(p, 0);  // coded lines, filled in below
  int coded = 0, skip_lines = 0;
  for (int y = 0; y < h; ++y) {
    const uint8_t* ra = &a[size_t(y) * w];
    const uint8_t* rb = &b[size_t(y) * w];
    if (memcmp(ra, rb, size_t(w)) == 0) {
      ++skip_lines;
      continue;
    }
    // Skipped lines are held back until a changed line follows, so unchanged lines at the bottom
    // write nothing. Three of them become 0xFFFD, and they are not counted as coded lines.
    if (skip_lines) put16(p, uint16_t(-skip_lines));
    skip_lines = 0;
    Bytes line;
    int packets = 0, x = 0;  // x in pixels, always even
    while (x < w) {
      int skip = 0;
      // Pixels are compared in pairs, which is why the width must be even: an odd one would read
      // past the row. The limit of 254 keeps the skip even and within its byte.
      while (x + skip < w && ra[x + skip] == rb[x + skip] && rb[x + skip + 1] == ra[x + skip + 1] && skip < 254)
        skip += 2;
      if (x + skip >= w) break;
      x += skip;
      int run = 1;  // in words
      while (x + 2 * run < w && run < 127 && rb[x + 2 * run] == rb[x] && rb[x + 2 * run + 1] == rb[x + 1]) ++run;
      line.push_back(uint8_t(skip));
      if (run >= 2) {
        line.push_back(uint8_t(-run));
        line.push_back(rb[x]);
        line.push_back(rb[x + 1]);
        x += 2 * run;
      } else {
        // Starting at one word guarantees progress when the skip stopped at its limit in front of
        // an unchanged word. Counts are in words, so lit = 3 copies 6 bytes.
        int lit = 1;
        while (x + 2 * lit < w && lit < 127 &&
               (ra[x + 2 * lit] != rb[x + 2 * lit] || ra[x + 2 * lit + 1] != rb[x + 2 * lit + 1]))
          ++lit;
        line.push_back(uint8_t(lit));
        line.insert(line.end(), rb + x, rb + x + 2 * lit);
        x += 2 * lit;
      }
      ++packets;
    }
    put16(p, uint16_t(packets));
    p.insert(p.end(), line.begin(), line.end());
    ++coded;
  }
  if (coded == 0) {  // one empty coded line keeps the chunk meaningful
    put16(p, 0);
    coded = 1;
  }
  p[0] = uint8_t(coded);
  p[1] = uint8_t(coded >> 8);
  return flic_subchunk(7, p);
}

Bytes flic_copy(const Frame& f) { return flic_subchunk(16, f); }
Bytes flic_black() { return flic_subchunk(13, {}); }

// A frame of blocks and noise from the project's generator.
Frame flic_picture(int w, int h, uint32_t seed) {
  Frame f(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The step advances this function's own copy of the seed, so the caller's value stays the
      // same. Five of the eight low-bit patterns draw the block colour, shifted by up to 2, and
      // the other three draw noise.
      int v = jx_rand_step(&seed);
      f[size_t(y) * w + x] = (v & 7) < 5 ? uint8_t((x / 7 + y / 3) * 13 + seed % 3) : uint8_t(v >> 4);
    }
  return f;
}

// Changes a few rectangles of a frame, with long equal runs.
Frame flic_edit(Frame f, int w, int h, uint32_t seed) {
  for (int k = 0; k < 4; ++k) {
    int x0 = jx_rand_step(&seed) % w, y0 = jx_rand_step(&seed) % h;
    int rw = 1 + jx_rand_step(&seed) % 20, rh = 1 + jx_rand_step(&seed) % 5;
    uint8_t v = uint8_t(jx_rand_step(&seed));
    // Rectangles are clipped at the right and bottom edges. Columns divisible by 4 get v + x,
    // which leaves up to three equal pixels between them, just enough for a repeat packet in
    // flic_delta_fli.
    for (int y = y0; y < y0 + rh && y < h; ++y)
      for (int x = x0; x < x0 + rw && x < w; ++x) f[size_t(y) * w + x] = (x & 3) ? v : uint8_t(v + x);
  }
  return f;
}

std::vector<uint8_t> flic_palette(uint32_t seed, bool six_bit, int count) {
  std::vector<uint8_t> rgb(size_t(count) * 3);
  for (uint8_t& c : rgb) c = uint8_t(jx_rand_step(&seed) & (six_bit ? 63 : 255));
  return rgb;
}

Bytes flic_sample(bool flc, int w, int h, uint32_t seed, int* frames) {
  const bool six = !flc;
  const Frame f1 = flic_picture(w, h, seed), f2 = flic_edit(f1, w, h, seed + 1);
  // There is no f3, since the third frame is the BLACK chunk. f4 is stored whole after it, giving
  // the later deltas a known base.
  const Frame f4 = flic_picture(w, h, seed + 2), f5 = flic_edit(f4, w, h, seed + 3), f6 = flic_edit(f5, w, h, seed + 4);
  auto delta = [&](const Frame& a, const Frame& b) { return flc ? flic_delta_flc(a, b, w, h) : flic_delta_fli(a, b, w, h); };
  std::vector<Bytes> chunks;
  if (flc) chunks.push_back(flic_frame({flic_subchunk(3, {1, 2, 3})}, 0xF100));
  chunks.push_back(flic_frame({flic_color_chunk(six, 0, flic_palette(seed, six)), flic_byte_run(f1, w, h)}));
  chunks.push_back(flic_frame({delta(f1, f2)}));
  chunks.push_back(flic_frame({flic_black()}));
  // ffmpeg takes FLI_COPY only with rows padded to 4 bytes: other widths get a BYTE_RUN.
  chunks.push_back(flic_frame({w % 4 == 0 ? flic_copy(f4) : flic_byte_run(f4, w, h)}));
  chunks.push_back(flic_frame({flic_color_chunk(six, 17, flic_palette(seed + 9, six, 20)), delta(f4, f5)}));
  chunks.push_back(flic_frame({delta(f5, f6), flic_subchunk(18, {9, 9, 9, 9})}));  // an unknown subchunk is skipped
  // The prefix chunk is no frame, so both formats report 6.
  const int count = int(chunks.size()) - (flc ? 1 : 0);
  if (frames) *frames = count;
  return flic_file(flc, w, h, count, flc ? 40 : 5, chunks);
}

}  // namespace mk
