// The collision pass of the player's tick (pick-ups and hits) and
// player_damage, the one way the player loses energy.
#include <cmath>

#include "engine3d/gen_info.h"
#include "engine3d/gen_math.h"
#include "games/vk/lnd_coll.h"
#include "games/vk/vk.h"
#include "games/vk/vk_map.h"
#include "games/vk/vk_particle.h"
#include "games/vk/vk_player.h"
#include "games/vk/vk_timed.h"
#include "platform/base/jx_base.h"

namespace vk {

namespace {

// Collected objects are not deleted but parked at this coordinate on all three axes, far outside
// the map.
const float kGone = -999999.0f;

// Converting a float outside the int32 range is undefined in C++, so such values give 0, and so
// does NaN, which fails both comparisons. 212.9 gives 212.
int32_t trunc_i(float v) { return v > -2147483520.0f && v < 2147483520.0f ? int32_t(v) : 0; }

void collect(Player& p, gen_obj_object& o, int32_t shape) {
  // Has to come before the object is parked, since the ring is placed at its position. The
  // object's skill 7 chooses the particle type.
  particles_ring(trunc_i(o.skill[7]), float(o.x), float(o.y) + 30.0f, float(o.z), 70.0f, 0.017f, 6.0f, 0);
  switch (shape) {
    case 100:
      p.coins_left--;
      if (p.coins_left > 0) {
        add_score("COIN", 1000);
        timed_message(18, 5.0f, 0);
        app_sound_play(SND_COIN, false);
      } else {
        add_score("ALL COINS", 10000);
        timed_message(19, 17.0f, 0);
        app_sound_play(SND_ALL_COINS, false);
        MapBuild& b = map_build();
        // Cleared first so that the count taken back below covers just the newly placed coins.
        b.coins_left = 0;
        put_objects_in_area(NEW_COINS, OBJ_COIN);
        p.coins_left = b.coins_left;
      }
      break;
    case 101:
      add_score("SMALL COIN", 100);
      app_sound_play(SND_COIN, false);
      break;
    case 110:
      // At 0.9 the sum 1.1 is capped to 1.0. The outer test protects a higher energy, such as the
      // 2.0 of shape 111, from being cut down to 1.0.
      if (p.energy < 1.0f) p.energy = std::fmin(p.energy + 0.2f, 1.0f);
      app_sound_play(SND_ENERGY, false);
      break;
    case 111:
      p.energy = 2.0f;
      app_sound_play(SND_ENERGY, false);
      break;
    case 120:
      p.speed_bonus = 20.0f;
      app_sound_play(SND_SPEED, false);
      break;
    default: gen_fatal_error("unknown collectable item type %i", int32_t(o.type)); break;
  }
  o.x = o.y = o.z = kGone;
}

}  // namespace

void player_collisions() {
  Player& p = state().player;
  gen_obj_object body{};
  if (!gen_obj_get(p.body_object, &body)) return;
  // Only this local copy is moved to the player. It is set once, so pushes during the loop do not
  // affect the later tests of the same pass.
  body.x = p.x;
  body.y = p.y;
  body.z = p.z;
  for (int32_t n = lnd_collision_find_first(p.body_object); n != -1; n = lnd_collision_find_next(p.body_object)) {
    if (n == p.projectile_object) continue;
    gen_obj_object o{};
    if (!gen_obj_get(n, &o)) continue;
    if (!gen_obj_test_collision(&body, &o)) {
      gen_obj_set(n, &o);
      continue;
    }
    int32_t mine = 0, other = 0;
    // Refers to the latest test, so it must be read before another one runs. The other object's
    // shape selects the item or the damage.
    gen_obj_get_last_collision(&mine, &other);
    if (o.type >= COLLECTABLE_FIRST && o.type <= COLLECTABLE_LAST) {
      collect(p, o, other);
      gen_obj_set(n, &o);
      continue;
    }
    if (other == 1) player_damage(0.05f);
    else if (other == 2) player_damage(0.025f);
    const float a = heading_angle(p.x, p.z, float(o.x), float(o.z)) - 1.57075f;
    // A horizontal push of length speed_unit; height stays unchanged. Shapes other than 1 and 2
    // push without hurting.
    p.x += std::sin(a) * p.speed_unit;
    p.z -= std::cos(a) * p.speed_unit;
    gen_obj_set(n, &o);
  }
}

void player_damage(float amount) {
  Player& p = state().player;
  if (p.energy <= 0 || p.hurt_protection > 0 || player_is_busy() || p.invulnerable) return;
  gen_approach_value(&p.energy, 0.0f, amount);
  // The exact comparison relies on the approach stopping at its target. Setting the action makes
  // player_is_busy true, so dying starts once.
  if (p.energy == 0) {
    p.action = ACTION_DYING;
    app_sound_play(SND_DIE, false);
    animation_start(&player_animations()[ACTION_DYING]);
  }
  // Further hits are ignored while this is above 0, including those later in the same collision
  // pass.
  p.hurt_protection = 1.1f;
  app_sound_play(SND_SUFFER_1 + jx_rand() % 4, false);
  for (int32_t i = 0; i < 8; ++i) {
    // The result is dropped, but the draw advances the shared generator: removing it would change
    // every later random value.
    jx_rand();
    particle_debris(DEBRIS_PARTICLE, p.x, p.y + 30.0f, p.z, float(i) * 0.035f, 1.0f);
  }
}

}  // namespace vk
