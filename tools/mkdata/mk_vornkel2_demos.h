// VORNKEL2's demo files, written directly (the game replays any such file);
// a header of their own, free of the map writers' records.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/mkdata/mk_bytes.h"

namespace mk {

// A demo file: header (level, key count, number count), key bytes, numbers.
Bytes vornkel2_demo_file(int32_t level, const std::vector<uint8_t>& keys, const std::vector<int32_t>& numbers);
// The sample demos: a short walk of level 1 (DEMOS\DEMO1.DAT) and one of
// level 2 under the credits (DEMOS\DEMO2.DAT); numbers of jx_rand.
Bytes vornkel2_demo(int level);
// The key bytes of those walks (bits: 1 left, 2 right, 4 up, 8 down, 16 jump).
std::vector<uint8_t> vornkel2_demo_keys(int level);

}  // namespace mk
