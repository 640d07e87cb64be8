// The m3d table, drawing and culling of mesh objects, the M3D listing.
#include "engine3d/gen_m3d.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "engine3d/gen_gl.h"
#include "engine3d/gen_info.h"
#include "engine3d/gen_m3d_local.h"
#include "engine3d/gen_math.h"
#include "engine3d/gen_mdl.h"
#include "engine3d/gen_mem.h"
#include "engine3d/gen_tex.h"
#include "engine3d/lnd_frame.h"

namespace {

// Keeps a growing table of named models and draws the objects that refer to them by slot number.
// Loading completes a record before it enters the table, and releasing empties slots without
// moving others, so numbers stay valid. A draw goes from object to type to slot, builds the
// placement matrix, culls, fills two shared scratch arrays with camera-relative corners, facing
// and light, and sends runs of faces with one material to OpenGL in one or more passes. The
// scratch arrays hold one draw at a time. A separate routine lists an M3D file without touching
// the table.
const char kFile[] = "gen_m3d.c";

bool g_inited = false;
gen_m3d_var* g_slots = nullptr;
int32_t g_count = 0;
int32_t g_step = 0;

// Scratch data for a mesh vertex. light, env_s and env_t are sums over the faces that use the
// vertex, and faces is the divisor that turns them into averages.
struct AuxVertex {
  float p[3];  // placed, camera-relative
  float light;
  int32_t faces;
  float env_s, env_t;
};
// Scratch data for a face, at the same index as the face in the mesh. The corners are copied out
// of the vertices so that a batch can send them directly.
struct AuxTriangle {
  float c[3][3];  // camera-relative corners
  uint8_t material;
  uint8_t visible;
  float light;
  float du, dv;  // bump offsets
  int32_t index[3];
};
// Both arrays are kept between draws and grow to the largest mesh drawn so far; gen_m3d_var_end
// frees them.
AuxVertex* g_vertices = nullptr;
int32_t g_vertex_room = 0;
AuxTriangle* g_triangles = nullptr;
int32_t g_triangle_room = 0;

void release(void* block) {
  if (block) gen_mem_free(kFile, __LINE__, block);
}

// Frees what the model points to before the model itself, then blanks the slot, which also marks
// it free. Null members are skipped, so gen_m3d_var_load can use it on a record that is only
// partly filled.
void release_slot(gen_m3d_var& s) {
  if (s.model) gen_m3d_aux_free_model(s.model);
  release(s.model);
  release(s.name);
  s = gen_m3d_var{};
}

char* copy_text(const char* text) {
  const size_t n = strlen(text);
  // The length is tested first so that n + 1 with the terminator fits the allocator's 32-bit size.
  char* c = n < INT32_MAX ? static_cast<char*>(gen_mem_malloc(kFile, __LINE__, int32_t(n + 1), "m3d name")) : nullptr;
  if (c) memcpy(c, text, n + 1);
  return c;
}

// ---- Placing a model ----

float largest_scale(const gen_obj_object* o) {
  // Scales of 1, 3 and 2 give 3, the factor by which a bounding radius has to grow.
  float s = o->scale_x;
  if (o->scale_y > s) s = o->scale_y;
  if (o->scale_z > s) s = o->scale_z;
  return s;
}

// The object's first mesh with its placement M and material list; null after
// the reports of a wrong category, model number or free slot.
const wbo_mesh* placed_mesh(const gen_obj_object* o, gen_obj_type* t, float* M, const m3d_model** model) {
  if (!gen_obj_get_type(o->type, t)) return nullptr;
  if (t->category != GEN_OBJ_MESH) {
    gen_fatal_error("gen_m3d_draw: wrong category of object! -> %i", int(t->category));
    return nullptr;
  }
  if (t->var < 0 || t->var >= g_count) {
    gen_fatal_error("gen_m3d_draw: var is out of range -> %i", t->var);
    return nullptr;
  }
  const gen_m3d_var& s = g_slots[t->var];
  if (!s.in_use || !s.model || !s.model->meshes || s.model->mesh_count == 0) {
    gen_fatal_error("gen_m3d_draw: var is not defined -> %i", t->var);
    return nullptr;
  }
  // The object's rotation and scale and the type's initial rotation are built apart and then
  // combined. M holds no position: place adds it in world coordinates, and gen_m3d_draw adds it
  // relative to the camera.
  float object[16], type[16];
  gen_matrix_identity(object);
  gen_matrix_rotation(object, o->rotation_order, -float(o->angle_x), -float(o->angle_y), -float(o->angle_z));
  gen_matrix_scale(object, o->scale_x, o->scale_y, o->scale_z);
  gen_matrix_identity(type);
  gen_matrix_rotation(type, t->rotation_order, -t->initial_angle_x, -t->initial_angle_y, -t->initial_angle_z);
  gen_matrix_multiply(4, object, type, M);
  *model = s.model;
  // Culling and drawing both work on the first mesh of the model.
  return &s.model->meshes[0];
}

void place(const float* M, const float* p, const gen_obj_object* o, float* out) {
  gen_matrix_transform_point(p, out, M);
  out[0] += float(o->x);
  out[1] += float(o->y);
  out[2] += float(o->z);
}

// Distance of a point inside the view from a clipping plane: the device's
// planes face outward, so it is their distance negated.
float inward(const float* point, const float* plane) { return -gen_plane_distance(point, plane); }

// False when the placed bounding sphere lies wholly outside a clipping plane.
bool sphere_inside(const wbo_mesh& mesh, const float* M, const gen_obj_object* o) {
  float c[3];
  place(M, mesh.sphere, o, c);
  // Uneven scaling would turn the sphere into an ellipsoid; using the largest factor keeps the
  // whole of it enclosed.
  const float r = mesh.sphere[3] * largest_scale(o);
  // With radius 5, a centre 3 outside a plane still reaches in and is kept, while one 6 outside is
  // rejected.
  for (const float* plane : lnd_frame_get()->planes)
    if (inward(c, plane) < -r) return false;
  return true;
}

// False when the eight placed corners of the box all lie outside one plane.
bool box_inside(const wbo_mesh& mesh, const float* M, const gen_obj_object* o) {
  float corners[8][3];
  for (int k = 0; k < 8; k++) {
    // The three bits of k choose between the two ends of the box on each axis: k = 5 takes box[3],
    // box[1] and box[5].
    const float p[3] = {mesh.box[(k & 1) ? 3 : 0], mesh.box[(k & 2) ? 4 : 1], mesh.box[(k & 4) ? 5 : 2]};
    place(M, p, o, corners[k]);
  }
  for (const float* plane : lnd_frame_get()->planes) {
    int outside = 0;
    for (const float* c : corners) outside += inward(c, plane) < 0.0f;
    // All eight must be outside the same plane. A box with corners outside different planes is
    // kept, since it may still cross the view.
    if (outside == 8) return false;
  }
  return true;
}

// Makes room for count elements and updates both the pointer and the room. The arrays never shrink
// here, and the result is judged by the room reached.
template <typename T>
bool grow(T** array, int32_t* room, int32_t count, const char* name) {
  if (count <= *room) return true;
  *array = static_cast<T*>(gen_mem_structure_realloc(kFile, __LINE__, *array, room, count, int32_t(sizeof(T)), name));
  return *room >= count;
}

// Squares without losing the sign: -3 gives -9.
float signed_square(float v) { return v * fabsf(v); }

// The OpenGL name of a texture number; 0 for none.
int32_t gl_name(int32_t texture) {
  if (texture < 0 || texture >= gen_tex_get_num_textures()) return 0;
  gen_texture e{};
  gen_tex_get_info(kFile, __LINE__, texture, &e);
  // A number in range whose slot is free also yields 0, OpenGL's default texture.
  return e.in_use ? e.gl_name : 0;
}

// Tests the range alone. A free slot counts as present, and gl_name then gives 0 for it.
bool present(int32_t texture) { return texture >= 0 && texture < gen_tex_get_num_textures(); }

// ---- Drawing ----

enum Pass { kBump0, kBump1, kDiffuse, kEnvironment, kPlain };

// What the passes of one object have in common: mesh, materials, the object's colour and its
// lighting model, where 0 is unlit, 1 is light per face and 2 is light averaged per vertex.
struct Draw {
  const wbo_mesh* mesh;
  const m3d_model* model;
  float r, g, b, a;
  uint8_t lighting;

