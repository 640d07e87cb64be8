// gen_m3d: the table of static mesh models (WBO files) drawn for objects of
// category 10, the WBO loader, and a listing of M3D skinned-mesh files.
//
// A slot owns its name and its model record; the model owns its meshes and
// materials and their arrays. Textures a model names are loaded once into
// the texture manager under their path (DIR\NAME.PNG) and stay its. Files are
// untrusted: counts are checked against the file, out-of-range indexes and
// texture names that are over-long, lack an extension or leave their folder
// refuse the model, and a model that fails to load gives its slot back.
// Drawing places the first mesh by the object's and its type's rotations,
// culls it against the renderer's clipping planes (lnd_frame), and draws
// runs of faces per material in up to four passes (two bump passes, diffuse,
// environment) with per-face or per-vertex light from the MDL main light.
// Every report is an engine fatal error (gen_info). The fourth game's build
// has no mesh table. Main thread only.
#pragma once
#include <cstdint>

#include "engine3d/gen_obj.h"
#include "engine3d/gen_read.h"

#pragma pack(push, 1)
struct wbo_face {
  uint16_t vertex[3];
  uint16_t texture[3];
  uint8_t material;  // 0 none; k: material k - 1
};
#pragma pack(pop)
static_assert(sizeof(wbo_face) == 13, "the stored face record");

struct wbo_material {
  uint8_t red, green, blue;
  uint8_t opacity;
  uint8_t properties;  // bit 0: two-sided
  float wire_size;
  int32_t texture;  // diffuse map, -1 none
  uint8_t has_opacity_map;
  float texture_amount;
  float opacity_map_amount;
  int32_t bump[2];  // -1 none
  float bump_amount;
  int32_t environment;  // -1 none
  float environment_amount;
};
enum { WBO_TWO_SIDED = 1 };

struct wbo_mesh {
  uint16_t vertex_count, texture_vertex_count, colour_vertex_count, face_count, collision_count, occluder_count;
  float box[6];     // minimum x, y, z, maximum x, y, z
  float sphere[4];  // centre x, y, z, radius
  uint8_t reserved[4];
  float* vertices;          // 3 floats each
  float* texture_vertices;  // 2 floats each
  wbo_face* faces;
  float* collisions;  // 4 floats each; null when there are none
};

struct m3d_model {
  uint16_t version;
  uint8_t mesh_count;
  uint8_t material_count;
  wbo_mesh* meshes;
  wbo_material* materials;  // null when there are none
};

struct gen_m3d_var {
  uint8_t in_use;
  uint8_t zone;
  char* name;         // owned
  m3d_model* model;   // owned
};

enum { WBO_VERSION = 0x0105, GEN_M3D_NAME_SIZE = 100 };

void gen_m3d_var_init(int32_t count);
// The slot the model was loaded into; -1 when it was refused (reported).
int32_t gen_m3d_var_load(const char* name, const char* path, uint8_t zone);
int32_t gen_m3d_var_seek(const char* name);  // exact name; -1 none
void gen_m3d_var_get(int32_t number, gen_m3d_var* out);
void gen_m3d_var_set(int32_t number, const gen_m3d_var* in);
void gen_m3d_var_free_zone(int32_t zone);  // -1: every slot
void gen_m3d_var_end();
int32_t gen_m3d_var_count();  // slots in the table
void gen_m3d_draw(const gen_obj_object* object, float camera_x, float camera_y, float camera_z);
uint8_t gen_m3d_visible(const gen_obj_object* object);
// Lists an M3D file in history.txt; keeps nothing.
void gen_m3d_load(const char* path);

// ---- WBO ----

// Loads a WBO file into the caller's model record: 1 when complete; 0 after a
// report, with what was read so far still in the record (gen_m3d_aux_free_model
// frees it).
int gen_wbo_load(m3d_model* model, const char* path, uint8_t zone);
// Reads one map name (uint8 length counting its zero byte, then the bytes) and
// builds its texture path into name (GEN_M3D_NAME_SIZE bytes): the folder,
// then the name's file part upper-cased with its extension made PNG. Returns
// the length read, 0 after a report (the name's bytes are still skipped); a
// length of 2 or more is a present map.
int32_t gen_m3d_aux_get_name_from_file(char* name, const char* directory, gen_reader* file, const char* path);
int32_t gen_m3d_aux_load_texture(const char* path, const char* opacity, uint8_t zone);
// Type 0: colours halved; type 1: 127 - colour / 2. -1 when it cannot be made.
int32_t gen_m3d_aux_load_bump_map(const char* path, int32_t type, uint8_t zone);
void gen_m3d_aux_free_model(m3d_model* model);
// Groups neighbouring faces of the first mesh into material numbers.
void gen_m3d_aux_group_faces(m3d_model* model);
