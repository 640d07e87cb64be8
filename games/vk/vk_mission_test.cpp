// VK's missions: texts parsed into waves, waves read no sooner than 1 s
// apart, the mission's end, the 45 s reinforcement, the last mission
// repeated, the bad texts, and the graveyard at night.
#include <cstring>

#include "games/vk/vk_enemy_test_util.h"

namespace {

class VkMissions : public VkActorTest {
 protected:
  void SetUp() override {
    VkActorTest::SetUp();
    messages().clear();
    vk::actor_hooks().timed_message = [](int32_t n, float s, float) { messages().push_back({n, s}); };
    vk::actor_hooks().mission_complete = [](bool save_point) { completes().push_back(save_point); };
    completes().clear();
  }
  void missions_file(const std::string& lines) {
    landshell::free_levels_information();
    jx_test::write_file("levels.eng", vk_test::levels_text() + lines);
    landshell::init_levels_information(vk::levels_format(), "levels.eng");
  }
  static std::vector<std::pair<int, float>>& messages() {
    static std::vector<std::pair<int, float>> m;
    return m;
  }
  static std::vector<bool>& completes() {
    static std::vector<bool> c;
    return c;
  }
  static std::vector<int> waiting_types() {
    std::vector<int> t;
    for (int i = 0; i < vk::ENEMY_SLOTS; i++)
      if (vk::enemies()[i].in_use) t.push_back(vk::enemies()[i].type);
    return t;
  }
  static void clear_enemies() {
    for (int i = 0; i < vk::ENEMY_SLOTS; i++)
      if (vk::enemies()[i].in_use) vk::enemy_destroy(i, 0, 1);
  }
  static int ticks_until(int limit, bool (*done)()) {
    for (int t = 1; t <= limit; t++) {
      vk::missions_update();
      if (done()) return t;
    }
    return -1;
  }
};

TEST_F(VkMissions, AMissionOfTwoWavesThenTheSavePoint) {
  missions_file("MISSION [1 8] [7] *\r\nMISSION [2]\r\n");
  vk::Player& m = vk::state().player;
  // Level start: wave timer 20, the first mission begins 10 s in.
  const int t = ticks_until(2000, [] { return vk::enemy_count(-1) > 0; });
  EXPECT_NEAR(t, 1000, 1);
  EXPECT_EQ(m.mission_number, 0);
  EXPECT_TRUE(m.save_point_mission);
  EXPECT_EQ(m.stages_left, 1);
  EXPECT_EQ(waiting_types(), (std::vector<int>{1, 8}));
  EXPECT_EQ(vk::enemies()[0].delay, 5.0f);
  EXPECT_EQ(vk::enemies()[1].delay, 6.0f);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], (std::pair<int, float>{6, 4.0f}));
  // Wiped out: the next wave 1 s after the first was read, 2.5 s spacing.
  clear_enemies();
  m.wave_timer = 0.5f;
  EXPECT_EQ(ticks_until(200, [] { return vk::enemy_count(-1) > 0; }), 51);
  EXPECT_EQ(waiting_types(), (std::vector<int>{7}));
  EXPECT_EQ(vk::enemies()[0].delay, 2.5f);
  EXPECT_EQ(m.stages_left, 0);
  // The last wave gone: complete once, 1,000 points, a save point.
  clear_enemies();
  scores().clear();
  vk::missions_update();
  vk::missions_update();
  ASSERT_EQ(scores().size(), 1u);
  EXPECT_EQ(scores()[0], (std::pair<std::string, int>{"MISSION", 1000}));
  EXPECT_EQ(completes(), (std::vector<bool>{true}));
  EXPECT_EQ(messages().back(), (std::pair<int, float>{8, 4.0f}));
  // 30 s later the next mission.
  EXPECT_NEAR(ticks_until(4000, [] { return vk::enemy_count(-1) > 0; }), 3000, 2);
  EXPECT_EQ(m.mission_number, 1);
  EXPECT_FALSE(m.save_point_mission);
  // After the last mission the last one repeats.
  clear_enemies();
  m.stages_left = 0;
  m.wave_timer = 31;
  vk::mission_stages_update(true);
  EXPECT_EQ(m.mission_number, 1);
  EXPECT_EQ(waiting_types(), (std::vector<int>{2}));
  EXPECT_EQ(first_error(), "");
}

