// S3M loading: the song record per tracker version and load mode, samples,
// the events a pattern becomes, damaged files, memory failures, and the
// writer's files as independent players read them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "sound/mod_test_util.h"
#include "tests/jx_golden.h"
#include "tests/jx_test_util.h"

namespace {

using mk::S3mCell;
using mk::S3mSong;
using mod_test::note;
using mod_test::one_pattern;
using mod_test::pool_entries;
using mod_test::Rig;

// Copies one track's events so that they compare as a vector, and checks on the way that the track
// record names the pattern and channel it was looked up by. Null data gives an empty vector.
std::vector<uint8_t> track_bytes(const mod_module* m, uint32_t pattern, uint32_t channel) {
  const mod_track* t = m->tracks[pattern * 32 + channel];
  EXPECT_EQ(t->pattern, pattern);
  EXPECT_EQ(t->channel, channel);
  return t->data ? std::vector<uint8_t>(t->data, t->data + t->length) : std::vector<uint8_t>{};
}

// One conversion: version, header flags, load mode and master byte go in, the rest is expected.
// The three pans sample the left, right and centre ranges of the default layout, and `groups` is
// the first byte of the memory table.
struct SongCase {
  uint16_t version, flags;
  uint8_t mode, master;
  uint8_t level, flags_a, flags_b, flags_c, offset_rule;
  uint32_t freq_low, freq_high;
  uint8_t pan0, pan8, pan16, groups;
};

TEST(ModLoad, SongRecordFollowsTheTrackerVersionAndLoadMode) {
  // flags_c adds up as stereo 1, a constant 4, the rule (8, 0 for mode 1, 16 at level 3) and level
  // x 32: 1 + 4 + 8 + 32 = 45 in the first row, and 4 + 16 + 96 = 116 in the mono level 3 row.
  // flags_b is 17, plus 2 below level 3, plus 8 for slow slides. The 0x11 row has the Amiga bit
  // and no normal vibrato, which leaves flags_a at 64.
  const SongCase cases[] = {
      // 0x1300 always slides fast; ST3.0x channel pans 24/96, mode 0 hard 0/128.
      {0x1300, 0x00, 2, 0xB0, 1, 1, 19, 45, 1, 110848, 57267712, 24, 96, 64, 3},
      {0x1301, 0x40, 1, 0xB0, 1, 1, 19, 37, 1, 110848, 57267712, 24, 96, 64, 3},
      {0x1301, 0x00, 0, 0xB0, 1, 1, 27, 45, 2, 111360, 57265920, 0, 128, 64, 3},
      {0x1320, 0x11, 2, 0xB0, 2, 64, 27, 77, 1, 1068288, 8088576, 24, 96, 64, 4},
      {0x1400, 0x00, 2, 0x30, 3, 33, 25, 116, 1, 0, 0xFFFFFFFF, 64, 64, 64, 14},
      {0x1400, 0x40, 1, 0xB0, 3, 33, 17, 117, 1, 0, 0xFFFFFFFF, 64, 64, 64, 14},
  };
  for (const SongCase& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.version << " flags " << k.flags << " mode " << int(k.mode));
    Rig rig;
    S3mSong s = one_pattern(k.version);
    s.flags = k.flags;
    // 0xB0 is the stereo bit plus volume 48; 0x30 is the same volume in mono.
    s.master_volume = k.master;
    // The three values below are checked after scaling: 48 x 2 = 96, 3 x 6 = 18, and 600000000 /
    // 125 = 4800000.
    s.global_volume = 48;
    s.speed = 3;
    s.tempo = 0;  // no tempo: the format's default, 125
    mod_module* m = rig.convert(s, k.mode);
    ASSERT_NE(m, nullptr);
    const mod_song* song = m->song;
    EXPECT_EQ(mod_song_level(song), k.level);
    EXPECT_EQ(song->flags_a, k.flags_a);
    EXPECT_EQ(song->flags_b, k.flags_b);
    EXPECT_EQ(song->flags_c, k.flags_c);
    EXPECT_EQ(song->offset_rule, k.offset_rule);
    EXPECT_EQ(song->freq_low, k.freq_low);
    EXPECT_EQ(song->freq_high, k.freq_high);
    EXPECT_EQ(song->channel_pans[0], k.pan0);
    EXPECT_EQ(song->channel_pans[8], k.pan8);
    EXPECT_EQ(song->channel_pans[16], k.pan16);
    EXPECT_EQ(song->memory_table[0], k.groups);
    EXPECT_EQ(song->master_volume, k.master & 127);
    EXPECT_EQ(song->global_volume, 96);
    EXPECT_EQ(song->subticks_per_row, 18);
    EXPECT_EQ(song->tick_duration, 4800000u);
    EXPECT_EQ(song->order_count, 1);
    EXPECT_EQ(m->track_count, 32u);
    EXPECT_EQ(m->bus_group_count, 1u);
    EXPECT_EQ(m->bus_groups[0]->stages[0].type, 1);
    EXPECT_STREQ(m->name->name, "jx");
  }
}

