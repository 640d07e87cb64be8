#include "tools/mkdata/mk_flic.h"

namespace mk {

Bytes flic_subchunk(uint16_t type, const Bytes& payload) {
  Bytes b;
  put32(b, uint32_t(payload.size() + 6));
  put16(b, type);
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

Bytes flic_frame(const std::vector<Bytes>& subchunks, uint16_t type) {
  Bytes b;
  put32(b, 0);
  put16(b, type);
  put16(b, uint16_t(subchunks.size()));
  b.resize(16, 0);
  for (const Bytes& s : subchunks) b.insert(b.end(), s.begin(), s.end());
  set32(b, 0, uint32_t(b.size()));
  return b;
}

Bytes flic_file(bool flc, int width, int height, int frames, int speed, const std::vector<Bytes>& chunks) {
  Bytes b(128, 0);
  set16(b, 4, flc ? 0xAF12 : 0xAF11);
  set16(b, 6, unsigned(frames));
  set16(b, 8, unsigned(width));
  set16(b, 10, unsigned(height));
  b[12] = 8;  // depth
  set16(b, 16, unsigned(speed));
  if (flc) set32(b, 80, 128);  // offset of frame 1
  for (const Bytes& c : chunks) b.insert(b.end(), c.begin(), c.end());
  set32(b, 0, uint32_t(b.size()));
  return b;
}

Bytes flic_color_chunk(bool six_bit, int first, const std::vector<uint8_t>& rgb) {
  Bytes p;
  put16(p, 1);
  p.push_back(uint8_t(first));
  p.push_back(uint8_t(rgb.size() / 3 == 256 ? 0 : rgb.size() / 3));
  p.insert(p.end(), rgb.begin(), rgb.end());
  return flic_subchunk(six_bit ? 11 : 4, p);
}

}  // namespace mk
