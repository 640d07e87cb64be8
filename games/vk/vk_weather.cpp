/*
 * Advances a day-and-night angle each tick and turns its sine into the colours of sky, fog,
 * terrain and objects. The sine's sign picks the day or night branch, and crossing zero calls
 * weather_toggle once. Clock, timers and rain strength live in the shared Player record, so
 * weather_reset has to set them before the first update. Rain strength then drives both the
 * particle count and the rain sound.
 */
#include "games/vk/vk_weather.h"

#include <algorithm>
#include <cmath>

#include "engine3d/gen_info.h"
#include "engine3d/gen_math.h"
#include "games/landshell/lsh_shell.h"
#include "games/vk/vk.h"
#include "games/vk/vk_enemy.h"
#include "games/vk/vk_particle.h"
#include "platform/base/jx_base.h"

namespace vk {

// Only the first variable of each group is pinned here; set3 reaches the green and blue ones by
// adding 1 and 2.
static_assert(LNDVAR_FOG_RED == 20 && LNDVAR_TERRAIN_RED == 50 && LNDVAR_OBJECTS_RED == 53 &&
                  LNDVAR_SKYBOX_RED == 78 && LNDVAR_CAMERA_X == 4 && LNDVAR_CAMERA_ANGLE_X == 7,
              "the engine variables the weather writes and reads");

namespace {

// The day, night and winter ids are the first of a run: ambient adds a random offset, giving
// 31-35, 36-40 and 41-42.
enum { SND_RAIN = 9, SND_THUNDER = 10, SND_DAY = 31, SND_NIGHT = 36, SND_WINTER = 41 };
constexpr int32_t SKYBOX_ANGLE_X = 81;

// The faces' names, set every tick.
constexpr const char* kDayFaces[6] = {"skybox0", "skybox1", "skybox2", "skybox3", "skybox4", "skybox5"};
constexpr const char* kRainFaces[6] = {"skybox_rain0", "skybox_rain1", "skybox_rain2",
                                       "skybox_rain3", "skybox_rain4", "skybox_rain5"};

void faces(const char* const (&names)[6]) {
  for (int32_t i = 0; i < 6; i++) gen_skybox_texture(i, names[i], 1.0f, 1.0f);
}

void set3(int32_t first, float r, float g, float b) {
  gen_global_var_set(first, r);
  gen_global_var_set(first + 1, g);
  gen_global_var_set(first + 2, b);
}

// The timer loses 0.01 a tick, so its restart values of 2 to 4 mean 200 to 400 ticks. With enemies
// present the sound is skipped, but the timer still restarts.
void ambient(int32_t first, int32_t choices) {
  Player& w = state().player;
  gen_approach_value(&w.ambient_sound_timer, 0, 0.01f);
  if (w.ambient_sound_timer != 0) return;
  const int32_t id = first + jx_rand() % choices;
  if (enemy_count(-1) == 0) {
    app_sound_set_volume(id, 80 + jx_rand() % 20);
    app_sound_play(id, false);
  }
  w.ambient_sound_timer = float(2 + jx_rand() % 3);
}

// The factors scale the level's solid colour, held in percent: 50 with a factor of 0.55 gives
// 0.275. Without a level record the fog is black.
void fog(float fr, float fg, float fb) {
  if (state().preferences.sky) return;  // the level's own fog colour
  const landshell::LevelRecord* l = landshell::level_record(state().current_level);
  const float sr = l ? float(l->solid_red) : 0, sg = l ? float(l->solid_green) : 0,
              sb = l ? float(l->solid_blue) : 0;
  set3(LNDVAR_FOG_RED, std::clamp(sr * 0.01f * fr, 0.0f, 1.0f), std::clamp(sg * 0.01f * fg, 0.0f, 1.0f),
       std::clamp(sb * 0.01f * fb, 0.0f, 1.0f));
}

void precipitation(int32_t n) {
  Player& w = state().player;
  const bool rain = is_rain_level();
  for (int k = 0; k < 2; k++) {
    const int32_t before = w.precipitation_counter;
    w.precipitation_counter += 1;
    // The counter runs 0, 1, 2 and the third step creates nothing, so two steps a tick give at
    // most four particles in three ticks.
    if (before >= 2 || w.rain_strength == 0) {
      w.precipitation_counter = 0;
      continue;
    }
    // n is a chance in tenths: 10 passes every draw, 0 none.
    if (jx_rand() % 10 >= n) continue;
    landshell::Particle p = particle_record();
    // Spreads particles about 0.9 radians to either side of the camera's heading.
    const float a = float(gen_global_var_get(LNDVAR_CAMERA_ANGLE_Y)) - 0.9f + float(jx_rand() % 180) * 0.01f;
    const float d = float(150 + jx_rand() % 600);
    const float pitch = -float(gen_global_var_get(LNDVAR_CAMERA_ANGLE_X));
    p.x = float(gen_global_var_get(LNDVAR_CAMERA_X)) + std::sin(a) * d * std::cos(pitch);
    p.y = float(gen_global_var_get(LNDVAR_CAMERA_Y)) + 125.0f + std::sin(pitch) * 300.0f;
    p.z = float(gen_global_var_get(LNDVAR_CAMERA_Z)) - std::cos(a) * d * std::cos(pitch);
    if (rain) {
      p.velocity_y = -5.0f;
      p.fade = -0.022f;
      particle_add(210, p);
    } else {
      p.spin = 0.01f;
      p.velocity_y = -2.5f;
      p.fade = -0.011f;
      particle_add(209, p);
    }
  }
}
}  // namespace

// 0.25 has a positive sine, matching night = 0, so the first update does not toggle the weather.
void weather_reset() {
  Player& w = state().player;
  w.time_of_day = 0.25f;
  w.night = w.raining = w.rain_next = 0;
  w.rain_strength = 0;
  w.lightning_flash = 0;
  w.thunder_timer = 2.0f;
  w.precipitation_counter = 0;
  w.ambient_sound_timer = 2.0f;
}

bool is_rain_level() { return state().current_level == 1; }

// rain_next is decided one half-day ahead, which lets the update fade the rain out before a dry
// spell. After a reset the first night is therefore dry too.
void weather_toggle() {
  Player& w = state().player;
  w.raining = w.rain_next;
  if (w.raining) {
    if (jx_rand() % 2 == 1) w.rain_next = 0;
  } else {
    if (jx_rand() % 4 == 1) w.rain_next = 1;
  }
  w.thunder_timer = 3.0f;
}

void sky_weather_update() {
  Player& w = state().player;
  const bool rain_level = is_rain_level();
  // Day advances more slowly than night: about 18,000 ticks against 10,000.
  w.time_of_day += std::sin(w.time_of_day) > 0 ? 0.000174444f : 0.000314f;
  if (w.time_of_day > 6.28f) w.time_of_day -= 6.28f;
  const float s = std::sin(w.time_of_day);
  const float cap = w.raining ? 0.55f : 1.0f;
  // Red rises fastest, so a sine of 0.1 gives 1, 0.25 and 0.17, a red dawn; from about 0.6 a dry
  // sky is white.
  float r = std::min(10 * s, cap), g = std::min(2.5f * s, cap), b = std::min(1.7f * s, cap);
  if (rain_level) {
    if (w.raining) w.thunder_timer -= 0.01f;
    // Near the horizon an expired timer waits until the sine passes 0.2 either way.
    if (w.thunder_timer <= 0 && std::fabs(s) > 0.2f) {
      app_sound_set_volume(SND_THUNDER, 80 + jx_rand() % 20);
      app_sound_play(SND_THUNDER, false);
      w.lightning_flash = 0.2f;
      w.thunder_timer = 1.0f + float(jx_rand() % 400) * 0.01f;
    }
    if (w.lightning_flash > 0) {
      w.lightning_flash -= 0.01f;
      // One draw shared by all three channels keeps the flicker white; it can reach 1.29.
      r = g = b = 0.8f + float(jx_rand() % 50) * 0.01f;
    }
  }
  if (w.raining) {
    float target = 10.0f;
    // From 2.9 about 1,385 ticks of day remain, enough for strength 10 to reach 0 at 0.01 a tick.
    if (!w.rain_next && ((w.time_of_day > 2.9f && w.time_of_day < 3.16f) || w.time_of_day > 6.0f)) target = 0;
    gen_approach_value(&w.rain_strength, target, 0.01f);
    int32_t n = int32_t(w.rain_strength);
    if (!rain_level) n /= 2;
    if (rain_level) {
      app_sound_set_volume(SND_RAIN, std::min(int32_t(w.rain_strength * 5 + 60), 100));
      const bool playing = app_sound_is_playing(SND_RAIN);
      if (playing && w.rain_strength == 0) app_sound_stop(SND_RAIN);
      if (!playing && w.rain_strength != 0) app_sound_play(SND_RAIN, true);
    }
    precipitation(n);
  } else if (app_sound_is_playing(SND_RAIN)) {
    // Covers rain that turned dry before its strength reached 0.
    app_sound_stop(SND_RAIN);
  }
  r = std::max(r, 0.0f), g = std::max(g, 0.0f), b = std::max(b, 0.0f);
  if (s > 0) {
    if (w.night) {
      weather_toggle();
      w.night = 0;
    }
    gen_global_var_set(SKYBOX_ANGLE_X, 0);
    set3(LNDVAR_SKYBOX_RED, r, g, b);
    fog(r, g, b);
    if (w.raining) {
      faces(kRainFaces);
    } else {
      faces(kDayFaces);
      ambient(SND_DAY, 5);
    }
  } else {
    if (!w.night) {
      weather_toggle();
      w.night = 1;
    }
    // Stars reach full brightness at a sine of -0.04; a rainy night is black except during a
    // flash.
    const float k = w.raining ? (w.lightning_flash > 0 ? r : 0.0f) : -25.0f * s;
    set3(LNDVAR_SKYBOX_RED, k, k, k);
    const float f = w.raining ? std::clamp(k, 0.0f, 1.0f) : 0.0f;
    fog(f, f, f);
    if (w.raining) {
      faces(kRainFaces);
    } else {
      for (int32_t i = 0; i < 6; i++) gen_skybox_texture(i, "stars", 2.0f, 2.0f);
      if (rain_level)
        ambient(SND_NIGHT, 5);
      else
        ambient(SND_WINTER, 2);
    }
  }
  // Applied after sky and fog are set, so the land keeps a minimum light under a black sky.
  r = std::max(r, 0.43f), g = std::max(g, 0.43f), b = std::max(b, 0.43f);
  set3(LNDVAR_TERRAIN_RED, r, g, b);
  set3(LNDVAR_OBJECTS_RED, r, g, b);
}

}  // namespace vk