  // One GL_TRIANGLES batch of the run's visible faces for a pass.
  void batch(int32_t first, int32_t end, Pass pass, const wbo_material* mat, float red, float green, float blue,
             float alpha, bool lit) const {
    // Textures, blending and other state must be set before this call, because OpenGL accepts
    // little but vertex data until glEnd.
    glBegin(GL_TRIANGLES);
    for (int32_t f = first; f < end; f++) {
      const AuxTriangle& t = g_triangles[f];
      // A run begins at a visible face but may hold hidden ones further on.
      if (!t.visible) continue;
      const wbo_face& face = mesh->faces[f];
      if (lit && lighting == 1) {
        // Face light runs from -1 to 1. Adding 0.25 and stopping at 0.15 keeps faces turned away
        // from going black: -0.5 gives 0.15, 0 gives 0.25 and 1 gives 1.25.
        const float l = t.light + 0.25f < 0.15f ? 0.15f : t.light + 0.25f;
        glColor4f(red * l, green * l, blue * l, alpha);
      }
      for (int k = 0; k < 3; k++) {
        const AuxVertex& v = g_vertices[t.index[k]];
        if (lit && lighting == 2) {
          // Average light of the faces around the vertex: lights of 1 and 0 over two faces give
          // 0.5, and 0.75 with the added 0.25.
          float l = (v.faces ? v.light / float(v.faces) : 0.0f) + 0.25f;
          if (l < 0.15f) l = 0.15f;
          glColor4f(red * l, green * l, blue * l, alpha);
        }
        const float* uv = &mesh->texture_vertices[2 * face.texture[k]];
        if (pass == kBump0 || pass == kDiffuse)
          glTexCoord2f(uv[0], -uv[1]);
        else if (pass == kBump1)
          glTexCoord2f(uv[0] + t.du, t.dv - uv[1]);
        else if (pass == kEnvironment) {
          // The averages lie between -0.5 and 0.5, so adding 0.5 brings the coordinates into 0 to
          // 1. The fallback of 1 avoids a division by zero.
          const float n = v.faces ? float(v.faces) : 1.0f;
          glTexCoord2f(v.env_s / n + 0.5f, v.env_t / n + 0.5f);
        }
        glVertex3f(t.c[k][0], t.c[k][1], t.c[k][2]);
      }
    }
    glEnd();
    (void)mat;
  }

