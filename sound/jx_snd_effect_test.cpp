// Sound effects: the volume and pan laws, the WAV reader (files made by hand
// and by sox), the effect table, and effects heard through the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "sound/jx_snd_test_rig.h"

namespace {

class Effects : public SndRig {
 protected:
  // Writes a WAV of one level and loads it.
  static JX_SND_EFFECT* load_level(const char* name, const mk::WavSpec& s, int frames, double level) {
    write_wav(name, s, mk::wav_level(s, frames, level));
    return jx_snd_effect_load(name);
  }
};

mk::WavSpec spec(uint16_t channels, uint32_t rate, uint16_t bits) {
  mk::WavSpec s;
  s.channels = channels;
  s.rate = rate;
  s.bits = bits;
  return s;
}

TEST_F(Effects, VolumeAndPanLaws) {
  ASSERT_EQ(start(), 1);
  struct Case {
    JX_PROFILE profile;
    int32_t sound_volume, volume;
    bool effects_on;
    int32_t law;
  } cases[] = {
      {JX_PROFILE_MAIN, 100, 100, true, 0},      {JX_PROFILE_MAIN, 75, 100, true, -249},
      {JX_PROFILE_MAIN, 100, 50, true, -602},    {JX_PROFILE_MAIN, 100, 25, true, -1204},
      {JX_PROFILE_MAIN, 100, 10, true, -2000},   {JX_PROFILE_MAIN, 100, 1, true, -4000},
      {JX_PROFILE_MAIN, 100, 0, true, -10000},   {JX_PROFILE_MAIN, 50, 1, true, -10000},  // v' = 0
      {JX_PROFILE_MAIN, 100, 100, false, -10000},
      // The fourth game's build: linear in decibels, whatever the switch.
      {JX_PROFILE_VK, 75, 100, true, -750},      {JX_PROFILE_VK, 75, 75, true, -1320},
      {JX_PROFILE_VK, 100, 0, true, -10000},     {JX_PROFILE_VK, 100, 100, false, 0},
  };
  for (const Case& c : cases) {
    jx_profile_set(c.profile);
    g_snd.sound_volume = c.sound_volume;
    g_snd.sound_effects = c.effects_on;
    EXPECT_EQ(jx_snd_volume_law(c.volume), c.law) << c.profile << " " << c.sound_volume << " " << c.volume;
  }
  jx_profile_set(JX_PROFILE_MAIN);
  g_snd.sound_effects = 1;
  const int32_t pans[][2] = {{0, 0}, {50, 602}, {-50, -602}, {99, 4000}, {-99, -4000},
                             {100, 10000}, {250, 10000}, {-100, -10000}, {-400, -10000}};
  for (const auto& p : pans) EXPECT_EQ(jx_snd_pan_law(p[0]), p[1]) << p[0];
}

// WAV files made by hand: what the reader takes and what it refuses, by row.
TEST_F(Effects, ReadsOnlyTheFixedLayout) {
  ASSERT_EQ(start(), 1);
  const mk::Bytes tone = mk::wav_tone(spec(1, 22050, 16), 100, 440, 0.5);
  struct Case {
    const char* name;
    std::function<mk::Bytes()> make;
    int row;  // 0: loads
    uint32_t data_size;
  } cases[] = {
      {"plain.wav", [&] { return mk::wav_bytes(spec(1, 22050, 16), tone); }, 0, 200},
      {"fmt18.wav", [&] { mk::WavSpec s = spec(1, 22050, 16); s.format_size = 18; return mk::wav_bytes(s, tone); }, 0, 200},
      {"list.wav", [&] { mk::WavSpec s = spec(1, 22050, 16); s.chunk_before_data = "LIST"; return mk::wav_bytes(s, tone); },
       JX_SND_ERR_DATA_CHUNK, 0},
      {"fact.wav", [&] { mk::WavSpec s = spec(1, 22050, 16); s.chunk_before_data = "fact"; return mk::wav_bytes(s, tone); },
       JX_SND_ERR_DATA_CHUNK, 0},
      {"adpcm.wav", [&] { mk::WavSpec s = spec(1, 22050, 16); s.tag = 2; return mk::wav_bytes(s, tone); }, JX_SND_ERR_NOT_PCM, 0},
      // A truncated file plays what it holds.
      {"cut.wav", [&] { mk::WavSpec s = spec(1, 22050, 16); s.declared_data = 100000; return mk::wav_bytes(s, tone); }, 0, 200},
      {"huge_fmt.wav", [&] { mk::WavSpec s = spec(1, 22050, 16); mk::Bytes b = mk::wav_bytes(s, tone); mk::set32(b, 16, 0xFFFFFFF0u); return b; },
       JX_SND_ERR_DATA_CHUNK, 0},
      {"riff.wav", [&] { mk::Bytes b = mk::wav_bytes(spec(1, 22050, 16), tone); b[0] = 'X'; return b; }, JX_SND_ERR_NOT_RIFF, 0},
      {"wave.wav", [&] { mk::Bytes b = mk::wav_bytes(spec(1, 22050, 16), tone); b[8] = 'X'; return b; }, JX_SND_ERR_NOT_WAVE, 0},
      {"junk.wav", [&] { mk::Bytes b = mk::wav_bytes(spec(1, 22050, 16), tone); memcpy(&b[12], "JUNK", 4); return b; },
       JX_SND_ERR_NOT_WAVE, 0},
      {"short.wav", [&] { return mk::Bytes{'R', 'I', 'F', 'F'}; }, JX_SND_ERR_NOT_RIFF, 0},
      // The device decides on the format: these reach it and are refused there.
      {"bits12.wav", [&] { mk::Bytes b = mk::wav_bytes(spec(1, 22050, 16), tone); mk::set16(b, 34, 12); return b; },
       JX_SND_ERR_SECONDARY, 0},
      {"mono0.wav", [&] { mk::Bytes b = mk::wav_bytes(spec(1, 22050, 16), tone); mk::set16(b, 22, 0); return b; },
       JX_SND_ERR_SECONDARY, 0},
      {"empty.wav", [&] { return mk::wav_bytes(spec(1, 22050, 16), {}); }, JX_SND_ERR_SECONDARY, 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(mk::write_file(c.name, c.make()));
    jx_error_set_detail("%s", "");
    JX_SND_EFFECT* e = jx_snd_effect_load(c.name);
    if (c.row == 0) {
      ASSERT_NE(e, nullptr) << c.name;
      EXPECT_EQ(e->data_size, c.data_size) << c.name;
      EXPECT_EQ(e->format_ptr, &e->format);
      EXPECT_EQ(jx_snd_effect_free(e), 1);
      continue;
    }
    EXPECT_EQ(e, nullptr) << c.name;
    // The reader's own row, then "Unable to load wave" (or the device's row).
    EXPECT_EQ(jx_error_pending_row(), c.row >= JX_SND_ERR_OPEN_WAVE ? JX_SND_ERR_LOAD_WAVE : c.row) << c.name;
    if (c.row >= JX_SND_ERR_OPEN_WAVE) {
      EXPECT_STREQ(jx_error_detail(), c.name);
    }
  }
  EXPECT_EQ(g_snd.effect_count, 0);
  EXPECT_EQ(os_sound_test_buffer_count(), 2);  // the primary and the stream
  EXPECT_TRUE(boxes().empty());  // not verbose: no report
  EXPECT_EQ(jx_snd_effect_load("missing.wav"), nullptr);
  EXPECT_STREQ(jx_error_detail(), "missing.wav");
  // Verbose, the report names the module, the row and the file.
  cfg_.verbose = 1;
  EXPECT_EQ(jx_snd_effect_load("list.wav"), nullptr);
  const std::vector<std::string> shown = boxes();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0].find("This file contains an invalid data chunk"), std::string::npos) << shown[0];
  EXPECT_NE(shown[0].find("list.wav"), std::string::npos) << shown[0];
  EXPECT_NE(shown[1].find("Unable to load wave"), std::string::npos) << shown[1];
}

