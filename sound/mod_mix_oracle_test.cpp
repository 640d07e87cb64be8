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
#include <cstring>
#include <string>
#include <vector>

#include "sound/mod_test_util.h"
#include "tests/jx_test_util.h"
#include "tools/mkdata/mk_s3m.h"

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

// Row length in frames at `tempo` and speed 6: 6 ticks of 2.5 / tempo seconds.
double row_frames(uint8_t tempo) { return 6 * 110250.0 / tempo; }

// The three players' renders of one file, all with linear interpolation.
struct Renders {
  Pcm player[3];  // this player, openmpt123, xmp
};
enum : uint8_t { JX = 0, OPENMPT = 1, XMP = 2 };
const char* const kNames[3] = {"jx", "openmpt123", "xmp"};

Renders render_all(const S3mSong& song, const std::string& name) {
  const std::string path = write_song(song, name);
  return Renders{{render_jx(song, MOD_FORMAT_16BIT | MOD_FORMAT_STEREO | MOD_FORMAT_SIGNED | MOD_FORMAT_LINEAR),
                  render_openmpt(path, 2), render_xmp(path, "linear")}};
}

mk::S3mInstrument sine(uint32_t length, uint32_t c4speed = 8363, uint8_t volume = 64) {
  return mk::s3m_wave("sine", length, 0, true, volume, c4speed);
}

// ---- Notes: onset, steady pitch, level, balance ----

// Which independent players agree with the song's compatibility level on a
// feature; the value by hand counts always.
enum : uint8_t { HAND = 0, WITH_OPENMPT = 1 << OPENMPT, WITH_XMP = 1 << XMP, WITH_BOTH = WITH_OPENMPT | WITH_XMP };
constexpr double kHardLeft = 99, kHardRight = -99;  // one side 40 dB below the other, or less

struct NoteCase {
  const char* what;
  int channel;
  S3mCell cell;
  double hz;       // C4 speed x note table[tag] / 256 (Hz x 256) / 256 / loop length
  double level;    // dB against the song's first note
  double balance;  // left over right in dB: 20 log((128 - pan) / pan)
  uint8_t pitch_with, level_with, balance_with;
  S3mCell before = {};  // on channel 15 in the row before (global volume)
};

struct NoteFixture {
  const char* what;
  uint16_t version;
  uint8_t tempo;
  std::vector<NoteCase> notes;
};

// Each note sounds on row 8k for 6 rows (then a cut), 8 notes a pattern.
// Instruments: 1 a 32-sample sine at 8363 Hz, 2 a 64-sample sine at 22050 Hz,
// 3 as 1 at default volume 20. Channel 2's pan-table entry is 4 (pan 32).
S3mSong note_song(const NoteFixture& f) {
  S3mSong s = mod_test::one_pattern(f.version);
  s.tempo = f.tempo;
  s.instruments = {sine(32), sine(64, 22050), sine(32, 8363, 20)};
  s.pans[2] = 0x20 | 4;
  s.patterns.clear();
  s.orders.clear();
  for (size_t k = 0; k < f.notes.size(); ++k) {
    if (k % 8 == 0) {
      s.add_pattern();
      s.orders.push_back(uint8_t(k / 8));
    }
    auto& p = s.patterns.back();
    const int row = int(k % 8) * 8;
    p.at(row, f.notes[k].channel) = f.notes[k].cell;
    p.at(row + 6, f.notes[k].channel) = S3mCell{mk::S3M_CUT, 0, mk::S3M_NONE, 0, 0};
    if (f.notes[k].before.command) (row ? p : s.patterns[s.patterns.size() - 2]).at((row + 63) % 64, 15) = f.notes[k].before;
  }
  return s;
}

struct NoteFeatures {
  bool found = false;
  long onset = 0;  // frames after the row's exact start
  double hz = 0, left = 0, right = 0;
  double level(const NoteFeatures& first) const { return db((left + right) / (first.left + first.right)); }
  double balance() const {
    return right < left * 0.01 ? kHardLeft : left < right * 0.01 ? kHardRight : db(left / right);
  }
};

