// Objects seen through their type: drawing by category, sprites, collision
// shapes and tests, texture numbers for sorting, levels of detail.
#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "engine3d/gen_gl.h"
#include "engine3d/gen_info.h"
#include "engine3d/gen_m3d.h"
#include "engine3d/gen_math.h"
#include "engine3d/gen_mdl.h"
#include "engine3d/gen_mem.h"
#include "engine3d/gen_obj.h"
#include "engine3d/gen_obj_local.h"
#include "engine3d/gen_tex.h"
#include "engine3d/lnd_frame.h"
#include "platform/base/jx_base.h"

namespace {

// Turns an object plus its type entry into drawing calls, collision answers, texture names and
// substitute objects. The public functions first resolve the type, then branch on its category or
// build a matrix from the object's and the type's rotations. Collision shapes and levels of detail
// are appended to the type beforehand; the tests and gen_obj_put_lod read those arrays. A
// successful collision test stores its details in one shared record, which the
// gen_obj_get_last_collision functions read, so they must be called before another test overwrites
// it. Sprite drawing changes OpenGL state and puts blending and the alpha test back at its end.
const char kFile[] = "gen_obj.c";

// Details of the latest hit. The kind is 0 for a pair of spheres and 1 for a sphere against a
// mesh, and it tells which other fields belong to that hit: the sphere pair writes only the two
// values, the mesh test only the normal, contact, face and type.
struct LastCollision {
  int32_t value_a = 0, value_b = 0;
  uint8_t kind = 0;
  float normal[3] = {};
  float contact[3] = {};
  int32_t face = 0, type = 0;
};
// Shared by both collision tests and never reset as a whole. A test that finds nothing leaves the
// previous hit here, so the getters mean something only after a test returned 1.
LastCollision g_last;

// The object's type, or null after "<caller>: obj_type is out of range" or
// "... is not defined".
const gen_obj_type* type_of(const gen_obj_object* o, const char* caller) {
  // The two refusals are separate because an index can lie inside the table while its entry was
  // never defined. gen_fatal_error can return, so callers must handle the null.
  const gen_obj_type* t = gen_obj_type_entry(o->type);
  if (!t) {
    gen_fatal_error("%s: obj_type is out of range -> %i", caller, int(o->type));
    return nullptr;
  }
  if (!t->defined) {
    gen_fatal_error("%s: obj_type is not defined -> %i", caller, int(o->type));
    return nullptr;
  }
  return t;
}

// T: the type's initial rotation, angles negated.
void type_rotation(const gen_obj_type* t, float* m) {
  gen_matrix_identity(m);
  gen_matrix_rotation(m, t->rotation_order, -t->initial_angle_x, -t->initial_angle_y, -t->initial_angle_z);
}

// O: the object's own rotation, angles negated and narrowed.
void object_rotation(const gen_obj_object* o, float* m) {
  gen_matrix_identity(m);
  gen_matrix_rotation(m, o->rotation_order, -float(o->angle_x), -float(o->angle_y), -float(o->angle_z));
}

// Whether the scales apply to collision shapes and bounds. The object must carry the flag, and the
// VK profile ignores it. Sprite drawing does not ask this and always applies the scales.
bool scaled(const gen_obj_object* o) { return (o->flags & GEN_OBJ_FLAG_SCALED) && !jx_profile_is_vk(); }

// A sphere stays a sphere only under a uniform scale, so the largest axis is taken to enclose the
// stretched shape: scales 1, 3 and 2 give 3.
float largest_scale(const gen_obj_object* o) {
  float s = o->scale_x;
  if (o->scale_y > s) s = o->scale_y;
  if (o->scale_z > s) s = o->scale_z;
  return s;
}

// O x S (when the object's shapes follow its scales) x T.
void collision_matrix(const gen_obj_object* o, const gen_obj_type* t, float* m) {
  float rotation[16], type[16];
  object_rotation(o, rotation);
  // The scale goes between the two rotations, so a point is first turned by the type, then
  // stretched along the object's axes, then turned by the object. Another order would stretch
  // along different axes when the scales differ.
  if (scaled(o)) gen_matrix_scale(rotation, o->scale_x, o->scale_y, o->scale_z);
  type_rotation(t, type);
  gen_matrix_multiply(4, rotation, type, m);
}

// m x p + the object's position.
void place(const float* m, const float* p, const gen_obj_object* o, float* out) {
  gen_matrix_transform_point(p, out, m);
  out[0] += float(o->x);
  out[1] += float(o->y);
  out[2] += float(o->z);
}

// Left squared to spare a square root. Callers must therefore compare it with a squared radius or
// squared sum of radii.
float distance2(const float* a, const float* b) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz;
}

