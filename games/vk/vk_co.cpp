/*
 * Steps the pool of map objects that move or flicker by themselves, and supplies the terrain
 * height and the collision pushes they rely on. The pool holds object numbers, not records: each
 * step copies the record out of the engine, changes the copy and writes it back. Whatever must
 * last between steps therefore lives in the object's own values: mode in 0, countdown in 1,
 * placement flags in 3, hover height in 4 and light number in 7. co_init_from_map fills the pool,
 * co_process_all steps it and co_free empties it.
 */
#include "games/vk/vk_co.h"

#include <cmath>

#include "engine3d/gen_info.h"
#include "engine3d/gen_ligh.h"
#include "engine3d/gen_math.h"
#include "engine3d/gen_mem.h"
#include "engine3d/lnd_info.h"
#include "games/vk/lnd_coll.h"
#include "games/vk/lnd_dlight.h"
#include "games/vk/vk.h"
#include "games/vk/vk_map.h"

namespace vk {

namespace {

const char* const kFile = "co";
ChangingObjects g_pool;

lnd_map* the_map() { return state().map; }

// trunc(v), 0 for a value no 32-bit integer holds (a saved game's record is untrusted).
int32_t trunc_i(float v) { return v > -2147483520.0f && v < 2147483520.0f ? int32_t(v) : 0; }
int32_t flags_of(const gen_obj_object& o) { return trunc_i(o.skill[3]); }
// A mode value this game never wrote counts as a new object.
bool new_mode(float v) { return !(v >= 32768.0f && v < 2147483520.0f); }

float approach(float value, float target, float step) {
  gen_approach_value(&value, target, step);
  return value;
}

void flyer(gen_obj_object& o, int32_t object) {
  if (new_mode(o.skill[0])) o.skill[0] = map_draw(2) != 0 ? 32769.0f : 32768.0f;
  const bool left = (trunc_i(o.skill[0]) & 1) != 0;
  o.angle_y += left ? 0.01 : -0.01;
  o.animation_phase += 0.003f;
  const float h = float(o.angle_y);
  o.x -= 12.0f * std::sin(h);
  o.z += 12.0f * std::cos(h);
  co_collide(object, &o, 5.0f, 0, 1);
  const Player& p = state().player;
  const float ground = ground_height(the_map(), float(o.x), float(o.z));
  // The time of day is an angle: 1.57 has sine 1 and counts as day, 4.0 has sine -0.76 and counts
  // as night. Over level ground the climb of 4000 at 6 a step and the fade at 0.0015 a step both
  // take about 667 steps.
  const bool high = p.raining || std::sin(p.time_of_day) < 0.2f;
  o.y = approach(float(o.y), ground + (high ? 5000.0f : 1000.0f), 6.0f);
  o.alpha_factor = approach(o.alpha_factor, high ? 0.0f : 1.0f, 0.0015f);
}

void walker(gen_obj_object& o, int32_t object) {
  if (new_mode(o.skill[0])) {
    o.skill[0] = 32768.0f;
    o.skill[1] = 0;
  }
  o.skill[1] -= 2.0f;
  if (o.skill[1] <= 0) {
    // Clears the low four bits and draws a new turn: 0 straight, 1 or 2 a turn to either side.
    // Bits 4 (stand) and 8 (faster) are cleared too, so they last until the next choice at most.
    int32_t mode = trunc_i(o.skill[0]) & ~0xF;
    if (map_draw(3) != 0) mode += map_draw(3);
    o.skill[0] = float(mode);
    // The countdown falls by 2 a step, so a straight walk of 500 to 999 lasts 250 to 500 steps and
    // a turn of 50 to 149 lasts 25 to 75.
    o.skill[1] = (mode & 3) == 0 ? float(map_draw(500) + 500) : float(map_draw(100) + 50);
  }
  const int32_t mode = trunc_i(o.skill[0]);
  if ((mode & 3) == 1) o.angle_y += 0.03;
  else if ((mode & 3) == 2) o.angle_y -= 0.03;
  const float speed = (mode & 8) ? 2.5f : 1.0f;
  o.animation = (mode & 8) ? 3 : 0;
  if (mode & 4) {
    o.animation_phase = 0;
  } else {
    o.animation_phase += 0.035f;
    const float h = float(o.angle_y);
    o.x += 3.0f * speed * std::sin(h);
    o.z -= 3.0f * speed * std::cos(h);
    const int32_t r = co_collide(object, &o, 5.0f, 1, 1);
    // A result above 1 means a map border, since another object adds only 1. A straight walker
    // then chooses again at its next step; a turning one keeps its countdown because the turn
    // itself changes its course.
    if (r > 1 && (mode & 3) == 0) o.skill[1] = 0;
  }
  o.y = ground_height(the_map(), float(o.x), float(o.z));
}

}  // namespace

ChangingObjects& changing_objects() { return g_pool; }

float ground_height(const lnd_map* map, float x, float z) {
  if (!map || !map->allocated || !(map->cell_size > 0)) return 0.0f;
  // A thousandth of a cell inside the far edges keeps the query's cell in the map.
  const float xe = float(map->width) * map->cell_size - map->cell_size * 0.001f;
  const float ze = float(map->height) * map->cell_size - map->cell_size * 0.001f;
  // Written as !(x > 0) so that a NaN also becomes 0; it would pass both ordinary comparisons and
  // reach the height query.
  x = !(x > 0) ? 0.0f : x > xe ? xe : x;
  z = !(z > 0) ? 0.0f : z > ze ? ze : z;
  return lnd_get_height(kFile, __LINE__, map, x, z);
}

void co_init_from_map() {
  // The engine's object search has one shared position. It is saved here and put back at the end,
  // capped at the live object count, so that a search under way elsewhere is not lost.
  const int32_t position = gen_obj_search_position();
  for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next()) {
    gen_obj_object o{};
    if (!gen_obj_get(n, &o)) continue;
    const int32_t flags = flags_of(o);
    if (!(flags & PLACE_CHANGING)) continue;
    co_add(n);
    if (!(flags & PLACE_LIGHT) || !the_map()) continue;
    gen_light light{};
    light.x = float(o.x);
    light.y = float(o.y);
    light.z = float(o.z);
    light.radius = 600.0f;
    light.intensity = 0;
    light.red = 1.0f;
    light.green = 0.25f;
    light.blue = -0.25f;
    // The light's number is kept in the object's record, so the copy must be written back or the
    // flicker step could not find its light.
    o.skill[7] = float(lnd_dynamic_light_create(the_map(), &light));
    gen_obj_set(n, &o);
  }
  const int32_t live = gen_obj_count();
  gen_obj_get_object_search_position(position < live ? position : live);
}

