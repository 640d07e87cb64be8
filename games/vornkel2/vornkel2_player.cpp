// PLAYER: the third-person character, its collisions with the objects, its
// ground, animation, dying and victory, and the chase camera.
#include <cmath>

#include "engine3d/gen_info.h"
#include "engine3d/gen_keyb.h"
#include "engine3d/gen_math.h"
#include "engine3d/gen_obj.h"
#include "engine3d/gen_tex.h"
#include "engine3d/lnd_info.h"
#include "games/vornkel2/vornkel2_rules_local.h"

namespace vornkel2 {

namespace {

const char* const kFile = "PLAYER.c";
const float kPi = 3.14159265f;
// player_reset writes this into skill[0] of the player's object. objects_pass skips an object that
// carries it, so the player never collides with himself and the value never reaches the shape
// switch, where it would be fatal.
const float kPlayerTag = -9876.0f;
// Objects taken out of play are parked here instead of being destroyed. They keep their numbers,
// but the collision tests no longer reach them.
const float kAway = -100000.0f;

Player g_player{};

float height_at(float x, float z) { return lnd_get_height(kFile, __LINE__, &level_map(), x, z); }

// Types 210 to 219 lie between the two ranges and do no damage on contact.
bool hurts(int32_t type) { return (type >= 200 && type <= 209) || (type >= 220 && type <= 289); }

// Pushes the player `distance` away from (cx, cz).
void push_from(Player& p, double cx, double cz, float distance) {
  const double dx = p.x - cx, dz = p.z - cz;
  const double d = std::sqrt(dx * dx + dz * dz);
  // On the exact centre there is no direction to push in, and the division below would be by zero.
  // Otherwise the offset is scaled to unit length: an offset of (3, 4) with distance 1.5 moves the
  // player by 0.9 and 1.2.
  if (d <= 0.0) return;
  p.x += dx / d * distance;
  p.z += dz / d * distance;
}

void move_away(gen_obj_object& o) { o.x = o.y = o.z = kAway; }

// Works on the caller's copy of the object. The move away takes effect when objects_pass writes
// that copy back.
void pickup(Player& p, gen_obj_object& o) {
  const float ring_y = float(o.y) + o.skill[4] * 0.5f;
  if (o.type == 297 || o.type == 298) {
    // With three lives the object stays where it is, so the player can come back for it after
    // losing one.
    if (p.lives >= 3) return;
    landshell::particles_ring(particles(), 16, float(o.x), ring_y, float(o.z), 5.0f, -0.02f, 0.6f, 0.0f);
    p.lives = o.type == 297 ? p.lives + 1 : 3;
    p.life_timer = 250;
    move_away(o);
    sound(SND_LIFE_FOUND);
    return;
  }
  // cylinder passes only types 297 to 299, so what gets here is 299, a key.
  landshell::particles_ring(particles(), 17, float(o.x), ring_y, float(o.z), 5.0f, -0.02f, 0.6f, 0.0f);
  move_away(o);
  p.keys_left--;
  p.key_timer = 250;
  if (p.keys_left > 0) {
    sound(SND_KEY_FOUND);
  } else {
    // The last key takes every object of types 70 to 79 out of the way at once.
    hide_objects_of_types(70, 79);
    sound(SND_LAST_KEY);
  }
}

// skill[2] is the radius, skill[4] the height and skill[3] the radius on top that carries the
// player. A top above the player's feet is a side contact, otherwise he is over the object and may
// stand on it.
void cylinder(Player& p, gen_obj_object& o) {
  const double dx = p.x - o.x, dz = p.z - o.z;
  const double d = std::sqrt(dx * dx + dz * dz);
  const float radius = o.skill[2];
  if (!(d < radius && o.y < p.y + p.height)) return;
  const double top = o.y + o.skill[4];
  if (top > p.y) {
    const bool pickup_type = o.type >= 297 && o.type <= 299;
    if (!pickup_type) push_from(p, o.x, o.z, 1.5f);
    const double sx = p.safe_x - o.x, sz = p.safe_z - o.z;
    // If the previous position was inside the radius too, the player did not come in from the side
    // but is rising into the object, so the rise is stopped.
    if (p.vertical_speed > 0.0f && std::sqrt(sx * sx + sz * sz) < radius) p.vertical_speed = 0;
    if (hurts(o.type)) player_damage(1);
    if (pickup_type) pickup(p, o);
  } else if (d < o.skill[3]) {
    // The gap above the top keeps a standing or falling player in this branch. Falling speed is
    // limited to jump_speed, so at 2.5 a player just above top + 3.5 drops to no less than top + 1
    // in one update, still over the top, and then settles at top + 3.5.
    p.ground_height = float(top) + p.jump_speed + 1.0f;
    p.ground_object = int32_t(std::lround(o.skill[7]));
  }
}

// Distance of (x, z) to the segment of length `length` centred on (cx, cz)
// along direction a (a step adds sin a to x and subtracts cos a from z);
// *side gets the sign of the point's side.
double segment_distance(double x, double z, double cx, double cz, float a, float length, double* nx, double* nz) {
  const double ux = std::sin(a), uz = -std::cos(a);
  const double rx = x - cx, rz = z - cz;
  double t = rx * ux + rz * uz;
  const double half = length * 0.5;
  // Limiting t to half the length makes a point beyond an end measure to that end. With a = 0,
  // length 10 and the centre at the origin, the point (3, -9) has t = 9, cut to 5, and a distance
  // of 5 from the end at (0, -5).
  t = t < -half ? -half : t > half ? half : t;
  const double qx = rx - t * ux, qz = rz - t * uz;
  const double d = std::sqrt(qx * qx + qz * qz);
  // The normal toward the point's side.
  const double side = (rx * -uz + rz * ux) >= 0 ? 1.0 : -1.0;
  *nx = -uz * side;
  *nz = ux * side;
  return d;
}

void wall(Player& p, const gen_obj_object& o) {
  const gen_obj_type& t = type_of(o.type);
  double base = o.y;
  // A quad's y is its middle, so its lower edge is half its height further down.
  if (t.category == GEN_OBJ_QUAD) base -= o.scale_y * 0.5;
  const double top = base + o.skill[4];
  if (!(base < p.y + p.height && top > p.y)) return;
  const float a = float(o.angle_y) + t.initial_angle_y - kPi / 2;
  double nx, nz;
  if (segment_distance(p.x, p.z, o.x, o.z, a, o.skill[2], &nx, &nz) >= p.radius) return;
  double snx, snz;
  // If the last position was already too close, going back to it would leave the player caught, so
  // he is moved 2 units out along the normal instead. Otherwise he returns to that position with a
  // small push.
  if (segment_distance(p.safe_x, p.safe_z, o.x, o.z, a, o.skill[2], &snx, &snz) < p.radius) {
    p.x += nx * 2.0;
    p.z += nz * 2.0;
  } else {
    p.x = p.safe_x;
    p.z = p.safe_z;
    push_from(p, o.x, o.z, 0.5f);
  }
}

bool in_box(double x, double z, const gen_obj_object& o, float width, float depth, float angle) {
  gen_polygon poly{};
  gen_rectangle_polygon(&poly, width, depth, angle);
  // The rectangle is built from size and angle alone, so the point is taken relative to the
  // object.
  return gen_point_in_2d_polygon(float(x - o.x), float(z - o.z), &poly) != 0;
}

void box(Player& p, const gen_obj_object& o, int shape) {
  if (!(o.y < p.y + p.height)) return;
  const gen_obj_type& t = type_of(o.type);
  const float angle = float(o.angle_y) + t.initial_angle_y;
  const double top = o.y + o.skill[4];
  if (p.y < top) {
    if (!in_box(p.x, p.z, o, o.skill[2], o.skill[3], angle)) return;
    const bool safe_inside = in_box(p.safe_x, p.safe_z, o, o.skill[2], o.skill[3], angle);
    p.x = p.safe_x;
    p.z = p.safe_z;
    // A last position that is itself inside needs the stronger push to work the player out over a
    // few updates. From outside, a small nudge is enough.
    push_from(p, o.x, o.z, safe_inside ? 2.0f : 0.5f);
    if (in_box(p.x, p.z, o, o.skill[2], o.skill[3], angle) && p.vertical_speed > 0.0f) p.vertical_speed = 0;
    if (hurts(o.type)) player_damage(1);
  } else {
    // The area that carries the player is smaller than the box. For a width of 100, shape 2 leaves
    // 86 and shape 3 only 40, while the depth loses 14 in both.
    const float w = shape == 2 ? o.skill[2] - 14.0f : o.skill[2] * 0.4f;
    if (in_box(p.x, p.z, o, w, o.skill[3] - 14.0f, angle)) {
      p.ground_height = float(top) + 3.0f;
      p.ground_object = int32_t(std::lround(o.skill[7]));
    }
  }
}

// Runs each object through its collision and then enemy_update on one local copy, so changes from
// both are written back together. The player's position may be corrected several times in one
// pass, each object seeing the result of those before it.
void objects_pass(Player& p) {
  for (int32_t n = gen_obj_search_first(); n != -1 && !rules_halted(); n = gen_obj_search_next()) {
    gen_obj_object o;  // read only once gen_obj_get has filled it
    if (!gen_obj_get(kFile, __LINE__, n, &o) || o.skill[0] == kPlayerTag) continue;
    o.animation_phase += 0.001f;
    const float shape_value = o.skill[0];
    // Rounding a NaN or a huge value to int has no dependable result, so such a value becomes -1
    // and ends in the default case like any other unknown shape.
    const int shape = std::isfinite(shape_value) && std::fabs(shape_value) < 1e6f ? int(std::lround(shape_value)) : -1;
    switch (shape) {
      case 0: cylinder(p, o); break;
      case 1: wall(p, o); break;
      case 2:
      case 3: box(p, o, shape); break;
      default: rules_fatal("wrong object shape -> %i", shape); break;
    }
    enemy_update(n, &o);
    // Only live objects go back: the level's end destroys some on the way.
    if (object_live(n)) gen_obj_set(kFile, __LINE__, n, &o);
  }
}

void shadow_place(Player& p) {
  if (p.shadow < 0) return;
  gen_obj_object s{};
  if (!gen_obj_get(kFile, __LINE__, p.shadow, &s)) return;
  const gen_obj_type& t = type_of(5);
  // The shadow shrinks by a hundredth per unit of height above the ground: 30 units up gives 0.7,
  // and from 80 units it stays at 0.2. The scale starts from the type each time, so the shrinking
  // does not add up.
  float f = 1.0f - (float(p.y) - p.ground_height) * 0.01f;
  if (f < 0.2f) f = 0.2f;
  s.x = p.x;
  s.y = p.ground_height - 0.5f;
  s.z = p.z;
  s.scale_x = t.scale_x * f;
  s.scale_y = t.scale_y * f;
  s.scale_z = t.scale_z * f;
  // Only terrain tilts the shadow. On top of an object it lies flat.
  if (p.ground_object == -1) {
    s.angle_x = terrain_slope(float(p.x), float(p.z), 0.0f, 2.0f);
    s.angle_z = terrain_slope(float(p.x), float(p.z), kPi / 2, 2.0f);
  } else {
    s.angle_x = s.angle_z = 0;
  }
  gen_obj_set(kFile, __LINE__, p.shadow, &s);
}

void camera(Player& p) {
  gen_approach_value(&p.camera_height, p.ground_height, 0.7f);
  // Forward is (sin, -cos) of the heading, so this point lies 70 units behind the player.
  const float cx = float(p.x) - std::sin(p.heading) * 70.0f;
  const float cz = float(p.z) + std::cos(p.heading) * 70.0f;
  gen_global_var_set(LNDVAR_CAMERA_X, cx);
  gen_global_var_set(LNDVAR_CAMERA_Z, cz);
  // The height follows two thirds of the player's and one third of the smoothed ground's, which
  // softens jumps. With the ground at 0 and the player at 30 it gives 20 + 29.1667. After a win
  // the stored height is kept.
  if (!p.won) gen_global_var_set(LNDVAR_CAMERA_Y, (p.camera_height - p.y) / 3.0 + p.y + 29.1667);
  gen_global_var_set(LNDVAR_CAMERA_ANGLE_X, 0.35);
  gen_global_var_set(LNDVAR_CAMERA_ANGLE_Y, p.heading);
  gen_global_var_set(LNDVAR_CAMERA_ANGLE_Z, 0.0);
  const double ground = height_at(cx, cz);
  double y = gen_global_var_get(LNDVAR_CAMERA_Y);
  double d = 0;
  if (y < ground + 30.0) {
    d = ground + 30.0 - y;
    y = ground + 30.0;
  }
  y += p.camera_rise;
  // This replaces the pitch set above. When the ground has lifted the camera by d, the view is
  // tilted by the angle that lift makes over 70 units: d = 70 takes about 0.785 from 0.3.
  gen_global_var_set(LNDVAR_CAMERA_ANGLE_X, 0.3 - std::asin(d / std::sqrt(d * d + 70.0 * 70.0)));
  if (y < ground + 10.0) y = ground + 10.0;
  gen_global_var_set(LNDVAR_CAMERA_Y, y);
  if (p.camera_number != 0) rules_fatal("wrong camera number %i", p.camera_number);
}

void fade_var(int32_t n, double step, double floor) {
  const double v = gen_global_var_get(n);
  if (v > floor) gen_global_var_set(n, v - step);
}

}  // namespace

Player& player() { return g_player; }

// Readers of state() see the player through this copy. A change to g_player shows there only after
// the next call, so it belongs after the last change of an update.
void player_view_sync() {
  const Player& p = g_player;
  PlayerView& v = state().player;
  v.lives = p.lives;
  v.keys_left = p.keys_left;
  v.key_timer = p.key_timer;
  v.life_timer = p.life_timer;
  v.dying_timer = p.dying_timer;
  v.dead = p.dead != 0;
  v.restart_due = p.restart_due != 0;
  v.ending = p.ending != 0;
  v.won = p.won != 0;
}

// The result lies from 0 up to but not including 6.28, the full turn used here: -0.5 becomes 5.78.
// The last test catches a tiny negative angle that rounds to exactly 6.28 when the turn is added.
float angle_normalised(float a) {
  if (!std::isfinite(a)) return 0.0f;
  a = std::fmod(a, 6.28f);
  if (a < 0.0f) a += 6.28f;
  return a >= 6.28f ? 0.0f : a;
}

// Gives the same direction as a, but within half a turn of b, so that a gradual approach to b
// takes the short way round. For a = 6.2 and b = 0.1 the result is -0.083.
float angle_near(float a, float b) {
  if (!std::isfinite(a) || !std::isfinite(b)) return b;
  // Taking out whole turns first leaves less than one turn of difference, so the loops below end
  // at once even for a huge angle.
  a = b + std::fmod(a - b, 6.283f);
  while (a - b > kPi) a -= 6.283f;
  while (b - a > kPi) a += 6.283f;
  return a;
}

// Compares the heights d before and d behind the point, 2d apart. The result is positive when the
// ground rises along a: a rise of 4 with d = 2 gives atan(1), about 0.785.
float terrain_slope(float x, float z, float a, float d) {
  const float h1 = height_at(x - std::sin(a) * d, z + std::cos(a) * d);
  const float h2 = height_at(x + std::sin(a) * d, z - std::cos(a) * d);
  const float s = std::atan(std::fabs(h2 - h1) / (2.0f * d));
  return h2 < h1 ? -s : s;
}

void hide_objects_of_types(int32_t first, int32_t last) {
  for_each_object([first, last](int32_t n) {
    gen_obj_object o{};
    if (!gen_obj_get(kFile, __LINE__, n, &o) || o.type < first || o.type > last) return;
    move_away(o);
    gen_obj_set(kFile, __LINE__, n, &o);
  });
}

void player_reset() {
  Player& p = g_player;
  // These values are set outside this function and must outlive the wipe below. A new field that
  // has to survive a restart needs the same saving and restoring.
  const int32_t object = p.object, shadow = p.shadow;
  const double sx = p.start_x, sy = p.start_y, sz = p.start_z, px = p.partner_x, py = p.partner_y, pz = p.partner_z;
  const float sa = p.start_angle;
  p = Player{};
  p.object = object;
  p.shadow = shadow;
  p.start_x = sx;
  p.start_y = sy;
  p.start_z = sz;
  p.start_angle = sa;
  p.partner_x = px;
  p.partner_y = py;
  p.partner_z = pz;
  p.x = sx;
  p.z = sz;
  p.safe_x = sx;
  p.safe_z = sz;
  p.heading = p.walk_direction = p.model_angle = angle_normalised(sa);
  p.turn_rate = 0.015f;
  p.jump_speed = 2.5f;
  p.gravity = 0.065f;
  // A jump key held through the restart does nothing until it is released.
  p.jump_latch = 1;
  p.airborne = 1;
  p.lives = 3;
  p.key_timer = 250;
  p.feet_offset = 1.0f;
  p.idle_threshold = 1.0f;
  p.ground_height = -9999;
  p.ground_object = -1;
  if (p.object < 0 || rules_halted()) {  // a level that did not load (reported): nothing to move
    player_view_sync();
    return;
  }
  // The player starts 120 above the terrain and falls in, which is why airborne is set.
  p.y = height_at(float(sx), float(sz)) + 120.0f;
  p.camera_height = float(p.y);
  gen_obj_object o{};
  if (gen_obj_get(kFile, __LINE__, p.object, &o)) {
    p.height = 60.0f * o.scale_y;
    p.radius = 22.22f * o.scale_y;
    o.type = int16_t(1 + state().preferences.gender);
    o.animation_phase = 0.5f;
    o.animation = 1;
    o.skill[0] = kPlayerTag;
    o.x = p.x;
    o.y = p.y;
    o.z = p.z;
    o.angle_y = p.model_angle;
    gen_obj_set(kFile, __LINE__, p.object, &o);
  }
  sound(SND_LEVEL_START);
  player_view_sync();
}

// One tick, in an order that matters. Keys set heading and walk_direction, the step is applied,
// and objects_pass corrects it and may supply a ground. Map bounds and ground then settle the
// position, which becomes the safe one for the next tick. Animation, dying, shadow, idling and the
// camera use that settled position, and the object and the view are written last.
void player_update() {
  Player& p = g_player;
  // After a fatal error of the rules, until the close arrives.
  if (p.object < 0 || rules_halted()) return;
  State& s = state();
  // Ground is found anew each tick. -9999 means that no object has offered one, and the terrain is
  // then used.
  p.ground_object = -1;
  p.ground_height = -9999;
  if (p.dead) {
    p.death_timer -= 0.01f;
    if (p.death_timer <= 0.0f) p.restart_due = 1;
  }
  gen_obj_object o{};
  if (!gen_obj_get(kFile, __LINE__, p.object, &o)) return;

  // Keys.
  p.moving = 0;
  bool any_key = false;
  if (!p.frozen) {
    const int left = get_key(KEY_LEFT), right = get_key(KEY_RIGHT), up = get_key(KEY_UP), down = get_key(KEY_DOWN);
    any_key = left || right || up || down;
    if (right) {
      p.heading += p.turn_rate;
      p.walk_direction = p.heading + kPi / 2;
      p.backwards = 0;
      p.moving = 1;
    }
    if (left) {
      p.heading -= p.turn_rate;
      p.walk_direction = p.heading - kPi / 2;
      p.backwards = 1;
      p.moving = 1;
    }
    if (up && !down) {
      p.walk_direction = p.heading;
      // Walking forward at the same time, the player moves diagonally and turns at half rate,
      // since half of the turn made above is taken back.
      if (right) {
        p.walk_direction += kPi / 4;
        p.heading -= p.turn_rate / 2;
      }
      if (left) {
        p.walk_direction -= kPi / 4;
        p.heading += p.turn_rate / 2;
      }
      p.moving = 1;
    }
    if (down && !up) {
      if (level_type() == 0) {
        // In this level type walking backwards also swings the heading slowly, toward the side
        // last turned to, which backwards remembers.
        p.heading += p.backwards ? -p.turn_rate / 4 : p.turn_rate / 4;
        p.walk_direction = p.heading + kPi + (p.backwards ? kPi / 8 : -kPi / 8);
      } else {
        p.walk_direction = p.heading + kPi;
      }
      if (right) {
        // The signs are the reverse of those for walking forward, because from straight back the
        // right side lies at a smaller angle: back is pi, back and right is 3/4 pi.
        p.walk_direction -= kPi / 4;
        p.heading -= p.turn_rate / 2;
      }
      if (left) {
        p.walk_direction += kPi / 4;
        p.heading += p.turn_rate / 2;
      }
      p.moving = 1;
    }
    p.heading = angle_normalised(p.heading);
    // Without this a model at 6.2 would turn almost a full circle to reach 0.1.
    p.model_angle = angle_near(p.model_angle, p.walk_direction);
    gen_approach_value(&p.model_angle, p.walk_direction, 0.1f);
  }

  // Jump.
  const int jump = get_key(KEY_JUMP);
  // The latch allows one jump per key press. Only a release clears it.
  if (!jump) {
    p.jump_latch = 0;
  } else if (!p.jump_latch && !p.jumping && !p.frozen) {
    // A jump starts from rest or from a slight rise, below 0.375 at a jump_speed of 2.5. The
    // starting speed is then about 2.08.
    if (p.vertical_speed == 0.0f || (p.vertical_speed > 0.0f && p.vertical_speed < 0.15f * p.jump_speed)) {
      p.jumping = 1;
      sound(SND_JUMP);
      p.vertical_speed = p.jump_speed * 0.8333f;
      p.airborne = 1;
      p.jump_latch = 1;
      o.animation = 1;
      o.animation_phase = 0.00058f;
    } else if (p.vertical_speed > 0.0f) {
      p.jumping = 1;
    }
  }

  // Toggles.
  const Host& h = host();
  auto key = [&h](int scan) { return h.input_key ? h.input_key(scan) != 0 : false; };
  // The cooldown keeps a held key from flipping its setting on every tick. It flips again only
  // after 31.
  if (p.toggle_cooldown <= 0.0f) {
    p.toggle_cooldown = 0;
    if (key(SCAN_S)) {
      s.preferences.sky = !s.preferences.sky;
      p.toggle_cooldown = 30;
    }
    if (key(SCAN_F)) {
      s.preferences.fog = !s.preferences.fog;
      p.toggle_cooldown = 30;
    }
    if (gen_keyb_get(SCAN_SHIFT) && (key(SCAN_RIGHT_CTRL) || key(SCAN_CTRL)) && key(SCAN_I)) {
      s.invisible = !s.invisible;
      p.toggle_cooldown = 30;
    }
  } else {
    p.toggle_cooldown -= 1;
  }
  o.red_factor = s.invisible ? 0.0f : 1.0f;

  // Move.
  const float step_x = std::sin(p.walk_direction) * p.moving * 1.39f;
  const float step_z = -std::cos(p.walk_direction) * p.moving * 1.39f;
  if (!p.won) {
    p.x += step_x;
    p.z += step_z;
    p.y += p.vertical_speed;
  }
  // The pass may change the player object (the level's end): write and read it around.
  gen_obj_set(kFile, __LINE__, p.object, &o);
  objects_pass(p);
  if (rules_halted() || !gen_obj_get(kFile, __LINE__, p.object, &o)) return;

  // Map bounds.
  const lnd_map& map = level_map();
  const double cell = map.cell_size;
  // Each axis is put back on its own, so the player can slide along the border. With cells of 100
  // and a width of 64, x stays between 100 and 6300.
  if (p.x < cell || p.x > (map.width - 1) * cell) p.x = p.safe_x;
  if (p.z < cell || p.z > (map.height - 1) * cell) p.z = p.safe_z;

  // Ground.
  if (p.ground_height == -9999.0f) p.ground_height = height_at(float(p.x), float(p.z)) + p.feet_offset;
  // A rising player is not put on the ground, or uphill terrain could cancel a jump as it starts.
  if (p.ground_height >= p.y && p.vertical_speed <= 0.0f) {
    p.y = p.ground_height;
    // Only a hard landing raises the ring: at a jump_speed of 2.5 the fall must have reached 1.75.
    if (p.vertical_speed <= -0.7f * p.jump_speed)
      landshell::particles_ring(particles(), 15, float(p.x), float(p.y), float(p.z), 5.0f, 0.06f, 1.0f, 0.0f);
    p.vertical_speed = 0;
    p.jumping = 0;
    p.airborne = 0;
    if (p.ground_object == -1) {
      const int32_t lava = gen_tex_seek("LAVA");
      // A level's odd cell size can leave the position far outside any int.
      const auto cell_index = [cell](double v) {
        const double c = std::floor(v / cell);
        return std::isfinite(c) && c >= 0.0 && c < 1e9 ? int32_t(c) : int32_t(-1);
      };
      const int32_t cx = cell_index(p.x), cz = cell_index(p.z);
      // The cell is checked against the map before its texture is looked up, and a negative
      // texture number turns the lava test off.
      if (lava >= 0 && cx >= 0 && cz >= 0 && cx < map.width && cz < map.height &&
          lnd_get_cell_texture(&map, cx, cz) == lava)
        player_damage(1);
      if (p.moving != 0.0f) {
        // Tests eight points on a circle of radius 10. Each one steeper than 0.6 radians, about 34
        // degrees, pushes the player 1.2 away from it. The push applies at once, so later points
        // are taken around the moved position.
        for (int k = 0; k < 8; k++) {
          const float a = float(k) * kPi / 4;
          const float px = float(p.x) + std::sin(a) * 10.0f, pz = float(p.z) - std::cos(a) * 10.0f;
          if (std::fabs(terrain_slope(px, pz, 0.0f, 2.0f)) > 0.6f ||
              std::fabs(terrain_slope(px, pz, kPi / 2, 2.0f)) > 0.6f) {
            p.x -= 1.2f * std::sin(a);
            p.z += 1.2f * std::cos(a);
            enemies_stop_pushes();
          }
        }
      }
    }
  } else {
    // In the air the speed drops by gravity each tick, down to -jump_speed. A jump from about 2.08
    // with 0.065 rises for some 32 ticks.
    gen_approach_value(&p.vertical_speed, -p.jump_speed, p.gravity);
  }
  // Saved only after objects, bounds and ground have had their say, because the next collision
  // returns the player here.
  if (p.x != p.safe_x || p.z != p.safe_z) {
    p.safe_x = p.x;
    p.safe_z = p.z;
  }

  // Animation.
  if (p.airborne) {
    o.animation = 1;
    // The jump runs quickly to 0.85, then creeps on and holds just short of 1, so a long fall does
    // not restart it.
    o.animation_phase += o.animation_phase < 0.85f ? 0.08f : 0.0055f;
    if (o.animation_phase > 0.999f) o.animation_phase = 0.999f;
  } else if (p.moving != 0.0f) {
    o.animation = 0;
    o.animation_phase += 0.02f * 1.39f;
    o.animation_phase -= std::floor(o.animation_phase);
  }

  // Hurt blink.
  if (p.hurt_timer > 0.0f) p.hurt_timer -= 1;
  if (p.hurt_timer > 50.0f)
    o.alpha_factor = int(p.hurt_timer) % 16 > 8 ? 0.3f : 1.0f;
  else
    o.alpha_factor = 1.0f;

  // Dying.
  if (p.dying_timer > 0.0f) {
    if (p.dying_progress < 1.0f) {
      p.dying_progress += 0.012f;
      o.animation = 5;
      o.animation_phase = p.dying_progress < 1.0f ? p.dying_progress : 0.999f;
    } else {
      p.dying_progress += 0.007f;
    }
    p.heading = angle_normalised(p.heading + 0.01f);
    // The fog colour fades through this whole stretch. The terrain darkens first, while the timer
    // is above 275, and the objects after it, down to 200.
    if (p.dying_timer > 200.0f) {
      for (int i = 0; i < 3; i++) fade_var(LNDVAR_FOG_RED + i, 0.007, 0.01);
      for (int i = 0; i < 3; i++) fade_var((p.dying_timer > 275.0f ? LNDVAR_TERRAIN_RED : LNDVAR_OBJECTS_RED) + i, 0.007, 0.0);
    }
    if (p.camera_rise < 90.0f) p.camera_rise += 1;
    if (p.dying_progress > 1.99f) p.dying_progress = 1.99f;
    p.dying_timer -= 1;
    if (p.dying_timer <= 0.0f) {
      p.dying_timer = 0;
      p.dead = 1;
      p.death_timer = 0;
    }
  }

  // Shadow.
  shadow_place(p);

  // Idle.
  const bool still = !any_key && !jump && !p.airborne && p.dying_timer <= 0.0f && !p.dead && !p.won;
  if (still) {
    p.idle_timer += 0.01f;
    // After about 100 idle ticks the view swings round behind the player. The step grows from 0 to
    // 0.01 over some 50 ticks, so the turn starts gently.
    if (p.idle_timer > 1.0f) {
      p.heading = angle_near(p.heading, p.walk_direction);
      gen_approach_value(&p.heading, p.walk_direction, p.follow_step);
      p.heading = angle_normalised(p.heading);
      p.follow_step += 0.0002f;
      if (p.follow_step > 0.01f) p.follow_step = 0.01f;
    }
    if (o.animation == 0 || o.animation == 1 || o.animation_phase > 1.0f) {
      o.animation_phase = 0;
      // The number is drawn before the timer is tested, so every pick uses one. Swapping the two
      // tests would change the sequence that later demo_rand calls get.
      if (rand_mod(demo_rand(), 3) == 1 && p.idle_timer > p.idle_threshold) {
        int a = rand_mod(demo_rand(), 2) + 2;
        // The choice is 2 or 3, and 5 - a swaps them, so the same one is not played twice in a
        // row.
        if (a == p.last_idle_animation) a = 5 - a;
        p.last_idle_animation = a;
        o.animation = int16_t(a);
      } else {
        o.animation = 4;
      }
    }
    o.animation_phase += o.animation == 4 ? 0.006f : 0.003f;
  } else if (any_key || jump) {
    p.idle_timer = 0;
    p.follow_step = 0;
  }

  // Won.
  if (p.won) {
    p.heading = angle_normalised(p.heading + 0.015f);
    o.animation = 4;
    o.animation_phase += 0.003f;
    if (o.animation_phase >= 1.0f) o.animation_phase -= 1.0f;
  }
  // Other level types keep a fixed view. This has to follow every change of the heading and come
  // before the camera reads it.
  if (level_type() != 0) p.heading = 0;

  camera(p);

  // Victory.
  if (p.won) {
    const float before = p.victory_timer;
    p.victory_timer -= 1;
    // The last level holds at 150 (not again once Space has set 1).
    if (!level_info(s.current_level + 1).defined && before >= 150.0f && p.victory_timer < 150.0f) {
      p.victory_timer = 150;
      p.ending = 1;
      if (get_key(KEY_JUMP)) p.victory_timer = 1;
    }
    // Every sixth tick one spark starts on a circle around the midpoint between player and
    // partner. Each is about 30 degrees further on, so twelve complete the circle.
    if (p.victory_timer > 150.0f && int(std::lround(p.victory_timer)) % 6 == 0) {
      p.firework_angle += 0.5233f;
      const float a = p.firework_angle;
      const double mx = (p.x + p.partner_x) * 0.5, mz = (p.z + p.partner_z) * 0.5;
      landshell::Particle q{};
      q.x = float(mx) + 18.0f * std::sin(a);
      q.y = float(p.y) + 10.0f;
      q.z = float(mz) - 18.0f * std::cos(a);
      q.velocity_x = 0.6f * std::sin(a);
      q.velocity_y = 0.05f;
      q.velocity_z = -0.6f * std::cos(a);
      q.fade = -0.02f;
      landshell::particle_add(particles(), 18, q);
    }
  }
  if (p.life_timer > 0.0f) p.life_timer -= 1;
  if (p.key_timer > 0.0f) p.key_timer -= 1;

  // The write before objects_pass still carried the previous tick's position. The settled one
  // reaches the engine only here.
  o.x = p.x;
  o.y = p.y;
  o.z = p.z;
  o.angle_y = p.model_angle;
  gen_obj_set(kFile, __LINE__, p.object, &o);
  player_view_sync();
}

}  // namespace vornkel2
