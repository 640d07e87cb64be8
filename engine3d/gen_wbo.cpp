// WBO meshes: the loader, its texture and bump-map loads, freeing a model,
// the face-grouping tool and a model's starting subspace.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine3d/gen_bit.h"
#include "engine3d/gen_info.h"
#include "engine3d/gen_m3d.h"
#include "engine3d/gen_m3d_local.h"
#include "engine3d/gen_math.h"
#include "engine3d/gen_mem.h"
#include "engine3d/gen_spa.h"
#include "engine3d/gen_tex.h"

namespace {

// Loads binary mesh files into an m3d_model and derives other data from the result. gen_wbo_load
// reads in file order, first the header, then the meshes, then the materials with their textures,
// and turns the meshes to the engine's axes at the end. The helpers share one gen_reader, whose
// position and error flag carry from call to call, and one log. A load that fails returns 0 and
// leaves its blocks in the model, so the caller must still pass it to gen_m3d_aux_free_model. The
// remaining functions work on a loaded model's first mesh: one numbers groups of adjoining faces,
// the other builds a subspace.
const char kFile[] = "gen_m3d.c";
const char kDashes[] = "------------------------------------------------------------";
static_assert(sizeof kDashes == 61, "60 dashes");

// Takes a count of elements, not bytes, and passes on the caller's line for the memory records.
// Callers rely on zeroed blocks: the face grouping reads its flags without clearing them, and
// freeing a half-read model needs null pointers in the meshes not reached.
template <typename T>
T* alloc(int64_t count, int32_t line, const char* name) {
  return gen_mem_array<T>(kFile, line, count, name);
}

// Null is skipped so that a model whose load stopped halfway can be freed with the same code as a
// complete one.
void release(void* block) {
  if (block) gen_mem_free(kFile, __LINE__, block);
}

// The colon counts too, so a stored name with a drive but no slash, such as C:WOOD.PNG, is still
// cut down to WOOD.PNG.
bool is_separator(char c) { return c == '\\' || c == '/' || c == ':'; }

// Reads count records of `size` bytes into a new array; false after the report.
template <typename T>
bool read_array(gen_reader* r, T** out, int32_t count, int32_t floats, const char* name, const char* path) {
  // The remaining file size is checked before the allocation, so a damaged count cannot reserve a
  // large block. For 1000 vertices of 3 floats, 12000 bytes must be left.
  if (!gen_read_fits(r, count, int64_t(floats) * 4)) {
    gen_fatal_error("gen_wbo_load: the file %s is too short for its counts", path);
    return false;
  }
  // An empty array is a success and leaves the pointer null; users must go by the count.
  if (count == 0) return true;
  *out = alloc<T>(int64_t(count) * floats, __LINE__, name);
  if (!*out) return false;
  for (int64_t i = 0; i < int64_t(count) * floats; i++) (*out)[i] = gen_read_f32(r);
  return true;
}

// Reads one mesh: counts and bounds first, then the arrays those counts describe. On false the
// arrays already read stay in the mesh for gen_m3d_aux_free_model.
bool read_mesh(gen_reader* r, m3d_model* model, int32_t i, const char* path, gen_m3d_log& log) {
  wbo_mesh& m = model->meshes[i];
  m.vertex_count = gen_read_u16(r);
  m.texture_vertex_count = gen_read_u16(r);
  m.colour_vertex_count = gen_read_u16(r);
  m.face_count = gen_read_u16(r);
  m.collision_count = gen_read_u16(r);
  m.occluder_count = gen_read_u16(r);
  for (float& v : m.box) v = gen_read_f32(r);
  for (float& v : m.sphere) v = gen_read_f32(r);
  gen_read_bytes(r, m.reserved, 4);
  // One check covers the whole header, as the error flag stays set after a short read. It must
  // come before the counts are used to size anything.
  if (r->error) {
    gen_fatal_error("gen_wbo_load: the file %s is too short for its counts", path);
    return false;
  }
  log.add("frame %i\n", i);
  log.add("num_vertices %i\n", m.vertex_count);
  log.add("num_texture_vertices %i\n", m.texture_vertex_count);
  log.add("num_faces %i\n", m.face_count);
  log.add("num_collision %i\n", m.collision_count);
  log.add("bounding box: (%f %f %f) (%f %f %f)\n", double(m.box[0]), double(m.box[1]), double(m.box[2]),
          double(m.box[3]), double(m.box[4]), double(m.box[5]));
  log.add("bounding sphere: (%f %f %f) radious %f\n", double(m.sphere[0]), double(m.sphere[1]), double(m.sphere[2]),
          double(m.sphere[3]));
  if (!read_array(r, &m.vertices, m.vertex_count, 3, "wbo_vertices", path) ||
      !read_array(r, &m.texture_vertices, m.texture_vertex_count, 2, "wbo_texture_vertices", path))
    return false;
  // Nothing here reads colour vertices or occluders, so a mesh that has them is refused instead of
  // reading its faces from the wrong position.
  if (m.colour_vertex_count != 0) {
    gen_fatal_error("gen_wbo_load: colour vertices not supported yet");
    return false;
  }
  if (m.occluder_count != 0) {
    gen_fatal_error("gen_wbo_load: occluders not supported yet");
    return false;
  }
  // A face takes 13 bytes in the file: three 16-bit vertex indexes, three 16-bit texture indexes
  // and one material byte. This check covers the whole loop below, which therefore does not look
  // at the error flag.
  if (!gen_read_fits(r, m.face_count, 13)) {
    gen_fatal_error("gen_wbo_load: the file %s is too short for its counts", path);
    return false;
  }
  if (m.face_count) {
    m.faces = alloc<wbo_face>(m.face_count, __LINE__, "wbo_faces");
    if (!m.faces) return false;
  }
  // Faces that name what is not there refuse the model.
  for (int32_t f = 0; f < m.face_count; f++) {
    wbo_face& face = m.faces[f];
    for (int k = 0; k < 3; k++) face.vertex[k] = gen_read_u16(r);  // packed: no references
    for (int k = 0; k < 3; k++) face.texture[k] = gen_read_u16(r);
    face.material = gen_read_u8(r);
    // Later code such as convert_mesh and the face grouping indexes the arrays without checks and
    // depends on this one. With 8 vertices the valid indexes are 0 to 7; a mesh with faces but no
    // texture vertices is refused as well.
    for (int k = 0; k < 3; k++) {
      if (face.vertex[k] >= m.vertex_count) {
        gen_fatal_error("gen_wbo_load: vertex out of range in frame %i face %i", i, f);
        return false;
      }
      if (face.texture[k] >= m.texture_vertex_count) {
        gen_fatal_error("gen_wbo_load: texture_vertex out of range in frame %i face %i", i, f);
        return false;
      }
    }
    // The upper bound is inclusive: with 2 materials the values 0, 1 and 2 pass, the same range
    // that gen_m3d_aux_group_faces hands out.
    if (face.material > model->material_count) {
      gen_fatal_error("gen_wbo_load: material_index out of range in frame %i face %i", i, f);
      return false;
    }
  }
  if (m.collision_count) {
    if (!read_array(r, &m.collisions, m.collision_count, 4, "wbo_collision", path)) return false;
    log.add("\nCollision Spheres:\n");
    for (int32_t c = 0; c < m.collision_count; c++) {
      const float* s = &m.collisions[4 * c];
      log.add("collision %i: (%f %f %f) radius %f\n", c, double(s[0]), double(s[1]), double(s[2]), double(s[3]));
    }
  }
  return true;
}

// Reads one material and loads its maps as their names come up. It returns nothing, so the caller
// has to look at the reader's error flag afterwards. Each amount comes just before the name of its
// map, and the names must be read even when unused to keep the position right.
void read_material(gen_reader* r, wbo_material& mat, int32_t index, const char* directory, const char* path,
                   uint8_t zone, gen_m3d_log& log) {
  mat.red = gen_read_u8(r);
  mat.green = gen_read_u8(r);
  mat.blue = gen_read_u8(r);
  mat.opacity = gen_read_u8(r);
  mat.properties = gen_read_u8(r);
  mat.wire_size = gen_read_f32(r);
  log.add("\nMaterial %i:\n", index);
  log.add("red %i green %i blue %i\n", mat.red, mat.green, mat.blue);
  log.add("opacity %i properties %i wire_size %f\n", mat.opacity, mat.properties, double(mat.wire_size));
  // -1 means no texture and is set before any load, so a map that is absent leaves a value that
  // cannot be mistaken for texture 0.
  mat.texture = mat.environment = -1;
  mat.bump[0] = mat.bump[1] = -1;

  char diffuse[GEN_M3D_NAME_SIZE], opacity[GEN_M3D_NAME_SIZE], bump[GEN_M3D_NAME_SIZE], env[GEN_M3D_NAME_SIZE];
  mat.texture_amount = gen_read_f32(r);
  // A length of 2 or more means a usable name. 1 is how the file says there is no map, and 0 comes
  // back after an error.
  const bool has_diffuse = gen_m3d_aux_get_name_from_file(diffuse, directory, r, path) >= 2;
  if (has_diffuse) log.add("texture %s (ammount %f) ", diffuse, double(mat.texture_amount));
  mat.opacity_map_amount = gen_read_f32(r);
  const bool has_opacity = gen_m3d_aux_get_name_from_file(opacity, directory, r, path) >= 2;
  mat.has_opacity_map = 0;
  log.flush();  // the texture loads write their own lines
  // The diffuse texture waits until the opacity name has been read, because both files go into a
  // single texture load.
  if (has_opacity) {
    log.add("opacity map %s (ammount %f) ", opacity, double(mat.opacity_map_amount));
    log.flush();
    if (!has_diffuse) {
      // No texture to carry the opacity map.
      gen_fatal_error("gen_wbo_load: there should be a diffuse map (texture) when there's an opacity map in filename %s",
                      path);
    } else {
      mat.texture = gen_m3d_aux_load_texture(diffuse, opacity, zone);
      mat.has_opacity_map = 1;
    }
  } else if (has_diffuse) {
    mat.texture = gen_m3d_aux_load_texture(diffuse, nullptr, zone);
  }
  mat.bump_amount = gen_read_f32(r);
  if (gen_m3d_aux_get_name_from_file(bump, directory, r, path) >= 2) {
    log.add("bump map %s (ammount %f) ", bump, double(mat.bump_amount));
    log.flush();
    // One picture gives two textures, the halved colours and their complement, kept under separate
    // names.
    mat.bump[0] = gen_m3d_aux_load_bump_map(bump, 0, zone);
    mat.bump[1] = gen_m3d_aux_load_bump_map(bump, 1, zone);
  }
  mat.environment_amount = gen_read_f32(r);
  if (gen_m3d_aux_get_name_from_file(env, directory, r, path) >= 2) {
    log.add("env map %s (ammount %f) ", env, double(mat.environment_amount));
    log.flush();
    mat.environment = gen_m3d_aux_load_texture(env, nullptr, zone);
  }
}

// The file's axes to the engine's: (x, y, z) becomes (x, z, -y); faces
// reverse their winding.
void convert_point(float* p) {
  // y is saved because the next line overwrites it: (1, 2, 3) becomes (1, 3, -2). The mapping is a
  // rotation and does not itself change the winding, which convert_mesh reverses separately.
  const float y = p[1];
  p[1] = p[2];
  p[2] = -y;
}

// Must run exactly once per mesh, since a second pass would turn the points again instead of
// restoring them.
void convert_mesh(wbo_mesh& m) {
  for (int32_t i = 0; i < m.vertex_count; i++) convert_point(&m.vertices[3 * i]);
  for (int32_t f = 0; f < m.face_count; f++) {
    wbo_face& face = m.faces[f];
    // Corners 0 and 2 change places in both index lists. Swapping only the vertices would attach
    // the texture coordinates to the wrong corners.
    const uint16_t v = face.vertex[0], t = face.texture[0];
    face.vertex[0] = face.vertex[2];
    face.vertex[2] = v;
    face.texture[0] = face.texture[2];
    face.texture[2] = t;
  }
  // Only the first three floats are turned; the fourth, the radius, is the same in both systems.
  convert_point(m.sphere);
  for (int32_t c = 0; c < m.collision_count; c++) convert_point(&m.collisions[4 * c]);
  // Negating an axis swaps its ends: a y range of 1 to 4 becomes a z range of -4 to -1, so the new
  // minimum comes from the old maximum. The old values are copied first because the box is
  // rewritten in place.
  const float min_y = m.box[1], min_z = m.box[2], max_y = m.box[4], max_z = m.box[5];
  m.box[1] = min_z;
  m.box[4] = max_z;
  m.box[2] = -max_y;
  m.box[5] = -min_y;
}

}  // namespace