  // The opacity of a material turns blending on for every pass.
  float pass_alpha(const wbo_material* mat) const {
    // Without a material, or with a fully opaque one, the object's alpha is used and the blend
    // state is left alone.
    if (!mat || (mat->opacity == 255 && !mat->has_opacity_map)) return a;
    glEnable(GL_BLEND);
    glAlphaFunc(GL_GREATER, 0.0f);
    glEnable(GL_ALPHA_TEST);
    // Opacity 51 on an object with alpha 0.5 gives 0.2 x 0.5 = 0.1.
    return float(mat->opacity) * a * (1.0f / 255.0f);
  }

  void run(int32_t first, int32_t end) const {
    // The material of the first face stands for the run, as gen_m3d_draw ends a run where the
    // material changes.
    const uint8_t k = mesh->faces[first].material;
    if (k == 0) {
      glDisable(GL_TEXTURE_2D);
      if (a != 1.0f)
        glEnable(GL_BLEND);
      else
        glDisable(GL_BLEND);
      glColor4f(r, g, b, a);
      batch(first, end, kPlain, nullptr, r, g, b, a, true);
      return;
    }
    // Face materials count from 1, with 0 for none, so material 1 is materials[0].
    const wbo_material* mat = &model->materials[k - 1];
    // An earlier run may have left one of the additive or multiplying blend functions set below.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Bump mapping needs both maps; with one of them missing these passes are left out.
    const bool bump = present(mat->bump[0]) && present(mat->bump[1]);
    const bool diffuse = present(mat->texture);
    const bool env = present(mat->environment);
    if (bump) {
      glDisable(GL_BLEND);
      glEnable(GL_TEXTURE_2D);
      gen_gl_bind_texture(GL_TEXTURE_2D, gl_name(mat->bump[0]));
      // Called after the glDisable, because it may have to turn blending on again.
      float alpha = pass_alpha(mat);
      glColor4f(r, g, b, alpha);
      batch(first, end, kBump0, mat, r, g, b, alpha, false);
      glEnable(GL_BLEND);
      // The second map is added to the first, with its coordinates shifted by the light offsets du
      // and dv.
      glBlendFunc(GL_ONE, GL_ONE);
      gen_gl_bind_texture(GL_TEXTURE_2D, gl_name(mat->bump[1]));
      alpha = pass_alpha(mat);
      glColor4f(r, g, b, alpha);
      batch(first, end, kBump1, mat, r, g, b, alpha, false);
    }
    // A material with neither a diffuse nor an environment texture still gets this pass, in its
    // plain colour.
    if (diffuse || !env) {
      if (bump) {
        glEnable(GL_BLEND);
        // Gives 2 x source x destination, so a bump result of 0.5 leaves the diffuse colour
        // unchanged, and higher or lower values brighten or darken it.
        glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
      } else {
        glDisable(GL_BLEND);
      }
      float red = r, green = g, blue = b;
      if (diffuse) {
        glEnable(GL_TEXTURE_2D);
        gen_gl_bind_texture(GL_TEXTURE_2D, gl_name(mat->texture));
      } else {
        glDisable(GL_TEXTURE_2D);
        // Material colours are bytes: a red of 51 scales the object's red by 0.2.
        red = float(mat->red) * r * (1.0f / 255.0f);
        green = float(mat->green) * g * (1.0f / 255.0f);
        blue = float(mat->blue) * b * (1.0f / 255.0f);
      }
      const float alpha = pass_alpha(mat);
      glColor4f(red, green, blue, alpha);
      batch(first, end, kDiffuse, mat, red, green, blue, alpha, true);
    }
    if (env) {
      if (diffuse) {
        glEnable(GL_BLEND);
        // Adds the reflection on top of the diffuse colour already drawn.
        glBlendFunc(GL_ONE, GL_ONE);
      } else {
        glDisable(GL_BLEND);
      }
      glEnable(GL_TEXTURE_2D);
      gen_gl_bind_texture(GL_TEXTURE_2D, gl_name(mat->environment));
      // The amount goes in as a grey colour; the batch is unlit, so this one colour holds for all
      // its vertices.
      const float amount = mat->environment_amount;
      const float alpha = pass_alpha(mat);
      glColor4f(amount, amount, amount, alpha);
      batch(first, end, kEnvironment, mat, amount, amount, amount, alpha, false);
    }
  }
};

}  // namespace

