// gen_obj: the engine's object types and object pool, and what looks at an
// object through its type: drawing by category, collision shapes and tests,
// levels of detail.
//
// Objects are 141-byte packed records in a growing pool addressed by object
// number; an index list keeps the live objects first (positions 0 to live
// count - 1), each live record holding its own position, so a create reuses
// the number freed last and the search walks the live part. The record's
// layout is a file format (map files, the fourth game's saves):
// gen_obj_object_read/_write move it field by field. Object types are a fixed
// table of in-memory records filled by the definition files; a type owns its
// parameters text, collision shapes, bounding sphere and levels of detail,
// freed with its zone. Three optional hooks follow every create, set and
// destroy. Numbers are checked against the tables' capacities; every report
// is an engine fatal error (gen_info) and the call then goes on as its
// contract says. Failure values: -1 for an object number, 0 for a test.
//
// The fourth game's build: a shorter type record (no environment map,
// outline or levels of detail; gen_obj_type_size), gen_obj_get/_set without
// the caller's file and line and with their own messages, categories 0 to 9
// only, flag bit 0 ignored by the collision test and drawing, and no model
// collision or levels of detail. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct gen_obj_object {
  uint8_t in_use;
  int16_t list_position;  // the object's place in the index list
  int16_t type;
  double x, y, z;
  uint8_t rotation_order;  // 0..5
  double angle_x, angle_y, angle_z;  // radians
  float scale_x, scale_y, scale_z;
  int16_t animation;
  float animation_phase;  // 0 to below 1 across the animation
  int16_t skin;
  float red, green, blue;
  float red_factor, green_factor, blue_factor;
  float alpha;  // negative: sprites drawn additively
  float alpha_factor;
  float skill[8];
  uint8_t lighting_model;
  int16_t flags;  // GEN_OBJ_FLAG_SCALED
};
#pragma pack(pop)
static_assert(sizeof(gen_obj_object) == 141, "the stored object record");
static_assert(offsetof(gen_obj_object, type) == 3 && offsetof(gen_obj_object, x) == 5 &&
                  offsetof(gen_obj_object, rotation_order) == 29 && offsetof(gen_obj_object, angle_x) == 30 &&
                  offsetof(gen_obj_object, scale_x) == 54 && offsetof(gen_obj_object, animation) == 66 &&
                  offsetof(gen_obj_object, animation_phase) == 68 && offsetof(gen_obj_object, skin) == 72 &&
                  offsetof(gen_obj_object, red) == 74 && offsetof(gen_obj_object, red_factor) == 86 &&
                  offsetof(gen_obj_object, alpha) == 98 && offsetof(gen_obj_object, alpha_factor) == 102 &&
                  offsetof(gen_obj_object, skill) == 106 && offsetof(gen_obj_object, lighting_model) == 138 &&
                  offsetof(gen_obj_object, flags) == 139,
              "the stored object record's offsets");
enum { GEN_OBJ_RECORD_SIZE = 141 };
// Collision shapes and collision radii follow the object's scales.
enum { GEN_OBJ_FLAG_SCALED = 1 };

// Categories of a type.
enum {
  GEN_OBJ_MDL = 0,
  GEN_OBJ_SPRITE = 1,        // faces the camera
  GEN_OBJ_SPRITE_ROLL = 2,   // faces the camera and follows its roll
  GEN_OBJ_CROSSED_QUADS = 8,
  GEN_OBJ_QUAD = 9,
  GEN_OBJ_MESH = 10,
};

struct gen_obj_collision {
  int16_t kind;     // 0 sphere, the only kind tested
  float x, y, z;    // centre offset in the type's own axes
  float radius;
  int32_t value;    // the game's, reported back after a hit
};
enum { GEN_OBJ_SPHERE = 0 };

struct gen_obj_lod {
  int32_t type;      // drawn instead
  float distance2;   // squared distance from which it applies
};

struct gen_obj_type {
  uint8_t defined;
  uint8_t zone;
  int8_t category;  // -1 until set
  int32_t var;      // MDL slot, texture or mesh number; -1 none
  float scale_x, scale_y, scale_z;
  uint8_t rotation_order;
  float initial_angle_x, initial_angle_y, initial_angle_z;
  int16_t animation;
  int16_t skin;
  float red, green, blue, alpha;
  uint8_t lighting_model;
  int16_t flags;       // bit 0: VAR names a mesh
  char* parameters;    // owned; null for none
  float skill[8];
  int32_t collision_count;
  gen_obj_collision* collisions;  // owned, collision_count entries
  gen_obj_collision* bounding;    // owned: a sphere at the origin enclosing the spheres
  // The main build only (gen_obj_type_size).
  uint8_t environment_type;  // low 4 bits the mapping, bit 4 a variant
  int32_t environment_map;   // texture number, -1 none
  float environment_map_scale_x, environment_map_scale_y;
  float environment_map_alpha;
  uint8_t outline_width;  // pixels, 0 none
  uint16_t lod_count;
  gen_obj_lod* lods;  // owned, lod_count entries
};

// The bytes of a type record this build copies (shorter in the fourth game's).
int32_t gen_obj_type_size();

// ---- Module life ----