NoteFeatures measure_note(const Pcm& pcm, double start) {
  NoteFeatures f;
  const size_t row = size_t(std::lround(start));
  f.onset = onset(pcm, row > 1500 ? row - 1500 : 0, row + 3000, 0.005f);
  f.found = f.onset >= 0;
  if (!f.found) return f;
  const size_t a = size_t(f.onset) + 4410, b = size_t(f.onset) + 22000;
  f.hz = pitch(pcm, a, b);
  f.left = rms(pcm.left, a, b);
  f.right = rms(pcm.right, a, b);
  f.onset -= long(row);
  return f;
}

S3mCell with(S3mCell c, char command, uint8_t info) {
  c.command = command;
  c.info = info;
  return c;
}

const NoteFixture kNoteFixtures[] = {
    {"level 2 (0x1320), tempo 125",
     0x1320,
     125,
     {
         // Left channels sit at pan 24: 20 log(104 / 24) = 12.74 dB.
         {"C-5", 0, note(5, 0, 1), 522.6875, 0, 12.74, WITH_BOTH, WITH_BOTH, WITH_BOTH},
         {"volume 32 (64 becomes 63)", 0, note(5, 0, 1, 32), 522.6875, -6.16, 12.74, WITH_BOTH, WITH_BOTH, WITH_BOTH},
         {"volume 16", 0, note(5, 0, 1, 16), 522.6875, -12.04, 12.74, WITH_BOTH, WITH_BOTH, WITH_BOTH},
         {"E-6", 0, note(6, 4, 1), 1317.091, 0, 12.74, WITH_BOTH, WITH_BOTH, WITH_BOTH},
         {"C-3", 0, note(3, 0, 1), 130.672, 0, 12.74, WITH_BOTH, WITH_BOTH, WITH_BOTH},
         // openmpt123's rounded period table puts B-7 0.32% sharp.
         {"B-7", 0, note(7, 11, 1), 3946.81, 0, 12.74, WITH_XMP, WITH_BOTH, WITH_BOTH},
         {"C4 speed 22050, 64 samples", 0, note(5, 0, 2), 689.0625, 0, 12.74, WITH_BOTH, WITH_BOTH, WITH_BOTH},
         {"default volume 20", 0, note(5, 0, 3), 522.6875, -10.10, 12.74, WITH_BOTH, WITH_BOTH, WITH_BOTH},
         // Right channels sit at pan 96 (32 from the centre, the left ones 40):
         // openmpt123 mirrors the left pan, xmp alternates by channel number.
         {"a right channel", 8, note(5, 0, 1), 522.6875, 0, -9.54, WITH_BOTH, WITH_BOTH, HAND},
         {"S80", 1, with(note(5, 0, 1), 'S', 0x80), 522.6875, 0, kHardLeft, WITH_BOTH, WITH_BOTH, WITH_BOTH},
         {"S84: pan 32", 1, with(note(5, 0, 1), 'S', 0x84), 522.6875, 0, 9.54, WITH_BOTH, WITH_BOTH, WITH_BOTH},
         // openmpt123 takes F as full right; x 8 gives 120 of 128.
         {"S8F: pan 120", 1, with(note(5, 0, 1), 'S', 0x8F), 522.6875, 0, -23.52, WITH_BOTH, WITH_BOTH, WITH_XMP},
         {"the pan table", 2, note(5, 0, 1), 522.6875, 0, 9.54, WITH_BOTH, WITH_BOTH, WITH_BOTH},
         {"global volume 32 (V20)", 0, note(5, 0, 1), 522.6875, -6.02, 12.74, WITH_BOTH, WITH_BOTH, WITH_BOTH,
          mod_test::effect('V', 0x20)},
         {"global volume 64 again", 0, note(5, 0, 1), 522.6875, 0, 12.74, WITH_BOTH, WITH_BOTH, WITH_BOTH,
          mod_test::effect('V', 0x40)},
     }},
    {"level 3 (0x1400), tempo 131: rows fall between timing steps",
     0x1400,
     131,
     {
         // Every channel starts at the centre; the others take the channel types' pans.
         {"C-5", 0, note(5, 0, 1), 522.6875, 0, 0, WITH_BOTH, WITH_BOTH, HAND},
         {"volume 32", 0, note(5, 0, 1, 32), 522.6875, -6.02, 0, WITH_BOTH, WITH_BOTH, HAND},
         {"E-6", 5, note(6, 4, 1), 1317.091, 0, 0, WITH_BOTH, WITH_BOTH, HAND},
         {"X00", 3, with(note(5, 0, 1), 'X', 0x00), 522.6875, 0, kHardLeft, WITH_BOTH, WITH_BOTH, WITH_BOTH},
         {"X40: centre", 3, with(note(5, 0, 1), 'X', 0x40), 522.6875, 0, 0, WITH_BOTH, WITH_BOTH, WITH_BOTH},
         {"X80: full right", 3, with(note(5, 0, 1), 'X', 0x80), 522.6875, 0, kHardRight, WITH_BOTH, WITH_BOTH, WITH_BOTH},
         {"S84", 4, with(note(5, 0, 1), 'S', 0x84), 522.6875, 0, 9.54, WITH_BOTH, WITH_BOTH, WITH_BOTH},
         // xmp leaves M to other formats.
         {"channel volume 64 (M20)", 6, with(note(5, 0, 1), 'M', 0x20), 522.6875, -6.02, 0, WITH_BOTH, WITH_OPENMPT, HAND},
         {"the pan table", 2, note(5, 0, 1), 522.6875, 0, 9.54, WITH_BOTH, WITH_BOTH, WITH_BOTH},
         // At level 3 V sets the mix volume out of 128, where the others take 64 as full.
         {"mix volume 32 (V20)", 0, note(5, 0, 1), 522.6875, -12.04, 0, WITH_BOTH, HAND, HAND, mod_test::effect('V', 0x20)},
     }},
    {"level 1 (0x1301), tempo 150",
     0x1301,
     150,
     {
         {"C-5", 0, note(5, 0, 1), 522.6875, 0, 12.74, WITH_BOTH, WITH_BOTH, WITH_BOTH},
         {"volume 32 (64 becomes 63)", 0, note(5, 0, 1, 32), 522.6875, -6.16, 12.74, WITH_BOTH, WITH_BOTH, WITH_BOTH},
         {"S84", 1, with(note(5, 0, 1), 'S', 0x84), 522.6875, 0, 9.54, WITH_BOTH, WITH_BOTH, WITH_BOTH},
         // Files before 0x1320 have no pan table; the others read it anyway.
         {"no pan table yet", 2, note(5, 0, 1), 522.6875, 0, 12.74, WITH_BOTH, WITH_BOTH, HAND},
         // X is a level-3 command.
         {"X ignored", 3, with(note(5, 0, 1), 'X', 0x00), 522.6875, 0, 12.74, WITH_BOTH, WITH_BOTH, HAND},
     }},
};