TEST(ModLoad, PanTableDisabledChannelsAndTheChannelLayout) {
  Rig rig;
  // Version 0x1320 is level 2 and the first here that has a pan table, so merging and pans can be
  // tested together.
  S3mSong s = one_pattern(0x1320);
  s.channels[1] = 0;     // a second left-1 channel: merged into channel 0 at levels 1-2
  // Bit 7 disables the channel; the type in the low bits is 5.
  s.channels[5] = 0x85;  // disabled
  s.pans[3] = 0x20 | 5;  // channel 3 at pan 5
  s.pans[4] = 7;         // without bit 5: not used
  // A note on the disabled channel, so that an empty track 5 proves the channel was left out and
  // not just silent.
  s.patterns[0].at(0, 5) = note(4, 0);
  mod_module* m = rig.convert(s);
  ASSERT_NE(m, nullptr);
  // 5 x 8 = 40. Channel 4 keeps 24, the default for the first eight channels.
  EXPECT_EQ(m->song->channel_pans[3], 40);
  EXPECT_EQ(m->song->channel_pans[4], 24);
  // Below level 3 the flag for a disabled channel is not set, since nothing feeds it.
  EXPECT_EQ(m->song->channel_flags[5], 16);
  EXPECT_TRUE(track_bytes(m, 0, 5).empty());  // a disabled channel feeds nothing at levels 1-2

  // The same song at level 3: channels map one to one, so the note on channel 5 is now converted.
  s.version = 0x1400;
  m = rig.convert(s, 2, 1);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->song->channel_flags[5], 48);  // starts muted, and its track exists
  EXPECT_FALSE(track_bytes(m, 0, 5).empty());
  // Selecting the module copies its channel flags into the player, where the extra bit of 48 shows
  // up as MOD_CH_MUTED; channel 4 serves as the contrast.
  ASSERT_EQ(mod_select(1), 0);
  EXPECT_TRUE(g_mod.ch.flags[5] & MOD_CH_MUTED);
  EXPECT_FALSE(g_mod.ch.flags[4] & MOD_CH_MUTED);
}

