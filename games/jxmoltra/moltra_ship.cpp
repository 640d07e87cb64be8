// What a hit does to the player's ship, and the explosions of the spark pool.
#include "games/jxmoltra/moltra_rules.h"
#include "platform/base/jx_base.h"
#include "tileworld/tw_engine.h"
#include "tileworld/tw_object.h"
#include "tileworld/tw_world.h"

namespace moltra {

// Applies a hit to the ship and fills the spark pool with explosions. A hit first passes the
// guards, then breaks off a rescue, then costs either one half of a double fighter or the whole
// ship. Sparks draw from jx_rand and not rules_rand, so they leave the enemies' random sequence
// alone.
void player_hit(int32_t ship, bool with_explosion) {
  Player& p = player;
  if (p.dead || p.jump_offset > 0.1) return;
  if (with_explosion && (p.invulnerable > 0 || cheat || demo.playback || bonus_stage())) return;
  if (with_explosion) {
    p.explosion = 1;
    engine_play_sample(15);
    p.explosion_x = p.ship_x + 4 * ship;
    p.explosion_y = p.ship_y + 2;
    p.explosion_z = p.ship_z;
    twshell::spawn_object(play.sparks, 21 + jx_rand() % 3, 2, 22, 0, p.explosion_x, p.explosion_y, p.explosion_z, 0);
  }
  if (p.rescue != RESCUE_NONE) {
    p.rescue = RESCUE_NONE;
    // States from -49 up to CAPTURED_RISING belong to a captured ship, so this blows up the one
    // being rescued and spares the enemies.
    for (int16_t o : play.enemies)
      if (!object_free(o) && objects[o].words[W_STATE] <= CAPTURED_RISING && objects[o].words[W_STATE] >= -49) {
        spawn_explosion(2, 12, objects[o].x, objects[o].y, objects[o].z);
        park_object(o);
      }
  }
  if (p.double_fighter) {
    p.double_fighter = 0;
    p.invulnerable = 30;
    // Ship 0 was the left half. The survivor flies 4 units to its right, so ship_x moves there to
    // keep it in place.
    if (ship == 0) p.ship_x += 4;
    return;
  }
  p.dead = 1;
  p.death_countdown = 100;
  p.ship_y = 9999;
  park_object(play.ship);
  park_object(play.second_ship);
  enemies.attack_timer = enemies.attack_time / 2;
}

void spawn_explosion(int32_t age_step, int32_t size, double x, double y, double z) {
  // A draw of the standard generator modulo n (1 for n below 1).
  auto draw = [](int32_t n) { return jx_rand() % (n > 0 ? n : 1); };
  int32_t kind = draw(5);
  twshell::spawn_object(play.sparks, kind, age_step, size + draw(size / 3), 5, x, y, z, 0);
  for (double behind : {0.1, 0.3}) {
    kind = draw(5);
    const int32_t piece = size / 2 + draw(size / 4);
    const double px = x - 4 + draw(8);
    const double py = y + draw(4);
    twshell::spawn_object(play.sparks, kind, age_step, piece, 5, px, py, z + behind, 0);
  }
}

}  // namespace moltra