// ---- Table ----

void gen_m3d_var_init(int32_t count) {
  if (g_inited) {
    gen_fatal_error("m3d system have been already inited");
    return;
  }
  if (count < 1) {
    gen_fatal_error("gen_m3d_var_init: wrong number of m3d vars -> %i", count);
    return;
  }
  // The realloc starts from no block and no room and writes the new room back into g_count.
  g_count = 0;
  g_slots = static_cast<gen_m3d_var*>(
      gen_mem_structure_realloc(kFile, __LINE__, nullptr, &g_count, count, int32_t(sizeof(gen_m3d_var)), "gen_m3d_var"));
  if (!g_slots) return;
  g_step = count;
  g_inited = true;
}

namespace {

bool check_inited(const char* caller) {
  if (g_inited) return true;
  gen_fatal_error("%s: the m3d_vars system is not inited", caller);
  return false;
}

}  // namespace

// Returns the slot number, or -1 with the existing records unchanged. Names must be unique among
// slots in use, and a null name is taken as the empty one. The record is built in a local
// variable, so a failure at any step has just that to release.
int32_t gen_m3d_var_load(const char* name, const char* path, uint8_t zone) {
  if (!check_inited("gen_m3d_var_load")) return -1;
  if (!name) name = "";
  if (gen_m3d_var_seek(name) >= 0) {
    gen_fatal_error("gen_m3d_var_load: name %s is already in use", name);
    return -1;
  }
  gen_m3d_var s{};
  s.name = copy_text(name);
  s.model = static_cast<m3d_model*>(gen_mem_malloc(kFile, __LINE__, int32_t(sizeof(m3d_model)), "m3d model"));
  if (!s.name || !s.model) {
    release_slot(s);
    return -1;
  }
  // A model that did not load whole is not kept.
  if (!gen_wbo_load(s.model, path, zone)) {
    release_slot(s);
    return -1;
  }
  int32_t n = 0;
  while (n < g_count && g_slots[n].in_use) n++;
  if (n == g_count) {
    int32_t count = g_count;
    gen_m3d_var* grown = static_cast<gen_m3d_var*>(gen_mem_structure_realloc(
        kFile, __LINE__, g_slots, &count, g_count + g_step, int32_t(sizeof(gen_m3d_var)), "gen_m3d_var"));
    // An unchanged count marks a failed growth; g_slots is replaced only after this test.
    if (count == g_count) {
      release_slot(s);
      return -1;
    }
    g_slots = grown;
    g_count = count;
  }
  s.in_use = 1;
  s.zone = zone;
  // The slot now owns the name and the model, so the local record is not released.
  g_slots[n] = s;
  return n;
}

