// The front end: the device's format, the start-up failures, the [Sound]
// settings, the switches and volumes, the Sound menu, F2 and F3, activation.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/io/jx_io.h"
#include "sound/jx_snd_test_rig.h"

namespace {

using Sound = SndRig;

// Each row runs a whole start and stop, so the test also shows that a shutdown leaves the state
// fit for another start with a different format.
TEST_F(Sound, TakesTheHighestRateTheDeviceAccepts) {
  struct Case {
    // The rows with 0 expect 16-bit stereo.
    uint32_t caps;
    std::vector<uint32_t> refused;
    int32_t bits, channels, rate;
    // A tenth of a second in bytes, cut to whole frames: 11025 Hz in 16-bit mono gives 22050 / 10
    // = 2205, which becomes 2204 with 2-byte frames.
    uint32_t block;
  } cases[] = {
      {0, {}, 16, 2, 44100, 17640},
      // An 8-bit mono device: the buffers still hold one second (rate bytes).
      {OS_SOUND_CAPS_PRIMARY_MONO | OS_SOUND_CAPS_PRIMARY_8BIT, {}, 8, 1, 44100, 4410},
      {0, {44100}, 16, 2, 22050, 8820},
      {OS_SOUND_CAPS_PRIMARY_MONO | OS_SOUND_CAPS_PRIMARY_16BIT, {44100, 22050}, 16, 1, 11025, 2204},
      // Blocks are whole frames: 44100 / 10 bytes is not a multiple of 4.
      {0, {44100, 22050}, 16, 2, 11025, 4408},
  };
  for (const Case& c : cases) {
    // A row must not inherit the rates refused in the row before it.
    os_sound_test_reset();
    os_sound_test_manual_clock(1);
    os_sound_test_set_caps(c.caps);
    // The refusals have to be in place before start(), which is where the rates are tried.
    for (uint32_t r : c.refused) os_sound_test_refuse_rate(r);
    ASSERT_EQ(start(), 1);
    EXPECT_EQ(g_snd.bits, c.bits);
    EXPECT_EQ(g_snd.channels, c.channels);
    EXPECT_EQ(g_snd.rate, c.rate);
    EXPECT_EQ(g_snd.mix_size, uint32_t(c.rate * c.channels * c.bits / 8));
    EXPECT_EQ(g_snd.block_size, c.block);
    OS_WAVE_FORMAT out{};
    ASSERT_EQ(os_sound_buffer_get_format(g_snd.primary, &out), OS_SOUND_OK);
    EXPECT_EQ(out.rate, uint32_t(c.rate));
    EXPECT_EQ(out.bits, c.bits);
    OS_WAVE_FORMAT stream{};
    ASSERT_EQ(os_sound_buffer_get_format(g_snd.stream, &stream), OS_SOUND_OK);
    // The refill uses one offset for both the mix and the stream buffer, so their sizes must
    // agree.
    EXPECT_EQ(stream.rate * stream.block_align, g_snd.mix_size);
    EXPECT_EQ(stop(), 1);
  }
  // A refused rate is part of the search and not an error, so no row may show a box.
  EXPECT_TRUE(boxes().empty());
}

TEST_F(Sound, ADeviceThatFailsToStartLeavesSoundOffForTheRun) {
  struct Case {
    OS_SOUND_STEP step;
    const char* box;
    // The expected result of jx_snd_shutdown: 0 when the device never opened, 1 when a later step
    // failed with the device already open.
    int shutdown;
  } cases[] = {
      {OS_SOUND_STEP_OPEN, "Terminating: DirectSoundCreate failed", 0},
      {OS_SOUND_STEP_COOPERATIVE_LEVEL, "Terminating: SetCooperativeLevel failed", 1},
      {OS_SOUND_STEP_CAPS, "Terminating: Get Sound Device description failed", 1},
      {OS_SOUND_STEP_PRIMARY, "Terminating: CreatePrimarySoundBuffer failed", 1},
  };
  for (const Case& c : cases) {
    // The boxes are compared as a whole list, so those of the row before must go.
    os_msgbox_sink_clear();
    os_sound_test_fail(c.step, 1);
    // The row before left -1 in both; fresh values prove that the -1 below comes from this start.
    music_volume_ = sound_volume_ = 75;
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(boxes(), std::vector<std::string>{c.box});
    EXPECT_EQ(music_volume_, -1);
    EXPECT_EQ(sound_volume_, -1);
    // The popup is greyed before the device is opened, and a failed start never reaches the call
    // that enables it.
    EXPECT_TRUE(popup_grey());
    // The setters write -1, the toggles answer 0, F2 and F3 do nothing.
    jx_snd_set_music_volume(50);
    jx_snd_set_sound_volume(50);
    EXPECT_EQ(music_volume_, -1);
    EXPECT_EQ(sound_volume_, -1);
    EXPECT_EQ(jx_snd_toggle_music(), 0);
    EXPECT_EQ(jx_snd_toggle_effects(), 0);
    send(WM_KEYDOWN, VK_F2);
    send(WM_KEYDOWN, VK_F3);
    // A failed start marks the volumes, not the switches: both keep the value they had.
    EXPECT_EQ(music_, 1);
    EXPECT_EQ(effects_, 1);
    EXPECT_EQ(jx_snd_effect_load("none.wav"), nullptr);
    // Activation is followed all the same.
    send(WM_ACTIVATE, WA_ACTIVE);
    // No stream exists in these rows; the hook stores the activation before it looks for one.
    EXPECT_EQ(active_, 1);
    send(WM_ACTIVATE, WA_INACTIVE);
    EXPECT_EQ(active_, 0);
    EXPECT_EQ(stop(), c.shutdown);
  }
}

// Only the stream buffer's creation fails here. The device and primary buffer are up, so the start
// itself still answers 1.
TEST_F(Sound, WithoutAStreamBufferMusicStaysDisabled) {
  os_sound_test_fail(OS_SOUND_STEP_BUFFER, 1);
  ASSERT_EQ(start(), 1);
  EXPECT_EQ(boxes(), std::vector<std::string>{"Terminating: CreateSoundBuffer failed"});
  EXPECT_EQ(music_volume_, -1);
  // Disabling music writes the music volume alone.
  EXPECT_EQ(sound_volume_, 75);
  jx_snd_set_music_volume(60);
  EXPECT_EQ(music_volume_, -1);
  // Music is disabled, so the load returns before it looks at the name and no second box appears.
  EXPECT_EQ(jx_snd_music_load("song.s3m"), 0);
  // Effects go on working.
  write_wav("a.wav", mk::WavSpec{}, mk::wav_level(mk::WavSpec{}, 10, 0.5));
  JX_SND_EFFECT* e = jx_snd_effect_load("a.wav");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(jx_snd_effect_free(e), 1);
}

TEST_F(Sound, ReadsAndWritesTheSoundSettings) {
  // Out-of-range values are brought into range; a switch that is off shows -2
  // in the config but keeps its stored volume; a missing or unreadable key
  // takes the config's value.
  jx_test::write_file("settings.ini",
                      "[Sound]\r\nDigitalMusic=0\r\nMusicVolume=150\r\nSoundVolume=-5\r\nInterpolation=5\r\n"
                      "SoundEffects=yes\r\n");
  // The config must show the corrected values right after the start, and the file must hold them
  // after the stop.
  ASSERT_EQ(start(), 1);
  EXPECT_EQ(music_, 0);
  // "yes" is not a number, so the config's own 1 stays.
  EXPECT_EQ(effects_, 1);
  // The stored volume is 150 cut to 100, but the switch is off, so the config shows -2. The 100 is
  // seen in the file further down.
  EXPECT_EQ(music_volume_, -2);
  EXPECT_EQ(sound_volume_, 0);
  // 5 is none of the values behind the quality commands (0, 4 and 8) and becomes 0.
  EXPECT_EQ(interpolation_, 0);
  EXPECT_FALSE(checked(JX_SND_CMD_MUSIC));
  EXPECT_TRUE(checked(JX_SND_CMD_QUALITY_LOW));
  ASSERT_EQ(stop(), 1);
  const char* ini = "settings.ini";
  // A value that no key is expected to have, so the first comparison cannot pass on an unread v.
  int v = -9;
  const struct {
    const char* key;
    int value;
  } written[] = {{"DigitalMusic", 0}, {"SoundEffects", 1}, {"MusicVolume", 100}, {"SoundVolume", 0}, {"Interpolation", 0}};
  for (const auto& w : written) {
    EXPECT_GT(jx_io_ini_read_int("Sound", w.key, &v, ini), 0) << w.key;
    EXPECT_EQ(v, w.value) << w.key;
  }
}

// The five keys go to the settings INI in one replacement; a failed one keeps
// the old file whole, leaves no temporary file and is shown naming the file.
TEST_F(Sound, TheSettingsAreOneReplaceAndAFailureKeepsTheOldFile) {
  // Each of the five values differs from the one set below, so the old and the new file cannot be
  // mistaken for each other.
  const std::string old =
      "[Sound]\r\nDigitalMusic=1\r\nSoundEffects=1\r\nMusicVolume=75\r\nSoundVolume=75\r\nInterpolation=4\r\n";
  for (bool fail : {false, true}) {
    jx_test::write_file("settings.ini", old);
    os_msgbox_sink_clear();
    ASSERT_EQ(start(), 1);
    jx_snd_set_music_volume(30);
    jx_snd_set_sound_volume(20);
    jx_snd_set_interpolation(8);
    EXPECT_EQ(jx_snd_toggle_music(), 0);
    EXPECT_EQ(jx_snd_toggle_effects(), 0);
    // Compared as a difference, so that replacements made before the stop do not count.
    const int replaces = os_file_test_replace_count();
    // Armed just before the stop, so that it hits the settings write.
    if (fail) os_file_test_fail_next_replace();
    stop();
    EXPECT_EQ(os_file_test_replace_count() - replaces, 1) << fail;
    // rfind with position 0 tests for a prefix. The dot after "ini" leaves settings.ini itself out
    // and catches names that add a further ending to it.
    for (const auto& e : std::filesystem::directory_iterator("."))
      EXPECT_EQ(e.path().filename().string().rfind("settings.ini.", 0), std::string::npos) << e.path();
    const std::vector<std::string> shown = boxes();
    if (fail) {
      EXPECT_EQ(jx_test::read_file("settings.ini"), old);
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].rfind("Alert: In module File I/O \n\n Could not write to file\n\n", 0), 0u) << shown[0];
      EXPECT_NE(shown[0].find("settings.ini"), std::string::npos) << shown[0];
    } else {
      EXPECT_TRUE(shown.empty());
      // The volumes are 30 and 20 although both switches are off: the file takes the stored
      // values, not the -2 shown in the config.
      EXPECT_EQ(jx_test::read_file("settings.ini"),
                "[Sound]\r\nDigitalMusic=0\r\nSoundEffects=0\r\nMusicVolume=30\r\nSoundVolume=20\r\nInterpolation=8\r\n");
    }
  }
}

