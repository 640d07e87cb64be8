// Engine start-up, zones and shutdown; the renderer's walk order and sort
// buffer; the keyword table of the definition files.
#include "engine3d/lnd_load.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "engine3d/gen_gl.h"
#include "engine3d/gen_ligh.h"
#include "engine3d/gen_m3d.h"
#include "engine3d/gen_mdl.h"
#include "engine3d/gen_mem.h"
#include "engine3d/gen_obj.h"
#include "engine3d/gen_tex.h"
#include "engine3d/lnd_def_local.h"
#include "engine3d/lnd_frame.h"
#include "engine3d/lnd_info.h"
#include "platform/base/jx_base.h"

namespace {

// Starts and ends the engine. lnd_init makes this module's own tables (sort buffer, terrain walk
// order, keyword slots), then has the texture, variable, object, model, mesh and light managers
// make theirs; lnd_end releases them. g_inited records which of the two ran last, and
// lnd_check_inited and lnd_end test it. The renderer's tables are handed out as pointers to the
// live data, not as copies.
const char kFile[] = "lnd_load.c";

// Table sizes lnd_init makes.
enum {
  kTextures = 300,
  kAnimations = 100,
  kObjectTypes = 300,
  kObjects = 50,
  kModels = 50,
  kMeshes = 20,
  kLights = 20,
  kSortStart = 100,
  kSortStep = 100,
};

bool g_inited = false;
lnd_sort_buffer g_sort{};
lnd_terrain_entry* g_terrain = nullptr;
// Count and side are 0 whenever g_terrain is null; otherwise the count is the side squared.
int32_t g_terrain_count = 0;
int32_t g_terrain_side = 0;
const char* g_keywords[LND_DEF_KEYWORD_SLOTS] = {};
// Each keyword to its first slot: a definition file looks one up a line.
std::unordered_map<std::string_view, int32_t> g_keyword_slots;

void release(void* block, int32_t line) {
  if (block) gen_mem_free(kFile, line, block);
}

void sort_buffer_make() {
  g_sort.capacity = kSortStart;
  g_sort.step = kSortStep;
  g_sort.entries = gen_mem_array<lnd_sort_entry>(kFile, __LINE__, kSortStart, "lnd_sort");
  if (!g_sort.entries) {
    // Capacity must agree with the block: without entries it goes back to 0, while the step stays
    // 100.
    g_sort.capacity = 0;
    gen_fatal_error("lnd_init: not enough memory for lnd_sort");
  }
}

// Offsets -r..r along both axes (entry (i, j): r - i, r - j), nearest first.
// A failed allocation leaves no table for the renderer to walk.
void terrain_sort_make() {
  const int32_t radius = jx_profile_is_vk() ? 30 : 50;
  const int32_t side = 2 * radius + 1;
  g_terrain = gen_mem_array<lnd_terrain_entry>(kFile, __LINE__, side * side, "lnd_terrain_sort");
  if (!g_terrain) {
    g_terrain_count = g_terrain_side = 0;
    gen_fatal_error("lnd_init: not enough memory for lnd_terrain_sort");
    return;
  }
  for (int32_t i = 0; i < side; i++)
    for (int32_t j = 0; j < side; j++) {
      lnd_terrain_entry& e = g_terrain[i * side + j];
      // With radius 50, row 0 gives x = 50 and row 100 gives x = -50; i = j = 50 is the camera's
      // own cell at distance 0.
      e.x = int16_t(radius - i);
      e.z = int16_t(radius - j);
      e.distance = float(e.x * e.x + e.z * e.z);
    }
  g_terrain_count = side * side;
  g_terrain_side = side;
  // The sort has to be stable: cells at equal distance keep their row order, so (1, 0), (0, 1),
  // (0, -1) and (-1, 0) follow the centre in that order.
  std::stable_sort(g_terrain, g_terrain + g_terrain_count, [](const lnd_terrain_entry& a, const lnd_terrain_entry& b) {
    return lnd_terrain_sort_compare(&a, &b) < 0;
  });
}

void keywords_fill() {
  for (const char*& slot : g_keywords) slot = "";
  const int32_t count = jx_profile_is_vk() ? LND_DEF_KEYWORDS_VK : LND_DEF_KEYWORDS;
  // The row number is the slot number. The fourth game's build takes the first 59 rows, so
  // keywords it lacks must stand after those.
  for (int32_t i = 0; i < count; i++) g_keywords[i] = lnd_def_rows()[i].keyword;
  // The map's keys are views of the keyword text in lnd_def_rows, which must outlive the map.
  g_keyword_slots.clear();
  for (int32_t i = 0; i < count; i++) g_keyword_slots.emplace(g_keywords[i], i);  // the first slot stays
}

// Pointers and counts are cleared after the free, so a second call finds null and frees nothing.
void tables_release() {
  release(g_sort.entries, __LINE__);
  g_sort = lnd_sort_buffer{};
  release(g_terrain, __LINE__);
  g_terrain = nullptr;
  g_terrain_count = g_terrain_side = 0;
}

}  // namespace

