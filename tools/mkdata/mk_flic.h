// FLI/FLC animation writer: files built chunk by chunk, for fixtures, fuzz seeds
// and sample data. A frame is width x height palette indexes, row by row. The
// encoders make only well-formed chunks; tests that need a broken one build it
// from flic_subchunk with their own payload.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/mkdata/mk_bytes.h"

namespace mk {

using Frame = std::vector<uint8_t>;

// A subchunk: size, type, payload.
Bytes flic_subchunk(uint16_t type, const Bytes& payload);
// A frame chunk (type 0xF1FA, or 0xF100 for the FLC prefix) holding the subchunks.
Bytes flic_frame(const std::vector<Bytes>& subs, uint16_t type = 0xF1FA);
// The whole file: the 128-byte header (FLI 0xAF11 or FLC 0xAF12, depth 8) and the
// chunks; `frames` is the header's frame count (a ring frame not counted), `speed`
// the delay in FLI ticks or FLC milliseconds.
Bytes flic_file(bool flc, int w, int h, int frames, int speed, const std::vector<Bytes>& chunks);

// COLOR_64 (six_bit) or COLOR_256 from entry `first`, rgb.size() / 3 (1..256) colours.
Bytes flic_color_chunk(bool six_bit, int first, const std::vector<uint8_t>& rgb);
// BYTE_RUN: runs of equal bytes and literal copies filling every line.
Bytes flic_byte_run(const Frame& f, int w, int h);
// DELTA_FLI from a to b: the changed lines, with skips, copies and repeats.
Bytes flic_delta_fli(const Frame& a, const Frame& b, int w, int h);
// DELTA_FLC (word packets, even widths): unchanged lines become line skips.
Bytes flic_delta_flc(const Frame& a, const Frame& b, int w, int h);
Bytes flic_copy(const Frame& f);  // FLI_COPY: the frame as it is
Bytes flic_black();               // BLACK: every pixel 0

// A frame of blocks and noise from the project's generator, and a copy with a
// few rectangles changed.
Frame flic_picture(int w, int h, uint32_t seed);
Frame flic_edit(Frame f, int w, int h, uint32_t seed);
// `count` palette colours from the generator; components below 64 when six_bit.
std::vector<uint8_t> flic_palette(uint32_t seed, bool six_bit, int count = 256);

// A well-formed animation with every chunk type: frame 1 a palette and a
// BYTE_RUN (FLC: behind a prefix chunk), then deltas, BLACK, FLI_COPY (BYTE_RUN
// where the width is not a multiple of 4), a partial palette change, and a last
// delta with an unknown subchunk. `frames` receives the frame count.
Bytes flic_sample(bool flc, int w, int h, uint32_t seed, int* frames = nullptr);

}  // namespace mk