TEST_F(Effects, NamesUpTo127CharactersAreTaken) {
  ASSERT_EQ(start(), 1);
  const std::string dir(100, 'd');
  ASSERT_EQ(jx_test::run("mkdir " + dir), 0);
  const std::string fits = dir + "/" + std::string(26, 'n');  // 127 characters
  ASSERT_TRUE(mk::write_file(fits, mk::wav_bytes(spec(1, 22050, 16), mk::wav_level(spec(1, 22050, 16), 4, 0.1))));
  JX_SND_EFFECT* e = jx_snd_effect_load(fits.c_str());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(std::string(e->file_name), fits);
  EXPECT_EQ(jx_snd_effect_free(e), 1);
  const std::string longer = fits + "x";
  ASSERT_TRUE(mk::write_file(longer, mk::wav_bytes(spec(1, 22050, 16), mk::wav_level(spec(1, 22050, 16), 4, 0.1))));
  EXPECT_EQ(jx_snd_effect_load(longer.c_str()), nullptr);
  EXPECT_EQ(jx_error_pending_row(), JX_SND_ERR_OPEN_WAVE);
}

// Files written by sox, read as they are.
TEST_F(Effects, ReadsWhatSoxWrites) {
  if (!jx_test::need_programs({"sox"})) return;
  // An 8-bit mono device at 11025 Hz: the file's samples arrive as stored.
  os_sound_test_set_caps(OS_SOUND_CAPS_PRIMARY_MONO | OS_SOUND_CAPS_PRIMARY_8BIT);
  os_sound_test_refuse_rate(44100);
  os_sound_test_refuse_rate(22050);
  ASSERT_EQ(start(), 1);
  ASSERT_EQ(jx_test::run("sox -n -r 11025 -b 8 -c 1 u8.wav synth 0.05 sine 440 vol 0.8"), 0);
  ASSERT_EQ(jx_test::run("sox -n -r 22050 -e ms-adpcm -c 1 adpcm.wav synth 0.05 sine 440"), 0);
  ASSERT_EQ(jx_test::run("sox -n -r 22050 -b 24 -c 1 b24.wav synth 0.05 sine 440"), 0);
  ASSERT_EQ(jx_test::run("sox -n -r 22050 -e u-law -c 1 ulaw.wav synth 0.05 sine 440"), 0);
  const std::vector<uint8_t> file = jx_test::read_bytes("u8.wav");
  ASSERT_GT(file.size(), 44u);
  // The data chunk's own size (sox pads an odd chunk with a byte).
  const size_t size = file[40] | file[41] << 8 | file[42] << 16 | size_t(file[43]) << 24;
  ASSERT_LE(44 + size, file.size());
  const std::vector<uint8_t> samples(file.begin() + 44, file.begin() + 44 + long(size));
  jx_snd_set_sound_volume(100);
  JX_SND_EFFECT* e = jx_snd_effect_load("u8.wav");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->format.bits, 8);
  EXPECT_EQ(e->format.rate, 11025u);
  EXPECT_EQ(e->data_size, samples.size());
  ASSERT_EQ(jx_snd_effect_play(e, 0, 0), 1);
  os_sound_test_mix(uint32_t(samples.size()));
  EXPECT_EQ(os_sound_test_take_capture(), samples);
  EXPECT_EQ(jx_snd_effect_is_playing(e), 0);
  EXPECT_EQ(jx_snd_effect_free(e), 1);
  // A truncated copy plays what it holds.
  std::vector<uint8_t> cut(file.begin(), file.begin() + 44 + 100);
  jx_test::write_bytes("cut.wav", cut);
  e = jx_snd_effect_load("cut.wav");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->data_size, 100u);
  EXPECT_EQ(jx_snd_effect_free(e), 1);
  // Compressed (tag 2) and extensible (tag 0xFFFE) formats are refused; so is
  // a fact chunk after the format (sox's u-law file with its tag made PCM).
  EXPECT_EQ(jx_snd_effect_load("adpcm.wav"), nullptr);
  EXPECT_EQ(jx_snd_effect_load("b24.wav"), nullptr);
  std::vector<uint8_t> ulaw = jx_test::read_bytes("ulaw.wav");
  ASSERT_EQ(std::string(ulaw.begin() + 38, ulaw.begin() + 42), "fact");
  ulaw[20] = 1;
  jx_test::write_bytes("fact.wav", ulaw);
  jx_error_set_detail("%s", "");
  EXPECT_EQ(jx_snd_effect_load("fact.wav"), nullptr);
  EXPECT_STREQ(jx_error_detail(), "fact.wav");
}