TEST(ModLoad, SamplesBecomeSigned8BitWithLoopsInsideTheSample) {
  Rig rig;
  S3mSong s = one_pattern(0x1320);
  // Both extremes and the values around zero, where a wrong sign conversion would show.
  const std::vector<int8_t> bytes = {-128, -1, 0, 127, 5, 6};
  // The high bytes of these words are -128, -1, 0, 127, 5 and 6, the same as `bytes`. -256 and 255
  // tell a kept high byte from rounding or from a kept low byte.
  const std::vector<int16_t> words = {-32768, -256, 255, 32767, 1280, 1536};
  auto sample = [](mk::Bytes data, bool sixteen, bool loop, uint32_t begin, uint32_t end) {
    mk::S3mInstrument ins;
    ins.data = std::move(data);
    ins.sixteen_bit = sixteen;
    ins.loop = loop;
    ins.loop_begin = begin;
    ins.loop_end = end;
    return ins;
  };
  // In order: an 8-bit looped sample, a 16-bit one, an instrument of the sample kind with no data,
  // and, added below, an AdLib one.
  s.instruments = {
      sample(mk::s3m_sample8(bytes, true), false, true, 2, 99),  // loop end past the sample
      sample(mk::s3m_sample16(words, true), true, true, 4, 4),  // empty loop
      sample({}, false, false, 0, 0),
  };
  s.instruments[0].volume = 80;
  s.instruments[0].c4speed = 0;
  s.instruments.push_back(mk::S3mInstrument{});
  s.instruments.back().kind = mk::S3M_ADLIB;
  // A speed that must not reach the module, since fields of non-sample instruments are not read.
  s.instruments.back().c4speed = 22000;
  for (bool unsigned_format : {true, false}) {
    SCOPED_TRACE(unsigned_format ? "unsigned" : "signed");
    // The flag and the stored bytes have to change together: the data is encoded again for each
    // format, and the converted result must be the same both times.
    s.unsigned_samples = unsigned_format;
    s.instruments[0].data = mk::s3m_sample8(bytes, unsigned_format);
    s.instruments[1].data = mk::s3m_sample16(words, unsigned_format);
    mod_module* m = rig.convert(s, 2, unsigned_format ? 0 : 1);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->instrument_count, 4u);
    const mod_instrument& a = *m->instruments[0];
    EXPECT_EQ(a.number, 0);
    EXPECT_EQ(std::vector<int8_t>(a.data, a.data + a.length), bytes);
    EXPECT_EQ(a.loop_begin, 2u);
    EXPECT_EQ(a.loop_end, 6u);
    EXPECT_EQ(a.flags, MOD_INSTRUMENT_BASE | MOD_INSTRUMENT_LOOP);
    EXPECT_EQ(a.volume, 128);   // 80 clamped to 64
    EXPECT_EQ(a.c4speed, 8363u);  // no C4 speed: the usual one
    const mod_instrument& b = *m->instruments[1];
    EXPECT_EQ(b.length, 6u);
    EXPECT_EQ(std::vector<int8_t>(b.data, b.data + b.length), (std::vector<int8_t>{-128, -1, 0, 127, 5, 6}));
    EXPECT_EQ(b.flags, MOD_INSTRUMENT_BASE);  // a loop of length 0 does not loop
    const mod_instrument& c = *m->instruments[2];
    // An empty sample keeps its own number, while the AdLib entry below becomes MOD_NO_INSTRUMENT.
    EXPECT_EQ(c.number, 2);
    EXPECT_EQ(c.data, nullptr);
    const mod_instrument& d = *m->instruments[3];
    EXPECT_EQ(d.number, MOD_NO_INSTRUMENT);
    EXPECT_EQ(d.volume, 128);
    // The default, not the 22000 stored in the file.
    EXPECT_EQ(d.c4speed, 8363u);
    EXPECT_EQ(d.data, nullptr);
  }
}

// Events: delta, prefix, code | size bit 0, tag | size bit 1, duration, parameters.
TEST(ModLoad, CellsBecomeEvents) {
  Rig rig;
  S3mSong s = one_pattern(0x1400);
  auto& p = s.patterns[0];
  // Octave 4, semitone 0 is tag 4 x 12 + 0 + 12 = 60. Row 2 is left empty on purpose, so the event
  // of row 3 has to show a delta of 2.
  p.at(0, 0) = note(4, 0, 1, 32);              // note, instrument and volume
  // Tag 62 is stored as 63, because 0 in that place means no target note.
  p.at(1, 0) = note(4, 2, 0, mk::S3M_NONE, 'G', 0x10);  // porta: no note on, the note rides along
  p.at(3, 0) = S3mCell{mk::S3M_NONE, 0, 20, 0, 0};      // volume alone
  // 9 x 12 + 8 + 12 = 128, one more than a 7-bit tag can hold.
  p.at(4, 0) = note(9, 8, 1);                  // tag 128: no note, the instrument stays
  p.at(5, 0) = mod_test::effect('X', 0x80);    // full right needs a second byte
  // Combines what an L cell can hold besides its info: a cut, an instrument and a volume, which
  // become three events in a fixed order.
  p.at(6, 0) = S3mCell{mk::S3M_CUT, 2, 10, 'L', 0x03};
  p.at(7, 0) = S3mCell{mk::s3m_note(5, 0), 0, 8, 0, 0};
  p.at(8, 0) = S3mCell{mk::S3M_NONE, 0, mk::S3M_NONE, 'D', 0};  // info 0: no parameter
  mod_module* m = rig.convert(s);
  ASSERT_NE(m, nullptr);
  // Prefix 124 addresses all voices and 125 the current one. Effects use 32 plus the letter's
  // position, so G is 39 and X is 56. L has bit 7 set in both code and tag, the mark of four
  // parameter bytes: info 3, no note, then instrument 2 in two bytes, still counted from 1.
  EXPECT_EQ(track_bytes(m, 0, 0), (std::vector<uint8_t>{
                                      0, 124, 0, 60 | 0x80, 0, 0, 64,              // note on, 2 parameters
                                      1, 125, 39, 0x80, 1, 0x10, 63,               // G: info, tag + 1
                                      2, 125, 4 | 0x80, 0, 0, 40,                  // volume
                                      1, 125, 6 | 0x80, 0, 0, 0,                   // instrument
                                      1, 125, 56, 0x80, 1, 0x00, 0x01,             // X: 0x80 x 2
                                      1, 125, 44 | 0x80, 0x80, 1, 3, 0, 2, 0,      // L, 4 bytes
                                      0, 125, 2, 0, 0,                             // the cut
                                      0, 125, 4 | 0x80, 0, 0, 20,                  // L's volume
                                      1, 124, 0, 72, 0,                            // note without instrument
                                      0, 125, 4 | 0x80, 0, 0, 16,                  // and its volume
                                      1, 125, 36, 0, 1,                            // D, no parameter
                                  }));
}

