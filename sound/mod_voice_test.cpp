// Voices and note events: where a note's volume comes from, releases, the
// allocator, volume events, unknown instruments, the three instrument-event
// rules and direct voices.
#include <gtest/gtest.h>

#include "sound/mod_test_util.h"

namespace {

using mk::S3mCell;
using mk::S3mSong;
using mod_test::LEVEL1;
using mod_test::LEVEL2;
using mod_test::LEVEL3;
using mod_test::note;
using mod_test::one_pattern;
using mod_test::Rig;

// Plays short songs of one pattern through Rig and reads the outcome from the arrays in g_mod.
// Each test edits cells or instruments, starts the song and runs it until the wanted row's first
// sub-tick is done. Volumes arrive doubled, so 30 in a cell becomes 60, and instrument numbers
// arrive one lower. Voice numbers can be foretold because the allocator takes the lowest free
// voice. The song's version sets the compatibility level and, together with the conversion mode,
// the rule for instrument events.
TEST(ModVoice, ANotesVolumeComesFromTheCellTheInstrumentOrTheChannel) {
  Rig rig;
  S3mSong s = one_pattern(LEVEL3);
  s.global_volume = 32;  // voice volume = note volume x 64 / 128
  s.instruments[0].volume = 50;
  auto& p = s.patterns[0];
  p.at(0, 0) = note(4, 0, 1, 30);
  p.at(1, 0) = note(4, 1, 1);
  p.at(2, 0) = note(4, 2, 0, 20);
  p.at(3, 0) = note(4, 3, 0);
  ASSERT_TRUE(rig.play(s));
  // By row: the cell's 30, the instrument's 50, the cell's 20, and then the channel's volume left
  // by row 2, since row 3 names neither instrument nor volume.
  const uint8_t want[4] = {60, 100, 40, 40};
  // C-4 to D#4 at 8363 Hz, in 1/256 Hz: 8363 x round(2048 x 2^(n / 12)) / 256
  // (65536, 69433, 73562, 77936); the step is that x 256 / 44100.
  const uint32_t frequency[4] = {2140928, 2268235, 2403121, 2546010}, step[4] = {12428, 13167, 13950, 14779};
  for (uint32_t row = 0; row < 4; ++row) {
    rig.to_row(row);
    int v = Rig::voice(0);
    ASSERT_GE(v, 0) << row;
    EXPECT_EQ(g_mod.vc.tag[v], 60 + row);
    EXPECT_EQ(g_mod.vc.note_volume[v], want[row]) << row;
    EXPECT_EQ(g_mod.vc.volume[v], want[row] / 2) << row;
    EXPECT_EQ(g_mod.ch.note_volume[0], want[row]) << row;
    EXPECT_EQ(g_mod.vc.frequency[v], frequency[row]) << row;
    EXPECT_EQ(g_mod.vc.step[v], step[row]) << row;
    EXPECT_EQ(g_mod.vc.pan[v], 64);
  }
}

TEST(ModVoice, EachNewNoteReleasesTheChannelsVoiceAndACutReleasesIt) {
  Rig rig;
  S3mSong s = one_pattern(LEVEL2);
  for (int r = 0; r < 3; ++r) s.patterns[0].at(r, 0) = note(4, r);
  s.patterns[0].at(3, 0) = S3mCell{mk::S3M_CUT, 0, mk::S3M_NONE, 0, 0};
  ASSERT_TRUE(rig.play(s));
  std::vector<int> voices;
  for (uint32_t row = 0; row < 3; ++row) {
    rig.to_row(row);
    voices.push_back(Rig::voice(0));
  }
  // Released voices are not reused while free ones remain, so each note moves on to the next
  // voice.
  EXPECT_EQ(voices, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(g_mod.vc.flags[0], MOD_V_INSTRUMENT | MOD_V_LOOP | MOD_V_RELEASED);
  EXPECT_EQ(g_mod.vc.flags[1], MOD_V_INSTRUMENT | MOD_V_LOOP | MOD_V_RELEASED);
  EXPECT_EQ(g_mod.vc.flags[2], MOD_V_INSTRUMENT | MOD_V_LOOP);
  // Voice 3 has not been used yet, and an unused voice carries both bits.
  EXPECT_EQ(g_mod.vc.flags[3], MOD_V_FREE | MOD_V_RELEASED);
  rig.to_row(3);
  EXPECT_EQ(g_mod.vc.flags[2], MOD_V_INSTRUMENT | MOD_V_LOOP | MOD_V_RELEASED);
}

TEST(ModVoice, TheSeventeenthNoteTakesTheQuietestVoice) {
  Rig rig;
  S3mSong s = one_pattern(LEVEL3);
  for (int c = 0; c < 17; ++c) {
    s.channels[c] = uint8_t(c);
    // Channel 7 plays at 10 after doubling and the others at 80 or more, so its voice is the one
    // to lose when channel 16 finds all 16 taken.
    s.patterns[0].at(0, c) = note(4, 0, 1, uint8_t(c == 7 ? 5 : 40 + c));
  }
  ASSERT_TRUE(rig.play(s));
  rig.subtick();
  EXPECT_EQ(Rig::voice(16), 7);
  // Freeing the voice also cleared the flag by which channel 7 referred to it.
  EXPECT_EQ(Rig::voice(7), -1);
  EXPECT_EQ(g_mod.vc.channel[7], 16);
  for (int c = 0; c < 16; ++c) EXPECT_EQ(Rig::voice(c), c == 7 ? -1 : c);
}

TEST(ModVoice, AReleasedVoiceIsTakenBeforeASoundingOne) {
  Rig rig(2);
  S3mSong s = one_pattern(LEVEL3);
  s.patterns[0].at(0, 0) = note(4, 0, 1, 10);
  s.patterns[0].at(0, 1) = note(4, 0, 1, 60);
  s.patterns[0].at(1, 1) = note(4, 2, 1, 60);  // voice 1 released, voice 0 is quieter
  ASSERT_TRUE(rig.play(s));
  rig.to_row(1);
  // Loudness alone would have picked voice 0, at 20 against 120. The released voice is found in an
  // earlier pass, before loudness is compared.
  EXPECT_EQ(Rig::voice(0), 0);
  EXPECT_EQ(Rig::voice(1), 1);
  EXPECT_EQ(g_mod.vc.tag[1], 62);
}

TEST(ModVoice, AVolumeEventWithoutACurrentVoiceChangesNothing) {
  Rig rig;
  S3mSong s = one_pattern(LEVEL3);
  s.patterns[0].at(0, 3) = S3mCell{mk::S3M_NONE, 0, 30, 0, 0};
  s.patterns[0].at(0, 4) = note(4, 0, 1, 10);
  s.patterns[0].at(1, 4) = S3mCell{mk::S3M_NONE, 0, 30, 0, 0};
  ASSERT_TRUE(rig.play(s));
  rig.to_row(0);
  // Channel 3 has no voice, so the cell's 30 is dropped and the stored volume keeps its starting
  // 0.
  EXPECT_EQ(g_mod.ch.note_volume[3], 0);
  EXPECT_EQ(g_mod.ch.note_volume[4], 20);
  rig.to_row(1);
  EXPECT_EQ(g_mod.ch.note_volume[4], 60);
  EXPECT_EQ(g_mod.vc.note_volume[Rig::voice(4)], 60);
}

TEST(ModVoice, AnUnknownInstrumentFallsBackAtLevels1And2AndIsKeptAtLevel3) {
  for (uint16_t version : {LEVEL1, LEVEL3}) {
    SCOPED_TRACE(version);
    // Built inside the loop, so each version starts from a fresh player.
    Rig rig;
    S3mSong s = one_pattern(version);
    s.patterns[0].at(0, 0) = note(4, 0, 1);
    s.patterns[0].at(1, 0) = note(4, 5, 9);  // no instrument 9
    ASSERT_TRUE(rig.play(s));
    rig.to_row(1);
    if (version == LEVEL1) {
      EXPECT_EQ(Rig::voice(0), 1);  // played with the channel's instrument
      EXPECT_EQ(g_mod.ch.instrument[0], 0);
      EXPECT_EQ(g_mod.vc.tag[1], 65);
    } else {
      EXPECT_EQ(Rig::voice(0), 0);  // no new voice; the old one is released
      EXPECT_TRUE(g_mod.vc.flags[0] & MOD_V_RELEASED);
      // The cell's 9 is stored as 8 although the module has no such instrument.
      EXPECT_EQ(g_mod.ch.instrument[0], 8);
    }
    // The tag is recorded at both levels, before the instrument is resolved: 60 + 5.
    EXPECT_EQ(g_mod.ch.last_tag[0], 65);
  }
}

// Instrument 2: a 32-sample loop at volume 20.
S3mSong two_instruments(uint16_t version) {
  S3mSong s = one_pattern(version);
  s.instruments.push_back(mk::s3m_tone("short", 32, true));
  s.instruments[1].volume = 20;
  s.patterns[0].at(0, 0) = note(4, 0, 1);
  // An instrument without a note makes an instrument event while the first note is still sounding.
  s.patterns[0].at(1, 0) = S3mCell{mk::S3M_NONE, 2, mk::S3M_NONE, 0, 0};
  return s;
}

TEST(ModVoice, InstrumentEventsFollowTheSongsRule) {
  struct Case {
    const char* what;
    uint16_t version;
    uint8_t mode;
    // Offset 40 lies inside the first sample's 64 but past the second's loop end of 32, which is
    // what forces the release.
    uint32_t offset;    // where the voice stands when the instrument comes
    bool switched;      // plays the new sample at the same offset
    bool released;
    bool restarted;     // a new voice
  };
  const Case cases[] = {
      {"rule 8 keeps the offset", LEVEL2, 2, 10, true, false, false},
      {"rule 8 past the new sample's end releases", LEVEL2, 2, 40, false, true, false},
      {"rule 0 switches only at the sample start", LEVEL2, 1, 10, false, false, false},
      {"rule 0 at the start", LEVEL1, 1, 0, true, false, false},
      {"rule 16 restarts the note", LEVEL3, 2, 10, true, false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Rig rig;
    ASSERT_TRUE(rig.play(two_instruments(k.version), k.mode));
    rig.to_row(0);
    const int v = Rig::voice(0);
    ASSERT_EQ(v, 0);
    // A value that differs from the note's own 2140928, so the restart check below can tell the
    // channel's frequency from a newly computed one.
    const uint32_t frequency = g_mod.vc.frequency[v] = 300000;  // as a slide leaves it
    g_mod.ch.frequency[0] = frequency;
    const mod_instrument* first = g_mod.vc.instrument[v];
    // The position is planted by hand, and the checks below rely on the sub-ticks up to row 1
    // leaving it there.
    g_mod.vc.position[v] = first->data + k.offset;
    rig.to_row(1);
    EXPECT_EQ(g_mod.ch.instrument[0], 1);
    // The second instrument's 20 doubled. The channel takes it in all five cases, even when the
    // voice was released.
    EXPECT_EQ(g_mod.ch.note_volume[0], 40);
    const int now = Rig::voice(0);
    EXPECT_EQ(now, k.restarted ? 1 : 0);
    const mod_instrument* second = g_mod.module->instruments[1];
    EXPECT_EQ(g_mod.vc.instrument[now] == second, k.switched);
    // This looks at the first voice: a restart releases it as well and plays on in voice 1.
    EXPECT_EQ(bool(g_mod.vc.flags[0] & MOD_V_RELEASED), k.released || k.restarted);
    if (k.restarted) {
      // A restart begins the new sample from its start, so the old offset is not carried over.
      EXPECT_EQ(g_mod.vc.position[now], second->data);
      EXPECT_EQ(g_mod.vc.frequency[now], frequency);  // at the channel's frequency
      EXPECT_EQ(g_mod.vc.note_volume[now], 40);
    } else if (k.switched) {
      EXPECT_EQ(g_mod.vc.position[now], second->data + k.offset);
      EXPECT_EQ(g_mod.vc.end[now], second->data + 32);
    }
    if (!k.released) {
      EXPECT_EQ(g_mod.vc.note_volume[now], 40);
    }
  }
}

TEST(ModVoice, Rule16WithTheSameInstrumentOnlyResetsTheVolume) {
  Rig rig;
  S3mSong s = two_instruments(LEVEL3);
  // The first note sounds at 20, so the 128 expected below can only come from the instrument's own
  // volume.
  s.patterns[0].at(0, 0).volume = 10;
  s.patterns[0].at(1, 0).instrument = 1;
  ASSERT_TRUE(rig.play(s));
  rig.to_row(1);
  EXPECT_EQ(Rig::voice(0), 0);
  EXPECT_FALSE(g_mod.vc.flags[0] & MOD_V_RELEASED);
  EXPECT_EQ(g_mod.vc.note_volume[0], 128);
  EXPECT_EQ(g_mod.ch.note_volume[0], 128);
}

TEST(ModVoice, Rule16WithoutAnEarlierNoteOnlyTakesTheInstrument) {
  Rig rig;
  S3mSong s = two_instruments(LEVEL3);
  // With row 0 empty the channel's frequency is still 0, which rule 16 takes as nothing to
  // restart.
  s.patterns[0].at(0, 0) = S3mCell{};
  ASSERT_TRUE(rig.play(s));
  rig.to_row(1);
  EXPECT_EQ(Rig::voice(0), -1);
  EXPECT_EQ(g_mod.ch.instrument[0], 1);
  EXPECT_TRUE(g_mod.ch.flags[0] & MOD_CH_HAS_INSTRUMENT);
}

TEST(ModVoice, DirectVoicesPlayOutsideTheSong) {
  Rig rig;
  ASSERT_TRUE(rig.play(one_pattern()));
  static const int8_t data[100] = {};
  // Starts at a value that is no voice here, so the check shows that the call wrote it.
  uint8_t voice = 255;
  ASSERT_EQ(mod_play_sample(data, 22050, 100, 30, MOD_V_LOOP, 20, 100, &voice), 0);
  // No sub-tick has run yet, so the song holds no voice and the first one is free.
  EXPECT_EQ(voice, 0);
  EXPECT_EQ(g_mod.vc.flags[voice], MOD_V_LOOP | MOD_V_DIRECT);
  EXPECT_EQ(g_mod.vc.loop_length[voice], 80u);
  EXPECT_EQ(g_mod.vc.end[voice], data + 100);
  EXPECT_EQ(g_mod.vc.step[voice], 32768u);  // half a sample a frame at 44100 Hz
  mod_voice_release(voice);
  EXPECT_FALSE(g_mod.vc.flags[voice] & MOD_V_RELEASED);
  mod_stop();  // the song's end leaves it alone
  EXPECT_EQ(g_mod.vc.flags[voice], MOD_V_LOOP | MOD_V_DIRECT);
}

}  // namespace
