// The player's tick: the mouse, the services it drives, turning, steps,
// aiming and the weapon, walking, the border, the held objects and the
// figure's animation, then the camera and the toggle keys.
#include <cmath>

#include "engine3d/gen_info.h"
#include "engine3d/gen_math.h"
#include "engine3d/lnd_info.h"
#include "games/vk/vk.h"
#include "games/vk/vk_co.h"
#include "games/vk/vk_enemy.h"
#include "games/vk/vk_mission.h"
#include "games/vk/vk_particle.h"
#include "games/vk/vk_player.h"
#include "games/vk/vk_sounds.h"
#include "games/vk/vk_timed.h"
#include "games/vk/vk_weather.h"
#include "platform/input/jx_input.h"

namespace vk {

namespace {

// Held objects that are out of sight are moved here instead of being deleted, so the object
// numbers kept in Player stay valid.
const float kAway = -99999.0f;

// The negated test also catches NaN, which fails every comparison and so comes out as lo.
float clamp(float v, float lo, float hi) { return !(v >= lo) ? lo : v > hi ? hi : v; }

void move_away(int32_t object) {
  gen_obj_object o{};
  if (!gen_obj_get(object, &o)) return;
  o.x = o.y = o.z = kAway;
  gen_obj_set(object, &o);
}

// Turns mouse movement into smoothed turn and pitch rates. With m zeroed for a demo the old rates
// still fade by a tenth per tick. At sensitivity 10, k is 22 * 0.0000054 = 0.0001188, so a
// movement of 100 adds about 0.012 radians per tick, and the clamp holds either rate to 0.04.
void mouse(Player& p, bool live) {
  JX_INPUT_MOUSE m{};
  if (live) jx_input_get_mouse(&m);  // a moved mouse must not turn a demo off its recording
  const int32_t sensitivity = state().preferences.mouse_sensitivity;
  const float k = (float(sensitivity) * 1.9f + 3.0f) * 0.0000054f;
  p.mouse_turn = clamp(p.mouse_turn * 0.9f + float(m.x) * k, -0.04f, 0.04f);
  p.mouse_pitch = clamp(p.mouse_pitch * 0.9f + float(m.y) * k, -0.04f, 0.04f);
}

// A busy player takes no new turn from keys or mouse, but turn_rate is still added while it
// decays, so the figure coasts to a stop instead of freezing.
void turning(Player& p, bool busy) {
  const bool left = get_key(KEY_LEFT), right = get_key(KEY_RIGHT);
  if (busy || (!left && !right)) p.turn_rate *= 0.76f;
  if (!busy) {
    if (right) gen_approach_value(&p.turn_rate, p.turn_rate_limit, p.turn_acceleration);
    if (left) gen_approach_value(&p.turn_rate, -p.turn_rate_limit, p.turn_acceleration);
    p.heading += p.mouse_turn;
  }
  p.heading += p.turn_rate;
}

// Starts a step only when no action runs. body_animation clears the action at the animation's end,
// so a held key chains whole steps. Forward and back together start nothing.
void steps(Player& p) {
  if (p.action != ACTION_NONE || p.aiming) return;
  const bool back = jx_input_get_key(SCAN_S) != 0;
  const bool forward = jx_input_get_key(SCAN_W) != 0 || get_key(KEY_STEP);
  if (forward && !back) {
    app_sound_play(SND_WALK_FORWARD, false);
    p.action = p.speed_bonus > 0 ? ACTION_FAST_STEP : ACTION_STEP;
    animation_start(&player_animations()[p.action]);
  }
  if (!forward && back) {
    app_sound_play(SND_WALK_BACK, false);
    p.action = p.speed_bonus > 0 ? ACTION_FAST_STEP_BACK : ACTION_STEP_BACK;
    animation_start(&player_animations()[p.action]);
  }
}

// Negative pitch looks up, since the shot uses -pitch. Zeroing the rate at a limit lets the
// opposite key act at once instead of first working off the stored speed.
void aiming_pitch(Player& p) {
  if (!p.aiming) return;
  const bool down = get_key(KEY_DOWN), up = get_key(KEY_UP);
  if (down) gen_approach_value(&p.pitch_rate, p.pitch_rate_limit, p.pitch_acceleration);
  if (up) gen_approach_value(&p.pitch_rate, -p.pitch_rate_limit, p.pitch_acceleration);
  p.pitch += p.mouse_pitch;
  if (!down && !up) p.pitch_rate *= 0.76f;
  p.pitch += p.pitch_rate;
  if (p.pitch < -0.8f) {
    p.pitch = -0.8f;
    p.pitch_rate = 0;
  }
  if (p.pitch > 0.4f) {
    p.pitch = 0.4f;
    p.pitch_rate = 0;
  }
}

// Runs one tick of the draw, release and reload cycle, with the weapon object's animation_phase as
// the draw position. player_update calls it only while aiming and not busy.
void weapon(Player& p, bool fire) {
  gen_obj_object w{};
  if (!gen_obj_get(p.weapon_object, &w)) return;
  if (!p.drawing) {
    w.animation_phase -= 0.15f;
    if (w.animation_phase <= 0) {
      w.animation_phase = 0;
      // After a shot the delay falls from 0.6 by 0.01 a tick. Fire draws again only in the last
      // stretch, below 0.1. At exactly 0 the weapon sinks instead, and aiming ends when
      // weapon_drop reaches 0.1.
      gen_approach_value(&p.reload_delay, 0.0f, 0.01f);
      if (p.reload_delay == 0) {
        gen_approach_value(&p.weapon_drop, 0.1f, 0.005f);
        if (p.weapon_drop >= 0.1f) p.aiming = 0;
      } else if (p.reload_delay > 0 && p.reload_delay < 0.1f && fire) {
        p.drawing = 1;
        p.spare_flag = 0;
      }
    }
    gen_obj_set(p.weapon_object, &w);
    return;
  }
  // Drawing waits until the camera has come all the way in. The weapon then rises from a drop of
  // 0.3 in about 30 ticks with its phase held at 0, and only after that is it drawn, by 0.03 a
  // tick.
  if (p.camera_distance == 0) {
    if (p.draw_sound_due) {
      app_sound_set_volume(SND_CHARGE, 100);
      app_sound_play(SND_CHARGE, false);
      p.draw_sound_due = 0;
    }
    gen_approach_value(&p.weapon_drop, 0.0f, 0.01f);
    if (p.weapon_drop > 0) w.animation_phase = 0;
    else w.animation_phase = std::fmin(w.animation_phase + 0.03f, 0.95f);
    gen_obj_set(p.weapon_object, &w);
  }
  // Letting go while the weapon is still rising cancels without a shot. Letting go once it is up
  // but below 0.9 keeps drawing, and the shot leaves when the phase gets there.
  if (!fire && (w.animation_phase >= 0.9f || p.weapon_drop > 0)) {
    p.drawing = 0;
    p.camera_number = 1;
    if (p.weapon_drop <= 0) {
      // The shot starts 20 units along the line of aim from a point 40 above the ground; p.y
      // already includes height_above_ground, hence the subtraction. Heading 0 faces -z, so level
      // aim starts it at z - 20.
      const float h = p.heading, q = -p.pitch;
      const float sx = p.x + std::sin(h) * 20.0f * std::cos(q);
      const float sy = p.y + 40.0f - p.height_above_ground + 20.0f * std::sin(q);
      const float sz = p.z - std::cos(h) * 20.0f * std::cos(q);
      p.reload_delay = 0.6f;
      player_shot_create(sx, sy, sz);
      app_sound_set_volume(SND_LAUNCH, 100);
      app_sound_play(SND_LAUNCH, false);
      p.draw_sound_due = 1;
    }
  }
}

// speed_bonus is both flag and timer: 1.0 lasts about 100 ticks. Speed is chosen anew each tick,
// so a fast step drops from 4.6 to 2.3 when the bonus runs out midway. Backward steps go at half
// speed, and height is read after the move, at the new place.
void walking(Player& p) {
  p.walking_speed = 0;
  gen_approach_value(&p.speed_bonus, 0.0f, 0.01f);
  p.speed_unit = p.speed_bonus > 0 ? 4.6f : 2.3f;
  if (p.action == ACTION_STEP || p.action == ACTION_FAST_STEP) p.walking_speed = p.speed_unit;
  if (p.action == ACTION_STEP_BACK || p.action == ACTION_FAST_STEP_BACK) p.walking_speed = -0.5f * p.speed_unit;
  p.last_step[0] = std::sin(p.heading) * p.walking_speed;
  p.last_step[1] = -std::cos(p.heading) * p.walking_speed;
  p.x += p.last_step[0];
  p.z += p.last_step[1];
  p.y = ground_height(state().map, p.x, p.z) + p.height_above_ground;
}

// Pushes back by speed_unit, the length of a full forward step, so walking on gains nothing past
// the margin. A map 64 cells wide keeps x between 8 and 55 cells.
void border(Player& p) {
  const lnd_map* m = state().map;
  if (!m) return;
  const float cs = float(gen_global_var_get(LNDVAR_CELL_SIZE));
  if (p.x < 8.0f * cs) p.x += p.speed_unit;
  if (p.x > float(m->width - 9) * cs) p.x -= p.speed_unit;
  if (p.z < 8.0f * cs) p.z += p.speed_unit;
  if (p.z > float(m->height - 9) * cs) p.z -= p.speed_unit;
}

void held_objects(Player& p) {
  if (p.aiming && p.camera_distance == 0) {
    gen_obj_object w{};
    if (!gen_obj_get(p.weapon_object, &w)) return;
    const float drawn = w.animation_phase;
    // Drawing slides the two objects in opposite directions: as the phase goes from 0 to 0.95 the
    // weapon's offset goes from -3 to -1.1 and the projectile's from 13 to -4.1.
    player_place_attached(&w, 19.0f, -0.5f, drawn * 2.0f - 3.0f);
    gen_obj_set(p.weapon_object, &w);
    gen_obj_object shot{};
    if (!gen_obj_get(p.projectile_object, &shot)) return;
    if (p.drawing) player_place_attached(&shot, 17.0f, -0.5f, (1.0f - drawn) * 18.0f - 5.0f);
    else shot.x = shot.y = shot.z = kAway;
    gen_obj_set(p.projectile_object, &shot);
  } else {
    move_away(p.weapon_object);
    move_away(p.projectile_object);
  }
}

// Advances the idle loop or the running action. What an action leads to, such as dead or the save
// menu, happens only when its animation ends, and must be tested before the action is cleared.
void body_animation(Player& p, gen_obj_object& body) {
  body.angle_y = p.heading;
  if (p.action == ACTION_NONE) {
    if (body.animation != 1) {
      body.animation = 1;
      body.animation_phase = 0;
    }
    body.animation_phase += 0.007f;
    return;
  }
  if (p.action < 0 || p.action >= PLAYER_ANIMATIONS) {
    p.action = ACTION_NONE;  // a saved game's record is untrusted
    return;
  }
  if (!animation_update(&player_animations()[p.action], &body)) return;
  const State& s = state();
  if (p.action == ACTION_VICTORY && !s.recording && !s.playback && p.save_point_mission) app_open_save_menu();
  if (p.action == ACTION_DYING) p.dead = 1;
  p.action = ACTION_NONE;
}

// The delay is counted in ticks: after a toggle the next 30 calls return early, so a held key
// toggles again on the 31st.
void toggle_keys(Player& p, bool live) {
  if (p.toggle_delay > 0) {
    p.toggle_delay -= 1.0f;
    return;
  }
  if (!live) return;  // the live keyboard does not reach a demo's play
  const bool shift = jx_input_get_key(SCAN_SHIFT) || jx_input_get_key(SCAN_RIGHT_SHIFT);
  const bool ctrl = jx_input_get_key(SCAN_CTRL) || jx_input_get_key(SCAN_RIGHT_CTRL);
  if (shift && ctrl && jx_input_get_key(SCAN_I)) {
    p.invulnerable = !p.invulnerable;
    app_sound_play(SND_MENU, false);
    p.toggle_delay = 30.0f;
  }
  if (jx_input_get_key(SCAN_F)) {
    int32_t& fog = state().preferences.fog;
    fog = !fog;
    p.toggle_delay = 30.0f;
  }
}

}  // namespace

void player_place_attached(gen_obj_object* o, float d, float a, float f) {
  const Player& p = state().player;
  const float h = p.heading - p.weapon_drop * 7.0f, q = a - p.pitch;
  float x = p.x + std::sin(h) * d * std::cos(q);
  float y = p.y + p.eye_height - p.weapon_drop * 20.0f + std::sin(q) * d;
  float z = p.z - std::cos(h) * d * std::cos(q);
  const float first = -p.pitch + std::sin(p.sway_phase) * 0.02f;
  o->angle_x = first;
  o->angle_y = p.heading;
  x += std::cos(first) * std::sin(p.heading) * f;
  y += std::sin(first) * f;
  z -= std::cos(first) * std::cos(p.heading) * f;
  o->x = x;
  o->y = y;
  o->z = z;
}

void player_update() {
  State& s = state();
  Player& p = s.player;
  const bool live = !s.playback;
  sky_weather_update();
  mouse(p, live);
  const int32_t before = p.tick_counter;
  // The counter runs to 1000000 and then restarts at 0.
  p.tick_counter = before > 999999 ? 0 : before + 1;
  if (p.tick_counter % 2 == 0) co_process_all();
  graveyard_update();
  score_messages_update(0.01f);
  if (p.tick_counter % 5 == 0) sounds_by_distance_update();
  missions_update();
  p.sway_phase += 0.022f;
  jx_input_mouse_threshold = 1;
  bool busy = player_is_busy();
  turning(p, busy);
  if (!p.aiming) {
    gen_approach_value(&p.pitch, 0.0f, 0.01f);
    gen_approach_value(&p.roll, 0.0f, 0.01f);
    gen_approach_value(&p.camera_distance, 350.0f, 7.0f);
  } else {
    gen_approach_value(&p.camera_distance, 0.0f, 7.0f);
  }
  steps(p);
  aiming_pitch(p);
  const bool fire = get_key(KEY_FIRE) != 0;
  if (!fire) p.fire_released = 1;
  // Asked again because steps may have started an action since the first call.
  busy = player_is_busy();
  if (fire && p.fire_released && !busy && !p.aiming) {
    p.aiming = 1;
    p.drawing = 1;
    p.spare_flag = 0;
    p.weapon_drop = 0.3f;
    p.draw_sound_due = 1;
  }
  // Being busy breaks off the aim, so the camera starts moving back out on the next tick.
  if (busy) p.aiming = p.drawing = 0;
  if (!busy && p.aiming) weapon(p, fire);
  // The order matters: the move comes first, collisions and the border then correct it, and only
  // the resulting position is copied to the body and used for the held objects and the camera.
  walking(p);
  player_collisions();
  border(p);
  gen_obj_object body{};
  const bool have_body = gen_obj_get(p.body_object, &body) != 0;
  if (have_body) {
    // Fades the figure out as the camera moves in: opaque at 350, half at 200, invisible from 50
    // down.
    body.alpha_factor = clamp((p.camera_distance - 50.0f) * 0.0033333f, 0.0f, 1.0f);
    body.x = p.x;
    body.y = p.y;
    body.z = p.z;
  }
  held_objects(p);
  // Runs even without a body object, on the zeroed local copy, so that actions still come to their
  // end.
  body_animation(p, body);
  if (have_body) gen_obj_set(p.body_object, &body);
  camera_update();
  toggle_keys(p, live);
  if (p.level_finished) p.level_finished_countdown -= 1.0f;
  gen_approach_value(&p.hurt_protection, 0.0f, 0.01f);
  timed_messages_update();
}

}  // namespace vk
