// The render device: context, caches, uploads, clipping planes, hints.
#include "engine3d/gen_gl.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine3d/gen_info.h"
#include "engine3d/gen_math.h"
#include "os/os_gl.h"
#include "os/os_window.h"
#include "platform/base/jx_base.h"

namespace {

// Owns the OpenGL context and stands between the engine and the driver: it skips repeated binds
// and hints, shrinks and uploads bitmaps, and derives clipping planes from the view matrices. What
// belongs to one context lives in a single record that gen_gl_end resets whole; reduction
// settings, screen data, call counts and test overrides sit outside it and survive a restart.
// Texture and drawing calls need the context that gen_gl_init makes. Several functions branch on
// the profile, and under the VK one planes, hints and the log return at once.
constexpr int64_t kNone = -1;

// Reset by assigning a fresh Device, so a field added here starts again with each context, and
// anything that must outlast a restart belongs outside.
struct Device {
  OS_WINDOW* window = nullptr;
  OS_GL_CONTEXT* context = nullptr;
  bool inited = false;
  int32_t colour_bits = 0;
  int32_t texture_memory = 0;
  // 64 bits wide so that -1 lies outside the unsigned 32-bit range. No real target can equal it,
  // so the first bind after a reset goes through.
  int64_t bound_target = kNone, bound_name = kNone;
  int64_t fog_hint = kNone, perspective_hint = kNone;
  void* vertex_array[4] = {};
};

Device g;
// Definition-file settings: they outlive a restart of the device.
int32_t g_reduce_threshold = -1;
// Used as a divisor during uploads; the setter keeps it at 1 or more.
int32_t g_reduce_factor = 2;
gen_gl_screen g_screen{};
gen_gl_calls g_calls{};
int32_t g_test_max_size = 0;
int32_t g_test_colour_bits = 0;

// Must accompany every bind that bypasses the cache; otherwise a later gen_gl_bind_texture could
// skip a bind that is needed.
void note_bound(uint32_t target, int64_t name) {
  g.bound_target = target;
  g.bound_name = name;
}

// Caps instead of wrapping: 32768 x 32768 texels at 4 bytes are 4294967296, returned as
// 2147483647.
int32_t clamp_bytes(int64_t bytes) { return int32_t(std::min<int64_t>(bytes, INT32_MAX)); }

}  // namespace

// ---- Device ----

int gen_gl_set_pixel_format(OS_WINDOW* window) {
  const bool vk = jx_profile_is_vk();
  OS_GL_GRANTED granted{};
  g.context = os_gl_create(window, vk ? 16 : 32, vk ? 16 : 32, vk ? 0 : 1, &granted);
  if (!g.context) {
    // One call both chooses and sets the format here, so the first text stands for both.
    os_message_box(nullptr, "ChoosePixelFormat failed", "Error", OS_MB_OK);
    return 0;
  }
  // The fourth game's build keeps the format it asked for, not the granted one.
  g.colour_bits = vk ? 16 : granted.color_bits + granted.alpha;
  return 1;
}

int gen_gl_init(OS_WINDOW* window) {
  // Releases an earlier context before its pointer is overwritten, and clears the caches, whose
  // names mean nothing in a new context.
  gen_gl_end();
  if (!gen_gl_set_pixel_format(window)) {
    // An error ends the program with a non-zero code.
    os_post_quit_message(1);
    return 0;
  }
  g.window = window;
  glClearDepth(1.0);
  if (!jx_profile_is_vk()) {
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // The string can be null, and strstr must not be given that. After a report the start still
    // goes on and returns 1.
    if (!extensions || !strstr(extensions, "GL_EXT_vertex_array"))
      gen_fatal_error("GL_EXT_vertex_array extension not supported by the driver");
    const char* names[4] = {"glVertexPointerEXT", "glColorPointerEXT", "glTexCoordPointerEXT", "glDrawArraysEXT"};
    bool all = true;
    for (int i = 0; i < 4; i++) {
      g.vertex_array[i] = os_gl_proc_address(names[i]);
      // Looks up all four names even after a failure, so there is one report at most.
      all = all && g.vertex_array[i];
    }
    if (!all) gen_fatal_error("GetProcAddress for vertex extension failed");
  }
  g.inited = true;
  return 1;
}

void gen_gl_end() {
  if (g.context) os_gl_destroy(g.context);
  g = Device{};
}

uint8_t gen_gl_is_inited() { return g.inited ? 1 : 0; }

int32_t gen_gl_get_colour_bits() { return g_test_colour_bits ? g_test_colour_bits : g.colour_bits; }

void gen_gl_swap_buffers() {
  if (g.inited) os_gl_swap(g.window);
}

void gen_gl_viewport(int32_t width, int32_t height) { glViewport(0, 0, width, height); }

void gen_gl_bind_texture(uint32_t target, int32_t name) {
  // Only the latest pair is remembered, so alternating between two textures calls the driver each
  // time.
  if (g.bound_target == target && g.bound_name == name) return;
  note_bound(target, name);
  glBindTexture(target, GLuint(name));
  g_calls.binds++;
}

