// The sound-effect table on the sound module (manual clock): ids outside the
// table and empty slots play nothing, effects off play nothing, stop follows
// the table's rule, an exclusive pair never sounds together.
#include <gtest/gtest.h>

#include "games/landshell/lsh_shell.h"
#include "sound/jx_snd_test_rig.h"
#include "tools/mkdata/mk_wav.h"

namespace {

class SoundTable : public SndRig {
 protected:
  void SetUp() override {
    SndRig::SetUp();
    ASSERT_EQ(start(), 1);
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) ASSERT_TRUE(mk::write_file(name, mk::sweep_wav(440, 880, 300)));
    table_.files = kFiles;
    table_.file_count = 4;  // the fourth file is missing: its slot stays empty
    table_.slot_count = 6;
    table_.effects_on = &effects_;
    table_.stop_needs_effects = true;
    landshell::app_sounds_load(table_);
  }
  void TearDown() override {
    landshell::app_sounds_free(table_);
    SndRig::TearDown();
  }
  // The ids 0..7 that play now.
  std::string playing() const {
    std::string s;
    for (int id = 0; id <= 7; ++id)
      if (landshell::app_sound_is_playing(table_, id)) s += std::to_string(id);
    return s;
  }
  static constexpr const char* kFiles[4] = {"a.wav", "b.wav", "c.wav", "missing.wav"};
  landshell::SoundTable table_{};
};

TEST_F(SoundTable, IdsSlotsAndSwitches) {
  EXPECT_NE(table_.slots[1], nullptr);
  EXPECT_EQ(table_.slots[4], nullptr);
  for (int id : {0, 4, 5, 6, 7, -1, 1000}) landshell::app_sound_play(table_, id, false);
  EXPECT_EQ(playing(), "");
  landshell::app_sound_play(table_, 1, false);
  landshell::app_sound_play(table_, 3, true);
  EXPECT_EQ(playing(), "13");
  // Effects off: nothing plays or answers, and (in this table) nothing is stopped.
  effects_ = 0;
  landshell::app_sound_play(table_, 2, false);
  landshell::app_sound_stop(table_, 1);
  effects_ = 1;
  EXPECT_EQ(playing(), "13");
  EXPECT_NE(table_.slots[2], nullptr);  // the table stays loaded
  landshell::app_sound_stop(table_, 1);
  EXPECT_EQ(playing(), "3");
  // A table whose stop ignores the switch.
  table_.stop_needs_effects = false;
  effects_ = 0;
  landshell::app_sound_stop(table_, 3);
  effects_ = 1;
  EXPECT_EQ(playing(), "");
}

TEST_F(SoundTable, AnExclusivePairNeverSoundsTogether) {
  table_.exclusive[0] = 1;
  table_.exclusive[1] = 2;
  landshell::app_sound_play(table_, 1, false);
  landshell::app_sound_play(table_, 2, false);
  landshell::app_sound_play(table_, 3, false);
  EXPECT_EQ(playing(), "13");
  landshell::app_sound_stop(table_, 1);
  landshell::app_sound_play(table_, 2, false);
  EXPECT_EQ(playing(), "23");
}

}  // namespace