TEST_F(Sound, WithoutSettingsTheConfigGivesTheDefaults) {
  // These stand in the config before the start and must reach g_snd unchanged.
  music_volume_ = 40;
  sound_volume_ = 60;
  interpolation_ = 8;
  ASSERT_EQ(start(), 1);
  EXPECT_EQ(g_snd.music_volume, 40);
  EXPECT_EQ(g_snd.sound_volume, 60);
  EXPECT_EQ(g_snd.interpolation, 8);
  EXPECT_TRUE(checked(JX_SND_CMD_QUALITY_HIGH));
  EXPECT_FALSE(checked(JX_SND_CMD_QUALITY_MEDIUM));
  EXPECT_FALSE(popup_grey());
}

TEST_F(Sound, VolumeSettersClampAndSwitchOnFirst) {
  ASSERT_EQ(start(), 1);
  // Beyond either end of 0 to 100 the nearest end is taken: 150 gives 100, and -5 gives 0.
  jx_snd_set_music_volume(150);
  EXPECT_EQ(music_volume_, 100);
  jx_snd_set_sound_volume(-5);
  EXPECT_EQ(sound_volume_, 0);
  // Setting a volume while its switch is off switches it on.
  EXPECT_EQ(jx_snd_toggle_music(), 0);
  EXPECT_EQ(music_volume_, -2);
  jx_snd_set_music_volume(30);
  EXPECT_EQ(music_, 1);
  EXPECT_EQ(music_volume_, 30);
  EXPECT_EQ(jx_snd_toggle_effects(), 0);
  EXPECT_EQ(sound_volume_, -2);
  jx_snd_set_sound_volume(20);
  EXPECT_EQ(effects_, 1);
  EXPECT_EQ(sound_volume_, 20);
  jx_snd_set_interpolation(5);
  EXPECT_EQ(interpolation_, 0);
  // Written at shutdown: the stored volumes, also while a switch is off.
  EXPECT_EQ(jx_snd_toggle_music(), 0);
  ASSERT_EQ(stop(), 1);
  int v = 0;
  EXPECT_GT(jx_io_ini_read_int("Sound", "MusicVolume", &v, "settings.ini"), 0);
  // The music is off at this point and the config shows -2, yet the file must keep the 30.
  EXPECT_EQ(v, 30);
  EXPECT_GT(jx_io_ini_read_int("Sound", "DigitalMusic", &v, "settings.ini"), 0);
  EXPECT_EQ(v, 0);
}

