/*
 * Assembles a PNG in memory from its signature and a run of chunks. The two public functions share
 * one builder and differ in colour type, bytes per pixel and palette. The builder puts a filter
 * byte before each row, wraps the rows as a zlib stream and frames the result with its length and
 * CRC.
 */
#include "tools/mkdata/mk_png.h"

#include <zlib.h>

#include <string>

namespace mk {

namespace {

void put32be(Bytes& b, uint32_t v) {
  for (int i = 3; i >= 0; i--) b.push_back(uint8_t(v >> (8 * i)));
}

void chunk(Bytes& b, const char* type, const Bytes& data) {
  put32be(b, uint32_t(data.size()));
  const size_t at = b.size();
  b.insert(b.end(), type, type + 4);
  b.insert(b.end(), data.begin(), data.end());
  // The CRC covers the type and the data but not the length, so `at` is taken after the length is
  // written.
  put32be(b, uint32_t(crc32(0, b.data() + at, uInt(b.size() - at))));
}

// A zlib stream of stored blocks (at most 65535 bytes each).
Bytes stored(const Bytes& raw) {
  Bytes z = {0x78, 0x01};
  size_t at = 0;
  do {
    const size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
    // The flag marks the last block: 70000 bytes make one of 65535 with 0 and one of 4465 with 1.
    // Empty input still passes here once, giving the single final block a stream needs.
    z.push_back(at + n == raw.size() ? 1 : 0);
    put16(z, unsigned(n));
    put16(z, unsigned(~n & 0xFFFF));
    z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + n));
    at += n;
  } while (at < raw.size());
  put32be(z, uint32_t(adler32(1, raw.data(), uInt(raw.size()))));
  return z;
}

Bytes png(int width, int height, int colour_type, int channels, const std::vector<uint8_t>& pixels,
          const std::vector<uint8_t>& palette) {
  Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes header;
  put32be(header, uint32_t(width));
  put32be(header, uint32_t(height));
  header.push_back(8);
  header.push_back(uint8_t(colour_type));
  header.push_back(0);
  header.push_back(0);
  header.push_back(0);
  chunk(b, "IHDR", header);
  if (!palette.empty()) chunk(b, "PLTE", palette);
  Bytes raw;
  const size_t row = size_t(width) * size_t(channels);
  for (int y = 0; y < height; y++) {
    raw.push_back(0);  // no filter
    raw.insert(raw.end(), pixels.begin() + long(size_t(y) * row), pixels.begin() + long(size_t(y + 1) * row));
  }
  chunk(b, "IDAT", stored(raw));
  chunk(b, "IEND", {});
  return b;
}

}  // namespace

Bytes png_rgb(int width, int height, const std::vector<uint8_t>& rgb) { return png(width, height, 2, 3, rgb, {}); }

Bytes png_indexed(int width, int height, const std::vector<uint8_t>& indexes, const std::vector<uint8_t>& palette) {
  return png(width, height, 3, 1, indexes, palette);
}

}  // namespace mk
