// ENEMY: every map object with a movement type gets a slot at load and one
// step a tick from the player's object pass: walkers, plants, platforms,
// bouncer, spawner and its falling objects, spinner and the goal.
#include <cmath>
#include <vector>

#include "engine3d/gen_info.h"
#include "engine3d/gen_math.h"
#include "engine3d/gen_mem.h"
#include "engine3d/gen_obj.h"
#include "engine3d/lnd_info.h"
#include "games/vornkel2/vornkel2_rules_local.h"

namespace vornkel2 {

namespace {

const char* const kFile = "ENEMY.c";
const float kHidden = -9999.0f;

// Null until enemies_init() and again after enemies_free(). An object finds its slot through
// skill[7], which holds the slot number once the level is set up.
Enemy* g_table = nullptr;

float height_at(double x, double z) { return lnd_get_height(kFile, __LINE__, &level_map(), float(x), float(z)); }

// Skills are floats that carry whole numbers. NaN, infinity and anything from a million up become
// -1000000, which avoids an undefined conversion and fails the slot range check.
int rounded(float v) { return std::isfinite(v) && std::fabs(v) < 1e6f ? int(std::lround(v)) : -1000000; }

// The direction from (x, z) toward (tx, tz): a step along it adds sin to x
// and subtracts cos from z.
float direction(double x, double z, double tx, double tz) { return float(std::atan2(tx - x, -(tz - z))); }

double flat_distance(double x1, double z1, double x2, double z2) { return std::hypot(x2 - x1, z2 - z1); }

bool is_fighter(int type) { return (type >= 200 && type <= 209) || (type >= 250 && type <= 259); }
bool is_bee(int type) { return type >= 220 && type <= 224; }
bool is_flyer(int type) { return type >= 220 && type <= 229; }

// Keeps the phase in [0, 1): 1.25 becomes 0.25, -0.25 becomes 0.75, and NaN or infinity becomes 0.
void wrap_phase(gen_obj_object* o) {
  if (o->animation_phase >= 1.0f || o->animation_phase < 0.0f || !std::isfinite(o->animation_phase))
    o->animation_phase = std::isfinite(o->animation_phase) ? o->animation_phase - std::floor(o->animation_phase) : 0;
}

void hide_shadow(Enemy& e) {
  if (e.shadow < 0) return;
  gen_obj_object s{};
  if (!gen_obj_get(kFile, __LINE__, e.shadow, &s)) return;
  s.x = s.y = s.z = kHidden;
  gen_obj_set(kFile, __LINE__, e.shadow, &s);
}

// Chains markers (types 190-199) greedily: from the object to the nearest one, from there to the
// nearest not yet used, until none is in reach. The result depends on where the markers stand, not
// on their order in the map.
void build_path(Enemy& e, gen_obj_object& o, const std::vector<int32_t>& objects) {
  e.steps = static_cast<EnemyStep*>(gen_mem_malloc(kFile, __LINE__, ENEMY_STEPS * int32_t(sizeof(EnemyStep)),
                                                   "enemy movement steps"));
  if (!e.steps) return;
  e.step_count = 0;
  double x = o.x, z = o.z;
  int first_type = -1;
  for (;;) {
    int32_t best = -1;
    // A marker must be closer than 150 to the previous point. With markers 100, 200 and 400 along
    // a line from the object, the first two join and the gap of 200 ends the path.
    double best_d = 150.0;
    gen_obj_object best_o{};
    for (int32_t n : objects) {
      gen_obj_object w{};
      if (!gen_obj_get(kFile, __LINE__, n, &w) || w.type < 190 || w.type > 199) continue;
      // The first marker fixes the type for the rest, so paths of different marker types can cross
      // without mixing.
      if (first_type >= 0 && w.type != first_type) continue;
      bool taken = false;
      // Without this the marker just added would be found again at distance 0 and fill the table.
      for (int i = 0; i < e.step_count; i++) taken = taken || e.steps[i].object == n;
      if (taken) continue;
      const double d = flat_distance(x, z, w.x, w.z);
      if (d < best_d) {
        best_d = d;
        best = n;
        best_o = w;
      }
    }
    if (best < 0) break;
    if (e.step_count >= ENEMY_STEPS) {
      // A 21st step is never stored.
      rules_fatal("too many enemy movement steps -> %i", e.step_count);
      break;
    }
    if (first_type < 0) first_type = best_o.type;
    e.steps[e.step_count++] = EnemyStep{best, float(best_o.x), float(best_o.y), float(best_o.z)};
    x = best_o.x;
    z = best_o.z;
  }
  // The object stays where it was, and step_count 0 makes path_follower() leave it alone.
  if (e.step_count == 0) {
    rules_fatal("Cant find the step number %i for object type %i in position x:%f y:%f z:%f", 0, int(o.type), o.x,
                    o.y, o.z);
    return;
  }
  // Movement starts on the first marker. Only the caller's copy of the object changes here;
  // enemies_init() stores it afterwards.
  o.x = e.home_x = e.x = e.steps[0].x;
  o.y = e.home_y = e.y = e.steps[0].y;
  o.z = e.home_z = e.z = e.steps[0].z;
}

Enemy* slot_of(const gen_obj_object* o, int32_t* index) {
  const int s = rounded(o->skill[7]);
  *index = s;
  // A number out of range is fatal, while a slot that is merely not in use returns null quietly
  // and the object skips its step.
  if (s < 0 || s >= ENEMIES) {
    rules_fatal("wrong enemy number -> %i", s);
    return nullptr;
  }
  if (!g_table || !g_table[s].in_use) return nullptr;
  return &g_table[s];
}

// ---- Movement types ----

void walker(Enemy& e, gen_obj_object* o, int movement) {
  // States: -1 picks what to do next, 0 walks to the target, 1 stands and plays an animation.
  // Movement 1 roams a square around home, movement 5 a circle.
  Player& p = player();
  const int type = o->type;
  const bool fighter = is_fighter(type);
  if (p.dying_timer <= 0.0f) {
    bool near;
    // Measured from home, not from the walker, so it gives up the chase when the player leaves its
    // ground. A player 60 away on both axes is inside the square but, at about 85, outside the
    // circle.
    if (movement == 1)
      near = std::fabs(p.x - e.home_x) < 70.0 && std::fabs(p.z - e.home_z) < 70.0;
    else
      near = flat_distance(p.x, p.z, e.home_x, e.home_z) < 75.0;
    // Runs every tick the player is in range and so overrides whatever state the walker was in.
    // The alerted flag limits the sound to once until state -1 clears it.
    if (near) {
      o->animation = 0;
      e.state = 0;
      e.target_x = p.x;
      e.target_z = p.z;
      e.target_angle = direction(e.x, e.z, e.target_x, e.target_z);
      if (!e.alerted) {
        e.alerted = 1;
        if (fighter) sound(SND_FIGHTER_ALERTED);
        if (is_bee(type)) sound(SND_BEE_ALERTED);
      }
    }
  }
  if (e.state == -1) {
    // The random number is drawn before alerted is looked at. Swapping the two would skip draws
    // and shift every later number of a recorded demo.
    if (fighter && (rand_mod(demo_rand(), 4) == 2 || e.alerted)) {
      e.state = 1;
      o->animation_phase = 0;
      if (type >= 250) {
        o->animation = int16_t(rand_mod(demo_rand(), 3) + 1);
      } else if (e.alerted) {
        o->animation = 1;
        sound(SND_FIGHTER_ATTACK);
      } else if (rand_mod(demo_rand(), 3) == 1) {
        o->animation = 1;
      } else {
        o->animation = int16_t(rand_mod(demo_rand(), 5) + 1);
      }
      e.alerted = 0;
    } else {
      e.alerted = 0;
      o->animation = 0;
      e.state = 0;
      e.yaw = angle_normalised(e.yaw);
      o->angle_y = e.yaw;
      // Looks for a target at least 15 away and within a quarter turn of the current heading.
      // After 100 misses the last one drawn is used anyway. Offsets run from -45 to 44 in the
      // square, and the radius from 0 to 44 in the circle.
      for (int tries = 0; tries < 100; tries++) {
        double tx, tz;
        if (movement == 1) {
          tx = e.home_x + rand_mod(demo_rand(), 90) - 45;
          tz = e.home_z + rand_mod(demo_rand(), 90) - 45;
        } else {
          const float a = float(rand_mod(demo_rand(), 628)) * 0.01f;
          const int r = rand_mod(demo_rand(), 45);
          tx = e.home_x + std::sin(a) * r;
          tz = e.home_z - std::cos(a) * r;
        }
        e.target_x = tx;
        e.target_z = tz;
        e.target_angle = direction(e.x, e.z, tx, tz);
        if (flat_distance(e.x, e.z, tx, tz) >= 15.0 &&
            std::fabs(angle_near(e.target_angle, e.yaw) - e.yaw) <= 1.57f)
          break;
      }
    }
  } else if (e.state == 0) {
    // Aimed again each tick: a walker turning toward a fixed bearing would
    // pass beside its target and walk off the map.
    e.target_angle = direction(e.x, e.z, e.target_x, e.target_z);
    gen_approach_angle(&e.yaw, e.target_angle, 0.04f);
    if (e.alerted) gen_approach_value(&e.yaw, e.target_angle, 0.02f);
    // Slower while still 0.1 radians or more off course, which tightens the turn. The step is
    // speed * 0.35: an alerted fighter of type 200-209 heading straight moves 0.7 a tick.
    float speed = std::fabs(angle_near(e.yaw, e.target_angle) - e.target_angle) >= 0.1f ? 0.73f : 1.0f;
    if (e.alerted) speed *= 2.0f;
    if (fighter) {
      o->animation_phase += o->skill[6] * speed;
      if (type >= 250) speed *= 1.5f;
    }
    if (is_flyer(type)) {
      speed *= 1.5f;
      o->animation_phase += o->skill[6] * speed;
    }
    float hover = 1.0f;
    if (is_bee(type)) {
      // Swings between 4 and 24 above the ground. An alerted bee stops bobbing once it is at 5 or
      // lower, so it stays down at the player's level.
      hover = std::sin(e.bob_phase) * 10.0f + 13.0f + 1.0f;
      if (!(e.alerted && hover <= 5.0f)) e.bob_phase += 0.04f;
    }
    e.x += std::sin(e.yaw) * speed * 0.35f;
    e.z -= std::cos(e.yaw) * speed * 0.35f;
    e.y = height_at(e.x, e.z) + hover;
    o->x = e.x;
    o->y = e.y;
    o->z = e.z;
    o->angle_y = e.yaw;
    if (flat_distance(e.x, e.z, e.target_x, e.target_z) < 1.0) e.state = -1;
  } else if (e.state == 1) {
    o->animation_phase += 0.006f;
    if (o->animation_phase >= 1.0f) e.state = -1;
  }
  wrap_phase(o);
}

// The phase gains 0.01 a tick, so a new animation is chosen about every 100 ticks: 6 is the bite,
// 0 to 5 are idle. State -1 forces a choice on the first tick.
void biting_plant(Enemy& e, gen_obj_object* o) {
  Player& p = player();
  e.yaw = e.target_angle = direction(e.x, e.z, p.x, p.z);
  o->angle_y = e.yaw;
  o->animation_phase += 0.01f;
  const bool near = flat_distance(e.x, e.z, p.x, p.z) <= 40.0 && std::fabs(p.y - e.y) <= 17.0;
  // A bite hurts only in the middle of its animation, phase 0.4 to 0.6, and only if the player is
  // still near then. Stepping back in time avoids it.
  if (e.state == 1 && std::fabs(o->animation_phase - 0.5f) <= 0.1f && near) player_damage(1);
  if (o->animation_phase >= 1.0f || e.state == -1) {
    o->animation_phase = 0;
    if (!near || p.dying_timer > 0.0f) {
      o->animation = int16_t(rand_mod(demo_rand(), 6));
      e.state = 0;
    } else {
      sound(SND_BITING_PLANT);
      e.state = 1;
      o->animation = 6;
    }
  }
}

void pushing_plant(Enemy& e, gen_obj_object* o) {
  Player& p = player();
  if (e.state == 1) {
    // The push starts at 10 and fades: 8.5 on the first tick, then 7.2, about 57 units altogether
    // if nothing stops it.
    e.push_speed *= 0.85f;
    // push_angle was saved a quarter turn past the direction to the player. Taking 1.57 off again
    // gives the line straight away from the plant.
    const float a = e.push_angle - 1.57f;
    p.x += std::sin(a) * e.push_speed;
    p.z -= std::cos(a) * e.push_speed;
    e.target_angle += 0.35f;
    if (e.target_angle >= e.spin_end) e.state = 0;
  } else {
    e.target_angle = direction(e.x, e.z, p.x, p.z) + 1.57f;
  }
  e.yaw = e.target_angle;
  o->angle_y = e.yaw;
  o->animation_phase += 0.01f;
  if (o->animation_phase >= 1.0f) {
    o->animation_phase = 0;
    o->animation = rand_mod(demo_rand(), 3) == 1 ? int16_t(rand_mod(demo_rand(), 3) + 1) : int16_t(0);
  }
  if (flat_distance(e.x, e.z, p.x, p.z) < o->skill[2] + 2.0f && std::fabs(p.y - e.y) < 17.0) {
    player_damage(1);
    // Damage is asked for on every tick of contact, but a push already running is not started
    // again. The spin covers 12.56 radians, two turns, at 0.35 a tick: about 36 ticks.
    if (e.state != 1) {
      sound(SND_PUSHING_PLANT);
      e.state = 1;
      e.push_speed = 10;
      e.spin_end = e.target_angle + 12.56f;
      e.push_angle = e.target_angle;
    }
  }
}

void sinking_platform(Enemy& e, gen_obj_object* o, int32_t slot) {
  Player& p = player();
  if (p.ground_object != slot) return;
  // Platform, player and the player's ground height sink by the same amount, so the player stays
  // standing on it. It moves only while stood on.
  o->y -= 0.2;
  p.y -= 0.2;
  p.ground_height -= 0.2f;
  // Once its top is less than 1 above the terrain, the platform is moved far off the map.
  if (height_at(o->x, o->z) + 1.0f > o->y + o->skill[4]) o->x = -100000.0;
  e.y = o->y;
}

void path_follower(Enemy& e, gen_obj_object* o, int32_t slot) {
  if (e.step_count <= 0 || !e.steps) return;  // a path without steps never moves
  Player& p = player();
  // The pose before the move is kept so that a rider can be carried by the difference at the end.
  const double old_x = o->x, old_y = o->y, old_z = o->z;
  const float old_yaw = float(o->angle_y);
  if (e.step_index < 0 || e.step_index >= e.step_count) e.step_index = 0;
  // Aiming takes a tick of its own without movement, so there is a one-tick stop at each marker.
  if (e.state == -1) {
    const EnemyStep& s = e.steps[e.step_index];
    e.target_x = s.x;
    e.target_z = s.z;
    e.target_angle = direction(e.x, e.z, s.x, s.z);
    e.state = 0;
  } else if (e.state == 0) {
    e.x += std::sin(e.target_angle) * 0.7f;
    e.z -= std::cos(e.target_angle) * 0.7f;
    // The reach of 1.05 is one and a half steps of 0.7, so the follower cannot step over its
    // marker. After the last marker the index wraps to the first and the path becomes a loop.
    if (flat_distance(e.x, e.z, e.target_x, e.target_z) < 1.05) {
      e.state = -1;
      e.step_index = (e.step_index + 1) % e.step_count;
    }
  }
  o->x = e.x;
  o->z = e.z;
  // These types walk on the terrain, turning and tilting with it. Others keep the height of the
  // first marker, as only x and z follow the path.
  if (o->type >= 230 && o->type <= 239) {
    gen_approach_angle(&e.yaw, e.target_angle, 0.04f);
    e.y = height_at(e.x, e.z);
    o->y = e.y;
    o->animation_phase += o->skill[6];
    wrap_phase(o);
    o->angle_x = terrain_slope(float(e.x), float(e.z), e.yaw, 10.0f);
    o->angle_z = terrain_slope(float(e.x), float(e.z), e.yaw + 1.57f, 10.0f);
  }
  e.yaw += o->skill[5];
  o->angle_y = e.yaw;
  // A player who is rising from a jump is no longer carried.
  if (p.ground_object == slot && p.vertical_speed <= 0.0f) {
    p.x += o->x - old_x;
    p.y += o->y - old_y;
    p.z += o->z - old_z;
    p.ground_height += float(o->y - old_y);
    // Turns the player's offset around the platform's centre by the same angle: with d = 1.57 an
    // offset of (10, 0) becomes about (0, 10). The model and walking direction turn along.
    const float d = float(o->angle_y) - old_yaw;
    if (d != 0.0f) {
      const double ox = p.x - o->x, oz = p.z - o->z;
      p.x = o->x + ox * std::cos(d) - oz * std::sin(d);
      p.z = o->z + oz * std::cos(d) + ox * std::sin(d);
      p.model_angle += d;
      p.walk_direction += d;
    }
  }
}

void bouncer(Enemy& e, gen_obj_object* o) {
  o->angle_y += o->skill[5];
  e.yaw = float(o->angle_y);
  // The record is packed: its scales are approached as aligned copies.
  float sx = o->scale_x, sy = o->scale_y, sz = o->scale_z;
  // On the ground for 15 ticks: the width grows by 1/15 a tick up to double, while the height is
  // down to half after 4 ticks. In the air the width takes 30 ticks to return and the height 2.
  if (e.timer > 0.0f) {
    e.timer -= 1;
    const float period = e.squash_period;
    gen_approach_value(&sx, 2.0f * e.base_scale_x, e.base_scale_x / period);
    gen_approach_value(&sz, 2.0f * e.base_scale_z, e.base_scale_z / period);
    gen_approach_value(&sy, 0.5f * e.base_scale_y, e.base_scale_y / (0.5f * period));
  } else {
    o->y += e.vertical_speed;
    e.vertical_speed -= 0.03f;
    if (e.squash_period > 0.0f) {
      const float period = e.squash_period;
      gen_approach_value(&sx, e.base_scale_x, e.base_scale_x / period * 0.5f);
      gen_approach_value(&sz, e.base_scale_z, e.base_scale_z / period * 0.5f);
      gen_approach_value(&sy, e.base_scale_y, e.base_scale_y / (period * 0.25f));
    } else {
      sx = e.base_scale_x;
      sy = e.base_scale_y;
      sz = e.base_scale_z;
    }
  }
  o->scale_x = sx;
  o->scale_y = sy;
  o->scale_z = sz;
  const float ground = height_at(o->x, o->z) + 1.0f;
  if (o->y < ground) {
    o->y = ground;
    // The speed of the first landing is kept and used for each later bounce, so the height neither
    // fades nor grows. It is negative, hence the sign change below.
    if (e.bounce_speed == 0.0f) e.bounce_speed = e.vertical_speed;
    e.squash_period = e.timer = 15;
    e.vertical_speed = -e.bounce_speed;
  }
  e.y = o->y;
}

// Creates nothing: it wakes one of the falling slots resting in state -800. If none is free the
// timer stays at or below 0 and the search is repeated next tick.
void spawner(Enemy& e, gen_obj_object* o) {
  Player& p = player();
  o->y = 9999;
  e.timer -= 1;
  if (e.timer > 0.0f || p.dying_timer > 0.0f || std::fabs(o->x - p.x) >= 400.0) return;
  for (int i = 0; i < ENEMIES; i++) {
    Enemy& f = g_table[i];
    if (!f.in_use || f.state != -800) continue;
    double offset;
    // The state records which kind will fall, -713 at offsets 30, 0 or -30, or -711 at 54, 27, 0,
    // -27 or -54. falling() turns it into the object type.
    if (rand_mod(demo_rand(), 4) == 1) {
      offset = 30 - rand_mod(demo_rand(), 3) * 30;
      f.state = -713;
    } else {
      offset = 54 - rand_mod(demo_rand(), 5) * 27;
      f.state = -711;
    }
    f.home_x = o->x + offset;
    f.home_y = height_at(o->x, o->z) + 80.0f;
    f.home_z = o->z;
    // Phase 2 tells falling() to set up the object on its next step. Phase 1 then drops it and
    // phase 0 rolls it along.
    f.fall_phase = 2;
    e.timer = float(rand_mod(demo_rand(), rounded(o->skill[6]))) + o->skill[5];
    return;
  }
}

void falling(Enemy& e, gen_obj_object* o) {
  if (e.state == -800) return;
  Player& p = player();
  if (e.fall_phase == 2) {
    e.fall_phase = 1;
    // Skills 6 and 7 are carried over the type change. Skill 7 is the slot number, and without it
    // slot_of() could not find this enemy next tick.
    const float keep6 = o->skill[6], keep7 = o->skill[7];
    gen_obj_assign_type_to_object(e.state == -713 ? 266 : 265, o);
    o->skill[6] = keep6;
    o->skill[7] = keep7;
    o->x = e.home_x;
    o->y = e.home_y;
    o->z = e.home_z;
  }
  o->rotation_order = 5;
  o->angle_y = 1.57;
  if (e.fall_phase == 1) {
    // From 80 above the ground at 2 a tick, the fall takes roughly 40 ticks on level terrain.
    o->y -= 2;
    if (o->y <= height_at(o->x, o->z) + o->skill[4]) e.fall_phase = 0;
  } else {
    o->y = height_at(o->x, o->z) + o->skill[4] + 0.1f;
    o->angle_z -= o->skill[5];
    o->z += 2;
    // Once 100 past the player in z, the slot goes back to -800, where spawner() can pick it
    // again.
    if (o->z > p.z + 100.0) {
      e.state = -800;
      o->x = o->y = o->z = 9999;
      hide_shadow(e);
    }
  }
  e.x = o->x;
  e.y = o->y;
  e.z = o->z;
}

void goal(Enemy& e, gen_obj_object* o) {
  Player& p = player();
  e.yaw = direction(e.x, e.z, p.x, p.z);
  o->angle_y = e.yaw;
  o->animation_phase += 0.003f;
  if (o->animation_phase >= 1.0f) {
    o->animation_phase = 0;
    if (rand_mod(demo_rand(), 3) == 1) {
      o->animation = 8;
      if (flat_distance(e.x, e.z, p.x, p.z) < 150.0 && !p.won) sound(SND_GOAL_CALLS);
    } else {
      o->animation = 4;
    }
  }
  if (p.won) o->animation = 4;
  // Reaching the goal counts only when no keys are left.
  if (flat_distance(e.x, e.z, p.x, p.z) < o->skill[2] + 14.0f && p.keys_left <= 0 && !p.won) {
    // A player at a different height, say on top of the goal, is put back at the last safe x and z
    // instead of winning.
    if (std::fabs(p.y - o->y) >= 2.0) {
      p.x = p.safe_x;
      p.z = p.safe_z;
    } else {
      level_complete();
      o->animation = 4;
      p.model_angle = e.yaw - 3.14f;
      hide_objects_of_types(70, 79);
    }
  }
}

}  // namespace

Enemy* enemies() { return g_table; }

void enemies_init() {
  g_table = static_cast<Enemy*>(gen_mem_malloc(kFile, __LINE__, ENEMIES * int32_t(sizeof(Enemy)), "enemy table"));
  if (!g_table) {
    rules_fatal("not enough memory for enemies");
    return;
  }
  for (int i = 0; i < ENEMIES; i++) g_table[i] = Enemy{};
  // Made before the object list is gathered, so these thirty are considered for slots like the
  // map's own objects.
  if (level_type() != 0)
    for (int i = 0; i < 30; i++) gen_obj_create(kFile, __LINE__, 265, 99999.0f, 99999.0f, 99999.0f);
  Player& p = player();
  p.keys_left = 0;
  // The objects as they stand now: the shadows made below are not enemies.
  std::vector<int32_t> objects;
  for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next()) objects.push_back(n);
  bool full = false;
  for (int32_t n : objects) {
    gen_obj_object o{};
    if (!gen_obj_get(kFile, __LINE__, n, &o)) continue;
    // Keys are counted here even when they get no slot. Their random angle uses demo_rand(), so
    // the number of keys affects the random sequence of a demo.
    if (o.type == 299) {
      p.keys_left++;
      o.angle_y = float(rand_mod(demo_rand(), 628)) * 0.01f;
      gen_obj_set(kFile, __LINE__, n, &o);
    }
    const int movement = rounded(o.skill[1]);
    // The loop goes on after the table is full so that the remaining keys are still counted.
    if (movement == 0 || o.skill[0] == -9876.0f || full) continue;
    int slot = 0;
    while (slot < ENEMIES && g_table[slot].in_use) slot++;
    if (slot == ENEMIES) {
      rules_fatal("Too many enemies");
      full = true;
      continue;
    }
    Enemy& e = g_table[slot];
    e.in_use = 1;
    e.object = n;
    e.home_x = e.x = o.x;
    e.home_y = e.y = o.y;
    e.home_z = e.z = o.z;
    e.yaw = float(o.angle_y);
    // Falling objects start at rest until a spawner wakes them; the others choose an action on
    // their first tick.
    e.state = movement == 45 ? -800 : -1;
    e.base_scale_x = o.scale_x;
    e.base_scale_y = o.scale_y;
    e.base_scale_z = o.scale_z;
    e.shadow = -1;
    // Until now skill[7] names the shadow's type, with -1 for none. It must be read before the
    // slot number replaces it below.
    const int shadow_type = rounded(o.skill[7]);
    if (shadow_type == 0)
      rules_fatal("shadow not defined for object type %i", int(o.type));
    else if (shadow_type != -1)
      e.shadow = gen_obj_create(kFile, __LINE__, shadow_type, kHidden, kHidden, kHidden);
    o.skill[7] = float(slot);
    e.step_count = -1;
    if (movement == 20) build_path(e, o, objects);
    gen_obj_set(kFile, __LINE__, n, &o);
  }
  // The markers are moved away only after every path is built, because build_path() reads their
  // positions from the objects.
  for (int32_t n : objects) {
    gen_obj_object o{};
    if (!gen_obj_get(kFile, __LINE__, n, &o) || o.type < 190 || o.type > 199) continue;
    o.x = o.y = o.z = -999999.0;
    gen_obj_set(kFile, __LINE__, n, &o);
  }
}

