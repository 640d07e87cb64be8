// Little-endian byte building for the file writers of mkdata_lib.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace mk {

using Bytes = std::vector<uint8_t>;

inline void put8(Bytes& b, unsigned v) { b.push_back(uint8_t(v)); }
inline void put16(Bytes& b, unsigned v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
inline void put_f32(Bytes& b, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  put32(b, bits);
}
inline void set16(Bytes& b, size_t at, unsigned v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
inline void set32(Bytes& b, size_t at, uint32_t v) {
  set16(b, at, v & 0xFFFF);
  set16(b, at + 2, v >> 16);
}
// A text's bytes as they stand (the sample sets' text files).
inline Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline void put_text(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
// A fixed-size field: the text cut or padded with zero bytes.
inline void put_fixed(Bytes& b, const std::string& s, size_t n) {
  for (size_t i = 0; i < n; ++i) b.push_back(i < s.size() ? uint8_t(s[i]) : 0);
}

// Replaces a plain file with the bytes; false (and the older file kept) when
// the write fails.
bool write_file(const std::string& path, const Bytes& bytes);

}  // namespace mk
