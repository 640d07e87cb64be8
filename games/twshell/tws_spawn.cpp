// The effect pool: spawning and the per-tick life of spawned objects.
#include "games/twshell/tws_spawn.h"

#include <cmath>

#include "tileworld/tw_object.h"
#include "tileworld/tw_world.h"

namespace twshell {

namespace {

enum { kAge = 0, kSize = 1, kBase = 2, kRise = 3, kRiseSpeed = 4, kAgeStep = 5, kBlend = 7 };
enum { kRiseLimit = 100, kLastAge = 150 };

bool is_free(int16_t object) { return objects[object].x == PARKED; }

// A game word from a value the rules computed (kept inside int16).
int16_t word(double v) {
  if (!(v > -32768.0)) return -32768;
  if (!(v < 32767.0)) return 32767;
  return int16_t(v);
}

// Blend table of an age while the spawn asked for none: later tests win.
uint8_t fade_blend(int32_t age) {
  uint8_t blend = 0;
  if (age > 70 || age < 40) blend = 1;
  if (age > 105 || age < 30) blend = 2;
  if (age > 130 || age < 15) blend = 3;
  return blend;
}

}  // namespace

void park_objects(const int16_t* list, int32_t count) {
  for (int32_t i = 0; i < count; i++) position_object(list[i], PARKED, PARKED, PARKED);
}

int32_t spawn_object(SpawnPool& pool, int32_t kind, int32_t age_step, int32_t size, int32_t rise_speed, double x,
                     double y, double z, int32_t blend) {
  if (!objects) return -1;
  if (blend == -1) {
    int32_t free_count = 0;
    for (int16_t object : pool.objects) free_count += is_free(object);
    if (free_count < SPAWN_ROOM) return -1;
    blend = 0;
  }
  for (int16_t object : pool.objects) {
    if (!is_free(object)) continue;
    World_Object& o = objects[object];
    o.sprite = int16_t(pool.base_sprite + kind);
    if (!set_object_sprite(object)) return -1;
    position_object(object, x, y, z);
    o.words[kAge] = 0;
    o.words[kSize] = word(size);
    o.words[kBase] = word(y);
    o.words[kRise] = 0;
    o.words[kRiseSpeed] = word(rise_speed);
    o.words[kAgeStep] = word(age_step);
    o.words[kBlend] = word(blend);
    return object;
  }
  return -1;
}

void update_spawned_objects(SpawnPool& pool) {
  if (!objects) return;
  for (int16_t object : pool.objects) {
    if (is_free(object)) continue;
    World_Object& o = objects[object];
    // The engine keeps the width the object is listed with, so the old width
    // needs no copy here.
    const int16_t size = word(std::trunc((std::sin(o.words[kAge] * 0.01) * 0.7 + 0.3) * o.words[kSize]));
    o.height = o.width = size;
    o.words[kAge] = word(o.words[kAge] + o.words[kAgeStep]);
    o.blend = uint8_t(o.words[kBlend]);
    if (o.blend == 0) o.blend = fade_blend(o.words[kAge]);
    double x = o.x, y = o.y, z = o.z;
    if (o.words[kRiseSpeed] < kRiseLimit) {
      y = o.words[kBase] - o.height / 2 + o.words[kRise] * 0.01;
      o.words[kRise] = word(o.words[kRise] + o.words[kRiseSpeed]);
    } else {
      z += o.words[kRiseSpeed] * 0.0002;
      o.height = int16_t(o.width / 2);
    }
    if (o.words[kAge] > kLastAge) x = PARKED;
    position_object(object, x, y, z);
  }
}

}  // namespace twshell
