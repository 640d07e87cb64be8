// Level mechanisms and object pools: the level's game objects, shadows,
// bursts, doors, elevators, water, lava bubbles and score texts.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "games/jxzardek/zardek_world.h"
#include "platform/base/jx_base.h"
#include "tileworld/tw_object.h"

namespace zardek {

using twshell::tws;

namespace {

// Sets up the level's fixed stock of objects and moves its doors, elevators, water and lava
// bubbles. Pool objects are created once and then reused: an object whose x is PARKED is free, and
// taking or releasing one is just a change of position. The find functions scan the world grid and
// record cells and target heights, which the update functions then approach by moving the cell
// corners themselves. State lives in zk and in the engine's object and world arrays, so
// create_level_objects must run before shadows or bursts are used, and the find functions before
// their updates.
enum { kBobLow = 2355, kBobHigh = 785, kElevatorStep = 1 };
enum { kBubbleChance = 1000, kBubbleOdds = 5 };
enum { kScoreAgeStep = 2, kScoreSize = 28, kScoreRise = 35 };
enum { kBubbleAgeStep = 1, kBubbleSize = 14, kBubbleRise = 15 };

// The comparisons are negated so that NaN fails the first one and gives -32768 instead of reaching
// the cast. Values in range lose their fraction toward zero.
int16_t clamp16(double v) {
  if (!(v > -32768.0)) return -32768;
  if (!(v < 32767.0)) return 32767;
  return int16_t(v);
}

// The sign test keeps -1, the "no shadow" number, from ever counting as a member.
bool in_pool(const int16_t* pool, int32_t count, int32_t object) {
  return std::find(pool, pool + count, int16_t(object)) != pool + count && object >= 0;
}

bool parked(int32_t object) { return objects[object].x == PARKED; }

// A valid object number of the level.
bool is_object(int32_t object) { return objects && object >= 0 && object <= last_object; }

// Creates `count` parked objects of `sprite` into `pool`.
bool create_pool(int16_t* pool, int32_t count, int16_t sprite) {
  // A failure part way leaves the objects already created in place; the caller gives up on the
  // whole setup.
  for (int32_t i = 0; i < count; i++) {
    const int32_t n = create_object(sprite, PARKED, PARKED, PARKED);
    if (n < 0) return false;
    pool[i] = int16_t(n);
  }
  return true;
}

// Moves the eight corner heights of a cell by `delta` (kept inside int16).
void raise_cell(World_Cell& c, int32_t delta) {
  int16_t* corners[] = {&c.up_near_left,   &c.up_far_left,   &c.up_near_right,   &c.up_far_right,
                        &c.down_near_left, &c.down_far_left, &c.down_near_right, &c.down_far_right};
  // Each corner is clamped on its own, so a cell pushed against the int16 limit loses its shape
  // and does not regain it on the way back.
  for (int16_t* h : corners) *h = clamp16(double(*h) + delta);
}

bool is_lava(int32_t row, int32_t column) {
  const World_Cell* c = tw_cell(row, column);
  // A cell that tw_cell does not find counts as not lava, so callers may ask about neighbours
  // beyond the grid.
  return c && c->tile >= TILE_LAVA && c->tile <= TILE_LAVA_LAST;
}

// A floor bitmap by name whose D x D rows lie inside the tile buffer; -1
// after the fatal text.
int water_bitmap(const char* name) {
  char upper[TW_NAME_SIZE];
  snprintf(upper, sizeof upper, "%s", name);
  const int b = find_bitmap(upper);
  const int64_t d = tw_settings.floor_size;
  // Rows lie 256 bytes apart, but the last one needs only D bytes: for D = 64 the bitmap spans 63
  // * 256 + 64 = 16192 bytes from its offset.
  if (b < 0 || !bitmap_index[b].floor || bitmap_index[b].offset < 0 ||
      bitmap_index[b].offset + (d - 1) * 256 + d > tile_buffer_size) {
    fail("Cant find floor bitmap '%s'", name);
    return -1;
  }
  return b;
}

}  // namespace

bool create_level_objects() {
  if (!objects) return false;
  // Taken before anything is created, so the creature scan below covers the level's own objects
  // and not the player or the pools.
  const int32_t first_new = last_object + 1;
  int32_t n;
  if ((n = create_object(SPRITE_PLAYER, PARKED, PARKED, PARKED)) < 0) return false;
  zk.player = int16_t(n);
  if ((n = create_object(SPRITE_PLAYER, PARKED, PARKED, PARKED)) < 0) return false;
  zk.player_shadow = int16_t(n);
  if ((n = create_object(SPRITE_FLAME, PARKED, PARKED, PARKED)) < 0) return false;
  zk.flame = int16_t(n);
  zk.spawn_pool.base_sprite = SPRITE_SPAWN;
  if (!create_pool(zk.spawn_pool.objects, twshell::SPAWN_POOL, SPRITE_PLAYER) ||
      !create_pool(zk.shadow_pool, SHADOW_POOL, SPRITE_PLAYER) ||
      !create_pool(zk.burst_pool, BURST_POOL, SPRITE_PLAYER))
    return false;

  zk.enemy_count = 0;
  for (int32_t i = 1; i < first_new; i++) {
    if (objects[i].sprite < SPRITE_CREATURE || objects[i].sprite > SPRITE_CREATURE_LAST) continue;
    const int32_t shadow = take_shadow();
    if (shadow < 0) return false;
    World_Object& o = objects[i];
    o.words[WORD_SHADOW] = int16_t(shadow);
    // Stored in hundredths: y = 12.34 becomes 1234, and heights beyond about 327 are clamped.
    o.words[WORD_HOME] = clamp16(std::trunc(o.y * 100));
    const uint8_t flags = uint8_t(o.words[WORD_FLAGS] & 0xFF);
    // Only creatures that can be stomped or burned count as enemies; the others still get a
    // shadow.
    if (flags & (CREATURE_STOMPABLE | CREATURE_BURNABLE)) zk.enemy_count++;
    o.words[WORD_PHASE] = (flags & CREATURE_BOB_LOW) ? kBobLow : kBobHigh;
  }
  // -1 tells a level that had no such creature from one whose count is 0.
  if (zk.enemy_count == 0) zk.enemy_count = -1;
  return true;
}

int32_t take_shadow() {
  for (int16_t shadow : zk.shadow_pool) {
    if (!is_object(shadow) || !parked(shadow)) continue;
    // Moving it off PARKED is what marks it as taken; without this the next call would hand out
    // the same shadow before its owner had placed it.
    position_object(shadow, SHADOW_TAKEN, SHADOW_TAKEN, SHADOW_TAKEN);
    return shadow;
  }
  fail("Not enough shadows for all objects!");
  return -1;
}

// Makes the shadow a flattened copy of the object: same sprite, shade 0, on the floor under it and
// 0.1 less in z. An object without a pool shadow is left alone, so this can be called for one that
// holds -1.
void update_shadow(int32_t object) {
  if (!is_object(object) || !is_object(zk.player)) return;
  const World_Object& o = objects[object];
  const int32_t shadow = o.words[WORD_SHADOW];
  if (!in_pool(zk.shadow_pool, SHADOW_POOL, shadow)) return;
  World_Object& s = objects[shadow];
  s.sprite = o.sprite;
  if (!set_object_sprite(shadow)) return;
  s.shade = 0;
  // The shadow may not own a shadow itself; -1 makes in_pool reject it.
  s.words[WORD_SHADOW] = -1;
  position_object(int16_t(shadow), o.x, get_floor_height(o.x, o.z), o.z - 0.1);
  // The divisor grows with how far the shadow's y exceeds the player's, but is at least 3. A
  // difference of 30 gives 10, so a height of 60 becomes 6; a difference of 9 or less gives 3 and
  // a height of 20. The division is done in place on the height set_object_sprite left.
  const double t = std::max(3.0, (s.y - objects[zk.player].y) / 3);
  s.height = clamp16(std::round(s.height / t));
}

// Returns the shadow to the pool by parking it. The object keeps the number in WORD_SHADOW, so
// call this once per object: after the shadow has been taken again, a second call would park the
// new owner's.
void drop_shadow(int32_t object) {
  if (!is_object(object)) return;
  const int32_t shadow = objects[object].words[WORD_SHADOW];
  if (!in_pool(zk.shadow_pool, SHADOW_POOL, shadow)) {
    fail("Cant destroy shadow number %i", int(shadow));
    return;
  }
  position_object(int16_t(shadow), PARKED, PARKED, PARKED);
}

// Uses the first parked burst; when all are in use nothing is shown and no error is raised.
void spawn_burst(int32_t object) {
  if (!is_object(object)) return;
  for (int16_t burst : zk.burst_pool) {
    if (!is_object(burst) || !parked(burst)) continue;
    World_Object& b = objects[burst];
    b.sprite = SPRITE_BURST;
    if (!set_object_sprite(burst)) return;
    const World_Object& o = objects[object];
    position_object(burst, o.x, o.y, o.z - 0.1);
    // take_shadow may return -1 after its fatal text; stored as it is, it makes update_shadow skip
    // this burst.
    const int32_t shadow = take_shadow();
    b.words[WORD_SHADOW] = int16_t(shadow);
    return;
  }
}

bool set_object_size_from_sprite(int32_t object) {
  if (!is_object(object)) return false;
  World_Object& o = objects[object];
  // The number is checked before the table is read, since sprite is used directly as an index.
  if (o.sprite < 0 || o.sprite >= TW_SPRITES || !sprites[o.sprite].defined)
    return fail("Sprite %i is not defined", int(o.sprite));
  // The engine keeps the width the object is listed with itself.
  o.height = sprites[o.sprite].height;
  o.width = sprites[o.sprite].width;
  return true;
}

// ---- Doors ----

bool find_doors() {
  for (DoorKind& k : zk.doors) k = DoorKind{};
  if (!world) return false;
  for (int32_t i = 0; i < world_rows * world_columns; i++) {
    const int16_t tile = world[i].tile;
    if (tile < TILE_DOOR || tile > TILE_DOOR_LAST) continue;
    DoorKind& k = zk.doors[tile - TILE_DOOR];
    if (k.count == DOORS_PER_KIND) return fail("TOO MUCH DOORS OF TILE %i", int(tile));
    const int32_t travel = tile < TILE_DOOR_RISING ? -DOOR_TRAVEL : DOOR_TRAVEL;
    k.cell[k.count] = i;
    // Clamped like the corners in raise_cell. A target outside int16 could never be reached, and
    // the door would stay in motion forever.
    k.target[k.count] = clamp16(double(world[i].up_near_left) + travel);
    k.count++;
  }
  return true;
}

void update_doors() {
  if (!world) return;
  for (int32_t kind = 0; kind < DOOR_KINDS; kind++) {
    DoorKind& k = zk.doors[kind];
    if (!k.moving) continue;
    k.accumulator += jxframe::time_step();
    const double whole = std::trunc(k.accumulator);
    // The fraction is carried over because corners hold whole numbers: steps of 0.4 add up to 0.4,
    // 0.8, 1.2, which moves the door by 1 and keeps 0.2.
    k.accumulator -= whole;
    const bool sinks = kind + TILE_DOOR < TILE_DOOR_RISING;
    const int32_t n = int32_t(whole);
    for (int32_t d = 0; d < k.count && d < DOORS_PER_KIND; d++) {
      if (k.cell[d] < 0 || k.cell[d] >= world_rows * world_columns) continue;
      World_Cell& c = world[k.cell[d]];
      raise_cell(c, sinks ? -n : n);
      if (sinks ? c.up_near_left <= k.target[d] : c.up_near_left >= k.target[d]) {
        // Takes back any overshoot on all eight corners: with target -100, a door at -98 sinking
        // by 5 reaches -103 and is raised by 3.
        raise_cell(c, k.target[d] - c.up_near_left);
        // The flag belongs to the whole kind, but the loop goes on, so the remaining doors still
        // get this tick's move. They cover the same travel at the same pace and so arrive
        // together.
        k.moving = 0;
      }
    }
  }
}

// ---- Elevators ----

bool find_elevators() {
  zk.elevator_count = 0;
  if (!world) return false;
  for (int32_t i = 0; i < world_rows * world_columns; i++) {
    const int16_t tile = world[i].tile;
    if (tile < TILE_ELEVATOR_UP || tile > TILE_ELEVATOR_LAST) continue;
    if (zk.elevator_count == MAX_ELEVATORS) return fail("Too many elevators in level");
    Elevator& e = zk.elevators[zk.elevator_count++];
    e.cell = i;
    e.wait = 0;
    e.speed = 1.0f;
    // The first trip goes up or down by tile; after that update_elevators swings the target
    // between this height and the starting one.
    e.target = world[i].up_near_left + (tile < TILE_ELEVATOR_DOWN ? DOOR_TRAVEL : -DOOR_TRAVEL);
  }
  return true;
}

void update_elevators() {
  if (!world) return;
  for (int32_t i = 0; i < zk.elevator_count; i++) {
    Elevator& e = zk.elevators[i];
    // The rest is counted in calls, not in time_step as the doors are.
    if (e.wait > 0) {
      e.wait -= 1;
      continue;
    }
    if (e.cell < 0 || e.cell >= world_rows * world_columns) continue;
    World_Cell& c = world[e.cell];
    // At least 1, so a speed that rounds to 0 still moves the elevator.
    const int32_t step = std::max<int32_t>(kElevatorStep, int32_t(std::lround(e.speed)));
    const int32_t gap = e.target - c.up_near_left;
    const bool rises = gap >= 0;
    // Limiting the move to the gap makes it land exactly: a gap of 7 at step 3 moves 3, 3 and then
    // 1.
    raise_cell(c, std::clamp(gap, -step, step));
    if (c.up_near_left == e.target || std::abs(gap) <= step) {
      e.wait = ELEVATOR_REST;
      // Direction comes from the gap before the move, since afterwards it is normally 0 and would
      // always read as rising.
      e.target += rises ? -DOOR_TRAVEL : DOOR_TRAVEL;
    }
  }
}

// ---- Water and lava ----

bool animate_water(double speed) {
  zk.water_phase_a += speed * 0.025;
  zk.water_phase_b += speed * 0.08;
  zk.water_drift += speed * 0.2;
  if (!tile_buffer) return false;
  const int original = water_bitmap("water_original");
  if (original < 0) return false;
  const int shown = water_bitmap("water_bitmap");
  if (shown < 0) return false;
  const int32_t d = tw_settings.floor_size;
  const int32_t drift = int32_t(std::fmod(std::trunc(zk.water_drift), d));
  const uint8_t* from = tile_buffer + bitmap_index[original].offset;
  uint8_t* to = tile_buffer + bitmap_index[shown].offset;
  for (int32_t i = 0; i < d; i++, from += 256, to += 256) {
    const double wave = std::trunc(12 + 12 * std::sin(zk.water_phase_a + 0.0490625 * i));
    // Two sines over the row number bend the picture: across 64 rows the slow one covers 3.14
    // radians, half a wave, and the quick one 12.56, two waves. Together they add 0 to 30 to the
    // drift.
    int32_t offset = drift + int32_t(std::trunc(3 + 3 * std::sin(0.19625 * i + zk.water_phase_b) + wave));
    // An offset of D or more is a whole turn and then some.
    offset %= d;
    // The drift is negative when water_drift is, and % keeps the sign.
    if (offset < 0) offset += d;
    // Row i rotated left by the offset; the two bitmaps may share bytes.
    uint8_t row[256];
    memcpy(row, from, size_t(d));
    // With D = 64 and offset 10, bytes 10 to 63 go to the front and bytes 0 to 9 fill the last ten
    // places.
    memcpy(to, row + offset, size_t(d - offset));
    memcpy(to + (d - offset), row, size_t(offset));
  }
  return true;
}

void spawn_lava_bubbles() {
  if (!world) return;
  const int32_t s = tw_settings.cell_size, half = s / 2;
  // Every cell, every tick: one test a cell for the lava range.
  const World_Cell* cells = world;
  const int32_t count = world_rows * world_columns;
  for (int32_t i = 0; i < count; i++) {
    // A tile below the range gives a negative difference, which wraps to a large unsigned value,
    // so one comparison rejects both sides.
    if (uint16_t(cells[i].tile - TILE_LAVA) > TILE_LAVA_LAST - TILE_LAVA) continue;
    // Draws happen only for lava cells, one each and two more for a bubble. Changing their number
    // or order shifts the random sequence for whatever draws next.
    if (jx_rand() % kBubbleChance >= kBubbleOdds) continue;
    const int32_t row = i / world_columns, column = i % world_columns;
    // A side without lava next to it is inset by half a cell, keeping bubbles away from the shore.
    // With s = 64 and lava only to the left, x falls in the cell's left 32 units.
    const int32_t left = is_lava(row, column - 1) ? 0 : half, right = is_lava(row, column + 1) ? 0 : half;
    const int32_t far = is_lava(row - 1, column) ? 0 : half, near = is_lava(row + 1, column) ? 0 : half;
    // A lone lava cell has both insets and a width of 0; the minimum of 1 avoids a modulo by zero
    // and puts the bubble in the centre.
    const int32_t width = std::max(1, s - left - right), depth = std::max(1, s - far - near);
    const double x = double(column) * s + left + jx_rand() % width;
    const double z = double(row) * s + far + jx_rand() % depth;
    spawn_object(SPAWN_BUBBLE, kBubbleAgeStep, kBubbleSize, kBubbleRise, x, get_floor_height(x, z), z, 0);
  }
}

// ---- Spawned objects and points ----

int32_t spawn_object(int32_t kind, int32_t age_step, int32_t size, int32_t rise_speed, double x, double y, double z,
                     int32_t blend) {
  return twshell::spawn_object(zk.spawn_pool, kind, age_step, size, rise_speed, x, y, z, blend);
}

void update_spawned_objects() { twshell::update_spawned_objects(zk.spawn_pool); }

void add_points_with_text(int32_t points, double x, double y, double z) {
  // Added in 64 bits and then clamped, so the score stops at the int32 limits instead of
  // overflowing.
  flow.score = int32_t(std::clamp<int64_t>(int64_t(flow.score) + points, INT32_MIN, INT32_MAX));
  if (!sprites) return;
  for (int32_t k = 0; k <= SPRITE_SCORE_LAST - SPRITE_SCORE; k++) {
    const Sprite_Def& s = sprites[SPRITE_SCORE + k];
    // The sprite's first word holds the points it pictures. An amount without a matching sprite
    // still counts but shows no text.
    if (!s.defined || s.words[0] != points) continue;
    spawn_object(SPAWN_SCORE + k, kScoreAgeStep, kScoreSize, kScoreRise, x, y, z, 0);
    return;
  }
}

}  // namespace zardek
