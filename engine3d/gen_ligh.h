// gen_ligh: the engine's growing table of point lights, addressed by light
// number.
//
// The table only stores lights: it interprets the in-use byte and nothing
// else (the fourth game stamps its dynamic lights into the landscape from
// here). It starts with the count given to gen_light_init and grows by that
// count when a create finds no free slot; freed numbers are given out again
// lowest first. Records are copied whole in and out. Every report is an
// engine fatal error (gen_info); a create that cannot grow returns -1 and
// leaves the table as it was. The fourth game's build words its get and set
// messages with "object number". Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct gen_light {
  uint8_t in_use;
  uint8_t spare;  // not interpreted
  float x, y, z;  // y the altitude
  float radius;
  float intensity;
  float red, green, blue;
};
#pragma pack(pop)
static_assert(sizeof(gen_light) == 34 && offsetof(gen_light, x) == 2 && offsetof(gen_light, blue) == 30,
              "the packed light record");

void gen_light_init(int32_t count);
void gen_light_init_range(int32_t first, int32_t end);  // zeroes those records
// The new light's number (the caller's record gets in use 1); -1 when none.
int32_t gen_light_create(gen_light* light);
int32_t gen_light_get(int32_t light, gen_light* out);  // record size, 0 when refused
int32_t gen_light_set(int32_t light, const gen_light* in);
void gen_light_destroy(int32_t light);
void gen_light_end();
int gen_light_check_inited(const char* caller);  // 1 up; else reported, 0
int32_t gen_light_capacity();