TEST_F(Sound, KeysAndTheSoundMenuActAndCheckTheirItems) {
  // No item is checked until start() sets the marks from the settings.
  EXPECT_FALSE(checked(JX_SND_CMD_MUSIC));
  ASSERT_EQ(start(), 1);
  EXPECT_FALSE(popup_grey());
  EXPECT_TRUE(checked(JX_SND_CMD_MUSIC));
  EXPECT_TRUE(checked(JX_SND_CMD_EFFECTS));
  EXPECT_TRUE(checked(JX_SND_CMD_QUALITY_MEDIUM));
  // The rows run in order on one started front end. The last three fields are the whole state
  // after the message, so each row also checks that the other settings did not move.
  struct Step {
    uint32_t message;
    OS_WPARAM wparam;
    int32_t music, effects, interpolation;
  } steps[] = {
      {WM_KEYDOWN, VK_F2, 0, 1, 4},
      {WM_KEYDOWN, VK_F3, 0, 0, 4},
      {WM_COMMAND, JX_SND_CMD_MUSIC, 1, 0, 4},
      {WM_COMMAND, JX_SND_CMD_EFFECTS, 1, 1, 4},
      {WM_COMMAND, JX_SND_CMD_QUALITY_HIGH, 1, 1, 8},
      {WM_COMMAND, JX_SND_CMD_QUALITY_LOW, 1, 1, 0},
      {WM_COMMAND, JX_SND_CMD_QUALITY_MEDIUM, 1, 1, 4},
  };
  for (const Step& s : steps) {
    send(s.message, s.wparam);
    EXPECT_EQ(music_, s.music);
    EXPECT_EQ(effects_, s.effects);
    EXPECT_EQ(interpolation_, s.interpolation);
    EXPECT_EQ(checked(JX_SND_CMD_MUSIC), s.music == 1);
    EXPECT_EQ(checked(JX_SND_CMD_EFFECTS), s.effects == 1);
    // The three quality items act as one group: the current value checks one and clears the other
    // two.
    EXPECT_EQ(checked(JX_SND_CMD_QUALITY_LOW), s.interpolation == 0);
    EXPECT_EQ(checked(JX_SND_CMD_QUALITY_MEDIUM), s.interpolation == 4);
    EXPECT_EQ(checked(JX_SND_CMD_QUALITY_HIGH), s.interpolation == 8);
  }
  // A language change reloads the window menu: the checks are put back before
  // the menu opens.
  jx_dsp_menu_load(&c_);
  EXPECT_FALSE(checked(JX_SND_CMD_MUSIC));
  send(WM_ENTERMENULOOP, 0);
  EXPECT_TRUE(checked(JX_SND_CMD_MUSIC));
  EXPECT_TRUE(checked(JX_SND_CMD_QUALITY_MEDIUM));
  // The reloaded menu must also follow later switches.
  send(WM_KEYDOWN, VK_F2);
  EXPECT_FALSE(checked(JX_SND_CMD_MUSIC));
}

