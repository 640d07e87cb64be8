// The game's own steps outside a run: its preferences (defaults by the video
// mode, the order they are written in, clamps, Demo_Save_Activated), the view
// distance, the values its messages print and when they are drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "games/landshell/lsh_test_util.h"
#include "games/vk/vk.h"
#include "games/vk/vk_timed.h"

namespace {

using vk::state;

class VkGame : public lsh_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    vk::reset_state();
  }
  void TearDown() override {
    vk::reset_state();
    ShellTest::TearDown();
  }
  static std::vector<int32_t> read() {
    const vk::Preferences& p = state().preferences;
    return {p.sky,       p.fog,  p.cross,          p.view_distance, p.shadows,  p.mouse_sensitivity,
            p.game_mode, p.area, p.mission_level,  p.chopper_type,  p.gun_type, p.last_available_mission,
            p.demo_save_activated};
  }
};

TEST_F(VkGame, PreferencesByModeClampedAndWrittenInOrder) {
  struct Case {
    const char* ini;  // the [Preferences] lines
    bool hardware;
    // Sky, Fog, Cross, View_distance, Shadows, Mouse_sensitivity, Game_Mode,
    // Area, Mission Level, Chopper_Type, Gun_Type, Last_Avaliable_Mission, Demo_Save_Activated
    std::vector<int32_t> read;
  } cases[] = {
      {"", true, {1, 1, 1, 2, 2, 2, 0, 0, 1, 0, 0, 3, 0}},
      {"", false, {0, 0, 1, 0, 1, 2, 0, 0, 1, 0, 0, 3, 0}},
      // Above the menus' ranges: the top of each (Area 49 would start level 50).
      {"Sky=5\r\nFog=2\r\nCross=9\r\nView_distance=4\r\nShadows=3\r\nMouse_sensitivity=7\r\nGame_Mode=2\r\n"
       "Area=49\r\nMission Level=30\r\nChopper_Type=2\r\nGun_Type=4\r\nLast_Avaliable_Mission=12\r\n"
       "Demo_Save_Activated=1\r\n",
       true, {1, 1, 3, 2, 2, 4, 1, 2, 30, 1, 3, 12, 0}},
      // Below them: the bottom.
      {"Sky=-1\r\nFog=-1\r\nCross=-1\r\nView_distance=-1\r\nShadows=-1\r\nMouse_sensitivity=-1\r\n"
       "Game_Mode=-1\r\nArea=-1\r\nChopper_Type=-1\r\nGun_Type=-1\r\n",
       false, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    jx_test::write_file("settings.ini", std::string("[Preferences]\r\n") + c.ini);
    vk::app_read_preferences(c.hardware);
    EXPECT_EQ(read(), c.read);
  }
  // The 13 keys in their order; Demo_Save_Activated=1 was read as 0 and is written as 0.
  jx_test::write_file("settings.ini", "");
  vk::app_write_preferences();
  EXPECT_NE(jx_test::read_file("settings.ini").find(
                "[Preferences]\r\nSky=0\r\nFog=0\r\nCross=0\r\nView_distance=0\r\nShadows=0\r\nMouse_sensitivity=0\r\n"
            "Game_Mode=0\r\nArea=0\r\nMission Level=1\r\nChopper_Type=0\r\nGun_Type=0\r\n"
            "Last_Avaliable_Mission=3\r\nDemo_Save_Activated=0\r\n"),
            std::string::npos);
}

TEST_F(VkGame, ViewDistanceGivesEngineVariableThree) {
  EXPECT_EQ(vk::view_distance_value(0), 8);
  EXPECT_EQ(vk::view_distance_value(1), 14);
  EXPECT_EQ(vk::view_distance_value(2), 20);
}

TEST_F(VkGame, MessageValues) {
  vk::Player& p = state().player;
  p.mission_number = 2;
  p.score = 12345;
  p.coins_left = 17;
  snprintf(vk::message_tables().score[1].text, vk::SCORE_TEXT, "%s", "COIN 1000");
  using V = landshell::MessageValue;
  struct Case {
    int n;
    float energy;
    V::Kind kind;
    int32_t number;
    const char* text;
  } cases[] = {
      {6, 0, V::INTEGER, 3, nullptr},   {13, 0, V::INTEGER, 12345, nullptr},
      {14, 0, V::TEXT, 0, ""},          {15, 0, V::TEXT, 0, "COIN 1000"},
      {17, 0.57f, V::INTEGER, 57, nullptr}, {17, 1.0f, V::INTEGER, 100, nullptr},
      {17, 2.0f, V::INTEGER, 200, nullptr}, {17, 1e30f, V::INTEGER, INT32_MAX, nullptr},
      {18, 0, V::INTEGER, 17, nullptr}, {10, 0, V::TEXT, 0, ""},
      {7, 0, V::NONE, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    p.energy = c.energy;
    const V v = vk::message_value(c.n);
    EXPECT_EQ(v.kind, c.kind);
    if (c.kind == V::INTEGER) {
      EXPECT_EQ(v.number, c.number);
    }
    if (c.kind == V::TEXT) {
      EXPECT_STREQ(v.text, c.text);
    }
  }
}

// What a message shows with its format from data, as message_draw writes it.
TEST_F(VkGame, MessageFormatsArePassedOnlyWithTheirKind) {
  struct Case {
    int n;
    const char* format;
    const char* shown;
  } cases[] = {
      {17, "ENERGY %d%%", "ENERGY 57%"},
      {17, "ENERGY %s", "ENERGY"},      // a text conversion for an integer: the text alone
      {10, "%s%s", "LEVEL"},            // two conversions: the text alone
      {10, "- %s -", "- The Quiet Forest -"},
      {13, "%n", "SCORE"},
      {6, "MISSION %d", "MISSION 1"},
  };
  state().player.energy = 0.57f;
  const char* texts[] = {"ENERGY", "LEVEL", "SCORE", "MISSION"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const char* text = c.n == 17 ? texts[0] : c.n == 10 ? texts[1] : c.n == 13 ? texts[2] : texts[3];
    landshell::Message m{const_cast<char*>(text), const_cast<char*>(c.format), {}, 0, 0};
    landshell::MessageValue v = vk::message_value(c.n);
    if (c.n == 10) v.text = "The Quiet Forest";
    char out[landshell::MESSAGE_TEXT];
    landshell::message_text(m, v, out, sizeof out);
    EXPECT_STREQ(out, c.shown);
  }
}

}  // namespace
