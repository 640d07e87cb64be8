// Shared helpers of the MP3 tests: the test signal encoded by lame, decoded by
// mpg123 and by the decoder, the comparison of two decodes granule by
// granule, and a small writer of hand-made frames.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "sound/mp3.h"
#include "sound/mp3_local.h"
#include "tests/jx_test_util.h"
#include "tools/mkdata/mk_wav.h"

namespace mp3_test {

// Writes the test signal as NAME.wav and encodes it with lame and the given
// options (lame's Info frame left out); false when lame fails.
inline bool encode(const std::string& mp3, int rate, int channels, double seconds, const std::string& options,
                   uint32_t seed = 1) {
  const std::string wav = mp3 + ".wav";
  const int frames = int(rate * seconds);
  if (!mk::write_file(wav, mk::wav_file(mk::test_signal(rate, channels, frames, seed), channels, rate))) return false;
  return jx_test::run("lame --quiet -t " + options + " " + wav + " " + mp3) == 0;
}

// Decodes a whole file in renders of `chunk` bytes: the samples the frames
// gave, without the silence that fills the last render.
inline std::vector<int16_t> decode(const std::string& file, MP3_FORMAT format, int32_t mode = MP3_MODE_MEMORY,
                                   int32_t chunk = 17640) {
  std::vector<int16_t> out;
  mp3_stream* s = mp3_open(file.c_str(), mode, format);
  if (!s) return out;
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> block(size_t(chunk > 0 ? chunk : 1));
  while (true) {
    const int more = mp3_render(s, block.data(), int32_t(block.size()));
    bytes.insert(bytes.end(), block.begin(), block.end());
    if (!more) break;
  }
  bytes.resize(size_t(s->pass_bytes));
  mp3_close(s);
  if (format.bits == 8) {
    for (uint8_t b : bytes) out.push_back(int16_t(b));
  } else {
    out.resize(bytes.size() / 2);
    memcpy(out.data(), bytes.data(), out.size() * 2);
  }
  return out;
}

// mpg123's float output (no gapless trimming) cut toward zero and clipped to
// 16 bits, as the decoder turns its own output into samples.
inline std::vector<int16_t> mpg123(const std::string& file, const std::string& options = "") {
  std::vector<int16_t> out;
  const std::string raw = file + ".f32";
  if (jx_test::run("mpg123 -q --cpu generic --no-gapless -e f32 " + options + " -O " + raw + " " + file) != 0) return out;
  const std::vector<uint8_t> bytes = jx_test::read_bytes(raw);
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    float f;
    memcpy(&f, bytes.data() + i, 4);
    const double v = std::trunc(double(f) * 32768.0);
    out.push_back(int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v));
  }
  return out;
}

// The frames of a file lame wrote (back to back from its first byte) counted
// by stereo coding: [0] plain, [1] intensity only, [2] mid/side only, [3]
// both; joint-stereo frames by their mode extension.
inline std::vector<int> stereo_codings(const std::string& file) {
  std::vector<int> count(4, 0);
  const std::vector<uint8_t> bytes = jx_test::read_bytes(file);
  size_t at = 0;
  while (at + 4 <= bytes.size() && bytes[at] == 0xFF && (bytes[at + 1] & 0xE0) == 0xE0) {
    MP3_HEADER h{};
    h.version = (bytes[at + 1] >> 3) & 1;
    h.layer = (bytes[at + 1] >> 1) & 3;
    h.bitrate_index = bytes[at + 2] >> 4;
    h.rate_index = (bytes[at + 2] >> 2) & 3;
    h.padding = (bytes[at + 2] >> 1) & 1;
    h.mode = bytes[at + 3] >> 6;
    h.mode_ext = (bytes[at + 3] >> 4) & 3;
    const int32_t n = mp3_frame_bytes(&h);
    if (n <= 4) break;
    ++count[h.mode == 1 ? size_t(h.mode_ext) : 0];
    at += size_t(n);
  }
  return count;
}

// Two decodes side by side, granule by granule.
struct Comparison {
  size_t granules = 0;
  std::vector<size_t> off;   // granules with a sample more than 1 apart
  int max_diff = 0;
  double rms = 0;
};

inline Comparison compare(const std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t granule_samples) {
  Comparison c;
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  double sum = 0;
  c.granules = (n + granule_samples - 1) / granule_samples;
  for (size_t g = 0; g < c.granules; ++g) {
    int worst = 0;
    for (size_t i = g * granule_samples; i < (g + 1) * granule_samples && i < n; ++i) {
      const int d = std::abs(int(a[i]) - int(b[i]));
      sum += double(d) * d;
      if (d > worst) worst = d;
    }
    if (worst > 1) c.off.push_back(g);
    if (worst > c.max_diff) c.max_diff = worst;
  }
  c.rms = n ? std::sqrt(sum / double(n)) : 0;
  return c;
}

// Bits written most significant first, for hand-made headers and side information.
struct BitWriter {
  std::vector<uint8_t> bytes;
  int used = 0;  // bits in the last byte
  void put(uint32_t value, int n) {  // n may exceed 32: the bits above are 0
    for (int i = n - 1; i >= 0; --i) {
      if (used == 0) bytes.push_back(0);
      if (i < 32 && ((value >> i) & 1)) bytes.back() |= uint8_t(0x80 >> used);
      used = (used + 1) & 7;
    }
  }
};

// A frame header: sync 0xFFF (or 0xFFE for MPEG-2.5), then the 20 fields.
inline std::vector<uint8_t> header(int version, int layer, int protection, int bitrate, int rate, int padding, int mode,
                                   int mode_ext = 0, bool mpeg25 = false) {
  BitWriter w;
  w.put(mpeg25 ? 0xFFE : 0xFFF, 12);
  w.put(uint32_t(version), 1);
  w.put(uint32_t(layer), 2);
  w.put(uint32_t(protection), 1);
  w.put(uint32_t(bitrate), 4);
  w.put(uint32_t(rate), 2);
  w.put(uint32_t(padding), 1);
  w.put(0, 1);
  w.put(uint32_t(mode), 2);
  w.put(uint32_t(mode_ext), 2);
  w.put(0, 4);
  return w.bytes;
}

// A stream over bytes in memory, for the frame-level steps; owns nothing
// but its record.
struct MemStream {
  std::vector<uint8_t> data;
  MP3_MEM_SOURCE source{};
  mp3_stream* s = nullptr;
  explicit MemStream(std::vector<uint8_t> bytes, MP3_FORMAT format = {16, 2, 44100}) : data(std::move(bytes)) {
    s = static_cast<mp3_stream*>(calloc(1, sizeof(mp3_stream)));
    source.start = source.pos = data.data();
    source.end = data.data() + data.size();
    s->source = &source;
    s->read = mp3_mem_read;
    s->rewind = mp3_mem_rewind;
    s->output_bits = format.bits;
    s->output_channels = format.channels;
    s->output_rate = format.rate;
    s->volume = s->gain_left = s->gain_right = 1.0f;
    s->start_flag = 1;
  }
  ~MemStream() { free(s); }
  MemStream(const MemStream&) = delete;
  MemStream& operator=(const MemStream&) = delete;
};

}  // namespace mp3_test