TEST_F(Sound, ActivationStopsAndPlaysTheStream) {
  ASSERT_EQ(start(), 1);
  send(WM_ACTIVATE, WA_ACTIVE);
  EXPECT_EQ(active_, 1);
  EXPECT_EQ(buffer_status(g_snd.stream), uint32_t(OS_SOUND_PLAYING | OS_SOUND_LOOPING));
  uint32_t play = 0;
  mix(3000);
  ASSERT_EQ(os_sound_buffer_get_position(g_snd.stream, &play, nullptr), OS_SOUND_OK);
  // 3000 frames of 16-bit stereo, 4 bytes each: the cursor stands at 12000.
  EXPECT_EQ(play, 3000u * 4);
  send(WM_ACTIVATE, WA_INACTIVE);
  EXPECT_EQ(active_, 0);
  EXPECT_EQ(buffer_status(g_snd.stream), 0u);
  // Any non-zero wParam plays it again from where it stopped.
  send(WM_ACTIVATE, WA_CLICKACTIVE);
  // The wParam is kept as it came, 2 for a click, and is not reduced to 1.
  EXPECT_EQ(active_, int32_t(WA_CLICKACTIVE));
  EXPECT_EQ(buffer_status(g_snd.stream), uint32_t(OS_SOUND_PLAYING | OS_SOUND_LOOPING));
  ASSERT_EQ(os_sound_buffer_get_position(g_snd.stream, &play, nullptr), OS_SOUND_OK);
  // Still 12000: neither the stop nor the new play moved the cursor.
  EXPECT_EQ(play, 3000u * 4);
}

}  // namespace
