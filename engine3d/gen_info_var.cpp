// Engine variables: the checked table and the engine's own definitions.
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine3d/gen_info.h"
#include "engine3d/gen_mem.h"
#include "platform/base/jx_base.h"

namespace {

// The table is one block from gen_mem_malloc, owned here. Null goes together with a count of -1
// and means that there is no table; init and end change both and mark the index as stale.
gen_global_var* g_vars = nullptr;
int32_t g_count = -1;

// Every line of a definition file is first looked up as a variable name, so
// the names are indexed: each name to its first defined entry, made again on
// the first search after the table changed.
struct NameHash {
  using is_transparent = void;
  // Together with std::equal_to<>, the transparent hash lets a search use a string_view, so no
  // std::string is built for each lookup.
  size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
};
// The keys are copies of the names, and the values are positions in the table.
std::unordered_map<std::string, int32_t, NameHash, std::equal_to<>> g_index;
bool g_index_stale = true;

void index_make() {
  g_index.clear();
  for (int32_t i = 0; i < g_count; i++)
    if (g_vars[i].defined && g_vars[i].name) g_index.emplace(g_vars[i].name, i);  // the first entry stays
  g_index_stale = false;
}

// The short names keep the rows below readable. A row gives name, kind, start value, minimum and
// maximum. Its position is the variable's number, so the rows must stay in the order of the
// LNDVAR_ constants that index them.
constexpr uint8_t R = GEN_VAR_BOUNDED_REAL, I = GEN_VAR_BOUNDED_INTEGER, F = GEN_VAR_FREE_REAL;

// Free reals store bounds that play no part.
const gen_global_var_def kEngineVars[LNDVAR_COUNT_MAIN] = {
    {"LNDVAR_MAP_HEIGHT", I, 10, 1, 500},
    {"LNDVAR_MAP_WIDTH", I, 10, 1, 500},
    {"LNDVAR_CELL_SIZE", R, 20, 0.1, 10000},
    {"LNDVAR_VIEW_DISTANCE", I, 10, 1, 50},
    {"LNDVAR_CAMERA_X", F, 0, 0, 0},
    {"LNDVAR_CAMERA_Y", F, 0, 0, 0},
    {"LNDVAR_CAMERA_Z", F, 0, 0, 0},
    {"LNDVAR_CAMERA_ANGLE_X", F, 0, 0, 0},
    {"LNDVAR_CAMERA_ANGLE_Y", F, 0, 0, 0},
    {"LNDVAR_CAMERA_ANGLE_Z", F, 0, 0, 0},
    {"LNDVAR_MINIMUM_Z", R, 5, 0.1, 99999999},
    {"LNDVAR_HEIGHTFIELD_MULTIPLY_VALUE", R, 1, 0.01, 9999},
    {"LNDVAR_FOG_START", R, 75, 10, 100},
    {"LNDVAR_EDITOR_CELL_X", I, 0, -999999, 999999},
    {"LNDVAR_EDITOR_CELL_Z", I, 0, -999999, 999999},
    {"LNDVAR_EDITOR_CURSOR_DIST", R, 100, 1, 99999},
    {"LNDVAR_CAMERA_OLD_X", F, 0, 0, 0},
    {"LNDVAR_CAMERA_OLD_Z", F, 0, 0, 0},
    {"LNDVAR_MEMORY_ZONE", I, 0, 0, 255},
    {"LNDVAR_SKY_TEXTURE_NUMBER", I, -1, -1, 99999},
    {"LNDVAR_FOG_RED", R, 1, 0, 1},
    {"LNDVAR_FOG_GREEN", R, 1, 0, 1},
    {"LNDVAR_FOG_BLUE", R, 1, 0, 1},
    {"LNDVAR_EDITOR_CURSOR_X", F, 0, 0, 0},
    {"LNDVAR_EDITOR_CURSOR_Y", F, 0, 0, 0},
    {"LNDVAR_EDITOR_CURSOR_Z", F, 0, 0, 0},
    {"LNDVAR_EDITOR_CURSOR_COLOR", R, 0, 0, 1},
    {"LNDVAR_EDITOR_MODE", I, 0, 0, 255},
    {"LNDVAR_EDITOR_SELECTED_OBJECT", I, -1, -1, 99999},
    {"LNDVAR_EDITOR_SPEED", I, 1, 1, 99999},
    {"LNDVAR_SKY_OFFSET_X", F, 0, 0, 0},
    {"LNDVAR_SKY_OFFSET_Z", F, 0, 0, 0},
    {"LNDVAR_SKY_SPEED_X", F, 0, 0, 0},
    {"LNDVAR_SKY_SPEED_Z", F, 0, 0, 0},
    {"LNDVAR_SKY_TEXTURE_PROPORTION", R, 8, 0.1, 99999},
    {"LNDVAR_SKY_DEPTH", R, 500, 1, 99999},
    {"LNDVAR_SKY_ALTITUDE", R, 30, 1, 99999},
    {"LNDVAR_SKY_FOG_START", R, 10, 1, 100},
    {"LNDVAR_SKY_INCLINATION", F, 10, 0, 0},
    {"LNDVAR_EDITOR_CM_NUMBER", I, 1, 0, 99999},
    {"LNDVAR_EDITOR_CM_RAND", I, 1, 1, 99999},
    {"LNDVAR_EDITOR_CM_RAND2", I, 1, 1, 99999},
    {"LNDVAR_EDITOR_CM_RADIOUS", I, 1, 1, 99999},
    {"LNDVAR_EDITOR_CM_POINTS", I, 1, 1, 99999},
    {"LNDVAR_EDITOR_CM_MEDIAN", I, 1, 0, 99999},
    {"LNDVAR_HEIGHTFIELD_BITMAP_WIDTH", I, 100, 1, 1000},
    {"LNDVAR_HEIGHTFIELD_BITMAP_HEIGHT", I, 100, 1, 1000},
    {"LNDVAR_CLOUDS_SHADOWS", I, 0, 0, 1},
    {"LNDVAR_CLOUDS_SHADOWS_SPEED", F, 0, 0, 0},
    {"LNDVAR_CLOUDS_SHADOWS_VALUE", F, 0, 0, 0},
    {"LNDVAR_TERRAIN_RED", F, 1, 0, 0},
    {"LNDVAR_TERRAIN_GREEN", F, 1, 0, 0},
    {"LNDVAR_TERRAIN_BLUE", F, 1, 0, 0},
    {"LNDVAR_OBJECTS_RED", F, 1, 0, 0},
    {"LNDVAR_OBJECTS_GREEN", F, 1, 0, 0},
    {"LNDVAR_OBJECTS_BLUE", F, 1, 0, 0},
    {"LNDVAR_TERRAIN_VISIBILITY", I, 0, 0, 1},
    {"LNDVAR_OBJECTS_VISIBILITY", I, 0, 0, 1},
    {"LNDVAR_SHOW_COLLISION", I, 0, 0, 1},
    {"LNDVAR_MAIN_LIGHT_ANGLE_X", F, 0, 0, 0},
    {"LNDVAR_MAIN_LIGHT_ANGLE_Y", F, 0, 0, 0},
    {"LNDVAR_MAIN_LIGHT_INTENSITY_OVER_TERRAIN", F, 1, 0, 0},
    {"LNDVAR_MAIN_LIGHT_MINIMUM_TERRAIN_LIGHT", F, 0, 0, 0},
    {"LNDVAR_BACKGROUND_TEXTURE_NUMBER", I, -1, -1, 99999},
    {"LNDVAR_BACKGROUND_HEIGHT", F, 500, 0, 0},
    {"LNDVAR_BACKGROUND_HORIZON", F, 0, 0, 0},
    {"LNDVAR_BACKGROUND_DISTANCE", F, 1000, 0, 0},
    {"LNDVAR_BACKGROUND_FOV", F, 0.6, 0, 0},
    {"LNDVAR_BACKGROUND_ANGLE", F, 0, 0, 0},
    {"LNDVAR_BACKGROUND_REPETITIONS", I, 1, 1, 999},
    {"LNDVAR_WATER_TEXTURE_NUMBER", I, -1, -1, 99999},
    {"LNDVAR_WATER_ALTITUDE", F, 0, 0, 0},
    {"LNDVAR_SCALE_X", F, 1, 0, 0},
    {"LNDVAR_SCALE_Y", F, 1, 0, 0},
    {"LNDVAR_SCALE_Z", F, 1, 0, 0},
    {"LNDVAR_CLEAR_BUFFER", I, 1, 0, 1},
    {"LNDVAR_SKYBOX_HORIZON", R, 0, -1, 1},
    {"LNDVAR_SKYBOX_HEIGHT", F, 0, 0, 0},
    {"LNDVAR_SKYBOX_RED", F, 1, 0, 0},
    {"LNDVAR_SKYBOX_GREEN", F, 1, 0, 0},
    {"LNDVAR_SKYBOX_BLUE", F, 1, 0, 0},
    {"LNDVAR_SKYBOX_ANGLE_X", F, 0, 0, 0},
    {"LNDVAR_SKYBOX_ANGLE_Y", F, 0, 0, 0},
    {"LNDVAR_SKYBOX_ANGLE_Z", F, 0, 0, 0},
    {"LNDVAR_BILINEAR_INTERPOLATION", I, 0, 0, 1},
    {"LNDVAR_DETAIL_TEXTURES", I, 0, 0, 2},
    {"LNDVAR_SORT_OBJECTS_BY_TEXTURE", I, 1, 0, 1},
    {"LNDVAR_SORT_TERRAIN_BY_TEXTURE", I, 1, 0, 1},
    {"LNDVAR_SKY_ALPHA", F, 1, 0, 0},
    {"LNDVAR_SKYBOX_SPEED_ANGLE_X", F, 0, 0, 0},
    {"LNDVAR_SKYBOX_SPEED_ANGLE_Y", F, 0, 0, 0},
    {"LNDVAR_SKYBOX_SPEED_ANGLE_Z", F, 0, 0, 0},
    {"LNDVAR_WATER_MOVEMENT", I, 0, 0, 1},
    {"LNDVAR_WATER_MOVEMENT_ALTITUDE", F, 0, 0, 0},
    {"LNDVAR_WATER_MOVEMENT_SPEED", F, 0, 0, 0},
    {"LNDVAR_WATER_MOVEMENT_VALUE", F, 0, 0, 0},
    {"LNDVAR_WATER_ALPHA", F, 0.5, 0, 0},
    {"LNDVAR_CLOUDS_SHADOWS_INTENSITY", F, 0.2, 0, 0},
};

// The fourth game's build: the first 84 rows, two with smaller maxima.
gen_global_var_def g_vk_vars[LNDVAR_COUNT_VK];

}  // namespace

