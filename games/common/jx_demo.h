// jx_demo: the demo recorder every game's rules draw their random numbers and
// read their movement bytes through. While a demo records, each tick's
// movement byte and every number drawn are stored; a demo played back hands
// them out again, so the same level runs the same way without the player.
//
// The game owns its recorder, sized by its rows (the tile-world games keep
// 10,000 numbers and 20,000 movement bytes), and hands it its engine's
// services: the tracked allocator the tables come from and the routine that
// reports a fatal error (a box, then the program ends; when that routine
// returns, the call leaves the recorder as it stood).
//
// Demo file, little-endian: level, movement-byte count K and number count R
// (signed 32-bit each), the K bytes, the R numbers (signed 32-bit; the
// tile-world games' are 0..32767).
//
// A game may give its own texts (DemoTexts) and let its recording fill both
// tables to their last entry (DemoSizes::whole_tables); the main game reads
// its keys bit by bit (key_bit), ends a demo that ran out of steps or
// numbers (advance), and parses a file whole before any of it is used
// (load_file, then use).
// Main thread only.
#pragma once
#include <cstdint>
#include <vector>

namespace jxframe {

struct DemoSizes {
  int32_t rands;  // numbers a recording keeps
  int32_t moves;  // movement bytes, one a tick
  // The recording may fill both tables to their last entry (the next number
  // or step is fatal and not stored); else the last entry is already fatal.
  bool whole_tables = false;
};

// What the recorder reports; "%s" stands for the file's name.
struct DemoTexts {
  const char* no_rand_memory = "Not enough memory for Rand Table";
  const char* no_movement_memory = "Not enough memory for Player_Movement_Table";
  const char* too_many_rands = "Too many rand steps...";
  const char* too_many_moves = "Too many demo steps...";       // a recorded step past the table
  const char* too_many_steps = "Too many demo steps...";       // advance() past the table
  const char* cant_open = "Cant open demo file";
  const char* bad_file = "Bad demo file: %s";
  const char* cant_create = "Cant create demo save file!";
};
inline constexpr DemoTexts TILE_WORLD_DEMO_TEXTS{};

// A demo file read whole and checked against the tables.
struct DemoFile {
  int32_t level = 0;
  int32_t moves = 0;
  int32_t rands = 0;
  const uint8_t* move_bytes = nullptr;  // into `bytes`
  const uint8_t* rand_bytes = nullptr;
  std::vector<uint8_t> bytes;
};
enum class DemoLoad : uint8_t { OK, CANT_OPEN, BAD };

// The engine's services the recorder uses.
struct DemoServices {
  void* (*allocate)(int32_t size, const char* name);  // a named, tracked block; null without memory
  void (*release)(void* block);
  void (*fatal)(const char* text);
};

class DemoRecorder {
 public:
  constexpr DemoRecorder(DemoSizes sizes, const DemoServices& services,
                         const DemoTexts& texts = TILE_WORLD_DEMO_TEXTS)
      : sizes(sizes), services_(services), texts_(texts) {}
  DemoRecorder(const DemoRecorder&) = delete;
  DemoRecorder& operator=(const DemoRecorder&) = delete;

  // Back to the state of a fresh program (the tables forgotten, not freed).
  void reset();
  // The game's init: both tables, zeroed (fatal without memory); freed by free.
  void allocate();
  void free();
  // The random number for the rules: the recorded one in playback (0 past the
  // recorded numbers, which finishes the demo), else the generator's, stored
  // while recording (the last number of the table is fatal).
  int32_t rand();
  // The tick's movement byte: outside playback `live` is stored at the
  // movement position and returned; in playback the recorded byte (0 past the demo).
  uint8_t movement(uint8_t live);
  // One tick: clears the finished flag; while recording or playing back, the
  // movement position moves on (playback past the demo's length finishes it).
  // Recording past the movement table is fatal "Too many demo steps...".
  void step();
  // Recording from the next restart of the counts (not during playback).
  void start_recording();
  // Recording and playback begin here.
  void restart_counts();
  // Reads a demo file into the tables; a level outside 1..highest_level, a
  // count past a table or a file shorter than its counts is fatal, naming the
  // file. The file's level in *level; false after a fatal error.
  bool read(const char* name, int32_t highest_level, int32_t* level);
  // Writes the recording (its level in the header) as `name` and ends it
  // (fatal when it cannot; the old file then stays as it was).
  void write(const char* name, int32_t level);

  // ---- Reading keys bit by bit (the main game) ----

  // Playback: `bit` of the current step's recorded byte (0 past the demo).
  // Otherwise `live`; while recording it sets or clears `bit` of the current
  // step's byte (a step past the table is fatal and stores nothing).
  bool key_bit(uint8_t bit, bool live);
  // The end of a tick, while recording or playing back: the next step
  // (past the table: fatal, the step stays); a recording's new step starts at
  // 0. True when a playback has used up its steps or asked for a number past
  // its own (the demo is over).
  bool advance();
  // Reads and checks a whole file: counts within the tables, bytes for both
  // counts. Nothing of the recorder changes.
  static DemoLoad load_file(const char* name, const DemoSizes& sizes, DemoFile* out);
  // The file's keys and numbers into the tables, playback from their start.
  void use(const DemoFile& file);
  bool numbers_used_up = false;  // playback asked for a number past its own
  // The fatal routine with `text` ("%s" replaced by `name`).
  void report(const char* text, const char* name = nullptr) const;
  const DemoTexts& texts() const { return texts_; }

  const DemoSizes sizes;
  bool playback = false;   // a demo plays back (the attract sequence runs)
  bool recording = false;
  bool finished = false;   // the demo played back has ended
  int32_t movement_position = 0;  // the tick's byte in the movement table
  int32_t demo_length = 0;        // movement bytes of the demo played back
  int32_t rand_count = 0;         // numbers drawn (recorded or replayed)
  int32_t demo_rands = 0;         // numbers of the demo played back
  int32_t* rand_table = nullptr;     // sizes.rands numbers
  uint8_t* movement_table = nullptr; // sizes.moves bytes

 private:
  void fail(const char* text, const char* name = nullptr) const { report(text, name); }
  const DemoServices& services_;
  const DemoTexts& texts_;
};

}  // namespace jxframe