// ---- Start-up and shutdown ----

void lnd_init(const gen_information* info) {
  gen_information_set(info);
  lnd_frame_reset();
  gen_enable(4);
  // A second start-up must not leave the first one's tables behind.
  tables_release();
  lnd_def_end();
  // A failed allocation in either of these two is reported and start-up goes on, so g_inited can
  // be true with a table absent.
  sort_buffer_make();
  terrain_sort_make();
  lnd_pixel_info_init();
  gen_tex_init(kTextures, kAnimations);
  gen_global_var_init(LNDVAR_TABLE_SIZE);
  gen_obj_init(kObjectTypes, kObjects);
  gen_mdl_init(kModels);
  if (!jx_profile_is_vk()) gen_m3d_var_init(kMeshes);
  gen_light_init(kLights);
  keywords_fill();
  gen_global_var_define_engine();
  g_inited = true;
}

int lnd_check_inited() {
  if (g_inited) return 1;
  gen_fatal_error("the engine has not been inited, use lnd_init() first!");
  return 0;
}

uint8_t lnd_is_inited() { return g_inited ? 1 : 0; }

void lnd_free_zone(int32_t zone) {
  gen_tex_free_zone(zone);
  gen_obj_type_free_zone(zone);
  gen_mdl_free_zone(zone);
  if (!jx_profile_is_vk()) gen_m3d_var_free_zone(zone);
  // Holes and run-time textures are freed whatever the zone: freeing zone 3 removes them all.
  gen_hole_free_all();
  if (!jx_profile_is_vk()) gen_tex_rt_free_all();
}

void lnd_end() {
  if (!g_inited) return;
  tables_release();
  lnd_pixel_info_end();
  if (jx_profile_is_vk()) {
    // Textures go first here; the main build frees them after the objects, models and meshes.
    gen_tex_end();
    gen_obj_end();
    gen_mdl_end();
    gen_hole_free_all();
    gen_light_end();
    gen_global_var_end();
  } else {
    gen_tex_rt_free_all();
    gen_obj_end();
    gen_mdl_end();
    gen_m3d_var_end();
    gen_tex_end();
    gen_hole_free_all();
    gen_light_end();
    gen_global_var_end();
    gen_gl_lists_free();
  }
  lnd_def_end();
  g_inited = false;
}

// ---- The renderer's tables ----

int lnd_terrain_sort_compare(const lnd_terrain_entry* a, const lnd_terrain_entry* b) {
  // Distances less than 1 apart count as equal. The walk order holds whole numbers up to 5000, so
  // there the cut loses nothing.
  return int(a->distance - b->distance);
}

const lnd_terrain_entry* lnd_terrain_sort(int32_t* count) {
  if (count) *count = g_terrain_count;
  return g_terrain;
}

int32_t lnd_terrain_sort_side() { return g_terrain_side; }

// Whoever grows the buffer must update entries and capacity together; tables_release frees the
// block that entries points to by then.
lnd_sort_buffer* lnd_sort_get() { return &g_sort; }

const char* lnd_def_keyword(int32_t slot) {
  if (slot < 0 || slot >= LND_DEF_KEYWORD_SLOTS || !g_keywords[slot]) return "";
  return g_keywords[slot];
}

int32_t lnd_def_keyword_slot(const char* token) {
  if (!token) return -1;
  if (*token) {
    const auto found = g_keyword_slots.find(std::string_view(token));
    return found == g_keyword_slots.end() ? -1 : found->second;
  }
  // An empty token is found by scanning, not through the map: slot 69 in the main build, 59 in the
  // fourth game's.
  for (int32_t slot = 0; slot < LND_DEF_KEYWORD_SLOTS; slot++)
    if (!*lnd_def_keyword(slot)) return slot;
  return -1;
}
