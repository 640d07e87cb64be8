// Effects across the three compatibility levels, as tables of ticks: row 0
// starts a note (C-4, volume 20 unless said), row 1 holds the effect, and a
// value is read after each of row 1's six ticks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/mod_test_util.h"

namespace {

using mk::S3mCell;
using mk::S3mSong;
using mod_test::effect;
using mod_test::LEVEL1;
using mod_test::LEVEL2;
using mod_test::LEVEL3;
using mod_test::note;
using mod_test::one_pattern;
using mod_test::Rig;

// What a case reads after each tick. Volumes and pans are on the internal 0-128 scale, so volume
// 20 in a cell reads as 40.
enum Watch {
  NOTE_VOLUME,    // the channel's
  VOICE_VOLUME,   // the current voice's note volume
  PERIOD,         // the current voice's
  SLOT,           // the current voice's slot value of the row-1 effect
  SOUNDING,       // the channel's tremor bit
  VOICE,          // the channel's current voice
  RELEASED,       // the current voice's released flag
  TAG,            // the current voice's note
  VOLUME_OFFSET,  // the channel's tremolo offset
  PAN_OFFSET,     // the channel's panbrello offset
  PAN,            // the channel's pan
  VOICE_PAN,
  CHANNEL_VOLUME,
  MIX_VOLUME,
  GLOBAL_VOLUME,
  TEMPO,
};

// One effect in row 1 and the six values expected from it, the first read after tick 0. Row 0 and
// the song's flags come last so that most cases can leave them out; a case that needs flags must
// spell out row 0 too.
struct TickCase {
  const char* what;
  uint16_t version;
  S3mCell row1;
  Watch watch;
  std::vector<int> want;
  S3mCell row0 = note(4, 0, 1, 20);
  uint16_t flags = 0;
};

// Reads one value from the global state. Those taken from a voice give -1 when the channel has
// none, which the case without an instrument expects. `letter` matters only for SLOT.
int watched(Watch w, char letter) {
  const int v = Rig::voice(0);
  switch (w) {
    case NOTE_VOLUME: return g_mod.ch.note_volume[0];
    case VOICE_VOLUME: return v < 0 ? -1 : g_mod.vc.note_volume[v];
    case PERIOD: return v < 0 ? -1 : int(Rig::period(uint32_t(v)));
    case SLOT:  // K and L run their vibrato and portamento in H and G slots
      return v < 0 ? -1 : Rig::slot_value(uint32_t(v), mod_fx(letter == 'K' ? 'H' : letter == 'L' ? 'G' : letter));
    case SOUNDING: return (g_mod.ch.tremor[0] & MOD_TREMOR_SOUNDING) ? 1 : 0;
    case VOICE: return v;
    case RELEASED: return v < 0 ? -1 : (g_mod.vc.flags[v] & MOD_V_RELEASED) ? 1 : 0;
    case TAG: return v < 0 ? -1 : g_mod.vc.tag[v];
    case VOLUME_OFFSET: return g_mod.ch.volume_offset[0];
    case PAN_OFFSET: return g_mod.ch.pan_offset[0];
    case PAN: return g_mod.ch.pan[0];
    case VOICE_PAN: return v < 0 ? -1 : g_mod.vc.pan[v];
    case CHANNEL_VOLUME: return g_mod.ch.volume[0];
    case MIX_VOLUME: return g_mod.mix_volume;
    case GLOBAL_VOLUME: return g_mod.global_volume;
    // Turns the tick duration back into a tempo: 2400000000 / 4800000 / 4 = 125.
    case TEMPO: return int(2400000000u / g_mod.tick_duration / 4);
  }
  return -1;
}

// Plays each case on a Rig of its own, so no memory or wave position leaks into the next one. A
// song that fails to play ends the whole list, as ASSERT_TRUE returns from this function.
void run(const std::vector<TickCase>& cases) {
  for (const TickCase& k : cases) {
    SCOPED_TRACE(testing::Message() << k.what << " (version " << std::hex << k.version << ")");
    Rig rig;
    S3mSong s = one_pattern(k.version);
    s.flags = k.flags;
    s.patterns[0].at(0, 0) = k.row0;
    s.patterns[0].at(1, 0) = k.row1;
    ASSERT_TRUE(rig.play(s));
    rig.to_row(1);
    // Tick 0 of row 1 has already run when to_row comes back, so the first value is read before
    // the loop and the loop adds five more.
    std::vector<int> got{watched(k.watch, k.row1.command)};
    for (int t = 1; t < 6; ++t) {
      rig.tick();
      got.push_back(watched(k.watch, k.row1.command));
    }
    EXPECT_EQ(got, k.want);
  }
}

// One S3M period unit is 4 here: C-4 at 8363 Hz has period 1711.
TEST(ModFx, VolumeSlides) {
  // D04 takes 4 x 2 = 8 a tick. "D00 remembers" starts at 20 because D02 has already run in row 0:
  // five later ticks of 4 bring 40 down to 20.
  run({
      {"D04 slides down on later ticks", LEVEL3, effect('D', 0x04), NOTE_VOLUME, {40, 32, 24, 16, 8, 0}},
      {"D40 slides up", LEVEL3, effect('D', 0x40), NOTE_VOLUME, {40, 48, 56, 64, 72, 80}},
      {"D0F also acts on tick 0", LEVEL3, effect('D', 0x0F), NOTE_VOLUME, {10, 0, 0, 0, 0, 0}},
      {"DF0 also acts on tick 0", LEVEL3, effect('D', 0xF0), NOTE_VOLUME, {70, 100, 128, 128, 128, 128}},
      {"DFF is a fine slide up", LEVEL3, effect('D', 0xFF), NOTE_VOLUME, {70, 70, 70, 70, 70, 70}},
      {"D3F fine up", LEVEL2, effect('D', 0x3F), NOTE_VOLUME, {46, 46, 46, 46, 46, 46}},
      {"DF2 fine down", LEVEL1, effect('D', 0xF2), NOTE_VOLUME, {36, 36, 36, 36, 36, 36}},
      {"D23 does nothing at level 3", LEVEL3, effect('D', 0x23), NOTE_VOLUME, {40, 40, 40, 40, 40, 40}},
      {"D23 slides down at level 1", LEVEL1, effect('D', 0x23), NOTE_VOLUME, {40, 34, 28, 22, 16, 10}},
      {"D23 reaches the voice", LEVEL1, effect('D', 0x23), VOICE_VOLUME, {40, 34, 28, 22, 16, 10}},
      {"version 0x1300 slides on tick 0", 0x1300, effect('D', 0x04), NOTE_VOLUME, {32, 24, 16, 8, 0, 0}},
      {"fast slides flag", LEVEL3, effect('D', 0x04), NOTE_VOLUME, {32, 24, 16, 8, 0, 0}, note(4, 0, 1, 20), 0x40},
      {"D00 remembers", LEVEL3, effect('D', 0x00), NOTE_VOLUME, {20, 16, 12, 8, 4, 0}, note(4, 0, 1, 20, 'D', 0x02)},
      {"N slides the channel volume", LEVEL3, effect('N', 0x04), CHANNEL_VOLUME, {128, 120, 112, 104, 96, 88}},
      {"N0F without the tick-0 case", LEVEL3, effect('N', 0x0F), CHANNEL_VOLUME, {128, 98, 68, 38, 8, 0}},
      {"N is level 3 only", LEVEL2, effect('N', 0x04), CHANNEL_VOLUME, {128, 128, 128, 128, 128, 128}},
      {"M sets the channel volume", LEVEL3, effect('M', 0x20), CHANNEL_VOLUME, {64, 64, 64, 64, 64, 64}},
      {"W slides the mix volume by 1", LEVEL3, effect('W', 0x04), MIX_VOLUME, {128, 124, 120, 116, 112, 108}},
      {"V at level 3 sets the mix volume", LEVEL3, effect('V', 0x40), MIX_VOLUME, {64, 64, 64, 64, 64, 64}},
      {"V at level 1 sets the global volume", LEVEL1, effect('V', 0x20), GLOBAL_VOLUME, {64, 64, 64, 64, 64, 64}},
  });
}

TEST(ModFx, PortamentoAndThePeriodClamp) {
  // Close enough to the lower limit for a single fine slide to cross it: FFF takes 15 x 4 = 60
  // from 53. The three cases that use it differ only in the way they handle the -7.
  const S3mCell high = note(9, 0, 1, 20);  // period 53
  run({
      {"E04", LEVEL3, effect('E', 0x04), PERIOD, {1711, 1727, 1743, 1759, 1775, 1791}},
      {"F04", LEVEL1, effect('F', 0x04), PERIOD, {1711, 1695, 1679, 1663, 1647, 1631}},
      {"EF2 fine: x 4 on tick 0", LEVEL2, effect('E', 0xF2), PERIOD, {1719, 1719, 1719, 1719, 1719, 1719}},
      {"EE4 extra fine: x 1", LEVEL3, effect('E', 0xE4), PERIOD, {1715, 1715, 1715, 1715, 1715, 1715}},
      {"level 3: a period below 1 ends the voice", LEVEL3, effect('F', 0xFF), RELEASED, {1, 1, 1, 1, 1, 1}, high},
      // 53 - 60 wraps to 65529, read back from the frequency as 65530.
      {"level 1: the period wraps to 16 bits", LEVEL1, effect('F', 0xFF), PERIOD, {65530, 65530, 65530, 65530, 65530, 65530}, high},
      {"Amiga limits: the period stays at 1", LEVEL3, effect('F', 0xFF), PERIOD, {1, 1, 1, 1, 1, 1}, high, 0x10},
  });
}

TEST(ModFx, TonePortamento) {
  // D-4 lies at period 1525.
  const S3mCell to_d = note(4, 2, 0, mk::S3M_NONE, 'G', 0x10);
  // The last two cases empty row 0. With an instrument in row 1 the note starts directly at D-4;
  // without one there is nothing to play and no voice appears.
  run({
      {"G slides to the note and stops", LEVEL3, to_d, PERIOD, {1711, 1647, 1583, 1525, 1525, 1525}},
      {"G00 takes the remembered speed", LEVEL2, effect('G', 0), PERIOD, {1711, 1711, 1711, 1711, 1711, 1711}},
      {"no voice: the note starts at once", LEVEL3, note(4, 2, 1, mk::S3M_NONE, 'G', 0x10), PERIOD,
       {1525, 1525, 1525, 1525, 1525, 1525}, S3mCell{}},
      {"no instrument anywhere: nothing sounds", LEVEL3, to_d, VOICE, {-1, -1, -1, -1, -1, -1}, S3mCell{}},
  });
  // Level 3 forgets the target once reached; level 2 keeps it.
  for (uint16_t version : {LEVEL2, LEVEL3}) {
    Rig rig;
    S3mSong s = one_pattern(version);
    s.patterns[0].at(0, 0) = note(4, 0, 1, 20);
    s.patterns[0].at(1, 0) = to_d;
    ASSERT_TRUE(rig.play(s));
    // By row 2 the slide has reached D-4, which it does on tick 3 of row 1, so the target left in
    // the channel shows whether it was dropped.
    rig.to_row(2);
    EXPECT_EQ(g_mod.ch.porta_target[0] == MOD_NO_TARGET, version == LEVEL3);
  }
}

TEST(ModFx, LGoesOnWithThePortamentoAndSlidesTheVolume) {
  Rig rig;
  S3mSong s = one_pattern(LEVEL3);
  s.patterns[0].at(0, 0) = note(4, 0, 1, 20);
  // Too slow to arrive within the row: five ticks of 8 lead from 1711 to 1671, which leaves L some
  // way to go.
  s.patterns[0].at(1, 0) = note(4, 2, 0, mk::S3M_NONE, 'G', 0x02);  // 8 a tick towards 1525
  s.patterns[0].at(2, 0) = effect('L', 0x02);
  ASSERT_TRUE(rig.play(s));
  rig.to_row(2);
  const int v = Rig::voice(0);
  std::vector<int> periods, volumes;
  for (int t = 0; t < 6; ++t) {
    if (t) rig.tick();
    periods.push_back(int(Rig::period(uint32_t(v))));
    volumes.push_back(g_mod.ch.note_volume[0]);
  }
  // L's own 0x02 is the volume slide, 4 a tick; the portamento keeps the speed of 8 remembered
  // from G. Neither moves on tick 0.
  EXPECT_EQ(periods, (std::vector<int>{1671, 1663, 1655, 1647, 1639, 1631}));
  EXPECT_EQ(volumes, (std::vector<int>{40, 36, 32, 28, 24, 20}));
}

// The portamento itself still moves smoothly; only the slot's factor, applied to the voice's
// frequency, brings the sound onto a semitone.
TEST(ModFx, GlissandoRoundsToSemitonesAtLevel2) {
  Rig rig;
  S3mSong s = one_pattern(LEVEL2);
  s.patterns[0].at(0, 0) = note(4, 0, 1, 20, 'S', 0x11);
  s.patterns[0].at(1, 0) = note(5, 0, 0, mk::S3M_NONE, 'G', 0x08);
  ASSERT_TRUE(rig.play(s));
  rig.to_row(1);
  for (int t = 1; t < 6; ++t) {
    rig.tick();
    const int v = Rig::voice(0);
    const int32_t factor = Rig::slot_value(uint32_t(v), mod_fx('G'));
    const uint64_t heard = uint64_t(g_mod.vc.frequency[v]) * uint32_t(factor) / 65536;
    // What is heard is a semitone of the sample: 8363 x note table / 256.
    bool on_a_semitone = false;
    // The small tolerance allows for the whole-number divisions in the factor and in the line
    // above.
    for (int n = 0; n < 108; ++n) on_a_semitone |= std::llabs(int64_t(heard) - int64_t(8363ull * mod_note_table[n] / 256)) <= 40;
    EXPECT_TRUE(on_a_semitone) << "tick " << t << ": " << heard;
    // A factor of 65536 would mean no rounding took place, as when the glissando is off.
    EXPECT_NE(factor, 65536) << t;
  }
}

TEST(ModFx, VibratoTremoloAndPanbrelloWaveforms) {
  // H48 moves 4 positions a tick with depth 8. On tick 1 the level 1 sine is 98, and 98 x 8 >> 5 =
  // 24; level 3 reads 92 and gives 23. Cases with H48 in row 0 start at 59, since five ticks have
  // moved the position to 20 and tick 0 of row 1 does not advance it.
  run({
      {"H48 at level 1: 64-entry sine, shift 5", LEVEL1, effect('H', 0x48), SLOT, {0, 24, 45, 59, 63, 59}},
      {"H48 at level 3: 256-entry sine", LEVEL3, effect('H', 0x48), SLOT, {0, 23, 44, 58, 64, 59}},
      {"ST2 vibrato: shift 4", LEVEL1, effect('H', 0x48), SLOT, {0, 49, 90, 118, 127, 118}, note(4, 0, 1, 20), 1},
      {"U48: shift 7", LEVEL1, effect('U', 0x48), SLOT, {0, 6, 11, 14, 15, 14}},
      {"H00 at level 1 goes on with H48's memory",
       LEVEL1, effect('H', 0x00), SLOT, {59, 45, 24, 0, -25, -45}, note(4, 0, 1, 20, 'H', 0x48)},
      {"ramp (S31) at level 1", LEVEL1, effect('H', 0x48), SLOT, {-64, -56, -48, -40, -32, -24}, note(4, 0, 1, 20, 'S', 0x31)},
      {"R48 at level 1: the channel's volume offset", LEVEL1, effect('R', 0x48), VOLUME_OFFSET, {0, 12, 22, 29, 31, 29}},
      {"R48 at level 3: the slot's value", LEVEL3, effect('R', 0x48), SLOT, {0, 11, 22, 29, 32, 29}},
      {"Y48 at level 3", LEVEL3, effect('Y', 0x48), PAN_OFFSET, {2, 5, 8, 11, 14, 17}},
      {"Y is level 3 only", LEVEL2, effect('Y', 0x48), PAN_OFFSET, {0, 0, 0, 0, 0, 0}},
      {"K at level 1 with a fine slide: the vibrato goes on, no slide",
       LEVEL1, effect('K', 0x3F), SLOT, {59, 45, 24, 0, -25, -45}, note(4, 0, 1, 20, 'H', 0x48)},
      {"... and the volume stays", LEVEL1, effect('K', 0x3F), NOTE_VOLUME, {40, 40, 40, 40, 40, 40},
       note(4, 0, 1, 20, 'H', 0x48)},
      {"K04 slides as D04", LEVEL3, effect('K', 0x04), NOTE_VOLUME, {40, 32, 24, 16, 8, 0}},
  });
}

TEST(ModFx, TremorArpeggioAndRetrigger) {
  // The upper nibble picks the volume change, the lower one the interval.
  const S3mCell q = effect('Q', 0xA3);  // every 3 ticks, +4
  // Each retrigger shows up as a new voice number: row 0's note holds voice 0, so Q00 at level 3
  // counts from 1 to 6. The tremor cases flip on at tick 0 and stay on for one tick more than the
  // nibble says.
  run({
      {"I21 at level 3: 3 ticks on, 2 off", LEVEL3, effect('I', 0x21), SOUNDING, {1, 1, 1, 0, 0, 1}},
      {"I21 at level 1 works on the voices' volume", LEVEL1, effect('I', 0x21), VOICE_VOLUME, {40, 40, 40, 0, 0, 40}},
      {"... and keeps the channel sounding", LEVEL1, effect('I', 0x21), SOUNDING, {1, 1, 1, 1, 1, 1}},
      {"J47 cycles base, +4 and +7 semitones", LEVEL2, effect('J', 0x47), SLOT,
       {65536, int(mod_note_table[64]), int(mod_note_table[67]), 65536, int(mod_note_table[64]), int(mod_note_table[67])}},
      {"Q with interval 0 at level 1 does nothing", LEVEL1, effect('Q', 0x00), VOICE, {0, 0, 0, 0, 0, 0}},
      {"Q00 at level 3 retriggers every tick", LEVEL3, effect('Q', 0x00), VOICE, {1, 2, 3, 4, 5, 6}},
      {"QA3 at level 3 retriggers on ticks 0 and 3", LEVEL3, q, VOICE, {1, 1, 1, 2, 2, 2}},
      {"... adding 4 to the volume each time", LEVEL3, q, NOTE_VOLUME, {44, 44, 44, 48, 48, 48}},
  });
}

TEST(ModFx, PanningAndTheSCommands) {
  // Both rows carry a note, so the tag shows when the second one starts: 60 is row 0's C-4 and 62
  // the delayed D-4.
  const S3mCell delayed = note(4, 2, 1, mk::S3M_NONE, 'S', 0xD2);
  // The starting pan depends on the level, 64 in the level 3 cases and 24 in those of level 2,
  // which is why an ignored X reads 24 in one case and 64 in another.
  run({
      {"P04 slides right", LEVEL3, effect('P', 0x04), PAN, {64, 72, 80, 88, 96, 104}},
      {"P40 slides left", LEVEL2, effect('P', 0x40), PAN, {24, 16, 8, 0, 0, 0}},
      {"PF2 fine right", LEVEL3, effect('P', 0xF2), PAN, {68, 68, 68, 68, 68, 68}},
      {"X40 is the centre", LEVEL3, effect('X', 0x40), VOICE_PAN, {64, 64, 64, 64, 64, 64}},
      {"X80 is full right", LEVEL3, effect('X', 0x80), PAN, {128, 128, 128, 128, 128, 128}},
      {"X past 0x80 names no pan", LEVEL3, effect('X', 0xA4), PAN, {64, 64, 64, 64, 64, 64}},
      {"X is level 3 only", LEVEL2, effect('X', 0x10), PAN, {24, 24, 24, 24, 24, 24}},
      {"S84 pans the channel", LEVEL2, effect('S', 0x84), PAN, {32, 32, 32, 32, 32, 32}},
      {"... and the voice on tick 0", LEVEL2, effect('S', 0x84), VOICE_PAN, {32, 32, 32, 32, 32, 32}},
      {"SC3 cuts at tick 3", LEVEL3, effect('S', 0xC3), RELEASED, {0, 0, 0, 1, 1, 1}},
      {"SC0 at level 1 does nothing", LEVEL1, effect('S', 0xC0), RELEASED, {0, 0, 0, 0, 0, 0}},
      {"SC0 at level 3 cuts at tick 1", LEVEL3, effect('S', 0xC0), RELEASED, {0, 1, 1, 1, 1, 1}},
      {"SD2 delays the note to tick 2", LEVEL3, delayed, TAG, {60, 60, 62, 62, 62, 62}},
      {"SD0 at level 1: never in this row", LEVEL1, note(4, 2, 1, mk::S3M_NONE, 'S', 0xD0), TAG, {60, 60, 60, 60, 60, 60}},
      {"SD0 at level 3 is SD1", LEVEL3, note(4, 2, 1, mk::S3M_NONE, 'S', 0xD0), TAG, {60, 62, 62, 62, 62, 62}},
      {"T20 at level 1 is ignored", LEVEL1, effect('T', 0x20), TEMPO, {125, 125, 125, 125, 125, 125}},
      {"T20 at level 3 sets tempo 32", LEVEL3, effect('T', 0x20), TEMPO, {32, 32, 32, 32, 32, 32}},
      {"T05 at level 3 slows by 5 a tick", LEVEL3, effect('T', 0x05), TEMPO, {125, 120, 115, 110, 105, 100}},
      {"T15 speeds up", LEVEL3, effect('T', 0x15), TEMPO, {125, 130, 135, 140, 145, 150}},
  });
}

// A delay of 9 ticks cannot run out in a row of six. The note must then be lost and not spill into
// row 2, and the wait must be back at 0 so that row 2 is read on time.
TEST(ModFx, ANoteDelayLongerThanTheRowIsSkipped) {
  Rig rig;
  S3mSong s = one_pattern(LEVEL3);
  s.patterns[0].at(0, 0) = note(4, 0, 1, 20);
  s.patterns[0].at(1, 0) = note(4, 2, 1, mk::S3M_NONE, 'S', 0xD9);
  ASSERT_TRUE(rig.play(s));
  rig.to_row(2);
  EXPECT_EQ(g_mod.vc.tag[Rig::voice(0)], 60);
  EXPECT_EQ(g_mod.ch.subticks_wait[0], 0u);
}

TEST(ModFx, S6AddsTicksToTheRow) {
  Rig rig;
  S3mSong s = one_pattern(LEVEL3);
  s.patterns[0].at(1, 0) = effect('S', 0x62);
  // Set on another channel, so it checks that the longer row holds for the whole song and not just
  // for the channel with S62.
  s.patterns[0].at(1, 1) = effect('D', 0x01);  // a slot that must run through the longer row
  s.patterns[0].at(0, 1) = note(4, 0, 1, 40);
  ASSERT_TRUE(rig.play(s));
  rig.to_row(1);
  int subticks = 1;
  while (g_mod.row == 1) rig.subtick(), ++subticks;
  // Six ticks plus the two from S62, at six subticks each.
  EXPECT_EQ(subticks, 8 * 6);
  EXPECT_EQ(g_mod.ch.note_volume[1], 80 - 7 * 2);  // slid on all 7 later ticks
}

// The offset shares its row with the note, as fx_o moves only voices still at their first sample.
// One subtick is then enough to see where the voice was put.
TEST(ModFx, SampleOffsets) {
  struct Case {
    const char* what;
    // The argument given to rig.play, which is not the same number as fx_o's offset_rule: rule 0
    // there leaves the voice alone, while mode 0 here expects a release.
    uint8_t mode;
    uint32_t loop_begin, length;
    bool loop;
    uint8_t info;
    int position;  // -1: released
  };
  // The info counts in steps of 256, so 2 means 512 and 1 means 256. In the looped case 246 % 54 =
  // 30 lies past the loop's start at 10, so the voice lands on 40.
  const Case cases[] = {
      {"inside the sample", 2, 0, 1024, false, 2, 512},
      {"past a loop's end wraps into it (modes 1, 2)", 2, 10, 64, true, 1, 10 + (256 - 10) % 54},
      {"past the end of a plain sample releases", 2, 0, 64, false, 1, -1},
      {"mode 0 releases past the end", 0, 10, 64, true, 1, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Rig rig;
    S3mSong s = one_pattern(LEVEL2);
    s.instruments[0] = mk::s3m_tone("t", k.length, true);
    s.instruments[0].loop = k.loop;
    s.instruments[0].loop_begin = k.loop_begin;
    s.patterns[0].at(0, 0) = note(4, 0, 1, 20, 'O', k.info);
    ASSERT_TRUE(rig.play(s, k.mode));
    rig.subtick();
    const int v = Rig::voice(0);
    const mod_instrument* ins = g_mod.vc.instrument[v];
    if (k.position < 0) {
      EXPECT_TRUE(g_mod.vc.flags[v] & MOD_V_RELEASED);
    } else {
      EXPECT_EQ(g_mod.vc.position[v] - ins->data, k.position);
      EXPECT_EQ(g_mod.mix[v].current[0], 0);  // ramps in from silence
    }
  }
}

}  // namespace
