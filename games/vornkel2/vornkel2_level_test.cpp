// Level loading and the level flow: the sample levels, the levels that must
// not load (each with its error.txt entry), the chain of levels.
#include <GL/gl.h>

#include "games/vornkel2/vornkel2_rules_test_util.h"
#include "tests/jx_golden.h"

namespace {

using vornkel2::player;
using vornkel2::state;

TEST_F(V2Test, SampleLevelOneLoadsIntoItsBriefing) {
  load_sample(1);
  EXPECT_EQ(errors(), "");
  EXPECT_EQ(state().level_loaded, 1);
  EXPECT_EQ(state().briefing, 1);
  EXPECT_EQ(state().game_active, 0);
  // Loading screen, then the briefing drawn into both buffers.
  EXPECT_EQ(v2_test::log().calls,
            (std::vector<std::string>{"attract 0", "main_menu 0", "screen 1", "screen 12", "screen 12"}));
  EXPECT_EQ(player().keys_left, 3);
  EXPECT_EQ(player().lives, 3);
  EXPECT_NEAR(player().x, 640, 1e-9);
  EXPECT_NEAR(player().z, 1080, 1e-9);
  EXPECT_EQ(+object(player().object).type, 1);
  EXPECT_EQ(+object(player().object).skill[0], -9876.0f);
  EXPECT_EQ(sounds(vornkel2::SND_LEVEL_START), 1);
  // Every waypoint leaves the map; the path platform starts on the first.
  const int32_t w = find(190);
  ASSERT_GE(w, 0);
  EXPECT_EQ(+object(w).x, -999999.0);
  int enemies = 0;
  for (int i = 0; i < vornkel2::ENEMIES; i++) enemies += vornkel2::enemies()[i].in_use;
  EXPECT_EQ(enemies, 10);  // 2 walkers, bee, 2 plants, 2 platforms, bouncer, spinner, goal
  EXPECT_EQ(gen_global_var_get(LNDVAR_TERRAIN_VISIBILITY), 1.0);
  EXPECT_NEAR(state().sky_colour[0], 0.55, 1e-9);
  // A thousand ticks of standing still: no error, the player on the ground.
  vornkel2::set_game_active();
  tick(1000);
  EXPECT_EQ(errors(), "");
  EXPECT_EQ(player().airborne, 0);
}

TEST_F(V2Test, SampleLevelTwoFillsThePoolOfFallingObjects) {
  load_sample(2);
  EXPECT_EQ(errors(), "");
  EXPECT_EQ(count(265), 30);
  EXPECT_EQ(player().keys_left, 0);
  vornkel2::set_game_active();
  tick(2000);
  EXPECT_EQ(errors(), "");
  // The spawner (within 400 along x) has released some.
  int released = 0;
  for (int i = 0; i < vornkel2::ENEMIES; i++) {
    const vornkel2::Enemy& e = vornkel2::enemies()[i];
    released += e.in_use && (e.state == -711 || e.state == -713);
  }
  EXPECT_GT(released, 0);
}

TEST_F(V2Test, BadLevelsStopWithTheirErrorAndStayMemorySafe) {
  for (const mk::V2BadLevel& row : mk::v2_bad_levels()) {
    SCOPED_TRACE(row.name);
    gen_info_reset();
    jx_test::write_file("error.txt", "");
    v2_test::log().closes = 0;
    jx_test::write_file("BAD.DEF", row.def_text);
    mk::write_file("BAD.MAP", mk::map_file(row.map));
    define(0, "BAD.DEF", "BAD.MAP");
    state().current_level = 0;
    vornkel2::start_game();
    vornkel2::set_game_active();
    tick(5);
    EXPECT_EQ(first_error(), row.error);
    EXPECT_EQ(error_count(), 1) << errors();
    EXPECT_GE(v2_test::log().closes, 1);
    vornkel2::level_free();
    EXPECT_EQ(gen_obj_count(), 0);
  }
}

TEST_F(V2Test, AnUndefinedLevelIsReportedAndNothingLoads) {
  state().current_level = 7;
  vornkel2::start_game();
  EXPECT_EQ(first_error(), "start game:level 7 has not been defined");
  EXPECT_EQ(state().level_loaded, 0);
}

// next_level after a won level whose victory ticks ran out.
TEST_F(V2Test, NextLevelChainsTheLevelsAndRaisesTheLastMission) {
  struct Case {
    int level;
    bool next_defined;
    int last_before, last_after;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {4, true, 3, 5, {"write_preferences 5", "attract 0", "main_menu 0", "screen 1", "screen 12", "screen 12"}},
      {4, true, 9, 9, {"write_preferences 9", "attract 0", "main_menu 0", "screen 1", "screen 12", "screen 12"}},
      {29, false, 3, 3, {"main_menu 1", "attract 1"}},
      {6, false, 3, 3, {"main_menu 1", "attract 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    for (int i = 0; i < vornkel2::LEVELS; i++) v2_test::records()[i] = v2_test::LevelRecord{};
    define(c.level, mk::v2_def_path(1), mk::v2_map_path(1));
    if (c.next_defined) define(c.level + 1, mk::v2_def_path(1), mk::v2_map_path(1));
    state().current_level = c.level;
    state().preferences.last_available_mission = c.last_before;
    vornkel2::start_game();
    vornkel2::set_game_active();
    player().won = 1;
    player().victory_timer = 1;
    v2_test::log().calls.clear();
    vornkel2::next_level();  // still counting: nothing
    EXPECT_TRUE(v2_test::log().calls.empty());
    player().victory_timer = 0;
    vornkel2::next_level();
    EXPECT_EQ(v2_test::log().calls, c.calls);
    EXPECT_EQ(state().preferences.last_available_mission, c.last_after);
    EXPECT_EQ(state().current_level, c.level + 1);
    EXPECT_EQ(state().level_loaded, c.next_defined ? 1 : 0);
    EXPECT_EQ(player().won, 0);
  }
  EXPECT_EQ(errors(), "");
}

TEST_F(V2Test, RestartAndQuitFreeTheLevelAndStopItsMusic) {
  define(1, mk::v2_def_path(1), mk::v2_map_path(1), 0, "MUSIC\\ONE.S3M");
  state().current_level = 1;
  vornkel2::start_game();
  v2_test::log().calls.clear();
  vornkel2::restart_level();
  EXPECT_EQ(v2_test::log().calls, (std::vector<std::string>{"music_stop", "attract 0", "main_menu 0", "screen 1",
                                                            "screen 12", "screen 12"}));
  v2_test::log().calls.clear();
  vornkel2::quit_to_main_menu();
  EXPECT_EQ(v2_test::log().calls, (std::vector<std::string>{"music_stop", "main_menu 1", "attract 1"}));
  EXPECT_EQ(state().level_loaded, 0);
  EXPECT_EQ(gen_obj_count(), 0);
  EXPECT_EQ(errors(), "");
}

}  // namespace

namespace {

// The level as the player sees it after walking a little: terrain, sky
// colour, walls, the keys, enemies with their shadows, the player model.
TEST_F(V2Test, LevelOneSeenFromBehindThePlayer) {
  load_sample(1);
  vornkel2::state().briefing = 0;
  vornkel2::set_game_active();
  keys({vornkel2::SCAN_UP});
  tick(120);
  keys({});
  tick(10);
  vornkel2::state().preferences.sky = 1;
  vornkel2::state().preferences.fog = 1;
  glViewport(0, 0, kWidth, kHeight);
  vornkel2::game_render();
  EXPECT_TRUE(jx_golden::match_rgb("vornkel2/level1_view.tga", read_frame(), kWidth, kHeight, 8));
  EXPECT_EQ(errors(), "");
}

}  // namespace