// The result points to static storage that the caller must not free. The count pointer may be
// null.
const gen_global_var_def* gen_global_var_engine_table(int32_t* count) {
  if (!jx_profile_is_vk()) {
    if (count) *count = LNDVAR_COUNT_MAIN;
    return kEngineVars;
  }
  // The size of the smaller table limits the copy to its leading rows. The copy is made on every
  // call, and the two maxima are then set again.
  memcpy(g_vk_vars, kEngineVars, sizeof g_vk_vars);
  // Only the upper limits differ: the cell size goes from 10000 to 1000 and the view distance from
  // 50 to 30. The start values stay within both.
  g_vk_vars[LNDVAR_CELL_SIZE].maximum = 1000;
  g_vk_vars[LNDVAR_VIEW_DISTANCE].maximum = 30;
  if (count) *count = LNDVAR_COUNT_VK;
  return g_vk_vars;
}

// The table must have been created with at least this many entries, since each row that doesn't
// fit is reported. A second call without a new table reports every row as already defined.
void gen_global_var_define_engine() {
  int32_t n = 0;
  const gen_global_var_def* rows = gen_global_var_engine_table(&n);
  for (int32_t i = 0; i < n; i++)
    gen_global_var_define(i, rows[i].name, rows[i].kind, rows[i].value, rows[i].minimum, rows[i].maximum);
}

