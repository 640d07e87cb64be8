/*
 * Runs a fixed table of enemies that hunt the player, from a timed appearance through movement and
 * attacks to their destruction. A new enemy takes a free slot and waits without a 3D object until
 * its delay falls below zero; from then on a negative delay marks it as shown. On each tick
 * enemy_process copies the slot and its object, lets the routine for that kind change the copies,
 * then stores both. A routine that destroys its enemy must therefore save its copy first and
 * return false, or the old copy would refill the freed slot. Score, damage and similar effects go
 * through a replaceable set of hooks.
 */
#include "games/vk/vk_enemy.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine3d/gen_info.h"
#include "engine3d/gen_math.h"
#include "games/vk/lnd_coll.h"
#include "games/common/jx_frame.h"
#include "games/vk/vk.h"
#include "games/vk/vk_actors.h"
#include "games/vk/vk_co.h"
#include "games/vk/vk_player.h"
#include "games/vk/vk_timed.h"
#include "games/vk/vk_map.h"
#include "games/vk/vk_particle.h"
#include "games/vk/vk_sounds.h"
#include "games/vk/vk_weather.h"
#include "platform/base/jx_base.h"

namespace vk {

namespace {

// Indexed by enemy type. Entry 0 is an empty kind that enemy_kind returns for a type out of range.
const EnemyKind KINDS[9] = {
    {"", 0, 0},           {"BEE", 100, 120},   {"SPIDER", 101, 30},   {"VORN", 102, 30}, {"ZARDEK", 103, 120},
    {"GHOST", 104, 120},  {"SNAKE", 105, 70},  {"SKELETON", 106, 30}, {"OWL", 107, 180},
};

Enemy g_enemies[ENEMY_SLOTS];

const char* const SRC = "enemy";

// 0 is a valid object number, so "no glow" has to be -1. The object field stays 0 while an enemy
// waits, which is why other code looks at delay before using it.
Enemy cleared() {
  Enemy e{};
  e.glow = -1;
  return e;
}

float cell_size() { return float(gen_global_var_get(2)); }

// The quarter turn fits the result to move_by, where a heading of 0 travels towards +z.
float heading_to_player(const Enemy& e) {
  const Player& w = state().player;
  return heading_angle(w.x, w.z, e.x, e.z) + 1.57f;
}

// Scatters 15 splashes in a ring 20 to 139 units out and from 35 below to 34 above the enemy. It
// reads the position, so it must run before the enemy is moved or cleared.
void sparks(const Enemy& e) {
  for (int i = 0; i < 15; i++) {
    const float a = float(jx_rand() % 628) * 0.01f;
    const float r = float(20 + jx_rand() % 120);
    const float px = e.x + std::sin(a) * r;
    const float py = e.y - 35.0f + float(jx_rand() % 70);
    const float pz = e.z - std::cos(a) * r;
    // The result is unused, but without this call later draws from jx_rand would get different
    // numbers.
    jx_rand();
    particle_splash(217, px, py, pz, float(i) * 0.03f);
  }
}

void appearance_burst(const Enemy& e, float height) {
  particle_explosion(230, e.x, e.y + height, e.z, 0, 0, 0.8f, 0, 0.033f, 2.3f, true);
}

// The object record is packed: its animation position is stepped through a copy.
void approach_phase(gen_obj_object& o, float target, float step) {
  float v = o.animation_phase;
  gen_approach_value(&v, target, step);
  o.animation_phase = v;
}

// turn_offset bends the path without turning the model: 1.57 or -1.57 slides sideways while still
// facing the player, and a negative speed backs away.
void move_by(Enemy& e, float s) {
  const float d = e.heading + e.turn_offset;
  e.x -= std::sin(d) * s;
  e.z += std::cos(d) * s;
}

// A bullet's aim from a point toward the player (the mouth or the head).
void aim_from(float mx, float my, float mz, float limit, float* yaw, float* pitch) {
  const Player& w = state().player;
  *yaw = heading_angle(w.x, w.z, mx, mz) - 1.57f;
  // Aims 70 above the player's position. From 170 above the player and 100 away the pitch is
  // atan(-1), about -0.785. Within 10 units the quotient would be unstable, so the steepest
  // downward angle is used.
  const float g = std::hypot(mx - w.x, mz - w.z);
  *pitch = g > 10 ? std::clamp(std::atan((w.y + 70.0f - my) / g), -limit, limit) : -limit;
}

// Steps out from the object's centre by an angle. A pitch_add above 1.57 makes the cosine negative
// and so points the reach the way the enemy travels: when level, 130 at 2.85 lands about 125 ahead
// and 37 up.
void mouth_of(const gen_obj_object& o, float reach, float yaw_add, float pitch_add, float* m) {
  const float yaw = float(o.angle_y) + yaw_add, p = float(o.angle_x) + pitch_add;
  m[0] = float(o.x) + std::sin(yaw) * reach * std::cos(p);
  m[1] = float(o.y) + reach * std::sin(p);
  m[2] = float(o.z) - std::cos(yaw) * reach * std::cos(p);
}

// Returns false when the enemy was destroyed.
bool flier(int32_t number, Enemy& e, gen_obj_object& o) {
  const Player& w = state().player;
  const Player& wt = state().player;
  // Uses the height left by the previous tick, so a height set below is seen one tick later.
  e.y = ground_height(e.x, e.z) + e.height;
  switch (e.type) {
    case ENEMY_BEE:
      o.animation_phase += 0.1f;
      // Heavy rain brings a bee down by 0.7 a tick while it spins. From 100 it takes about 100
      // ticks to reach 30, where it is destroyed.
      if (wt.raining && wt.rain_strength >= 10) {
        e.height -= 0.7f;
        e.heading += 0.06f;
        if (e.height <= 30) {
          // enemy_destroy works from the table, so the current position has to be there before the
          // call.
          g_enemies[number] = e;
          enemy_destroy(number, 3, 1.5f);
          return false;
        }
      } else {
        e.height = 100 + 50 * std::sin(e.phase);
      }
      break;
    case ENEMY_ZARDEK:
      o.animation_phase += 0.0035f;
      e.height = 220 + 60 * std::sin(e.phase);
      break;
    case ENEMY_OWL:
      o.animation_phase += 0.0035f;
      // Within 350 the owl swoops to 30 to 110 above the ground; farther off it climbs to 180 to
      // 320. Moving 2 a tick keeps the change smooth.
      if (enemy_distance_to_player(e) < 350)
        gen_approach_value(&e.height, 70 + 40 * std::sin(e.phase), 2.0f);
      else
        gen_approach_value(&e.height, 250 + 70 * std::sin(e.phase), 2.0f);
      break;
    default:  // spider
      o.animation_phase += e.speed * 0.008333f;
      e.height = 0;
      e.pitch = terrain_slope_angle(state().map, e.x, e.z, e.heading, 40.0f);
      e.roll = terrain_slope_angle(state().map, e.x, e.z, e.heading + 1.57f, 40.0f);
      break;
  }
  // Leans into the flight: pitch when going straight, roll when sliding. Only one axis is set per
  // tick, but a new move starts from speed 0, so the other is nearly level by then. The spider
  // already took its tilt from the ground.
  if (e.type != ENEMY_SPIDER) {
    if (e.turn_offset == 0)
      e.pitch = e.speed * 0.1f;
    else
      e.roll = e.turn_offset > 0 ? e.speed * 0.1f : -e.speed * 0.1f;
  }
  move_by(e, e.speed);
  enemy_keep_clear(e, 5.0f);
  // State 0 brakes, faces the player and picks the next move. 1 charges, 2 and 3 slide to either
  // side, 4 backs off.
  if (e.state == 0) {
    gen_approach_value(&e.speed, 0, 0.1f);
    e.phase += 0.03f;
    const float a = enemy_turn_to_player(e, 0.018f);
    gen_approach_value(&e.attack_timer, 0, 0.01f);
    // The last 1.5 of the timer, about 150 ticks, is the wind-up, with a glow held at the mouth.
    // At 0 the glow gives way to the bullet and the timer restarts at 2 to 5.99. It runs in state
    // 0 alone.
    if (e.type == ENEMY_ZARDEK && e.attack_timer <= 1.5f) {
      float m[3], yaw, pitch;
      mouth_of(o, 130.0f, 0, 2.85f, m);
      aim_from(m[0], m[1], m[2], 0.9f, &yaw, &pitch);
      if (e.attack_timer <= 0) {
        // The slot owns the glow object. Resetting the number keeps a later tick or enemy_destroy
        // from using a destroyed object.
        if (e.glow >= 0) gen_obj_destroy(SRC, __LINE__, e.glow);
        e.glow = -1;
        app_sound_play_at(18, e.x, e.y, e.z);
        bullet_create(260, m[0], m[1], m[2], 7.0f, yaw, pitch, 8 * cell_size(), 1.0f);
        e.attack_timer = 2.0f + float(jx_rand() % 400) * 0.01f;
      } else {
        if (e.glow < 0) e.glow = gen_obj_create(SRC, __LINE__, 260, m[0], m[1], m[2]);
        gen_obj_object g{};
        if (e.glow >= 0 && gen_obj_get(SRC, __LINE__, e.glow, &g)) {
          g.x = m[0], g.y = m[1], g.z = m[2];
          gen_obj_set(SRC, __LINE__, e.glow, &g);
        }
      }
    }
    // A standing spider has no speed to drive its legs, so turning drives them, and so does being
    // pushed: 5 units add 1.0.
    if (e.type == ENEMY_SPIDER && e.speed == 0) {
      o.animation_phase += gen_angle_difference(e.heading, e.prev_heading);
      if (e.x != e.prev_x || e.z != e.prev_z)
        o.animation_phase += 0.2f * std::hypot(e.x - e.prev_x, e.z - e.prev_z);
    }
    // A new move waits until the enemy has stopped and faces the player to within 0.02, so charges
    // start out aimed.
    if (a < 0.02f && e.speed == 0) {
      // A ZARDEK's wait is frozen during the wind-up, which keeps it in place while the glow
      // shows.
      if (e.type != ENEMY_ZARDEK || e.attack_timer > 1.5f) gen_approach_value(&e.wait_timer, 0, 0.01f);
      if (e.wait_timer == 0) {
        const bool bee = e.type == ENEMY_BEE;
        e.wait_timer = bee ? 0.4f : 1.0f + float(jx_rand() % 100) * 0.01f;
        const int32_t r = bee ? jx_rand() % 2 : jx_rand() % 3;
        const float d = enemy_distance_to_player(e);
        // A bee dodges half the time and the others one time in three; the rest are charges. A
        // ZARDEK nearer than 800 dodges without exception.
        if (r == 1 || (e.type == ENEMY_ZARDEK && d < 800)) {
          int32_t n;
          // With n = 3 backing off becomes possible, which needs a distance under 1000 and is
          // ruled out for bees. The random draw is skipped for a ZARDEK, so the order of these
          // tests affects the random sequence.
          if (e.type != ENEMY_ZARDEK && jx_rand() % 2 != 1)
            n = 2;
          else
            n = bee ? 2 : (d < 1000 ? 3 : 2);
          e.state = 2 + jx_rand() % n;
          e.turn_offset = e.state == 2 ? 1.57f : e.state == 3 ? -1.57f : 0.0f;
          e.state_timer = (e.type == ENEMY_ZARDEK && e.state != 4) ? 2.3f : 1.0f;
        } else {
          e.state = 1;
          e.turn_offset = 0;
          e.state_timer = 2.5f + float(jx_rand() % 150) * 0.01f;
          if (e.type == ENEMY_SPIDER) app_sound_play_at(24, e.x, e.y, e.z);
        }
      }
    }
  }
  // Not an else: a move picked above starts in the same tick.
  if (e.state != 0) {
    if (e.type == ENEMY_BEE) {
      // The phase runs on until the sine puts the bee within 5 of 100, then holds, so it charges
      // at a level height. In heavy rain the pull of 2 a tick beats the sinking of 0.7, so a bee
      // falls to its death in state 0 only.
      if (std::fabs(e.height - 100) > 5) e.phase += 0.03f;
      gen_approach_value(&e.height, 100, 2.0f);
    }
    if (e.state == 1) {
      enemy_turn_to_player(e, 0.005f);
      // Zeroing the timer breaks off the charge in this same tick, through the check at the end.
      if (e.type == ENEMY_ZARDEK && enemy_distance_to_player(e) < 800) e.state_timer = 0;
    } else if (e.state == 2 || e.state == 3) {
      enemy_turn_to_player(e, 0.03f);
    }
    if (e.state == 4)
      gen_approach_value(&e.speed, -5.0f, 0.1f);
    else if (e.state == 1)
      gen_approach_value(&e.speed, 5.0f, 0.1f);
    else
      gen_approach_value(&e.speed, e.type == ENEMY_BEE ? 3.5f : 5.0f, 0.1f);
    e.state_timer -= 0.01f;
    if (e.state_timer <= 0) e.state = 0;
  }
  (void)w;
  return true;
}

// A nonzero state is the number of hops left, 2 to 4 at the start. A hop takes 63 ticks, since
// 3.14 is covered in steps of 0.05, and at speed 6 carries about 378 units.
void jumper(Enemy& e, gen_obj_object& o) {
  if (e.state == 0) {
    e.pitch = terrain_slope_angle(state().map, e.x, e.z, e.heading, 40.0f);
    e.roll = terrain_slope_angle(state().map, e.x, e.z, e.heading + 1.57f, 40.0f);
    enemy_turn_to_player(e, 0.009f);
    gen_approach_value(&e.wait_timer, 0, 0.01f);
    if (e.wait_timer == 0) {
      app_sound_play_at(22, e.x, e.y, e.z);
      e.speed = 6.0f;
      e.phase = 0;
      e.state = 2 + jx_rand() % 3;
    }
  } else {
    e.turn_offset = 0;
    move_by(e, e.speed);
    e.height = 100 * std::sin(e.phase);
    gen_approach_value(&e.phase, 3.14f, 0.05f);
    // The step is 1 / 62.8, so the animation finishes together with the hop. Change both steps
    // together.
    approach_phase(o, 1.0f, 0.0159236f);
    // The exact comparison relies on gen_approach_value stopping on its target.
    if (e.phase == 3.14f) {
      o.animation_phase = 0;
      e.phase = 0;
      e.state -= 1;
      if (e.state == 0) e.wait_timer = 2.5f + float(jx_rand() % 150) * 0.01f;
    }
  }
  e.y = ground_height(e.x, e.z) + e.height;
  enemy_keep_clear(e, 7.0f);
}

// False when the tick goes straight to the common end.
bool ghost(Enemy& e, gen_obj_object& o) {
  const float d = enemy_distance_to_player(e);
  // Outside 350 to 2000 the ghost vanishes and comes back about 1500 ahead, inside the range
  // again.
  if (d > 2000 || d < 350) {
    enemy_reappear_ahead(e);
    return false;
  }
  o.animation_phase += 0.008f;
  e.height = 160 + 50 * std::sin(e.phase);
  e.phase += 0.01f;
  e.y = ground_height(e.x, e.z) + e.height;
  // The sine swings between plus and minus, so the ghost drifts to one side and back, across its
  // heading.
  e.speed = 2.5f * std::sin(e.phase * 0.5f);
  e.x -= std::sin(e.heading + 1.57f) * e.speed;
  e.z += std::cos(e.heading + 1.57f) * e.speed;
  enemy_keep_clear(e, 5.0f);
  gen_approach_value(&e.summon_timer, 0, 0.01f);
  // With six skeletons, waiting ones included, the timer rests at 0, so a lost one is replaced on
  // the ghost's next tick. Otherwise 7.0 means about 700 ticks between summonings.
  if (e.summon_timer == 0 && enemy_count(ENEMY_SKELETON) < 6) {
    enemy_add(ENEMY_SKELETON, 1.0f);
    e.summon_timer = 7.0f;
  }
  enemy_turn_to_player(e, 0.015f);
  return true;
}

void snake(Enemy& e, gen_obj_object& o) {
  if (enemy_distance_to_player(e) > 2000) {
    enemy_reappear_ahead(e);
    return;
  }
  enemy_keep_clear(e, 2.0f);
  // A nonzero wait_timer selects the resting animation, and 0 the strike.
  if (e.wait_timer != 0) {
    o.animation = 0;
    const float a = enemy_turn_to_player(e, 0.01f);
    gen_approach_value(&e.wait_timer, 0, 0.01f);
    approach_phase(o, 1.0f, 0.005f);
    if (o.animation_phase >= 1.0f) {
      o.animation_phase = 0;
      // The strike may begin only at the end of a resting cycle and with the player within 0.1 of
      // straight ahead. Until then the timer is put back to 0.01, as a 0 would switch animations
      // halfway through.
      if (e.wait_timer == 0 && a > 0.1f) e.wait_timer = 0.01f;
    } else if (e.wait_timer == 0) {
      e.wait_timer = 0.01f;
    }
    return;
  }
  enemy_turn_to_player(e, 0.005f);
  o.animation = 1;
  approach_phase(o, 1.0f, 0.005f);
  // The phase climbs from 0 by 0.005, so of 0.445, 0.45 and 0.455 just one falls within 0.001 and
  // a strike spits once. A different step or starting phase could miss the window.
  if (std::fabs(o.animation_phase - 0.45f) < 0.001f) {
    float h[3], yaw, pitch;
    mouth_of(o, 240.0f, -0.5f, 1.9f, h);
    aim_from(h[0], h[1], h[2], 1.1f, &yaw, &pitch);
    bullet_create(265, h[0], h[1], h[2], 9.0f, yaw, pitch, 8 * cell_size(), 1.0f);
    app_sound_play_at(25, e.x, e.y, e.z);
  }
  if (o.animation_phase >= 1.0f) {
    o.animation_phase = 0;
    e.wait_timer = enemy_distance_to_player(e) < 700 ? 1.0f : 2.5f + float(jx_rand() % 300) * 0.01f;
  }
}

// False when the enemy was destroyed.
bool skeleton(int32_t number, Enemy& e, gen_obj_object& o) {
  e.height = 0;
  e.turn_offset = 0;
  e.y = ground_height(e.x, e.z);
  // State 3 plays its animation on the spot, so walking and pushing are skipped.
  if (e.state != 3) {
    o.animation_phase += e.speed * 0.0066667f;
    if (o.animation_phase >= 1.0f) o.animation_phase -= 1.0f;
    move_by(e, e.speed);
    enemy_keep_clear(e, 5.0f);
  }
  switch (e.state) {
    case 0:
      o.animation_phase += 0.01f;
      o.animation = 0;
      gen_approach_value(&e.speed, 0, 0.1f);
      e.phase += 0.03f;
      enemy_turn_to_player(e, 0.025f);
      gen_approach_value(&e.wait_timer, 0, 0.01f);
      // The pause ends on the timer, or early when the player comes within 230.
      if (e.wait_timer == 0 || enemy_distance_to_player(e) < 230) {
        e.state = 1;
        e.wait_timer = 2.5f + float(jx_rand() % 150) * 0.01f;
        e.state_timer = 4.0f + float(jx_rand() % 300) * 0.01f;
      }
      break;
    case 1:
      o.animation = 1;
      gen_approach_value(&e.speed, 2.2f, 0.1f);
      enemy_turn_to_player(e, 0.01f);
      e.state_timer -= 0.01f;
      // An expired timer does not end the chase while the player is within 380.
      if (e.state_timer <= 0 && enemy_distance_to_player(e) > 380) {
        e.state = 0;
        e.state_timer = 0;
      }
      if (enemy_distance_to_player(e) < 100) {
        e.state = 2;
        o.animation_phase = 0;
        if (!app_sound_is_playing(30)) app_sound_play_at(30, e.x, e.y, e.z);
      }
      break;
    case 2:
      o.animation = 2;
      gen_approach_value(&e.speed, 0, 0.1f);
      enemy_turn_to_player(e, 0.05f);
      o.animation_phase += 0.008f;
      // Tested right after the step, before the wrap at the top of the next tick could hide the
      // end of the blow. The walking speed of 2.2 is gone after 22 ticks, so it no longer adds to
      // the phase by then.
      if (o.animation_phase >= 1.0f) e.state = 1;
      // The last quarter of the blow hurts on every tick, about 31 times 0.05, and the distance is
      // checked anew each time, so stepping away stops it.
      if (enemy_distance_to_player(e) < 100 && o.animation_phase > 0.75f && actor_hooks().damage) actor_hooks().damage(0.05f);
      break;
    case 3:
      o.animation = 3;
      o.animation_phase += 0.01f;
      if (o.animation_phase >= 1.0f) {
        // The table and the object both get the final state first, because enemy_destroy reads its
        // data from them.
        g_enemies[number] = e;
        gen_obj_set(SRC, __LINE__, e.object, &o);
        enemy_destroy(number, 3, 1.5f);
        return false;
      }
      break;
    default:
      break;
  }
  return true;
}

// Drawing and aiming stop in either case; the victory action and its animation need a save point.
void mission_complete_default(bool save_point) {
  Player& p = state().player;
  p.drawing = 0;
  p.aiming = 0;
  if (!save_point) return;
  p.action = ACTION_VICTORY;
  animation_start(&player_animations()[ACTION_VICTORY]);
}

// Filled by position, so the order must match the fields of ActorHooks.
constexpr ActorHooks kDefaultHooks = {
    player_damage,
    add_score,
    [](int32_t points) { state().player.score += points; },
    co_add,
    co_count,
    timed_message,
    mission_complete_default,
    player_is_busy,
    graveyard_texture,
};
ActorHooks g_hooks = kDefaultHooks;

}  // namespace

ActorHooks& actor_hooks() { return g_hooks; }
// Undoes replaced hooks, which otherwise stay in force because the set is global.
void actor_hooks_reset() { g_hooks = kDefaultHooks; }

const EnemyKind& enemy_kind(int32_t type) { return KINDS[(type >= 1 && type <= 8) ? type : 0]; }

Enemy* enemies() { return g_enemies; }

// Clears the slots without destroying the 3D objects they refer to.
void enemies_reset() {
  for (Enemy& e : g_enemies) e = cleared();
}

// The table is static, so there is nothing to release.
void enemies_free() {}

void enemy_create(int32_t type, float x, float y, float z, float delay, uint8_t placed_ahead) {
  if (type < 1) {
    gen_fatal_error("enemy_create: wront enemy type!");
    return;
  }
  // Too high a type is ignored silently, while one below 1 is reported as an error.
  if (type > 8) return;
  // A bee could not stay up in heavy rain, so any rain turns it into a VORN.
  if (type == ENEMY_BEE && state().player.raining) type = ENEMY_VORN;
  // Takes the first free slot. With a full table the loop runs out and the request is dropped
  // without an error.
  for (Enemy& e : g_enemies) {
    if (e.in_use) continue;
    e = cleared();
    e.in_use = 1;
    e.type = type;
    e.attack_timer = 5.0f;
    e.height = 120.0f;
    e.x = x, e.y = y, e.z = z;
    e.delay = delay;
    e.placed_ahead = placed_ahead;
    return;
  }
}

// The zero position is a placeholder: the flag 1 has the place chosen when the enemy appears.
void enemy_add(int32_t type, float delay) { enemy_create(type, 0, 0, 0, delay, 1); }

void enemy_spawn_random(int32_t type, float delay) {
  const float cell = cell_size();
  const int32_t c = int32_t(cell);
  // A size below 1 would make the divisions and the remainders below divide by zero or less.
  if (c < 1) return;
  const Player& w = state().player;
  const int32_t cx = int32_t(w.x / cell), cz = int32_t(w.z / cell);
  // A cell of 4 or more always has far enough points; a smaller one may have none.
  for (int tries = 0; tries < 100000; tries++) {
    const float x = float(cx) * cell + float(jx_rand() % c);
    const float z = float(cz) * cell + float(jx_rand() % c);
    // Points in the player's own cell are drawn until one is far enough away: with a cell of 100,
    // more than about 47.6.
    if (std::hypot(x - w.x, z - w.z) > cell * 0.476190476f) {
      enemy_create(type, x, 0, z, delay, 0);
      return;
    }
  }
}

int32_t enemy_count(int32_t type, float* nearest) {
  int32_t n = 0;
  if (nearest) *nearest = -1.0f;
  for (const Enemy& e : g_enemies) {
    if (!e.in_use || (type != -1 && e.type != type)) continue;
    n++;
    if (!nearest) continue;
    // A waiting enemy counts, but at a huge distance, so one already shown wins. With no match
    // nearest stays -1.
    const float d = e.delay > 0 ? 9999999.0f : enemy_distance_to_player(e);
    if (*nearest < 0 || d < *nearest) *nearest = d;
  }
  return n;
}

void enemy_destroy(int32_t number, int32_t count, float size) {
  if (number < 0 || number >= ENEMY_SLOTS) {
    gen_fatal_error("enemy_destroy: number out of range -> %i", number);
    return;
  }
  Enemy& e = g_enemies[number];
  if (!e.in_use) {
    gen_fatal_error("enemy_destroy: enemy not in use -> %i", number);
    return;
  }
  gen_obj_object o{};
  // The score is held in the object, so it must be read before the object is destroyed. A waiting
  // enemy has no object and gives none.
  if (e.object >= 0 && e.delay < 0 && gen_obj_get(SRC, __LINE__, e.object, &o) && o.skill[1] > 0) {
    if (e.type < 1 || e.type > 8) {
      gen_fatal_error("enemy_destroy: wrong enemy type");
      return;
    }
    if (actor_hooks().add_score) actor_hooks().add_score(KINDS[e.type].phrase, int32_t(o.skill[1]));
  }
  sparks(e);
  // Five waves of count pieces: a count of 3 makes 15.
  for (int j = 0; j < 5; j++)
    for (int k = 0; k < count; k++) {
      jx_rand();
      particle_debris(218, e.x, e.y, e.z, float(j) * 0.05f, size);
    }
  if (e.delay < 0) gen_obj_destroy(SRC, __LINE__, e.object);
  if (e.glow >= 0) gen_obj_destroy(SRC, __LINE__, e.glow);
  // Frees the slot. It comes last because the effects and object numbers above are read through
  // the same reference.
  e = cleared();
}

void enemies_process() {
  // The in-use flag is read as the loop gets there, so an enemy summoned into a later slot starts
  // its delay in this same pass.
  for (int32_t i = 0; i < ENEMY_SLOTS; i++)
    if (g_enemies[i].in_use) enemy_process(i);
}

void enemy_process(int32_t number) {
  if (number < 0 || number >= ENEMY_SLOTS) {
    gen_fatal_error("enemy_process: num_enemy out of range -> %i", number);
    return;
  }
  if (!g_enemies[number].in_use) {
    gen_fatal_error("enemy_process: enemy not in_use -> %i", number);
    return;
  }
  Enemy e = g_enemies[number];
  // A delay of 0 turns negative on the first tick, and 1.0 takes about 100. An enemy does not act
  // on the tick it appears.
  if (e.delay >= 0) {
    e.delay -= 0.01f;
    if (e.delay < 0) {
      // Placed now and not at creation, so it appears ahead of where the player is at this moment.
      if (e.placed_ahead) enemy_place_ahead(e);
      e.object = gen_obj_create(SRC, __LINE__, KINDS[e.type].object_type, e.x, e.y, e.z);
      app_sound_play_at(SND_EXPLOSION_1, e.x, e.y, e.z);
      appearance_burst(e, KINDS[e.type].appearance_height);
      gen_obj_object o{};
      if (e.object >= 0 && gen_obj_get(SRC, __LINE__, e.object, &o)) e.health = o.skill[0];
      // Faces the player, give or take half a radian (-0.5 to 0.49).
      e.heading = heading_to_player(e) + float(jx_rand() % 100 - 50) * 0.01f;
    }
    g_enemies[number] = e;
    return;
  }
  // Saved before the behaviour runs, so that it can tell how far it has turned or moved in this
  // tick.
  e.prev_x = e.x, e.prev_y = e.y, e.prev_z = e.z;
  e.prev_heading = e.heading;
  gen_obj_object o{};
  if (!gen_obj_get(SRC, __LINE__, e.object, &o)) {
    g_enemies[number] = e;
    return;
  }
  bool alive = true;
  switch (e.type) {
    case ENEMY_BEE: case ENEMY_SPIDER: case ENEMY_ZARDEK: case ENEMY_OWL:
      alive = flier(number, e, o);
      break;
    case ENEMY_VORN:
      jumper(e, o);
      break;
    case ENEMY_GHOST:
      ghost(e, o);
      break;
    case ENEMY_SNAKE:
      snake(e, o);
      break;
    case ENEMY_SKELETON:
      alive = skeleton(number, e, o);
      break;
    default:
      gen_fatal_error("enemy_process: wrong enemy type -> %i", e.type);
      break;
  }
  // The slot is already cleared, so nothing may be written back.
  if (!alive) return;
  if (enemy_distance_to_player(e) > 2600) enemy_reappear_ahead(e);
  o.x = double(e.x), o.y = double(e.y), o.z = double(e.z);
  o.angle_x = e.pitch, o.angle_y = e.heading, o.angle_z = e.roll;
  gen_obj_set(SRC, __LINE__, e.object, &o);
  g_enemies[number] = e;
}

// Measured on the ground plane; height does not count.
float enemy_distance_to_player(const Enemy& e) {
  const Player& w = state().player;
  return std::sqrt((e.x - w.x) * (e.x - w.x) + (e.z - w.z) * (e.z - w.z));
}

// Returns the angle left after the step, which callers compare with a limit to see whether the
// enemy is facing the player.
float enemy_turn_to_player(Enemy& e, float step) {
  const float target = heading_to_player(e);
  gen_approach_angle(&e.heading, target, step);
  return gen_angle_difference(e.heading, target);
}

int32_t enemy_find_collision(const Enemy& e) {
  gen_obj_object me{};
  if (!gen_obj_get(SRC, __LINE__, e.object, &me)) return -1;
  const Player& w = state().player;
  gen_obj_object body{}, saved{};
  const bool has_body = gen_obj_get(SRC, __LINE__, w.body_object, &body);
  if (has_body) {
    // The player's body object is moved to the player's position for the test and put back
    // afterwards. The loop leaves by break, not return, so that the restore still runs.
    saved = body;
    body.x = w.x, body.y = w.y, body.z = w.z;
    gen_obj_set(SRC, __LINE__, w.body_object, &body);
  }
  int32_t found = -1;
  for (int32_t n = lnd_collision_find_first(e.object); n >= 0; n = lnd_collision_find_next(e.object)) {
    gen_obj_object other{};
    if (gen_obj_get(SRC, __LINE__, n, &other) && gen_obj_test_collision(&me, &other)) {
      found = n;
      break;
    }
  }
  if (has_body) gen_obj_set(SRC, __LINE__, w.body_object, &saved);
  return found;
}

// Pushes the enemy by step away from the first object it touches and in from the map border. Bit 1
// means an object; each border adds 2, so a corner alone gives 4.
int32_t enemy_keep_clear(Enemy& e, float step) {
  int32_t flags = 0;
  const int32_t hit = enemy_find_collision(e);
  gen_obj_object o{};
  if (hit >= 0 && gen_obj_get(SRC, __LINE__, hit, &o)) {
    const float a = heading_angle(e.x, e.z, float(o.x), float(o.z)) - 1.57075f;
    e.x += std::sin(a) * step;
    e.z -= std::cos(a) * step;
    flags |= 1;
  }
  const lnd_map* m = state().map;
  if (!m) return flags;
  const float cs = cell_size();
  // Keeps a margin of 8 cells at the low edges and 9 at the high ones. The push is one step a
  // call, so an enemy far outside returns gradually.
  if (e.x < 8 * cs) e.x += step, flags += 2;
  if (e.x > float(m->width - 9) * cs) e.x -= step, flags += 2;
  if (e.z < 8 * cs) e.z += step, flags += 2;
  if (e.z > float(m->height - 9) * cs) e.z -= step, flags += 2;
  return flags;
}

void enemy_place_ahead(Enemy& e) {
  const Player& w = state().player;
  // Spreads the place over -0.8 to 0.79 radians around the player's heading.
  const float a = w.heading + float(jx_rand() % 160 - 80) * 0.01f;
  e.x = w.x + std::sin(a) * 1500.0f;
  e.z = w.z - std::cos(a) * 1500.0f;
  // Held inside the map: the height query outside it would close the game.
  const lnd_map* m = state().map;
  if (m) {
    const float cs = cell_size();
    // The far edge itself belongs to a cell past the last one, so the limit is the largest float
    // just below it.
    e.x = std::clamp(e.x, 0.0f, std::nextafter(float(m->width) * cs, 0.0f));
    e.z = std::clamp(e.z, 0.0f, std::nextafter(float(m->height) * cs, 0.0f));
  }
  e.y = ground_height(e.x, e.z);
}

void enemy_reappear_ahead(Enemy& e) {
  // The sparks mark the old place and so come before the move; the sound and burst below mark the
  // new one.
  sparks(e);
  enemy_place_ahead(e);
  // A step of 3.0 is almost half a turn, so the enemy faces the player practically at once.
  enemy_turn_to_player(e, 3.0f);
  app_sound_play_at(SND_EXPLOSION_1, e.x, e.y, e.z);
  appearance_burst(e, 30.0f);
}

uint32_t enemies_hash(uint32_t hash) {
  for (const Enemy& e : g_enemies) {
    // Fields are packed one by one to keep padding bytes, whose values are not fixed, out of the
    // hash. They take 98 of the 160 bytes; put does not check, so added fields must fit. Free
    // slots are hashed too.
    unsigned char b[160] = {};
    size_t o = 0;
    auto put = [&](const void* v, size_t n) {
      std::memcpy(b + o, v, n);
      o += n;
    };
    put(&e.in_use, 1);
    put(&e.type, 4);
    put(&e.object, 4);
    put(&e.glow, 4);
    const float f[] = {e.x, e.y, e.z, e.prev_x, e.prev_y, e.prev_z, e.pitch, e.heading, e.roll, e.prev_heading,
                       e.phase, e.state_timer, e.height, e.speed, e.wait_timer, e.summon_timer, e.turn_offset,
                       e.health, e.delay, e.attack_timer};
    put(f, sizeof f);
    put(&e.state, 4);
    put(&e.placed_ahead, 1);
    hash = jxframe::hash_bytes(hash, b, o);
  }
  return hash;
}

}  // namespace vk