int32_t gen_m3d_var_seek(const char* name) {
  // A null name gives -1 without a report, and so does a name that is not found.
  if (!check_inited("gen_m3d_var_seek") || !name) return -1;
  for (int32_t i = 0; i < g_count; i++)
    if (g_slots[i].in_use && g_slots[i].name && gen_string_equal(g_slots[i].name, name)) return i;
  return -1;
}

void gen_m3d_var_get(int32_t number, gen_m3d_var* out) {
  if (!check_inited("gen_m3d_var_get")) return;
  if (number < 0 || number >= g_count) {
    gen_fatal_error("gen_m3d_var_get: m3d var number out of range -> %i", number);
    return;
  }
  // Copies the record with its pointers; the name and model still belong to the table and become
  // invalid when the slot is released.
  if (out) *out = g_slots[number];
}

void gen_m3d_var_set(int32_t number, const gen_m3d_var* in) {
  if (!check_inited("gen_m3d_var_set")) return;
  if (number < 0 || number >= g_count) {
    gen_fatal_error("gen_m3d_var_set: m3d var number out of range -> %i", number);
    return;
  }
  // The slot keeps the name and model pointers as given and frees them when it is released.
  if (in) g_slots[number] = *in;
}

void gen_m3d_var_free_zone(int32_t zone) {
  if (!check_inited("gen_m3d_var_free_zone")) return;
  // Zone -1 matches all zones. Released slots stay in place, so the remaining models keep their
  // numbers.
  for (int32_t i = 0; i < g_count; i++)
    if (g_slots[i].in_use && (zone == -1 || g_slots[i].zone == zone)) release_slot(g_slots[i]);
}

void gen_m3d_var_end() {
  if (!g_inited) return;
  // Must run while g_inited is still true and the slot array exists, since it checks the one and
  // walks the other.
  gen_m3d_var_free_zone(-1);
  release(g_slots);
  release(g_vertices);
  release(g_triangles);
  g_slots = nullptr;
  g_vertices = nullptr;
  g_triangles = nullptr;
  g_count = g_step = g_vertex_room = g_triangle_room = 0;
  g_inited = false;
}

int32_t gen_m3d_var_count() { return g_count; }

// ---- Drawing ----

uint8_t gen_m3d_visible(const gen_obj_object* o) {
  gen_obj_type t{};
  float M[16];
  const m3d_model* model = nullptr;
  const wbo_mesh* mesh = placed_mesh(o, &t, M, &model);
  // Tests the sphere alone, so an object reported visible can still be dropped by the box test in
  // gen_m3d_draw.
  return mesh && sphere_inside(*mesh, M, o) ? 1 : 0;
}