TEST(ModLoad, MergedChannelsAndANoteDelayThatHoldsBackEarlierNotes) {
  Rig rig;
  // 0x1301 is level 1, where channels with the same setting merge.
  S3mSong s = one_pattern(0x1301);
  s.channels[1] = 0;  // S3M channels 0 and 1 both feed channel 0
  s.patterns[0].at(0, 0) = note(4, 0, 1, 40);
  // SD2 on the second S3M channel delays the row, so the note and instrument that the first
  // channel supplied are dropped.
  s.patterns[0].at(0, 1) = mod_test::effect('S', 0xD2);
  s.patterns[0].at(1, 0) = note(4, 0, 1);
  s.patterns[0].at(1, 1) = note(4, 4, 1);
  // Tag 4 x 12 + 4 + 12 = 64. No delay is involved here, so both notes survive, in S3M channel
  // order, the second with delta 0.
  mod_module* m = rig.convert(s);
  ASSERT_NE(m, nullptr);
  // The S command appears twice in row 0: as the early event 59 before the volume, and as the
  // effect 32 + 19 = 51 at the end of the row.
  EXPECT_EQ(track_bytes(m, 0, 0), (std::vector<uint8_t>{
                                      0, 125, 59 | 0x80, 0, 1, 0xD2,  // early S
                                      0, 125, 4 | 0x80, 0, 0, 80,     // the first cell keeps its volume
                                      0, 125, 51 | 0x80, 0, 1, 0xD2,  // the S effect
                                      1, 124, 0 | 0x80, 60, 0, 0,     // two notes in one row
                                      0, 124, 0 | 0x80, 64, 0, 0,
                                  }));
  // S3M channel 1 has moved to channel 0, so nothing is left to feed track 1.
  EXPECT_TRUE(track_bytes(m, 0, 1).empty());
  // At levels 1-2 no setting leads to channel 31.
  EXPECT_TRUE(track_bytes(m, 0, 31).empty());
}

TEST(ModLoad, EmptyPatternsHoldNoData) {
  Rig rig;
  // The two patterns are empty in different ways: pattern 0 is walked and has no cells, while
  // pattern 1 has a cell that the zeroed parapointer hides.
  S3mSong s = one_pattern(0x1320);
  s.add_pattern().at(10, 2) = note(3, 3);
  s.orders = {0, 1};
  mk::S3mLayout layout;
  mk::Bytes file = mk::s3m_write(s, &layout);
  // Parapointers are two bytes each, so + 2 is the entry of pattern 1.
  mk::set16(file, layout.pattern_pointers + 2, 0);  // parapointer 0: an empty pattern
  mod_module* m = mod_convert_s3m(file.data(), uint32_t(file.size()), 2, rig.pool);
  ASSERT_NE(m, nullptr);
  mod_set_slot(0, m);
  // 2 patterns x 32 channels. With no bytes to write, no block is allocated and the data must be
  // null, not an empty slice.
  for (uint32_t t = 0; t < 64; ++t) {
    EXPECT_EQ(m->tracks[t]->data, nullptr);
    EXPECT_EQ(m->tracks[t]->length, 0u);
  }
}

