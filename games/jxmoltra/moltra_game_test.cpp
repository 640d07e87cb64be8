// The typed cheat code, Ctrl+Shift+I's switch, the two preferences and the
// play objects the level start makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "games/jxmoltra/moltra.h"
#include "games/jxmoltra/moltra_test_util.h"
#include "tests/jx_test_util.h"
#include "tileworld/tw_engine.h"
#include "tileworld/tw_level.h"
#include "tileworld/tw_world.h"

namespace {

std::vector<int32_t> g_samples;

class Game : public moltra_test::FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    g_samples.clear();
    tw_set_play_sample([](int32_t id) { g_samples.push_back(id); });
    moltra::cheat = 0;
    moltra::check_cheat_code(0);  // forget the last key of another test
  }
  void TearDown() override {
    tw_set_play_sample(nullptr);
    FileTest::TearDown();
  }
  static void type(const std::string& keys) {
    for (char c : keys) moltra::check_cheat_code(uint8_t(c));
  }
};

struct Typed {
  const char* name;
  std::string keys;
  uint8_t cheat;
  size_t samples;  // of 27
};

class Cheat : public Game, public testing::WithParamInterface<Typed> {};

TEST_P(Cheat, Typed) {
  const Typed& c = GetParam();
  type(c.keys);
  EXPECT_EQ(moltra::cheat, c.cheat);
  EXPECT_EQ(g_samples, std::vector<int32_t>(c.samples, 27));
}

INSTANTIATE_TEST_SUITE_P(
    Codes, Cheat,
    testing::Values(Typed{"Code", "PEKTRIS", 1, 1}, Typed{"LowerCase", "pektris", 1, 1},
                    Typed{"RepeatedKeyIgnored", "PPEKKTRRIS", 1, 1},
                    // The wrong letter restarts the code and is not its first letter.
                    Typed{"WrongLetterRestarts", "PEKPEKTRIS", 0, 0}, Typed{"AfterAWrongLetter", "PEXPEKTRIS", 1, 1},
                    Typed{"TwiceTogglesBack", "PEKTRISPEKTRIS", 0, 2}, Typed{"Short", "PEKTRI", 0, 0}),
    [](const testing::TestParamInfo<Typed>& info) { return std::string(info.param.name); });

TEST_F(Game, CtrlShiftIToggles) {
  const twshell::Game& g = moltra::game();
  g.toggle_invulnerable();
  EXPECT_EQ(moltra::cheat, 1);
  type("PEKTRIS");
  EXPECT_EQ(moltra::cheat, 0);
  g.toggle_invulnerable();
  EXPECT_EQ(moltra::cheat, 1);
}

// One press of an arrow fades out within eight ticks: up and down too, or a
// letter of the high-score entry would run on for good.
TEST_F(Game, ArrowKeysFade) {
  uint8_t keys[256] = {};
  uint8_t* was_keys = jxframe::key_map();
  jxframe::attach_key_map(keys);
  for (int key : {OS_SCAN_UP, OS_SCAN_LEFT, OS_SCAN_RIGHT, OS_SCAN_DOWN}) {
    keys[key] = 32;
    for (int tick = 0; tick < 7; ++tick) jxframe::decay_keys(moltra::game().frame);
    EXPECT_EQ(keys[key], 4) << key;
    jxframe::decay_keys(moltra::game().frame);
    EXPECT_EQ(keys[key], 0) << key;
  }
  jxframe::attach_key_map(was_keys);
}

TEST_F(Game, PreferencesReadAndWritten) {
  const struct {
    const char* ini;
    int32_t stars, floor;
  } cases[] = {
      {"", 1, 1},  // missing: the stars show, the whole band
      {"[Preferences]\r\nStars=0\r\nFloor=2\r\n", 0, 2},
      {"[Preferences]\r\nStars=5\r\nFloor=3\r\n", 1, 1},
      {"[Preferences]\r\nFloor=0\r\n", 1, 0},
  };
  for (const auto& c : cases) {
    jx_test::write_file("settings.ini", c.ini);
    moltra::smoke_trails = false;
    jxframe::read_preferences(moltra::game().frame);
    EXPECT_EQ(moltra::stars, c.stars) << c.ini;
    EXPECT_EQ(moltra::floor_mode, c.floor) << c.ini;
  }
  moltra::stars = 0;
  moltra::floor_mode = 2;
  jxframe::write_preferences(moltra::game().frame);
  const std::string ini = jx_test::read_file("settings.ini");
  EXPECT_NE(ini.find("Stars=0"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Floor=2"), std::string::npos) << ini;
}

TEST_F(Game, TheOptionsLinesAndEnterOnThem) {
  const struct {
    int32_t floor, stars;
    int32_t floor_message, stars_message;
    int32_t floor_after;
  } cases[] = {{1, 1, 37, 40, 2}, {2, 0, 39, 41, 0}, {0, 1, 38, 40, 1}, {1, 0, 37, 41, 2}};
  for (const auto& c : cases) {
    moltra::floor_mode = c.floor;
    moltra::stars = c.stars;
    EXPECT_EQ(moltra::option_message(1), c.floor_message);
    EXPECT_EQ(moltra::option_message(2), c.stars_message);
    moltra::floor_dirty = false;
    moltra::option_enter(1);
    EXPECT_EQ(moltra::floor_mode, c.floor_after);
    EXPECT_TRUE(moltra::floor_dirty);
    moltra::option_enter(2);
    EXPECT_EQ(moltra::stars, 1 - c.stars);
  }
  twshell::tws.level_view = true;  // a level view has no band to rebuild
  moltra::floor_dirty = false;
  moltra::option_enter(1);
  EXPECT_FALSE(moltra::floor_dirty);
  twshell::tws.level_view = false;
}

TEST_F(Game, PlayObjectsInTheirOrderAllParked) {
  ASSERT_TRUE(mk::moltra_level().write(".", "level\\moltra.def", "level\\moltra.map"));
  ASSERT_EQ(Load_Level("level\\moltra.def", "level\\moltra.map", 1), 0);
  const int32_t first = last_object + 1;
  moltra::create_play_objects();
  const moltra::PlayObjects& p = moltra::play;
  EXPECT_EQ(p.ship, first);
  EXPECT_EQ(p.beam[0], first + 4);
  EXPECT_EQ(p.shots[0], first + 6);
  EXPECT_EQ(p.enemies[0], first + 26);
  EXPECT_EQ(p.bullets[0], first + 86);
  EXPECT_EQ(p.sparks.objects[29], first + 121);
  EXPECT_EQ(p.sparks.base_sprite, 80);
  const struct {
    int16_t object, sprite;
  } sprites[] = {{p.ship, 1}, {p.second_shadow, 1}, {p.beam[1], 51}, {p.shots[19], 20},
                 {p.enemies[59], 1}, {p.bullets[5], 30}, {p.sparks.objects[0], 80}};
  for (const auto& s : sprites) {
    EXPECT_EQ(objects[s.object].sprite, s.sprite);
    EXPECT_TRUE(moltra::object_free(s.object));
  }
}

}  // namespace