TEST_F(Effects, AnEffectIsHeardAtItsLevelPanAndRate) {
  ASSERT_EQ(start(), 1);  // 44100 Hz 16-bit stereo, SoundVolume 75
  const mk::WavSpec s = spec(1, 22050, 16);
  write_wav("tone.wav", s, mk::wav_tone(s, 22050, 1000, 0.5));
  JX_SND_EFFECT* e = jx_snd_effect_load("tone.wav");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(buffer_volume(e->buffer), -249);
  ASSERT_EQ(jx_snd_effect_set_pan(e, -50), 1);
  ASSERT_EQ(jx_snd_effect_play(e, 0, 1), 1);
  const std::vector<int16_t> out = mix(4410);  // 100 ms
  int peak_left = 0, peak_right = 0, crossings = 0;
  for (size_t i = 0; i + 1 < out.size() / 2; ++i) {
    peak_left = std::max(peak_left, std::abs(int(out[2 * i])));
    peak_right = std::max(peak_right, std::abs(int(out[2 * i + 1])));
    if ((out[2 * i] < 0) != (out[2 * i + 2] < 0)) ++crossings;
  }
  const double full = 0.5 * 32767 * std::pow(10.0, -249 / 2000.0);
  EXPECT_NEAR(peak_left, full, full * 0.01);
  EXPECT_NEAR(peak_right, full / 2, full * 0.01);  // pan -50: the right side 6 dB down
  EXPECT_NEAR(crossings, 200, 2);                  // 1000 Hz for 100 ms
  EXPECT_EQ(jx_snd_effect_free(e), 1);
}