void enemies_free() {
  if (!g_table) return;
  // The step lists go first, as the table holds the only pointers to them.
  for (int i = 0; i < ENEMIES; i++)
    if (g_table[i].steps) gen_mem_free(kFile, __LINE__, g_table[i].steps);
  gen_mem_free(kFile, __LINE__, g_table);
  g_table = nullptr;
}

// Ends the shove but not the spin: a pushing plant keeps turning to its spin_end.
void enemies_stop_pushes() {
  for (int i = 0; g_table && i < ENEMIES; i++) g_table[i].push_speed = 0;
}

void enemy_shadow_update(Enemy& e, float height, bool flat) {
  if (e.shadow < 0) return;
  gen_obj_object s{};
  if (!gen_obj_get(kFile, __LINE__, e.shadow, &s)) return;
  const gen_obj_type& t = type_of(s.type);
  s.x = e.x;
  s.z = e.z;
  s.y = height - 0.5f;
  s.angle_y = e.yaw;
  if (flat) {
    s.angle_x = s.angle_z = 0;
  } else {
    s.angle_x = terrain_slope(float(e.x), float(e.z), 0.0f, 2.0f);
    s.angle_z = terrain_slope(float(e.x), float(e.z), 1.57f, 2.0f);
  }
  // The shadow shrinks with height: half size at 50 above it, and never below a fifth, reached at
  // 80. Scaling starts from the type's own size, so it does not build up from tick to tick.
  float f = 1.0f - float(e.y - s.y) * 0.01f;
  if (f < 0.2f) f = 0.2f;
  s.scale_x = t.scale_x * f;
  s.scale_y = t.scale_y * f;
  s.scale_z = t.scale_z * f;
  gen_obj_set(kFile, __LINE__, e.shadow, &s);
}

