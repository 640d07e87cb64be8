/*
 * Creates and steps the level's particles: smoke, sparks, explosions, debris, ground marks,
 * bullets and the player's shots. A creator fills a blank record, picks its callbacks and passes
 * it to particle_add, which stores it in the one pool that particles_update steps. Callbacks end a
 * particle by raising its fade, and may create further particles as they run. A particle owns the
 * dynamic light whose number it holds, so each way out has to release that light once. The random
 * draws come from one shared sequence, which makes their number and order part of the result.
 */
#include "games/vk/vk_particle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine3d/gen_info.h"
#include "engine3d/gen_obj.h"
#include "engine3d/lnd_info.h"
#include "games/vk/lnd_coll.h"
#include "games/vk/lnd_dlight.h"
#include "games/common/jx_frame.h"
#include "games/vk/vk.h"
#include "games/vk/vk_actors.h"
#include "games/vk/vk_enemy.h"
#include "games/vk/vk_map.h"
#include "games/vk/vk_sounds.h"
#include "platform/base/jx_base.h"

namespace vk {

using landshell::Particle;

namespace {
landshell::ParticlePool g_pool = [] {
  landshell::ParticlePool p;
  p.source = "particle";
  p.record_angles = true;
  return p;
}();

// Gives 0 to 6.27 in steps of 0.01, just short of a full turn, for one random draw.
float draw_angle() { return float(jx_rand() % 628) * 0.01f; }

// Only marks the particle: its slot and object stay in place, so a callback can go on reading and
// changing p afterwards.
void vanish(Particle& p) { p.fade = 99999.0f; }

// Type 240 gets no light and no callback from particle_explosion, and the last argument keeps it
// from throwing debris.
void explosion_240(float x, float y, float z, float scale) {
  particle_explosion(240, x, y + 30.0f, z, 0, 0, 0.5f, 0, 0.033f, scale, false);
}
}  // namespace

landshell::ParticlePool& particles() { return g_pool; }

void particles_init() { landshell::particles_init(g_pool, PARTICLE_SLOTS); }

void particles_update() { landshell::particles_update(g_pool); }

Particle particle_record() {
  Particle p{};
  // Zero would pass the "light >= 0" tests and make the particle claim a light that is not its
  // own.
  p.light = -1;
  return p;
}

// The creators here ignore the result, as a refused record has nothing left to release. The
// caller's own copy still holds the old light number and must not be used for it.
bool particle_add(int32_t type, const Particle& record) {
  if (landshell::particle_add(g_pool, type, record)) return true;
  // Dropped: a light made for it would stay stamped for the rest of the level.
  if (record.light >= 0) lnd_dynamic_light_destroy(state().map, record.light);
  return false;
}

void particles_ring(int32_t type, float x, float y, float z, float radius, float fade, float speed, float delay) {
  landshell::particles_ring(g_pool, type, x, y, z, radius, fade, speed, delay);
}

bool on_map(float x, float z) {
  const lnd_map* m = state().map;
  if (!m) return false;
  const float cs = float(gen_global_var_get(2));
  // The far edges are outside: 64 cells of 100 units accept x from 0 to just below 6400.
  return !(x < 0 || z < 0 || x >= float(m->width) * cs || z >= float(m->height) * cs);
}

float ground_height(float x, float z) {
  const lnd_map* m = state().map;
  if (!m || !m->allocated) return 0.0f;
  const float cs = float(gen_global_var_get(2));
  // The largest float below the map's edge, so that a clamped point still falls in the last cell
  // and not one past it.
  const float top_x = std::nextafter(float(m->width) * cs, 0.0f);
  const float top_z = std::nextafter(float(m->height) * cs, 0.0f);
  // Written as a negation so that a NaN also becomes 0. Points off the map get the height at its
  // nearest edge.
  if (!(x >= 0)) x = 0;
  if (!(z >= 0)) z = 0;
  x = std::min(x, top_x);
  z = std::min(z, top_z);
  return lnd_get_height("particle", __LINE__, m, x, z);
}

// ---- Callbacks ----

void particle_vanish_near_player(Particle& p) {
  const Player& w = state().player;
  if (w.camera_number != 0) return;
  // Each axis is tested alone, so the cleared space is a cube of 110 units around the player, and
  // only for camera 0.
  if (std::fabs(p.x - w.x) < 55 && std::fabs(p.y - w.y) < 55 && std::fabs(p.z - w.z) < 55) vanish(p);
}

void particle_smoke_emitter(Particle& p) {
  const float before = p.counter;
  p.counter -= 1.0f;
  // The test uses the count from before the decrement, so a period of 5 gives a puff every sixth
  // tick, the first at once when the counter starts at 0.
  if (before <= 0) {
    p.counter = p.period;
    particle_puff(223, p.x, p.y, p.z, 0.02f, 0.01f, 0.2f, 0, 0.03f);
  }
}

void particle_light_fade(Particle& p) {
  // A delay not yet below zero means the particle has not begun; its light keeps full strength
  // until then.
  if (!(p.delay < 0) || p.light < 0) return;
  gen_light l{};
  lnd_dynamic_light_get(state().map, p.light, &l);
  if (l.intensity > 0) l.intensity -= 0.02f;
  lnd_dynamic_light_move(state().map, p.light, &l);
  if (l.intensity <= 0) {
    lnd_dynamic_light_destroy(state().map, p.light);
    // Forgetting the number keeps particle_light_end from destroying the same light again. From
    // 1.4 the fade takes about 70 ticks, and a particle that dies sooner leaves the light to its
    // end callback.
    p.light = -1;
  }
}

// May be called twice for one particle: the second call finds -1 and does nothing.
// player_shot_update relies on this when it releases the light ahead of the end callback.
void particle_light_end(Particle& p) {
  if (p.light < 0) return;
  lnd_dynamic_light_destroy(state().map, p.light);
  p.light = -1;
}

void particle_explosion_step(Particle& p) {
  particle_light_fade(p);
  if (!(p.delay < 0)) return;
  const float before = p.counter;
  p.counter += 1.0f;
  // Calls that find 0 to 4 only count, so the picture changes on every sixth one. From 280 to 291
  // that is 11 changes, 66 ticks, and six ticks later the fade is raised.
  if (before < 5.0f) return;
  p.counter = 0;
  gen_obj_object o{};
  if (!gen_obj_get("particle", __LINE__, p.object, &o)) return;
  if (o.type >= 291) {
    p.fade = 100.0f;
  } else {
    gen_obj_assign_type_to_object(o.type + 1, &o);
    o.scale_x *= p.scale;
    o.scale_y *= p.scale;
    o.scale_z *= p.scale;
  }
  o.alpha_factor = 0.7f;
  gen_obj_set("particle", __LINE__, p.object, &o);
}

void particle_debris_landing(Particle& p) {
  // Has to come before the height test, since ground_height answers for points off the map too and
  // a mark would be laid out there.
  if (!on_map(p.x, p.z)) {
    vanish(p);
    return;
  }
  if (p.y < ground_height(p.x, p.z)) {
    vanish(p);
    gen_obj_object o{};
    gen_obj_get("particle", __LINE__, p.object, &o);
    // The result is dropped, but the draw moves the shared sequence on; without it all later draws
    // would change.
    jx_rand();
    const int32_t r = jx_rand() % 2;
    // Type 212 leaves splash 213 and mark 214 or 215, other debris 219 and 220 or 221. If the
    // object cannot be read its type stays 0 and takes the second branch.
    if (o.type == 212) {
      particle_splash(213, p.x, p.y, p.z, 0);
      particle_ground_decal(214 + r, p.x, p.z);
    } else {
      particle_splash(219, p.x, p.y, p.z, 0);
      particle_ground_decal(220 + r, p.x, p.z);
    }
  }
}

// ---- Creators ----

void particle_puff(int32_t type, float x, float y, float z, float delay, float spin, float growth, float rise,
                   float fade) {
  Particle p = particle_record();
  p.x = x, p.y = y, p.z = z;
  p.delay = delay, p.spin = spin, p.growth = growth, p.fade = fade;
  p.velocity_y = rise;
  p.update = particle_vanish_near_player;
  particle_add(type, p);
}

void particle_spark(int32_t type, float x, float y, float z, float delay, float spin, float growth, float rise,
                    float fade) {
  Particle p = particle_record();
  p.x = x, p.y = y, p.z = z;
  p.delay = delay, p.growth = growth;
  p.spin = spin * 0.1f;
  const float a = draw_angle();
  // Sideways speed is 2 or 3. The upward speed is 6 to 8 times rise, so a rise of 0.3 gives 1.8 to
  // 2.4.
  const float b = float(jx_rand() % 2 + 2);
  const float up = float(jx_rand() % 3 + 6) * rise;
  p.velocity_x = std::sin(a) * b;
  p.velocity_y = up;
  p.velocity_z = std::cos(a) * b;
  p.fade = fade * 0.3333333f;
  p.gravity = 0.025f;
  // Sparks of this type trail smoke. Their counter starts at 0, so the first puff comes on the
  // first update.
  if (type == 222) {
    p.update = particle_smoke_emitter;
    p.period = 5.0f;
  } else {
    p.update = particle_vanish_near_player;
  }
  particle_add(type, p);
}

void particle_explosion(int32_t type, float x, float y, float z, float delay, float spin, float growth, float rise,
                        float fade, float scale, bool debris) {
  Particle p = particle_record();
  p.x = x, p.y = y, p.z = z;
  p.delay = delay, p.spin = spin, p.growth = growth, p.fade = fade;
  p.velocity_y = rise * scale;
  p.scale = scale;
  if (type == 280) p.update = particle_explosion_step;
  if (type == 230) p.update = particle_light_fade;
  if (type == 230 || type == 280) {
    gen_light l{};
    l.x = x, l.y = y, l.z = z;
    // A scale of 0.5 would give 400 and is lifted to 600; 3.4 gives 2720; 5 would give 4000 and is
    // held at 3000.
    l.radius = std::clamp(800.0f * scale, 600.0f, 3000.0f);
    l.intensity = 1.4f;
    l.red = 2.0f, l.green = 1.0f, l.blue = -1.0f;
    p.light = lnd_dynamic_light_create(state().map, &l);
    // Needed for a particle that dies before particle_light_fade has brought its light down to
    // nothing.
    p.end = particle_light_end;
  }
  particle_add(type, p);
  if (!debris) return;
  if (type == 230) {
    // Six smaller blasts in three rows, 0, 20 and 40 units up times scale, starting at delays of
    // 0, 0.25 and 0.5. They pass debris as false, so the recursion ends after one level.
    for (int row = 0; row < 3; row++) {
      for (int k = 0; k < 2; k++) {
        const float dz = float(jx_rand() % 80) - 40;
        jx_rand();
        const float dx = float(jx_rand() % 80) - 40;
        const int32_t t = 235 + jx_rand() % 5;
        particle_explosion(t, x + dx, y + float(row) * 20 * scale, z + dz, float(row) * 0.25f, 0, 1.5f * scale, 0,
                           0.03f, scale, false);
      }
    }
  }
  for (int i = 0; i < 3; i++) particle_spark(222, x, y, z, 0, 0, 0, 0.3f, -0.017f);
  for (int i = 0; i < 4; i++) particle_spark(224, x, y, z, 0, 0, 0, 0.3f, -0.017f);
  if (type == 230) particle_puff(225, x, y - 30 * scale, z, 0.00015f, 0, 0.12f, 0, 0.05f);
}

void particle_splash(int32_t type, float x, float y, float z, float delay) {
  Particle p = particle_record();
  p.x = x, p.y = y, p.z = z;
  p.delay = delay;
  p.growth = 1.5f;
  p.velocity_y = 2.5f;
  p.fade = 0.02f;
  p.gravity = 0.1f;
  particle_add(type, p);
}

void particle_ground_decal(int32_t type, float x, float z) {
  Particle p = particle_record();
  p.x = x, p.z = z;
  // Raised a little so that the mark does not lie in the same plane as the ground.
  p.y = ground_height(x, z) + 3.0f;
  p.heading = draw_angle();
  // The slope is measured along the heading for pitch and a quarter turn from it for roll, so the
  // flat mark follows the ground in both directions. The heading must therefore be drawn first.
  p.pitch = terrain_slope_angle(state().map, x, z, p.heading, 20.0f);
  p.roll = terrain_slope_angle(state().map, x, z, p.heading + 1.57f, 20.0f);
  p.fade = 0.004f;
  particle_add(type, p);
}

void particle_debris(int32_t type, float x, float y, float z, float delay, float speed) {
  Particle p = particle_record();
  p.x = x, p.y = y, p.z = z;
  p.delay = delay;
  p.spin = 0.02f;
  p.heading = draw_angle();
  const float a = draw_angle();
  // The sideways speed is 0.2 to 1.69 times speed. Its direction has a draw of its own, apart from
  // the heading the piece is shown with.
  const float s = (float(jx_rand() % 150) * 0.01f + 0.2f) * speed;
  p.velocity_x = std::sin(a) * s;
  p.velocity_y = 4.5f;
  p.velocity_z = -std::cos(a) * s;
  p.gravity = 0.2f;
  p.fade = -0.01f;
  p.update = particle_debris_landing;
  particle_add(type, p);
}

void bullet_create(int32_t type, float x, float y, float z, float speed, float h, float pitch, float range,
                   float counter) {
  if (state().player.level_finished) return;
  Particle p = particle_record();
  p.x = x, p.y = y, p.z = z;
  p.speed = speed;
  p.heading = h, p.pitch = pitch;
  // Heading 0 with pitch 0 flies straight along negative z, and a positive pitch climbs.
  p.velocity_x = speed * std::sin(h) * std::cos(pitch);
  p.velocity_y = speed * std::sin(pitch);
  p.velocity_z = -speed * std::cos(h) * std::cos(pitch);
  // Adds up to 1 in size over the ticks needed to cover the range: speed 20 and range 1000 give
  // 0.02 a tick for 50 ticks. Range is a divisor and must not be zero.
  p.fade = -speed / range;
  p.counter = counter;
  // Only the first group can hurt the player, through bullet_update. Type 203 made here flies
  // without a callback, and 222 to 224 take the opposite sign of fade.
  switch (type) {
    case 200: case 201: case 202: case 260: case 265:
      p.update = bullet_update;
      break;
    case 203:
      break;
    case 222: case 223: case 224:
      p.fade = speed / range;
      break;
    default:
      gen_fatal_error("wrong bullet type: %i", type);
      break;
  }
  particle_add(type, p);
}

void bullet_update(Particle& p) {
  gen_obj_object b{};
  if (!gen_obj_get("particle", __LINE__, p.object, &b)) return;
  const int32_t stored_type = b.type;
  // Changes the local copy alone: the collision test uses type 261 while the object in the world
  // stays 260, which the trail choice below depends on.
  if (stored_type == 260) gen_obj_assign_type_to_object(261, &b);
  const Player& w = state().player;
  gen_obj_object body{};
  bool hit = false;
  if (gen_obj_get("particle", __LINE__, w.body_object, &body)) {
    // The test uses the player's current position, set in a copy that is never written back.
    body.x = w.x, body.y = w.y, body.z = w.z;
    hit = gen_obj_test_collision(&b, &body) != 0;
  }
  if (hit) {
    if (actor_hooks().damage) actor_hooks().damage(0.1f);
    vanish(p);
  } else if (!on_map(p.x, p.z) || p.y < ground_height(p.x, p.z)) {
    vanish(p);
  }
  const int32_t trail = stored_type == 260 ? 262 : stored_type == 265 ? 267 : 0;
  if (trail) {
    const float before = p.counter;
    p.counter -= 1.0f;
    // Setting the counter to 3 gives a trail puff every fourth tick; the creator's counter value
    // decides when the first one comes.
    if (before <= 0) {
      particle_puff(trail, p.x, p.y, p.z, 0.02f, 0.01f, 0.2f, 0, trail == 262 ? 0.01f : 0.03f);
      p.counter = 3.0f;
    }
  }
}

void player_shot_create(float x, float y, float z) {
  const Player& w = state().player;
  Particle p = particle_record();
  p.x = x, p.y = y, p.z = z;
  p.speed = 23.0f;
  p.pitch = w.pitch, p.heading = w.heading;
  p.velocity_x = 23.0f * std::sin(w.heading) * std::cos(w.pitch);
  // The player's pitch counts downwards, so the sign is the reverse of the one in bullet_create.
  p.velocity_y = -23.0f * std::sin(w.pitch);
  p.velocity_z = -23.0f * std::cos(w.heading) * std::cos(w.pitch);
  p.fade = -0.002f;
  p.gravity = 0.046f;
  p.update = player_shot_update;
  // Its light goes with it however it dies (off the map, out of fade).
  p.end = particle_light_end;
  gen_light l{};
  l.x = x, l.y = y, l.z = z;
  l.radius = 850.0f;
  l.intensity = 0.7f;
  l.red = 1.5f, l.green = 0.8f, l.blue = 0.45f;
  p.light = lnd_dynamic_light_create(state().map, &l);
  particle_add(203, p);
}

namespace {

void shot_debris(float x, float y, float z, int n) {
  for (int i = 0; i < n; i++) {
    jx_rand();
    // Pieces leave 0.035 apart, so ten of them are spread over delays from 0 to 0.315.
    particle_debris(212, x, y + 30.0f, z, float(i) * 0.035f, 1.0f);
  }
}

// The rest of a hit on an object no enemy owns.
void shot_hits_object(Particle& p, int32_t hit, gen_obj_object& o) {
  // Kept before the object is moved away, because the debris and the replacement belong at the old
  // place.
  const float ox = float(o.x), oy = float(o.y), oz = float(o.z);
  if (o.type == 160) {
    shot_debris(ox, oy, oz, 10);
    const int32_t n = gen_obj_create("particle", __LINE__, 191, ox, oy, oz);
    if (n >= 0 && actor_hooks().co_add) actor_hooks().co_add(n);
    // The old object is put far outside the map and not destroyed, so its number stays valid.
    o.x = o.y = o.z = -999999.0;
    gen_obj_set("particle", __LINE__, hit, &o);
  } else if (o.type == 161) {
    // At most 20 objects of type 196 are let out; without a counting hook there is no limit.
    if (!actor_hooks().co_count || actor_hooks().co_count(196) < 20) {
      const int32_t n = gen_obj_create("particle", __LINE__, 196, ox, oy + 120.0f, oz);
      if (n >= 0 && actor_hooks().co_add) actor_hooks().co_add(n);
    }
    // Clears the lowest four bits and sets them to 8, keeping the higher ones: 35 becomes 32 + 8 =
    // 40.
    o.skill[0] = float((int32_t(o.skill[0]) & 0xFFF0) + 8);
    o.skill[1] = 1000.0f;
    shot_debris(ox, oy, oz, 6);
    gen_obj_set("particle", __LINE__, hit, &o);
  } else {
    explosion_240(p.x, p.y, p.z, 3.4f);
  }
}

}  // namespace

void player_shot_update(Particle& p) {
  const Player& w = state().player;
  auto finish = [&p] {
    // Gravity changes velocity_y while speed stays 23, so the quotient can pass 1 in size;
    // unclamped, asin would then return NaN.
    if (p.speed != 0) p.pitch = std::asin(std::clamp(p.velocity_y / p.speed, -1.0f, 1.0f));
    // The light may already have been released when this runs, hence the test of its number.
    if (p.delay <= 0 && p.light >= 0) {
      gen_light l{};
      lnd_dynamic_light_get(state().map, p.light, &l);
      l.x = p.x, l.y = p.y, l.z = p.z;
      lnd_dynamic_light_move(state().map, p.light, &l);
    }
  };
  if (!on_map(p.x, p.z)) {
    vanish(p);
    return finish();
  }
  if (p.y < ground_height(p.x, p.z)) {
    app_sound_play_at(SND_EXPLOSION_2, p.x, p.y, p.z);
    explosion_240(p.x, p.y, p.z, 1.2f);
    vanish(p);
    particle_light_end(p);
    return finish();
  }
  int32_t hit = -1, shape = -1;
  gen_obj_object shot{}, o{};
  if (gen_obj_get("particle", __LINE__, p.object, &shot)) {
    for (int32_t n = lnd_collision_find_first(p.object); n >= 0; n = lnd_collision_find_next(p.object)) {
      // The shot starts out by the player, whose own body must not stop it.
      if (n == w.body_object) continue;
      if (!gen_obj_get("particle", __LINE__, n, &o)) continue;
      if (gen_obj_test_collision(&shot, &o)) {
        int32_t a = -1, b = -1;
        gen_obj_get_last_collision(&a, &b);
        // b is the shape struck on the other object, since that object was the second argument of
        // the test. It has to be fetched before another test replaces it.
        hit = n, shape = b;
        break;
      }
    }
  }
  if (hit < 0) return finish();
  if (shape == 998 || shape == 999) {
    const float d = std::hypot(float(o.x) - w.x, float(o.z) - w.z);
    // skill[7] holds the hits still needed, and only hits from between 400 and 1800 units away
    // count. The one that brings it to zero releases the owl or ghost and scores; after that the
    // object gives nothing more. The shot then goes on as an ordinary hit.
    if (o.skill[7] > 0 && d > 400 && d < 1800) {
      app_sound_play_at(43, float(o.x), float(o.y), float(o.z));
      o.skill[7] -= 1.0f;
      if (o.skill[7] <= 0) {
        enemy_create(shape == 999 ? ENEMY_OWL : ENEMY_GHOST, float(o.x), float(o.y), float(o.z), 0, 0);
        if (actor_hooks().add_score) actor_hooks().add_score("SECRET", shape == 999 ? 500 : 3000);
      }
      gen_obj_set("particle", __LINE__, hit, &o);
    }
  }
  Enemy* table = enemies();
  for (int32_t i = 0; i < ENEMY_SLOTS; i++) {
    Enemy& e = table[i];
    // Enemies still waiting out their delay are passed over.
    if (!e.in_use || e.object != hit || e.delay >= 0) continue;
    if (shape == 3) {
      // A hit on shape 3 costs no health. Further hits in this state do not restart the animation.
      if (e.state != 3) {
        app_sound_play_at(27, e.x, e.y, e.z);
        e.state = 3;
        gen_obj_object eo{};
        if (gen_obj_get("particle", __LINE__, e.object, &eo)) {
          eo.animation_phase = 0;
          gen_obj_set("particle", __LINE__, e.object, &eo);
        }
      }
    } else if (shape != -1) {
      // Copied first because enemy_destroy may give up the slot, while the sounds below still need
      // the place.
      const float ex = e.x, ey = e.y, ez = e.z;
      e.health -= 1.0f;
      if (e.health <= 0) {
        enemy_destroy(i, 1, 2.5f);
        app_sound_play_at(27, ex, ey, ez);
      }
      app_sound_play_at(23, ex, ey, ez);
      jx_rand();
      particle_splash(217, p.x, p.y, p.z, 0);
      // Four groups of three, a discarded draw before each piece.
      for (int g = 0; g < 4; g++)
        for (int k = 0; k < 3; k++) {
          jx_rand();
          particle_debris(218, p.x, p.y, p.z, float(g) * 0.05f, 1.0f);
        }
    }
    vanish(p);
    particle_light_end(p);
    return finish();
  }
  // Read again to pick up what was stored above. If the object can no longer be read, the shot
  // just ends.
  if (gen_obj_get("particle", __LINE__, hit, &o)) shot_hits_object(p, hit, o);
  vanish(p);
  particle_light_end(p);
  finish();
}

uint32_t particles_hash(uint32_t hash) {
  for (const Particle& p : g_pool.slots) {
    unsigned char b[96] = {};
    size_t o = 0;
    auto put = [&](const void* v, size_t n) {
      std::memcpy(b + o, v, n);
      o += n;
    };
    // Fields are copied one by one so that padding and callback addresses stay out of the hash.
    // They take 1 + 4 + 72 + 4 = 81 of the 96 bytes; put does not check the size, so at most three
    // more 4-byte values fit. Unused slots are hashed as well, in pool order.
    put(&p.in_use, 1);
    put(&p.object, 4);
    const float f[] = {p.x, p.y, p.z, p.delay, p.spin, p.growth, p.velocity_x, p.velocity_y, p.velocity_z,
                       p.fade, p.speed, p.pitch, p.heading, p.roll, p.gravity, p.counter, p.period, p.scale};
    put(f, sizeof f);
    put(&p.light, 4);
    hash = jxframe::hash_bytes(hash, b, o);
  }
  return hash;
}

}  // namespace vk
