// Object types, the object pool with its index list, the object search.
#include "engine3d/gen_obj.h"

#include <cstring>

#include "engine3d/gen_info.h"
#include "engine3d/gen_mem.h"
#include "engine3d/gen_obj_local.h"
#include "platform/base/jx_base.h"

// Keeps game objects in numbered slots and their types in a table, and hands out, recycles and
// walks the object numbers. Initialisation must come first: it sizes the tables that the other
// calls check numbers against. Creating takes the first free number from the index list, copies
// the type's defaults into the slot and counts it live; destroying swaps the number back into the
// free part. The search reads the live part of that same list through one shared cursor, so
// creating or destroying during a walk affects it. At the end, two routines convert an object
// record to and from its stored bytes.
GEN_OBJ_HOOK gen_obj_create_hook = nullptr;
GEN_OBJ_HOOK gen_obj_set_hook = nullptr;
GEN_OBJ_HOOK gen_obj_destroy_hook = nullptr;

namespace {

const char kFile[] = "gen_obj.c";
// The index list holds int16 object numbers.
constexpr int32_t kMaxObjects = 32767;

bool g_inited = false;
gen_obj_type* g_types = nullptr;
int32_t g_type_count = 0;
// grow() replaces this block, so a pointer or reference into it must not be kept across a create.
gen_obj_object* g_pool = nullptr;
// A permutation of the numbers 0 to g_capacity - 1: live objects at positions below g_live, free
// numbers from g_live on.
int16_t* g_list = nullptr;
int32_t g_capacity = 0;
// The object count given at initialisation, reused as the amount added by each growth.
int32_t g_step = 0;
int32_t g_live = 0;
// The list position that the next search call reads, one past the last number returned.
int32_t g_search = 0;

template <typename T>
T* alloc(int32_t count, int32_t line, const char* name) {
  return gen_mem_array<T>(kFile, line, count, name);
}

void release(void* block, int32_t line) {
  // Null is accepted, so a failed sequence of allocations can release whatever it got without
  // testing each block.
  if (block) gen_mem_free(kFile, line, block);
}

bool object_in_range(int32_t object) { return object >= 0 && object < g_capacity; }

// Grows the pool and the index list by one step (at most to kMaxObjects);
// false, with everything as it was, when that cannot be done.
bool grow(const char* file, int32_t line) {
  // With 30000 slots and a step of 10000, the sum 40000 is cut to 32767. Once the pool is at that
  // limit the new capacity equals the old one, no allocation is tried, and the failure branch
  // below is taken.
  const int32_t capacity = g_capacity + g_step > kMaxObjects ? kMaxObjects : g_capacity + g_step;
  gen_obj_object* pool = capacity > g_capacity ? alloc<gen_obj_object>(capacity, __LINE__, "gen_obj_object") : nullptr;
  int16_t* list = pool ? alloc<int16_t>(capacity, __LINE__, "gen_obj_list") : nullptr;
  // The list is requested only after the pool succeeded, so this one test covers both allocations
  // and the limit.
  if (!list) {
    release(pool, __LINE__);
    gen_fatal_error("gen_obj_create (%s %i): Not enough memory for more objects. Number of objects -> %i", file, line,
                    g_capacity);
    return false;
  }
  // Both new blocks exist before anything old is released, which is what leaves the module
  // unchanged on failure.
  memcpy(pool, g_pool, size_t(g_capacity) * sizeof *pool);
  memcpy(list, g_list, size_t(g_capacity) * sizeof *list);
  release(g_pool, __LINE__);
  release(g_list, __LINE__);
  g_pool = pool;
  g_list = list;
  const int32_t old = g_capacity;
  // Must precede gen_obj_init_range, which clamps its end to g_capacity; with the old value the
  // new slots would never be set up.
  g_capacity = capacity;
  gen_obj_init_range(old, capacity);
  return true;
}

// Clears the pointers and counts after releasing, so the record left in the table holds no
// dangling arrays that a second pass could release again.
void free_type_arrays(gen_obj_type& t) {
  release(t.parameters, __LINE__);
  release(t.collisions, __LINE__);
  release(t.bounding, __LINE__);
  release(t.lods, __LINE__);
  t.parameters = nullptr;
  t.collisions = t.bounding = nullptr;
  t.lods = nullptr;
  t.collision_count = 0;
  t.lod_count = 0;
}

}  // namespace