TEST(ModMixOracle, NotesStartSoundAndSitWhereTheOtherPlayersPutThem) {
  if (!jx_test::need_programs({"openmpt123", "xmp"})) return;
  for (const NoteFixture& fixture : kNoteFixtures) {
    SCOPED_TRACE(fixture.what);
    const Renders r = render_all(note_song(fixture), "notes");
    for (const Pcm& p : r.player) ASSERT_GT(p.frames(), 0u);
    // One timing step (8 ms) plus the ramp of a new note in the other players.
    const long onset_tolerance = long(0.008 * kRate) + 60;
    NoteFeatures first[3];
    for (size_t k = 0; k < fixture.notes.size(); ++k) {
      const NoteCase& n = fixture.notes[k];
      SCOPED_TRACE(n.what);
      NoteFeatures f[3];
      for (int p = 0; p < 3; ++p) {
        f[p] = measure_note(r.player[p], double(k) * 8 * row_frames(fixture.tempo));
        if (k == 0) first[p] = f[p];
        if (printing())
          printf("%-28s %-10s onset %5ld  %9.3f Hz  %7.2f dB  balance %7.2f dB\n", n.what, kNames[p], f[p].onset,
                 f[p].hz, f[p].level(first[p]), f[p].balance());
      }
      ASSERT_TRUE(f[JX].found);
      // By hand: our sub-ticks run at the start of the step they fall in.
      EXPECT_LE(f[JX].onset, 20);
      EXPECT_GE(f[JX].onset, -onset_tolerance);
      EXPECT_NEAR(f[JX].hz, n.hz, n.hz * 0.0005);
      EXPECT_NEAR(f[JX].level(first[JX]), n.level, 0.05);
      EXPECT_NEAR(f[JX].balance(), n.balance, 0.05);
      for (int p : {OPENMPT, XMP}) {
        SCOPED_TRACE(kNames[p]);
        ASSERT_TRUE(f[p].found);
        EXPECT_LE(std::labs(f[JX].onset - f[p].onset), onset_tolerance);
        if (n.pitch_with & (1 << p)) {
          EXPECT_NEAR(f[JX].hz, f[p].hz, f[p].hz * 0.003);
        }
        if (n.level_with & (1 << p)) {
          EXPECT_NEAR(f[JX].level(first[JX]), f[p].level(first[p]), 0.5);
        }
        if (n.balance_with & (1 << p)) {
          const double theirs = f[p].balance();
          if (std::fabs(n.balance) == kHardLeft)
            EXPECT_EQ(theirs, n.balance);
          else
            EXPECT_NEAR(f[JX].balance(), theirs, 1.0);
        }
      }
    }
  }
}

