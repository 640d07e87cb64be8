// vk_demo: VK's key recorder and its demo files.
//
// A level replays from its seed and the keys held at each tick: get_key
// (vk_player.h) answers from the live keys, records them while a demo
// records and answers from the loaded records while one plays back;
// get_next_key closes each tick. Records run-length the key mask: {repeat,
// reserved, mask} holds the mask for repeat + 1 ticks.
//
// Demo file, little-endian: level (i32), record count n (i32, 0..5000),
// seed (u32), then n records of 4 bytes (repeat, reserved written 0, mask
// u16). A file is checked whole before any of it is used.
// Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace landshell {
struct DemoList;
}

namespace vk {

enum { DEMO_RECORDS = 5000, DEMO_STEP_LIMIT = 4999, DEMO_HEADER = 12, DEMO_RECORD_SIZE = 4 };

struct DemoRecord {
  uint8_t repeat = 0;
  uint8_t reserved = 0;
  uint16_t keys = 0;
};

struct Recorder {
  DemoRecord* table = nullptr;  // DEMO_RECORDS, while allocated
  int32_t step = -1;            // -1 before a recording's first record
  uint16_t keys = 0;            // the keys seen in this tick while recording
  int32_t count = 0;            // records of the loaded demo
  uint32_t seed = 0;            // the recording's seed
};
Recorder& recorder();

struct DemoFile {
  int32_t level = 0;
  uint32_t seed = 0;
  std::vector<DemoRecord> records;
};
// The file's bytes; false when the count lies outside 0..DEMO_RECORDS or
// its records are not all there.
bool demo_parse(const uint8_t* bytes, size_t size, DemoFile& out);
std::vector<uint8_t> demo_bytes(const DemoFile& demo);

// The live key of a bit (0 or 1), as the table of sources reads it.
int32_t live_key(int32_t bit);
void demo_saving_start();
// Writes the recording into `file` (nothing when not recording).
void demo_saving_stop_and_save_to(const char* file);
void demo_load_and_start(const char* file);

// The attract sequence read from [Application] DMOFile, section "Demos".
void demo_list_open(const char* file);
void demo_list_close();
landshell::DemoList* demo_list();
void demo_list_update();
bool demo_list_active();

}  // namespace vk

namespace vk {
// The whole of `file` through jx_io (archive first) into `out`; false when it
// cannot be opened or holds more than `limit` bytes.
bool read_whole(const char* file, size_t limit, std::vector<uint8_t>& out);
// Little-endian reads at an offset the caller has checked.
int32_t read_i32(const uint8_t* at);
void put_i32(std::vector<uint8_t>& out, uint32_t value);
}  // namespace vk