bool is_sprite(int32_t category) {
  return category == GEN_OBJ_SPRITE || category == GEN_OBJ_SPRITE_ROLL || category == GEN_OBJ_CROSSED_QUADS ||
         category == GEN_OBJ_QUAD;
}

// The bounding radius of an object's type, grown with the object's scales.
float bounding_radius(const gen_obj_object* o, const gen_obj_type* t) {
  // A type that never received a shape has no bounding record and counts as radius 0.
  const float r = t->bounding ? t->bounding->radius : 0.0f;
  return scaled(o) ? r * largest_scale(o) : r;
}

}  // namespace

// ---- Drawing ----

void gen_obj_draw(const gen_obj_object* o, float cx, float cy, float cz, float ax, float ay, float az) {
  const gen_obj_type* t = type_of(o, "gen_obj_draw");
  if (!t) return;
  const int32_t category = t->category;
  // Only sprites receive the camera angles, since the camera-facing ones need them to turn towards
  // the viewer. Under the VK profile a mesh falls through to the refusal like an unknown category.
  if (category == GEN_OBJ_MDL)
    gen_mdl_draw(o, cx, cy, cz);
  else if (is_sprite(category))
    gen_spr_draw(o, cx, cy, cz, ax, ay, az);
  else if (category == GEN_OBJ_MESH && !jx_profile_is_vk())
    gen_m3d_draw(o, cx, cy, cz);
  else
    gen_fatal_error("gen_obj_draw: category is out of range -> %i", category);
}