int32_t gen_obj_type_size() {
  // The fourth game's record stops where environment_type begins, so copies there leave the fields
  // from that point on untouched.
  return jx_profile_is_vk() ? int32_t(offsetof(gen_obj_type, environment_type)) : int32_t(sizeof(gen_obj_type));
}

// ---- Module life ----

void gen_obj_init(int32_t type_count, int32_t object_count) {
  if (g_inited) {
    gen_fatal_error("obj system have been already inited");
    return;
  }
  // 32768 types are allowed because their highest number, 32767, still fits the object's int16
  // type field. At least one object is required, since the count is also the growth step and a
  // step of 0 could not grow.
  if (type_count < 0 || type_count > kMaxObjects + 1 || object_count < 1 || object_count > kMaxObjects) {
    gen_fatal_error("gen_obj_init: wrong number of types or objects -> %i %i", type_count, object_count);
    return;
  }
  gen_obj_type* types = type_count ? alloc<gen_obj_type>(type_count, __LINE__, "gen_obj_type") : nullptr;
  // A count of zero types is valid and leaves the table null, so a null table means failure only
  // when types were asked for.
  gen_obj_object* pool = (types || !type_count) ? alloc<gen_obj_object>(object_count, __LINE__, "gen_obj_object") : nullptr;
  int16_t* list = pool ? alloc<int16_t>(object_count, __LINE__, "gen_obj_list") : nullptr;
  if (!list) {
    release(types, __LINE__);
    release(pool, __LINE__);
    return;
  }
  g_types = types;
  g_type_count = type_count;
  g_pool = pool;
  g_list = list;
  g_capacity = g_step = object_count;
  g_search = 0;
  g_inited = true;
  // Runs after g_inited and g_capacity are set, because it returns early without the first and
  // fills slots up to the second.
  gen_obj_init_stuff();
}

void gen_obj_init_stuff() {
  if (!g_inited) return;
  gen_obj_init_range(0, g_capacity);
  g_live = 0;
}

// Marks slots free and gives each list position its own number, so fresh slots are handed out in
// ascending order. The range is clamped to the pool; an empty range does nothing.
void gen_obj_init_range(int32_t first, int32_t end) {
  if (first < 0) first = 0;
  if (end > g_capacity) end = g_capacity;
  for (int32_t i = first; i < end; i++) {
    g_pool[i].in_use = 0;
    g_list[i] = int16_t(i);
  }
}

void gen_obj_end() {
  if (!g_inited) return;
  // The types' arrays are reachable only through the table, so they go before the table itself is
  // released.
  gen_obj_type_free_zone(-1);
  release(g_types, __LINE__);
  release(g_pool, __LINE__);
  release(g_list, __LINE__);
  g_types = nullptr;
  g_pool = nullptr;
  g_list = nullptr;
  g_type_count = g_capacity = g_step = g_live = g_search = 0;
  g_inited = false;
}

int gen_obj_check_inited(const char* caller) {
  if (g_inited) return 1;
  gen_fatal_error("%s: the obj system is not inited", caller);
  return 0;
}

int32_t gen_obj_capacity() { return g_capacity; }

gen_obj_type* gen_obj_type_entry(int32_t type) { return type >= 0 && type < g_type_count ? &g_types[type] : nullptr; }

int32_t gen_obj_list_entry(int32_t position) { return object_in_range(position) ? g_list[position] : -1; }

// ---- Types ----

uint8_t gen_obj_check_type(int32_t type, const char* caller) {
  if (type >= 0 && type < g_type_count) return 0;
  gen_fatal_error("%s: type number out of range -> %i", caller, type);
  return 1;
}

