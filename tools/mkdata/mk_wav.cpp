/*
 * Synthesises test sound and wraps sample bytes in a RIFF WAVE container. Samples take two forms:
 * int16_t vectors, which wav_file turns into bytes, and raw bytes in a WavSpec's format, which
 * wav_tone and wav_level build for wav_bytes. wav_file also ends in wav_bytes, so the header
 * layout lives in one place. Pass the same WavSpec to the sample builder and to wav_bytes, or
 * header and data disagree.
 */
#include "tools/mkdata/mk_wav.h"

#include <cmath>
#include <numbers>

namespace mk {

std::vector<int16_t> test_signal(int rate, int channels, int frames, uint32_t seed) {
  const double two_pi = 2 * std::numbers::pi;
  const double chord[4] = {261.63, 329.63, 392.0, 523.25};
  uint32_t noise = seed * 2654435761u + 1;
  auto random = [&noise] {  // -1..1
    noise = noise * 1103515245u + 12345u;
    // Takes bits 8 to 23, because the lowest bits of such a generator repeat after short periods.
    return double((noise >> 8) & 0xFFFF) / 32768.0 - 1.0;
  };
  std::vector<int16_t> out;
  out.reserve(size_t(frames) * size_t(channels));
  const int quarter = rate / 4 > 0 ? rate / 4 : 1;
  for (int i = 0; i < frames; ++i) {
    const double t = double(i) / rate;
    const int part = (i / quarter) % 4, at = i % quarter;
    double l = 0, r = 0;
    if (part == 0) {
      for (int k = 0; k < 4; ++k) {
        l += 0.14 * std::sin(two_pi * chord[k] * t);
        r += 0.14 * std::sin(two_pi * chord[k] * 1.005 * t + 0.4 * k);
      }
    } else if (part == 1) {
      const double envelope = 1.0 - double(at) / quarter;
      l = 0.45 * envelope * random();
      r = 0.5 * l + 0.2 * envelope * random();
    } else if (part == 2) {
      l = 0.2 * std::sin(two_pi * 880 * t);
      r = 0.12 * std::sin(two_pi * 660 * t);
      // At 44100 Hz a click starts every 2205 frames and lasts three; the peaks, 0.95 left and
      // -0.82 right, stay short of clipping.
      if (at % (rate / 20 > 0 ? rate / 20 : 1) < 3) l += 0.75, r -= 0.7;
    }
    auto sample = [](double v) { return int16_t(std::lround(32767 * (v > 1 ? 1 : v < -1 ? -1 : v))); };
    if (channels == 1) {
      out.push_back(sample((l + r) / 2));
    } else {
      out.push_back(sample(l));
      out.push_back(sample(r));
    }
  }
  return out;
}

Bytes wav_file(const std::vector<int16_t>& samples, int channels, int rate) {
  WavSpec spec;
  spec.channels = uint16_t(channels);
  spec.rate = uint32_t(rate);
  Bytes data;
  for (int16_t v : samples) put16(data, uint16_t(v));
  return wav_bytes(spec, data);
}

namespace {

void put_sample(Bytes& b, const WavSpec& s, double v) {
  v = v > 1 ? 1 : v < -1 ? -1 : v;
  if (s.bits == 8) {
    // Unsigned samples centre on 128: -1 gives 1, 0 gives 128 and 1 gives 255.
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
  put32(b, s.declared_data >= 0 ? uint32_t(s.declared_data) : uint32_t(samples.size()));
  b.insert(b.end(), samples.begin(), samples.end());
  // The RIFF size leaves out the first 8 bytes (id and size) and is known only once the data is
  // in.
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

Bytes sweep_wav(int from_hz, int to_hz, int ms) {
  constexpr int kRate = 22050;
  const int frames = kRate * ms / 1000;
  std::vector<int16_t> samples(size_t(frames > 0 ? frames : 1));
  uint32_t phase = 0;
  for (int i = 0; i < frames; ++i) {
    const int64_t hz = from_hz + int64_t(to_hz - from_hz) * i / frames;
    // A full turn of the phase is 2^32, so overflow wraps to the next cycle and the top bit tells
    // the half. 440 Hz adds 85704562 a sample; the int64_t hz keeps the product from overflowing.
    phase += uint32_t(hz * 65536 * 65536 / kRate);
    // The product is an int, so frames must stay below about 268,000, some 12 seconds.
    const int fade = 8000 * (frames - i) / frames;  // dies away to silence
    samples[size_t(i)] = int16_t((phase & 0x80000000u) ? fade : -fade);
  }
  return wav_file(samples, 1, kRate);
}

}  // namespace mk