void gen_spr_draw(const gen_obj_object* o, float cx, float cy, float cz, float ax, float ay, float az) {
  // The camera position is subtracted before narrowing to float, so large coordinates cancel first
  // and less precision is lost. The offset is added after rotation, which leaves the rotation
  // about the object's own centre.
  const float d[3] = {float(o->x - cx), float(o->y - cy), float(o->z - cz)};
  const gen_obj_type* t = type_of(o, "gen_spr_draw");
  if (!t) return;
  const int32_t category = t->category;
  if (!is_sprite(category)) {
    gen_fatal_error("gen_spr_draw: wrong category of object! -> %i", category);
    return;
  }
  const bool quads = category == GEN_OBJ_CROSSED_QUADS || category == GEN_OBJ_QUAD;
  gen_gl_hint(GL_PERSPECTIVE_CORRECTION_HINT, quads ? GL_NICEST : GL_FASTEST);
  // The sign carries the blend mode: a positive product blends normally, a negative one adds light
  // with its absolute value as strength, and zero draws nothing.
  float a = o->alpha * o->alpha_factor;
  if (a == 0.0f) return;
  if (t->var < 0 || t->var >= gen_tex_get_num_textures()) {
    gen_fatal_error("gen_spr_draw: texture is out of range -> %i", t->var);
    return;
  }
  gen_texture tex{};
  gen_tex_get_info(kFile, __LINE__, t->var, &tex);
  if (!tex.in_use) {
    gen_fatal_error("gen_spr_draw: texture is not in use! %i", t->var);
    return;
  }
  if (tex.flags & GEN_TEX_MIX) {
    gen_fatal_error("You cant use a texture mix for an object (yet)-> %s", tex.name ? tex.name : "");
    return;
  }

  glEnable(GL_TEXTURE_2D);
  gen_gl_bind_texture(GL_TEXTURE_2D, tex.gl_name);
  // Decided while the sign is still present. An alpha of -1 must count as blended; after the
  // negation below it would equal 1 and an opaque texture would be drawn without blending.
  const bool blend = a != 1.0f || tex.alpha != 0;
  if (blend)
    glEnable(GL_BLEND);
  else
    glDisable(GL_BLEND);
  const bool additive = a < 0.0f;
  if (additive) {
    a = -a;
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  }
  // For this kind of texture, fragments with alpha 0 are discarded outright, so the transparent
  // parts do not write depth and hide what is drawn behind them later.
  if (tex.alpha == 1) {
    glAlphaFunc(GL_NOTEQUAL, 0.0f);
    glEnable(GL_ALPHA_TEST);
  }
  const float r = o->red * o->red_factor, g = o->green * o->green_factor, b = o->blue * o->blue_factor;
  if (blend)
    glColor4f(r, g, b, a);
  else
    glColor3f(r, g, b);

  float m[16];
  // Quads have a fixed orientation in the world, built from the object's and type's angles. The
  // other two categories face the camera and use only the z angles of object and type.
  if (quads) {
    float rotation[16], type[16];
    object_rotation(o, rotation);
    type_rotation(t, type);
    gen_matrix_multiply(4, rotation, type, m);
  } else {
    // The z angles add up: 10 from the type and 20 from the object give a roll of 30. With a
    // camera roll of 5, GEN_OBJ_SPRITE_ROLL turns by 35 while GEN_OBJ_SPRITE stays at 30.
    float roll = t->initial_angle_z + float(o->angle_z);
    if (category == GEN_OBJ_SPRITE_ROLL) roll += az;
    gen_matrix_identity(m);
    gen_matrix_rotation(m, 4, ax, -ay, roll);
  }
  // Multiplied in after the rotation, so it acts on the corners first and stretches the unit
  // square along its own sides, not along the axes of the view.
  gen_matrix_scale(m, o->scale_x, o->scale_y, o->scale_z);

  // A square of side 1 around the origin, so the scales are the drawn width and height. The order
  // runs lower left, upper left, upper right, lower right, and the texture coordinates below
  // depend on it.
  static const float kCorners[4][2] = {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}};
  const int passes = category == GEN_OBJ_CROSSED_QUADS ? 2 : 1;
  for (int pass = 0; pass < passes; pass++) {
    glBegin(GL_POLYGON);
    for (int c = 0; c < 4; c++) {
      const float p = kCorners[c][0], q = kCorners[c][1];
      // The first pass lies in the x-y plane. The second, for crossed quads, moves the horizontal
      // coordinate to z, giving a square at right angles that shares the vertical axis.
      const float local[3] = {pass ? 0.0f : p, q, pass ? p : 0.0f};
      float v[3];
      gen_matrix_transform_point(local, v, m);
      // Corners 2 and 3 are the right side and take the far u; corners 0 and 3 are the bottom and
      // take the far w. With offsets 0 and scales 1, the lower left corner gets (0, 1) and the
      // upper right (1, 0).
      const float u = (tex.offset_x + (c >= 2 ? 1.0f : 0.0f)) * tex.scale_x;
      const float w = (tex.offset_y + (c == 0 || c == 3 ? 1.0f : 0.0f)) * tex.scale_y;
      glTexCoord2f(u, w);
      glVertex3f(v[0] + d[0], v[1] + d[1], v[2] + d[2]);
    }
    glEnd();
    // A four-cornered polygon counts as two triangles, so crossed quads add 4 in all.
    lnd_frame_get()->polygons += 2;
  }

  // Later drawers rely on the usual state, so it is restored here. The blend function needs this
  // only after an additive sprite, as the normal path never changes it.
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_BLEND);
  gen_gl_hint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  if (additive) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Turns a vector by the type's rotation and then the object's, without scale or position. Unlike
// the drawers it accepts a type that is in range but not defined. For an index out of range the
// input is passed through unchanged.
void gen_obj_rotate_point(const gen_obj_object* o, const float in[3], float out[3]) {
  const gen_obj_type* t = gen_obj_type_entry(o->type);
  if (!t) {
    gen_fatal_error("gen_obj_rotate_point: obj_type is out of range -> %i", int(o->type));
    memmove(out, in, 3 * sizeof(float));
    return;
  }
  float rotation[16], type[16], m[16];
  object_rotation(o, rotation);
  type_rotation(t, type);
  gen_matrix_multiply(4, rotation, type, m);
  // The input is copied first so that in and out may be the same array; memmove above covers the
  // same case.
  const float p[3] = {in[0], in[1], in[2]};
  gen_matrix_transform_point(p, out, m);
}

