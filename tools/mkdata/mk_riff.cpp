/*
 * Writes WAV files in memory: one function puts a header before ready sample bytes, two others
 * make such bytes for a sine or a constant level. Generator and header need the same spec, or the
 * header describes other channels, width or rate than the data has.
 */
#include "tools/mkdata/mk_riff.h"

#include <cmath>
#include <numbers>

namespace mk {

namespace {

void put_sample(Bytes& b, const WavSpec& s, double v) {
  v = v > 1 ? 1 : v < -1 ? -1 : v;
  if (s.bits == 8) {
    // 8-bit samples are unsigned around 128, so -1, 0 and 1 become 1, 128 and 255.
    put8(b, unsigned(std::lround(128 + 127 * v)));
  } else {
    put16(b, uint16_t(int16_t(std::lround(32767 * v))));
  }
}

}  // namespace

Bytes wav_bytes(const WavSpec& s, const Bytes& samples) {
  Bytes b;
  put_text(b, "RIFF");
  put32(b, 0);  // set below
  put_text(b, "WAVEfmt ");
  put32(b, s.format_size);
  const unsigned align = unsigned(s.channels * s.bits / 8);
  put16(b, s.tag);
  put16(b, s.channels);
  put32(b, s.rate);
  put32(b, s.rate * align);
  put16(b, align);
  put16(b, s.bits);
  for (uint32_t i = 16; i < s.format_size; ++i) put8(b, 0);
  if (!s.chunk_before_data.empty()) {
    put_fixed(b, s.chunk_before_data, 4);
    put32(b, 4);
    put_text(b, "INFO");
  }
  put_text(b, "data");
  // A declared size of 0 or more replaces the real one, so a header can disagree with its data.
  put32(b, s.declared_data >= 0 ? uint32_t(s.declared_data) : uint32_t(samples.size()));
  b.insert(b.end(), samples.begin(), samples.end());
  set32(b, 4, uint32_t(b.size() - 8));
  return b;
}

Bytes wav_tone(const WavSpec& s, int frames, double hz, double amplitude) {
  Bytes b;
  for (int i = 0; i < frames; ++i) {
    const double v = amplitude * std::sin(2 * std::numbers::pi * hz * i / s.rate);
    for (int c = 0; c < s.channels; ++c) put_sample(b, s, v);
  }
  return b;
}

Bytes wav_level(const WavSpec& s, int frames, double level) {
  Bytes b;
  for (int i = 0; i < frames * s.channels; ++i) put_sample(b, s, level);
  return b;
}

}  // namespace mk
