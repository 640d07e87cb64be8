// Writes mod_s3m_fuzz's generated seeds into the folder given: songs by
// mkdata's S3M writer that use every effect letter the player knows (and
// every S sub-command), early in the song so that the fuzz target's short
// render reaches them; stereo and mono, 8- and 16-bit samples, signed and
// unsigned, looping and one-shot, an AdLib instrument, the tracker versions
// with and without the pan table, the header flags, each of the target's
// load modes and many of its output formats (the two reserved header bytes it
// reads); and damaged files the loader refuses.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/mkdata/mk_s3m.h"

namespace {

struct Fx {
  char command;
  uint8_t info;
};

// Every letter A-Z with a value that does something, the slides in their
// normal, fine and extra-fine forms, then every S sub-command.
const Fx kEffects[] = {
    {'D', 0x04}, {'D', 0x40}, {'D', 0xF2}, {'D', 0x2F}, {'D', 0x00}, {'E', 0x08}, {'E', 0xF3}, {'E', 0xE4},
    {'F', 0x08}, {'F', 0xF3}, {'F', 0xE4}, {'G', 0x20}, {'H', 0x48}, {'I', 0x31}, {'J', 0x37}, {'K', 0x02},
    {'L', 0x20}, {'M', 0x30}, {'N', 0x02}, {'O', 0x01}, {'P', 0x0F}, {'Q', 0x32}, {'R', 0x48}, {'T', 0x02},
    {'T', 0x12}, {'U', 0x48}, {'V', 0x30}, {'W', 0x02}, {'X', 0x40}, {'Y', 0x48}, {'Z', 0x10}, {'S', 0x11},
    {'S', 0x23}, {'S', 0x31}, {'S', 0x42}, {'S', 0x53}, {'S', 0x62}, {'S', 0x71}, {'S', 0x84}, {'S', 0x91},
    {'S', 0xA1}, {'S', 0xC1}, {'S', 0xD1}, {'S', 0xE1}, {'S', 0xF1}, {'K', 0x00}, {'L', 0x00}, {'H', 0x00},
};
const int kEffectCount = int(sizeof kEffects / sizeof kEffects[0]);

// Instruments: 1 8-bit looping, 2 16-bit looping, 3 8-bit one-shot, 4 AdLib,
// 5 16-bit one-shot, 6 empty.
void add_instruments(mk::S3mSong& s) {
  s.instruments.push_back(mk::s3m_wave("sine", 64, 0, true, 64, 8363));
  mk::S3mInstrument square;
  square.name = "square16";
  std::vector<int16_t> v(96);
  for (size_t i = 0; i < v.size(); ++i) v[i] = int16_t(i < 48 ? 9000 : -9000);
  square.data = mk::s3m_sample16(v, s.unsigned_samples);
  square.sixteen_bit = true;
  square.loop = true;
  square.loop_begin = 16;
  square.loop_end = 96;
  square.volume = 48;
  square.c4speed = 16726;
  s.instruments.push_back(square);
  s.instruments.push_back(mk::s3m_wave("noise", 300, 3, false, 60, 11025));
  mk::S3mInstrument adlib;
  adlib.kind = mk::S3M_ADLIB;
  adlib.name = "organ";
  s.instruments.push_back(adlib);
  mk::S3mInstrument saw;
  saw.name = "saw16";
  std::vector<int16_t> w(200);
  for (size_t i = 0; i < w.size(); ++i) w[i] = int16_t(int(i) * 300 - 30000);
  saw.data = mk::s3m_sample16(w, s.unsigned_samples);
  saw.sixteen_bit = true;
  saw.c4speed = 22050;
  s.instruments.push_back(saw);
  mk::S3mInstrument empty;
  empty.kind = mk::S3M_EMPTY;
  empty.name = "empty";
  s.instruments.push_back(empty);
  if (!s.unsigned_samples) s.instruments[0] = mk::s3m_tone("tone", 64, false);
}

// Pattern 0 starts every effect within its first rows, one channel each, at
// speed 3 and the top tempo so that the rows come quickly (a row every 29 ms),
// then loops two rows, delays and jumps; pattern 1 has notes, cuts and
// volumes and breaks into pattern 2, which jumps back to order 0: all within
// the first second.
mk::S3mSong effects_song(int channels, bool looping = false) {
  mk::S3mSong s;
  s.name = "jx effects";
  s.speed = 3;
  s.tempo = 255;
  add_instruments(s);
  mk::S3mPattern& p0 = s.add_pattern();
  int last = 0;
  for (int k = 0; k < kEffectCount; ++k) {
    const int row = 1 + 2 * (k / channels), ch = k % channels;
    // A short one-shot sample may have ended when the effect comes, which then
    // has no voice to act on: `looping` gives every effect a looping one.
    const uint8_t instrument = uint8_t(looping ? 1 + k % 2 : 1 + k % 5);
    p0.at(row - 1, ch) = mk::S3mCell{mk::s3m_note(3 + k % 3, k % 12), instrument, uint8_t(20 + k % 40), 0, 0};
    mk::S3mCell& c = p0.at(row, ch);
    c.command = kEffects[k].command;
    c.info = kEffects[k].info;
    // Tone portamento slides towards a note; the others ride the playing one.
    if (c.command == 'G' || c.command == 'L') c.note = mk::s3m_note(5, 2);
    last = row;
  }
  p0.at(0, 0).command = 'A', p0.at(0, 0).info = 3;
  p0.at(0, 1).command = 'T', p0.at(0, 1).info = 0xFF;
  p0.at(last + 1, 0).command = 'S', p0.at(last + 1, 0).info = 0xB0;  // loop start
  p0.at(last + 2, 0).command = 'S', p0.at(last + 2, 0).info = 0xB1;  // loop once
  p0.at(last + 3, 1).command = 'S', p0.at(last + 3, 1).info = 0xE2;  // pattern delay
  p0.at(last + 4, 0).command = 'B', p0.at(last + 4, 0).info = 1;     // next order
  mk::S3mPattern& p1 = s.add_pattern();
  for (int r = 0; r < 6; ++r) {
    p1.at(r, r % channels) = mk::S3mCell{r == 3 ? uint8_t(mk::S3M_CUT) : mk::s3m_note(1 + r, r * 2),
                                         uint8_t(r % 7), uint8_t(r * 12), 0, 0};
  }
  p1.at(4, 1).volume = 64;
  p1.at(5, 0).command = 'C', p1.at(5, 0).info = 0x04;  // break to row 4
  mk::S3mPattern& p2 = s.add_pattern();
  p2.at(4, 0) = mk::S3mCell{mk::s3m_note(9, 11), 2, mk::S3M_NONE, 'F', 0xFF};
  p2.at(5, 1) = mk::S3mCell{mk::s3m_note(0, 0), 1, 0, 'E', 0xFF};
  p2.at(6, 0).command = 'B', p2.at(6, 0).info = 0;
  s.orders = {0, 254, 1, 2, 255};
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  struct Seed {
    std::string name;
    mk::S3mSong song;
    uint8_t mode_byte;  // header byte 0x1E: the target loads in mode (byte + 2) % 3
    uint8_t format;     // the target's output format, stored in byte 0x1F as format ^ 0x13
    bool fast = false;  // the target's higher rate: the top bit of byte 0x1F
    // Damage done to the written file, or null.
    void (*damage)(mk::Bytes& file, const mk::S3mLayout& layout) = nullptr;
  };
  std::vector<Seed> seeds;
  for (uint8_t mode = 0; mode < 3; ++mode) seeds.push_back({"effects_mode" + std::to_string(mode), effects_song(16), mode, 0x13, mode == 1});
  {
    mk::S3mSong s = effects_song(8);
    s.master_volume = 0x30;  // mono
    seeds.push_back({"mono_8bit_out", s, 0, 0});  // 8-bit unsigned mono, no interpolation
  }
  {
    mk::S3mSong s = effects_song(32);
    s.unsigned_samples = false;  // signed samples
    s.instruments.clear();
    add_instruments(s);
    s.version = 0x1300;  // no pan table
    s.pan_table = false;
    s.flags = 0x01 | 0x10 | 0x40;  // ST2 vibrato, Amiga limits, fast volume slides
    seeds.push_back({"signed_old_flags", s, 1, 0x1B, true});  // 16-bit signed stereo, quadratic
  }
  {
    mk::S3mSong s = effects_song(16);
    s.version = 0x1301;
    for (int c = 0; c < 32; ++c) {
      s.channels[c] = uint8_t(c < 8 ? c : c < 12 ? 8 + c : c < 16 ? 0x80 | c : 255);  // AdLib and disabled channels
      s.pans[c] = uint8_t(0x20 | (c * 5 % 16));
    }
    s.global_volume = 40;
    seeds.push_back({"channels_pans", s, 2, 0x77});  // linear, big-endian, swapped
  }
  {
    mk::S3mSong s = effects_song(16, true);
    s.version = 0x1400;  // the newest tracker's quirks: effects of their own per channel
    seeds.push_back({"effects_newest", s, 2, 0x13});
    s.version = 0x1320;
    seeds.push_back({"effects_looping", s, 2, 0x13});
  }
  // Output formats the songs above leave out: 8 and 16 bits, signed and
  // unsigned, big-endian, swapped and interpolated, at both rates.
  for (uint8_t format : {0x01, 0x03, 0x12, 0x21, 0x33, 0x46, 0x53, 0x60, 0x6B, 0x7D}) {
    char name[16];
    std::snprintf(name, sizeof name, "format_%02x", format);
    seeds.push_back({name, effects_song(8), 2, format, (format & 4) != 0});
  }
  // Damaged files the loader refuses, most of them after it has taken blocks
  // from the pool, which then go back.
  auto damaged = [&](const char* name, void (*damage)(mk::Bytes&, const mk::S3mLayout&)) {
    Seed seed{name, effects_song(8), 2, 0x13};
    seed.damage = damage;
    seeds.push_back(seed);
  };
  damaged("cut_in_pattern", [](mk::Bytes& f, const mk::S3mLayout& l) { f.resize(l.patterns.back() + 40); });
  damaged("cut_in_sample", [](mk::Bytes& f, const mk::S3mLayout& l) { f.resize(l.samples.front() + 10); });
  damaged("pattern_past_end", [](mk::Bytes& f, const mk::S3mLayout& l) {
    f[l.pattern_pointers + 2] = f[l.pattern_pointers + 3] = 0xFF;
  });
  damaged("instrument_past_end", [](mk::Bytes& f, const mk::S3mLayout& l) {
    f[l.instrument_pointers + 2] = f[l.instrument_pointers + 3] = 0xF0;
  });
  damaged("too_many_patterns", [](mk::Bytes& f, const mk::S3mLayout&) { f[0x24] = 0x01, f[0x25] = 0x01; });
  damaged("cut_in_header", [](mk::Bytes& f, const mk::S3mLayout& l) { f.resize(l.pattern_pointers + 1); });
  for (const Seed& seed : seeds) {
    mk::S3mLayout layout;
    mk::Bytes file = mk::s3m_write(seed.song, &layout);
    file[0x1E] = seed.mode_byte;
    file[0x1F] = uint8_t((seed.format ^ 0x13) | (seed.fast ? 0x80 : 0));
    if (seed.damage) seed.damage(file, layout);
    if (!mk::write_file(dir + "/" + seed.name + ".s3m", file)) {
      std::fprintf(stderr, "cannot write %s/%s.s3m\n", dir.c_str(), seed.name.c_str());
      return 1;
    }
  }
  return 0;
}