// One way to spoil the good file. `apply` edits a copy, using the writer's layout to find the
// field; only the last case leaves the bytes alone and changes the mode instead.
struct Damage {
  const char* what;
  std::function<void(mk::Bytes&, const mk::S3mLayout&)> apply;
  uint8_t mode = 2;
};

TEST(ModLoad, DamagedFilesAreRefusedAndLeaveThePoolAsItWas) {
  S3mSong s = one_pattern(0x1320);
  s.instruments.push_back(mk::S3mInstrument{});
  s.instruments[1].data = mk::s3m_sample16({1, 2, 3, 4}, true);
  s.instruments[1].sixteen_bit = true;
  s.patterns[0].at(0, 0) = note(4, 0, 1, 30, 'D', 0x12);
  mk::S3mLayout l;
  const mk::Bytes good = mk::s3m_write(s, &l);
  // The cases that lengthen this sample need it at the very end: 4 words are the last 8 bytes, so
  // a length of 5 asks for 10 and must fail.
  ASSERT_EQ(l.samples[1] + 8, good.size());  // the 16-bit sample ends the file
  // The length is the 32-bit field at 0x10 of the instrument record. The file offset is looked up
  // when the damage is applied, so only the instrument's index is captured.
  auto set_length = [](size_t at, uint32_t n) { return [=](mk::Bytes& b, const mk::S3mLayout& l) { mk::set32(b, l.instruments[at] + 0x10, n); }; };
  // Most cases miss by as little as possible, so that a check that is off by one fails the test:
  // the header and the pan table are one byte short, and 257 is one over the limit. 0x80000002
  // doubles to 4 in 32 bits and would then fit, so it is refused only if the size is computed
  // wider.
  const Damage damages[] = {
      {"header cut", [](mk::Bytes& b, const mk::S3mLayout&) { b.resize(0x5F); }},
      {"order list past the end", [](mk::Bytes& b, const mk::S3mLayout&) { mk::set16(b, 0x20, 0xFFFF); }},
      {"instrument parapointer past the end",
       [](mk::Bytes& b, const mk::S3mLayout& l) { mk::set16(b, l.instrument_pointers, uint32_t(b.size() / 16)); }},
      {"instrument fields past the end",
       [](mk::Bytes& b, const mk::S3mLayout& l) {
         // The start of the last full 16-byte unit. From there 16 to 31 bytes remain, enough for
         // the type byte but fewer than the 0x24 that the fields need.
         uint32_t at = uint32_t(b.size() / 16) - 1;
         mk::set16(b, l.instrument_pointers, at);
         // Type 1 makes the loader go on to the other fields; any other type would be accepted at
         // this point.
         b[at * 16] = 1;  // a sample instrument, cut short
       }},
      {"pattern parapointer past the end",
       [](mk::Bytes& b, const mk::S3mLayout& l) { mk::set16(b, l.pattern_pointers, 0xFFFF); }},
      {"pattern walk past the end",
       [](mk::Bytes& b, const mk::S3mLayout& l) { mk::set16(b, l.pattern_pointers, uint32_t(b.size() / 16) - 1); }},
      {"sample segment past the end", [](mk::Bytes& b, const mk::S3mLayout& l) { b[l.instruments[0] + 0x0D] = 0xFF; }},
      {"sample length past the end", set_length(0, 1000)},
      {"16-bit sample whose doubled length passes the end", set_length(1, 5)},
      {"16-bit sample length that overflows when doubled", set_length(1, 0x80000002)},
      {"pan table cut", [](mk::Bytes& b, const mk::S3mLayout& l) { b.resize(l.pan_table + 31); }},
      {"more instruments than cells can name", [](mk::Bytes& b, const mk::S3mLayout&) { mk::set16(b, 0x22, 257); }},
      {"more patterns than orders can name", [](mk::Bytes& b, const mk::S3mLayout&) { mk::set16(b, 0x24, 257); }},
      {"unknown load mode", [](mk::Bytes&, const mk::S3mLayout&) {}, 3},
  };
  Rig rig;
  void* held = mod_pool_alloc(rig.pool, 100, 4, 0);  // an earlier entry stays untouched
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    // A fresh copy each time, so the damages do not add up.
    mk::Bytes b = good;
    d.apply(b, l);
    EXPECT_EQ(mod_convert_s3m(b.data(), uint32_t(b.size()), d.mode, rig.pool), nullptr);
    // Just the held block and nothing provisional. The count is checked after each case, so a leak
    // is reported under the damage that caused it.
    EXPECT_EQ(pool_entries(rig.pool), std::make_pair(1, 0));
  }
  // The undamaged file must still convert in the same pool, which shows that the refusals came
  // from the damage and not from the base song.
  mod_module* m = mod_convert_s3m(good.data(), uint32_t(good.size()), 2, rig.pool);
  EXPECT_NE(m, nullptr);
  mod_set_slot(0, m);
  mod_pool_free(rig.pool, held);
}