// ---- Pitch tick by tick ----

// Period (14317056 x 256 / frequency) of a tick -> Hz of the 16-sample sine.
double period_hz(uint32_t period) { return double(MOD_PERIOD_BASE / period) / 256 / 16; }

TEST(ModMixOracle, SlidesArpeggioPortamentoAndVibratoPeaksTickByTick) {
  if (!jx_test::need_programs({"openmpt123", "xmp"})) return;
  S3mSong s = mod_test::one_pattern(0x1320);
  s.instruments = {sine(16)};
  auto& p = s.patterns[0];
  p.at(0, 0) = note(5, 0, 1);                          // period 855 (1045.375 Hz)
  p.at(1, 0) = mod_test::effect('E', 0x04);            // +16 a tick
  p.at(2, 0) = mod_test::effect('F', 0x08);            // -32 a tick
  p.at(3, 0) = mod_test::effect('E', 0xF8);            // fine: +32 on tick 0
  p.at(4, 0) = mod_test::effect('F', 0xE8);            // extra fine: -8 on tick 0
  p.at(5, 0) = with(note(5, 0, 1), 'H', 0x48);         // vibrato on a fresh note
  p.at(6, 0) = mod_test::effect('H', 0x00);
  p.at(7, 0) = mod_test::effect('H', 0x00);
  p.at(8, 0) = with(note(5, 0, 1), 'J', 0x47);         // arpeggio on a fresh note
  p.at(9, 0) = mod_test::effect('J', 0x00);
  p.at(10, 0) = note(5, 0, 1);
  p.at(11, 0) = S3mCell{mk::s3m_note(5, 7), 0, mk::S3M_NONE, 'G', 0x08};  // to G-5, -32 a tick
  p.at(12, 0) = mod_test::effect('G', 0x00);
  p.at(13, 0) = S3mCell{mk::S3M_CUT, 0, mk::S3M_NONE, 0, 0};
  s.orders = {0};
  const Renders r = render_all(s, "ticks");
  for (const Pcm& pcm : r.player) ASSERT_GT(pcm.frames(), 13u * 5292);
  // A tick's pitch inside [its start + 40, the next start - 360]: our ticks
  // run up to one timing step early.
  auto tick_hz = [&](int player, int row, int tick) {
    const size_t t = size_t(row * 6 + tick);
    return pitch(r.player[player], t * 882 + 40, (t + 1) * 882 - 360);
  };
  struct Tick {
    int row, tick;
    double hz;  // by hand
  };
  const double arp4 = 4281856.0 * 82570 / 65536 / 4096, arp7 = 4281856.0 * 98193 / 65536 / 4096;
  const Tick ticks[] = {
      {0, 3, 1045.375},        {1, 1, period_hz(871)},  {1, 3, period_hz(903)},  {1, 5, period_hz(935)},
      {2, 1, period_hz(903)},  {2, 3, period_hz(839)},  {2, 5, period_hz(775)},  {3, 2, period_hz(807)},
      {4, 3, period_hz(799)},  {8, 0, 1045.375},        {8, 1, arp4},            {8, 2, arp7},
      {9, 0, 1045.375},        {9, 4, arp4},            {9, 5, arp7},            {11, 1, period_hz(823)},
      {11, 3, period_hz(759)}, {11, 5, period_hz(695)}, {12, 2, period_hz(631)}, {12, 5, period_hz(571)},
  };
  for (const Tick& t : ticks) {
    SCOPED_TRACE(testing::Message() << "row " << t.row << " tick " << t.tick);
    const double ours = tick_hz(JX, t.row, t.tick);
    if (printing())
      printf("row %2d tick %d: by hand %8.2f  jx %8.2f  openmpt123 %8.2f  xmp %8.2f\n", t.row, t.tick, t.hz, ours,
             tick_hz(OPENMPT, t.row, t.tick), tick_hz(XMP, t.row, t.tick));
    EXPECT_NEAR(ours, t.hz, t.hz * 0.001);
    for (int player : {OPENMPT, XMP}) EXPECT_NEAR(ours, tick_hz(player, t.row, t.tick), ours * 0.005) << kNames[player];
  }
  // Vibrato H48: sine x 8 >> 5 added to period 855, from +63 (974.74 Hz) to
  // -64 (1131.25 Hz). The others start a tick later, so only the peaks count;
  // openmpt123 swings by 63 as well, xmp by 60, so xmp is left out here.
  double low[3] = {1e9, 1e9, 1e9}, high[3] = {0, 0, 0};
  for (int player = 0; player < 3; ++player)
    for (int t = 5 * 6; t < 8 * 6; ++t) {
      const double hz = tick_hz(player, t / 6, t % 6);
      low[player] = std::min(low[player], hz);
      high[player] = std::max(high[player], hz);
    }
  if (printing())
    for (int player = 0; player < 3; ++player) printf("vibrato %-10s %8.2f - %8.2f\n", kNames[player], low[player], high[player]);
  EXPECT_NEAR(low[JX], period_hz(855 + 63), 1.0);
  EXPECT_NEAR(high[JX], period_hz(855 - 64), 1.0);
  EXPECT_NEAR(low[JX], low[OPENMPT], low[OPENMPT] * 0.005);
  EXPECT_NEAR(high[JX], high[OPENMPT], high[OPENMPT] * 0.005);
}

// ---- Song length ----

TEST(ModMixOracle, SongsEndWithinOneRowOfTheOtherPlayers) {
  if (!jx_test::need_programs({"openmpt123", "xmp"})) return;
  // About a minute of music for each player: the demo tune; patterns 0 and
  // 3 (a break); 1, 4, 7 and 2 (a pattern loop and a delay).
  const std::pair<const char*, S3mSong> songs[] = {
      {"demo", mk::s3m_demo_song()}, {"busy 0", mk::s3m_busy_song(0, 2)}, {"busy 1", mk::s3m_busy_song(1, 4)}};
  for (const auto& [name, song] : songs) {
    SCOPED_TRACE(name);
    const Renders r = render_all(song, "length");
    const double row = row_frames(song.tempo);
    if (printing())
      printf("%-8s jx %zu  openmpt123 %zu  xmp %zu frames (a row %.0f)\n", name, r.player[JX].frames(),
             r.player[OPENMPT].frames(), r.player[XMP].frames(), row);
    for (int p : {OPENMPT, XMP}) EXPECT_NEAR(double(r.player[JX].frames()), double(r.player[p].frames()), row) << kNames[p];
  }
}

}  // namespace
