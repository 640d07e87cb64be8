/*
 * Turns a song held as cells, instruments and orders into the bytes of an S3M file, and makes
 * instruments and whole songs to feed that writer. The writer reserves its pointer tables first
 * and fills them in as each block finds its place, so the layout follows from the order of the
 * appends. The wave makers produce signed values, which the sample helpers convert to the stored
 * form. The songs use fixed tables or a seeded generator, so equal arguments give equal notes.
 */
#include "tools/mkdata/mk_s3m.h"

#include <algorithm>
#include <cmath>

namespace mk {

namespace {

void align16(Bytes& b) {
  while (b.size() % 16) b.push_back(0);
}

// Packs 64 rows, each closed by a zero byte. A cell starts with a byte holding the channel in its
// low five bits and flags for what follows: 32 note and instrument, 64 volume, 128 command and
// info.
Bytes packed_pattern(const S3mPattern& p) {
  Bytes b;
  put16(b, 0);
  for (const auto& row : p.cells) {
    for (int c = 0; c < 32; ++c) {
      const S3mCell& cell = row[c];
      uint8_t w = uint8_t(c);
      if (cell.note != S3M_NONE || cell.instrument) w |= 32;
      if (cell.volume != S3M_NONE) w |= 64;
      if (cell.command) w |= 128;
      // Empty cells are left out. For channel 0 this is essential: its byte would be 0 and end the
      // row early.
      if (w == c) continue;
      put8(b, w);
      if (w & 32) {
        // Note and instrument share one flag, so a cell with only an instrument still stores note
        // 255.
        put8(b, cell.note);
        put8(b, cell.instrument);
      }
      if (w & 64) put8(b, cell.volume);
      if (w & 128) {
        put8(b, unsigned(cell.command - 'A' + 1));
        put8(b, cell.info);
      }
    }
    put8(b, 0);
  }
  // The length word counts its own two bytes, so 64 empty rows give 66.
  set16(b, 0, unsigned(b.size()));
  return b;
}

}  // namespace

S3mSong::S3mSong() {
  for (int c = 0; c < 32; ++c) channels[c] = c < 16 ? uint8_t(c) : 255;
}

// The reference holds only until the next call, as a growing vector may move its patterns.
S3mPattern& S3mSong::add_pattern() {
  patterns.emplace_back();
  return patterns.back();
}

Bytes s3m_write(const S3mSong& s, S3mLayout* layout) {
  S3mLayout l;
  Bytes b;
  put_fixed(b, s.name, 28);
  put8(b, 0x1A);
  put8(b, 16);
  put16(b, 0);
  put16(b, unsigned(s.orders.size()));
  put16(b, unsigned(s.instruments.size()));
  put16(b, unsigned(s.patterns.size()));
  put16(b, s.flags);
  put16(b, s.version);
  put16(b, s.unsigned_samples ? 2 : 1);
  put_text(b, "SCRM");
  put8(b, s.global_volume);
  put8(b, s.speed);
  put8(b, s.tempo);
  put8(b, s.master_volume);
  put8(b, 0);                                  // click removal
  put8(b, s.pan_table ? 0xFC : 0);             // default pans from the table
  // Pads the fixed header to 64 bytes, where the channel settings begin.
  b.resize(0x40, 0);
  for (uint8_t c : s.channels) put8(b, c);
  l.orders = b.size();
  for (uint8_t o : s.orders) put8(b, o);
  l.instrument_pointers = b.size();
  b.resize(b.size() + 2 * s.instruments.size(), 0);
  l.pattern_pointers = b.size();
  b.resize(b.size() + 2 * s.patterns.size(), 0);
  l.pan_table = b.size();
  if (s.pan_table)
    for (uint8_t p : s.pans) put8(b, p);

  for (size_t i = 0; i < s.instruments.size(); ++i) {
    align16(b);
    l.instruments.push_back(b.size());
    // Pointers count units of 16 bytes, so the alignment just before makes this division exact.
    set16(b, l.instrument_pointers + 2 * i, unsigned(b.size() / 16));
    b.resize(b.size() + 0x50, 0);
  }
  for (size_t p = 0; p < s.patterns.size(); ++p) {
    align16(b);
    l.patterns.push_back(b.size());
    set16(b, l.pattern_pointers + 2 * p, unsigned(b.size() / 16));
    Bytes packed = packed_pattern(s.patterns[p]);
    b.insert(b.end(), packed.begin(), packed.end());
  }
  // Sample data comes after all headers and patterns, so this second pass appends it and then
  // completes the header reserved earlier. Headers are reached by offset into `b`, which stays
  // valid when the buffer grows.
  for (size_t i = 0; i < s.instruments.size(); ++i) {
    const S3mInstrument& ins = s.instruments[i];
    size_t at = l.instruments[i];
    size_t sample_at = 0;
    if (ins.kind == S3M_SAMPLE && !ins.data.empty()) {
      align16(b);
      sample_at = b.size();
      b.insert(b.end(), ins.data.begin(), ins.data.end());
    }
    // An entry is added for each instrument, 0 when it stored no data, so the indexes match those
    // of the instruments.
    l.samples.push_back(sample_at);
    b[at] = ins.kind;
    for (size_t k = 0; k < 12 && k < ins.name.size(); ++k) b[at + 1 + k] = uint8_t(ins.name[k]);
    if (ins.kind == S3M_SAMPLE) {
      uint32_t segment = uint32_t(sample_at / 16);
      // The segment has 24 bits, high byte first and then the low word: data at 0x100000 is
      // segment 0x10000, stored as 1 and 0.
      b[at + 0x0D] = uint8_t(segment >> 16);
      set16(b, at + 0x0E, segment & 0xFFFF);
      // Length is in samples, not bytes: 256 bytes of 16-bit data give 128.
      set32(b, at + 0x10, uint32_t(ins.data.size() / (ins.sixteen_bit ? 2 : 1)));
      set32(b, at + 0x14, ins.loop_begin);
      set32(b, at + 0x18, ins.loop_end);
      b[at + 0x1F] = uint8_t((ins.loop ? 1 : 0) | (ins.sixteen_bit ? 4 : 0));
    } else if (ins.kind == S3M_ADLIB) {
      static const uint8_t kOpl[12] = {0x21, 0x21, 0x1D, 0x00, 0xF2, 0xF2, 0x54, 0x54, 0x00, 0x00, 0x0E, 0x00};
      // These bytes fill 0x10 to 0x1B, where a sample keeps its length and loop, and end just
      // before the volume at 0x1C.
      for (int k = 0; k < 12; ++k) b[at + 0x10 + k] = kOpl[k];
    }
    b[at + 0x1C] = ins.volume;
    set32(b, at + 0x20, ins.c4speed);
    for (size_t k = 0; k < 28 && k < ins.name.size(); ++k) b[at + 0x30 + k] = uint8_t(ins.name[k]);
    const char* tag = ins.kind == S3M_ADLIB ? "SCRI" : "SCRS";
    for (int k = 0; k < 4; ++k) b[at + 0x4C + k] = uint8_t(tag[k]);
  }
  if (layout) *layout = l;
  return b;
}

Bytes s3m_sample8(const std::vector<int8_t>& values, bool unsigned_format) {
  Bytes b;
  // Flipping the top bit moves signed values to unsigned ones: -128, 0 and 127 become 0, 128 and
  // 255.
  for (int8_t v : values) put8(b, uint8_t(v) ^ (unsigned_format ? 0x80 : 0));
  return b;
}

Bytes s3m_sample16(const std::vector<int16_t>& values, bool unsigned_format) {
  Bytes b;
  for (int16_t v : values) put16(b, uint16_t(v) ^ (unsigned_format ? 0x8000 : 0));
  return b;
}

S3mInstrument s3m_tone(const std::string& name, uint32_t length, bool unsigned_format) {
  std::vector<int8_t> wave(length);
  for (uint32_t i = 0; i < length; ++i) {
    int32_t t = int32_t(i * 512 / (length ? length : 1));  // one period, 0-511
    // Rises from -128 to 127 in the first half and falls back in the second. With length 64, i =
    // 32 gives t = 256 and 127, and i = 63 gives t = 504 and -121.
    wave[i] = int8_t(t < 256 ? t - 128 : 383 - t);
  }
  S3mInstrument ins;
  ins.name = name;
  ins.data = s3m_sample8(wave, unsigned_format);
  ins.loop = true;
  ins.loop_begin = 0;
  ins.loop_end = length;
  return ins;
}

S3mSong s3m_demo_song() {
  S3mSong s;
  s.name = "jx demo tune";
  s.tempo = 140;
  s.instruments.push_back(s3m_tone("lead", 64, true));
  S3mInstrument bass;
  bass.name = "bass";
  std::vector<int16_t> square(128);
  for (size_t i = 0; i < square.size(); ++i) square[i] = int16_t(i < 64 ? 12000 : -12000);
  bass.data = s3m_sample16(square, true);
  bass.sixteen_bit = true;
  bass.loop = true;
  bass.loop_end = 128;
  bass.volume = 48;
  bass.c4speed = 16726;
  s.instruments.push_back(bass);
  S3mInstrument organ;
  organ.kind = S3M_ADLIB;
  organ.name = "organ";
  s.instruments.push_back(organ);

  static const int kMelody[16] = {0, 4, 7, 12, 7, 4, 0, 4, 5, 9, 12, 9, 7, 4, 2, 0};
  for (int p = 0; p < 3; ++p) {
    S3mPattern& pat = s.add_pattern();
    for (int r = 0; r < 64; r += 4) {
      // The third pattern plays the melody two semitones higher. Its 12 becomes 14, which the
      // division below turns into octave 5, semitone 2.
      int n = kMelody[r / 4] + (p == 2 ? 2 : 0);
      pat.at(r, 0) = S3mCell{s3m_note(4 + n / 12, n % 12), 1, 48, 0, 0};
      if (r % 8 == 0) pat.at(r, 8) = S3mCell{s3m_note(2, (r / 8) % 2 ? 7 : 0), 2, S3M_NONE, 0, 0};
    }
    // Melody notes lie on rows divisible by 4, so the channel 0 effects on rows 2 to 30 fall
    // between them. The later ones on rows 48 and 56 set only command and info and keep the note
    // there.
    pat.at(2, 0).command = 'D', pat.at(2, 0).info = 0x04;
    pat.at(6, 0).command = 'H', pat.at(6, 0).info = 0x46;
    pat.at(10, 0).command = 'J', pat.at(10, 0).info = 0x47;
    pat.at(14, 0).command = 'E', pat.at(14, 0).info = 0x02;
    pat.at(18, 0).command = 'F', pat.at(18, 0).info = 0x02;
    pat.at(22, 0) = S3mCell{s3m_note(5, 0), 0, S3M_NONE, 'G', 0x10};
    pat.at(26, 0).command = 'Q', pat.at(26, 0).info = 0x03;
    pat.at(30, 0).command = 'S', pat.at(30, 0).info = 0xC3;
    pat.at(34, 8).command = 'R', pat.at(34, 8).info = 0x44;
    pat.at(40, 1) = S3mCell{s3m_note(5, 0), 3, S3M_NONE, 0, 0};  // AdLib: no sample, no sound
    if (p == 1) pat.at(48, 0).command = 'A', pat.at(48, 0).info = 4;
    if (p == 2) pat.at(56, 0).command = 'C', pat.at(56, 0).info = 0x00;
  }
  s.orders = {0, 1, 2, 1, 255};
  return s;
}

S3mInstrument s3m_wave(const std::string& name, uint32_t length, int kind, bool loop, uint8_t volume,
                       uint32_t c4speed) {
  std::vector<int8_t> v(length);
  uint32_t noise = 12345;
  for (uint32_t i = 0; i < length; ++i) {
    const double t = double(i) / length;
    double x = 0;
    if (kind == 0) {
      x = std::sin(2 * M_PI * t * (loop ? 1 : 40));
    } else if (kind == 1) {
      x = t < 0.5 ? 0.8 : -0.8;
    } else if (kind == 2) {
      x = 2 * t - 1;
    } else {
      // The noise comes from a fixed start value, so each call gives the same samples. Bits 16 to
      // 23 are used because the low bits of such a generator repeat quickly.
      noise = noise * 1103515245 + 12345;
      x = (int((noise >> 16) & 0xFF) - 128) / 128.0 * (1 - t);
    }
    v[i] = int8_t(std::lround(x * 120));
  }
  S3mInstrument ins;
  ins.name = name;
  ins.data = s3m_sample8(v, true);
  ins.loop = loop;
  ins.loop_end = loop ? length : 0;
  ins.volume = volume;
  ins.c4speed = c4speed;
  return ins;
}

S3mSong s3m_busy_song(uint32_t seed, int orders) {
  S3mSong s;
  s.name = "busy";
  s.tempo = uint8_t(125 + seed * 10);
  s.instruments = {s3m_wave("sine", 64, 0, true, 60, 8363), s3m_wave("square", 32, 1, true, 40, 8363),
                   s3m_wave("saw", 128, 2, true, 50, 16726), s3m_wave("hit", 6000, 3, false, 64, 22050),
                   s3m_wave("bell", 9000, 0, false, 64, 8363)};
  // Even channels take left settings 0-7 and odd ones right settings 8-15: channel 4 gets 2,
  // channel 5 gets 10.
  for (int c = 0; c < 16; ++c) s.channels[c] = uint8_t(c % 2 ? 8 + c / 2 : c / 2);
  const char commands[] = {0, 'H', 'D', 'J', 'E', 'F', 'R', 'K', 0, 0};
  const uint8_t infos[] = {0, 0x46, 0x03, 0x37, 0x02, 0x02, 0x44, 0x02, 0, 0};
  uint32_t r = seed * 7919 + 1;
  // Each call moves the shared state on, so adding, dropping or reordering a draw changes every
  // later note.
  auto next = [&r](uint32_t n) {
    r = r * 1103515245 + 12345;
    return (r >> 16) % n;
  };
  for (int p = 0; p < 8; ++p) {
    S3mPattern& pat = s.add_pattern();
    for (int c = 0; c < 16; ++c)
      for (int row = int(next(4)); row < 64; row += 2 + int(next(6))) {
        const uint8_t instrument = uint8_t(1 + (c + p) % 5);
        // Instrument 3 gets semitones 0-23, octaves 3 and 4 below; the others get 12-35, octaves 4
        // and 5.
        const int semitone = int(next(24)) + (instrument == 3 ? 0 : 12);
        const int k = int(next(10));
        pat.at(row, c) = S3mCell{s3m_note(3 + semitone / 12, semitone % 12), instrument, uint8_t(24 + next(40)),
                                 commands[k], infos[k]};
        // Notes in a channel are at least two rows apart, so this slide cannot overwrite one.
        if (k == 0 && row + 1 < 64) pat.at(row + 1, c) = S3mCell{S3M_NONE, 0, S3M_NONE, 'D', 0x01};
      }
  }
  // Rows 16-19 of pattern 1 twice, row 40 of pattern 2 three times, pattern 3
  // breaks at row 48 (channel 15's own effect gives way on those rows).
  const struct {
    int pattern, row;
    uint8_t info;
    char command;
  } kFlow[] = {{1, 16, 0xB0, 'S'}, {1, 19, 0xB1, 'S'}, {2, 40, 0xE2, 'S'}, {3, 48, 0x00, 'C'}};
  for (const auto& f : kFlow) {
    s.patterns[size_t(f.pattern)].at(f.row, 15).command = f.command;
    s.patterns[size_t(f.pattern)].at(f.row, 15).info = f.info;
  }
  // Stepping by 3 modulo 8 visits all eight patterns before repeating: seed 1 gives 1, 4, 7, 2, 5,
  // 0, 3, 6.
  for (int o = 0; o < orders; ++o) s.orders.push_back(uint8_t((o * 3 + seed) % 8));
  return s;
}

Bytes s3m_demo_variant(const char* name, uint8_t tempo, uint8_t speed, bool reversed) {
  S3mSong s = s3m_demo_song();
  s.name = name;
  s.tempo = tempo;
  s.speed = speed;
  if (reversed) {
    auto end = s.orders.end();
    while (end != s.orders.begin() && end[-1] == 255) --end;
    // The end marker stays last: 0, 1, 2, 1, 255 becomes 1, 2, 1, 0, 255.
    std::reverse(s.orders.begin(), end);
  }
  return s3m_write(s);
}

}  // namespace mk