void gen_global_var_init(int32_t count) {
  if (count < 1 || count > 2000) {
    gen_fatal_error("wrong ammount of global vars %i", count);
    return;
  }
  // The new block is requested before the old table is released, so a wrong count or a failed
  // allocation leaves the existing table in use.
  void* block = gen_mem_malloc(__FILE__, __LINE__, int32_t(count * sizeof(gen_global_var)), "gen_global_var");
  if (!block) return;
  gen_global_var_end();  // a second start-up replaces the table
  g_vars = static_cast<gen_global_var*>(block);
  // Each entry is set to a fresh value, because gen_global_var_define refuses entries that are
  // marked as defined.
  for (int32_t i = 0; i < count; i++) g_vars[i] = gen_global_var{};
  g_count = count;
  g_index_stale = true;
}

void gen_global_var_end() {
  // Only the block is released. The names belong to whoever passed them in.
  if (g_vars) gen_mem_free(__FILE__, __LINE__, g_vars);
  g_vars = nullptr;
  g_count = -1;
  g_index_stale = true;
}

int32_t gen_global_var_count() { return g_count; }

// This lookup reports nothing: a number out of range or a missing table gives null. An entry that
// isn't defined yet is returned too, so the caller has to look at its defined field.
const gen_global_var* gen_global_var_entry(int32_t number) {
  if (!g_vars || number < 0 || number >= g_count) return nullptr;
  return &g_vars[number];
}