// Collects formatted text and passes it on when the buffer is full. A single call keeps at most
// 599 characters; longer text is cut.
void gen_m3d_log::add(const char* format, ...) {
  char line[600];
  va_list ap;
  va_start(ap, format);
  const int n = vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  if (n < 0) return;
  // The length is measured because vsnprintf returns what the uncut text would have needed, which
  // can exceed the line buffer.
  const size_t length = strlen(line);
  // The >= leaves room for the terminating zero that is copied along. text_ must be larger than
  // the longest line, or even an emptied buffer could not take it.
  if (used_ + length >= sizeof text_) flush();
  memcpy(text_ + used_, line, length + 1);
  used_ += length;
}

void gen_m3d_log::flush() {
  if (used_ == 0) return;
  // The text goes through %s because it contains file names, and a percent sign in one would
  // otherwise be taken as a format.
  gen_history("%s", text_);
  used_ = 0;
  text_[0] = 0;
}

// Returns 1 on success and 0 after a failure. The model is overwritten at the start without being
// freed, so it must not own any blocks on entry.
int gen_wbo_load(m3d_model* model, const char* path, uint8_t zone) {
  *model = m3d_model{};
  if (!path) path = "";
  gen_reader r;
  if (!gen_reader_open(&r, path)) {
    gen_fatal_error("gen_wbo_load: cant load %s", path);
    return 0;
  }
  // Closes the reader on each return from here on. It is declared after the open has succeeded, so
  // the early return above does not close anything.
  struct Closer {
    gen_reader* r;
    ~Closer() { gen_reader_close(r); }
  } closer{&r};
  gen_m3d_log log;
  model->version = gen_read_u16(&r);
  model->mesh_count = gen_read_u8(&r);
  model->material_count = gen_read_u8(&r);
  if (r.error) {
    gen_fatal_error("gen_wbo_load: the file %s is too short for its counts", path);
    return 0;
  }
  if (model->version != WBO_VERSION) {
    gen_fatal_error("gen_wbo_load: wrong file version (0x%x) in file %s", unsigned(model->version), path);
    return 0;
  }
  log.add("%s\n", kDashes);
  log.add("reading %s\n", path);
  log.add("version 0x%x frames %i materials %i\n", unsigned(model->version), model->mesh_count, model->material_count);
  log.add("%s\n", kDashes);
  if (model->mesh_count == 0) {
    gen_fatal_error("gen_wbo_load: there should be at least 1 mesh in %s", path);
    return 0;
  }
  model->meshes = alloc<wbo_mesh>(model->mesh_count, __LINE__, "wbo_meshes");
  if (!model->meshes) return 0;
  if (model->material_count) {
    model->materials = alloc<wbo_material>(model->material_count, __LINE__, "wbo_materials");
    if (!model->materials) return 0;
  }
  for (int32_t i = 0; i < model->mesh_count; i++)
    if (!read_mesh(&r, model, i, path, log)) return 0;

  // Checked before the copy below: the folder part is at most as long as the path, so it fits the
  // zeroed buffer with its terminator.
  if (strlen(path) >= GEN_M3D_NAME_SIZE) {
    gen_fatal_error("gen_wbo_load: name too long for texture_filename in file %s -> %s", path, path);
    return 0;
  }
  char directory[GEN_M3D_NAME_SIZE] = {};
  size_t cut = 0;
  // cut ends just past the last slash: DATA\TREE.WBO gives 5 and the folder DATA\. A path without
  // a slash gives an empty folder.
  for (size_t i = 0; path[i]; i++)
    if (path[i] == '\\' || path[i] == '/') cut = i + 1;
  memcpy(directory, path, cut);
  // Texture names are compared with exact case, so the folder and the file part are both
  // upper-cased; otherwise one picture could be loaded twice under two spellings.
  gen_string_upper(directory);

  for (int32_t m = 0; m < model->material_count; m++) {
    read_material(&r, model->materials[m], m, directory, path, zone, log);
    if (r.error) {
      gen_fatal_error("gen_wbo_load: the file %s ends too soon", path);
      return 0;
    }
  }
  for (int32_t i = 0; i < model->mesh_count; i++) convert_mesh(model->meshes[i]);
  log.add("\n");
  log.add("file_size %i\n", r.pos);
  return 1;
}