TEST(ModLoad, AFailedAllocationAtAnyStepLeavesThePoolAsItWas) {
  Rig rig;
  const mk::Bytes file = mk::s3m_write(mk::s3m_demo_song());
  mod_module* m = nullptr;
  int n = 0;
  // Lets one more allocation succeed each time until the whole conversion passes, so every
  // allocation is once the one that fails. The limit of 200 ends the loop if it never passes.
  for (; !m && n < 200; ++n) {
    mod_pool_fail_after(n);
    m = mod_convert_s3m(file.data(), uint32_t(file.size()), 2, rig.pool);
    // Switched off again before the checks, so that the setting cannot reach later allocations.
    mod_pool_fail_after(-1);
    if (!m) {
      EXPECT_EQ(pool_entries(rig.pool), std::make_pair(0, 0)) << "failing after " << n;
    }
  }
  ASSERT_NE(m, nullptr);
  // Module, name, song, instrument records, one sample, track records, one pattern block and the
  // bus group are eight allocations. Fewer tries would mean that the loop had missed some of them.
  EXPECT_GT(n, 8);
  // mod_free looks modules up by slot, so the module has to be placed in one first.
  mod_set_slot(0, m);
  mod_free(0, rig.pool);
  EXPECT_EQ(pool_entries(rig.pool).first, 0);  // freeing gives back every block
}

TEST(ModLoad, LoadFileReadsThroughThePlatformFiles) {
  Rig rig;
  ASSERT_TRUE(mk::write_file("song.s3m", mk::s3m_write(mk::s3m_demo_song())));
  mod_module* m = mod_load_file("SONG.S3M", 2, rig.pool);  // names match without regard to case
  ASSERT_NE(m, nullptr);
  mod_set_slot(0, m);
  EXPECT_STREQ(m->name->name, "jx demo tune");
  EXPECT_EQ(m->instrument_count, 3u);
  // No provisional block may be left over after a successful load.
  EXPECT_EQ(pool_entries(rig.pool).second, 0);
  EXPECT_EQ(mod_load_file("missing.s3m", 2, rig.pool), nullptr);
  // 40 bytes are read without trouble but are shorter than the 0x60-byte header, so the refusal
  // comes from the conversion after the image was allocated.
  ASSERT_TRUE(mk::write_file("short.s3m", mk::Bytes(40, 1)));
  auto before = pool_entries(rig.pool);
  EXPECT_EQ(mod_load_file("short.s3m", 2, rig.pool), nullptr);
  EXPECT_EQ(pool_entries(rig.pool), before);  // the file image is given back too
}

// ---- The writer's files as independent players read them ----

std::string run_output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  // A command that cannot be started gives an empty string, the same as one that prints nothing;
  // callers treat both as no result.
  if (!p) return out;
  // The buffer size does not limit line length: fgets returns a longer line in pieces, and these
  // are joined again.
  char buf[512];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

// "Key....: value" lines of openmpt123 --info.
std::map<std::string, std::string> openmpt_info(const std::string& path) {
  std::map<std::string, std::string> info;
  // Error output is thrown away, so that only the info lines are parsed.
  std::istringstream in(run_output("openmpt123 --info '" + path + "' 2>/dev/null"));
  for (std::string line; std::getline(in, line);) {
    // Splits at the first ": ", so a value may itself contain one. The dots that pad the key are
    // then removed: "Title....: x" is stored as Title = x.
    size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon);
    while (!key.empty() && key.back() == '.') key.pop_back();
    info[key] = line.substr(colon + 2);
  }
  return info;
}

