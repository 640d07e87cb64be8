// VK's player on a loaded sample level: level start, the tick's steps,
// turning, aiming and the weapon, pick-ups and damage, the toggle keys, the
// camera views and the changing objects, driven by keys tick by tick.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine3d/gen_keyb.h"
#include "engine3d/gen_ligh.h"
#include "engine3d/lnd_info.h"
#include "engine3d/lnd_rend.h"
#include "games/vk/lnd_dlight.h"
#include "games/vk/vk_co.h"
#include "games/vk/vk_player_test_util.h"
#include "games/vk/vk_player.h"
#include "games/vk/vk_timed.h"
#include "platform/input/jx_input.h"
#include "platform/io/jx_io.h"

namespace {

using vk::Player;

using namespace vk_test;

TEST_F(VkPlayer, LevelStartValuesAndKeptFields) {
  Player& p = player();
  p.hurt_protection = 0.7f;
  p.score = 999;
  p.sway_phase = 3.0f;
  // Outside demos (a level started from the menus) the kept fields stay.
  vk::level_free();
  vk::state().current_level = 1;
  vk::state().playback = 0;
  vk::level_load(mk::vk_def_path(1).c_str(), mk::vk_map_path(1).c_str());
  EXPECT_EQ(p.score, 0);
  EXPECT_EQ(p.energy, 1.0f);
  EXPECT_EQ(p.mission_number, -1);
  EXPECT_EQ(p.stages_left, -1);
  EXPECT_EQ(p.camera_number, 1);
  EXPECT_EQ(p.camera_distance, 350.0f);
  EXPECT_EQ(p.action, vk::ACTION_NONE);
  EXPECT_EQ(p.speed_unit, 2.3f);
  EXPECT_EQ(p.eye_height, 68.0f);
  EXPECT_EQ(p.time_of_day, 0.25f);
  EXPECT_EQ(p.coins_left, 17);
  EXPECT_EQ(p.x, vk::level().start_x);
  EXPECT_EQ(p.body_object, vk::level().body_object);
  EXPECT_EQ(p.hurt_protection, 0.7f);  // kept
  EXPECT_EQ(p.sway_phase, 3.0f);      // kept
  EXPECT_GE(vk::graveyard_texture(), 0);
  // Torches (with lights), birds, sheep and the spinning coins are pooled.
  EXPECT_GT(vk::co_count(vk::CO_FLICKER), 0);
  EXPECT_GT(vk::co_count(vk::OBJ_COIN), 0);
  EXPECT_EQ(vk::co_count(-1), vk::co_count(vk::CO_FLICKER) + vk::co_count(vk::CO_FLYER) +
                                  vk::co_count(vk::CO_WALKER) + vk::co_count(vk::OBJ_COIN));
  EXPECT_EQ(first_error(), "");
  // A demo replays from the state it was recorded from: they start from zero.
  start();
  EXPECT_EQ(p.hurt_protection, 0.0f);
  EXPECT_EQ(p.sway_phase, 0.0f);
}

TEST_F(VkPlayer, ASavedGameBringsItsObjectsAndRecordBack) {
  start();
  Player saved = player();
  saved.score = 4321;
  saved.time_of_day = 4.0f;
  saved.raining = 1;
  saved.mission_number = 2;
  snprintf(saved.stages_text, sizeof saved.stages_text, "%s", "[1 1] [3] *");
  saved.stages_cursor = 6;
  gen_obj_object o{};
  gen_obj_assign_type_to_object(162, &o);
  o.x = 1234.5;
  o.z = 2345.5;
  o.skill[3] = 9;
  std::string bytes;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes += char(v >> (8 * i));
  };
  uint8_t record[GEN_OBJ_RECORD_SIZE];
  gen_obj_object_write(&o, record);
  put32(1);
  bytes.append(reinterpret_cast<const char*>(record), sizeof record);
  put32(0);
  uint8_t stored[vk::PLAYER_RECORD_SIZE];
  vk::player_record_write(saved, stored);
  bytes.append(reinterpret_cast<const char*>(stored), sizeof stored);
  jx_test::write_file("save.dat", bytes);