// Reads a length byte and a name, and builds folder plus upper-case file name with a PNG
// extension. The result is the stored length, not that of the built name; it is 0 after an error,
// and below 2 the name is empty.
int32_t gen_m3d_aux_get_name_from_file(char* name, const char* directory, gen_reader* file, const char* path) {
  name[0] = 0;
  const int32_t length = gen_read_u8(file);
  if (file->error) return 0;
  if (length == 0) {
    gen_fatal_error("gen_m3d_aux_get_name_from_file: lenght cant be 0 in %s", path);
    return 0;
  }
  if (strlen(directory) + size_t(length) >= GEN_M3D_NAME_SIZE) {
    gen_fatal_error("gen_m3d_aux_get_name_from_file: filename for a texture map is too long in %s", path);
    gen_read_skip(file, length);  // the next field stays in place
    return 0;
  }
  // The length came from one byte, so 255 characters and the terminator always fit.
  char stored[256];
  gen_read_bytes(file, stored, length);
  stored[length] = 0;
  if (length < 2) return length;
  // Only the stored name's file part counts: a name never leaves the model's folder.
  const char* part = stored;
  for (const char* p = stored; *p; p++)
    if (is_separator(*p)) part = p + 1;
  char upper[256];
  snprintf(upper, sizeof upper, "%s", part);
  gen_string_upper(upper);
  char* dot = strrchr(upper, '.');
  // Exactly three characters are overwritten in place, so at least three must follow the last dot:
  // BRICK.TGA becomes BRICK.PNG.
  if (!dot || strlen(dot + 1) < 3) {
    gen_fatal_error("gen_m3d_aux_get_name_from_file: the texture map %s has no extension in %s", upper, path);
    return 0;
  }
  memcpy(dot + 1, "PNG", 3);
  // The length check above keeps the joined name inside the buffer.
  if (snprintf(name, GEN_M3D_NAME_SIZE, "%s%s", directory, upper) >= GEN_M3D_NAME_SIZE) return 0;
  return length;
}