// ---- Collision shapes ----

void gen_obj_add_collision(int32_t type, const gen_obj_collision* shape) {
  // A non-zero result from the check means the type was refused, so the entry fetched next can be
  // used without a null test.
  if (gen_obj_check_type(type, "gen_obj_add_collision:") || !shape) return;
  gen_obj_type* t = gen_obj_type_entry(type);
  // The bounding record is made with the first shape and starts at radius 0, from which it only
  // grows.
  if (!t->bounding) {
    t->bounding = static_cast<gen_obj_collision*>(gen_mem_malloc(kFile, __LINE__, sizeof(gen_obj_collision), "collision"));
    if (!t->bounding) return;
    *t->bounding = gen_obj_collision{};
  }
  int32_t count = t->collision_count;
  // The new size comes back through count, and that is how success is recognised. The type's
  // pointer and count change only afterwards, so a failed growth leaves the old array in use.
  gen_obj_collision* shapes = static_cast<gen_obj_collision*>(gen_mem_structure_realloc(
      kFile, __LINE__, t->collisions, &count, count + 1, int32_t(sizeof(gen_obj_collision)), "collision"));
  if (count != t->collision_count + 1) return;  // could not grow (reported)
  t->collisions = shapes;
  t->collisions[t->collision_count] = *shape;
  t->collision_count = count;
  if (shape->kind == GEN_OBJ_SPHERE) {
    // The bounding sphere is centred on the type's origin, so it must reach the far side of the
    // shape: an offset of (3, 4, 0) with radius 1 needs 5 + 1 = 6. Both collision tests use this
    // radius for early rejection.
    const float r = sqrtf(shape->x * shape->x + shape->y * shape->y + shape->z * shape->z) + shape->radius;
    if (r > t->bounding->radius) t->bounding->radius = r;
  }
}

void gen_obj_draw_collision(const gen_obj_object* o, float cx, float cy, float cz) {
  const gen_obj_type* t = type_of(o, "gen_obj_draw_collision");
  if (!t) return;
  float rotation[16], type[16], m[16];
  object_rotation(o, rotation);
  type_rotation(t, type);
  gen_matrix_multiply(4, rotation, type, m);
  const float d[3] = {float(o->x - cx), float(o->y - cy), float(o->z - cz)};
  // Comes before the check for shapes, so texturing ends up off even when the type has nothing to
  // show.
  glDisable(GL_TEXTURE_2D);
  if (t->collision_count == 0 || !t->collisions || !t->bounding) return;
  const bool scale = scaled(o);
  auto sphere = [&](const gen_obj_collision& s) {
    float c[3] = {s.x, s.y, s.z}, r = s.radius;
    if (scale) {
      c[0] *= o->scale_x;
      c[1] *= o->scale_y;
      c[2] *= o->scale_z;
      r *= largest_scale(o);
    }
    // Draws circles of latitude around the local y axis. The range stops at about 78 degrees
    // either way, short of the poles, where the circles would shrink to points.
    for (float phi = -1.37f; phi <= 1.37f; phi += 0.274f) {
      glBegin(GL_LINE_STRIP);
      for (float theta = 0.0f; theta < 6.28f; theta += 0.3925f) {
        const float p[3] = {sinf(theta) * cosf(phi) * r + c[0], sinf(phi) * r + c[1], c[2] - cosf(theta) * cosf(phi) * r};
        float v[3];
        gen_matrix_transform_point(p, v, m);
        glVertex3f(v[0] + d[0], v[1] + d[1], v[2] + d[2]);
      }
      glEnd();
    }
  };
  glColor3f(0.2f, 0.2f, 1.0f);
  sphere(*t->bounding);
  for (int32_t i = 0; i < t->collision_count; i++) {
    glColor3f(1.0f, 0.2f, 0.2f);
    if (t->collisions[i].kind != GEN_OBJ_SPHERE) {
      gen_fatal_error("gen_obj_draw_collision: wrong collision type -> %i", int(t->collisions[i].kind));
      continue;
    }
    sphere(t->collisions[i]);
  }
}

