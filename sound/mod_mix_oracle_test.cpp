// The player against two independent players, openmpt123 and xmp, on
// measured features rather than samples: where notes start, their steady
// pitch, their level against a reference note and their left/right balance,
// the pitch tick by tick through slides and vibrato, and the song's length.
// Each player renders the same files written by the S3M writer to raw PCM at
// 44100 Hz. Where those players disagree with each other or with the song's
// compatibility level, the value computed by hand from this player's own
// arithmetic is what counts (each table says which).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sound/mod_test_util.h"
#include "tests/jx_test_util.h"

namespace {

using mk::S3mCell;
using mk::S3mSong;
using mod_test::note;
using mod_test::Rig;

constexpr double kRate = 44100;

struct Pcm {
  std::vector<float> left, right;  // full scale 1.0
  size_t frames() const { return left.size(); }
};

bool printing() {
  const char* p = getenv("JX_MIX_ORACLE_PRINT");
  return p && *p && *p != '0';
}

// ---- Renders ----

Pcm from_int16(const std::vector<uint8_t>& bytes) {
  Pcm p;
  for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
    p.left.push_back(int16_t(bytes[i] | bytes[i + 1] << 8) / 32768.0f);
    p.right.push_back(int16_t(bytes[i + 2] | bytes[i + 3] << 8) / 32768.0f);
  }
  return p;
}

// Ours: the whole song once (repeat off), 16-bit stereo, `format`'s interpolation.
Pcm render_jx(const S3mSong& song, uint8_t format) {
  Rig rig;
  EXPECT_TRUE(rig.play(song, 2, MOD_PLAY));
  mod_set_params(-1, 0xFFFF, format, 0xFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
  std::vector<uint8_t> all, block(4 * 441);
  for (int guard = 0; guard < 100 * 600 && (g_mod.play_flags & MOD_PLAY); ++guard) {
    mod_render(block.data(), uint32_t(block.size()));
    all.insert(all.end(), block.begin(), block.end());
  }
  return from_int16(all);
}

std::string write_song(const S3mSong& song, const std::string& name) {
  const std::string path = jx_test::work_dir() + "/" + name + ".s3m";
  EXPECT_TRUE(mk::write_file(path, mk::s3m_write(song)));
  return path;
}

// openmpt123: 32-bit float, no dither, full stereo width; `taps` 1 nearest, 2 linear.
Pcm render_openmpt(const std::string& path, int taps) {
  const std::string command = "openmpt123 --quiet --render --output-type raw --samplerate 44100 --channels 2 --float "
                              "--dither 0 --stereo 100 --filter " +
                              std::to_string(taps) + " --force '" + path + "' >/dev/null 2>&1";
  Pcm p;
  if (jx_test::run(command) != 0) return p;
  const std::vector<uint8_t> bytes = jx_test::read_bytes(path + ".raw");
  for (size_t i = 0; i + 7 < bytes.size(); i += 8) {
    float l, r;
    std::memcpy(&l, &bytes[i], 4);
    std::memcpy(&r, &bytes[i + 4], 4);
    p.left.push_back(l);
    p.right.push_back(r);
  }
  return p;
}

// xmp: signed 16-bit stereo through its raw file writer, full pan separation.
Pcm render_xmp(const std::string& path, const char* interpolation) {
  const std::string out = path + ".xmp.raw";
  const std::string command = std::string("xmp --nocmd --norc -q -d file -o '") + out + "' -f 44100 -P 100 -i " +
                              interpolation + " '" + path + "' >/dev/null 2>&1";
  if (jx_test::run(command) != 0) return Pcm{};
  return from_int16(jx_test::read_bytes(out));
}

// ---- Features ----

// First frame at or after `from` where either side reaches `threshold`.
long onset(const Pcm& p, size_t from, size_t to, float threshold) {
  for (size_t i = from; i < to && i < p.frames(); ++i)
    if (std::fabs(p.left[i]) >= threshold || std::fabs(p.right[i]) >= threshold) return long(i);
  return -1;
}

double rms(const std::vector<float>& x, size_t from, size_t to) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = from; i < to && i < x.size(); ++i, ++n) sum += double(x[i]) * x[i];
  return n ? std::sqrt(sum / n) : 0;
}