// Takes the first free slot before growing the pool by one, and returns the slot or -1. Growing
// may move the array, so keep slot numbers, not record pointers, across a call. Duplicates are not
// looked for: an object added twice is stepped twice.
int32_t co_add(int32_t object) {
  for (int32_t i = 0; i < g_pool.count; ++i)
    if (!g_pool.records[i].in_use) {
      g_pool.records[i] = {1, object};
      return i;
    }
  int32_t count = g_pool.count;
  void* grown = gen_mem_structure_realloc(kFile, __LINE__, g_pool.records, &count, count + 1,
                                          int32_t(sizeof(ChangingObject)), "changing_objects");
  if (count != g_pool.count + 1) return -1;  // reported; the pool stays
  g_pool.records = static_cast<ChangingObject*>(grown);
  g_pool.count = count;
  g_pool.records[count - 1] = {1, object};
  return count - 1;
}

// Frees the slot but leaves the object itself alone. The array never shrinks here, so slot numbers
// stay valid and co_process_all can run on while a step removes its own object.
void co_eliminate(int32_t object) {
  for (int32_t i = 0; i < g_pool.count; ++i)
    if (g_pool.records[i].in_use && g_pool.records[i].object == object) {
      g_pool.records[i] = {0, -1};
      return;
    }
  gen_fatal_error("co_eliminate: cant find object %i", object);
}