// The path doubles as the texture's name, so materials and models that use the same picture share
// one entry. The lookup goes by path alone; when it succeeds, opacity and zone play no part.
int32_t gen_m3d_aux_load_texture(const char* path, const char* opacity, uint8_t zone) {
  const int32_t found = gen_tex_seek(path);
  if (found >= 0) {
    gen_history("texture already found in memory\n");
    return found;
  }
  gen_history("texture not in memory... loading from disk\n");
  return gen_tex_load(path, path, opacity, zone);
}

int32_t gen_m3d_aux_load_bump_map(const char* path, int32_t type, uint8_t zone) {
  if (type != 0 && type != 1) {
    gen_fatal_error("gen_m3d_aux_load_bump_map: wrong type -> %i", type);
    return -1;
  }
  char name[GEN_M3D_NAME_SIZE];
  snprintf(name, sizeof name, "%s", path);
  const size_t n = strlen(name);
  if (n) name[n - 1] = char('0' + type);  // WOOD.PNG gives WOOD.PN0 and WOOD.PN1
  const int32_t found = gen_tex_seek(name);
  if (found >= 0) {
    gen_history("bump map %i already found in memory\n", type);
    return found;
  }
  gen_history("bump map %i not in memory... loading from disk\n", type);
  char file[GEN_M3D_NAME_SIZE];
  snprintf(file, sizeof file, "%s", path);  // the reader upper-cases its path
  gen_bitmap b{};
  // A size that is not a power of two is reported but still used. A wrong depth or missing pixels
  // end the load, since the loop below works on 4 bytes a pixel.
  gen_bit_load_file(&b, file, -1);
  if (!gen_is_power_of_two(b.width) || !gen_is_power_of_two(b.height))
    gen_fatal_error("gen_m3d_aux_load_bump_map: texture bitmap %s has a non power of 2 width (%i) or height (%i)", file,
                    b.width, b.height);
  if (b.depth != 32 || !b.data) {
    gen_fatal_error("gen_m3d_aux_load_bump_map: wrong bits depth -> %i", b.depth);
    gen_bit_free(&b);
    return -1;
  }
  const int64_t pixels = int64_t(b.width) * b.height;
  for (int64_t i = 0; i < pixels; i++)
    for (int c = 0; c < 3; c++) {
      uint8_t& v = b.data[4 * i + c];
      // A value of 200 becomes 100 in type 0 and 27 in type 1, so the two textures add up to 127
      // in each colour. Both stay within 0 to 127, and the fourth byte of the pixel is left alone.
      v = type == 0 ? uint8_t(v / 2) : uint8_t(127 - v / 2);
    }
  const int32_t texture = gen_tex_create_from_bitmap(name, &b, zone);
  gen_bit_free(&b);
  return texture;
}