void gen_m3d_draw(const gen_obj_object* o, float cx, float cy, float cz) {
  gen_obj_type t{};
  float M[16];
  const m3d_model* model = nullptr;
  const wbo_mesh* mesh = placed_mesh(o, &t, M, &model);
  // The sphere needs one point against the planes and the box eight, so the cheaper test goes
  // first.
  if (!mesh || !sphere_inside(*mesh, M, o) || !box_inside(*mesh, M, o)) return;
  const float a = o->alpha * o->alpha_factor;
  // A fully transparent object is left out before the scratch arrays are filled.
  if (a == 0.0f) return;
  Draw draw{mesh, model, o->red * o->red_factor, o->green * o->green_factor, o->blue * o->blue_factor, a,
            o->lighting_model};
  if (draw.lighting > 2) {
    gen_fatal_error("gen_m3d_draw: wrong lighting model in type %i -> %i", int(o->type), int(draw.lighting));
    // After the report the object is still drawn, unlit.
    draw.lighting = 0;
  }
  if (!grow(&g_vertices, &g_vertex_room, mesh->vertex_count, "gen_m3d_aux_vertex") ||
      !grow(&g_triangles, &g_triangle_room, mesh->face_count, "gen_m3d_aux_triangle"))
    return;
  // Subtracting the camera puts the eye at the origin, which the facing test below depends on.
  const float d[3] = {float(o->x - cx), float(o->y - cy), float(o->z - cz)};
  for (int32_t i = 0; i < mesh->vertex_count; i++) {
    AuxVertex& v = g_vertices[i];
    gen_matrix_transform_point(&mesh->vertices[3 * i], v.p, M);
    for (int c = 0; c < 3; c++) v.p[c] += d[c];
    // The arrays still hold the last draw's sums, so they are cleared before the faces add to
    // them.
    v.light = v.env_s = v.env_t = 0.0f;
    v.faces = 0;
  }

  const float* light = gen_mdl_main_light();
  const float* rotation = lnd_frame_get()->view.rotation;
  // Starts at -1 so that the first face looks up its flags, even when its material is 0. After
  // that the lookup is repeated only where the material changes.
  int32_t material = -1;
  uint8_t properties = 0;
  bool bump = false, env = false;
  for (int32_t f = 0; f < mesh->face_count; f++) {
    const wbo_face& face = mesh->faces[f];
    AuxTriangle& t = g_triangles[f];
    for (int k = 0; k < 3; k++) {
      t.index[k] = face.vertex[k];
      memcpy(t.c[k], g_vertices[face.vertex[k]].p, sizeof t.c[k]);
    }
    t.material = face.material;
    if (face.material != material) {
      material = face.material;
      const wbo_material* mat = material > 0 ? &model->materials[material - 1] : nullptr;
      properties = mat ? mat->properties : 0;
      bump = mat && present(mat->bump[0]) && present(mat->bump[1]);
      env = mat && present(mat->environment);
    }
    float cross[3];
    gen_vector_cross(t.c[1], t.c[2], cross);
    // The sign of c0 . (c1 x c2) tells which side of the face the eye is on. Corners (0,0,-1),
    // (0,1,-1), (1,0,-1) give 1 and are visible; swapping the last two gives -1. A face seen
    // edge-on gives 0 and is hidden unless two-sided.
    t.visible = (properties & WBO_TWO_SIDED) || gen_vector_dot(t.c[0], cross) > 0.0f;
    t.light = t.du = t.dv = 0.0f;
    // Hidden faces can be skipped under flat or no lighting, but under smooth lighting or an
    // environment map they still count in the averages of vertices they share with visible ones.
    if (!((t.visible && draw.lighting != 0) || draw.lighting == 2 || bump || env)) continue;
    float e1[3], e2[3], n[3];
    for (int c = 0; c < 3; c++) {
      e1[c] = t.c[0][c] - t.c[1][c];
      e2[c] = t.c[2][c] - t.c[0][c];
    }
    // The normal is not brought to unit length; the divisions by L and E below make up for that
    // without a square root.
    gen_vector_cross(e1, e2, n);
    if (draw.lighting != 0 || bump) {
      float l[3];
      gen_matrix_transform_point(n, l, light);
      const float L = l[0] * l[0] + l[1] * l[1] + l[2] * l[2];
      // A face without area has no light rather than NaN.
      if (L > 0.0f) {
        // This is the square of the cosine to the light's z axis, with its sign kept: l = (0, 3,
        // 4) gives 16 / 25 = 0.64, and z = -4 gives -0.64.
        t.light = l[2] > 0.0f ? l[2] * l[2] / L : -l[2] * l[2] / L;
        if (bump) {
          // The shift is at most 1/60 of the texture: l = (3, 0, 4) gives 9 / 25 / 60 = 0.006.
          t.du = signed_square(l[0]) / L / 60.0f;
          t.dv = -signed_square(l[1]) / L / 60.0f;
        }
      }
    }
    float es = 0.0f, et = 0.0f;
    if (env) {
      float e[3];
      gen_matrix_transform_point(n, e, rotation);
      const float E = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
      if (E > 0.0f) {
        // Lies between -0.5 and 0.5: e = (3, 0, 4) gives 0.18, which batch turns into 0.68 for a
        // vertex with this one face.
        es = 0.5f * signed_square(e[0]) / E;
        et = -0.5f * signed_square(e[1]) / E;
      }
    }
    for (int k = 0; k < 3; k++) {
      AuxVertex& v = g_vertices[t.index[k]];
      // Faces that took the continue above are left out of both the sums and the count.
      v.light += t.light;
      v.env_s += es;
      v.env_t += et;
      v.faces++;
    }
  }

  // Smooth shading blends the vertex colours of lighting model 2; the other models have one colour
  // per face.
  glShadeModel(draw.lighting == 2 ? GL_SMOOTH : GL_FLAT);
  if (a != 1.0f)
    glEnable(GL_BLEND);
  else
    glDisable(GL_BLEND);
  gen_gl_hint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glColor4f(draw.r, draw.g, draw.b, a);
  // Runs of faces sharing a material, each starting at a visible face.
  int32_t drawn = 0;
  for (int32_t f = 0; f < mesh->face_count;) {
    if (!g_triangles[f].visible) {
      f++;
      continue;
    }
    int32_t end = f + 1;
    while (end < mesh->face_count && mesh->faces[end].material == mesh->faces[f].material) end++;
    draw.run(f, end);
    // Counts a visible face once, however many passes its material took.
    for (int32_t i = f; i < end; i++) drawn += g_triangles[i].visible;
    f = end;
  }
  lnd_frame_get()->polygons += drawn;
  // Passes may leave the alpha test on, texturing off or another blend function set, so later
  // drawing gets a known state back.
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
}

