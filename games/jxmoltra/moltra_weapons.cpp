// The player's side of the tick: the jump, the five weapons and their shots,
// hits on enemies with their points, the alien bullets, falling wrecks and
// weapon pickups, enemies firing and ramming the ship. Random decisions draw
// through rules_rand; the flame's picture and the smoke draw from the
// standard generator.
#include <algorithm>
#include <cmath>

#include "games/jxmoltra/moltra_rules.h"
#include "platform/base/jx_base.h"
#include "tileworld/tw_engine.h"
#include "tileworld/tw_object.h"
#include "tileworld/tw_world.h"

namespace moltra {

using twshell::tws;

namespace {

// Shot words: kind, ship index (weapon 1) or life (weapons 2 and 4), smoke
// puffs (weapon 4), speed. Bullet words: kind, smoke clock, x and z speed.
enum { SHOT_KIND = 0, SHOT_SHIP = 1, SHOT_LIFE = 1, SHOT_PUFFS = 2, SHOT_SPEED = 7 };
enum { BULLET_KIND = 0, BULLET_SMOKE = 1, BULLET_X_SPEED = 2, BULLET_Z_SPEED = 3 };
enum : int16_t { SHOT_FOLLOWS = 1, SHOT_FLAME = 2, SHOT_PIERCING = 5, SHOT_LEFT = 10, SHOT_RIGHT = 12 };
// Kind 5 is never made here; it would move sideways as an aimed bullet does.
enum : int16_t { BULLET_AIMED = 1, BULLET_SIDEWAYS = 5, BULLET_WRECK = 20, BULLET_PICKUP = 51, BULLET_PICKUP_LAST = 54 };
enum { kAimedBullets = 5, kFlameSprite = 80, kBulletSprite = 30, kPickupSprite = 73 };
// Bullets, wrecks and pickups end past the field's bottom, where enemies
// leave it too, or at the far bound of large worlds: the level end and a
// lost life wait for no bullet in flight.
constexpr double kBulletEnd = 1176;

struct Weapon {
  float release, shot;  // cooldowns: fire let go, fire held
  int32_t shots;        // a ship's shots a press
  int16_t kind, speed, life;
  int32_t rounds;       // ammunition from a pickup
};
const Weapon kWeapons[5] = {
    {9, 18, 1, 0, 80, 0, 0},
    {13, 24, 1, SHOT_FOLLOWS, 80, 0, 20},
    {2, 2, 1, SHOT_FLAME, 55, 65, 80},
    {9, 18, 3, SHOT_LEFT, 80, 0, 10},
    {20, 35, 1, SHOT_PIERCING, 60, 70, 10},
};

bool alive() { return !player.dead; }
int32_t ships() { return player.double_fighter ? 2 : 1; }
double t_step() { return state.time_step; }
int16_t state_of(int16_t o) { return objects[o].words[W_STATE]; }
bool in(int32_t v, int32_t lowest, int32_t highest) { return v >= lowest && v <= highest; }

// The object takes sprite n with its words cleared; false after a fatal error.
bool take_sprite(int16_t o, int32_t n) {
  objects[o].sprite = int16_t(n);
  if (!set_object_sprite(o)) return false;
  for (int16_t& w : objects[o].words) w = 0;
  return true;
}

int16_t first_free(const int16_t* pool, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if (object_free(pool[i])) return pool[i];
  return -1;
}

void smoke_puff(int32_t kind, double x, double y, double z) {
  if (smoke_trails) twshell::spawn_object(play.sparks, kind, 1 + jx_rand() % 2, 3, 3, x, y, z, -1);
}

void jump(uint8_t move) {
  Player& p = player;
  if ((move & MOVE_JUMP) && !p.jumping && p.rescue < RESCUE_TO_MIDDLE &&
      (p.jumps > 0 || demo.playback) && (!bonus_stage() || bonus.timer == 0)) {
    p.jumping = 1;
    p.jump_phase = 0;
    p.jumps--;
    engine_play_sample(19);
  }
  if (p.jumping && alive()) {
    p.jump_phase = float(p.jump_phase + t_step() * 0.05);
    if (p.jump_phase >= 3.14f) p.jumping = p.dead;
    p.jump_offset = float(7 * sin(p.jump_phase));
  } else {
    p.jump_offset = 0;
  }
}

// One shot of weapon w from ship k; false when no shot object is free.
bool fire_shot(int32_t w, int32_t k, int32_t i) {
  const int16_t o = first_free(play.shots, SHOT_POOL);
  if (o < 0) return false;
  const Weapon& d = kWeapons[w];
  if (!take_sprite(o, w == 2 ? kFlameSprite + jx_rand() % 5 : 20 + w)) return false;
  const Words s{objects[o]};
  s[SHOT_KIND] = d.kind + (w == 3 ? i : 0);
  s[SHOT_SPEED] = d.speed;
  if (w == 1) s[SHOT_SHIP] = k;
  if (d.life) s[SHOT_LIFE] = d.life;
  const Player& p = player;
  position_object(o, p.ship_x + 4 * k, p.ship_y + 0.5, p.ship_z - 0.5);
  return true;
}

void weapons(uint8_t move) {
  Player& p = player;
  const int32_t w = p.weapon <= 4 ? p.weapon : 0;
  const Weapon& d = kWeapons[w];
  if (!(move & MOVE_FIRE)) {
    if (p.fire_cooldown > d.release) p.fire_cooldown = d.release;
    return;
  }
  if (p.fire_cooldown > 0 || p.jumping || p.rescue >= RESCUE_TO_MIDDLE) return;
  p.fire_cooldown = d.shot;
  bool fired = false;
  for (int32_t k = 0; k < ships(); ++k) {
    for (int32_t i = 0; i < d.shots && fire_shot(w, k, i); ++i) fired = true;
    if (!fired) continue;
    engine_play_sample(1 + w);
    if (w > 0 && --p.ammunition <= 0) {
      p.ammunition = 0;
      p.weapon = 0;
    }
  }
}

void steer(uint8_t move) {
  Player& p = player;
  const double t = t_step();
  if (p.rescue < RESCUE_TO_MIDDLE) {
    if (move & MOVE_LEFT) p.x_velocity = float(p.x_velocity - t * 4);
    if (move & MOVE_RIGHT) p.x_velocity = float(p.x_velocity + t * 4);
  } else {
    const double to = field.mx - 2;
    p.ship_x = float(fabs(to - p.ship_x) <= 0.1 ? to : p.ship_x + (to > p.ship_x ? 0.1 : -0.1));
  }
  const float friction = float(t * 2);
  p.x_velocity = p.x_velocity > 0 ? std::max(0.0f, p.x_velocity - friction) : std::min(0.0f, p.x_velocity + friction);
  p.x_velocity = std::clamp(p.x_velocity, -9.0f, 9.0f);
  p.ship_x = float(std::clamp(p.ship_x + p.x_velocity * t / 15, field.lx, field.rx - 4));
}

// A free alien bullet becomes what an enemy leaves: a wreck or a pickup.
int16_t leave_behind(int32_t sprite) {
  const int16_t b = first_free(play.bullets, BULLET_POOL);
  if (b < 0 || !take_sprite(b, sprite)) return -1;
  return b;
}

// Destroys enemy o: a wreck may fall, points by what it was doing, maybe a pickup.
void destroy(int16_t o) {
  Player& p = player;
  World_Object& e = objects[o];
  const int16_t s = state_of(o);
  const double x = e.x, y = e.y, z = e.z;
  bool wreck = false;
  if (roll(100) < enemies.revenge_chance && (s == SETTLING || s == IN_FORMATION)) {
    const int16_t b = leave_behind(e.sprite);
    if (b >= 0) {
      const Words w{objects[b]};
      w[BULLET_KIND] = BULLET_WRECK;
      w[BULLET_Z_SPEED] = 45;
      w[BULLET_SMOKE] = 85;
      position_object(b, x, y, z);
      wreck = true;
    }
  }
  spawn_explosion(2, 12, x, y + 1, z);
  const bool captured = in(s, -49, CAPTURED_RISING);
  if (!captured) enemies.in_play--;
  if (bonus_stage()) {
    bonus.kills++;
    if (--waves.enemy_count <= 0) {
      engine_play_sample(30);
      add_score(1000);
      p.wave_destroyed_timer = 100;
    }
  }
  if (wreck) {
    add_score(150);
    engine_play_sample(17);
  } else if (captured) {
    add_score(1000);
    engine_play_sample(26);
  } else {
    add_score(in(s, -39, ATTACK) ? 300 : 100);
    engine_play_sample(13);
  }
  if (s == IN_FORMATION && roll(100) < 70 && p.drop_timer <= 0 && p.drops_left > 0) {
    const int32_t n = roll(4);
    const int16_t b = leave_behind(kPickupSprite + 2 * n);
    if (b >= 0) {
      p.drops_left--;
      p.drop_timer = 250;
      const Words w{objects[b]};
      w[BULLET_KIND] = int16_t(BULLET_PICKUP + n);
      w[BULLET_Z_SPEED] = 25;
      w[BULLET_SMOKE] = 85;
      position_object(b, x, -10, z);
    }
  }
  park_object(o);
}

// A shot meets enemy o: armour takes the first hits of 'D', 'F' and 'G'.
void hit(int16_t o) {
  World_Object& e = objects[o];
  const int16_t letter = e.words[W_LETTER];
  const uint8_t armour = letter == 'D' ? 8 : letter == 'F' ? 13 : letter == 'G' ? 5 : 0;
  if (armour && (e.color_block == 0 || (letter == 'G' && e.color_block == 5))) {
    engine_play_sample(28);
    add_score(175);
    e.color_block = e.color_block == 0 ? armour : 4;
    return;
  }
  destroy(o);
}

// Shot o against the enemies; false once it ended at a hit.
bool shot_hits(int16_t o) {
  const World_Object& s = objects[o];
  for (int16_t e : play.enemies) {
    if (object_free(e) || state_of(e) <= FREED_SPINNING) continue;
    if (!(fabs(objects[e].z - s.z) < 0.8 && fabs(objects[e].x - s.x) < 2.0)) continue;
    hit(e);
    if (s.words[SHOT_KIND] != SHOT_PIERCING) {
      park_object(o);
      return false;
    }
  }
  return true;
}

void shots() {
  const Player& p = player;
  const double t = t_step();
  const double top = (tw_settings.rows - 13) * tw_settings.cell_size;
  for (int16_t o : play.shots) {
    if (object_free(o)) continue;
    World_Object& s = objects[o];
    const Words w{s};
    double x = s.x;
    const double z = s.z - w[SHOT_SPEED] * t / 100;
    const int16_t kind = w[SHOT_KIND];
    if (kind == SHOT_LEFT) x -= t * 0.5;
    if (kind == SHOT_RIGHT) x += t * 0.5;
    if (kind == SHOT_FOLLOWS && alive()) x = p.ship_x + (w[SHOT_SHIP] ? 4 : 0);
    if (kind == SHOT_FLAME) {
      w[SHOT_LIFE] = int16_t(w[SHOT_LIFE] - 1);
      const int32_t v = std::min(w[SHOT_LIFE] / 15, 3);
      if (v < 1) {
        park_object(o);
        continue;
      }
      s.height = s.width = int16_t(5 - v);
      s.blend = uint8_t(3 - v);
    }
    if (kind == SHOT_PIERCING) {
      w[SHOT_LIFE] = int16_t(whole(w[SHOT_LIFE] - t * 10));
      if (w[SHOT_LIFE] <= 0) {
        w[SHOT_LIFE] = 60;
        smoke_puff(15 + w[SHOT_PUFFS], x, s.y, z);
        w[SHOT_PUFFS] = int16_t(w[SHOT_PUFFS] >= 4 ? 0 : w[SHOT_PUFFS] + 1);
      }
    }
    if (z < top) {
      park_object(o);
      continue;
    }
    position_object(o, x, s.y, z);
    shot_hits(o);
  }
}

void bullets() {
  Player& p = player;
  const double t = t_step();
  int32_t picked = 0;
  for (int16_t b : play.bullets) {
    if (object_free(b)) continue;
    World_Object& o = objects[b];
    const Words w{o};
    double x = o.x;
    const double z = o.z + w[BULLET_Z_SPEED] * t / 100;
    const int16_t kind = w[BULLET_KIND];
    if (kind == BULLET_WRECK) {
      w[BULLET_SMOKE] = int16_t(whole(w[BULLET_SMOKE] - t * 10));
      if (w[BULLET_SMOKE] <= 0) {
        w[BULLET_SMOKE] = 60;
        if (smoke_trails) smoke_puff(5 + jx_rand() % 5, x, o.y, z);
      }
    }
    if (kind == BULLET_AIMED || kind == BULLET_SIDEWAYS) x += w[BULLET_X_SPEED] * t / 100;
    position_object(b, x, o.y, z);
    for (int32_t k = 0; k < ships(); ++k) {
      if (!(fabs(p.ship_z - z) < 1.1 && fabs(p.ship_x + 4 * k - x) < 1.8 && alive() && p.jump_offset < 0.1)) continue;
      park_object(b);
      if (kind < 50)
        player_hit(k, true);
      else if (in(kind, BULLET_PICKUP, BULLET_PICKUP_LAST))
        picked = kind - 50;
      break;
    }
    if (!object_free(b) && z > std::min(kBulletEnd, field.zb + 10)) park_object(b);
  }
  if (picked) {
    p.weapon = uint8_t(picked);
    engine_play_sample(16);
    p.ammunition = kWeapons[picked].rounds;
  }
}

}  // namespace

void ship_tick(uint8_t move) {
  jump(move);
  weapons(move);
  steer(move);
  shots();
  player.drop_timer = float(player.drop_timer - t_step());
  bullets();
}

void enemy_fire(int16_t enemy) {
  if (bonus_stage() || player.rescue != RESCUE_NONE) return;
  const int16_t b = first_free(play.bullets, kAimedBullets);
  if (b < 0 || !take_sprite(b, kBulletSprite + roll(3))) return;
  const World_Object& e = objects[enemy];
  const double x = e.x, y = e.y + 0.5, z = e.z + 0.5;
  const int32_t r = roll(10);
  const int32_t spread = (roll(40) + 80) * (r + 32) / 100;
  const double depth = player.ship_z - z;
  // A bullet starting at the ship's depth flies straight.
  const double speed = depth == 0 ? 0 : (player.ship_x + 2 * player.double_fighter - x) * spread / depth;
  const Words w{objects[b]};
  w[BULLET_KIND] = BULLET_AIMED;
  w[BULLET_Z_SPEED] = int16_t(32 + r);
  w[BULLET_X_SPEED] = int16_t(whole(std::clamp(speed, -35.0, 35.0)));
  position_object(b, x, y, z);
}

void ram_test(int16_t enemy) {
  Player& p = player;
  for (int32_t k = 0; k < ships(); ++k) {
    const World_Object& e = objects[enemy];
    if (!(fabs(e.x - (p.ship_x + 4 * k)) < 2.2 && fabs(e.z - p.ship_z) < 1.2)) continue;
    const int16_t s = state_of(enemy);
    if (!in(s, -49, CAPTURED_RISING) && alive() && p.jump_offset <= 0.1 && p.invulnerable <= 0) {
      spawn_explosion(2, 12, e.x, e.y, e.z);
      park_object(enemy);
      enemies.in_play--;
    }
    if (!in(s, -49, FREED_SPINNING)) player_hit(k, true);
    return;
  }
}

}  // namespace moltra
