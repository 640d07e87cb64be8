// The light table.
#include "engine3d/gen_ligh.h"

#include <cstring>

#include "engine3d/gen_info.h"
#include "engine3d/gen_mem.h"
#include "platform/base/jx_base.h"

namespace {

// Stores light records in one block and hands out their indexes as light numbers. Create takes the
// lowest free slot or moves the table to a larger block, so numbers survive growth but addresses
// into the table do not. The other calls check that the table is up and that the number is below
// the capacity, then copy a record or change its in-use byte.
const char kFile[] = "gen_ligh.c";

bool g_inited = false;
gen_light* g_lights = nullptr;
int32_t g_capacity = 0;
// The count given to gen_light_init, added at each growth: 20 gives 40, then 60.
int32_t g_step = 0;

gen_light* alloc(int32_t count) { return gen_mem_array<gen_light>(kFile, __LINE__, count, "gen_lights"); }

// "<name>: light number out of range" (the fourth game's build: "object number").
bool in_range(const char* name, int32_t light) {
  if (light >= 0 && light < g_capacity) return true;
  gen_fatal_error("%s: %s number out of range -> %i", name, jx_profile_is_vk() ? "object" : "light", light);
  return false;
}

}  // namespace

void gen_light_init(int32_t count) {
  if (g_inited) {
    gen_fatal_error("ligths system have been already inited");
    return;
  }
  g_lights = alloc(count);
  if (!g_lights) {
    if (count < 1) gen_fatal_error("gen_light_init: wrong number of lights -> %i", count);
    return;
  }
  g_capacity = g_step = count;
  g_inited = true;
  // Needs g_inited and g_capacity set first: with capacity 0 the range would be clamped to
  // nothing.
  gen_light_init_range(0, count);
}

void gen_light_init_range(int32_t first, int32_t end) {
  if (!gen_light_check_inited("gen_light_init_range")) return;
  if (first < 0) first = 0;
  if (end > g_capacity) end = g_capacity;
  // An empty or reversed range, or one wholly past the capacity, clears nothing.
  if (end > first) memset(static_cast<void*>(g_lights + first), 0, size_t(end - first) * sizeof(gen_light));
}

int32_t gen_light_create(gen_light* light) {
  if (!gen_light_check_inited("gen_light_create") || !light) return -1;
  int32_t n = 0;
  while (n < g_capacity && g_lights[n].in_use) n++;
  if (n == g_capacity) {
    // Compared by subtraction so that the sum cannot overflow before it is tested.
    gen_light* grown = g_capacity <= INT32_MAX - g_step ? alloc(g_capacity + g_step) : nullptr;
    if (!grown) {
      gen_fatal_error("Not enough memory for more lights. Number of lights -> %i", g_capacity);
      return -1;
    }
    memcpy(static_cast<void*>(grown), g_lights, size_t(g_capacity) * sizeof(gen_light));
    // The old block goes only once its records are copied, so a failed growth returns with the
    // table intact.
    gen_mem_free(kFile, __LINE__, g_lights);
    g_lights = grown;
    g_capacity += g_step;
    // n is still the old capacity, so this clears just the new slots, 20 to 39 on the first growth
    // from 20.
    gen_light_init_range(n, g_capacity);
  }
  g_lights[n] = gen_light{};
  // Marked before the copy, so the stored record is in use too.
  light->in_use = 1;
  gen_light_set(n, light);
  return n;
}

int32_t gen_light_get(int32_t light, gen_light* out) {
  if (!gen_light_check_inited("gen_light_get") || !in_range("gen_light_get", light)) return 0;
  if (out) *out = g_lights[light];
  return int32_t(sizeof(gen_light));
}

int32_t gen_light_set(int32_t light, const gen_light* in) {
  if (!gen_light_check_inited("gen_light_set") || !in_range("gen_light_set", light)) return 0;
  if (in) g_lights[light] = *in;
  return int32_t(sizeof(gen_light));
}

void gen_light_destroy(int32_t light) {
  if (!gen_light_check_inited("gen_light_destroy")) return;
  if (light < 0 || light >= g_capacity) {
    gen_fatal_error("gen_light_destroy: light number out of range -> %i", light);
    return;
  }
  if (!g_lights[light].in_use) {
    gen_fatal_error("gen_light_destroy: light number %i is already destroyed", light);
    return;
  }
  g_lights[light].in_use = 0;
}

void gen_light_end() {
  if (!g_inited) return;
  gen_mem_free(kFile, __LINE__, g_lights);
  g_lights = nullptr;
  g_capacity = g_step = 0;
  g_inited = false;
}

int gen_light_check_inited(const char* caller) {
  if (g_inited) return 1;
  gen_fatal_error("%s: the lights system is not inited", caller);
  return 0;
}

int32_t gen_light_capacity() { return g_capacity; }