// The copy is shallow: the array pointers in the result still point at blocks owned by the type. A
// null destination also gives 0, though without a report.
int32_t gen_obj_get_type(int32_t type, gen_obj_type* out) {
  if (!gen_obj_check_inited("gen_obj_get_type") || gen_obj_check_type(type, "gen_obj_get_type") || !out) return 0;
  memcpy(static_cast<void*>(out), &g_types[type], size_t(gen_obj_type_size()));
  return gen_obj_type_size();
}

const gen_obj_type* gen_obj_type_view(int32_t type) {
  if (!gen_obj_check_inited("gen_obj_get_type") || gen_obj_check_type(type, "gen_obj_get_type")) return nullptr;
  return &g_types[type];
}

// Replaces the whole record, including defined, zone and the array pointers. Start from a record
// obtained with gen_obj_get_type and change fields in it, so that the type keeps its arrays.
int32_t gen_obj_set_type(int32_t type, const gen_obj_type* in) {
  if (!gen_obj_check_inited("gen_obj_set_type") || gen_obj_check_type(type, "gen_obj_set_type") || !in) return 0;
  memcpy(static_cast<void*>(&g_types[type]), in, size_t(gen_obj_type_size()));
  return gen_obj_type_size();
}

void gen_obj_init_type(int32_t type, uint8_t zone) {
  if (!gen_obj_check_inited("gen_obj_init_type")) return;
  if (type < 0 || type >= g_type_count) {
    gen_fatal_error("gen_obj_init_type: type number out of range -> %i", type);
    return;
  }
  gen_obj_type& t = g_types[type];
  // A defined type may own arrays, and the reset below would lose their pointers; its zone has to
  // be freed before the number can be used again.
  if (t.defined) {
    gen_fatal_error("gen_obj_init_type: type already inited -> %i", type);
    return;
  }
  // Zeroes every field first, so only the defaults that differ from zero are listed after it.
  t = gen_obj_type{};
  t.defined = 1;
  t.zone = zone;
  t.category = -1;
  t.var = -1;
  t.scale_x = t.scale_y = t.scale_z = 1.0f;
  t.red = t.green = t.blue = t.alpha = 1.0f;
  t.environment_map = -1;
  t.environment_map_scale_x = t.environment_map_scale_y = 0.5f;
  t.environment_map_alpha = 0.5f;
}

void gen_obj_type_free_zone(int32_t zone) {
  for (int32_t i = 0; i < g_type_count; i++) {
    gen_obj_type& t = g_types[i];
    // Zone -1 matches every defined type; undefined entries are skipped.
    if (!t.defined || (zone != -1 && t.zone != zone)) continue;
    t.defined = 0;
    free_type_arrays(t);
  }
}

// Copies the type's defaults over the object's look, skills and flags, and restarts its animation
// phase and colour factors. Position, angles and pool bookkeeping stay as they are, and the type's
// initial angles are not copied. For a bad or undefined type the object is left unchanged.
void gen_obj_assign_type_to_object(int32_t type, gen_obj_object* o) {
  const bool in_range = !gen_obj_check_type(type, "gen_obj_assign_type_to_object");
  if (!in_range || !g_types[type].defined) {
    if (jx_profile_is_vk())
      gen_fatal_error("gen_obj_asign_type_to_object: object type is not defined! %i", type);
    else
      gen_fatal_error("gen_obj_assign_type_to_object: object type is not defined! %i", type);
    return;
  }
  if (!o) return;
  const gen_obj_type& t = g_types[type];
  o->type = int16_t(type);
  o->scale_x = t.scale_x;
  o->scale_y = t.scale_y;
  o->scale_z = t.scale_z;
  o->rotation_order = t.rotation_order;
  o->animation = t.animation;
  o->animation_phase = 0.0f;
  o->skin = t.skin;
  o->red = t.red;
  o->green = t.green;
  o->blue = t.blue;
  o->alpha = t.alpha;
  o->red_factor = o->green_factor = o->blue_factor = o->alpha_factor = 1.0f;
  o->lighting_model = t.lighting_model;
  o->flags = t.flags;
  for (int i = 0; i < 8; i++) o->skill[i] = t.skill[i];
}

