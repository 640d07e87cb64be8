// The input layout of zardek_world_fuzz: two bytes (little-endian) give the
// length of the definition file, which follows; the rest is the map.
#pragma once
#include <cstdint>
#include <string>

#include "tools/mkdata/mk_bytes.h"

namespace zardek_fuzz {

inline mk::Bytes input(const std::string& definition, const mk::Bytes& map) {
  mk::Bytes b;
  const size_t n = definition.size() < 0xFFFF ? definition.size() : 0xFFFF;
  b.push_back(uint8_t(n & 0xFF));
  b.push_back(uint8_t(n >> 8));
  b.insert(b.end(), definition.begin(), definition.begin() + long(n));
  b.insert(b.end(), map.begin(), map.end());
  return b;
}

}  // namespace zardek_fuzz
