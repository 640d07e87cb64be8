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

// The header is three 4-byte numbers; kHighestNumber is the largest random number that read()
// accepts.
enum { kHeader = 12, kHighestNumber = 32767 };

// Bytes are joined as unsigned values, so a set top bit never shifts into a sign and the host's
// byte order does not matter: 01 02 00 00 gives 513.
int32_t le32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void put_le32(uint8_t* p, int32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(uint32_t(v) >> (8 * i));
}

}  // namespace

// The text with its "%s" replaced by the file's name (texts come from code,
// names from anywhere: no format is applied).
void DemoRecorder::report(const char* text, const char* name) const {
  // Only the first "%s" is replaced; a text without one is reported unchanged, and the name is
  // then dropped.
  std::string t = text ? text : "";
  const size_t at = t.find("%s");
  if (at != std::string::npos) t.replace(at, 2, name ? name : "");
  services_.fatal(t.c_str());
}

void DemoRecorder::reset() {
  playback = recording = finished = numbers_used_up = false;
  movement_position = demo_length = rand_count = demo_rands = 0;
  rand_table = nullptr;
  movement_table = nullptr;
}

// Existing table pointers are overwritten, so tables still held must be freed first. If the fatal
// routine returns after the second allocation fails, the first table stays held and free() can
// still release it.
void DemoRecorder::allocate() {
  rand_table = static_cast<int32_t*>(services_.allocate(sizes.rands * 4, "rand table"));
  if (!rand_table) {
    fail(texts_.no_rand_memory);
    return;
  }
  movement_table = static_cast<uint8_t*>(services_.allocate(sizes.moves, "player movement table"));
  if (!movement_table) {
    fail(texts_.no_movement_memory);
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

// During playback the generator is not touched, so a replay does not advance its sequence.
int32_t DemoRecorder::rand() {
  if (playback) {
    // Past the recorded numbers: 0, and the demo is over.
    if (!rand_table || rand_count < 0 || rand_count >= demo_rands) {
      finished = numbers_used_up = true;
      return 0;
    }
    return rand_table[rand_count++];
  }
  const int32_t v = jx_rand();
  if (recording && rand_table) {
    // With 10 entries and whole_tables set, the tenth number is stored quietly and the eleventh is
    // fatal. Without it, the tenth is stored and is then fatal at once, by the check after the
    // count.
    if (sizes.whole_tables && (rand_count < 0 || rand_count >= sizes.rands)) {
      fail(texts_.too_many_rands);
      return v;
    }
    if (rand_count >= 0 && rand_count < sizes.rands) rand_table[rand_count] = v;
    rand_count++;
    if (!sizes.whole_tables && rand_count > sizes.rands - 1) fail(texts_.too_many_rands);
  }
  return v;
}

// The position is only read here; step() moves it, so repeated calls within one tick use the same
// byte. The live byte is stored even when no recording runs.
uint8_t DemoRecorder::movement(uint8_t live) {
  const int32_t p = movement_position;
  if (playback) return movement_table && p >= 0 && p < demo_length && p < sizes.moves ? movement_table[p] : 0;
  if (movement_table && p >= 0 && p < sizes.moves) movement_table[p] = live;
  return live;
}

void DemoRecorder::step() {
  // This also clears a finish set by rand(), so callers must look at `finished` before the next
  // step; numbers_used_up stays set.
  finished = false;
  if (!recording && !playback) return;
  if (playback) {
    // The position is tested before it moves. For a demo of 3 bytes, the steps from positions 0, 1
    // and 2 leave `finished` false and the fourth sets it.
    if (movement_position >= demo_length) finished = true;
    if (movement_position < sizes.moves) movement_position++;
    return;
  }
  if (movement_position >= sizes.moves) {
    fail(texts_.too_many_steps);
    return;
  }
  movement_position++;
}

bool DemoRecorder::key_bit(uint8_t bit, bool live) {
  const int32_t p = movement_position;
  if (playback)
    return movement_table && p >= 0 && p < demo_length && p < sizes.moves && (movement_table[p] & bit) != 0;
  if (recording) {
    if (!movement_table || p < 0 || p >= sizes.moves) {
      fail(texts_.too_many_moves);
      return live;
    }
    // Only the given bit changes, so several keys can share one step's byte: 0101 with bit 0010
    // pressed becomes 0111.
    movement_table[p] = uint8_t(live ? movement_table[p] | bit : movement_table[p] & ~bit);
  }
  return live;
}

bool DemoRecorder::advance() {
  if (!recording && !playback) return false;
  // The position stops at the last entry here, whereas step() lets it reach sizes.moves.
  if (movement_position + 1 >= sizes.moves) {
    fail(texts_.too_many_steps);
  } else {
    movement_position++;
    // key_bit() changes single bits, so anything left from an earlier recording would otherwise
    // survive in the bits not asked for.
    if (recording && movement_table) movement_table[movement_position] = 0;
  }
  // Tested after the move, unlike in step(): a demo of 3 bytes is over on the third call.
  return playback && (movement_position >= demo_length || numbers_used_up);
}

DemoLoad DemoRecorder::load_file(const char* name, const DemoSizes& sizes, DemoFile* out) {
  JX_FILE* f = name ? jx_io_fopen(name, "rb") : nullptr;
  if (!f) return DemoLoad::CANT_OPEN;
  // The header first: the counts are checked before their bytes are read.
  DemoFile d;
  d.bytes.resize(kHeader);
  bool ok = jx_io_fread(d.bytes.data(), 1, kHeader, f) == size_t(kHeader);
  if (ok) {
    d.level = le32(&d.bytes[0]);
    d.moves = le32(&d.bytes[4]);
    d.rands = le32(&d.bytes[8]);
    // Both counts are bounded before the resize below, so a damaged header cannot demand a huge
    // buffer.
    ok = d.moves >= 0 && d.moves <= sizes.moves && d.rands >= 0 && d.rands <= sizes.rands;
  }
  if (ok) {
    // For 3 movement bytes and 2 numbers the body is 3 + 8 = 11 bytes and the file 23; extra bytes
    // after that are ignored.
    const size_t body = size_t(d.moves) + 4 * size_t(d.rands);
    d.bytes.resize(size_t(kHeader) + body);
    ok = body == 0 || jx_io_fread(&d.bytes[kHeader], 1, body, f) == body;
  }
  jx_io_fclose(f);
  if (!ok) return DemoLoad::BAD;
  *out = std::move(d);
  // The pointers are set once the bytes have their final owner. A copied DemoFile would still
  // point into the source's buffer.
  out->move_bytes = out->bytes.data() + kHeader;
  out->rand_bytes = out->move_bytes + out->moves;
  return DemoLoad::OK;
}

void DemoRecorder::use(const DemoFile& file) {
  if (!rand_table || !movement_table) return;
  // The counts are clamped again because the file may have been loaded against other sizes than
  // this recorder's.
  const int32_t moves = file.moves < sizes.moves ? file.moves : sizes.moves;
  const int32_t rands = file.rands < sizes.rands ? file.rands : sizes.rands;
  demo_length = moves;
  demo_rands = rands;
  if (moves > 0) memcpy(movement_table, file.move_bytes, size_t(moves));
  // Numbers are decoded one at a time, since they follow the movement bytes and may start at an
  // unaligned offset, such as 15 after 3 moves.
  for (int32_t i = 0; i < rands; ++i) rand_table[i] = le32(file.rand_bytes + 4 * size_t(i));
  rand_count = 0;
  movement_position = 0;
  numbers_used_up = finished = false;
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
  DemoFile d;
  const DemoLoad r = load_file(name, sizes, &d);
  if (r == DemoLoad::CANT_OPEN) {
    fail(texts_.cant_open, name);
    return false;
  }
  bool ok = r == DemoLoad::OK && d.level >= 1 && d.level <= highest_level;
  // The range of the numbers is checked only on this path; load_file() accepts any 32-bit value.
  for (int32_t i = 0; ok && i < d.rands; ++i) {
    const int32_t v = le32(d.rand_bytes + 4 * size_t(i));
    ok = v >= 0 && v <= kHighestNumber;
  }
  if (!ok || !rand_table || !movement_table) {
    fail(texts_.bad_file, name);
    return false;
  }
  *level = d.level;
  // use() rewinds both counts, so they are saved and put back; playback from the start needs
  // restart_counts().
  const int32_t position = movement_position, count = rand_count;
  use(d);
  movement_position = position;
  rand_count = count;
  return true;
}

void DemoRecorder::write(const char* name, int32_t level) {
  // Recording ends before the file is opened, so it stays ended even if writing fails.
  recording = false;
  // The position counts completed steps, so the current step's byte is not written. Both counts
  // are clamped because rand_count can run past its table when the fatal routine returns.
  const int32_t moves = movement_position < 0 ? 0 : (movement_position > sizes.moves ? sizes.moves : movement_position);
  const int32_t rands = rand_count < 0 ? 0 : (rand_count > sizes.rands ? sizes.rands : rand_count);
  std::vector<uint8_t> out(size_t(kHeader) + size_t(moves) + 4 * size_t(rands));
  put_le32(&out[0], level);
  put_le32(&out[4], moves);
  put_le32(&out[8], rands);
  if (movement_table) memcpy(&out[kHeader], movement_table, size_t(moves));
  for (int32_t i = 0; i < rands && rand_table; ++i)
    put_le32(&out[kHeader + size_t(moves) + 4 * size_t(i)], rand_table[i]);
  // Every write and the close checked: a failed one keeps the old file.
  FILE* f = os_file_replace_open(name);
  if (!f) {
    fail(texts_.cant_create, name);
    return;
  }
  if (fwrite(out.data(), 1, out.size(), f) != out.size()) {
    os_file_replace_abort(f);
    fail(texts_.cant_create, name);
    return;
  }
  if (!os_file_replace_commit(f)) fail(texts_.cant_create, name);
}

}  // namespace jxframe