void gen_obj_assign_type(int32_t type, int32_t object) {
  if (!object_in_range(object)) {
    gen_fatal_error("gen_obj_assign_type: object number out of range -> %i", object);
    return;
  }
  gen_obj_assign_type_to_object(type, &g_pool[object]);
}

// ---- Objects ----

int32_t gen_obj_create(const char* file, int32_t line, int32_t type, float x, float y, float z) {
  if (!gen_obj_check_inited("gen_obj_create")) return -1;
  if (!file) file = "";
  // Growth happens before the number and the reference below are taken, because it replaces both
  // the list and the pool.
  if (g_live >= g_capacity && !grow(file, line)) return -1;
  const int32_t n = g_list[g_live];
  gen_obj_object& o = g_pool[n];
  if (o.in_use) gen_fatal_error("gen_obj_create (%s %i): trying to create an object that is already in use!", file, line);
  o.in_use = 1;
  o.angle_x = o.angle_y = o.angle_z = 0.0;
  o.x = double(x);
  o.y = double(y);
  o.z = double(z);
  // g_live has not been raised yet, so it is the list position this object occupies.
  o.list_position = int16_t(g_live);
  // Stored ahead of the assignment, which returns without touching the record when the type is
  // undefined; the object is created in that case too.
  o.type = int16_t(type);
  gen_obj_assign_type(type, n);
  g_live++;
  // Called last, so the hook sees a filled record that already counts as live. Its result is
  // ignored.
  if (gen_obj_create_hook) gen_obj_create_hook(n);
  return n;
}

namespace {

// The caller's location in a message: "name (file line)", or the fourth
// game's plain "name" when no file is given.
bool object_checked(const char* name, const char* file, int32_t line, int32_t object) {
  // Checks against the pool's capacity, not for a live object, so free slots can be read and
  // written too. Before initialisation the capacity is 0 and every number is refused.
  if (object_in_range(object)) return true;
  if (file)
    gen_fatal_error("%s (%s %i): object number out of range -> %i", name, file, line, object);
  else
    gen_fatal_error("%s: object number out of range -> %i", name, object);
  return false;
}

int32_t get(const char* file, int32_t line, int32_t object, gen_obj_object* out) {
  if (!object_checked("gen_obj_get", file, line, object)) return 0;
  if (out) *out = g_pool[object];
  return GEN_OBJ_RECORD_SIZE;
}

// The pool's own bookkeeping (in use, index-list position) is kept: a record
// from a file or a game never moves an object in or out of the live list.
int32_t set(const char* file, int32_t line, int32_t object, const gen_obj_object* in) {
  if (!object_checked("gen_obj_set", file, line, object)) return 0;
  if (in) {
    gen_obj_object& o = g_pool[object];
    const uint8_t in_use = o.in_use;
    const int16_t position = o.list_position;
    o = *in;
    o.in_use = in_use;
    o.list_position = position;
  }
  // The hook runs even when the input was null and nothing was copied.
  return gen_obj_set_hook ? gen_obj_set_hook(object) : GEN_OBJ_RECORD_SIZE;
}

}  // namespace

int32_t gen_obj_get(const char* file, int32_t line, int32_t object, gen_obj_object* out) {
  // Replacing a null file keeps this form on the message with file and line; null is how the short
  // form below selects its own message.
  return get(file ? file : "", line, object, out);
}
int32_t gen_obj_set(const char* file, int32_t line, int32_t object, const gen_obj_object* in) {
  return set(file ? file : "", line, object, in);
}
int32_t gen_obj_get(int32_t object, gen_obj_object* out) { return get(nullptr, 0, object, out); }
int32_t gen_obj_set(int32_t object, const gen_obj_object* in) { return set(nullptr, 0, object, in); }

int32_t gen_obj_count() { return g_live; }

