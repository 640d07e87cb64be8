// Sound for the tests, benchmarks, fuzz seeds and sample data: a test signal
// and a RIFF WAVE writer of any layout (the files lame encodes for the MP3
// tests, the sound effects, the effect tests' fixtures, well-formed or not).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkdata/mk_bytes.h"

namespace mk {

// frames x channels interleaved samples in turns of a quarter second: a chord,
// a noise burst, clicks over a tone (transients, so encoders switch to short
// blocks), silence. The channels differ; the seed picks the noise.
std::vector<int16_t> test_signal(int rate, int channels, int frames, uint32_t seed);

// A RIFF WAVE file: "fmt " (PCM, 16 bits) then "data".
Bytes wav_file(const std::vector<int16_t>& samples, int channels, int rate);

struct WavSpec {
  uint16_t tag = 1;  // 1 PCM
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;
  uint32_t format_size = 16;      // 18 adds the extra-size word (0)
  std::string chunk_before_data;  // a chunk id ("LIST", "fact") put between "fmt " and "data"
  int64_t declared_data = -1;     // the "data" size field; -1: the samples' size
};

// The games' sound effects: a mono 22,050 Hz square wave sweeping from one
// pitch to another over `ms`, dying away (integer synthesis: the same bytes
// everywhere).
Bytes sweep_wav(int from_hz, int to_hz, int ms);

// The whole file around the sample bytes.
Bytes wav_bytes(const WavSpec& spec, const Bytes& samples);
// `frames` frames of a sine of `hz` at `amplitude` (0..1 of full scale) in the
// spec's sample format (8-bit unsigned, 16-bit signed); every channel alike.
Bytes wav_tone(const WavSpec& spec, int frames, double hz, double amplitude);
// `frames` frames of one level (-1..1 of full scale) in every channel.
Bytes wav_level(const WavSpec& spec, int frames, double level);

}  // namespace mk