// Accepts null and partly loaded models, and resets the record so that a second call does nothing.
// Materials hold texture numbers, not ownership: the textures stay in the table until their zone
// is freed.
void gen_m3d_aux_free_model(m3d_model* model) {
  if (!model) return;
  if (model->meshes)
    for (int32_t i = 0; i < model->mesh_count; i++) {
      wbo_mesh& m = model->meshes[i];
      release(m.vertices);
      release(m.texture_vertices);
      release(m.faces);
      release(m.collisions);
    }
  release(model->meshes);
  release(model->materials);
  *model = m3d_model{};
}

// Replaces the material of each face in the first mesh with a group number, so the original
// material indexes are lost. A group spreads from face to face across shared edges, as long as the
// next face passes in_front.
void gen_m3d_aux_group_faces(m3d_model* model) {
  if (!model || !model->meshes || model->mesh_count == 0) return;
  wbo_mesh& m = model->meshes[0];
  if (m.face_count == 0 || !m.faces) return;
  uint8_t* processed = alloc<uint8_t>(m.face_count, __LINE__, "processed_faces");
  if (!processed) return;
  // Counts equal vertex indexes, not equal positions. Two triangles with a common edge give 2,
  // while the same triangle stored twice gives 3 and is not joined.
  auto shared = [&](const wbo_face& a, const wbo_face& b) {
    int n = 0;
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 3; j++) n += a.vertex[i] == b.vertex[j];
    return n;
  };
  // Tests the centre of f against the plane of the other face. Distances below 0.01 pass, negative
  // ones included, so flat neighbours join despite rounding. The test is not symmetric, so the
  // groups can depend on the order of the faces.
  auto in_front = [&](const wbo_face& plane_face, const wbo_face& f) {
    float plane[4], centre[3] = {};
    gen_plane_from_points(&m.vertices[3 * plane_face.vertex[0]], &m.vertices[3 * plane_face.vertex[1]],
                          &m.vertices[3 * plane_face.vertex[2]], plane);
    for (int k = 0; k < 3; k++)
      for (int c = 0; c < 3; c++) centre[c] += m.vertices[3 * f.vertex[k] + c] / 3.0f;
    return gen_plane_distance(centre, plane) < 0.01f;
  };
  // Depth first from each new face, with a stack of (face, next face to try).
  struct Step {
    int32_t face, next;
  };
  std::vector<Step> stack;
  int32_t groups = 0;
  uint8_t g = 0;
  for (int32_t k = 0; k < m.face_count; k++) {
    if (processed[k]) continue;
    processed[k] = 1;
    m.faces[k].material = g;
    stack.assign(1, Step{k, 0});
    while (!stack.empty()) {
      Step& top = stack.back();
      int32_t j = top.next;
      // The cheap tests come first, so the plane is computed just for unprocessed faces that share
      // an edge.
      while (j < m.face_count &&
             (processed[j] || shared(m.faces[top.face], m.faces[j]) != 2 || !in_front(m.faces[top.face], m.faces[j])))
        j++;
      // With no neighbour left to try, the search returns to the face before, which goes on from
      // its own saved position.
      if (j == m.face_count) {
        stack.pop_back();
        continue;
      }
      // Must be written before the push: push_back may move the stack's storage, after which top
      // is no longer valid.
      top.next = j + 1;
      processed[j] = 1;
      m.faces[j].material = g;
      stack.push_back(Step{j, 0});
    }
    groups++;
    // With 2 materials the numbers run 0, 1, 2, 0, so separate groups can share a number; groups
    // holds the true count.
    g = g < model->material_count ? uint8_t(g + 1) : 0;
  }
  gen_history("\ncommon faces:%i\n", groups);
  release(processed);
}