TEST_F(VkMissions, TheLongWavesReinforcementAndItsTimer) {
  missions_file("MISSION [6]\r\n");
  vk::Player& m = vk::state().player;
  vk::enemy_create(vk::ENEMY_SNAKE, 3300, 0, 3300, 50, 0);
  m.stages_left = 1;
  m.wave_timer = 44.995f;
  vk::missions_update();
  EXPECT_EQ(waiting_types(), (std::vector<int>{6, 7}));
  EXPECT_EQ(m.wave_timer, 0.0f);
  // With five skeletons (or a ghost) none comes, but the timer starts again.
  for (int i = 0; i < 4; i++) vk::enemy_create(vk::ENEMY_SKELETON, 3300, 0, 3300, 50, 0);
  m.wave_timer = 45.5f;
  vk::missions_update();
  EXPECT_EQ(vk::enemy_count(vk::ENEMY_SKELETON), 5);
  EXPECT_EQ(m.wave_timer, 0.0f);
}

TEST_F(VkMissions, WithoutWavesNoMissionScoreAndWithoutMissionsNoMission) {
  missions_file("MISSION *\r\n");
  vk::Player& m = vk::state().player;
  m.wave_timer = 30.5f;
  vk::missions_update();
  EXPECT_EQ(m.mission_number, 0);
  EXPECT_EQ(m.stages_left, -1);
  for (int t = 0; t < 100; t++) vk::missions_update();
  EXPECT_TRUE(scores().empty());
  EXPECT_TRUE(completes().empty());
  // No MISSION lines at all: nothing begins, the index stays -1.
  missions_file("");
  vk::missions_reset();
  for (int t = 0; t < 1100; t++) vk::missions_update();
  EXPECT_EQ(m.mission_number, -1);
  EXPECT_EQ(vk::enemy_count(-1), 0);
}

TEST_F(VkMissions, BadTexts) {
  struct Case {
    const char* text;
    const char* error;
    std::vector<int> types;
  } cases[] = {
      {"[1 9 2]", "enemy number out of range in mission 0 -> 9", {1, 2}},
      {"[1 * *]", "enemy number out of range in mission 0 -> 0", {1}},
  };
  for (const Case& c : cases) {
    missions_file(std::string("MISSION ") + c.text + "\r\n");
    vk::missions_reset();
    clear_enemies();
    std::remove("error.txt");
    vk::mission_stages_update(true);
    EXPECT_EQ(first_error(), c.error) << c.text;
    EXPECT_EQ(waiting_types(), c.types) << c.text;
  }
  // 99 characters or more (the reader keeps fewer; a text put there by
  // hand): reported, the first 99 kept, the wave past them never read.
  missions_file("MISSION [1]\r\n");
  std::string long_text = "[1]" + std::string(96, ' ') + "[2]";
  char* kept = landshell::levels().missions[0];
  landshell::levels().missions[0] = long_text.data();
  vk::missions_reset();
  clear_enemies();
  std::remove("error.txt");
  vk::mission_stages_update(true);
  landshell::levels().missions[0] = kept;
  EXPECT_EQ(first_error(), "stages for mission 0 is too long");
  EXPECT_EQ(std::strlen(vk::state().player.stages_text), 99u);
  EXPECT_EQ(vk::state().player.stages_left, 0);
  EXPECT_EQ(waiting_types(), std::vector<int>{1});
}

}  // namespace

namespace {

class VkGraveyard : public VkMissions {};

TEST_F(VkGraveyard, APointATickAndTheFirstSkeletonAfterAboutThreeSeconds) {
  vk::Player& p = vk::state().player;
  static int32_t grave = -1;
  grave = texture(int(p.x / 100), int(p.z / 100));
  vk::actor_hooks().graveyard_texture = [] { return grave; };
  vk::actor_hooks().busy = [] { return false; };
  p.night = 1;
  p.graveyard_timer = 7.0f;  // where it rests off the graveyard
  const int32_t score = p.score;
  int t = 0;
  while (vk::enemy_count(vk::ENEMY_SKELETON) == 0 && t < 2000) {
    vk::graveyard_update();
    t++;
  }
  EXPECT_NEAR(t, 300, 2);
  EXPECT_EQ(p.score - score, t);
  EXPECT_EQ(messages().back(), (std::pair<int, float>{20, 0.5f}));
  // By day nothing happens and the timer drifts back toward 7.
  p.night = 0;
  p.graveyard_timer = 9.0f;
  vk::graveyard_update();
  EXPECT_EQ(p.score - score, t);
  EXPECT_FLOAT_EQ(p.graveyard_timer, 8.99f);
}

}  // namespace