void co_free() {
  if (g_pool.count > 0 && g_pool.records) gen_mem_free(kFile, __LINE__, g_pool.records);
  g_pool.records = nullptr;
  g_pool.count = 0;
}

void co_process_all() {
  for (int32_t i = 0; i < g_pool.count; ++i)
    if (g_pool.records[i].in_use) co_process(i);
}

void co_process(int32_t index) {
  if (index < 0 || index >= g_pool.count) {
    gen_fatal_error("co_process: number %i out of range", index);
    return;
  }
  if (!g_pool.records[index].in_use) {
    gen_fatal_error("co_process: number %i not in use", index);
    return;
  }
  const int32_t object = g_pool.records[index].object;
  gen_obj_object o{};
  if (!gen_obj_get(object, &o)) return;
  // An x this far out marks an object for removal. The return skips the write-back at the end,
  // which would address an object just destroyed.
  if (o.x <= -99998.0) {
    gen_obj_destroy(kFile, __LINE__, object);
    co_eliminate(object);
    return;
  }
  switch (o.type) {
    case CO_FLICKER:
      if ((flags_of(o) & PLACE_LIGHT) && the_map()) {
        const int32_t n = trunc_i(o.skill[7]);
        gen_light light{};
        // The light is read first and only its intensity changed, so its position, radius and
        // colour survive the write.
        lnd_dynamic_light_get(the_map(), n, &light);
        light.intensity = float(map_draw(100) + 50) * 0.01f;
        lnd_dynamic_light_move(the_map(), n, &light);
      }
      break;
    case CO_FLYER: flyer(o, object); break;
    case CO_WALKER: walker(o, object); break;
    default: {
      o.angle_y += 0.04;
      const float ground = ground_height(the_map(), float(o.x), float(o.z));
      o.y = approach(float(o.y), ground + o.skill[4], 12.0f);
      break;
    }
  }
  gen_obj_set(object, &o);
}

int32_t co_count(int32_t type) {
  int32_t n = 0;
  for (int32_t i = 0; i < g_pool.count; ++i) {
    if (!g_pool.records[i].in_use) continue;
    gen_obj_object o{};
    if (type == -1 || (gen_obj_get(g_pool.records[i].object, &o) && o.type == type)) n++;
  }
  return n;
}

// The result tells what was touched: 1 for another object plus 2 for each axis at a border, so 3
// is an object and one border, 4 a corner. Flag 2 holds back only the border push; an object found
// through flag 1 still moves the record.
int32_t co_collide(int32_t object, gen_obj_object* o, float speed, int32_t flags, int32_t margin) {
  int32_t result = 0;
  if (flags & 1) {
    for (int32_t other = lnd_collision_find_first(object); other != -1; other = lnd_collision_find_next(object)) {
      if (other == object) continue;
      gen_obj_object b{};
      if (!gen_obj_get(other, &b) || !gen_obj_test_collision(o, &b)) continue;
      const float a = heading_angle(float(o->x), float(o->z), float(b.x), float(b.z)) - 1.57075f;
      o->x += speed * std::sin(a);
      o->z -= speed * std::cos(a);
      result += 1;
      break;
    }
  }
  const lnd_map* m = the_map();
  if (!m) return result;
  const float cs = m->cell_size;
  const bool move = !(flags & 2);
  // One axis: inside the margin of 7 + margin cells at either end.
  auto axis = [&](double& v, int32_t cells) {
    // With cells of 100, a margin of 1 and a map 64 cells wide, x is pushed up below 800 and down
    // above 5500.
    if (v < double(float(margin + 7) * cs)) {
      if (move) v += speed;
      result += 2;
    } else if (v > double(float(cells - margin - 8) * cs)) {
      if (move) v -= speed;
      result += 2;
    }
  };
  double x = o->x, z = o->z;
  axis(x, m->width);
  axis(z, m->height);
  o->x = x;
  o->z = z;
  return result;
}

}  // namespace vk