  gen_obj_destroy_all();
  const int32_t before = gen_obj_count();
  vk::state().loading_saved_game = 1;
  vk::saved_game_file() = jx_io_fopen("save.dat", "rb");
  ASSERT_NE(vk::saved_game_file(), nullptr);
  vk::player_init();
  EXPECT_EQ(vk::state().loading_saved_game, 0);
  EXPECT_EQ(vk::saved_game_file(), nullptr);
  EXPECT_EQ(gen_obj_count(), before + 1);
  bool found = false;
  for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next())
    if (object(n).type == 162 && object(n).x == 1234.5 && object(n).skill[3] == 9) found = true;
  EXPECT_TRUE(found);
  const Player& p = player();
  EXPECT_EQ(p.score, 4321);
  EXPECT_EQ(p.time_of_day, 4.0f);
  EXPECT_EQ(+p.raining, 1);
  EXPECT_EQ(p.mission_number, 2);
  EXPECT_STREQ(p.stages_text, "[1 1] [3] *");
  EXPECT_EQ(p.stages_cursor, 6);
  EXPECT_EQ(first_error(), "");
}

TEST_F(VkPlayer, StepsByKeys) {
  struct Case {
    const char* name;
    int scan;           // engine key vector (Enter, Ctrl) or -1
    uint16_t input;     // input module key (W 17, S 31) or 0
    float bonus;
    int action;
    float per_tick;     // walking speed
  } cases[] = {
      {"Enter", ENTER, 0, 0, vk::ACTION_STEP, 2.3f},
      {"Ctrl", 29, 0, 0, vk::ACTION_STEP, 2.3f},
      {"W", -1, 17, 0, vk::ACTION_STEP, 2.3f},
      {"S", -1, 31, 0, vk::ACTION_STEP_BACK, -1.15f},
      {"Enter with the bonus", ENTER, 0, 5.0f, vk::ACTION_FAST_STEP, 4.6f},
      {"S with the bonus", -1, 31, 5.0f, vk::ACTION_FAST_STEP_BACK, -2.3f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    Player& p = player();
    p.speed_bonus = c.bonus;
    p.heading = 0;
    if (c.scan >= 0) key(c.scan, true);
    if (c.input) jx_input_set_key(c.input, 1);
    const float z0 = p.z;
    ticks(1);
    EXPECT_EQ(p.action, c.action);
    EXPECT_FLOAT_EQ(p.walking_speed, c.per_tick);
    EXPECT_NEAR(p.z, z0 - c.per_tick, 1e-3);  // heading 0 walks toward -z
    EXPECT_EQ(p.speed_unit, c.bonus > 0 ? 4.6f : 2.3f);
    if (c.scan >= 0) key(c.scan, false);
    if (c.input) jx_input_set_key(c.input, 0);
    // The step runs to its end with the key up, then the figure stands.
    int t = 1;
    while (p.action != vk::ACTION_NONE && t < 200) {
      ticks(1);
      t++;
    }
    const int expected[] = {56, 91, 0, 0, 50, 77};
    EXPECT_NEAR(t, expected[c.action], 1);
    ticks(1);
    EXPECT_EQ(p.walking_speed, 0.0f);
  }
  // W and S together: no step.
  start();
  jx_input_set_key(17, 1);
  jx_input_set_key(31, 1);
  ticks(1);
  EXPECT_EQ(player().action, vk::ACTION_NONE);
}

TEST_F(VkPlayer, TurningAcceleratesAndDecays) {
  start();
  Player& p = player();
  p.heading = 0;
  key(RIGHT, true);
  ticks(1);
  EXPECT_FLOAT_EQ(p.turn_rate, 0.00025f);
  ticks(199);
  EXPECT_FLOAT_EQ(p.turn_rate, 0.025f);  // held at the limit
  key(RIGHT, false);
  ticks(1);
  EXPECT_FLOAT_EQ(p.turn_rate, 0.025f * 0.76f);
  key(LEFT, true);
  const float h = p.heading;
  ticks(1);
  EXPECT_FLOAT_EQ(p.turn_rate, 0.025f * 0.76f - 0.00025f);
  EXPECT_FLOAT_EQ(p.heading, h + p.turn_rate);
}

TEST_F(VkPlayer, AimingPitchHeldInItsRange) {
  start();
  Player& p = player();
  key(SPACE, false);
  ticks(1);
  key(SPACE, true);
  ticks(1);
  ASSERT_EQ(p.aiming, 1);
  key(DOWN, true);
  for (int i = 0; i < 100 && p.pitch < 0.4f; ++i) ticks(1);
  EXPECT_EQ(p.pitch, 0.4f);
  EXPECT_EQ(p.pitch_rate, 0.0f);
  key(DOWN, false);
  key(UP, true);
  for (int i = 0; i < 300 && p.pitch > -0.8f; ++i) ticks(1);
  EXPECT_EQ(p.pitch, -0.8f);
  EXPECT_EQ(p.pitch_rate, 0.0f);
}

// The weapon from raising to the shot: the shot shows as the reload delay
// of 0.6 that it sets.
TEST_F(VkPlayer, RaisingDrawingAndFiring) {
  start();
  Player& p = player();
  // Fire held from a menu into play raises nothing until released.
  p.fire_released = 0;
  key(SPACE, true);
  ticks(5);
  EXPECT_EQ(p.aiming, 0);
  key(SPACE, false);
  ticks(1);
  EXPECT_EQ(+p.fire_released, 1);
  key(SPACE, true);
  ticks(1);
  EXPECT_EQ(p.aiming, 1);
  EXPECT_EQ(p.drawing, 1);
  EXPECT_EQ(p.weapon_drop, 0.3f);
  // Released before ready (the camera still closing in, the drop above 0): no shot.
  key(SPACE, false);
  ticks(1);
  EXPECT_EQ(p.drawing, 0);
  EXPECT_EQ(p.reload_delay, 0.0f);
  // Aiming ends by itself once the drop has risen to 0.1.
  for (int i = 0; i < 100 && p.aiming; ++i) ticks(1);
  EXPECT_EQ(p.aiming, 0);

  // Held until the drop is 0, released at once: drawing goes on to 0.9, then fires.
  ticks(60);
  key(SPACE, true);
  ticks(1);
  int t = 0;
  while (p.weapon_drop > 0 && t < 200) {
    ticks(1);
    t++;
  }
  EXPECT_EQ(p.camera_distance, 0.0f);
  key(SPACE, false);
  ticks(1);
  EXPECT_EQ(p.drawing, 1);
  EXPECT_EQ(p.reload_delay, 0.0f);
  for (t = 0; t < 100 && p.drawing; ++t) ticks(1);
  EXPECT_GE(+object(p.weapon_object).x, -99998.0);  // held in front of the figure
  EXPECT_NEAR(p.reload_delay, 0.6f, 0.011f);        // fired
  EXPECT_EQ(+p.draw_sound_due, 1);
  EXPECT_EQ(p.camera_number, 1);

  // A draw is taken only in the last tenth of the reload delay.
  key(SPACE, true);
  ticks(1);
  EXPECT_EQ(p.drawing, 0);
  while (p.reload_delay >= 0.1f) ticks(1);
  ticks(1);
  EXPECT_EQ(p.drawing, 1);
  EXPECT_EQ(p.spare_flag, 0);
}

TEST_F(VkPlayer, TheFigureFadesAsTheCameraClosesIn) {
  start();
  Player& p = player();
  ticks(1);
  EXPECT_FLOAT_EQ(object(p.body_object).alpha_factor, 300.0f * 0.0033333f);
  key(SPACE, true);
  for (int i = 0; i < 60; ++i) {
    ticks(1);
    const float a = object(p.body_object).alpha_factor;
    const float expect = std::fmin(1.0f, std::fmax(0.0f, (p.camera_distance - 50.0f) * 0.0033333f));
    EXPECT_FLOAT_EQ(a, expect) << i;
  }
  EXPECT_EQ(p.camera_distance, 0.0f);
  EXPECT_EQ(+object(p.body_object).alpha_factor, 0.0f);
}

// The frame shows it: halfway in, the figure's pixel lies halfway between the
// figure drawn whole and the ground behind it, with the fog fade on as well.
TEST_F(VkPlayer, TheFadingFigureIsDrawnSeeThrough) {
  start();
  Player& p = player();
  ticks(1);
  key(SPACE, true);
  for (int i = 0; i < 60 && p.camera_distance > 200.0f; ++i) ticks(1);
  const float fading = object(p.body_object).alpha_factor;
  ASSERT_GT(fading, 0.3f);
  ASSERT_LT(fading, 0.7f);
  gen_enable(2);
  glViewport(0, 0, kWidth, kHeight);
  auto drawn_with = [&](float factor) {
    gen_obj_object body = object(p.body_object);
    body.alpha_factor = factor;
    gen_obj_set(p.body_object, &body);
    clear(0);
    lnd_render(&map());
    float sx = 0, sy = 0;
    lnd_project_point(p.x, p.y + 0.5f * p.eye_height, p.z, &sx, &sy);
    return pixel(int((sx + 1.0f) * 0.5f * kWidth), int((1.0f - sy) * 0.5f * kHeight));
  };
  const uint32_t whole = drawn_with(1.0f), gone = drawn_with(0.0f), faded = drawn_with(fading);
  ASSERT_NE(whole & 0xFFFFFF, gone & 0xFFFFFF);  // the figure covers the point
  for (int s = 0; s < 24; s += 8) {
    const float a = float((whole >> s) & 255), b = float((gone >> s) & 255);
    EXPECT_NEAR(float((faded >> s) & 255), fading * a + (1.0f - fading) * b, 4.0f) << s;
  }
}

TEST_F(VkPlayer, PickUps) {
  struct Case {
    const char* name;
    int type;
    float energy_before;
    int coins_before;
    int score;
    float energy;
    float bonus;
    int message;  // timed message armed, -1 none
    const char* text;
  } cases[] = {
      {"coin", 195, 1.0f, 5, 1000, 1.0f, 0, 18, "COIN 1000"},
      {"the last coin", 195, 1.0f, 1, 10000, 1.0f, 0, 19, "ALL 10000"},
      {"small coin", 190, 1.0f, 5, 100, 1.0f, 0, -1, "GEM 100"},
      {"energy", 191, 0.5f, 5, 0, 0.7f, 0, -1, ""},
      {"energy capped", 191, 0.9f, 5, 0, 1.0f, 0, -1, ""},
      {"energy at 1.0", 191, 1.0f, 5, 0, 1.0f, 0, -1, ""},
      {"energy 2.0", 192, 0.3f, 5, 0, 2.0f, 0, -1, ""},
      {"speed", 193, 1.0f, 5, 0, 1.0f, 20.0f, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    Player& p = player();
    p.energy = c.energy_before;
    p.coins_left = c.coins_before;
    const int coins = int(of_type(195).size());
    const int32_t n = put(c.type);
    ticks(1);
    EXPECT_EQ(p.score, c.score);
    EXPECT_FLOAT_EQ(p.energy, c.energy);
    EXPECT_FLOAT_EQ(p.speed_bonus, c.bonus);
    EXPECT_EQ(+object(n).x, -999999.0);
    EXPECT_STREQ(vk::score_message_text(0), c.text);
    if (c.message >= 0) {
      EXPECT_GT(vk::message_tables().timed[c.message].display, 0);
    }
    if (c.type == 195) {
      EXPECT_EQ(p.coins_left, c.coins_before == 1 ? 17 : c.coins_before - 1);
      EXPECT_EQ(int(of_type(195).size()), coins + 1 + (c.coins_before == 1 ? 17 : 0));
    }
    EXPECT_EQ(first_error(), "");
  }
}

TEST_F(VkPlayer, AnUnknownCollectableIsReported) {
  start();
  // The speed boots' sphere given an id the table does not know.
  gen_obj_type t{};
  gen_obj_get_type(193, &t);
  ASSERT_GT(+t.collision_count, 0);
  t.collisions[0].value = 7;
  const int32_t n = put(193);
  ticks(1);
  EXPECT_EQ(first_error(), "unknown collectable item type 193");
  EXPECT_EQ(+object(n).x, -999999.0);
}

TEST_F(VkPlayer, DamageAndTheDyingAnimation) {
  start();
  Player& p = player();
  // Two damaging objects in one tick: one hit, two pushes.
  put(159, 10.0f);
  put(158, -10.0f);
  const float x0 = p.x;
  uint32_t before = jx_rand_state();
  ticks(1);
  EXPECT_FLOAT_EQ(p.energy, 0.95f);
  EXPECT_FLOAT_EQ(p.hurt_protection, 1.1f - 0.01f);
  // The sound, then 8 debris: a discarded draw and three of its own each.
  EXPECT_EQ(vk_test::draws_between(before, jx_rand_state()), 9 + 8 * 3);
  EXPECT_NEAR(p.x, x0, 0.01f);  // pushed away from both: back where it was

  struct Case {
    const char* name;
    bool invulnerable;
    int action;
    float protection;
  } quiet[] = {{"invulnerable", true, -1, 0}, {"busy", false, vk::ACTION_VICTORY, 0}, {"protected", false, -1, 0.5f}};
  for (const Case& c : quiet) {
    SCOPED_TRACE(c.name);
    p.energy = 0.5f;
    p.invulnerable = c.invulnerable;
    p.action = c.action;
    p.hurt_protection = c.protection;
    before = jx_rand_state();
    vk::player_damage(0.05f);
    EXPECT_EQ(p.energy, 0.5f);
    EXPECT_EQ(jx_rand_state(), before);  // no sound, no particle
  }
  p.invulnerable = 0;
  p.action = vk::ACTION_NONE;
  p.hurt_protection = 0;
  p.energy = 0.04f;
  before = jx_rand_state();
  vk::player_damage(0.05f);
  EXPECT_EQ(p.energy, 0.0f);
  EXPECT_EQ(p.action, vk::ACTION_DYING);
  EXPECT_EQ(vk_test::draws_between(before, jx_rand_state()), 9 + 8 * 3);
  int t = 0;
  while (!p.dead && t < 1000) {
    ticks(1);
    t++;
  }
  EXPECT_EQ(+p.dead, 1);
  EXPECT_NEAR(t, 500, 2);
  EXPECT_EQ(p.action, vk::ACTION_NONE);
}

TEST_F(VkPlayer, ToggleKeysWithTheirDelay) {
  start();
  Player& p = player();
  jx_input_set_key(vk::SCAN_SHIFT, 1);
  jx_input_set_key(vk::SCAN_RIGHT_CTRL, 1);
  jx_input_set_key(vk::SCAN_I, 1);
  ticks(1);
  EXPECT_EQ(+p.invulnerable, 1);
  EXPECT_EQ(p.toggle_delay, 30.0f);
  ticks(30);
  EXPECT_EQ(+p.invulnerable, 1);
  ticks(1);
  EXPECT_EQ(+p.invulnerable, 0);
  jx_input_set_key(vk::SCAN_SHIFT, 0);
  jx_input_set_key(vk::SCAN_I, 0);
  ticks(31);
  const int32_t fog = vk::state().preferences.fog;
  jx_input_set_key(vk::SCAN_F, 1);
  ticks(1);
  EXPECT_EQ(vk::state().preferences.fog, !fog);
  // During a demo's playback the live keys do nothing.
  ticks(31);
  vk::state().playback = 1;
  const int32_t now = vk::state().preferences.fog;
  ticks(40);
  EXPECT_EQ(vk::state().preferences.fog, now);
}

TEST_F(VkPlayer, PauseKeepsTheRecord) {
  start();
  vk::State& s = vk::state();
  s.game_active = 1;
  key(RIGHT, true);
  jx_input_set_key(25, 1);  // P
  vk::game_tick();
  ASSERT_EQ(+s.pause, 1);
  uint8_t a[vk::PLAYER_RECORD_SIZE], b[vk::PLAYER_RECORD_SIZE];
  vk::player_record_write(s.player, a);
  for (int i = 0; i < 20; ++i) vk::game_tick();
  vk::player_record_write(s.player, b);
  EXPECT_EQ(memcmp(a, b, sizeof a), 0);
}

TEST_F(VkPlayer, CameraViews) {
  use_levels(false);  // camera 1 undefined, 3 defined
  start();
  Player& p = player();
  p.camera_found = 0;
  p.y = lnd_get_height("test", 0, &map(), p.x, p.z);
  vk::camera_update();
  EXPECT_EQ(p.camera_number, 3);
  EXPECT_EQ(p.camera_found, 3);
  // Distance 0: at the eye, turned by the record's angles.
  p.camera_distance = 0;
  vk::camera_update();
  EXPECT_FLOAT_EQ(float(gen_global_var_get(LNDVAR_CAMERA_X)), p.x);
  EXPECT_FLOAT_EQ(float(gen_global_var_get(LNDVAR_CAMERA_Y)), p.y + p.eye_height);
  EXPECT_FLOAT_EQ(float(gen_global_var_get(LNDVAR_CAMERA_Z)), p.z);
  EXPECT_FLOAT_EQ(float(gen_global_var_get(LNDVAR_CAMERA_ANGLE_X)), -0.2f);
  EXPECT_FLOAT_EQ(float(gen_global_var_get(LNDVAR_CAMERA_ANGLE_Y)), 0.1f);
  EXPECT_EQ(gen_global_var_get(LNDVAR_CAMERA_ANGLE_Z), 0.0);
  // Never below 10 above the ground.
  p.eye_height = -500.0f;
  vk::camera_update();
  EXPECT_FLOAT_EQ(float(gen_global_var_get(LNDVAR_CAMERA_Y)), lnd_get_height("t", 0, &map(), p.x, p.z) + 10.0f);
  // A number out of range is reported and the search starts at 1.
  p.camera_number = 11;
  vk::camera_update();
  EXPECT_EQ(first_error(), "wrong camera number : 11");
  EXPECT_EQ(p.camera_number, 3);
}

TEST_F(VkPlayer, NoCameraDefinedKeepsTheView) {
  landshell::free_levels_information();
  jx_test::write_file("levels.eng", vk_test::levels_text());
  landshell::init_levels_information(vk::levels_format(), "levels.eng");
  start();
  gen_global_var_set(LNDVAR_CAMERA_X, 123.0);
  vk::camera_update();
  EXPECT_EQ(gen_global_var_get(LNDVAR_CAMERA_X), 123.0);
  EXPECT_EQ(first_error(), "");
}

}  // namespace