void enemy_update(int32_t object, gen_obj_object* o) {
  (void)object;
  const int movement = rounded(o->skill[1]);
  if (movement == 0) return;
  int32_t slot;
  Enemy* ep = slot_of(o, &slot);
  if (!ep) return;
  Enemy& e = *ep;
  // The object is the authority on position: the slot is refreshed from it each tick, so a handler
  // that wants a move to last must write it to the object too.
  e.x = o->x;
  e.y = o->y;
  e.z = o->z;
  e.yaw = float(o->angle_y);
  switch (movement) {
    case 1:
    case 5: walker(e, o, movement); break;
    case 10: biting_plant(e, o); break;
    case 11: pushing_plant(e, o); break;
    // Returns before the shadow step, so a sinking platform's shadow is never updated here.
    case 13: sinking_platform(e, o, slot); return;
    case 20: path_follower(e, o, slot); break;
    case 30: bouncer(e, o); break;
    case 40: spawner(e, o); break;
    case 45: falling(e, o); break;
    case 95: o->angle_y += o->skill[6]; e.yaw = float(o->angle_y); break;
    case 99: goal(e, o); break;
    default:
      rules_fatal("wrong object movement type -> %i", movement);
      return;
  }
  // The shadow.
  switch (movement) {
    case 45:
      if (e.state == -800)
        hide_shadow(e);
      else
        enemy_shadow_update(e, height_at(e.x, e.z), false);
      break;
    case 95:
      // An object at or left of x = 0 counts as taken off the map and loses its shadow.
      if (o->x <= 0.0)
        hide_shadow(e);
      else
        enemy_shadow_update(e, height_at(e.x, e.z) + 1.0f, false);
      break;
    case 10:
    case 11: {
      const float h = height_at(e.x, e.z) + 1.0f;
      // A plant this far from the terrain height is standing on something else, so its shadow lies
      // flat at its own feet instead of following the slope.
      if (std::fabs(h - e.y) > (movement == 10 ? 15.0 : 5.0))
        enemy_shadow_update(e, float(e.y), true);
      else
        enemy_shadow_update(e, h, false);
      break;
    }
    default: enemy_shadow_update(e, height_at(e.x, e.z) + 1.0f, false); break;
  }
}

}  // namespace vornkel2