void gen_gl_bind_texture_direct(int32_t name) {
  note_bound(GL_TEXTURE_2D, name);
  glBindTexture(GL_TEXTURE_2D, GLuint(name));
  g_calls.binds++;
}

int32_t gen_gl_gen_texture() {
  const uint32_t name = os_gl_texture_new();
  if (name) note_bound(GL_TEXTURE_2D, name);  // the allocator binds it
  return int32_t(name);
}

void gen_gl_delete_texture(int32_t name) {
  if (name <= 0) return;
  os_gl_texture_delete(uint32_t(name));
  // Deleting a bound texture binds 0; the name may come back for another texture.
  if (g.bound_name == name) note_bound(kNone, kNone);
}

int32_t gen_gl_upload_bitmap(int32_t name, gen_bitmap* bitmap) {
  if (!bitmap || !bitmap->data || bitmap->width < 1 || bitmap->height < 1) return 0;
  GLint max = g_test_max_size;
  if (!max) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  // Each side is limited on its own, so the proportions may change: 4096 x 512 with a limit of
  // 2048 becomes 2048 x 512. The caller's bitmap is altered.
  if (max > 0 && (bitmap->width > max || bitmap->height > max))
    gen_bit_resize(bitmap, std::min<int32_t>(bitmap->width, max), std::min<int32_t>(bitmap->height, max));
  // The information record is read only when the rule is on.
  if (g_reduce_threshold != -1) {
    gen_information info;
    gen_information_get(&info);
    // Runs after the size limit, so both reductions can apply. The floor of 1 keeps thin textures
    // valid: 256 x 1 with factor 2 becomes 128 x 1, not 128 x 0.
    if (info.texture_memory < g_reduce_threshold)
      gen_bit_resize(bitmap, std::max(1, bitmap->width / g_reduce_factor), std::max(1, bitmap->height / g_reduce_factor));
  }
  const int64_t texels = int64_t(bitmap->width) * bitmap->height;
  int32_t bytes;
  if (jx_profile_is_vk()) {
    bytes = clamp_bytes(texels * 2);
    // Only this profile adds to the total here; in the other the returned count is left for the
    // caller to add.
    gen_gl_add_texture_memory(bytes);
  } else {
    // Counted at the screen's depth, not the bitmap's: 256 x 256 at 32 bits is 262144 bytes, at 16
    // bits 131072.
    bytes = clamp_bytes(texels * (gen_gl_get_colour_bits() / 8));
  }
  // The parameters and image below go to whatever texture is bound, so this has to come first.
  gen_gl_bind_texture_direct(name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  if (bitmap->depth == 32) {
    // GL_RGB5_A1 keeps one alpha bit, enough for a transparent index that is either 0 or 255. An
    // alpha map has levels in between and needs GL_RGBA.
    const GLint internal = (bitmap->alpha == 2 || gen_gl_get_colour_bits() == 32) ? GL_RGBA : GL_RGB5_A1;
    glTexImage2D(GL_TEXTURE_2D, 0, internal, bitmap->width, bitmap->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, bitmap->data);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, 1, bitmap->width, bitmap->height, 0, GL_COLOR_INDEX, GL_UNSIGNED_BYTE, bitmap->data);
  }
  return bytes;
}

void gen_gl_set_reduce_textures_if_less_than(int32_t megabytes) { g_reduce_threshold = megabytes; }

void gen_gl_set_textures_reduce_factor(int32_t factor) {
  // Zero would divide by zero in the upload; a refused value leaves the old factor in force.
  if (factor < 1) {
    gen_fatal_error("gen_gl_set_textures_reduce_factor: wrong factor -> %i", factor);
    return;
  }
  g_reduce_factor = factor;
}

int32_t gen_gl_get_reduce_textures_if_less_than() { return g_reduce_threshold; }
int32_t gen_gl_get_textures_reduce_factor() { return g_reduce_factor; }
int32_t gen_gl_get_texture_memory() { return g.texture_memory; }
// The sum is made in 64 bits and then capped, so a full total stays at its maximum instead of
// turning negative.
void gen_gl_add_texture_memory(int32_t bytes) { g.texture_memory = clamp_bytes(int64_t(g.texture_memory) + bytes); }

float gen_gl_read_depth(int32_t x, int32_t y) {
  GLfloat depth = 0.0f;
  glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  return depth;
}

