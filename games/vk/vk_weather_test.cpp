// VK's day, night and weather: the clock turning day into night and back
// with the sky-box faces and colours, the rain's strength and particles, no
// thunder near sunrise or sunset, ambient sounds skipped while enemies
// exist, the weather's sounds as heard, and the fog left alone with Sky on.
#include <cmath>

#include "engine3d/gen_tex.h"
#include "games/vk/vk_enemy_test_util.h"
#include "games/vk/vk_sound_test_util.h"

namespace {

class VkWeather : public VkActorTest {
 protected:
  void SetUp() override {
    VkActorTest::SetUp();
    vk::state().current_level = 1;
  }
  static int32_t face_texture(int face) {
    int32_t t = -1;
    float s = 0, u = 0;
    gen_skybox_get(face, &t, &s, &u);
    return t;
  }
  static int32_t texture_named(const char* name) { return gen_tex_seek(name); }
};

TEST_F(VkWeather, DayTurnsIntoNightAndBack) {
  vk::Player& w = vk::state().player;
  int night_at = -1, day_at = -1;
  for (int t = 1; t <= 30000 && day_at < 0; t++) {
    vk::sky_weather_update();
    if (night_at < 0 && w.night) night_at = t;
    if (night_at >= 0 && !w.night) day_at = t;
    if (t == 1) {
      EXPECT_EQ(face_texture(0), texture_named("SKYBOX0"));
      EXPECT_EQ(gen_global_var_get(LNDVAR_SKYBOX_RED), std::min(10 * std::sin(w.time_of_day), 1.0f));
    }
    if (night_at == t) {
      EXPECT_EQ(face_texture(3), texture_named("STARS"));
      EXPECT_GE(gen_global_var_get(LNDVAR_TERRAIN_RED), 0.43f - 1e-6);
    }
  }
  // About 18,000 ticks of day from 0.25, 10,000 of night.
  EXPECT_NEAR(night_at, (3.14159f - 0.25f) / 0.000174444f, 30);
  EXPECT_NEAR(day_at - night_at, 3.14159f / 0.000314f, 30);
  EXPECT_EQ(first_error(), "");
}

TEST_F(VkWeather, RainFallsAroundTheCameraAndFadesBeforeADryPeriod) {
  vk::Player& w = vk::state().player;
  w.raining = true;
  w.rain_next = true;
  w.time_of_day = 1.0f;
  gen_global_var_set(LNDVAR_CAMERA_X, 3200);
  gen_global_var_set(LNDVAR_CAMERA_Y, 500);
  gen_global_var_set(LNDVAR_CAMERA_Z, 3200);
  for (int t = 0; t < 1000; t++) vk::sky_weather_update();
  EXPECT_EQ(w.rain_strength, 10.0f);
  EXPECT_EQ(face_texture(0), texture_named("SKYBOX_RAIN0"));
  EXPECT_GT(busy_of_type(210), 20);
  EXPECT_EQ(busy_of_type(209), 0);
  // No rain next: from 2.9 the strength falls to 0 before the turn (3.14).
  w.rain_next = false;
  w.time_of_day = 2.9f;
  for (int t = 0; t < 1000; t++) vk::sky_weather_update();
  EXPECT_EQ(w.rain_strength, 0.0f);
  EXPECT_FALSE(w.night);
  // Snow off level 1: half the strength's share of flakes.
  vk::state().current_level = 2;
  w.time_of_day = 1.0f;
  w.rain_strength = 10;
  w.rain_next = true;
  int flakes = 0, drops = 0;
  for (int t = 0; t < 1000; t++) {
    const int before = busy_of_type(209);
    vk::sky_weather_update();
    flakes += busy_of_type(209) > before;
    vk::particles_update();
  }
  vk::state().current_level = 1;
  for (int t = 0; t < 1000; t++) {
    const int before = busy_of_type(210);
    vk::sky_weather_update();
    drops += busy_of_type(210) > before;
    vk::particles_update();
  }
  EXPECT_NEAR(double(flakes) / drops, 0.5, 0.15);
  EXPECT_EQ(first_error(), "");
}

TEST_F(VkWeather, NoThunderNearSunriseOrSunset) {
  vk::Player& w = vk::state().player;
  w.raining = true;
  w.rain_next = true;
  w.thunder_timer = 0;
  w.time_of_day = 3.14159f - 0.15f;  // |sin t| below 0.2
  vk::sky_weather_update();
  EXPECT_EQ(w.lightning_flash, 0.0f);
  w.time_of_day = 3.14159f - 0.3f;
  vk::sky_weather_update();
  EXPECT_NEAR(w.lightning_flash, 0.19f, 1e-5);
  EXPECT_GE(w.thunder_timer, 1.0f);
  // Off level 1 there is none.
  vk::state().current_level = 2;
  w.lightning_flash = 0;
  w.thunder_timer = 0;
  vk::sky_weather_update();
  EXPECT_EQ(w.lightning_flash, 0.0f);
}

TEST_F(VkWeather, AmbientSoundsWaitForNoEnemiesButTheTimerRestarts) {
  vk::Player& w = vk::state().player;
  vk::enemy_create(vk::ENEMY_OWL, 0, 0, 0, 100, 1);  // waiting still counts
  w.ambient_sound_timer = 0.01f;
  const uint32_t from = jx_rand_state();
  vk::sky_weather_update();
  EXPECT_EQ(vk_test::draws_between(from, jx_rand_state()), 2);  // the sound and the timer
  EXPECT_GE(w.ambient_sound_timer, 2.0f);
}

TEST_F(VkWeather, TheFogColourIsLeftAloneWithSkyOn) {
  vk::state().preferences.sky = 1;
  gen_global_var_set(LNDVAR_FOG_RED, 0.123);
  vk::sky_weather_update();
  EXPECT_EQ(gen_global_var_get(LNDVAR_FOG_RED), 0.123);
  vk::state().preferences.sky = 0;
  vk::sky_weather_update();
  EXPECT_NE(gen_global_var_get(LNDVAR_FOG_RED), 0.123);
}

TEST_F(VkWeather, DayToNightToggleDrawsTheNextWeather) {
  // Dry into night: rain next set when the draw mod 4 is 1.
  vk::Player& w = vk::state().player;
  const uint32_t from = jx_rand_state();
  vk::weather_toggle();
  EXPECT_EQ(vk_test::draws_between(from, jx_rand_state()), 1);
  EXPECT_EQ(w.thunder_timer, 3.0f);
  uint32_t s = from;
  EXPECT_EQ(w.rain_next, jx_rand_step(&s) % 4 == 1);
}

// What is heard: on level 1 the rain loops while it falls and stops once
// it has faded, thunder waits for the sun to be off the horizon; on other
// levels the snow is silent; an ambient sound plays only with no enemy.
TEST_F(VkWeather, TheWeathersSoundsAsHeard) {
  enum { kRain = 9, kThunder = 10 };  // rain.wav, thunder.wav
  vk_test::SoundsOn sounds;
  vk::Player& w = vk::state().player;
  w.raining = true;
  w.rain_next = false;
  w.thunder_timer = 100;
  w.time_of_day = 1.0f;
  vk::sky_weather_update();
  EXPECT_TRUE(sounds.playing(kRain));
  w.time_of_day = 2.95f;  // the end of the day before a dry night: the rain fades
  for (int t = 0; t < 1000 && w.rain_strength > 0; t++) vk::sky_weather_update();
  EXPECT_EQ(w.rain_strength, 0.0f);
  vk::sky_weather_update();
  EXPECT_FALSE(sounds.playing(kRain));
  // Thunder: not with the sun low, at once when it has risen.
  w.rain_next = true;
  w.thunder_timer = 0;
  w.time_of_day = 3.14159f - 0.15f;
  vk::sky_weather_update();
  EXPECT_FALSE(sounds.playing(kThunder));
  w.time_of_day = 3.14159f - 0.3f;
  vk::sky_weather_update();
  EXPECT_TRUE(sounds.playing(kThunder));
  vk::app_sounds_stop_all();
  // Snow: no rain sound, no thunder.
  vk::state().current_level = 2;
  w.time_of_day = 1.0f;
  w.thunder_timer = 0;
  for (int t = 0; t < 100; t++) vk::sky_weather_update();
  EXPECT_GT(w.rain_strength, 0.0f);
  EXPECT_FALSE(sounds.playing(kRain));
  EXPECT_FALSE(sounds.playing(kThunder));
  // Dry days: a day sound when the timer runs out, none while an enemy waits.
  auto day_sounds = [&sounds] {
    int n = 0;
    for (int id = 31; id <= 35; id++) n += sounds.playing(id);
    return n;
  };
  w.raining = false;
  vk::enemy_create(vk::ENEMY_OWL, 0, 0, 0, 100, 1);
  w.ambient_sound_timer = 0.01f;
  vk::sky_weather_update();
  EXPECT_EQ(day_sounds(), 0);
  vk::enemies_reset();
  w.ambient_sound_timer = 0.01f;
  vk::sky_weather_update();
  EXPECT_EQ(day_sounds(), 1);
  EXPECT_EQ(first_error(), "");
}

}  // namespace