TEST_F(Effects, PlayRestartsStopKeepsAndSwitchingOffSilences) {
  ASSERT_EQ(start(), 1);
  JX_SND_EFFECT* e = load_level("level.wav", spec(1, 44100, 16), 1000, 0.25);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(jx_snd_effect_set_volume(e, 100), 1);
  EXPECT_EQ(jx_snd_effect_is_playing(e), 0);
  ASSERT_EQ(jx_snd_effect_play(e, 0, 1), 1);
  EXPECT_EQ(buffer_status(e->buffer), uint32_t(OS_SOUND_PLAYING | OS_SOUND_LOOPING));
  mix(300);
  // Played again it starts over, looping or not as the new flag says.
  ASSERT_EQ(jx_snd_effect_play(e, 0, 0), 1);
  EXPECT_EQ(buffer_status(e->buffer), uint32_t(OS_SOUND_PLAYING));
  uint32_t play = 1;
  ASSERT_EQ(os_sound_buffer_get_position(e->buffer, &play, nullptr), OS_SOUND_OK);
  EXPECT_EQ(play, 0u);
  EXPECT_EQ(jx_snd_effect_is_playing(e), 1);
  mix(100);
  ASSERT_EQ(jx_snd_effect_stop(e), 1);
  EXPECT_EQ(jx_snd_effect_is_playing(e), 0);
  ASSERT_EQ(os_sound_buffer_get_position(e->buffer, &play, nullptr), OS_SOUND_OK);
  EXPECT_EQ(play, 200u);  // stopped where it was
  // Switching effects off silences playing effects; on gives each its own
  // volume back.
  ASSERT_EQ(jx_snd_effect_set_volume(e, 50), 1);
  ASSERT_EQ(jx_snd_effect_play(e, 0, 1), 1);
  EXPECT_EQ(buffer_volume(e->buffer), jx_snd_volume_law(50));
  EXPECT_EQ(jx_snd_toggle_effects(), 0);
  EXPECT_EQ(buffer_volume(e->buffer), -10000);
  EXPECT_EQ(mix(10)[0], 0);
  EXPECT_EQ(jx_snd_effect_play(e, 0, 1), 1);  // plays, unheard
  EXPECT_EQ(jx_snd_toggle_effects(), 1);
  EXPECT_EQ(buffer_volume(e->buffer), jx_snd_volume_law(50));
  EXPECT_NE(mix(10)[0], 0);
  // The sound volume re-applies each effect's own volume.
  jx_snd_set_sound_volume(100);
  EXPECT_EQ(buffer_volume(e->buffer), -602);
  // Freeing stops it.
  OS_SOUND_BUFFER* b = e->buffer;
  EXPECT_EQ(jx_snd_effect_free(e), 1);
  EXPECT_EQ(os_sound_buffer_get_status(b, &play), OS_SOUND_ERR_INVALID_PARAM);
  EXPECT_EQ(mix(10)[0], 0);
}