void gen_gl_create_frustum(float planes[6][4], float near_value, float far_value, const double modelview[16],
                           const double projection[16], const int32_t viewport[4], float camera_x, float camera_y,
                           float camera_z) {
  if (jx_profile_is_vk() || !planes || !modelview || !projection || !viewport) return;
  const GLint vp[4] = {viewport[0], viewport[1], viewport[2], viewport[3]};
  const double w = vp[2], h = vp[3];
  const double corners[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
  // Far depth comes first, so points 0 to 3 are far and 4 to 7 near. In each group the order is
  // bottom left, bottom right, top left, top right.
  const double depths[2] = {0.9999, double(near_value) / double(far_value)};
  float p[8][3];
  for (int d = 0; d < 2; d++) {
    for (int c = 0; c < 4; c++) {
      GLdouble x = 0, y = 0, z = 0;
      if (gluUnProject(corners[c][0], corners[c][1], depths[d], modelview, projection, vp, &x, &y, &z) != GL_TRUE)
        gen_fatal_error("gen_gl_create_frustum: cant perform unproject");
      p[d * 4 + c][0] = float(x) + camera_x;
      p[d * 4 + c][1] = float(y) + camera_y;
      p[d * 4 + c][2] = float(z) + camera_z;
    }
  }
  // far, left, bottom, right, top, near
  static const int kPoints[6][3] = {{0, 1, 2}, {4, 0, 2}, {4, 1, 0}, {1, 5, 3}, {2, 3, 6}, {5, 4, 6}};
  // Left, for example, uses points 4, 0 and 2: near bottom left, far bottom left, far top left.
  // The order of the three sets which way the normal faces, so reordering them would turn a plane
  // round.
  for (int i = 0; i < 6; i++) gen_plane_from_points(p[kPoints[i][0]], p[kPoints[i][1]], p[kPoints[i][2]], planes[i]);
}

void gen_gl_hint(uint32_t target, uint32_t mode) {
  if (jx_profile_is_vk()) return;
  int64_t* cache = target == GL_FOG_HINT                       ? &g.fog_hint
                   : target == GL_PERSPECTIVE_CORRECTION_HINT ? &g.perspective_hint
                                                              : nullptr;
  if (!cache) {
    gen_fatal_error("gen_gl_hint: wrong hint type -> %i", int(target));
    return;
  }
  // An unset cache holds -1, which no mode equals, so the first hint for a target reaches the
  // driver.
  if (*cache == mode) return;
  *cache = mode;
  glHint(target, mode);
  g_calls.hints++;
}

void gen_gl_set_screen_size(int32_t width, int32_t height) {
  g_screen.width = width;
  g_screen.height = height;
  g_screen.factor_x = g_screen.factor_y = 0.46875f;
  // For 640 x 480 the scales are 0.9375 and 1.125.
  g_screen.scale_x = float(width) * 0.46875f * 0.003125f;
  g_screen.scale_y = float(height) * 0.46875f * 0.005f;
  // The halving is done in integers before the conversion, so a width of 641 gives 320, not 320.5.
  g_screen.half_width = float(width / 2);
  g_screen.half_height = float(height / 2);
}

void gen_gl_set_screen_buffer(void* pixels) { g_screen.buffer = pixels; }
const gen_gl_screen* gen_gl_get_screen() { return &g_screen; }

namespace {

// One "name: text" line of history.txt, the text in pieces that fit the
// history's line buffer (extension lists are longer).
void history_line(const char* name, const GLubyte* bytes) {
  const char* text = bytes ? reinterpret_cast<const char*>(bytes) : "";
  gen_history("%s: ", name);
  // A text of 2500 characters goes out as 1000, 1000 and 500. An empty or null one skips the loop
  // and leaves just the name.
  for (size_t left = strlen(text); left > 0;) {
    const int piece = int(std::min<size_t>(left, 1000));
    gen_history("%.*s", piece, text);
    text += piece;
    left -= size_t(piece);
  }
  gen_history("\n");
}

}  // namespace

void gen_gl_log_info() {
  if (jx_profile_is_vk()) return;
  gen_history("gl info:\n");
  history_line("vendor", glGetString(GL_VENDOR));
  history_line("renderer", glGetString(GL_RENDERER));
  history_line("version", glGetString(GL_VERSION));
  history_line("extensions", glGetString(GL_EXTENSIONS));
  gen_history("glu info:\n");
  history_line("version", gluGetString(GLU_VERSION));
  history_line("extensions", gluGetString(GLU_EXTENSIONS));
}

void gen_gl_draw_wire_sphere(const float centre[3], float radius) {
  // Texturing and blending stay off and the colour stays white after the call, so the caller must
  // set what it needs next.
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glColor3f(1.0f, 1.0f, 1.0f);
  // Counted steps: the same latitudes and longitudes as adding the step each time.
  for (int i = 0; i * 0.274f - 1.37f <= 1.37f + 1e-4f; i++) {
    // Eleven circles, from -1.37 to 1.37 radians. The loop's small tolerance keeps the last one
    // when 10 * 0.274 rounds slightly high.
    const float lat = -1.37f + float(i) * 0.274f;
    glBegin(GL_LINE_STRIP);
    for (int j = 0; float(j) * 0.3925f < 6.28f; j++) {
      const float lon = float(j) * 0.3925f;
      glVertex3f(centre[0] + radius * cosf(lat) * sinf(lon), centre[1] + radius * sinf(lat),
                 centre[2] - radius * cosf(lat) * cosf(lon));
    }
    glEnd();
  }
}

// ---- For tests ----

gen_gl_calls* gen_gl_call_counts() { return &g_calls; }
// Stays in force through gen_gl_end and a new start, until 0 is set again.
void gen_gl_test_set_max_texture_size(int32_t size) { g_test_max_size = size; }
void gen_gl_test_set_colour_bits(int32_t bits) { g_test_colour_bits = bits; }