void gen_obj_init(int32_t type_count, int32_t object_count);
void gen_obj_init_stuff();  // empties the pool without destroy hooks
void gen_obj_init_range(int32_t first, int32_t end);
void gen_obj_end();
// 1 when up; else reports "%s: the obj system is not inited" and gives 0.
int gen_obj_check_inited(const char* caller);
int32_t gen_obj_capacity();  // pool slots
int32_t gen_obj_list_entry(int32_t position);  // index list entry, -1 out of range (for tests)

// ---- Types ----

// 1 after reporting a number out of range, else 0.
uint8_t gen_obj_check_type(int32_t type, const char* caller);
int32_t gen_obj_get_type(int32_t type, gen_obj_type* out);  // bytes copied, 0 on a bad number
// The main build's whole type record read in place, with gen_obj_get_type's
// checks and reports (null after one); valid until types change. For the
// rules' per-tick loops.
const gen_obj_type* gen_obj_type_view(int32_t type);
int32_t gen_obj_set_type(int32_t type, const gen_obj_type* in);
void gen_obj_init_type(int32_t type, uint8_t zone);
void gen_obj_type_free_zone(int32_t zone);  // -1: every type
void gen_obj_assign_type_to_object(int32_t type, gen_obj_object* object);
void gen_obj_assign_type(int32_t type, int32_t object);

// ---- Objects ----

// The new object's number; -1 when the module is down or the pool cannot grow.
int32_t gen_obj_create(const char* file, int32_t line, int32_t type, float x, float y, float z);
int32_t gen_obj_get(const char* file, int32_t line, int32_t object, gen_obj_object* out);  // 141, or 0
int32_t gen_obj_set(const char* file, int32_t line, int32_t object, const gen_obj_object* in);
// The fourth game's forms, with its messages.
int32_t gen_obj_get(int32_t object, gen_obj_object* out);
int32_t gen_obj_set(int32_t object, const gen_obj_object* in);
int32_t gen_obj_count();
// Whether the pool slot holds a live object; 0 out of range, with no report.
uint8_t gen_obj_in_use(int32_t object);
void gen_obj_destroy(const char* file, int32_t line, int32_t object);
void gen_obj_destroy_all();
void gen_obj_destroy_type(int32_t type);

// One shared walk over the live objects; -1 at the end.
int32_t gen_obj_search_first();
int32_t gen_obj_search_next();
int32_t gen_obj_search_position();
void gen_obj_get_object_search_position(int32_t position);  // sets it

// Hooks, null unless a game sets them; called with the object number.
typedef int32_t (*GEN_OBJ_HOOK)(int32_t object);
extern GEN_OBJ_HOOK gen_obj_create_hook;
extern GEN_OBJ_HOOK gen_obj_set_hook;  // its result becomes gen_obj_set's
extern GEN_OBJ_HOOK gen_obj_destroy_hook;

// The stored form: 141 little-endian bytes, field by field.
void gen_obj_object_write(const gen_obj_object* object, uint8_t bytes[GEN_OBJ_RECORD_SIZE]);
void gen_obj_object_read(const uint8_t bytes[GEN_OBJ_RECORD_SIZE], gen_obj_object* object);

// ---- Drawing, collisions, levels of detail ----

// Draws one object by its type's category, camera-relative, with the
// current modelview holding the camera rotation.
void gen_obj_draw(const gen_obj_object* object, float camera_x, float camera_y, float camera_z, float camera_angle_x,
                  float camera_angle_y, float camera_angle_z);
void gen_spr_draw(const gen_obj_object* object, float camera_x, float camera_y, float camera_z, float camera_angle_x,
                  float camera_angle_y, float camera_angle_z);
void gen_obj_rotate_point(const gen_obj_object* object, const float in[3], float out[3]);
void gen_obj_add_collision(int32_t type, const gen_obj_collision* shape);
void gen_obj_draw_collision(const gen_obj_object* object, float camera_x, float camera_y, float camera_z);
uint8_t gen_obj_test_collision(const gen_obj_object* a, const gen_obj_object* b);
void gen_obj_get_last_collision(int32_t* value_a, int32_t* value_b);
uint8_t gen_obj_get_last_collision_kind();  // 0 sphere, 1 mesh
void gen_obj_get_last_collision_normal(float out[3]);
// Contact point, face and type of the last hit on a mesh face (kept for tests).
void gen_obj_get_last_collision_contact(float point[3], int32_t* face, int32_t* type);
uint8_t gen_obj_test_collision_with_model(const gen_obj_object* a, const gen_obj_object* b);
int32_t gen_obj_get_texture_number(const gen_obj_object* object);  // GL name, -1 bad category
void gen_obj_add_lod(int32_t type, const gen_obj_lod* lod);
// 1 when a level applies at squared distance s; out is then the object drawn
// as that level (keep: with the object's own proportions).
uint8_t gen_obj_put_lod(const gen_obj_object* in, gen_obj_object* out, float s, uint8_t keep);
// Screen position (normalised) of a world point through the last frame's
// camera, rotation and projection copies; -99999 for both behind the camera.
void lnd_project_point(float x, float y, float z, float* screen_x, float* screen_y);
