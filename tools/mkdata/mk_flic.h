// FLI/FLC files built chunk by chunk: frames of subchunks behind a 128-byte
// header (frame count, size, depth 8, speed; an FLC also records where frame 1
// starts).
#pragma once
#include <cstdint>
#include <vector>

#include "tools/mkdata/mk_bytes.h"

namespace mk {

Bytes flic_subchunk(uint16_t type, const Bytes& payload);
// A frame chunk (type 0xF1FA, or the prefix chunk 0xF100) holding the subchunks.
Bytes flic_frame(const std::vector<Bytes>& subchunks, uint16_t type = 0xF1FA);
Bytes flic_file(bool flc, int width, int height, int frames, int speed, const std::vector<Bytes>& chunks);
// COLOR_256 (or COLOR_64) from entry `first`: one packet of rgb.size() / 3 colours (1..256).
Bytes flic_color_chunk(bool six_bit, int first, const std::vector<uint8_t>& rgb);

}  // namespace mk
