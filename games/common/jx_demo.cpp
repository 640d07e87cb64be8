// The demo recorder: numbers and movement bytes recorded or replayed, and
// the demo files.
#include "games/common/jx_demo.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "os/os_file.h"
#include "platform/base/jx_base.h"
#include "platform/io/jx_io.h"

namespace jxframe {

namespace {

enum { kHeader = 12, kHighestNumber = 32767 };

int32_t le32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void put_le32(uint8_t* p, int32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(uint32_t(v) >> (8 * i));
}

}  // namespace

void DemoRecorder::fail(const char* text) const { services_.fatal(text); }

void DemoRecorder::reset() {
  playback = recording = finished = false;
  movement_position = demo_length = rand_count = demo_rands = 0;
  rand_table = nullptr;
  movement_table = nullptr;
}

void DemoRecorder::allocate() {
  rand_table = static_cast<int32_t*>(services_.allocate(sizes.rands * 4, "rand table"));
  if (!rand_table) {
    fail("Not enough memory for Rand Table");
    return;
  }
  movement_table = static_cast<uint8_t*>(services_.allocate(sizes.moves, "player movement table"));
  if (!movement_table) {
    fail("Not enough memory for Player_Movement_Table");
    return;
  }
  memset(rand_table, 0, size_t(sizes.rands) * 4);
  memset(movement_table, 0, size_t(sizes.moves));
}

void DemoRecorder::free() {
  if (rand_table) services_.release(rand_table);
  if (movement_table) services_.release(movement_table);
  rand_table = nullptr;
  movement_table = nullptr;
}

int32_t DemoRecorder::rand() {
  if (playback) {
    // Past the recorded numbers: 0, and the demo is over.
    if (!rand_table || rand_count < 0 || rand_count >= demo_rands) {
      finished = true;
      return 0;
    }
    return rand_table[rand_count++];
  }
  const int32_t v = jx_rand();
  if (recording && rand_table) {
    if (rand_count >= 0 && rand_count < sizes.rands) rand_table[rand_count] = v;
    rand_count++;
    if (rand_count > sizes.rands - 1) fail("Too many rand steps...");
  }
  return v;
}

uint8_t DemoRecorder::movement(uint8_t live) {
  const int32_t p = movement_position;
  if (playback) return movement_table && p >= 0 && p < demo_length && p < sizes.moves ? movement_table[p] : 0;
  if (movement_table && p >= 0 && p < sizes.moves) movement_table[p] = live;
  return live;
}

void DemoRecorder::step() {
  finished = false;
  if (!recording && !playback) return;
  if (playback) {
    if (movement_position >= demo_length) finished = true;
    if (movement_position < sizes.moves) movement_position++;
    return;
  }
  if (movement_position >= sizes.moves) {
    fail("Too many demo steps...");
    return;
  }
  movement_position++;
}

void DemoRecorder::start_recording() {
  if (playback) return;
  recording = true;
  rand_count = 0;
  movement_position = 0;
}

void DemoRecorder::restart_counts() {
  rand_count = 0;
  movement_position = 0;
}

bool DemoRecorder::read(const char* name, int32_t highest_level, int32_t* level) {
  JX_FILE* f = jx_io_fopen(name, "rb");
  if (!f) {
    fail("Cant open demo file");
    return false;
  }
  // Nothing valid is larger than its header and both full tables.
  const size_t largest = size_t(kHeader) + size_t(sizes.moves) + 4 * size_t(sizes.rands);
  std::vector<uint8_t> bytes(largest + 1);
  const size_t size = jx_io_fread(bytes.data(), 1, bytes.size(), f);
  jx_io_fclose(f);
  bool ok = size >= kHeader;
  int32_t file_level = 0, moves = 0, rands = 0;
  if (ok) {
    file_level = le32(&bytes[0]);
    moves = le32(&bytes[4]);
    rands = le32(&bytes[8]);
    ok = file_level >= 1 && file_level <= highest_level && moves >= 0 && moves <= sizes.moves && rands >= 0 &&
         rands <= sizes.rands && size >= size_t(kHeader) + size_t(moves) + 4 * size_t(rands);
  }
  for (int32_t i = 0; ok && i < rands; ++i) {
    const int32_t v = le32(&bytes[kHeader + size_t(moves) + 4 * size_t(i)]);
    ok = v >= 0 && v <= kHighestNumber;
  }
  if (!ok || !rand_table || !movement_table) {
    fail(("Bad demo file: " + std::string(name)).c_str());
    return false;
  }
  *level = file_level;
  demo_length = moves;
  demo_rands = rands;
  memcpy(movement_table, &bytes[kHeader], size_t(moves));
  for (int32_t i = 0; i < rands; ++i) rand_table[i] = le32(&bytes[kHeader + size_t(moves) + 4 * size_t(i)]);
  return true;
}

void DemoRecorder::write(const char* name, int32_t level) {
  recording = false;
  const int32_t moves = movement_position < 0 ? 0 : (movement_position > sizes.moves ? sizes.moves : movement_position);
  const int32_t rands = rand_count < 0 ? 0 : (rand_count > sizes.rands ? sizes.rands : rand_count);
  std::vector<uint8_t> out(size_t(kHeader) + size_t(moves) + 4 * size_t(rands));
  put_le32(&out[0], level);
  put_le32(&out[4], moves);
  put_le32(&out[8], rands);
  if (movement_table) memcpy(&out[kHeader], movement_table, size_t(moves));
  for (int32_t i = 0; i < rands && rand_table; ++i)
    put_le32(&out[kHeader + size_t(moves) + 4 * size_t(i)], rand_table[i]);
  if (!os_file_replace(name, out.data(), out.size())) fail("Cant create demo save file!");
}

}  // namespace jxframe
