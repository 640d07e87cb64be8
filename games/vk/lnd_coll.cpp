/*
 * Keeps objects sorted into map cells so that a query visits only those close by. Each cell has a
 * head object number, and each object has a record linking it to the others in its cell. The
 * engine's create, set and destroy hooks drive add and remove, which relink the records as objects
 * move. find_first and find_next share one stored position in the module's single state, so
 * starting a query drops the one before. Initialisation must come first, since the guarded calls
 * report a fatal error without a grid.
 */
#include "games/vk/lnd_coll.h"

#include <algorithm>
#include <cmath>

#include "engine3d/gen_info.h"
#include "engine3d/gen_mem.h"
#include "engine3d/gen_obj.h"

namespace {

// Links are object numbers, not pointers, so they stay valid when the record array moves as it
// grows.
struct Filing {
  int32_t prev, next, cell;  // -1: none
};

struct Grid {
  int32_t* heads = nullptr;  // cell_count entries
  Filing* objects = nullptr;
  int32_t object_count = 0;  // records allocated
  int32_t width = 0, height = 0, cell_count = 0;
  // Starts at 1 so that axis_cell never divides by zero.
  int32_t cell_size = 1;
  // The one query.
  int32_t centre = -1;
  int32_t walk = 0;  // next neighbour offset to search, 0..24
  // The object the query gave last, -1 before a query and after its end.
  int32_t cursor = -1;
  int32_t query_object = -1;
};

Grid g;

// Null for -1 and for numbers with no record yet, which lets callers follow a link without testing
// it first.
Filing* filing(int32_t n) { return n >= 0 && n < g.object_count ? &g.objects[n] : nullptr; }

int32_t head(int32_t cell) { return cell >= 0 && cell < g.cell_count ? g.heads[cell] : -1; }

int32_t next_of(int32_t n) {
  const Filing* f = filing(n);
  return f ? f->next : -1;
}

// The offsets of the 5 x 5 block around the centre, rows outer, without (0, 0).
int32_t neighbour(int32_t centre, int32_t k) {
  // With width 10 and centre 45, k = 0 gives row -2, column -2, so cell 23; k = 12 becomes 13, so
  // cell 46; k = 23 becomes 24, so cell 67.
  if (k >= 12) k++;  // skips the centre
  const int32_t row = k / 5 - 2, column = k % 5 - 2;
  return int32_t(int64_t(centre) + int64_t(row) * g.width + column);
}

// Walks on from the query's position to the next cell with objects; -1
// after the last offset.
int32_t walk_neighbours() {
  while (g.walk < 24) {
    // The offset advances even for a skipped cell, so the next call resumes after it. Only the
    // head is returned; find_next follows the rest of that cell's list.
    const int32_t cell = neighbour(g.centre, g.walk++);
    if (cell > 0 && cell < g.cell_count && g.heads[cell] != -1) return g.heads[cell];
  }
  return -1;
}

int32_t axis_cell(double v, int32_t cells) {
  const double c = std::trunc(v / double(g.cell_size));
  // The range is tested while the value is still a double, because converting one that doesn't fit
  // an int32_t is undefined. With 10 cells of size 100, 250 gives 2 and 1000 gives 10, which
  // becomes 0.
  if (!(c >= 0.0) || c >= double(cells)) return 0;  // NaN too
  return int32_t(c);
}

void release() {
  if (g.heads) gen_mem_free(__FILE__, __LINE__, g.heads);
  if (g.objects) gen_mem_free(__FILE__, __LINE__, g.objects);
  g = Grid{};
}

}  // namespace

void lnd_collision_init(const lnd_map* map) {
  if (g.heads || g.objects) {
    gen_fatal_error("lnd_collision_init: already inited");
    release();
  }
  // Multiplied in 64 bits so that two large sides don't overflow.
  const int64_t cells = map && map->width > 0 && map->height > 0 ? int64_t(map->width) * map->height : 0;
  g.heads = gen_mem_array<int32_t>(__FILE__, __LINE__, cells, "lnd_collision");
  if (!g.heads) {
    gen_fatal_error("lnd_collision_init: not enough memory");
    return;
  }
  // Empty is -1 because 0 is a valid object number.
  for (int64_t i = 0; i < cells; i++) g.heads[i] = -1;
  g.width = map->width;
  g.height = map->height;
  g.cell_count = int32_t(cells);
  const float size = std::trunc(map->cell_size);
  g.cell_size = size >= 1.0f && size < 2147483647.0f ? int32_t(size) : 1;  // a level refuses below 1
  g.object_count = 0;
  // Create and set share one function, since adding a filed object moves it. The hooks go in only
  // once the heads exist.
  gen_obj_create_hook = lnd_collision_add;
  gen_obj_set_hook = lnd_collision_add;
  gen_obj_destroy_hook = lnd_collision_remove;
}

void lnd_collision_free() {
  if (g.heads)
    gen_mem_free(__FILE__, __LINE__, g.heads);
  else
    gen_fatal_error("lnd_collision_free: not inited or already freed, lnd_collision");
  if (g.objects)
    gen_mem_free(__FILE__, __LINE__, g.objects);
  else
    gen_fatal_error("lnd_collision_free: not inited or already freed, lnd_collision_objects");
  g = Grid{};
}

// No upper limit is checked here: add grows the records to fit, and the other callers go through
// filing().
uint8_t lnd_collision_check(const char* caller, int32_t object) {
  if (!g.heads) {
    gen_fatal_error("%s: collision system not inited", caller);
    return 1;
  }
  if (object < 0) {
    gen_fatal_error("%s: num_object out of range %i", caller, object);
    return 1;
  }
  return 0;
}

