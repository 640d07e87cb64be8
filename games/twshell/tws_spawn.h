// tws_spawn: the pool of short-lived effect objects both tile-world games
// keep (bubbles, sparks, smoke, score texts): 30 level objects that a spawn
// takes and that free themselves when their age runs out.
//
// The game creates the pool's objects with its level (parked) and owns the
// record; an object is free exactly when its x is PARKED. A spawned object's
// sprite is the pool's base sprite + the spawn kind; its game words carry the
// effect: 0 age, 1 size, 2 base height, 3 rise, 4 rise speed, 5 age step,
// 7 blend. Main thread only.
#pragma once
#include <cstdint>

namespace twshell {

enum { SPAWN_POOL = 30, SPAWN_ROOM = 10 };
constexpr double PARKED = 9999;

struct SpawnPool {
  int16_t objects[SPAWN_POOL];
  int16_t base_sprite;  // sprite of spawn kind 0
};

// Parks `count` objects at (PARKED, PARKED, PARKED).
void park_objects(const int16_t* objects, int32_t count);
// Takes the first free object: sprite base + kind at (x, y, z). Blend -1
// spawns only while SPAWN_ROOM or more objects are free (then as blend 0).
// The object, or -1 when nothing was spawned.
int32_t spawn_object(SpawnPool& pool, int32_t kind, int32_t age_step, int32_t size, int32_t rise_speed, double x,
                     double y, double z, int32_t blend);
// One tick of every spawned object: grows and shrinks, fades in and out
// through blend tables 1-3, rises (rise speed below 100) or drifts away
// (100 or more), and frees itself past age 150.
void update_spawned_objects(SpawnPool& pool);

}  // namespace twshell