// ---- The starting subspace of a model ----

uint8_t gen_m3d_subspace_from_model(const m3d_model* model, gen_subspace* out, gen_space* space) {
  // Fills out with the six walls of a cube and one occluder for each face of the first mesh. out
  // is reset without being freed, so it must not own anything on entry.
  if (!out) return 0;
  *out = gen_subspace{};
  // gen_spa_new_vertex takes no space argument and works on the current one, so with any other
  // space the numbers it returns would not match the array written here.
  if (!space || space != gen_spa_current()) {
    gen_fatal_error("gen_m3d_subspace_from_model: the space is not the current one, use gen_spa_init first");
    return 0;
  }
  if (!model || !model->meshes || model->mesh_count == 0) {
    gen_fatal_error("gen_m3d_subspace_from_model: the model has no mesh");
    return 0;
  }
  const wbo_mesh& mesh = model->meshes[0];
  gen_m3d_log log;
  log.add("adding faces to subspace....\n");
  // The corners K L M N P Q R S: signs of x, y, z.
  static const int8_t kCorners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1},
                                        {-1, 1, -1},  {1, 1, -1},  {1, 1, 1},  {-1, 1, 1}};
  // Each face's plane faces into the cube.
  static const uint8_t kFaces[6][4] = {{0, 1, 2, 3}, {2, 1, 5, 6}, {1, 0, 4, 5},
                                       {0, 3, 7, 4}, {3, 2, 6, 7}, {7, 6, 5, 4}};
  int32_t corner[8];
  for (int c = 0; c < 8; c++) {
    corner[c] = gen_spa_new_vertex();
    if (corner[c] < 0) return 0;
    // Corners lie at plus or minus GEN_SPA_CUBE on each axis. The array is looked up through space
    // each time, and no pointer into it is kept across the calls that add vertices.
    for (int k = 0; k < 3; k++) space->vertices[3 * corner[c] + k] = kCorners[c][k] * GEN_SPA_CUBE;
  }
  log.add("finished adding space vertices...\n");
  gen_subspace& sub = *out;
  struct Undo {  // what was made goes back unless it is complete
    gen_subspace* sub;
    bool done = false;
    ~Undo() {
      if (!done) gen_subspace_free(sub);
    }
  } undo{out};
  sub.faces = alloc<gen_spa_face>(6, __LINE__, "as");
  if (!sub.faces) return 0;
  for (int f = 0; f < 6; f++) {
    uint16_t* v = alloc<uint16_t>(4, __LINE__, "kkx");
    if (!v) return 0;
    // kFaces holds positions in kCorners, and corner turns them into vertex numbers of the space.
    // Face 1, for example, uses corners 2, 1, 5 and 6, which all have x at plus GEN_SPA_CUBE.
    for (int k = 0; k < 4; k++) v[k] = uint16_t(corner[kFaces[f][k]]);
    sub.faces[sub.face_count++] = gen_spa_face{4, v};
  }
  log.add("finished allocating face vertices...\n");
  log.add("adding occluders to subspace....\n");
  // A mesh without faces is accepted and gives the six walls with no occluders.
  if (mesh.face_count > 0) {
    if (!mesh.faces || !mesh.vertices) return 0;
    sub.occluders = alloc<gen_spa_face>(mesh.face_count, __LINE__, "sub->occluders");
    if (!sub.occluders) return 0;
  }
  for (int32_t f = 0; f < mesh.face_count; f++) {
    const wbo_face& face = mesh.faces[f];
    uint16_t* v = alloc<uint16_t>(3, __LINE__, "aa");
    if (!v) return 0;
    // The array is handed to the subspace before its vertices are made, so a failure in the loop
    // below leaves it where Undo can free it.
    sub.occluders[sub.occluder_count++] = gen_spa_face{3, v};
    for (int k = 0; k < 3; k++) {
      if (face.vertex[k] >= mesh.vertex_count) {
        gen_fatal_error("gen_m3d_subspace_from_model: vertex out of range in face %i", f);
        return 0;
      }
      // Each corner of each face gets a vertex of its own, even where faces share one: a box of 12
      // triangles adds 36 vertices to the 8 of the cube.
      const int32_t n = gen_spa_new_vertex();
      if (n < 0) return 0;
      memcpy(&space->vertices[3 * n], &mesh.vertices[3 * face.vertex[k]], 3 * sizeof(float));
      v[k] = uint16_t(n);
    }
    log.add("adding faces %i (total %i)\n", f, mesh.face_count);
  }
  // Set as the last step, since any return before it makes Undo free the subspace.
  undo.done = true;
  return 1;
}
