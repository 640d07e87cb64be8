// Drawing MDL models: frame selection, culling, lighting, environment pass,
// outline.
#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "engine3d/gen_gl.h"
#include "engine3d/gen_info.h"
#include "engine3d/gen_math.h"
#include "engine3d/gen_mdl.h"
#include "engine3d/gen_mdl_local.h"
#include "engine3d/gen_mem.h"
#include "engine3d/gen_tex.h"
#include "engine3d/lnd_frame.h"
#include "platform/base/jx_base.h"

namespace {

// Draws an object by blending two animation frames into camera-relative vertices, working out
// visibility and light per triangle, and sending up to three GL passes: skin, environment map and
// outline. Light and environment values are summed on canonical vertices and averaged when a pass
// reads them, so the triangle loop must finish before the first glBegin. The vertex results live
// in the model and the triangles in one shared buffer. Both are overwritten by the next draw, so
// draws cannot overlap.
const char kFile[] = "gen_mdl.c";

// Identity until gen_mdl_set_main_light is called, so light then runs along the z axis.
float g_main_light[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// One triangle of the draw being made.
struct Triangle {
  float v[3][3];   // camera-relative corners
  float st[3][2];  // skin coordinates
  int32_t index[3];
  uint8_t visible;
  float light;  // flat light value
};
// Kept between draws and refilled from the start by each one; gen_mdl_draw_end releases it.
Triangle* g_triangles = nullptr;
int32_t g_triangle_room = 0;

// The triangle scratch buffer, grown 100 triangles at a time and never shrunk.
bool room_for(int32_t count) {
  int32_t room = g_triangle_room;
  while (room < count) {
    // Stops before the addition could overflow.
    if (room > INT32_MAX - 100) return false;
    // With room for 100 and 250 triangles wanted, this stops at 300.
    room += 100;
  }
  if (room == g_triangle_room) return true;
  g_triangles = static_cast<Triangle*>(gen_mem_structure_realloc(kFile, __LINE__, g_triangles, &g_triangle_room, room,
                                                                 int32_t(sizeof(Triangle)), "gen_mdl_triangles"));
  // Judged by the room the reallocation left behind, so a failed growth makes the draw give up.
  return g_triangle_room >= count;
}

// Squares but keeps the sign, -3 giving -9. Dividing by a squared length then yields a signed
// squared cosine without a square root.
float signed_square(float v) { return v * fabsf(v); }

void sub(const float* a, const float* b, float* out) {
  for (int i = 0; i < 3; i++) out[i] = a[i] - b[i];
}

float length2(const float* v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

// The object's slot and model, or null after the draw's reports.
gen_mdl_var* slot_of(const gen_obj_object* o, gen_obj_type* t, const char* caller) {
  // Also fills in the type, which the callers go on to use.
  if (!gen_obj_get_type(o->type, t)) return nullptr;
  if (t->category != GEN_OBJ_MDL) {
    gen_fatal_error("%s: wrong category of object! -> %i", caller, int(t->category));
    return nullptr;
  }
  gen_mdl_var* s = gen_mdl_slot(t->var);
  if (!s) {
    gen_fatal_error("%s: mdl_var is out of range -> %i", caller, t->var);
    return nullptr;
  }
  if (!s->used || !s->model) {
    gen_fatal_error("%s: mdl_var is not defined -> %i", caller, t->var);
    return nullptr;
  }
  return s;
}

// M = C x A: the object's rotation and scales after the type's initial
// rotation with the model's own scale and translation.
void placement(const gen_obj_object* o, const gen_obj_type* t, const gen_mdl_model* m, float* out) {
  float a[16], c[16];
  gen_matrix_identity(a);
  gen_matrix_rotation(a, t->rotation_order, -t->initial_angle_x, -t->initial_angle_y, -t->initial_angle_z);
  gen_matrix_translate(a, m->translate[0], m->translate[1], m->translate[2]);
  gen_matrix_scale(a, m->scale[0], m->scale[1], m->scale[2]);
  // C has no translation. The object's position is added after the transform, as an offset from
  // the camera.
  gen_matrix_identity(c);
  gen_matrix_rotation(c, o->rotation_order, -float(o->angle_x), -float(o->angle_y), -float(o->angle_z));
  gen_matrix_scale(c, o->scale_x, o->scale_y, o->scale_z);
  gen_matrix_multiply(4, c, a, out);
}

// True when all eight corners of the frame's box lie beyond one side of the screen.
bool off_screen(const gen_mdl_frame& f, const float* m, const float* d) {
  const lnd_frame_view& view = lnd_frame_get()->view;
  int left = 0, right = 0, below = 0, above = 0;
  for (int k = 0; k < 8; k++) {
    // The bits of k pick the corner: k = 5 takes max x, min y and max z.
    const float p[3] = {float((k & 1) ? f.max.x : f.min.x), float((k & 2) ? f.max.y : f.min.y),
                        float((k & 4) ? f.max.z : f.min.z)};
    float w[3], c[3];
    gen_matrix_transform_point(p, w, m);
    for (int i = 0; i < 3; i++) w[i] += d[i];
    gen_matrix_transform_point(w, c, view.rotation);
    // A corner too near or behind the camera cannot be projected and counts for no side. No count
    // can then reach 8, so the model is drawn.
    if (!(c[2] > 1.0f)) continue;
    // After the division by depth the screen's edges lie at -1 and 1.
    const float x = c[0] * view.projection[0] / c[2], y = c[1] * view.projection[5] / c[2];
    left += x < -1.0f;
    right += x > 1.0f;
    below += y < -1.0f;
    above += y > 1.0f;
  }
  // The corners must share one side. A box with four corners off the left and four off the right
  // may cross the screen and is kept.
  return left == 8 || right == 8 || below == 8 || above == 8;
}

// Keeps unlit parts from going black. There is no upper limit here.
float clamp_light(float c) { return c < 0.15f ? 0.15f : c; }

}  // namespace

void gen_mdl_draw_end() {
  if (g_triangles) gen_mem_free(kFile, __LINE__, g_triangles);
  // Cleared together with the room, so that a later draw can start the buffer afresh.
  g_triangles = nullptr;
  g_triangle_room = 0;
}

void gen_mdl_set_main_light(float angle_x, float angle_y) {
  // Starting from identity makes the angles absolute rather than added to the previous light.
  gen_matrix_identity(g_main_light);
  gen_matrix_rotation(g_main_light, 2, angle_x, angle_y, 0.0f);
}

// Points at the live matrix, so its contents follow later light changes.
const float* gen_mdl_main_light() { return g_main_light; }

int gen_mdl_select_frames(const gen_mdl_model* m, int32_t animation, float phase, int32_t* current, int32_t* next,
                          float* fraction) {
  if (!m || animation < 0 || animation >= m->animation_count) return 0;
  // A phase of 1 or more uses its fractional part, a negative one wraps
  // into 0..1 too, and one that is not a number starts the animation.
  float t = std::isfinite(phase) ? phase : 0.0f;
  // 2.25 becomes 0.25 and -0.25 becomes 0.75.
  if (t < 0.0f || t >= 1.0f) t -= floorf(t);
  // A tiny negative phase can round to exactly 1 in the step above; it starts the animation
  // instead.
  if (!(t >= 0.0f && t < 1.0f)) t = 0.0f;
  const gen_mdl_animation& a = m->animations[animation];
  // Looping adds one step, from the last frame back to the first. For frames 2..5 without it,
  // phase 0.5 gives 3.5, halfway between 3 and 4. With it, phase 0.9 gives 5.6, which is frame 5
  // blended 0.6 of the way to frame 2.
  const int32_t n = a.last - a.first + ((m->properties & GEN_MDL_LOOP) ? 1 : 0);
  float f = float(a.first) + float(n) * t;
  // Rounding could carry the sum past the last frame's share, so it is held just below.
  if (f >= float(a.last) + 1.0f) f = float(a.last) + 0.99f;
  int32_t c = int32_t(f);
  if (c < a.first) c = a.first;
  if (c > a.last) c = a.last;
  *current = c;
  *next = c < a.last ? c + 1 : a.first;
  *fraction = f - float(c);
  return 1;
}

void gen_mdl_draw(const gen_obj_object* o, float cx, float cy, float cz) {
  gen_obj_type t{};
  const gen_mdl_var* s = slot_of(o, &t, "gen_mdl_draw");
  if (!s) return;
  const gen_mdl_model* m = s->model;
  float M[16];
  placement(o, &t, m, M);
  const float d[3] = {float(o->x - cx), float(o->y - cy), float(o->z - cz)};

  int32_t cur = 0, nxt = 0;
  float frac = 0.0f;
  if (!gen_mdl_select_frames(m, o->animation, o->animation_phase, &cur, &nxt, &frac)) {
    gen_fatal_error("gen_mdl_draw: animation out of range %i", int(o->animation));
    return;
  }
  // A frame group has no vertices of its own: nothing is drawn from it.
  const gen_mdl_frame& fc = m->frames[cur];
  if (!fc.vertices && m->vertex_count > 0) return;
  const gen_mdl_frame* fn = &m->frames[nxt];
  // Falls back to the current frame when the next one is a group or would change nothing. The
  // pointer comparison in the loop then skips the blending.
  if (!fn->vertices || nxt == cur || frac == 0.0f) fn = &fc;
  // Tests the current frame's box only, and comes before the per-vertex work to save it.
  if (off_screen(fc, M, d)) return;

  const lnd_frame_view& view = lnd_frame_get()->view;
  for (int32_t i = 0; i < m->vertex_count; i++) {
    const gen_mdl_packed_vertex& a = fc.vertices[i];
    const gen_mdl_packed_vertex& b = fn->vertices[i];
    float p[3] = {float(a.x), float(a.y), float(a.z)};
    if (fn != &fc) {
      // From 10 to 20 at 0.25 gives 12.5.
      p[0] += (float(b.x) - p[0]) * frac;
      p[1] += (float(b.y) - p[1]) * frac;
      p[2] += (float(b.z) - p[2]) * frac;
    }
    gen_mdl_aux_vertex& v = m->aux[i];
    float w[3];
    gen_matrix_transform_point(p, w, M);
    v.x = w[0] + d[0];
    v.y = w[1] + d[1];
    v.z = w[2] + d[2];
    // The triangle loop adds to these, so what an earlier draw of the same model left must be
    // cleared.
    v.light = v.env_s = v.env_t = 0.0f;
    v.faces = 0;
  }

  float a = o->alpha * o->alpha_factor;
  if (a == 0.0f) return;
  const float r = o->red * o->red_factor, g = o->green * o->green_factor, b = o->blue * o->blue_factor;
  const uint8_t L = o->lighting_model;
  // Models 0 and 1 use one colour per face; the others may change colour at each corner.
  glShadeModel(L <= 1 ? GL_FLAT : GL_SMOOTH);
  if (o->skin < 0 || o->skin >= m->skin_count) {
    gen_fatal_error("gen_mdl_draw: wrong skin number -> %i", int(o->skin));
    return;
  }
  const bool vk = jx_profile_is_vk();
  const bool env = !vk && t.environment_map != -1;
  // The low four bits choose the mapping and the next bit the variant: 0x12 is mapping 2 with the
  // variant on.
  const int mapping = t.environment_type & 0x0F;
  const bool variant = (t.environment_type & 0x10) != 0;

  if (!room_for(m->triangle_count)) return;
  int32_t visible_count = 0;
  for (int32_t i = 0; i < m->triangle_count; i++) {
    const gen_mdl_triangle& src = m->triangles[i];
    Triangle& tri = g_triangles[i];
    for (int k = 0; k < 3; k++) {
      const int32_t vi = src.vertex[k];
      const gen_mdl_aux_vertex& v = m->aux[vi];
      tri.v[k][0] = v.x;
      tri.v[k][1] = v.y;
      tri.v[k][2] = v.z;
      tri.index[k] = vi;
      const gen_mdl_texcoord& tc = m->texcoords[vi];
      float s = float(tc.s) / float(m->skin_width);
      // The skin holds front and back halves side by side. A seam vertex at texel 32 of 128 has
      // 0.25 on the front and 0.75 on a back-side triangle.
      if (tc.on_seam == GEN_MDL_ON_SEAM && src.faces_front == 0) s += 0.5f;
      tri.st[k][0] = s;
      tri.st[k][1] = float(tc.t) / float(m->skin_height);
    }
    float cross[3];
    gen_vector_cross(tri.v[1], tri.v[2], cross);
    // The camera is at the origin, so the sign of this triple product tells which side of the
    // triangle faces it. Edge-on triangles count as visible.
    tri.visible = gen_vector_dot(tri.v[0], cross) >= 0.0f;
    visible_count += tri.visible;
    tri.light = 0.0f;
    // Hidden triangles still contribute for smooth lighting and the environment map. Otherwise the
    // average at a rim vertex would change as its neighbours turn away.
    if (!((tri.visible && L != 0) || L == 2 || L == 3 || env)) continue;

    float e1[3], e2[3], n[3];
    sub(tri.v[0], tri.v[1], e1);
    sub(tri.v[2], tri.v[0], e2);
    // Not normalised; the divisions by squared length below remove its size.
    gen_vector_cross(e1, e2, n);
    float l[3] = {}, l2 = 0.0f, w = 0.0f;
    if (L != 0 || mapping == 1) {
      // Rotates the normal so that z runs along the light. For (0, 3, 4) the squared length is 25
      // and the light 16 / 25 = 0.64.
      gen_matrix_transform_point(n, l, g_main_light);
      l2 = length2(l);
      // A face without area has no light rather than NaN.
      w = l2 > 0.0f ? signed_square(l[2]) / l2 : 0.0f;
      tri.light = w;
    }
    float es = 0.0f, et = 0.0f;
    if (env) {
      float e[3], k;
      // Mapping 1 reuses the normal as the light sees it, mapping 0 takes it unturned and the
      // others turn it into view space. In each case the third component is already divided by the
      // squared length, while k does that for the first two.
      if (mapping == 1) {
        e[0] = l[0];
        e[1] = l[1];
        e[2] = w;
        k = l2 > 0.0f ? 1.0f / l2 : 0.0f;
      } else {
        if (mapping == 0)
          memcpy(e, n, sizeof e);
        else
          gen_matrix_transform_point(n, e, view.rotation);
        const float e2len = length2(e);
        e[2] = e2len > 0.0f ? signed_square(e[2]) / e2len : 0.0f;
        k = e2len > 0.0f ? 1.0f / e2len : 0.0f;
      }
      if (variant) {
        // The variant uses the facing component alone and leaves t at zero.
        es = e[2];
      } else {
        es = k * t.environment_map_scale_x * signed_square(e[0]);
        et = -k * t.environment_map_scale_y * signed_square(e[1]);
      }
    }
    for (int kk = 0; kk < 3; kk++) {
      // Goes through the canonical index, so the copies on both sides of a seam feed one sum.
      // Faces weigh the same whatever their size.
      gen_mdl_aux_vertex& v = m->aux[m->aux[tri.index[kk]].canonical];
      v.light += w;
      v.env_s += es;
      v.env_t += et;
      v.faces += 1;
    }
  }

  auto vertex_light = [&](int32_t index) {
    const gen_mdl_aux_vertex& v = m->aux[m->aux[index].canonical];
    // Faces of 0.64 and 0.16 average to 0.40. A vertex that no face touched gives 0 instead of a
    // division by zero.
    return v.faces ? v.light / float(v.faces) : 0.0f;
  };
  const bool blend = a != 1.0f;
  auto colour = [&](float c) {
    if (blend)
      glColor4f(r * c, g * c, b * c, a);
    else
      glColor3f(r * c, g * c, b * c);
  };
  if (blend)
    glEnable(GL_BLEND);
  else
    glDisable(GL_BLEND);
  // Texels of the transparent index have alpha 0 and are dropped by this test.
  if (s->transparent != -1) {
    glAlphaFunc(GL_NOTEQUAL, 0.0f);
    glEnable(GL_ALPHA_TEST);
  }
  gen_gl_hint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glEnable(GL_TEXTURE_2D);
  gen_gl_bind_texture(GL_TEXTURE_2D, m->skins[o->skin].gl_name);
  // Lighting model 0 sets no other colour, so this is its full brightness.
  colour(1.0f);

  // An environment alpha above 1 replaces the skin pass altogether, and the polygon count is then
  // left as it was.
  if (!(env && t.environment_map_alpha > 1.0f)) {
    glBegin(GL_TRIANGLES);
    for (int32_t i = 0; i < m->triangle_count; i++) {
      const Triangle& tri = g_triangles[i];
      if (!tri.visible) continue;
      // A light of 0.64 draws at 0.89, while -0.5 would give -0.25 and is raised to 0.15.
      if (L == 1) colour(clamp_light(tri.light + 0.25f));
      for (int k = 0; k < 3; k++) {
        if (L == 2) colour(clamp_light(vertex_light(tri.index[k]) + 0.25f));
        // Two tones only, bright from an average of 0.5 upwards.
        if (L == 3) colour(vertex_light(tri.index[k]) >= 0.5f ? 1.0f : 0.25f);
        glTexCoord2f(tri.st[k][0], tri.st[k][1]);
        glVertex3f(tri.v[k][0], tri.v[k][1], tri.v[k][2]);
      }
    }
    glEnd();
    lnd_frame_get()->polygons += visible_count;
  }

  if (env) {
    gen_texture tex{};
    gen_tex_get_info(kFile, __LINE__, t.environment_map, &tex);
    gen_gl_bind_texture(GL_TEXTURE_2D, tex.gl_name);
    // This pass lies over the skin, so it needs blending even for an opaque object.
    glEnable(GL_BLEND);
    glColor4f(r, g, b, a * t.environment_map_alpha);
    // The averages run from minus to plus the scale; adding the scale moves them to start at 0. A
    // scale of 0.5 covers 0..1 exactly.
    const float off_s = variant ? 0.0f : t.environment_map_scale_x;
    const float off_t = variant ? 0.0f : t.environment_map_scale_y;
    glBegin(GL_TRIANGLES);
    for (int32_t i = 0; i < m->triangle_count; i++) {
      const Triangle& tri = g_triangles[i];
      if (!tri.visible) continue;
      for (int k = 0; k < 3; k++) {
        const gen_mdl_aux_vertex& v = m->aux[m->aux[tri.index[k]].canonical];
        const float faces = v.faces ? float(v.faces) : 1.0f;
        float es = v.env_s / faces + off_s;
        // The variant's value can be negative on faces turned away, so it is held within the
        // texture.
        if (variant) es = es < 0.0f ? 0.0f : es > 1.0f ? 1.0f : es;
        glTexCoord2f(es, v.env_t / faces + off_t);
        glVertex3f(tri.v[k][0], tri.v[k][1], tri.v[k][2]);
      }
    }
    glEnd();
  }

  if (!vk && t.outline_width != 0) {
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
    if (blend)
      glColor4f(0.0f, 0.0f, 0.0f, a);
    else
      glColor3f(0.0f, 0.0f, 0.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glLineWidth(float(t.outline_width));
    glBegin(GL_TRIANGLES);
    for (int32_t i = 0; i < m->triangle_count; i++) {
      const Triangle& tri = g_triangles[i];
      // Takes the triangles the other passes left out. Drawn as thick lines, their edges can stand
      // out around the visible shape.
      if (tri.visible) continue;
      for (int k = 0; k < 3; k++) glVertex3f(tri.v[k][0], tri.v[k][1], tri.v[k][2]);
    }
    glEnd();
    // GL keeps these settings between draws, so they are put back for whatever is drawn next.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glLineWidth(1.0f);
  }
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_BLEND);
}

float gen_mdl_get_radius(const gen_obj_object* o) {
  gen_obj_type t{};
  const gen_mdl_var* s = slot_of(o, &t, "gen_mdl_get_radius");
  if (!s) return 0.0f;
  // Uses the x scales alone, so y and z scaling do not change the result.
  return s->model->radius * s->model->scale[0] * o->scale_x;
}

int32_t gen_mdl_get_texture_number(const gen_obj_object* o) {
  gen_obj_type t{};
  const gen_mdl_var* s = slot_of(o, &t, "gen_mdl_get_texture_number");
  if (!s) return -1;
  if (o->skin < 0 || o->skin >= s->model->skin_count) return -1;
  // Can be 0 when no texture could be made for the skin.
  return s->model->skins[o->skin].gl_name;
}