// Returns 1 at the first overlapping pair of spheres, in the order the shapes were added, with a's
// shapes in the outer loop. Types without shapes never collide.
uint8_t gen_obj_test_collision(const gen_obj_object* a, const gen_obj_object* b) {
  const gen_obj_type* ta = type_of(a, "gen_obj_test_collision");
  if (!ta) return 0;
  const gen_obj_type* tb = type_of(b, "gen_obj_test_collision");
  if (!tb) return 0;
  if (!ta->collision_count || !tb->collision_count || !ta->collisions || !tb->collisions) return 0;
  const float ra = bounding_radius(a, ta), rb = bounding_radius(b, tb);
  const float d[3] = {float(a->x - b->x), float(a->y - b->y), float(a->z - b->z)};
  const float zero[3] = {};
  // Cheap rejection before any matrix is built. Radii 1 and 2 give 9, so objects 4 apart (16) are
  // dismissed.
  if ((ra + rb) * (ra + rb) < distance2(d, zero)) return 0;
  float ma[16], mb[16];
  collision_matrix(a, ta, ma);
  collision_matrix(b, tb, mb);
  for (int32_t i = 0; i < ta->collision_count; i++) {
    const gen_obj_collision& si = ta->collisions[i];
    if (si.kind != GEN_OBJ_SPHERE) {
      gen_fatal_error("gen_obj_test_collision: wrong collision type -> %i", int(si.kind));
      continue;
    }
    const float oi[3] = {si.x, si.y, si.z};
    float ci[3];
    place(ma, oi, a, ci);
    const float ri = scaled(a) ? si.radius * a->scale_x : si.radius;
    for (int32_t j = 0; j < tb->collision_count; j++) {
      const gen_obj_collision& sj = tb->collisions[j];
      if (sj.kind != GEN_OBJ_SPHERE) {
        gen_fatal_error("gen_obj_test_collision: cant perform the collision test between type %i and %i", int(si.kind),
                        int(sj.kind));
        continue;
      }
      const float oj[3] = {sj.x, sj.y, sj.z};
      float cj[3];
      place(mb, oj, b, cj);
      const float rj = scaled(b) ? sj.radius * b->scale_x : sj.radius;
      // The comparison is strict, so spheres that exactly touch do not collide: radii 1 and 1 at
      // distance 2 compare 4 with 4.
      if ((ri + rj) * (ri + rj) > distance2(ci, cj)) {
        g_last.value_a = si.value;
        g_last.value_b = sj.value;
        g_last.kind = 0;
        return 1;
      }
    }
  }
  return 0;
}

void gen_obj_get_last_collision(int32_t* value_a, int32_t* value_b) {
  if (value_a) *value_a = g_last.value_a;
  if (value_b) *value_b = g_last.value_b;
}

uint8_t gen_obj_get_last_collision_kind() { return g_last.kind; }

void gen_obj_get_last_collision_normal(float out[3]) { memcpy(out, g_last.normal, sizeof g_last.normal); }

void gen_obj_get_last_collision_contact(float point[3], int32_t* face, int32_t* type) {
  if (point) memcpy(point, g_last.contact, sizeof g_last.contact);
  if (face) *face = g_last.face;
  if (type) *type = g_last.type;
}