// The result is 1 after a report and 0 when all is well. A zero in must_be_defined doesn't skip
// the test but reverses it: the entry must then still be undefined.
int gen_global_var_check(int32_t number, int must_be_defined) {
  if (!g_vars || number < 0 || number >= g_count) {
    gen_fatal_error("wrong number for an engine var : %i", number);
    return 1;
  }
  if (must_be_defined && !g_vars[number].defined) {
    gen_fatal_error("the engine var number %i hasnt been inited", number);
    return 1;
  }
  if (!must_be_defined && g_vars[number].defined) {
    gen_fatal_error("the engine var number %i has already been inited", number);
    return 1;
  }
  return 0;
}

void gen_global_var_define(int32_t number, const char* name, uint8_t kind, double value, double minimum,
                           double maximum) {
  if (gen_global_var_check(number, 0)) return;
  gen_global_var& v = g_vars[number];
  v.minimum = minimum;
  v.maximum = maximum;
  v.kind = kind;
  // Only the pointer is stored, so the text must stay valid for as long as the table is used.
  v.name = name;
  // The mark must be set before the value, since gen_global_var_set refuses undefined entries. If
  // the start value breaks the bounds, that is reported and the variable stays defined with the
  // value it had from init.
  v.defined = 1;
  g_index_stale = true;
  gen_global_var_set(number, value);
}

// Every check comes before the assignment, so a refused value leaves the old one in place. Nothing
// is clamped.
void gen_global_var_set(int32_t number, double value) {
  if (gen_global_var_check(number, 1)) return;
  gen_global_var& v = g_vars[number];
  const char* name = v.name ? v.name : "";
  // This check comes first because NaN compares false against both bounds and would slip through
  // them. It is also the only check on the value of a free real.
  if (!std::isfinite(value)) {
    gen_fatal_error("The engine var %s cant have a value that is not a finite number -> %f", name, value);
    return;
  }
  if (v.kind == GEN_VAR_BOUNDED_REAL || v.kind == GEN_VAR_BOUNDED_INTEGER) {
    // The bounds themselves are allowed: a map height of 1 or 500 is accepted, 0 or 501 is not.
    if (value < v.minimum) {
      gen_fatal_error("The engine var %s cant have a value minor than %f -> %f", name, v.minimum, value);
      return;
    }
    if (value > v.maximum) {
      gen_fatal_error("The engine var %s cant have a value bigger than %f -> %f", name, v.maximum, value);
      return;
    }
  }
  // The value is stored as a double, so fractions must be refused here: 10.5 differs from its
  // truncated 10, while 10.0 passes.
  if (v.kind == GEN_VAR_BOUNDED_INTEGER && value != std::trunc(value)) {
    gen_fatal_error("the engine var %s can only be set with integer values, not %f", name, value);
    return;
  }
  v.value = value;
}

double gen_global_var_get(int32_t number) {
  // The error value is an ordinary double to the caller; the report is what marks the failure.
  if (gen_global_var_check(number, 1)) return GEN_VAR_ERROR_VALUE;
  return g_vars[number].value;
}

void gen_global_var_add(int32_t number, double delta) {
  // A sum beyond the bounds is refused, so adding 1 to a map width of 500 leaves it at 500. With a
  // bad number, the get and the set both report, and the error value is never stored.
  gen_global_var_set(number, gen_global_var_get(number) + delta);
}

// An unknown name gives -1 without a report, which suits lines that may not be variables at all.
// The match is case-sensitive.
int32_t gen_global_var_seek(const char* name) {
  if (!g_vars || !name) return -1;
  // The index is built here and not in gen_global_var_define, so defining many variables in a row
  // costs a single rebuild at the next search.
  if (g_index_stale) index_make();
  const auto found = g_index.find(std::string_view(name));
  return found == g_index.end() ? -1 : found->second;
}