TEST_F(Effects, TheFourthGamesBuildIgnoresTheSwitchForVolumeButNotForPlay) {
  jx_profile_set(JX_PROFILE_VK);
  ASSERT_EQ(start(), 1);
  EXPECT_EQ(g_snd.effect_volumes, nullptr);
  EXPECT_EQ(g_snd.music, nullptr);
  JX_SND_EFFECT* e = load_level("level.wav", spec(1, 44100, 16), 100, 0.25);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(buffer_volume(e->buffer), -750);  // v' = SoundVolume
  jx_snd_set_sound_volume(75);
  EXPECT_EQ(buffer_volume(e->buffer), -1320);  // v' = 75 x 75 / 100
  ASSERT_EQ(jx_snd_effect_play(e, 0, 1), 1);
  EXPECT_EQ(jx_snd_toggle_effects(), 0);
  EXPECT_EQ(sound_volume_, -2);
  EXPECT_EQ(buffer_volume(e->buffer), -1320);  // playing effects keep their volume
  EXPECT_EQ(jx_snd_effect_play(e, 0, 0), 0);   // but none starts
  EXPECT_EQ(jx_snd_toggle_effects(), 1);
  EXPECT_EQ(jx_snd_effect_free(e), 1);
}

TEST_F(Effects, TheTableGrowsAndReusesFreedEntries) {
  for (JX_PROFILE profile : {JX_PROFILE_MAIN, JX_PROFILE_VK}) {
    jx_profile_set(profile);
    ASSERT_EQ(start(), 1);
    const mk::WavSpec s = spec(1, 11025, 8);
    write_wav("e.wav", s, mk::wav_level(s, 10, 0.5));
    std::vector<JX_SND_EFFECT*> loaded;
    for (int i = 0; i < 11; ++i) loaded.push_back(jx_snd_effect_load("e.wav"));
    for (int i = 0; i < 11; ++i) {
      ASSERT_NE(loaded[i], nullptr);
      EXPECT_EQ(g_snd.effects[i], loaded[i]);
    }
    EXPECT_EQ(g_snd.effect_capacity, 20);
    EXPECT_EQ(g_snd.effect_count, 11);
    if (profile == JX_PROFILE_MAIN) {
      ASSERT_EQ(jx_snd_effect_set_volume(loaded[10], 30), 1);
      EXPECT_EQ(g_snd.effect_volumes[10], 30);
    }
    // A freed entry is taken by the next load, not the entry at the count
    // (which holds a live effect).
    EXPECT_EQ(jx_snd_effect_free(loaded[4]), 1);
    EXPECT_EQ(g_snd.effects[4], nullptr);
    JX_SND_EFFECT* again = jx_snd_effect_load("e.wav");
    EXPECT_EQ(g_snd.effects[4], again);
    EXPECT_EQ(g_snd.effects[10], loaded[10]);
    if (profile == JX_PROFILE_MAIN) {
      EXPECT_EQ(g_snd.effect_volumes[4], 100);
    }
    loaded[4] = again;
    for (JX_SND_EFFECT* e : loaded) EXPECT_EQ(jx_snd_effect_free(e), 1);
    EXPECT_EQ(g_snd.effect_count, 0);
    ASSERT_EQ(stop(), 1);
  }
}