uint8_t gen_obj_in_use(int32_t object) { return object_in_range(object) && g_pool[object].in_use ? 1 : 0; }

void gen_obj_destroy(const char* file, int32_t line, int32_t object) {
  if (!gen_obj_check_inited("gen_obj_destroy")) return;
  if (!file) file = "";
  if (!object_in_range(object)) {
    gen_fatal_error("gen_obj_destroy (%s %i): object number out of range", file, line);
    return;
  }
  gen_obj_object& o = g_pool[object];
  if (!o.in_use) {
    gen_fatal_error("gen_obj_destroy (%s %i): object number %i is already destroyed, last type %i", file, line, object,
                    int(o.type));
    return;
  }
  // Lowered first, so g_live is now the position of the last live object, which the swap below
  // uses.
  g_live--;
  o.in_use = 0;
  // At this point only in_use has changed in the record, so the hook can still read the object's
  // type, position and skills.
  if (gen_obj_destroy_hook) gen_obj_destroy_hook(object);
  // The last live object takes the freed position; the freed number goes
  // first among the free ones.
  int32_t p = o.list_position;
  // The stored position is used only if the list agrees; otherwise the number is looked up. The
  // bound includes g_live because the count has already dropped.
  if (p < 0 || p > g_live || g_list[p] != object) {
    for (p = 0; p <= g_live && g_list[p] != object; p++) {
    }
  }
  const int32_t last = g_list[g_live];
  // With live numbers 4, 7, 9, destroying 4 gives p = 0 and last = 9: the list becomes 9, 7, 4
  // with two live, and the next create reuses 4. If the object was itself the last one, the swap
  // changes nothing.
  g_list[p] = int16_t(last);
  g_pool[last].list_position = int16_t(p);
  g_list[g_live] = int16_t(object);
}

void gen_obj_destroy_all() {
  // Restarts from the front every time, since each destroy moves the last live object into the
  // position just freed.
  for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_first()) gen_obj_destroy(kFile, __LINE__, n);
}

void gen_obj_destroy_type(int32_t type) {
  for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next()) {
    gen_obj_object o{};
    gen_obj_get(kFile, __LINE__, n, &o);
    if (o.type != type) continue;
    gen_obj_destroy(kFile, __LINE__, n);
    // Steps back so the object swapped into the freed position is examined too. With 4, 7, 9 live
    // and 7 destroyed, the cursor goes from 2 to 1 and the next call returns 9 instead of ending
    // the walk.
    gen_obj_get_object_search_position(gen_obj_search_position() - 1);
  }
}

// ---- Search ----

int32_t gen_obj_search_first() {
  if (!gen_obj_check_inited("gen_obj_search_first")) return -1;
  g_search = 0;
  return gen_obj_search_next();
}

int32_t gen_obj_search_next() {
  if (!gen_obj_check_inited("gen_obj_search_next")) return -1;
  // Compares with the current live count, so a walk also ends properly when objects were destroyed
  // since the last call.
  if (g_search >= g_live) return -1;
  return g_list[g_search++];
}

int32_t gen_obj_search_position() { return g_search; }

void gen_obj_get_object_search_position(int32_t position) {
  if (position < 0) {
    gen_fatal_error("gen_obj_get_object_search_position: invalid position -> %i", position);
    return;
  }
  // No upper limit is checked: a position at or past the live count just makes the next search
  // call return -1.
  g_search = position;
}

// ---- The stored form ----

namespace {

// Write cursor that emits the low byte first whatever the machine's own byte order. It checks no
// bounds; the caller provides the room.
struct Out {
  uint8_t* p;
  void u8(uint8_t v) { *p++ = v; }
  void i16(int16_t v) {
    // -2 is 0xFFFE as unsigned and is written as FE, FF.
    u8(uint8_t(uint16_t(v)));
    u8(uint8_t(uint16_t(v) >> 8));
  }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; i++) u8(uint8_t(v >> (8 * i)));
  }
  void f32(float v) {
    uint32_t bits;
    // Copies the bit pattern, so the value is stored exactly, without conversion or rounding.
    memcpy(&bits, &v, 4);
    u32(bits);
  }
  void f64(double v) {
    uint64_t bits;
    memcpy(&bits, &v, 8);
    // Low half first: 1.0, with bits 0x3FF0000000000000, becomes six zero bytes, then F0, 3F.
    u32(uint32_t(bits));
    u32(uint32_t(bits >> 32));
  }
};

