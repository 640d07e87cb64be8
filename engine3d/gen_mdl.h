// gen_mdl: animated MDL models (version 6, and the older layout the loader
// converts) in a table of named slots, drawn for objects of category 0.
//
// A slot owns its name and its model; the model owns its skins (8-bit
// pixels, each also a GL texture made with the shared MDL palette and the
// transparent colour of load time), texture coordinates,
// triangles, frames, animations (frames grouped by name: stand1..stand10 is
// the animation "stand") and a shared-vertex table that both sides of a
// texture seam light through. Files are untrusted: every count and size is
// checked against the file before it is read and a model that fails to load
// gives its slot back. Drawing interpolates two frames of the object's
// animation, culls against the renderer's frame values (lnd_frame), shades
// with one of four lighting models against the main light, and adds the
// environment-map pass and the outline of the object's type. Every report
// is an engine fatal error (gen_info). The fourth game's build draws without
// the environment pass and the outline. Main thread only.
#pragma once
#include <cstdint>

#include "engine3d/gen_bit.h"
#include "engine3d/gen_obj.h"

struct gen_mdl_packed_vertex {
  uint8_t x, y, z;
  uint8_t normal;
};

struct gen_mdl_skin {
  int32_t group;    // 0: one picture
  uint8_t* pixels;  // palette indexes, skin width x skin height
  int32_t gl_name;  // the uploaded skin, 0 without one
};

enum { GEN_MDL_ON_SEAM = 32 };
struct gen_mdl_texcoord {
  int32_t on_seam;  // GEN_MDL_ON_SEAM on a seam
  int32_t s, t;     // texels
};

struct gen_mdl_triangle {
  int32_t faces_front;  // 0 for a back-side triangle of a seam
  int32_t vertex[3];    // below the vertex count
};

struct gen_mdl_frame {
  int32_t type;  // 0 single frame, else a group (not drawn)
  gen_mdl_packed_vertex min, max;
  char name[17];  // always terminated
  gen_mdl_packed_vertex* vertices;  // single frames only
  int32_t sub_count;  // groups only
  float* intervals;
  gen_mdl_frame* sub;
};

struct gen_mdl_animation {
  char* name;  // owned
  int32_t first, last;
};
enum { GEN_MDL_MAX_ANIMATIONS = 100 };

struct gen_mdl_aux_vertex {
  float x, y, z;  // drawn position, camera-relative
  float light;    // light sum
  int32_t faces;  // faces counted in the sums
  int32_t canonical;  // first vertex at the same place in frame 0
  float env_s, env_t;  // environment-map coordinate sums
};

struct gen_mdl_model {
  int32_t version;  // 6 after loading
  float scale[3], translate[3];
  float radius;
  float eye[3];
  int32_t skin_count, skin_width, skin_height;
  int32_t vertex_count, triangle_count, frame_count;
  int32_t sync_type, flags;
  float size;
  gen_mdl_skin* skins;
  gen_mdl_texcoord* texcoords;
  gen_mdl_triangle* triangles;
  gen_mdl_frame* frames;
  int16_t animation_count;
  gen_mdl_animation animations[GEN_MDL_MAX_ANIMATIONS];
  gen_mdl_aux_vertex* aux;  // vertex_count entries
  int32_t properties;  // bit 0: animations cycle back to their first frame
};
enum { GEN_MDL_LOOP = 1 };

struct gen_mdl_var {
  uint8_t used;
  uint8_t zone;
  int16_t transparent;  // palette index with alpha 0, -1 none
  char* name;           // owned
  gen_mdl_model* model;  // owned
};

void gen_mdl_init(int32_t count);
void gen_mdl_end();
void gen_mdl_free_zone(int32_t zone);  // -1: every slot
int gen_mdl_check_inited(const char* caller);  // 1 up; else reported, 0
int32_t gen_mdl_seek(const char* name);  // exact name; -1 none
// The slot the file was loaded into; -1 when it was refused (reported).
int32_t gen_mdl_load(const char* name, const char* path, uint8_t zone);
void gen_mdl_load_palette(const char* path);  // from a PCX file's palette
void gen_mdl_set_transparent_color(int16_t index);
int16_t gen_mdl_get_transparent_color();
void gen_mdl_replace_skin(const char* name, int32_t skin, gen_bitmap* bitmap);  // a 32-bit bitmap of the skin's size
void gen_mdl_properties(const char* name, int32_t value);
void gen_mdl_draw(const gen_obj_object* object, float camera_x, float camera_y, float camera_z);
void gen_mdl_set_main_light(float angle_x, float angle_y);
const float* gen_mdl_main_light();  // the main-light matrix (16 floats)
float gen_mdl_get_radius(const gen_obj_object* object);  // 0 after a report
int32_t gen_mdl_get_texture_number(const gen_obj_object* object);  // GL name; -1 after a report
const gen_mdl_var* gen_mdl_get(int32_t slot);  // null out of range (a view for tests)
int32_t gen_mdl_count();

// The frames drawn for an animation at a phase: current and next frame and
// the fraction between them; 0 when the animation is out of range.
int gen_mdl_select_frames(const gen_mdl_model* model, int32_t animation, float phase, int32_t* current, int32_t* next,
                          float* fraction);