double seconds(const std::string& mm_ss) {
  unsigned m = 0;
  double s = 0;
  // "1:02.5" gives 62.5. Text in another form, such as an empty value, gives -1, which no real
  // song length comes near.
  return sscanf(mm_ss.c_str(), "%u:%lf", &m, &s) == 2 ? m * 60 + s : -1;
}

// A level 1 song for the comparison with other players: signed samples, mono, a disabled channel,
// and the commands that change a song's length, so that a wrong reading of one of them shows in
// the duration.
S3mSong oracle_level1() {
  S3mSong s = one_pattern(0x1300);
  s.name = "level one";
  s.unsigned_samples = false;
  s.instruments[0] = mk::s3m_tone("signed", 32, false);
  s.master_volume = 0x30;  // mono
  s.channels[2] = 255;
  s.speed = 4;
  s.tempo = 100;
  auto& p = s.patterns[0];
  p.at(0, 0) = note(4, 0, 1);
  // SB0 marks the start of the loop and SB2 three rows later goes back twice, hence three passes.
  p.at(8, 0) = mod_test::effect('S', 0xB0);
  p.at(11, 0) = mod_test::effect('S', 0xB2);  // rows 8-11 three times
  p.at(20, 1) = mod_test::effect('T', 0x50);
  p.at(30, 1) = mod_test::effect('S', 0xE3);  // row 30 four times
  // The info is read as two decimal digits: 0x12 is row 12, not 18.
  p.at(40, 0) = mod_test::effect('C', 0x12);  // to row 12 of the next order
  // Both markers are present: 254 is passed over, so the break in the first order leads to the
  // second 0, and 255 ends the song.
  s.orders = {0, 254, 0, 255};
  return s;
}

// Every order is reached: openmpt123's duration also counts orders that
// the song never reaches.
S3mSong oracle_level3() {
  S3mSong s = one_pattern(0x1400);
  s.name = "level three";
  // Bit 5 makes the pan entry count; without it the low bits are ignored.
  s.pans[0] = 0x20 | 3;
  s.pans[9] = 0x20 | 12;
  s.add_pattern();
  s.add_pattern();
  auto& p = s.patterns[0];
  p.at(0, 0) = note(5, 0, 1);
  p.at(16, 3) = mod_test::effect('A', 3);
  p.at(20, 3) = mod_test::effect('T', 0x90);
  p.at(24, 2) = mod_test::effect('S', 0xB0);
  p.at(27, 2) = mod_test::effect('S', 0xB1);  // rows 24-27 twice
  p.at(32, 0) = mod_test::effect('B', 1);
  // A speed change inside the pattern that the jump leads to, so the duration is right only if the
  // jump and the timing after it are both followed.
  s.patterns[1].at(5, 0) = mod_test::effect('A', 8);
  s.patterns[1].at(9, 0) = mod_test::effect('C', 0x12);  // to row 12 of order 2
  s.patterns[2].at(40, 1) = mod_test::effect('S', 0xE2);  // row 40 three times
  s.orders = {0, 1, 2};
  return s;
}

TEST(ModLoadOracle, WriterFilesReadTheSameInOpenmpt123) {
  if (!jx_test::need_programs({"openmpt123"})) return;
  const std::pair<const char*, S3mSong> songs[] = {
      {"demo", mk::s3m_demo_song()}, {"level1", oracle_level1()}, {"level3", oracle_level3()}};
  for (const auto& [name, song] : songs) {
    SCOPED_TRACE(name);
    std::string path = jx_test::work_dir() + "/" + name + ".s3m";
    ASSERT_TRUE(mk::write_file(path, mk::s3m_write(song)));
    auto info = openmpt_info(path);
    // An empty map means the program printed nothing usable, which would otherwise appear as a row
    // of unclear mismatches.
    ASSERT_FALSE(info.empty());
    Rig rig;
    // Converts and starts the song, so that g_mod.module and the length query below refer to it.
    ASSERT_TRUE(rig.play(song));
    const mod_module* m = g_mod.module;
    // A key the program did not print yields an empty string here, so the comparison fails with a
    // readable message.
    EXPECT_EQ(info["Title"], m->name->name);
    // rfind from position 0 tests for a prefix, so any text after "s3m" is accepted.
    EXPECT_EQ(info["Type"].rfind("s3m", 0), 0u);
    EXPECT_EQ(info["Patterns"], std::to_string(m->track_count / 32));
    EXPECT_EQ(info["Samples"], std::to_string(m->instrument_count));
    // Counts up to the highest enabled channel and not the number enabled: level1 has channel 2
    // disabled, and it still counts if a later one is in use.
    int channels = 0;  // up to the last enabled one
    for (int c = 0; c < 32; ++c)
      if (song.channels[c] < 128) channels = c + 1;
    EXPECT_EQ(info["Channels"], std::to_string(channels));
    int32_t length[2] = {};
    mod_get_song_length(length);
    // The length is in samples at 44100 per second. The tolerance of 0.005 s is about 220 samples,
    // far less than one row of these songs.
    EXPECT_NEAR(length[0] / 44100.0, seconds(info["Duration"]), 0.005);
  }
}

