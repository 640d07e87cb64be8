// One 10 ms tick of JXZARDEK's rules (update_game), its creature and husk
// ticks, and the state hash the shell's trace writes after every tick.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "games/jxzardek/zardek_rules.h"
#include "platform/base/jx_base.h"
#include "tileworld/tw_anim.h"
#include "tileworld/tw_engine.h"
#include "tileworld/tw_object.h"
#include "tileworld/tw_world.h"

namespace zardek {

namespace {

using twshell::tws;

// One bit an input, so a whole tick's controls fit the single byte that demo.movement takes and
// gives back. The up key sets both MOVE_UP and MOVE_FLAP, the second only while the player is not
// dying.
enum : uint8_t { MOVE_UP = 1, MOVE_DOWN = 2, MOVE_LEFT = 4, MOVE_RIGHT = 8, MOVE_FLAP = 16, MOVE_FIRE = 32 };
enum { FLAP_BEATS = 15, FLAME_TICKS = 60, FLAME_RECHARGE = -150, CAPTION_TICKS = 130, GAME_END_TICKS = 3000 };
// The husk limits are compared with WORD_BEATS, which falls by one a tick. BOB_HALF_TURN wraps a
// phase in hundredths of a radian: 31.40 is almost exactly five full turns, so the height does not
// jump at the wrap.
enum { HUSK_SLOW = -150, HUSK_TAKEN = -70, HUSK_FADE = -700, HUSK_END = -800, BOB_HALF_TURN = 3140 };

constexpr double kNoWorld = -9999.0;

bool in(int32_t v, int32_t first, int32_t last) { return v >= first && v <= last; }

// Level objects keep y + z constant, so whoever changes a height must take z as plane() - y again,
// as creature_tick does after each change.
double plane() { return double(zk.start_y) + double(zk.start_z); }

// The cell under (x, z) as the rules find it (whole x and z over the cell
// size), null outside the world.
const World_Cell* cell_under(double x, double z) {
  const double s = tw_settings.cell_size;
  // Written as negated tests so that a NaN size or position is refused too; the upper bound keeps
  // the conversions below in range.
  if (!(s > 0) || !(x >= 0 && x < 1e9 && z >= 0 && z < 1e9)) return nullptr;
  return tw_cell(int32_t(int64_t(z) / int64_t(s)), int32_t(int64_t(x) / int64_t(s)));
}

// An actor standing on lava: a lava tile, not in the air, within 5 of the
// cell's near-left up corner.
bool on_lava(const World_Object& o) {
  const World_Cell* c = cell_under(o.x, o.z);
  // The state test spares an actor flying low over lava; the height test spares one standing well
  // above or below the cell's surface.
  return c && in(c->tile, TILE_LAVA, TILE_LAVA_LAST) && o.words[WORD_STATE] != STATE_AIR &&
         std::fabs(o.y - c->up_near_left) <= 5;
}

void park(int32_t object) { position_object(int16_t(object), PARKED, PARKED, PARKED); }

// An object of the level taken out of play: its shadow freed, no sprite.
void remove_object(int32_t object) {
  drop_shadow(object);
  // With sprite -1 the slot matches none of the ranges in play_tick, so a removed creature or husk
  // gets no further tick.
  objects[object].sprite = -1;
  park(object);
}

// The creature test of a touch between an object and the player.
bool touches_player(const World_Object& c) {
  const World_Object& p = objects[zk.player];
  // WORD_MARGIN is a percentage of the height: 25 on an object 12 high trims 3 from its top and 3
  // from its bottom.
  const double margin = c.height * double(c.words[WORD_MARGIN]) / 100;
  // Across, the centres must be closer than a third of both widths together, so less than 8 for
  // two objects 12 wide. Upright, the middle half of the player's height must meet the trimmed
  // height. A dying player touches nothing, so it cannot be hurt twice or collect a husk.
  return std::fabs(c.x - p.x) < p.width / 3.0 + c.width / 3.0 && p.y + p.height / 4.0 <= c.y + c.height - margin &&
         c.y + margin <= p.y + p.height * 3.0 / 4.0 && !flow.dying;
}

// A creature or husk shown with sprite n without its game words changing.
void show_sprite(int32_t object, int32_t n) {
  objects[object].sprite = int16_t(n);
  if (sprites && n >= 0 && n < TW_SPRITES && sprites[n].defined) objects[object].sprite_bitmap = sprites[n].bitmap;
  // The size must follow the sprite, since the touch tests and the floor probes read the object's
  // width and height.
  set_object_size_from_sprite(object);
}

// The next threshold above the score, NO_EXTRA_LIFE when none is left.
int32_t next_threshold(int32_t score) {
  // The first larger value wins, so the table must be in ascending order. A score equal to a
  // threshold has passed it: with 10000 and 30000, a score of 10000 gives 30000.
  for (int32_t t : zk.extra_lives)
    if (t > score) return t;
  return NO_EXTRA_LIFE;
}

// The tick's movement byte: built from the keys outside playback (and
// recorded), the recorded one in playback.
uint8_t movement_byte() {
  const uint8_t* k = jxframe::keys();
  uint8_t move = 0;
  if (k && !demo.playback) {
    if (k[OS_SCAN_SPACE] == 1) move |= MOVE_FIRE;
    if (k[OS_SCAN_UP] && !flow.dying) move |= MOVE_FLAP;
    if (k[OS_SCAN_UP]) move |= MOVE_UP;
    if (k[OS_SCAN_DOWN]) move |= MOVE_DOWN;
    if (k[OS_SCAN_LEFT]) move |= MOVE_LEFT;
    if (k[OS_SCAN_RIGHT]) move |= MOVE_RIGHT;
  }
  // play_tick calls this before it looks at flow.dying, so ticks of a dying player pass through
  // the demo as well.
  return demo.movement(move);
}

// Walking keys: a turn against the movement on the ground starts a skid.
void steer(Words& w, uint8_t move) {
  // A skid ignores the keys entirely: it neither turns nor gains speed until the state has
  // changed.
  if (w[WORD_STATE] == STATE_SKID) return;
  const bool left = (move & MOVE_LEFT) && !(move & MOVE_RIGHT);
  const bool right = (move & MOVE_RIGHT) && !(move & MOVE_LEFT);
  if (!left && !right) return;
  // The facing opposite to the key pressed, with 0 for left and 1 for right. Both keys together
  // counted as none above.
  const int16_t against = left ? 1 : 0;
  // In the air, or standing still, the player turns at once; only a moving player on the ground
  // skids, and that tick adds no speed.
  if (w[WORD_STATE] != STATE_AIR && w[WORD_FACING] == against && w[WORD_SPEED_X] != 0) {
    w[WORD_STATE] = STATE_SKID;
    engine_play_sample(17);
    return;
  }
  w[WORD_FACING] = left ? 0 : 1;
  w[WORD_SPEED_X] = int16_t(w[WORD_SPEED_X] + (left ? -10 : 10));
}

// The flame beside the player's facing side while it burns, else parked.
void place_flame() {
  // The sign is the flame's state: above zero it burns, at zero it is ready, below zero it
  // recharges. play_tick fires only at exactly zero.
  int32_t& cooldown = zk.fire_cooldown;
  if (cooldown > 0) {
    cooldown--;
    // The last burning tick goes from 1 straight to -150, so zero is reached only from below,
    // after the full recharge. Dying cuts the flame short in the same way, and the recharge then
    // stands still until the death is over.
    if (cooldown == 0 || flow.dying) cooldown = FLAME_RECHARGE;
  } else if (cooldown < 0 && !flow.dying) {
    cooldown++;
  }
  if (zk.flame < 0) return;
  if (cooldown < 1) {
    park(zk.flame);
    return;
  }
  const World_Object& p = objects[zk.player];
  World_Object& f = objects[zk.flame];
  const bool left = p.words[WORD_FACING] == 0;
  // Half of each width puts the flame's edge against the player's edge.
  const double side = f.width / 2.0 + p.width / 2.0;
  f.mirror_x = left ? 1 : 0;
  // Four steps over the last 30 ticks: 30 and above give 0, 29 gives 1, 20 gives 2, and 10 down to
  // 1 give 3.
  f.blend = uint8_t(cooldown >= 30 ? 0 : (30 - cooldown) / 10 + 1);
  position_object(zk.flame, p.x + (left ? -side : side), p.y + 10, p.z);
}

// Gems and keys the player touches.
void pickup(int32_t i) {
  World_Object& o = objects[i];
  const World_Object& p = objects[zk.player];
  // The item's middle must be above the player's feet and its bottom below the player's head. This
  // test also keeps an item from counting twice: a parked one keeps its sprite and still comes
  // here each tick, but is far out of reach.
  if (!(std::fabs(o.x - p.x) < 10 && std::fabs(o.z - p.z) < 15 && o.y + o.height / 2.0 > p.y && o.y < p.y + p.height))
    return;
  if (in(o.sprite, SPRITE_GEM, SPRITE_GEM_LAST)) {
    add_points_with_text(GEM_POINTS, o.x, o.y, o.z + 5);
    engine_play_sample(12);
  } else {
    // The key's place in its sprite range picks the door kind, so the second key sprite moves
    // doors[1].
    zk.doors[o.sprite - SPRITE_KEY].moving = 1;
    engine_play_sample(11);
  }
  park(i);
}

// Points and four sparks (drawn from the project's generator) for a destroyed creature.
void creature_hit(const World_Object& c) {
  add_points_with_text(c.words[WORD_POINTS], c.x, c.y, c.z + 5);
  for (int spark = 0; spark < 4; ++spark) {
    // Each draw has a declarator of its own, which fixes their order. Written as arguments of
    // spawn_object they could be drawn in any order.
    const int32_t kind = 2 + jx_rand() % 5, step = 1 + jx_rand() % 2, size = 18 + jx_rand() % 6;
    const double x = c.x - 10 + jx_rand() % 20, y = c.y - 6 + jx_rand() % 12;
    spawn_object(kind, step, size, 15, x, y, c.z, 0);
  }
}

// A creature's height on its bob (phase in hundredths of a radian).
double bob_height(Words& w, int32_t phase) {
  // Swings between WORD_HOME / 100 and 20 above it, cut to whole units. With a home of 300, phase
  // 0 gives 13 and phase 100 gives 21.
  return std::trunc(w[WORD_HOME] / 100.0 + 10 + 10 * std::sin(phase / 100.0));
}

bool floor_above(double x, double z, double y) { return get_floor_height(x, z) > y; }

void creature_tick(int32_t i) {
  World_Object& c = objects[i];
  Words w(c);
  // Creature sprites come in pairs, the even offset going left and the odd one right. The sprite
  // is the only record of the direction, so turning means switching to its partner.
  const int32_t direction = (c.sprite - SPRITE_CREATURE) & 1;
  const uint8_t flags = uint8_t(w[WORD_FLAGS] & 0xFF);
  const double margin = c.height * double(w[WORD_MARGIN]) / 100;
  enum { NONE, BURNED, STOMPED } hit = NONE;

  const World_Object& f = objects[zk.flame];
  // play_tick has already placed the flame for this tick, so its position is current. A burned
  // creature skips the rest: it neither moves nor hurts the player.
  if ((flags & CREATURE_BURNABLE) && zk.fire_cooldown >= 1 &&
      std::fabs(c.x - f.x) < f.width / 3.0 + c.width / 3.0 && c.y + c.height - margin >= f.y &&
      f.y + f.height >= c.y + margin) {
    hit = BURNED;
  } else {
    // The speed is in hundredths of a unit a tick, so 50 moves the creature by half a unit.
    const double x = c.x + w[WORD_CREATURE_SPEED] * (direction ? 1 : -1) * 0.01;
    double y = c.y;
    if (w[WORD_BOB_SPEED] >= 1) {
      int32_t phase = (w[WORD_PHASE] + w[WORD_BOB_SPEED]) % BOB_HALF_TURN;
      y = bob_height(w, phase);
      const double z = plane() - y;
      // The centre and both edges are probed at the new height, so a creature does not sink into a
      // step beside it.
      if (floor_above(x, z, y) || floor_above(x - c.width / 2.0, z, y) || floor_above(x + c.width / 2.0, z, y)) {
        // Turns the bob round. The phase goes back four steps and is then mirrored about an odd
        // number of half turns, which leaves the sine the same but reverses its slope. At speed
        // 10, phase 300 becomes 260 and then 1310: sin 2.6 and sin 13.1 are nearly equal, one
        // falling and the other rising.
        phase -= 4 * w[WORD_BOB_SPEED];
        phase = phase < 1571 ? 1570 - phase : 4710 - phase;
        phase %= BOB_HALF_TURN;
        y = bob_height(w, phase);
      }
      w[WORD_PHASE] = int16_t(phase);
    }
    // Taken again because the bounce above may have changed y after the inner z was worked out.
    const double z = plane() - y;
    const double front = x + (direction ? 1 : -1) * c.width / 2.0;
    const double ahead = get_floor_height(front, z);
    // Turns at a wall, at the edge of the world and where there is no floor. A negative bob speed
    // marks a creature that also turns at a drop. The step already worked out is still taken; the
    // new direction counts from the next tick.
    if (ahead > y || ahead == kNoWorld || has_no_floor(front, z) || (w[WORD_BOB_SPEED] < 0 && ahead < y))
      show_sprite(i, c.sprite + (direction ? -1 : 1));
    position_object(int16_t(i), x, y, z);
    if (touches_player(c)) {
      World_Object& p = objects[zk.player];
      // A stomp needs the player's y at or above the creature's and the stompable flag; otherwise
      // the touch kills and throws the player back.
      if (p.y < c.y || !(flags & CREATURE_STOMPABLE)) {
        kill_player();
        p.words[WORD_SPEED_X] = int16_t(-p.words[WORD_SPEED_X]);
        p.words[WORD_SPEED_Y] = int16_t(-p.words[WORD_SPEED_Y]);
      } else {
        hit = STOMPED;
      }
    }
  }
  update_shadow(i);
  if (hit == NONE) return;
  // Must come before remove_object, since the points and sparks appear where the creature still
  // stands.
  creature_hit(c);
  if (hit == BURNED) {
    engine_play_sample(14);
    // A burned creature leaves the count here. A stomped one stays in it until husk_tick ends its
    // husk, so the level cannot finish before then.
    zk.enemy_count--;
    remove_object(i);
    return;
  }
  engine_play_sample(13);
  World_Object& player = objects[zk.player];
  int32_t vx = player.words[WORD_SPEED_X];
  // Gives the bounce a minimum strength: a speed of -100 becomes -250 and is then reversed to 250,
  // while the husk gets -250. Standing still counts as moving right.
  if (std::abs(vx) < 250) vx = vx < 0 ? -250 : 250;
  vx = -vx;
  const int32_t vy = std::clamp(-2 * int32_t(player.words[WORD_SPEED_Y]), -500, 500);
  player.words[WORD_SPEED_X] = int16_t(vx);
  player.words[WORD_SPEED_Y] = int16_t(vy);
  w[WORD_SPEED_X] = int16_t(-vx);
  w[WORD_SPEED_Y] = int16_t(-vy);
  w[WORD_FACING] = 0;
  w[WORD_STATE] = STATE_GROUND;
  w[WORD_STEP] = 0;
  // Starts the husk's age, which husk_tick counts down from here.
  w[WORD_BEATS] = -1;
  // The husk kind decides its points, so it is drawn from the demo's generator to come out the
  // same in a replay. The double remainder keeps a negative draw in 0 to 9: -3 becomes 7.
  const int32_t husk = SPRITE_HUSK + (demo.rand() % 10 + 10) % 10;
  // WORD_HOME held the height of the bob and now holds the points that husk_tick awards.
  w[WORD_HOME] = sprites[husk].words[0];
  show_sprite(i, husk);
}

// A stomped creature: falls and bounces, fades, and ends taken, on lava or old.
// Its word 5 counts its age down from -1.
void husk_tick(int32_t i) {
  World_Object& h = objects[i];
  move_actor(i, h.words[WORD_BEATS] >= HUSK_SLOW ? 0 : 1, false);
  Words w(h);
  // From -701 the blend climbs by one every 30 ticks: -730 gives 1 and -800, the last age shown,
  // gives 3.
  if (w[WORD_BEATS] < HUSK_FADE) h.blend = uint8_t(-(w[WORD_BEATS] - HUSK_FADE) / 30);
  update_shadow(i);
  w[WORD_BEATS] = int16_t(w[WORD_BEATS] - 1);
  bool ended = w[WORD_BEATS] < HUSK_END;
  // Starting at -1, the word first falls below -70 on the 70th tick. Until then a player still
  // standing where the stomp happened cannot collect the husk.
  if (!ended && w[WORD_BEATS] < HUSK_TAKEN && touches_player(h)) {
    add_points_with_text(w[WORD_HOME], h.x, h.y, h.z + 5);
    engine_play_sample(12);
    ended = true;
  }
  if (!ended && on_lava(h)) {
    spawn_object(SPAWN_BUBBLE, 2, 24, 15, h.x, h.y, h.z, 0);
    ended = true;
  }
  if (!ended) return;
  // All three endings meet here, so a husk is counted off once. When this makes zero, play_tick
  // finishes the level on its next tick.
  zk.enemy_count--;
  remove_object(i);
}

// An object of the spawn pool (hashed apart).
bool spawned(int32_t object) {
  for (const int16_t s : zk.spawn_pool.objects)
    if (s == object) return true;
  return false;
}

void move_player(double dx, double dy, double dz) {
  const World_Object& p = objects[zk.player];
  position_object(zk.player, p.x + dx, p.y + dy, p.z + dz);
}

// The player's controls and the level objects while playing.
void play_tick() {
  const uint8_t* k = jxframe::keys();
  if (k && k[OS_SCAN_F5] == 1 && !demo.playback && flow.level < 50) zk.level_finished = zk.leave_pending = 1;
  const uint8_t move = movement_byte();
  World_Object& p = objects[zk.player];
  if ((move & MOVE_FLAP) && !flow.dying) p.words[WORD_BEATS] = FLAP_BEATS;
  if (on_lava(p)) kill_player();
  // Only an exact zero finishes the level; a negative count does not.
  if (zk.enemy_count == 0) zk.level_finished = zk.leave_pending = 1;
  if (!flow.dying) {
    if ((move & MOVE_FIRE) && zk.fire_cooldown == 0) {
      zk.fire_cooldown = FLAME_TICKS;
      engine_play_sample(15);
    }
    {
      // The block ends w before move_actor works on the same object.
      Words w(p);
      steer(w, move);
    }
    move_actor(zk.player, 0, true);
  }
  // Runs after the player has moved and before the creatures are ticked, so they are tested
  // against this tick's flame. A shot just fired therefore already reads 59 here.
  place_flame();
  // A creature that kills the player ends the loop, so the objects after it do not move in that
  // tick.
  for (int32_t i = 1; i <= last_object && i < TW_OBJECTS && !flow.dying; ++i) {
    const World_Object& o = objects[i];
    // An object whose shadow word is -1 is passed over, whatever its sprite.
    if (o.words[WORD_SHADOW] == -1 || i == zk.player) continue;
    if (in(o.sprite, SPRITE_KEY, SPRITE_GEM_LAST))
      pickup(i);
    else if (in(o.sprite, SPRITE_CREATURE, SPRITE_CREATURE_LAST))
      creature_tick(i);
    else if (in(o.sprite, SPRITE_HUSK, SPRITE_HUSK_LAST))
      husk_tick(i);
  }
}

void entry_flight() {
  zk.zoom += 0.2;
  move_player(0.15, -0.5, -0.5);
  if (zk.zoom <= ZOOM_PLAY) return;
  // Puts the player exactly on the start, so no rounding from the many small steps of the flight
  // is left in the position.
  position_object(zk.player, zk.start_x, zk.start_y, zk.start_z);
  zk.zoom = ZOOM_PLAY;
  // The demo's counters start at zero with the first tick of play, so a recording and its playback
  // line up there.
  demo.rand_count = 0;
  demo.movement_position = 0;
  zk.level_caption_timer = CAPTION_TICKS;
  zk.level_entry = 0;
}

void leave_flight() {
  // Counted down before the block below sets it, so the first tick of leaving shows the full 130.
  zk.level_end_caption_timer = std::max(0.0f, zk.level_end_caption_timer - 1);
  if (zk.flame >= 0) park(zk.flame);
  // Happens once for each finish: the flag is cleared here, while level_finished keeps this
  // function running every tick.
  if (zk.leave_pending) {
    zk.level_end_caption_timer = CAPTION_TICKS;
    engine_play_sample(2);
    zk.leave_pending = 0;
    animate_object_by_name(zk.player, "player_leave_level", -1, 0);
    animate_object_by_name(zk.player_shadow, "player_leave_level", -1, 0);
    objects[zk.player].blend = 0;
  }
  zk.zoom -= 0.2;
  if (tws.end_countdown < 0) {
    const World_Object& p = objects[zk.player];
    const double side = p.width / 3.0;
    // A floor higher than the player at either probe holds z for this tick; the flight still rises
    // and drifts right.
    const bool wall = get_floor_height(p.x - side, p.z - 2) > p.y || get_floor_height(p.x + side, p.z - 2) > p.y;
    move_player(0.15, 0.5, wall ? 0 : 0.5);
  }
  if (zk.zoom >= ZOOM_FLIGHT) return;
  zk.zoom = ZOOM_FLIGHT;
  if (flow.level < level_count - 1) {
    zk.level_entry = 1;
    flow.level++;
    zk.level_finished = 0;
    // Comes last, after the level number and the flags have been set. update_game checks the
    // objects again afterwards.
    start_level();
  } else if (tws.end_countdown == -1) {
    // Set only from -1, so a countdown that is running or has ended does not start over.
    tws.end_countdown = GAME_END_TICKS;
  }
}

void dying_tick() {
  zk.zoom = std::max(zk.zoom - 1.2, ZOOM_FLIGHT);
  objects[zk.player].blend = 0;
  // Waits until the current death animation has no repeats left. Stage 1 then starts the second
  // animation, and the end of that one loses the life.
  if (!Object_EStuff || Object_EStuff[zk.player].repeat != 0) return;
  if (zk.death_stage == 1) {
    zk.death_stage = 2;
    animate_object_by_name(zk.player, "player_die1", 1, 8);
    animate_object_by_name(zk.player_shadow, "player_die1", 1, 8);
  } else {
    flow.life_lost = true;
  }
}

// The walking or flying picture of the player's facing and step phase.
void player_picture() {
  World_Object& p = objects[zk.player];
  const int32_t step = p.words[WORD_STEP];
  const bool air = p.words[WORD_STATE] == STATE_AIR;
  const char* name = p.words[WORD_FACING] == 0 ? (air ? "player_left" : "player_left_walking")
                                         : (air ? "player_right" : "player_right_walking");
  const int animation = find_by_name(find_animated_sprite_bitmap, name);
  if (animation < 0) {
    fail("cant find the sprites %s", name);
    return;
  }
  const int32_t phase = std::max<int32_t>(step, 0);
  // Eight pictures of 100 phases each. In the second half, walking starts over at 0 while flying
  // runs backwards: phase 1000 is picture 2 on the ground and 5 in the air.
  const int32_t frame = phase < 800 ? phase / 100 : air ? (1599 - phase) / 100 : (phase - 800) / 100;
  asign_animation_to_object(zk.player, animation, -1, std::max(frame, 0));
  asign_animation_to_object(zk.player_shadow, animation, -1, std::max(frame, 0));
  // Set back after the animation is assigned, so the touch tests see the same player size for each
  // picture.
  p.height = sprites[SPRITE_PLAYER].height;
  p.width = sprites[SPRITE_PLAYER].width;
  p.blend = 0;
}

void place_player_shadow() {
  const World_Object& p = objects[zk.player];
  position_object(zk.player, p.x, p.y, p.z);
  if (zk.player_shadow < 0) return;
  World_Object& s = objects[zk.player_shadow];
  s.shade = 0;
  s.blend = 0;
  s.height = int16_t(p.height / 3);
  if (has_no_floor(p.x, p.z))
    park(zk.player_shadow);
  else
    position_object(zk.player_shadow, p.x, get_floor_height(p.x, p.z), p.z - 0.1);
}

}  // namespace

void update_game() {
  if (!zk.level_loaded || !objects || !sprites || zk.player < 0 || zk.flame < 0) return;
  const uint8_t* k = jxframe::keys();
  const double elapsed = jxframe::time_step() * 3;
  update_animated_bitmaps(elapsed);
  update_moving_cells(elapsed);
  update_animated_objects(elapsed);

  if (tws.end_countdown > 0) {
    if (k && k[OS_SCAN_A])
      tws.end_countdown = 0;
    else
      tws.end_countdown -= 1;
    // Reached by a key or by the count. The value then stays at zero, which the test above
    // rejects, so the game ends once.
    if (tws.end_countdown <= 0) {
      flow.lives = 1;
      flow.life_lost = true;
    }
  }
  // Keeps the table index valid whatever the level number is.
  const int32_t level = std::clamp<int32_t>(flow.level, 0, LEVELS - 1);
  if (textured_sky) {
    zk.sky_offset_x += 0.01 * level_table.sky_scroll_x[level];
    zk.sky_offset_z += 0.01 * level_table.sky_scroll_z[level];
    while (zk.sky_offset_z < 0) zk.sky_offset_z += 256;
  }
  animate_water(0.5);
  spawn_lava_bubbles();
  update_doors();
  update_elevators();
  if (jxframe::fatal()) return;
  if (demo.playback && !flow.menu_open) twshell::scroll_credits(zk.credits_scroll);
  if (k && k[OS_SCAN_P] == 1 && tws.key_delay == 0 && !demo.playback) {
    flow.paused = !flow.paused;
    // Blocks another toggle until the delay has run out, so one key press does not flip the pause
    // back.
    tws.key_delay = 51;
  }
  if (zk.level_entry && !demo.playback && k && k[OS_SCAN_S] == 1) {
    demo.recording = true;
    demo.rand_count = 0;
    demo.movement_position = 0;
  }
  // Extra lives; a life won also moves the threshold on, so a score that
  // keeps rising wins no second life for the same threshold.
  if (flow.score > zk.last_seen_score && !demo.playback) {
    if (flow.score >= zk.next_extra_life) {
      engine_play_sample(9);
      zk.extra_life_timer = 80;
      flow.lives++;
      zk.next_extra_life = next_threshold(flow.score);
    }
  } else {
    // Also taken in playback, where the threshold follows the score but no life is given. Going
    // back to a lower score brings the lower thresholds back.
    zk.next_extra_life = next_threshold(flow.score);
  }
  zk.last_seen_score = flow.score;

  if (!zk.level_entry && !zk.level_finished) play_tick();
  if (jxframe::fatal()) return;
  update_spawned_objects();
  twshell::view_keys(zk.view_tilt, zk.background_height);
  demo.step();
  if (jxframe::fatal()) return;
  if (zk.level_entry) entry_flight();
  zk.level_caption_timer = std::max(0.0f, zk.level_caption_timer - 1);
  // play_tick may have set the flag a moment ago, so the flight out begins in the tick that
  // finished the level.
  if (zk.level_finished) leave_flight();
  // leave_flight may have started another level, so what the top of the function checked has to be
  // checked again.
  if (jxframe::fatal() || !zk.level_loaded || !objects) return;
  if (flow.dying) dying_tick();
  World_Object& p = objects[zk.player];
  zk.camera_x = p.x;
  zk.camera_z = p.z + 18;
  // The entry, leaving and death phases run their own animations, which this picture would
  // overwrite.
  if (!flow.dying && !zk.level_finished && !zk.level_entry) player_picture();
  if (jxframe::fatal()) return;
  place_player_shadow();
}

uint32_t state_hash() {
  // FNV-1a over the rules' state and every level object; the lives apart,
  // since a demo replays its game without any.
  uint32_t h = 2166136261u;
  auto mix = [&h](const void* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(p)[i]) * 16777619u;
  };
  // Values are mixed one by one at their own size, which keeps struct padding out. Changing a type
  // or the order of these calls changes the hash.
  auto value = [&mix](const auto& v) { mix(&v, sizeof v); };
  value(flow.level);
  value(flow.score);
  value(flow.life_lost);
  value(flow.dying);
  value(flow.paused);
  value(tws.end_countdown);
  value(demo.movement_position);
  value(demo.rand_count);
  value(zk.level_entry);
  value(zk.level_finished);
  value(zk.leave_pending);
  value(zk.level_caption_timer);
  value(zk.level_end_caption_timer);
  value(zk.extra_life_timer);
  value(zk.next_extra_life);
  value(zk.zoom);
  value(zk.view_tilt);
  value(zk.fire_cooldown);
  value(zk.enemy_count);
  value(zk.death_stage);
  value(zk.invulnerable);
  for (const DoorKind& d : zk.doors) {
    value(d.cell);
    value(d.target);
    value(d.count);
    value(d.moving);
    value(d.accumulator);
  }
  for (const Elevator& e : zk.elevators) {
    value(e.wait);
    value(e.target);
    value(e.cell);
  }
  if (!objects) return h;
  const int32_t last = std::min<int32_t>(last_object, TW_OBJECTS - 1);
  for (int32_t i = 1; i <= last; ++i) {
    // Sparks and bubbles have a hash of their own in spawn_hash, so a difference in them alone
    // does not show here.
    if (spawned(i)) continue;
    const World_Object& o = objects[i];
    mix(&o.sprite, sizeof o.sprite);
    // Reads three adjacent fields from height on, as the line for x does below, so both depend on
    // the member order of World_Object.
    mix(&o.height, 3 * sizeof(int16_t));
    mix(&o.blend, 1);
    mix(o.words, sizeof o.words);
    mix(&o.x, 3 * sizeof(double));
  }
  return h;
}

uint32_t spawn_hash() {
  uint32_t h = 2166136261u;
  if (!objects) return h;
  for (const int16_t i : zk.spawn_pool.objects) {
    if (i < 0 || i >= TW_OBJECTS) continue;
    // Hashes the written byte form of the object, not its memory. Slots holding no valid index add
    // nothing.
    uint8_t b[TW_OBJECT_BYTES];
    tw_object_write(&objects[i], b);
    for (const uint8_t byte : b) h = (h ^ byte) * 16777619u;
  }
  return h;
}

}  // namespace zardek