TEST_F(Effects, DeviceFailuresGiveTheirRows) {
  ASSERT_EQ(start(), 1);
  JX_SND_EFFECT* e = load_level("e.wav", spec(1, 11025, 8), 10, 0.5);
  ASSERT_NE(e, nullptr);
  struct Case {
    OS_SOUND_STEP step;
    std::function<int()> call;
    int row;
  } cases[] = {
      {OS_SOUND_STEP_POSITION, [&] { return jx_snd_effect_play(e, 0, 0); }, JX_SND_ERR_SET_POSITION},
      {OS_SOUND_STEP_PLAY, [&] { return jx_snd_effect_play(e, 0, 0); }, JX_SND_ERR_PLAY},
      {OS_SOUND_STEP_STOP, [&] { return jx_snd_effect_stop(e); }, JX_SND_ERR_STOP},
      {OS_SOUND_STEP_VOLUME, [&] { return jx_snd_effect_set_volume(e, 50); }, JX_SND_ERR_VOLUME},
      {OS_SOUND_STEP_STATUS, [&] { return jx_snd_effect_is_playing(e); }, JX_SND_ERR_STATUS},
      {OS_SOUND_STEP_PAN, [&] { return jx_snd_effect_set_pan(e, 10); }, JX_SND_ERR_PAN},
      {OS_SOUND_STEP_POSITION, [&] { return jx_snd_effect_play_volume(e, 0, 0, 50); }, JX_SND_ERR_SET_POSITION},
      {OS_SOUND_STEP_PLAY, [&] { return jx_snd_effect_play_volume(e, 0, 0, 50); }, JX_SND_ERR_PLAY},
      {OS_SOUND_STEP_BUFFER, [&] { return jx_snd_effect_load("e.wav") ? 1 : 0; }, JX_SND_ERR_SECONDARY},
      {OS_SOUND_STEP_LOCK, [&] { return jx_snd_effect_load("e.wav") ? 1 : 0; }, JX_SND_ERR_LOCK},
      {OS_SOUND_STEP_UNLOCK, [&] { return jx_snd_effect_load("e.wav") ? 1 : 0; }, JX_SND_ERR_UNLOCK},
      {OS_SOUND_STEP_RELEASE, [&] { return jx_snd_effect_free(e); }, JX_SND_ERR_RELEASE},
  };
  for (const Case& c : cases) {
    os_sound_test_fail(c.step, 1);
    EXPECT_EQ(c.call(), 0) << c.row;
    EXPECT_EQ(jx_error_pending_row(), c.row);
  }
  // Failed loads left nothing behind; the effect whose release failed is out
  // of the table all the same.
  EXPECT_EQ(g_snd.effect_count, 0);
  EXPECT_EQ(os_sound_test_buffer_count(), 3);  // primary, stream, the unreleased buffer
  // Null effects, and effects without a buffer.
  EXPECT_EQ(jx_snd_effect_play(nullptr, 0, 0), 0);
  EXPECT_EQ(jx_error_pending_row(), JX_SND_ERR_NULL_SOUND);
  JX_SND_EFFECT bare{};
  EXPECT_EQ(jx_snd_effect_stop(&bare), 0);
  EXPECT_EQ(jx_error_pending_row(), JX_SND_ERR_NO_BUFFER);
}

TEST_F(Effects, BeforeStartNothingLoadsOrPlays) {
  const mk::WavSpec s = spec(1, 11025, 8);
  write_wav("e.wav", s, mk::wav_level(s, 10, 0.5));
  EXPECT_EQ(jx_snd_effect_load("e.wav"), nullptr);
  JX_SND_EFFECT bare{};
  EXPECT_EQ(jx_snd_effect_play(&bare, 0, 0), 0);
  EXPECT_EQ(jx_snd_effect_set_volume(&bare, 10), 0);
  EXPECT_EQ(jx_snd_effect_stop(&bare), 0);
  EXPECT_EQ(jx_snd_effect_free(nullptr), 0);
}

}  // namespace