// Tests a's spheres against the triangles of b's mesh and returns 1 at the first hit, by sphere
// and then by face. It does not look for the nearest or deepest contact.
uint8_t gen_obj_test_collision_with_model(const gen_obj_object* a, const gen_obj_object* b) {
  if (jx_profile_is_vk()) return 0;
  static const char kName[] = "gen_obj_test_collision_with_model";
  // Cleared on entry, since only a hit inside a face writes the contact point; after an edge hit
  // it reads as zeros.
  g_last.contact[0] = g_last.contact[1] = g_last.contact[2] = 0.0f;
  const gen_obj_type* ta = type_of(a, kName);
  if (!ta || !ta->collision_count || !ta->collisions) return 0;
  const gen_obj_type* tb = type_of(b, kName);
  if (!tb) return 0;
  if (tb->category != GEN_OBJ_MESH) {
    gen_fatal_error("%s: wrong model category for type %i -> %i", kName, int(b->type), int(tb->category));
    return 0;
  }
  // Only the first mesh of the model takes part.
  if (tb->var < 0 || tb->var >= gen_m3d_var_count()) return 0;
  gen_m3d_var slot{};
  gen_m3d_var_get(tb->var, &slot);
  if (!slot.in_use || !slot.model || !slot.model->meshes || slot.model->mesh_count == 0) return 0;
  const wbo_mesh& mesh = slot.model->meshes[0];
  if (!mesh.vertices || (mesh.face_count && !mesh.faces)) return 0;

  float ma[16], mb[16];
  collision_matrix(a, ta, ma);
  collision_matrix(b, tb, mb);
  const float ra = bounding_radius(a, ta);
  // The mesh brings its own sphere, whose centre need not be the model's origin. The centre
  // therefore goes through b's full matrix, while a's bounding sphere is centred on its position.
  const float rb = scaled(b) ? mesh.sphere[3] * largest_scale(b) : mesh.sphere[3];
  float centre[3];
  place(mb, mesh.sphere, b, centre);
  const float pa[3] = {float(a->x), float(a->y), float(a->z)};
  if (distance2(pa, centre) > (ra + rb) * (ra + rb)) return 0;

  for (int32_t i = 0; i < ta->collision_count; i++) {
    const gen_obj_collision& s = ta->collisions[i];
    if (s.kind != GEN_OBJ_SPHERE) {
      gen_fatal_error("%s: wrong collision type -> %i", kName, int(s.kind));
      continue;
    }
    const float offset[3] = {s.x, s.y, s.z};
    float c[3];
    place(ma, offset, a, c);
    const float r = scaled(a) ? s.radius * a->scale_x : s.radius;
    for (int32_t f = 0; f < mesh.face_count; f++) {
      float v[3][3];
      // Vertices lie in a flat array of three floats each, so index 4 starts at float 12. They are
      // brought into world space, where the sphere's centre already is.
      for (int k = 0; k < 3; k++) place(mb, &mesh.vertices[3 * mesh.faces[f].vertex[k]], b, v[k]);
      float plane[4];
      gen_plane_from_points(v[0], v[1], v[2], plane);
      const float dist = gen_plane_distance(c, plane);
      // The signed distance must be positive, so a centre on or behind the plane is ignored, and
      // smaller than the radius for the sphere to reach the plane.
      if (!(dist > 0.0f && dist * dist < r * r)) continue;  // front side only
      float n[3];
      gen_normal_from_points(v[0], v[1], v[2], n);
      // The centre dropped perpendicularly onto the plane. With normal (0, 0, 1) and a centre 3
      // above the face, it moves 3 down in z.
      const float foot[3] = {c[0] - n[0] * dist, c[1] - n[1] * dist, c[2] - n[2] * dist};
      const gen_polygon3d triangle{3, &v[0][0]};
      if (gen_point_in_3d_polygon(foot, &triangle, gen_dominant_axis(n))) {
        memcpy(g_last.contact, foot, sizeof foot);
        g_last.face = f;
        g_last.type = b->type;
        memcpy(g_last.normal, n, sizeof n);
        g_last.kind = 1;
        return 1;
      }
      // The foot lies outside the triangle, yet the sphere may still overlap its border. The
      // modulo closes the loop, so the third edge runs from vertex 2 back to 0.
      for (int e = 0; e < 3; e++) {
        if (gen_point_segment_distance2(c, v[e], v[(e + 1) % 3]) < r * r) {
          memcpy(g_last.normal, n, sizeof n);
          g_last.kind = 1;
          return 1;
        }
      }
    }
  }
  return 0;
}

// Returns the OpenGL name for sprites, not the index in the texture table. Meshes give 0, and -1
// marks a refused type, category or texture.
int32_t gen_obj_get_texture_number(const gen_obj_object* o) {
  const gen_obj_type* t = type_of(o, "gen_obj_get_texture_number");
  if (!t) return -1;
  if (t->category == GEN_OBJ_MDL) return gen_mdl_get_texture_number(o);
  if (t->category == GEN_OBJ_MESH) return 0;
  if (!is_sprite(t->category)) {
    gen_fatal_error("gen_obj_get_texture_number: category is out of range -> %i", int(t->category));
    return -1;
  }
  if (t->var < 0 || t->var >= gen_tex_get_num_textures()) {
    gen_fatal_error("gen_obj_get_texture_number: texture is out of range -> %i", t->var);
    return -1;
  }
  gen_texture tex{};
  gen_tex_get_info(kFile, __LINE__, t->var, &tex);
  return tex.gl_name;
}

