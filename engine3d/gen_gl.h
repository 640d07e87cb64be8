// gen_gl: the engine's OpenGL render device, its polygon lists and three small
// screen-drawing operations.
//
// The platform display starts the device on the game window at its first
// OpenGL mode set and ends it at its shutdown, through the ties that
// gen_platform_ties_install hands the platform (called once before the display
// starts); a later display start starts it again with its flag, caches and
// texture names reset. The device owns the context, a one-entry bind cache,
// one hint cache per hint target, the texture-memory total and the texture
// reduction settings. Texture names come from the os layer's dense allocator
// (lowest free name from 1), so tables indexed by name stay small: the
// renderer's polygon lists 0..299 and the texture manager's parameter records.
// Binds made outside the cache (uploads, the platform's bitmap copies, flat
// texture drawing) and deletes keep the cache true.
//
// Uploads shrink an engine bitmap in place to the driver's maximum size and by
// the reduction rule, and count it at the screen's colour bits. Polygon lists
// are numbered arrays of triangles filled with calls shaped like OpenGL's and
// drawn in one glBegin/glEnd each; they only grow and are emptied by
// gen_gl_list_create. Every report is an engine fatal error (gen_info); the
// call then goes on as its contract says. The fourth game's build asks for
// 16 colour and 16 depth bits, counts 2 bytes a texel itself and has no
// vertex-array check, clipping planes, hints, information log or polygon
// lists (those calls do nothing there). Main thread only.
#pragma once
#include <cstdint>

#include "engine3d/gen_bit.h"

struct OS_WINDOW;

// ---- Device ----

// Starts the device on the window: context with the pixel format, depth
// clear value, vertex-array check. 1 when the context was made; 0 after the
// box "ChoosePixelFormat failed" and a quit message with code 1.
int gen_gl_init(OS_WINDOW* window);
// Releases the context; the flag, the caches and the totals start again.
void gen_gl_end();
// Makes the context with the engine's pixel format; 1/0 (the box shown).
int gen_gl_set_pixel_format(OS_WINDOW* window);
uint8_t gen_gl_is_inited();
// Red + green + blue + alpha bits granted (the fourth game's build: 16).
int32_t gen_gl_get_colour_bits();
void gen_gl_swap_buffers();  // menu overlay first, then the frame is shown
void gen_gl_viewport(int32_t width, int32_t height);

// glBindTexture only when (target, name) differs from the cached pair.
void gen_gl_bind_texture(uint32_t target, int32_t name);
// Binds a 2-D texture whatever the cache holds and notes it there.
void gen_gl_bind_texture_direct(int32_t name);
// A new texture name (bound, and noted in the cache); 0 without the device.
int32_t gen_gl_gen_texture();
void gen_gl_delete_texture(int32_t name);
// Uploads the bitmap (shrunk in place as the rules say) into the texture
// and returns the bytes it counts for.
int32_t gen_gl_upload_bitmap(int32_t name, gen_bitmap* bitmap);

void gen_gl_set_reduce_textures_if_less_than(int32_t megabytes);  // -1: never reduce
void gen_gl_set_textures_reduce_factor(int32_t factor);           // below 1 refused
int32_t gen_gl_get_reduce_textures_if_less_than();
int32_t gen_gl_get_textures_reduce_factor();
int32_t gen_gl_get_texture_memory();  // bytes
void gen_gl_add_texture_memory(int32_t bytes);  // the texture manager's count

float gen_gl_read_depth(int32_t x, int32_t y);
// The six clipping planes {a, b, c, d}: far, left, bottom, right, top, near.
void gen_gl_create_frustum(float planes[6][4], float near_value, float far_value, const double modelview[16],
                           const double projection[16], const int32_t viewport[4], float camera_x, float camera_y,
                           float camera_z);
// GL_FOG_HINT and GL_PERSPECTIVE_CORRECTION_HINT, each with its own cache;
// another target is reported.
void gen_gl_hint(uint32_t target, uint32_t mode);

struct gen_gl_screen {
  int32_t width, height;
  float factor_x, factor_y;  // 0.46875 each
  float scale_x, scale_y;    // width x 0.46875 x 0.003125, height x 0.46875 x 0.005
  float half_width, half_height;
  void* buffer;  // the game's screen pixels; not read by the engine
};
void gen_gl_set_screen_size(int32_t width, int32_t height);
void gen_gl_set_screen_buffer(void* pixels);
const gen_gl_screen* gen_gl_get_screen();

void gen_gl_log_info();  // OpenGL and GLU identification into history.txt
void gen_gl_draw_wire_sphere(const float centre[3], float radius);

// ---- Polygon lists ----

struct gen_gl_vertex {
  float red, green, blue, alpha;
  float s, t;
  float x, y, z;
};
struct gen_gl_polygon {
  uint8_t tag;    // filter key chosen by the caller
  uint8_t count;  // vertices given, at most 3
  gen_gl_vertex vertices[3];
};

void gen_gl_list_create(int32_t list);  // empties the list (its array kept)
// Appends an empty triangle with the tag and makes the list current; null
// (and no current list) for a list outside the table.
gen_gl_polygon* gen_gl_add_triangle(int32_t list, uint8_t tag);
void gen_glColor4f(float red, float green, float blue, float alpha);
void gen_glTexCoord2f(float s, float t);
void gen_glVertex3f(float x, float y, float z);  // completes the vertex; a fourth is dropped
void gen_gl_list_process(int32_t list, uint8_t tag);  // tag 0: every polygon
int32_t gen_gl_list_num_polygons(int32_t list);   // 0 when out of range
int32_t gen_gl_list_capacity(int32_t list);       // polygons the array holds
void gen_gl_lists_process_all();
void gen_gl_lists_free();

// Screen rectangles in window pixels: inclusive sides for a bitmap, corners
// for a texture.
struct gen_gl_bitmap_rect {
  int32_t left, right, top, bottom;
};
struct gen_gl_texture_rect {
  int32_t x0, x1, y0, y1;
};
// A 32-bit bitmap through glDrawPixels, its first row at the top of the
// rectangle; leaves an orthographic projection of the viewport in place.
void gen_gl_draw_bitmap(const gen_bitmap* bitmap, const gen_gl_bitmap_rect* rect);
// The texture of that name (an upper-case copy is sought) as one quad.
void gen_gl_draw_texture(const char* name, const gen_gl_texture_rect* rect);
void gen_gl_random_colour_test();

// ---- Ties to the platform ----

// Hands the platform the engine's device start and stop, the bitmap texture
// hooks and the texture lookup of the skybox. One call before jx_dsp_start.
void gen_platform_ties_install();
// The platform's own defaults again (for tests).
void gen_platform_ties_remove();

// ---- For tests ----

struct gen_gl_calls {
  int32_t binds;    // glBindTexture calls of the device
  int32_t hints;    // glHint calls
  int32_t filters;  // filter switches made by gen_tex_set_filter
};
gen_gl_calls* gen_gl_call_counts();
// Replaces the driver's maximum texture size (0: ask the driver) and the
// granted colour bits (0: as granted).
void gen_gl_test_set_max_texture_size(int32_t size);
void gen_gl_test_set_colour_bits(int32_t bits);