int32_t lnd_collision_cell_at(double x, double z) {
  if (!g.heads) return 0;
  // On a 10 x 8 map with cell size 100, x = 250 and z = 420 give 4 * 10 + 2 = 42.
  return axis_cell(z, g.height) * g.width + axis_cell(x, g.width);
}

// Every path gives the record size, failures included, because the set hook's result is passed on.
int32_t lnd_collision_add(int32_t n) {
  if (lnd_collision_check("lnd_collision_add", n)) return GEN_OBJ_RECORD_SIZE;
  if (n >= g.object_count) {
    // Grown by half again at least, not record by record: a level's objects
    // come one after another. A record past the objects is never filed.
    const int64_t limit = INT32_MAX / int64_t(sizeof(Filing));
    // The first object makes 64 records. With 64 in place, object 64 asks for max(65, 96, 64) =
    // 96, and object 200 for 201.
    const int64_t wanted = std::min(std::max({int64_t(n) + 1, int64_t(g.object_count) * 3 / 2, int64_t(64)}), limit);
    int32_t count = g.object_count;
    void* grown = n < limit ? gen_mem_structure_realloc(__FILE__, __LINE__, g.objects, &count, int32_t(wanted),
                                                        int32_t(sizeof(Filing)), "lnd_collision_objects")
                            : nullptr;
    if (!grown || count != wanted) {
      gen_fatal_error("lnd_collision_add: not enough memory for object %i", n);
      return GEN_OBJ_RECORD_SIZE;
    }
    g.objects = static_cast<Filing*>(grown);
    // New records must read as not filed, or the removal below would unlink them from a cell they
    // were never in.
    for (int32_t i = g.object_count; i < count; i++) g.objects[i] = Filing{-1, -1, -1};
    g.object_count = count;
  }
  gen_obj_object o{};
  gen_obj_type t{};
  if (!gen_obj_get(n, &o) || !gen_obj_get_type(o.type, &t)) return GEN_OBJ_RECORD_SIZE;
  if (t.collision_count <= 0) return GEN_OBJ_RECORD_SIZE;  // stays where it was filed
  const int32_t cell = lnd_collision_cell_at(o.x, o.z);
  // An object that stays in its cell keeps its place in the list.
  if (cell == g.objects[n].cell) return GEN_OBJ_RECORD_SIZE;
  // Must run before the links are overwritten, since it needs the old ones to join the neighbours.
  // It does nothing for an object not yet filed.
  lnd_collision_remove(n);
  Filing& f = g.objects[n];
  f.next = -1;
  f.cell = cell;
  if (g.heads[cell] == -1) {
    g.heads[cell] = n;
    f.prev = -1;
    return GEN_OBJ_RECORD_SIZE;
  }
  // Appended at the tail, so a cell's list stays in filing order and queries give that order.
  int32_t last = g.heads[cell];
  // Bounded by the records: a list never holds an object twice.
  for (int32_t steps = 0; steps < g.object_count && next_of(last) != -1; steps++) last = next_of(last);
  g.objects[last].next = n;
  f.prev = last;
  return GEN_OBJ_RECORD_SIZE;
}

int32_t lnd_collision_remove(int32_t n) {
  if (lnd_collision_check("lnd_collision_remove", n)) return 0;
  Filing* f = filing(n);
  if (!f || f->cell == -1) return 0;
  // The head moves on only when n is the first object; the last one out leaves -1. At either end
  // of the list filing() gives null, so the two relinks below need no special case.
  if (f->cell >= 0 && f->cell < g.cell_count && g.heads[f->cell] == n) g.heads[f->cell] = f->next;
  if (Filing* after = filing(f->next)) after->prev = f->prev;
  if (Filing* before = filing(f->prev)) before->next = f->next;
  f->cell = -1;
  return 0;
}

int32_t lnd_collision_find_first(int32_t n) {
  if (lnd_collision_check("lnd_collision_find_first", n)) return -1;
  const Filing* f = filing(n);
  if (!f || f->cell == -1) {
    gen_fatal_error("lnd_collision_find_first: object doesnt seem to exist in the collision list -> %i", n);
    return -1;
  }
  g.centre = f->cell;
  g.walk = 0;
  int32_t candidate = head(g.centre);
  // The object never finds itself: as head it is passed over here, and further down its list
  // find_next skips it.
  if (candidate == n) candidate = f->next;
  if (candidate == -1) candidate = walk_neighbours();
  g.cursor = candidate;
  g.query_object = n;
  return candidate;
}

// The query follows the live links and keeps no copy, so moving or destroying objects between
// calls changes what it gives.
int32_t lnd_collision_find_next(int32_t n) {
  if (lnd_collision_check("lnd_collision_find_next", n)) return -1;
  // This also holds once a query has returned -1, so calling again after the end is reported.
  if (g.cursor == -1) {
    gen_fatal_error("lnd_collision_find_next: you have to call lnd_collision_find_first before");
    return -1;
  }
  if (n != g.query_object)
    gen_fatal_error("lnd_collision_find_next: not the same object number that lnd_collision_find_first (%i %i)", n,
                    g.query_object);
  int32_t candidate = next_of(g.cursor);
  // The skip uses the number passed in, so continuing with a different object can return the one
  // the query began with.
  if (candidate == n) candidate = next_of(n);
  if (candidate == -1) candidate = walk_neighbours();
  g.cursor = candidate;
  return candidate;
}

int32_t lnd_collision_cell_of(int32_t n) {
  const Filing* f = filing(n);
  return f ? f->cell : -1;
}

int32_t lnd_collision_cell_head(int32_t cell) { return g.heads ? head(cell) : -1; }