// ---- Levels of detail ----

void gen_obj_add_lod(int32_t type, const gen_obj_lod* lod) {
  if (gen_obj_check_type(type, "gen_obj_add_lod:") || !lod) return;
  gen_obj_type* t = gen_obj_type_entry(type);
  // The count is stored in 16 bits, so one more level would wrap it to 0 and lose the whole list.
  if (t->lod_count == UINT16_MAX) {
    gen_fatal_error("gen_obj_add_lod: too many levels of detail for type %i", type);
    return;
  }
  int32_t count = t->lod_count;
  gen_obj_lod* lods = static_cast<gen_obj_lod*>(
      gen_mem_structure_realloc(kFile, __LINE__, t->lods, &count, count + 1, int32_t(sizeof(gen_obj_lod)), "gen_obj_lod"));
  if (count != t->lod_count + 1) return;  // could not grow (reported)
  t->lods = lods;
  t->lods[t->lod_count] = *lod;
  t->lod_count = uint16_t(count);
}

// Builds the object to draw in place of `in` at squared distance s. It returns 0 and leaves `out`
// untouched when no level applies.
uint8_t gen_obj_put_lod(const gen_obj_object* in, gen_obj_object* out, float s, uint8_t keep) {
  if (jx_profile_is_vk() || gen_obj_check_type(in->type, "gen_obj_put_lod:")) return 0;
  const gen_obj_type* base = gen_obj_type_entry(in->type);
  if (!base->lod_count || !base->lods) return 0;
  // Counts the levels whose threshold is not above s and takes the last of them, which requires
  // them to be added in ascending distance. With thresholds 100 and 400, s = 250 picks the first,
  // s = 400 the second and s = 50 none.
  int32_t k = 0;
  while (k < base->lod_count && !(base->lods[k].distance2 > s)) k++;
  if (k == 0) return 0;  // nearer than every level
  const int32_t level_type = base->lods[k - 1].type;
  const gen_obj_object src = *in;  // out may be in
  gen_obj_object drawn = src;
  gen_obj_assign_type_to_object(level_type, &drawn);
  const gen_obj_type* level = gen_obj_type_entry(level_type);
  if (!level || !level->defined) return 0;  // reported by the assignment
  // Carries over how far the object departs from its base type, not its absolute values: a scale
  // of 3 on a base of 2 is a ratio of 1.5, and a level scale of 4 becomes 6.
  if (keep) {
    // A base value of 0 leaves the level's own value.
    auto ratio = [](float value, float base_value) { return base_value != 0.0f ? value / base_value : 1.0f; };
    drawn.scale_x = ratio(src.scale_x, base->scale_x) * level->scale_x;
    drawn.scale_y = ratio(src.scale_y, base->scale_y) * level->scale_y;
    drawn.scale_z = ratio(src.scale_z, base->scale_z) * level->scale_z;
    drawn.red = ratio(src.red, base->red) * level->red;
    drawn.green = ratio(src.green, base->green) * level->green;
    drawn.blue = ratio(src.blue, base->blue) * level->blue;
    drawn.alpha = level->alpha * ratio(src.alpha, base->alpha);
    drawn.animation = src.animation;
    drawn.animation_phase = src.animation_phase;
    drawn.skin = src.skin;
  }
  *out = drawn;
  return 1;
}

// ---- Screen projection ----

void lnd_project_point(float x, float y, float z, float* screen_x, float* screen_y) {
  // Uses the recorded `last` view, so the result follows the camera stored there.
  const lnd_frame_view& v = lnd_frame_get()->last;
  const float p[3] = {x - v.camera[0], y - v.camera[1], z - v.camera[2]};
  float q[3];
  gen_matrix_transform_point(p, q, v.rotation);
  // Both coordinates keep this marker for a point at or behind the camera plane, where the
  // division would fail or mirror the point. Callers can test for it.
  float sx = -99999.0f, sy = -99999.0f;
  if (q[2] > 0.0f) {
    sx = q[0] * v.projection[0] / q[2];
    sy = q[1] * v.projection[5] / q[2];
  }
  if (screen_x) *screen_x = sx;
  if (screen_y) *screen_y = sy;
}
