// vk_co: VK's changing objects. Map objects whose placement flags (value 3)
// hold bit 0x10 enter a pool at level start and take one step by type every
// second tick: 155 flickers its light, 160 circles above the ground, 161
// wanders over the terrain, others spin and hover. Bit 0x20 as well gives
// the object a dynamic light (its number in value 7). The pool is zero at
// program start and freed at level_free. Main thread only.
#pragma once
#include <cstdint>

#include "engine3d/gen_obj.h"
#include "engine3d/lnd_map.h"

namespace vk {

enum { CO_FLICKER = 155, CO_FLYER = 160, CO_WALKER = 161 };

struct ChangingObject {
  uint8_t in_use;
  int32_t object;
};
struct ChangingObjects {
  ChangingObject* records = nullptr;
  int32_t count = 0;
};
ChangingObjects& changing_objects();

void co_init_from_map();
int32_t co_add(int32_t object);
void co_eliminate(int32_t object);
void co_free();
void co_process(int32_t index);
void co_process_all();
int32_t co_count(int32_t type);
// Flags: 1 test other objects, 2 report borders without moving. The push count.
int32_t co_collide(int32_t object, gen_obj_object* record, float speed, int32_t flags, int32_t margin);

// The terrain height at (x, z) taken at the point clamped into the map (the
// height query outside it would close the game); 0 with no map.
float ground_height(const lnd_map* map, float x, float z);

}  // namespace vk
