// Sound for the tests, benchmarks and fuzz seeds: a test signal and a plain
// 16-bit PCM WAV writer (the files lame encodes for the MP3 tests).
#pragma once
#include <cstdint>
#include <vector>

#include "tools/mkdata/mk_bytes.h"

namespace mk {

// frames x channels interleaved samples in turns of a quarter second: a chord,
// a noise burst, clicks over a tone (transients, so encoders switch to short
// blocks), silence. The channels differ; the seed picks the noise.
std::vector<int16_t> test_signal(int rate, int channels, int frames, uint32_t seed);

// A RIFF WAVE file: "fmt " (PCM, 16 bits) then "data".
Bytes wav_file(const std::vector<int16_t>& samples, int channels, int rate);

}  // namespace mk