TEST(ModLoadOracle, WriterFilesReadTheSameInXmp) {
  if (!jx_test::need_programs({"xmp"})) return;
  const std::pair<uint16_t, const char*> versions[] = {
      {0x1300, "Scream Tracker 3.00"}, {0x1301, "Scream Tracker 3.01"}, {0x1320, "Scream Tracker 3.20"}};
  for (const auto& [version, type] : versions) {
    SCOPED_TRACE(type);
    S3mSong s = mk::s3m_demo_song();
    // Only the version field differs between the three files, so the tracker name xmp reports must
    // come from that field.
    s.version = version;
    std::string path = jx_test::work_dir() + "/song.s3m";
    ASSERT_TRUE(mk::write_file(path, mk::s3m_write(s)));
    // Error output is included here, because the text is searched as a whole and shown when a
    // check fails.
    std::string out = run_output("xmp --load-only -v '" + path + "' 2>&1");
    EXPECT_NE(out.find(type), std::string::npos) << out;
    Rig rig;
    mod_module* m = rig.convert(s);
    ASSERT_NE(m, nullptr);
    // Each instrument's line: number, name, ..., the sample's volume in hex.
    for (uint32_t i = 0; i < m->instrument_count; ++i) {
      char head[16];
      // The leading newline ties the number to the start of a line, so that "01 " elsewhere in the
      // output does not match. The list counts from 1.
      snprintf(head, sizeof head, "\n%02u ", i + 1);
      size_t at = out.find(head);
      ASSERT_NE(at, std::string::npos) << out;
      // Skips the newline, the two digits and the space (4 characters) and stops before the next
      // newline.
      std::istringstream line(out.substr(at + 4, out.find('\n', at + 1) - at - 4));
      std::string word, name = s.instruments[i].name;
      std::vector<std::string> words;
      while (line >> word) words.push_back(word);
      ASSERT_GE(words.size(), 9u);
      // Words are split at blanks, so this holds only while the demo song's instrument names are
      // single words.
      EXPECT_EQ(words[0], name);
      if (m->instruments[i]->number != MOD_NO_INSTRUMENT) {
        // xmp prints the volume in hex on the 0-64 scale and the module stores it doubled: "40" is
        // 64 and must match 128. Entries without a sample are left out, as their 128 is only a
        // default.
        EXPECT_EQ(std::stoi(words[7], nullptr, 16) * 2, m->instruments[i]->volume);
      }
    }
  }
}

// ---- Fuzz seeds: written by the writer; JX_GOLDEN_UPDATE=1 rewrites them ----

TEST(ModLoad, FuzzSeedsAreTheWritersFiles) {
  // The songs of the openmpt123 comparison serve as seeds too, so changing one of them, or the
  // writer, makes this test fail until the stored files are rewritten.
  const std::pair<const char*, S3mSong> seeds[] = {
      {"demo.s3m", mk::s3m_demo_song()}, {"level1.s3m", oracle_level1()}, {"level3.s3m", oracle_level3()}};
  for (const auto& [name, song] : seeds)
    EXPECT_TRUE(jx_golden::match_bytes(jx_test::source_dir() + "/fuzz/corpus/mod_s3m_fuzz/" + name, mk::s3m_write(song)));
}

}  // namespace
