// gen_tex: the engine's named textures, their animations, scrolling and mixes,
// and a cache of run-time textures.
//
// A fixed table of texture entries (300 after lnd_init) is addressed by number
// and searched by exact name; each entry stands for one OpenGL texture, or
// for a texture animation (its OpenGL name follows the current frame) or a
// texture mix (flag bit 0; its OpenGL-name field holds the mix number).
// Every entry, animation and mix carries a memory zone so one level's textures
// are freed together; freed numbers are given out again lowest first. Each
// OpenGL name made through gen_tex_create has a parameter record (filter and
// the bytes it counts for in the device's total), so the total always matches
// the textures in existence. Entries own their names; bitmaps handed in stay
// the caller's (uploads may shrink them). Every report is an engine fatal
// error (gen_info); creations that cannot make their entry return -1 and leave
// nothing behind. The fourth game's build has no parameter records (its
// uploads add to the total and nothing subtracts), no run-time textures and no
// filter switch. Main thread only.
#pragma once
#include <cstdint>

#include "engine3d/gen_bit.h"

struct gen_texture {
  uint8_t in_use;
  uint8_t zone;
  uint8_t flags;  // GEN_TEX_MIX
  char* name;     // owned by the entry
  int32_t gl_name;  // OpenGL texture; the mix number for a texture mix
  uint8_t alpha;    // 0 opaque, 1 one palette colour transparent, 2 alpha map
  int32_t width, height;  // as uploaded
  int32_t depth;
  float offset_x, offset_y;
  float speed_x, speed_y;  // offset change per unit of elapsed time
  float scale_x, scale_y;  // above 0; exactly 1 for a mix
  int32_t detail;          // detail texture number, -1 none
};
enum { GEN_TEX_MIX = 1 };

struct gen_tex_parameters {
  uint8_t unused;      // always 0
  uint8_t filter;      // magnification: 1 linear, 0 nearest
  uint8_t filter_key;  // second key of the filter switch
  int32_t bytes;       // counted in the device's texture memory
};

struct gen_tex_animation {
  uint8_t in_use;
  uint8_t zone;
  int32_t frame_count;  // at most GEN_TEX_MAX_FRAMES
  int32_t texture;      // entry that shows the animation
  float* delays;        // GEN_TEX_MAX_FRAMES entries
  int32_t* frames;      // texture numbers, GEN_TEX_MAX_FRAMES entries
  float total_delay;
  int16_t current_frame;
  float time_left;
};
enum { GEN_TEX_MAX_FRAMES = 50 };

struct gen_tex_mix_layer {
  int32_t texture;
  float alpha1, alpha2;
  float speed1, speed2;    // added to the angles on every scroll step
  float change1, change2;  // wave amplitudes
  float angle1, angle2;    // radians
  float wave1, wave2;      // change x sin(angle)
};
struct gen_tex_mix {
  uint8_t in_use;
  uint8_t zone;
  int32_t texture;  // entry that stands for the mix
  int32_t layer_count;
  gen_tex_mix_layer* layers;
};

struct gen_tex_rt {
  uint8_t in_use;
  int32_t gl_name;
  int32_t key;
  int32_t value;  // the caller's
  uint8_t used;
};

// ---- Table and OpenGL textures ----

void gen_tex_init(int32_t texture_count, int32_t animation_count);  // installs gen_tex_seek for the skybox
void gen_tex_end();  // frees every zone and the tables
// 1 when inited; else reports "%s: the textures system is not inited".
int gen_tex_check_inited(const char* caller);
int32_t gen_tex_create();  // new OpenGL name with a zeroed record; 0 without the device
// Uploads into the name; nothing before the device is up.
void gen_tex_upload(int32_t gl_name, gen_bitmap* bitmap);
void gen_tex_free(int32_t gl_name);
void gen_tex_parameters_set(int32_t gl_name, const gen_tex_parameters* record);
int gen_tex_parameters_get(int32_t gl_name, gen_tex_parameters* out);  // 1, or 0 reported
void gen_tex_parameters_free();
int32_t gen_tex_parameters_count();

int32_t gen_tex_seek(const char* name);  // exact name, -1 none
int32_t gen_tex_create_var(const char* name, uint8_t zone);
int32_t gen_tex_create_from_bitmap(const char* name, gen_bitmap* bitmap, uint8_t zone);
// file: BMP, PCX or PNG; alpha_file (PCX or PNG, 8 bits) or null.
int32_t gen_tex_load(const char* name, const char* file, const char* alpha_file, uint8_t zone);
void gen_tex_get_info(const char* file, int32_t line, int32_t texture, gen_texture* out);
void gen_tex_set_info(int32_t texture, const gen_texture* entry);
void gen_tex_free_zone(int32_t zone);  // -1: every zone
int32_t gen_tex_get_num_textures();
// The palette index gen_tex_load makes transparent, -1 none.
void gen_tex_set_palette_transparent_color(int16_t index);
int16_t gen_tex_get_palette_transparent_color();
// A texture entry as one quad through the four corner points {x, y}.
void gen_tex_draw(const gen_texture* entry, const float points[4][2]);

// ---- Animations ----

int32_t gen_tex_create_animation(const char* name, uint8_t zone);  // -1 when none could be made
void gen_tex_add_frame_to_animation(int32_t animation, const char* texture_name, float delay);  // delay >= 0
int gen_tex_animation_check(int32_t animation, const char* caller);  // 1 fine, 0 reported
void gen_tex_get_animation(int32_t animation, gen_tex_animation* out);
void gen_tex_set_animation(int32_t animation, const gen_tex_animation* record);
void gen_tex_animation_step(float elapsed);
int32_t gen_tex_get_num_animations();

// ---- Scrolling and mixes ----

void gen_tex_scroll_step(float elapsed);
int32_t gen_tex_create_mix(const char* name, uint8_t zone);  // -1 when none could be made
void gen_tex_mix_add_texture(int32_t mix, const char* texture_name);
int gen_tex_mix_check(int32_t mix, const char* caller);  // 1 fine, 0 reported
void gen_tex_get_mix(int32_t mix, gen_tex_mix* out);
void gen_tex_set_mix(int32_t mix, const gen_tex_mix* record);
int32_t gen_tex_get_num_mixes();

// ---- Run-time textures ----

int32_t gen_tex_rt_create();  // slot, -1 when none could be made
void gen_tex_rt_modify(int32_t slot, gen_bitmap* bitmap, const gen_tex_rt* record);
int32_t gen_tex_rt_find(int32_t key, int32_t* value);  // slot or -1
void gen_tex_rt_set_used(int32_t slot);
void gen_tex_rt_clear_used();
void gen_tex_rt_destroy_unused();
void gen_tex_rt_destroy(int32_t slot);
void gen_tex_rt_free_all();
void gen_tex_rt_get(int32_t slot, gen_tex_rt* out);
void gen_tex_rt_set(int32_t slot, const gen_tex_rt* record);
int32_t gen_tex_rt_get_count();
int32_t gen_tex_rt_get_uploads();

// Magnification filter of the bound texture (its name given), set only when
// (linear, key) differs from the name's record.
void gen_tex_set_filter(uint8_t linear, int32_t gl_name, uint8_t key);