// Read cursor mirroring Out; each call advances past the bytes it consumed, with no bounds check.
struct In {
  const uint8_t* p;
  uint8_t u8() { return *p++; }
  int16_t i16() {
    // Read in its own statement because C++ does not fix the order in which the two operands of |
    // are evaluated; f64 does the same with its low half.
    const uint16_t lo = u8();
    return int16_t(lo | uint16_t(u8()) << 8);
  }
  uint32_t u32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v |= uint32_t(u8()) << (8 * i);
    return v;
  }
  float f32() {
    const uint32_t bits = u32();
    float v;
    memcpy(&v, &bits, 4);
    return v;
  }
  double f64() {
    const uint64_t lo = u32();
    // Widened to 64 bits before shifting, since shifting a 32-bit value by 32 is undefined.
    const uint64_t bits = lo | uint64_t(u32()) << 32;
    double v;
    memcpy(&v, &bits, 8);
    return v;
  }
};

}  // namespace

// The order and width of these calls are the stored format and add up to 141 bytes. A change here
// must be matched in gen_obj_object_read and in GEN_OBJ_RECORD_SIZE.
void gen_obj_object_write(const gen_obj_object* o, uint8_t bytes[GEN_OBJ_RECORD_SIZE]) {
  Out w{bytes};
  w.u8(o->in_use);
  w.i16(o->list_position);
  w.i16(o->type);
  w.f64(o->x);
  w.f64(o->y);
  w.f64(o->z);
  w.u8(o->rotation_order);
  w.f64(o->angle_x);
  w.f64(o->angle_y);
  w.f64(o->angle_z);
  w.f32(o->scale_x);
  w.f32(o->scale_y);
  w.f32(o->scale_z);
  w.i16(o->animation);
  w.f32(o->animation_phase);
  w.i16(o->skin);
  w.f32(o->red);
  w.f32(o->green);
  w.f32(o->blue);
  w.f32(o->red_factor);
  w.f32(o->green_factor);
  w.f32(o->blue_factor);
  w.f32(o->alpha);
  w.f32(o->alpha_factor);
  for (int i = 0; i < 8; i++) w.f32(o->skill[i]);
  w.u8(o->lighting_model);
  w.i16(o->flags);
}

// Takes the fields in exactly the order they were written; one skipped or swapped call would shift
// everything after it. Values are not range-checked, and in_use and list_position come from the
// bytes as well, though gen_obj_set ignores those two when the record is put in the pool.
void gen_obj_object_read(const uint8_t bytes[GEN_OBJ_RECORD_SIZE], gen_obj_object* o) {
  In r{bytes};
  o->in_use = r.u8();
  o->list_position = r.i16();
  o->type = r.i16();
  o->x = r.f64();
  o->y = r.f64();
  o->z = r.f64();
  o->rotation_order = r.u8();
  o->angle_x = r.f64();
  o->angle_y = r.f64();
  o->angle_z = r.f64();
  o->scale_x = r.f32();
  o->scale_y = r.f32();
  o->scale_z = r.f32();
  o->animation = r.i16();
  o->animation_phase = r.f32();
  o->skin = r.i16();
  o->red = r.f32();
  o->green = r.f32();
  o->blue = r.f32();
  o->red_factor = r.f32();
  o->green_factor = r.f32();
  o->blue_factor = r.f32();
  o->alpha = r.f32();
  o->alpha_factor = r.f32();
  for (int i = 0; i < 8; i++) o->skill[i] = r.f32();
  o->lighting_model = r.u8();
  o->flags = r.i16();
}