// ---- M3D listing ----

void gen_m3d_load(const char* path) {
  if (!path) path = "";
  gen_reader r;
  if (!gen_reader_open(&r, path)) {
    gen_fatal_error("gen_m3d_load: cant load %s", path);
    return;
  }
  gen_read_skip(&r, 2);
  // The three initialisers run from left to right, which keeps the reads in file order.
  const int32_t vertices = gen_read_u16(&r), coordinates = gen_read_u16(&r), faces = gen_read_u16(&r);
  const int32_t bones = gen_read_u8(&r), vertex_bones = gen_read_u16(&r);
  // The header takes 11 bytes, and the factors are the record sizes read below, such as 6 x 2 + 1
  // = 13 for a face. With 3 vertices, 3 coordinates, 1 face, 1 bone and 3 vertex bones the size is
  // 11 + 9 + 24 + 13 + 1 + 51 = 109.
  const int32_t size = 11 + 3 * vertices + 8 * coordinates + 13 * faces + bones + 17 * vertex_bones;
  // Checking the full size here lets the loops below read without testing for the end of the file.
  // A longer file is accepted and its tail ignored.
  if (r.error || vertices == 0 || coordinates == 0 || size > r.size) {
    if (vertices == 0)
      gen_fatal_error("gen_m3d_load: file: %s num_vertices %i", path, vertices);
    else if (coordinates == 0)
      gen_fatal_error("gen_m3d_load: file: %s num_texture_coordinates %i", path, coordinates);
    else  // the listing stops where the file does
      gen_fatal_error("gen_m3d_load: file: %s is shorter than its counts", path);
    gen_reader_close(&r);
    return;
  }
  gen_m3d_log log;
  log.add("file size should be: %i\n", size);
  log.add("\n");
  log.add("num_vertex_bones: %i\n", vertex_bones);
  log.add("num_vertices: %i\n", vertices);
  log.add("num_texture_coordinates: %i\n", coordinates);
  log.add("num_faces: %i\n", faces);
  log.add("num_bones: %i\n", bones);
  log.add("\n");
  for (int32_t i = 0; i < vertices; i++) {
    const int32_t count = gen_read_u8(&r), first = gen_read_u16(&r);
    log.add("vertex %i: num_bones %i bones_index %i\n", i, count, first);
  }
  for (int32_t i = 0; i < coordinates; i++) {
    const float u = gen_read_f32(&r), v = gen_read_f32(&r);
    log.add("tc %i: u %f v %f\n", i, double(u), double(v));
  }
  for (int32_t i = 0; i < faces; i++) {
    int32_t f[7];
    // Read into an array first, because the order in which function arguments are evaluated is not
    // fixed.
    for (int k = 0; k < 6; k++) f[k] = gen_read_u16(&r);
    f[6] = gen_read_u8(&r);
    log.add("face %i: v1 %i v2 %i v3 %i t1 %i t2 %i t3 %i texture %i\n", i, f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
  }
  for (int32_t i = 0; i < bones; i++) log.add("bone %i: parent %i\n", i, gen_read_u8(&r));
  for (int32_t i = 0; i < vertex_bones; i++) {
    float p[4];
    for (float& v : p) v = gen_read_f32(&r);
    const int32_t bone = gen_read_u8(&r);
    log.add("vertex_bone %i: x %f y %f z %f weight %f bone %i\n", i, double(p[0]), double(p[1]), double(p[2]),
            double(p[3]), bone);
  }
  log.flush();
  gen_reader_close(&r);
}
