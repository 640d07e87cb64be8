// The frame's sound run whole, in-process, with the fake game on the sample
// set: the effects by number, the music by name, the [Sound] keys at Exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "games/common/jx_frame_test_util.h"
#include "os/os_test.h"
#include "platform/dsp/jx_dsp_modes.h"
#include "sound/jx_snd.h"
#include "tests/jx_test_util.h"

namespace {

using jx_harness::Script;
using frame_test::seen;
namespace h = jx_harness;

// The device on the test's clock: nothing mixes unless the test mixes.
class FrameSound : public testing::Test {
 protected:
  void SetUp() override { os_sound_test_manual_clock(1); }
  void TearDown() override {
    seen.on_init = nullptr;
    seen.on_frame = nullptr;
    seen.on_tick = nullptr;
    seen.on_shutdown = nullptr;
    os_sound_test_reset();
  }
};

// A tenth of a second through the mixer: whether anything was heard.
bool heard() {
  os_sound_test_take_capture();
  os_sound_test_mix(4410);
  const std::vector<uint8_t> c = os_sound_test_take_capture();
  return std::any_of(c.begin(), c.end(), [](uint8_t b) { return b != 0; });
}

std::vector<int> playing() {
  std::vector<int> out;
  for (int id = 1; id <= jxframe::MAX_EFFECTS; ++id)
    if (jxframe::effect(id) && jx_snd_effect_is_playing(jxframe::effect(id))) out.push_back(id);
  return out;
}

TEST_F(FrameSound, EffectsPlayByNumberOnlyFromLoadedSlots) {
  static std::vector<std::string> log;
  log.clear();
  seen.on_tick = [] {
    if (seen.ticks.size() != 1) return;
    jxframe::music_play_file("");  // the attract sequence's music off: only effects are heard
    int loaded = 0;
    for (int id = 1; id <= 18; ++id) loaded += jxframe::effect(id) ? 1 : 0;
    log.push_back("loaded " + std::to_string(loaded) + (jxframe::effect(19) ? " and 19" : ""));
    for (int id : {0, 19, 20, -1, 1000}) jxframe::play_sample(id);
    log.push_back("out of the table: " + std::to_string(playing().size()) + (heard() ? " heard" : " silent"));
    jxframe::play_sample(12);
    jxframe::play_sample(3);
    const std::vector<int> now = playing();
    log.push_back("12 and 3: " + testing::PrintToString(now) + (heard() ? " heard" : " silent"));
    jxframe::sound_settings().sound_effects = 0;
    jxframe::play_sample(5);
    jxframe::sound_settings().sound_effects = 1;
    log.push_back("switched off: " + std::string(jx_snd_effect_is_playing(jxframe::effect(5)) ? "plays" : "silent"));
  };
  const h::Result r = frame_test::run(Script().command(100, 40005));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.boxes.empty());
  EXPECT_EQ(log, (std::vector<std::string>{"loaded 18", "out of the table: 0 silent", "12 and 3: { 3, 12 } heard",
                                           "switched off: silent"}));
}

std::vector<std::string> g_log;
void note(const char* what, int32_t music) {
  g_log.push_back(std::string(what) + ": " + (music ? "number" : "none") + (jxframe::music_on() ? ", on" : ", off") +
                  (heard() ? ", heard" : ", silent"));
}

TEST_F(FrameSound, MusicByNameStopsTheLastAndAnEmptyNameOnlyStops) {
  g_log.clear();
  static std::vector<std::vector<uint8_t>> tenths;
  tenths.clear();
  seen.on_tick = [] {
    const size_t n = seen.ticks.size();
    if (n == 1) note("1.s3m", jxframe::music_play_file("SND\\1.s3m"));
    if (n == 20) note("empty", jxframe::music_play_file(""));
    if (n == 30) note("2.s3m", jxframe::music_play_file("SND\\2.s3m"));
    if (n == 40) note("missing", jxframe::music_play_file("SND\\NONE.S3M"));
  };
  // Past the stream's one second the timer's refills have replaced what
  // played first: without them the buffer would loop its first second.
  seen.on_frame = [] {
    if (seen.frames.size() < 2 || tenths.size() >= 11) return;
    os_sound_test_take_capture();
    os_sound_test_mix(4410);
    tenths.push_back(os_sound_test_take_capture());
  };
  const h::Result r = frame_test::run(Script().command(500, 40005));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"1.s3m: number, on, heard", "empty: none, off, silent",
                                             "2.s3m: number, on, heard", "missing: none, off, silent"}));
  EXPECT_EQ(jxframe::current_music(), 0);
  ASSERT_EQ(tenths.size(), 11u);
  EXPECT_NE(tenths[10], tenths[0]);
}


TEST_F(FrameSound, ExitWritesTheSoundKeysWithTheMenusChanges) {
  // F2 switches the music off, the Quality menu picks High.
  const Script s = Script().press(100, OS_SCAN_F2).command(200, JX_SND_CMD_QUALITY_HIGH).command(300, 40005);
  const h::Result r = frame_test::run(s);
  EXPECT_EQ(r.exit_code, 0);
  const std::string ini = jx_test::read_file("game/JXZARDEK.INI");
  EXPECT_NE(ini.find("[Sound]\r\nDigitalMusic=0\r\nSoundEffects=1\r\nMusicVolume=75\r\nSoundVolume=75\r\n"
                     "Interpolation=8\r\n"),
            std::string::npos)
      << ini;
}

}  // namespace