// Frequency from the rising zero crossings of L + R (interpolated between frames).
double pitch(const Pcm& p, size_t from, size_t to) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = from + 1; i < to && i < p.frames(); ++i) {
    const double a = double(p.left[i - 1]) + p.right[i - 1], b = double(p.left[i]) + p.right[i];
    if (a < 0 && b >= 0) {
      const double t = double(i - 1) + a / (a - b);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  return crossings > 1 ? (crossings - 1) * kRate / (last - first) : 0;
}

double db(double ratio) { return 20 * std::log10(ratio); }

}  // namespace

namespace {

// ---- Exploration ----

mk::S3mInstrument sine(uint32_t length, uint32_t c4speed = 8363) {
  std::vector<int8_t> v(length);
  for (uint32_t i = 0; i < length; ++i) v[i] = int8_t(std::lround(100 * std::sin(2 * M_PI * i / length)));
  mk::S3mInstrument ins;
  ins.name = "sine";
  ins.data = mk::s3m_sample8(v, true);
  ins.loop = true;
  ins.loop_end = length;
  ins.c4speed = c4speed;
  return ins;
}

struct Probe {
  int channel;
  S3mCell cell;
  S3mCell before;  // on channel 15, the row before (V), or nothing
};

// Each probe is a note on row 8k of its own, cut 6 rows later; 8 probes a
// pattern. Instruments: 1 a 32-sample sine at 8363 Hz, 2 a 64-sample sine at
// 22050 Hz, 3 as 1 with default volume 20.
S3mSong probe_song(uint16_t version, const std::vector<Probe>& probes) {
  S3mSong s = mod_test::one_pattern(version);
  s.instruments = {sine(32), sine(64, 22050), sine(32)};
  s.instruments[2].volume = 20;
  s.patterns.clear();
  s.orders.clear();
  for (size_t k = 0; k < probes.size(); ++k) {
    if (k % 8 == 0) {
      s.add_pattern();
      s.orders.push_back(uint8_t(k / 8));
    }
    auto& p = s.patterns.back();
    const int row = int(k % 8) * 8;
    p.at(row, probes[k].channel) = probes[k].cell;
    p.at(row + 6, probes[k].channel) = S3mCell{mk::S3M_CUT, 0, mk::S3M_NONE, 0, 0};
    if (probes[k].before.command) {
      p.at(row + 7 - 8 + (row ? 0 : 8), 15) = probes[k].before;
    }
  }
  return s;
}

struct Features {
  long onset = -1;  // frames after the row's exact start
  double pitch = 0, left = 0, right = 0;
};

Features measure(const Pcm& pcm, size_t k) {
  Features f;
  const size_t row = k * 8 * 5292;
  f.onset = onset(pcm, row > 2000 ? row - 2000 : 0, row + 3000, 0.005f);
  if (f.onset < 0) return f;
  const size_t a = size_t(f.onset) + 4410, b = size_t(f.onset) + 26000;
  f.pitch = pitch(pcm, a, b);
  f.left = rms(pcm.left, a, b);
  f.right = rms(pcm.right, a, b);
  f.onset -= long(row);
  return f;
}

TEST(ModMixOracle, Explore) {
  if (!printing()) GTEST_SKIP();
  const char* which = getenv("JX_MIX_ORACLE_PRINT");
  std::vector<Probe> probes;
  uint16_t version = 0x1320;
  if (which[0] == '1') {
    for (int c = 0; c < 16; ++c) probes.push_back({c, note(5, 0, 1), {}});
  } else {
    version = which[0] == '3' ? 0x1400 : which[0] == '4' ? 0x1301 : 0x1320;
    probes = {
        {0, note(5, 0, 1), {}},
        {0, note(5, 0, 1, 32), {}},
        {0, note(5, 0, 1, 16), {}},
        {0, note(6, 4, 1), {}},
        {0, note(3, 0, 1), {}},
        {0, note(7, 11, 1), {}},
        {0, note(5, 0, 2), {}},
        {0, note(5, 0, 3), {}},
        {8, note(5, 0, 1), {}},
        {1, note(5, 0, 1, mk::S3M_NONE, 'S', 0x80), {}},
        {1, note(5, 0, 1, mk::S3M_NONE, 'S', 0x84), {}},
        {1, note(5, 0, 1, mk::S3M_NONE, 'S', 0x8F), {}},
        {2, note(5, 0, 1), {}},
        {0, note(5, 0, 1), mod_test::effect('V', 0x20)},
        {0, note(5, 0, 1), mod_test::effect('V', 0x40)},
        {3, note(5, 0, 1, mk::S3M_NONE, 'X', 0x00), {}},
        {3, note(5, 0, 1, mk::S3M_NONE, 'X', 0x40), {}},
        {3, note(5, 0, 1, mk::S3M_NONE, 'X', 0x80), {}},
        {4, note(5, 0, 1, mk::S3M_NONE, 'M', 0x20), {}},
        {4, note(5, 0, 1, mk::S3M_NONE, 'M', 0x40), {}},
    };
  }
  S3mSong s = probe_song(version, probes);
  s.pans[2] = 0x20 | 4;
  const std::string path = write_song(s, "explore");
  const Pcm players[] = {render_jx(s, 23), render_openmpt(path, 2), render_xmp(path, "linear")};
  const char* names[] = {"jx", "openmpt", "xmp"};
  Features ref[3];
  for (size_t k = 0; k < probes.size(); ++k) {
    printf("probe %2zu:", k);
    for (int n = 0; n < 3; ++n) {
      Features f = measure(players[n], k);
      if (k == 0) ref[n] = f;
      printf("  %s %4ld %8.3f %6.2f %6.2f |", names[n], f.onset, f.pitch, db((f.left + f.right) / (ref[n].left + ref[n].right)),
             db(f.left / f.right));
    }
    printf("\n");
  }
  for (int n = 0; n < 3; ++n) printf("%s: %zu frames\n", names[n], players[n].frames());
}

// Pitch per tick through slides and vibrato (exploration).
TEST(ModMixOracle, ExploreTicks) {
  if (!printing()) GTEST_SKIP();
  const char* which = getenv("JX_MIX_ORACLE_PRINT");
  S3mSong s = mod_test::one_pattern(which[0] == '3' ? 0x1400 : which[0] == '4' ? 0x1301 : 0x1320);
  s.instruments = {sine(32)};
  auto& p = s.patterns[0];
  p.at(0, 0) = note(6, 0, 1);
  p.at(2, 0) = mod_test::effect('E', 0x04);
  p.at(3, 0) = mod_test::effect('F', 0x08);
  p.at(4, 0) = mod_test::effect('E', 0xF8);
  p.at(5, 0) = mod_test::effect('F', 0xE8);
  p.at(6, 0) = mod_test::effect('H', 0x4C);
  p.at(7, 0) = mod_test::effect('H', 0x00);
  p.at(8, 0) = mod_test::effect('H', 0x00);
  p.at(9, 0) = mod_test::effect('U', 0x8F);
  p.at(10, 0) = mod_test::effect('J', 0x47);
  p.at(11, 0) = mod_test::effect('J', 0x00);
  p.at(12, 0) = S3mCell{mk::s3m_note(6, 7), 0, mk::S3M_NONE, 'G', 0x10};
  p.at(13, 0) = mod_test::effect('G', 0x00);
  p.at(14, 0) = mod_test::effect('K', 0x00);
  p.at(15, 0) = S3mCell{mk::S3M_CUT, 0, mk::S3M_NONE, 0, 0};
  p.at(16, 0) = mod_test::effect('C', 0x00);
  s.orders = {0};
  const std::string path = write_song(s, "ticks");
  const Pcm players[] = {render_jx(s, 23), render_openmpt(path, 2), render_xmp(path, "linear")};
  for (int t = 0; t < 15 * 6; ++t) {
    printf("row %2d tick %d:", t / 6, t % 6);
    for (const Pcm& pcm : players) printf(" %9.2f", pitch(pcm, size_t(t) * 882 + 40, size_t(t + 1) * 882 - 360));
    printf("\n");
  }
}

}  // namespace
