// The enemies' side of the tick: groups entering along their movements, the
// swaying formation, attacks, the capture beam and the rescue of a captured
// ship. Every random decision draws through rules_rand, so recorded demos
// replay the enemies exactly.
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>

#include "games/jxmoltra/moltra_rules.h"
#include "tileworld/tw_anim.h"
#include "tileworld/tw_engine.h"
#include "tileworld/tw_object.h"
#include "tileworld/tw_world.h"

namespace moltra {

// Runs the enemies for one tick and holds the state they share. update_enemies sways the
// formation, reads and releases groups, picks attackers, then steps, draws and ram-tests the
// pool's objects one by one. W_STATE drives an enemy: zero or more means it still flies its entry
// movement, negative values are the later phases. The other words change meaning with the state,
// so a state change must also set the words the next state reads. A captured ship lives in the
// same pool but is not counted in in_play. set_play_field must have run before positions are used.
Field field;
Enemies enemies;
Play state;

// The result lies in 0..n - 1 even for a negative draw, because the remainder keeps its sign: -7
// with n 5 gives -2, then 3. n must be above 0.
int32_t roll(int32_t n) {
  const int32_t r = rules_rand() % n;
  return r < 0 ? r + n : r;
}

// Cuts toward zero and clamps to the int32_t range, since converting a double outside it is
// undefined. The negated comparison also catches NaN, which becomes 0.
int32_t whole(double v) {
  if (!(v > INT32_MIN)) return v != v ? 0 : INT32_MIN;
  if (v >= INT32_MAX) return INT32_MAX;
  return int32_t(v);
}

// A level number outside the table falls back to entry 0, so callers need no range check.
const Level& level() { return levels[state.level >= 0 && state.level < LEVELS ? state.level : 0]; }
bool bonus_stage() { return level().type == LEVEL_BONUS; }

namespace {

// Headings are tenths of a degree, 3600 to a turn. 0 points right and -900 (or 2700) points toward
// the ship.
constexpr double kRadians = 6.28 / 3600;
constexpr int32_t kSweepLow = 2100, kSweepHigh = 3300;

int16_t word16(double v) {
  const int32_t w = whole(v);
  return int16_t(w < INT16_MIN ? INT16_MIN : w > INT16_MAX ? INT16_MAX : w);
}

// h brought into lowest..lowest + 3599.
int32_t wrap(int32_t h, int32_t lowest) {
  int32_t r = (h - lowest) % 3600;
  // The remainder of a negative number is negative. For h -1000 and lowest -900 it is -100, raised
  // to 3500, and the result is 2600.
  if (r < 0) r += 3600;
  return r + lowest;
}

double path_speed() { return level().path_speed; }
double dive_speed() { return level().dive_speed; }
bool alive() { return !player.dead; }

World_Object& object(int16_t o) { return objects[o]; }
int16_t state_of(int16_t o) { return objects[o].words[W_STATE]; }
bool in_states(int16_t o, int32_t lowest, int32_t highest) {
  const int32_t s = state_of(o);
  return s >= lowest && s <= highest;
}

// One step of `step` along heading h.
void move(int16_t o, int32_t h, double step, bool mirrored = false) {
  World_Object& e = object(o);
  const double dx = cos(h * kRadians) * step;
  e.x = e.x + (mirrored ? -dx : dx);
  // z grows toward the ship, so the sine is subtracted: at -900 it is about -1 and z rises by the
  // step.
  e.z = e.z - sin(h * kRadians) * step;
}

void move_heading(int16_t o, double step) { move(o, word(o, W_HEADING), step); }

// Toward `target` by at most `step`; true once there.
bool approach(double& value, double target, double step) {
  if (fabs(target - value) <= step) {
    value = target;
    return true;
  }
  value += target > value ? step : -step;
  return false;
}

// The turn follows the numbers, not the shorter way round, so callers first bring heading and
// target into suitable ranges. A step below 1 is cut to 0 and turns nothing.
void turn(int16_t o, int32_t target, double step) {
  word(o, W_HEADING) = turn_heading(word(o, W_HEADING), target, whole(step));
}

bool near_slot(int16_t o, double distance) {
  // From TO_SLOT on, W_COUNT is the slot number; before that it was the frame countdown.
  const int32_t slot = word(o, W_COUNT);
  return fabs(object(o).x - formation_x(slot)) < distance && fabs(object(o).z - formation_z(slot)) < distance;
}

double field_depth(double part) { return field.za + part * (field.zb - field.za); }

int32_t attackers() {
  int32_t n = 0;
  for (int16_t o : play.enemies)
    if (!object_free(o) && in_states(o, -39, -20)) ++n;
  return n;
}

// The sweep's next target from heading h: a draw in h - 500 .. h + 499 that
// lands in the sweep range. When no draw can land there, a playback has no
// recorded number left or 1000 draws missed (a generator that repeats
// itself), the nearer end of the range.
int32_t sweep_target(int32_t h) {
  // from..from + 999 (from in 0..3599) wrapped: only its part below 3600 can
  // meet the range.
  const int32_t from = wrap(h - 500, 0);
  // Heading 900 would draw from 400..1399, all below 2100, so no number is spent. Heading 0 draws
  // from 3100..4099, whose start lies in the range.
  const bool reachable = from <= kSweepHigh && from + 999 >= kSweepLow;
  for (int32_t tries = 0; reachable && tries < 1000 && !rules_rand_used_up(); ++tries) {
    const int32_t a = wrap(roll(1000) + h - 500, 0);
    if (a >= kSweepLow && a <= kSweepHigh) return a;
  }
  const int32_t at = wrap(h, 0);
  const int32_t to_low = std::min(wrap(kSweepLow - at, 0), wrap(at - kSweepLow, 0));
  const int32_t to_high = std::min(wrap(kSweepHigh - at, 0), wrap(at - kSweepHigh, 0));
  // A tie goes to the low end: from heading 900 both ends are 1200 away, so the result is 2100.
  return to_low <= to_high ? kSweepLow : kSweepHigh;
}

// A failed lookup just returns false; the callers raise the fatal error with their own text.
bool fatal_anim(const char* name, int32_t* index) {
  char n[TW_NAME_SIZE + 8];
  snprintf(n, sizeof n, "%s", name);
  *index = find_animated_sprite_bitmap(n);
  return *index >= 0;
}

void enter_enemy(char letter, const Group& g) {
  const Movement& m = movements[g.movement];
  const int16_t o = find_free_enemy_object();
  if (o < 0) return;
  char name[16];
  snprintf(name, sizeof name, "enemy_%c", letter);
  int32_t anim = -1;
  if (!fatal_anim(name, &anim)) {
    fatal_error("Cant find animated sprite bitmap : %s", name);
    tw_exit(1);
    return;
  }
  World_Object& e = object(o);
  // 'A' is 65, so it takes sprite 40, and the following letters take the sprites after it.
  e.sprite = int16_t(letter - 25);
  if (!set_object_sprite(o)) return;
  // Places are percentages across the field widened by 15 on both sides, so 0 and 100 start
  // outside it. Mirroring turns 20 into 80.
  const double x_place = g.mirrored ? 100 - m.x_place : m.x_place;
  e.x = (field.lx - 15) + x_place * ((field.rx + 15) - (field.lx - 15)) / 100;
  e.z = field.za + (field.zb - field.za) * m.z_place / 100;
  e.y = player.ship_y;
  const Words w{e};
  w[W_STATE] = int16_t(waves.counter);
  // Movement and frame share one word: movement 2, frame 3 is 203.
  w[W_PATH] = int16_t(g.movement * 100);
  // A negative count means the frame's duration has not begun; follow_movement makes it positive
  // once the enemy has turned to the frame's heading.
  w[W_COUNT] = int16_t(-m.durations[0]);
  w[W_ANIM] = int16_t(anim);
  w[W_HEADING] = int16_t(m.heading * 10);
  w[W_MIRRORED] = g.mirrored;
  w[W_DIVE] = 0;
  w[W_LETTER] = int16_t(letter);
  ++enemies.in_play;
  // The draw comes before the depth test, so it is spent even when the enemy is too low to fire.
  // Reordering these conditions would shift the random numbers of a replay.
  if (state.level >= 2 && !bonus_stage() && roll(100) < enemies.fire_chance && e.z < field_depth(0.60))
    enemy_fire(o);
}

// The last frame flown: a slot of the enemy's letter, or off the field.
void take_slot(int16_t o) {
  if (bonus_stage()) {
    object(o).x = PARKED;  // it still counts as in play
    return;
  }
  // Later states move without mirroring, so the heading is turned into the true direction before
  // the flag is cleared.
  if (word(o, W_MIRRORED)) {
    word(o, W_HEADING) = int16_t(mirror_angle(word(o, W_HEADING)));
    word(o, W_MIRRORED) = 0;
  }
  word(o, W_HEADING) = int16_t(wrap(word(o, W_HEADING), -900));
  const char letter = char(word(o, W_LETTER));
  for (int32_t slot = 0; slot < SLOTS; ++slot) {
    if (enemies.reserved[slot] || !level().forces || level().forces[slot / 8][slot % 8] != letter) continue;
    // The slot stays reserved while its enemy attacks, which lets the enemy return to it through
    // the W_COUNT it keeps.
    enemies.reserved[slot] = 1;
    word(o, W_COUNT) = int16_t(slot);
    word(o, W_STATE) = TO_SLOT;
    if (state.level >= 4 && !bonus_stage() && roll(100) < enemies.fire_chance * 2 / 3 &&
        object(o).z < field_depth(0.65))
      enemy_fire(o);
    return;
  }
  word(o, W_STATE) = NO_SLOT;
}

void follow_movement(int16_t o, double p) {
  const int32_t m = word(o, W_PATH) / 100, f = word(o, W_PATH) % 100;
  // Guards the table lookups below: an unknown movement or a frame past the last ends the flight.
  if (m < 0 || m >= MOVEMENTS || f < 0 || f >= movements[m].frame_count) {
    take_slot(o);
    return;
  }
  const Movement& mv = movements[m];
  // The countdown loses v while the enemy moves v / 100, so a duration is roughly a path length in
  // hundredths of a unit, whatever the speed.
  const double v = p * mv.speeds[f] / 100;
  Word countdown = word(o, W_COUNT);
  bool ended = false;
  if (countdown > 0) {
    countdown = word16(countdown - v);
    ended = countdown <= 0;
  }
  move(o, word(o, W_HEADING), v / 100, word(o, W_MIRRORED) != 0);
  const int32_t target = mv.headings[f] * 10;
  turn(o, target, double(int64_t(mv.turn_rates[f]) * int64_t(p) / 100));
  // With duration 200 the count stays at -200 during the turn, flips to 200 here and then runs
  // down. Duration 0 ends the frame as soon as the heading is reached. A negative duration is
  // stored positive and runs during the turn.
  if (!ended && word(o, W_HEADING) == target) {
    if (countdown < 0)
      countdown = int16_t(-countdown);
    else if (countdown == 0)
      ended = true;
  }
  if (!ended) return;
  ++word(o, W_PATH);
  if (f + 1 < mv.frame_count)
    countdown = int16_t(-mv.durations[f + 1]);
  else
    take_slot(o);
}

void to_slot(int16_t o, double p) {
  const int32_t slot = word(o, W_COUNT);
  const int32_t h = word(o, W_HEADING);
  // The loops below bring the target within half a turn of the heading, so the enemy turns the
  // short way: from 2600, target -900 becomes 2700.
  int32_t target = angle_to_point(object(o).x, object(o).z, formation_x(slot), formation_z(slot));
  while (target - h > 1800) target -= 3600;
  while (h - target > 1800) target += 3600;
  turn(o, target, p * 40 / 100);
  move_heading(o, p * 22 / 10000);
  if (near_slot(o, 2.5)) word(o, W_STATE) = ONTO_SLOT;
}

void onto_slot(int16_t o, double p) {
  const int32_t slot = word(o, W_COUNT);
  // Moves straight at the slot whatever the heading. Steering as in to_slot has a turning circle
  // of about 3.2 units radius (0.22 forward per 4 degrees), so an enemy could circle the slot
  // without meeting it.
  move(o, angle_to_point(object(o).x, object(o).z, formation_x(slot), formation_z(slot)), p * 22 / 10000);
  turn(o, -900, 30);
  if (near_slot(o, 0.5)) word(o, W_STATE) = SETTLING;
}

// Repeated while the enemy sits, because the slots themselves move with the sway.
void sit_on_slot(int16_t o) {
  const int32_t slot = word(o, W_COUNT);
  object(o).x = formation_x(slot);
  object(o).z = formation_z(slot);
}

void dive(int16_t o, double d) {
  const Words w{object(o)};
  turn(o, w[W_PATH], d * 20 / 100);
  move_heading(o, d * 15 / 10000);
  // W_DIVE is the depth, in percent of the field, at which the dive ends; W_PATH is the heading
  // aimed at when the attack began.
  if (!(object(o).z > field_depth(w[W_DIVE] / 100.0))) return;
  if (alive() && roll(100) < 70) enemy_fire(o);
  if (roll(100) < 30) {
    w[W_HEADING] = int16_t(wrap(w[W_HEADING], 0));
    // A path equal to the heading makes sweep draw a fresh target on its first tick.
    w[W_PATH] = w[W_HEADING];
    w[W_STATE] = SWEEP;
    return;
  }
  w[W_STATE] = TURNING;
  const bool back = player.dead || player.rescue != RESCUE_NONE ||
                    (roll(100) < 25 && enemies.in_play > enemies.attacker_limit);
  // Half a turn sends the enemy back up to its slot, a full turn is a loop that carries on the
  // attack. W_DIVE -1 tells turning which one it was.
  const int32_t turn_by = back ? 1800 : 3600;
  if (back) w[W_DIVE] = -1;
  w[W_PATH] = int16_t(w[W_HEADING] + (roll(2) == 1 ? turn_by : -turn_by));
}

void turning(int16_t o, double d) {
  const Words w{object(o)};
  turn(o, w[W_PATH], d * 19 / 100);
  move_heading(o, d * 15 / 10000);
  // Equality is reached exactly because turn_heading lands on its target instead of passing it.
  if (w[W_HEADING] != w[W_PATH]) return;
  // Both brought into 0..3599, so the sweep starts from where it is.
  w[W_HEADING] = int16_t(wrap(w[W_HEADING], 0));
  w[W_PATH] = w[W_HEADING];
  if (w[W_DIVE] == -1) {
    // These conditions keep captures to one at a time and leave enough enemies in play; failing
    // any of them, the enemy sweeps instead.
    w[W_STATE] = TO_SLOT;
  } else if (w[W_LETTER] == 'D' && !player.double_fighter && player.rescue == RESCUE_NONE &&
             object(o).x > field.lx && object(o).x < field.rx && enemies.in_play > enemies.attacker_limit &&
             alive() && !captured_ship_exists() && !capture_in_progress()) {
    engine_play_sample(SAMPLE_TRY_CAPTURE);
    w[W_STATE] = CAPTURE_APPROACH;
    // The approach turns to -900, so a heading of 2700 must become -900 first or the enemy would
    // spin a full circle.
    w[W_HEADING] = int16_t(wrap(w[W_HEADING], -1800));
  } else {
    w[W_STATE] = SWEEP;
  }
}

void sweep(int16_t o, double d) {
  const Words w{object(o)};
  if (w[W_HEADING] == w[W_PATH]) w[W_PATH] = int16_t(sweep_target(w[W_HEADING]));
  turn(o, w[W_PATH], d * 5 / 100);
  move_heading(o, d * 15 / 10000);
  // Past the near edge the enemy comes back in from the far one. With few enemies left it attacks
  // again at once instead of going to its slot.
  if (object(o).z > field.zb + 10) {
    object(o).z = field.za - 10;
    w[W_HEADING] = -900;
    w[W_STATE] = alive() && enemies.in_play <= enemies.attacker_limit ? ATTACK : TO_SLOT;
  }
}

void capture_ship(int16_t captor, double d) {
  const int16_t o = find_free_enemy_object();
  if (o < 0) return;
  int32_t anim = -1;
  if (!fatal_anim("PLAYER_CAPTURED", &anim)) {
    fatal_error("Cant find animated sprite bitmap 'player_captured'");
    tw_exit(1);
    return;
  }
  World_Object& s = object(o);
  s.sprite = 1;
  if (!set_object_sprite(o)) return;
  s.x = player.ship_x;
  // The position must be copied before player_hit, which moves ship_y to 9999.
  s.y = player.ship_y;
  s.z = player.ship_z;
  const Words w{s};
  w[W_STATE] = CAPTURED_RISING;
  // Two full turns above 900. Turning by 70 a tick toward a captor at -900 covers 9000 in 129
  // ticks, so the ship spins as it rises.
  w[W_HEADING] = 8100;
  w[W_MIRRORED] = 0;
  w[W_DIVE] = captor;
  w[W_ANIM] = int16_t(anim);
  w[W_LETTER] = 0;
  player_hit(0, false);
  engine_play_sample(SAMPLE_CAPTURED);
  player.captured = 1;
  // Shortens the beam to about 190 more ticks: at dive speed 100 it gets 1900 and loses 10 a tick.
  word(captor, W_PATH) = word16(d * 190 / 10);
}

void beam(int16_t o, double d) {
  const Words w{object(o)};
  w[W_PATH] = word16(w[W_PATH] - whole(d / 10));
  // A jumping ship escapes the beam. After a capture alive() is false, so the same beam takes no
  // second ship.
  if (fabs(player.ship_x - object(o).x) < 6 && alive() && player.jump_offset == 0) capture_ship(o, d);
  if (w[W_PATH] < 1) {
    w[W_STATE] = SWEEP;
    w[W_PATH] = w[W_HEADING];
  }
}

// The captor of a captured ship, or -1 when its number is not an enemy.
int16_t captor_of(int16_t o) {
  // W_DIVE of a captured ship is its captor's object number, checked against the pool before it is
  // used as an index.
  const int16_t c = word(o, W_DIVE);
  for (int16_t e : play.enemies)
    if (e == c) return c;
  return -1;
}

void captured_ship(int16_t o) {
  const Words w{object(o)};
  World_Object& s = object(o);
  const int16_t c = captor_of(o);
  switch (w[W_STATE]) {
    case CAPTURED_RISING: {
      // A captor shot before the ship reached it frees the ship as well.
      if (c < 0 || object_free(c)) {
        w[W_STATE] = CAPTURED_RIDING;
        // The call goes one level deep, as the state has changed; the riding case then frees the
        // ship in this same tick.
        return captured_ship(o);
      }
      const double px = object(c).x, pz = object(c).z - 2.2;
      move(o, angle_to_point(s.x, s.z, px, pz), 0.045);
      turn(o, word(c, W_HEADING), 70);
      if (fabs(s.x - px) < 0.5 && fabs(s.z - pz) < 0.5) w[W_STATE] = CAPTURED_RIDING;
      break;
    }
    case CAPTURED_RIDING:
      if (c < 0 || object_free(c)) {
        w[W_STATE] = FREED_SPINNING;
        // A rescue under way stops new attacks and captures, and sends ending dives back to the
        // formation unless they go into a sweep.
        player.rescue = RESCUE_SPINNING;
        if (alive()) engine_play_sample(SAMPLE_JOIN_FIGHTER);
        break;
      }
      s.x = object(c).x;
      s.y = object(c).y;
      s.z = object(c).z - 2.2;
      w[W_HEADING] = word(c, W_HEADING);
      break;
    case FREED_SPINNING:
      if (player.dead) {
        spawn_explosion(2, 12, s.x, s.y, s.z);
        s.x = PARKED;
        player.rescue = RESCUE_NONE;
        player.double_fighter = 0;
        break;
      }
      w[W_HEADING] = int16_t(w[W_HEADING] + 30);
      // The ship keeps spinning until attackers and bullets are gone. From -900 that takes at
      // least 151 ticks at 30 a tick.
      if (w[W_HEADING] > 3600 && !attack_or_bullets()) {
        w[W_STATE] = FREED_TO_MIDDLE;
        // Below zero the turn to 900 goes on in the direction of the spin: 3630 becomes -3570.
        w[W_HEADING] = int16_t(wrap(w[W_HEADING], -3600));
        player.rescue = RESCUE_TO_MIDDLE;
      }
      break;
    case FREED_TO_MIDDLE: {
      double x = s.x;
      // The right half's place in a pair 4 units apart centred on the field.
      const bool there = approach(x, field.mx + 2, 0.1);
      s.x = x;
      turn(o, 900, 20);
      if (there && w[W_HEADING] == 900) {
        w[W_STATE] = FREED_DOWN;
        player.rescue = RESCUE_DOWN;
      }
      break;
    }
    case FREED_DOWN: {
      double z = s.z;
      if (approach(z, player.ship_z, 0.1)) {
        s.x = PARKED;
        player.rescue = RESCUE_NONE;
        player.double_fighter = 1;
      } else {
        s.z = z;
      }
      break;
    }
    default: break;
  }
}

// p and d: the level's path and dive speeds.
void step(int16_t o, double p, double d) {
  const Words w{object(o)};
  // One state is handled per tick, so a state set here takes effect on the next one.
  if (w[W_STATE] >= 0) return follow_movement(o, p);
  switch (w[W_STATE]) {
    case TO_SLOT: to_slot(o, p); break;
    case ONTO_SLOT: onto_slot(o, p); break;
    case SETTLING:
      sit_on_slot(o);
      turn(o, -900, 20);
      if (w[W_HEADING] == -900) w[W_STATE] = IN_FORMATION;
      break;
    case IN_FORMATION: sit_on_slot(o); break;
    case NO_SLOT:
      w[W_PATH] = int16_t(angle_to_point(object(o).x, object(o).z, player.ship_x, player.ship_z));
      w[W_STATE] = FLYING_OFF;
      break;
    case FLYING_OFF:
      w[W_HEADING] = w[W_PATH];
      move_heading(o, d * 16.923 / 10000);
      if (object(o).z > field.zb + 10) {
        object(o).x = PARKED;
        // An enemy that found no slot leaves play for good, unlike one parked in the bonus stage.
        --enemies.in_play;
      }
      break;
    case ATTACK: {
      int32_t h = angle_to_point(object(o).x, object(o).z, player.ship_x, player.ship_z);
      // Keeps the turn from the formation's -900 short: 2600 becomes -1000, just 100 away.
      if (h > 1800) h -= 3600;
      w[W_PATH] = int16_t(h);
      w[W_DIVE] = int16_t(40 + roll(35));
      w[W_STATE] = DIVE;
      break;
    }
    case DIVE: dive(o, d); break;
    case TURNING: turning(o, d); break;
    case SWEEP: sweep(o, d); break;
    case CAPTURE_APPROACH:
      turn(o, -900, d * 30 / 100);
      move_heading(o, d * 11.538 / 10000);
      if (w[W_HEADING] == -900) w[W_STATE] = CAPTURE_DESCENT;
      break;
    case CAPTURE_DESCENT:
      move(o, -900, d * 8.333 / 10000);
      if (object(o).z >= field.zb + 2.5) {
        w[W_STATE] = BEAM;
        w[W_PATH] = 3000;
      }
      break;
    case BEAM: beam(o, d); break;
    default:
      if (w[W_STATE] <= CAPTURED_RISING && w[W_STATE] >= -49) captured_ship(o);
      break;
  }
}

// The beam halves beside a captor in its descent or beam.
void place_beam(int16_t o) {
  Enemies& s = enemies;
  if (++s.beam_placements % 6 == 0) {
    s.beam_sprite = s.beam_sprite >= 4 ? 0 : s.beam_sprite + 1;
    s.beam_blend = s.beam_blend >= 6 ? 0 : s.beam_blend + 1;
    for (int16_t b : play.beam) {
      object(b).sprite = int16_t(51 + s.beam_sprite);
      if (!set_object_sprite(b)) return;
      // The counter runs 0..6 and folds at 3, giving blends 0, 1, 2, 3, 2, 1, 0.
      object(b).blend = uint8_t(s.beam_blend <= 3 ? s.beam_blend : 6 - s.beam_blend);
    }
  }
  const World_Object& e = object(o);
  object(play.beam[1]).mirror_x = 1;
  position_object(play.beam[0], e.x - 4, e.y, e.z);
  position_object(play.beam[1], e.x + 4, e.y, e.z);
}

void picture(int16_t o) {
  World_Object& e = object(o);
  if (e.x != PARKED) {
    const int32_t anim = e.words[W_ANIM];
    if (anim >= 0 && anim < animated_bitmap_count) {
      const int32_t heading = e.words[W_MIRRORED] ? mirror_angle(e.words[W_HEADING]) : e.words[W_HEADING];
      const int32_t h = wrap(heading + 850, 0);
      // h in 0..3599 keeps the frame below frame_count. With 16 frames, heading -900 gives h 3550
      // and frame 0, heading 900 gives h 1750 and frame 8.
      const int32_t frames = animated_bitmap_index[anim].frame_count;
      asign_animation_to_object(o, anim, -1, (3599 - h) * frames / 3600);
    }
  }
  position_object(o, e.x, e.y, e.z);
}

void all_entered_check() {
  // Set once per level start and kept: enemies that leave the formation later do not undo it, and
  // attacks and the ramp wait for it.
  if (enemies.all_entered || !waves_done()) return;
  for (int16_t o : play.enemies)
    if (!object_free(o) && state_of(o) != IN_FORMATION) return;
  for (int32_t g = 0; g < waves.group_count; ++g)
    if (waves.groups[g].entered < waves.groups[g].count) return;
  enemies.all_entered = 1;
  enemies.attack_timer = enemies.attack_time / 3;
  if (bonus_stage()) {
    state.bonus_started = true;
    start_bonus_result();
  }
}

void read_groups(double t) {
  if (!(waves.next_group_clock >= 0) || player.dead) return;
  waves.next_group_clock = float(waves.next_group_clock - path_speed() * t / 100);
  if (waves.next_group_clock > 0) return;
  if (!waves_done()) engine_play_sample(SAMPLE_ENEMY_WAVE);
  waves.enemy_count = 0;
  // Groups with no wait between them are read in the same tick; reading stops at the first that
  // sets a clock or when none is left.
  while (read_next_wave() && waves.next_group_clock == 0) {
  }
}

void dispatch_attack(double t) {
  if (!enemies.all_entered || player.dead || player.rescue != RESCUE_NONE) return;
  enemies.attack_timer = float(enemies.attack_timer - t * 5);
  if (enemies.attack_timer > 0) return;
  const int32_t span = whole(2 * enemies.attack_time);
  // The next wait is attack_time plus a draw below twice that: 100 gives 100..299. It restarts
  // even when the attacker limit then refuses the attack.
  enemies.attack_timer = float(enemies.attack_time + (span > 0 ? roll(span) : 0));
  if (attackers() >= enemies.max_attackers) return;
  int16_t chosen = -1;
  for (int16_t o : play.enemies)
    if (!object_free(o) && state_of(o) == IN_FORMATION && word(o, W_LETTER) == 'D' && roll(100) < 15) {
      chosen = o;
      break;
    }
  // If no 'D' was drawn, tries random pool places; after 100 misses the loop below takes the first
  // enemy in formation, if there is one.
  for (int32_t i = 0; chosen < 0 && i < 100; ++i) {
    const int16_t o = play.enemies[roll(ENEMY_POOL)];
    if (!object_free(o) && state_of(o) == IN_FORMATION) chosen = o;
  }
  for (int16_t o : play.enemies)
    if (chosen < 0 && !object_free(o) && state_of(o) == IN_FORMATION) chosen = o;
  if (chosen < 0) return;
  word(chosen, W_STATE) = ATTACK;
  engine_play_sample(SAMPLE_ENEMY_WAVE);
}

void groups_entering(double t) {
  for (int32_t i = 0; i < waves.group_count; ++i) {
    Group& g = waves.groups[i];
    if (g.entered >= g.count) continue;
    g.spawn_clock = float(g.spawn_clock - path_speed() * t / 100);
    if (g.spawn_clock > 0) continue;
    g.spawn_clock = movements[g.movement].spawn_interval;
    // A '.' or space uses up its turn without an enemy, leaving a gap in the group.
    const char c = g.forces[g.entered++];
    if (c >= 'A' && c <= 'Z') {
      enter_enemy(c, g);
    } else if (c != '.' && c != ' ') {
      fatal_error("Wrong enemy type! : %c", isprint(uint8_t(c)) ? c : '?');
      tw_exit(1);
      g.entered = g.count;
    }
  }
}

}  // namespace

Word word(int16_t o, int n) { return Word{objects[o], n}; }

void set_play_field() {
  const double s = tw_settings.cell_size, r = tw_settings.rows;
  field.lx = 31 * s;
  field.rx = 45 * s;
  field.za = s * (r - 12);
  field.zb = s * (r - 4);
  field.mx = field.lx + (field.rx - field.lx) / 2;
}

// Columns run from -4 to 3, and the 3 added centres them at the mean spacing 6: slot 0 lies at -21
// and slot 7 at +21 from the centre.
double formation_x(int32_t slot) { return (slot % 8 - 4) * enemies.spacing + enemies.centre_x + 3; }
double formation_z(int32_t slot) { return (slot / 8) * enemies.spacing * 0.5 + field.za + 2; }

int32_t angle_to_point(double x0, double z0, double x1, double z1) {
  // Avoids dividing by a gap near zero; straight up or down is answered directly.
  if (fabs(x1 - x0) < 0.01) return z0 >= z1 ? 900 : -900;
  // atan covers half a circle, so targets to the left get 1800 added. A target 10 right and 10
  // nearer the ship gives about -450.
  return whole(atan((z1 - z0) / (x0 - x1)) * 573.25) + (x1 < x0 ? 1800 : 0);
}

// Reflects left and right without leaving the heading's own range by much: 300 becomes 1500, while
// 900 and -900 stay.
int32_t mirror_angle(int32_t heading) { return heading - 2 * (wrap(heading, 0) % 1800) + 1800; }

int16_t turn_heading(int16_t heading, int32_t target, int32_t step) {
  if (step < 0) step = 0;
  const int64_t diff = int64_t(target) - heading;
  if (diff <= step && diff >= -int64_t(step)) return int16_t(target);
  return int16_t(diff > 0 ? int64_t(heading) + step : int64_t(heading) - step);
}

int16_t find_free_enemy_object() {
  for (int16_t o : play.enemies)
    if (object_free(o)) {
      objects[o].color_block = 0;
      objects[o].shade = 15;
      return o;
    }
  // Callers must test for -1, as the code goes on if tw_exit returns.
  fatal_error("No more free enemy objects!");
  tw_exit(1);
  return -1;
}

bool captured_ship_exists() {
  for (int16_t o : play.enemies)
    if (!object_free(o) && in_states(o, -49, -40)) return true;
  return false;
}

bool capture_in_progress() {
  for (int16_t o : play.enemies)
    if (!object_free(o) && in_states(o, -39, -30)) return true;
  return false;
}

bool attack_or_bullets() {
  for (int16_t o : play.enemies)
    if (!object_free(o) && in_states(o, -39, -20)) return true;
  for (int16_t b : play.bullets)
    if (!object_free(b)) return true;
  return false;
}

void update_enemies() {
  if (!objects || !play.created || !movements || !waves.groups) return;
  const double t = state.time_step;
  Enemies& s = enemies;
  s.phase += 0.005;
  // The centre sways 4 units either way while the spacing breathes between 5 and 7, four times as
  // fast.
  s.centre_x = field.mx + 4 * sin(s.phase);
  s.spacing = 6 + sin(4 * s.phase);
  all_entered_check();
  read_groups(t);
  dispatch_attack(t);
  groups_entering(t);
  s.fire_countdown = float(s.fire_countdown - t);
  s.fire_tick = false;
  if (s.fire_countdown <= 0 && alive()) {
    s.fire_countdown = s.fire_interval;
    s.fire_tick = true;
  }
  s.shade_phase += 0.07;
  const uint8_t pulse = uint8_t(whole(sin(s.shade_phase) * 4 + 11));
  // Parked afresh each tick and placed again by a captor below, so the beam vanishes with its
  // captor.
  for (int16_t b : play.beam) park_object(b);
  const double p = path_speed(), d = dive_speed();
  for (int16_t o : play.enemies) {
    if (object_free(o)) continue;
    if (objects[o].color_block) objects[o].shade = pulse;
    step(o, p, d);
    if (in_states(o, -32, -31) && !object_free(o)) place_beam(o);
    if (s.fire_tick && in_states(o, -39, -20) && roll(100) < s.fire_chance &&
        objects[o].z < field_depth(0.70) && alive())
      enemy_fire(o);
    // The picture sets the object's new position, so it must come before the ram test.
    picture(o);
    if (!object_free(o)) ram_test(o);
  }
}

void update_ramp() {
  Enemies& s = enemies;
  if (!s.all_entered) return;
  s.ramp_timer = float(s.ramp_timer - state.time_step);
  if (s.ramp_timer > 0 || player.dead) return;
  s.fire_interval = std::max(3.0f, float(s.fire_interval * 0.909));
  s.attack_time = std::max(30.0f, float(s.attack_time * 0.909));
  // The limit is fractional: 2 becomes 2.1, and since two attackers are below that, a third may
  // already join.
  s.max_attackers = std::min(5.0f, float(s.max_attackers * 1.05));
  s.ramp_timer = 450;
}

}  // namespace moltra
