// The game's own steps outside a run: its preferences (defaults by the video
// mode, clamps, Demo_Save_Activated) and the pause key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "games/landshell/lsh_test_util.h"
#include "games/vornkel2/vornkel2.h"
#include "platform/input/jx_input.h"

namespace {

using vornkel2::state;

class Game : public lsh_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    vornkel2::reset_state();
  }
  void TearDown() override {
    vornkel2::reset_state();
    ShellTest::TearDown();
  }
};

TEST_F(Game, PreferencesByModeAndClamped) {
  struct Case {
    const char* ini;  // the [Preferences] lines
    bool hardware;
    std::vector<int32_t> read;  // Sky, Fog, Mission Level, Last_Avaliable_Mission, Gender, Demo_Save_Activated
  } cases[] = {
      {"", true, {1, 1, 1, 3, 0, 0}},
      {"", false, {0, 0, 1, 3, 0, 0}},
      {"Sky=5\r\nFog=-3\r\nMission Level=0\r\nLast_Avaliable_Mission=45\r\nGender=2\r\nDemo_Save_Activated=1\r\n", false,
       {1, 0, 1, 29, 1, 0}},
      {"Sky=0\r\nFog=1\r\nMission Level=7\r\nLast_Avaliable_Mission=9\r\nGender=1\r\n", true, {0, 1, 7, 9, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    jx_test::write_file("settings.ini", std::string("[Preferences]\r\n") + c.ini);
    jxframe::read_preferences(vornkel2::game(), c.hardware);
    const vornkel2::Preferences& p = state().preferences;
    EXPECT_EQ(std::vector<int32_t>({p.sky, p.fog, p.mission_level, p.last_available_mission, p.gender,
                                    p.demo_save_activated}),
              c.read);
  }
  // Demo_Save_Activated=1 is read as 0 and written as 0.
  vornkel2::app_write_preferences();
  EXPECT_NE(jx_test::read_file("settings.ini").find("Demo_Save_Activated=0\r\n"), std::string::npos);
}

TEST_F(Game, PTogglesThePauseOnceAPressNeverInPlayback) {
  state().game_active = 1;
  auto tick_with = [](bool p) {
    jx_input_set_key(25, p ? 0x80 : 0);
    vornkel2::game_tick();
    return int(state().pause);
  };
  // Held for three ticks: one toggle; released, pressed again: back.
  EXPECT_EQ(tick_with(true), 1);
  EXPECT_EQ(tick_with(true), 1);
  EXPECT_EQ(tick_with(true), 1);
  EXPECT_EQ(tick_with(false), 1);
  state().playback = 1;
  EXPECT_EQ(tick_with(true), 1);  // never during a demo
  EXPECT_EQ(tick_with(false), 1);
  EXPECT_EQ(errors(), "");
  // Outside playback a new press toggles it back (the tick then steps the
  // engine, which is not up here: its report is left aside).
  state().playback = 0;
  EXPECT_EQ(tick_with(true), 0);
  jx_input_set_key(25, 0);
}

}  // namespace
