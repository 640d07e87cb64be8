// S3M module writer: the files the module player's tests, its fuzz seeds and
// the sample music are made of. A song is described cell by cell and written
// as a Scream Tracker 3 file (header, orders, parapointers, the pan table,
// instrument headers, packed patterns and sample data, each 16-byte aligned).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkdata/mk_bytes.h"

namespace mk {

// A note byte: octave x 16 + semitone (0-11); 254 cuts the note, 255 none.
inline uint8_t s3m_note(int octave, int semitone) { return uint8_t(octave * 16 + semitone); }
enum : uint8_t { S3M_CUT = 254, S3M_NONE = 255 };

struct S3mCell {
  uint8_t note = S3M_NONE;
  uint8_t instrument = 0;  // 1-based, 0 none
  uint8_t volume = S3M_NONE;  // 0-64, 255 none
  char command = 0;        // 'A'-'Z', 0 none
  uint8_t info = 0;
};

enum S3mKind : uint8_t { S3M_EMPTY = 0, S3M_SAMPLE = 1, S3M_ADLIB = 2 };

struct S3mInstrument {
  S3mKind kind = S3M_SAMPLE;
  std::string name;
  Bytes data;  // as stored: one byte per sample, two (little-endian) when sixteen_bit
  bool sixteen_bit = false;
  bool loop = false;
  uint32_t loop_begin = 0, loop_end = 0;
  uint8_t volume = 64;
  uint32_t c4speed = 8363;
};

struct S3mPattern {
  S3mCell cells[64][32];
  S3mCell& at(int row, int channel) { return cells[row][channel]; }
};

struct S3mSong {
  std::string name = "jx";
  uint16_t version = 0x1320;  // the tracker version word: 0x1300, 0x1301, 0x1320, 0x1400...
  uint16_t flags = 0;         // bit 0 ST2 vibrato, 4 Amiga limits, 6 fast volume slides
  bool unsigned_samples = true;  // sample format word 2, else 1
  uint8_t global_volume = 64, speed = 6, tempo = 125;
  uint8_t master_volume = 0xB0;  // bit 7 stereo
  uint8_t channels[32];          // settings: types 0-7 left, 8-15 right; bit 7 disabled
  bool pan_table = true;         // written (and pointed at by 0xFC) from version 0x1320 on
  uint8_t pans[32] = {};         // bit 5 set: pan (low nibble) for that channel
  std::vector<uint8_t> orders;
  std::vector<S3mInstrument> instruments;
  std::vector<S3mPattern> patterns;

  S3mSong();
  S3mPattern& add_pattern();
};

// Where the writer put things, for tests that damage a file.
struct S3mLayout {
  size_t orders = 0, instrument_pointers = 0, pattern_pointers = 0, pan_table = 0;
  std::vector<size_t> instruments, patterns, samples;
};

Bytes s3m_write(const S3mSong& song, S3mLayout* layout = nullptr);

// Sample data as a file stores it, from signed values.
Bytes s3m_sample8(const std::vector<int8_t>& values, bool unsigned_format);
Bytes s3m_sample16(const std::vector<int16_t>& values, bool unsigned_format);
// A looping sample instrument of `length` samples of a triangle wave.
S3mInstrument s3m_tone(const std::string& name, uint32_t length, bool unsigned_format);

// The sample tune: three instruments (8-bit, 16-bit and an AdLib one) and a
// few effects over three patterns, about 20 seconds.
S3mSong s3m_demo_song();
// The games' tunes: the sample tune renamed, at another tempo and speed,
// its orders reversed (before the end marker) when asked; written as a file.
Bytes s3m_demo_variant(const char* name, uint8_t tempo, uint8_t speed, bool reversed);

// A sample instrument of one period of a wave (0 sine, 1 square, 2 saw, 3
// decaying noise) over `length` samples; without a loop the sine repeats 40
// times so that it sounds for a while.
S3mInstrument s3m_wave(const std::string& name, uint32_t length, int kind, bool loop, uint8_t volume,
                       uint32_t c4speed);
// A long busy song: 16 channels of notes (looping and one-shot samples) with
// vibrato, slides, arpeggio, tremolo and volume slides over 8 patterns,
// played in `orders` orders (about 7.7 s each at the seed's tempo), with a
// pattern loop, a pattern delay and a break. `seed` varies tempo and notes.
S3mSong s3m_busy_song(uint32_t seed, int orders);

}  // namespace mk
