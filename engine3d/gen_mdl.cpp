// The MDL table: loading, preparing (animations, shared vertices, skin
// textures), replacing skins, freeing by zone.
#include "engine3d/gen_mdl.h"

#include <cstring>
#include <unordered_map>

#include "engine3d/gen_info.h"
#include "engine3d/gen_mdl_local.h"
#include "engine3d/gen_mem.h"
#include "engine3d/gen_read.h"
#include "engine3d/gen_tex.h"

namespace {

// Turns an MDL file into a ready-to-draw model in a fixed table whose slot index is the model's
// handle. A load claims a free slot, reads the sections in file order through one reader, then
// derives animations and shared vertices, and makes GL textures last, once nothing can fail any
// more. Failure along the way goes through release_slot, which copes with half-built models. The
// table must be set up first, and the palette and transparent colour must be set before a load,
// because both are baked into the textures at that moment.
const char kFile[] = "gen_mdl.c";

bool g_inited = false;
// Slots never move while the table exists, so an index stays valid until its slot is released.
gen_mdl_var* g_slots = nullptr;
// Zero until gen_mdl_init succeeds, which makes the searches and gen_mdl_free_zone harmless before
// that.
int32_t g_count = 0;
// Three bytes for each of 256 colour indexes. It is read only while textures are made, so a new
// palette does not recolour loaded models.
uint8_t g_palette[768] = {};
bool g_palette_loaded = false;
// Copied into the slot at load time; later changes affect later loads only.
int16_t g_transparent = -1;

// The loader counts on elements starting out zeroed: after a load stops midway, free_model reads
// pointers in skins and frames that were never filled in.
template <typename T>
T* alloc(int64_t count, int32_t line, const char* name) {
  return gen_mem_array<T>(kFile, line, count, name);
}

// Accepts null, so the cleanup code can run over records that were only partly built.
void release(void* block) {
  if (block) gen_mem_free(kFile, __LINE__, block);
}

// The caller owns the copy and gets null when memory runs out. The text itself must not be null,
// since strlen reads it at once.
char* copy_text(const char* text, const char* name) {
  const size_t n = strlen(text);
  char* c = alloc<char>(int64_t(n) + 1, __LINE__, name);
  if (c) memcpy(c, text, n + 1);
  return c;
}

// Sub-frames need just their vertices released, because single() fills in nothing else that is
// allocated. Resetting the record afterwards leaves no stale pointers behind.
void free_frame(gen_mdl_frame& f) {
  release(f.vertices);
  release(f.intervals);
  if (f.sub)
    for (int32_t j = 0; j < f.sub_count; j++) release(f.sub[j].vertices);
  release(f.sub);
  f = gen_mdl_frame{};
}

// Everything a model owns, its skins' GL textures included, and the record.
void free_model(gen_mdl_model* m) {
  if (!m) return;
  // header() sets skin_count before the array exists, so the pointer has to be tested before the
  // count is used. The frames below need the same test.
  if (m->skins)
    for (int32_t k = 0; k < m->skin_count; k++) {
      if (m->skins[k].gl_name > 0) gen_tex_free(m->skins[k].gl_name);
      release(m->skins[k].pixels);
    }
  release(m->aux);
  // The animation array lives inside the record and its count rises only after a name was copied,
  // so no pointer test is needed here.
  for (int32_t i = 0; i < m->animation_count; i++) release(m->animations[i].name);
  if (m->frames)
    for (int32_t j = 0; j < m->frame_count; j++) free_frame(m->frames[j]);
  release(m->frames);
  release(m->triangles);
  release(m->texcoords);
  release(m->skins);
  release(m);
}

// Resetting the record also clears used, which is what makes the slot available to gen_mdl_load
// again.
void release_slot(gen_mdl_var& s) {
  free_model(s.model);
  release(s.name);
  s = gen_mdl_var{};
}

// ---- Reading ----

struct Loader {
  // Borrowed: gen_mdl_load opens and closes the reader.
  gen_reader* r;
  gen_mdl_model* m;
  const char* path;
  // Set by header(), which must run first because the other sections choose their layout by it.
  bool v6;

  // A count read from the header that the file cannot hold ends the load.
  bool fits(int64_t count, int64_t size) {
    if (gen_read_fits(r, count, size)) return true;
    gen_fatal_error("gen_mdl_load: the mdl file %s is too short for its header's counts", path);
    return false;
  }

  // Coordinates stay as raw bytes in memory; the model's scale and translation are applied when
  // drawing.
  void packed(gen_mdl_packed_vertex* v) {
    v->x = gen_read_u8(r);
    v->y = gen_read_u8(r);
    v->z = gen_read_u8(r);
    v->normal = gen_read_u8(r);
  }

  // The size is checked before allocating, so a bad count never becomes a huge request. With no
  // vertices it succeeds and leaves the pointer untouched.
  bool vertices(gen_mdl_packed_vertex** out, const char* name, const char* no_memory) {
    if (!fits(m->vertex_count, 4)) return false;
    if (m->vertex_count == 0) return true;
    *out = alloc<gen_mdl_packed_vertex>(m->vertex_count, __LINE__, name);
    if (!*out) {
      gen_fatal_error("%s", no_memory);
      return false;
    }
    for (int32_t i = 0; i < m->vertex_count; i++) packed(&(*out)[i]);
    return true;
  }

  // A single frame after its type word: bounding box, name, vertices.
  bool single(gen_mdl_frame* f, const char* vertex_name, const char* no_memory) {
    packed(&f->min);
    packed(&f->max);
    if (v6) {
      gen_read_bytes(r, f->name, 16);
      // The file's 16 bytes may have no terminator, which is why the field has a 17th.
      f->name[16] = 0;
    } else {
      // The older layout has no frame names. Giving them all the same one makes build_animations
      // gather the whole model into a single animation.
      strcpy(f->name, "noname");
    }
    return vertices(&f->vertices, vertex_name, no_memory);
  }

  // The group is still read to its end so that the reader stands at the next frame.
  // build_animations later skips it.
  bool group(gen_mdl_frame* f) {
    gen_fatal_error("Grouped frames not suported yet");
    f->sub_count = gen_read_i32(r);
    packed(&f->min);
    packed(&f->max);
    // Box, name and vertices of one sub-frame. With 100 vertices that is 424 bytes, or 428
    // together with its interval, which is stored ahead of the sub-frames.
    const int64_t sub_size = 4 + 4 + 16 + 4 * int64_t(m->vertex_count);
    if (!fits(f->sub_count, 4 + sub_size)) return false;
    if (f->sub_count == 0) return true;
    f->intervals = alloc<float>(f->sub_count, __LINE__, "model->frame[k].gframe.gsframe_interval");
    if (!f->intervals) {
      gen_fatal_error("Not enough memory for frame intervals");
      return false;
    }
    for (int32_t j = 0; j < f->sub_count; j++) f->intervals[j] = gen_read_f32(r);
    f->sub = alloc<gen_mdl_frame>(f->sub_count, __LINE__, "model->frame[k].gframe.gsframe");
    if (!f->sub) {
      gen_fatal_error("Not enough memory for grouped frames");
      return false;
    }
    for (int32_t j = 0; j < f->sub_count; j++)
      if (!single(&f->sub[j], "model->frame[k].gframe.gsframe[j].tv", "Not enough memory for grouped frame vertex"))
        return false;
    return true;
  }

  // The reads follow the file's field order and cannot be rearranged. Two of the fields exist only
  // in version 6 and get zero otherwise.
  bool header() {
    gen_read_skip(r, 4);  // ident
    m->version = gen_read_i32(r);
    v6 = m->version == 6;
    for (float& v : m->scale) v = gen_read_f32(r);
    for (float& v : m->translate) v = gen_read_f32(r);
    m->radius = gen_read_f32(r);
    for (float& v : m->eye) v = gen_read_f32(r);
    m->skin_count = gen_read_i32(r);
    m->skin_width = gen_read_i32(r);
    m->skin_height = gen_read_i32(r);
    m->vertex_count = gen_read_i32(r);
    m->triangle_count = gen_read_i32(r);
    m->frame_count = gen_read_i32(r);
    m->sync_type = v6 ? gen_read_i32(r) : 0;
    m->flags = gen_read_i32(r);
    m->size = v6 ? gen_read_f32(r) : 0.0f;
    // One test covers the reads above, before any of the values is used.
    if (r->error) {
      gen_fatal_error("gen_mdl_load: the mdl file %s is too short for its header", path);
      return false;
    }
    if (!gen_is_power_of_two(m->skin_width) || !gen_is_power_of_two(m->skin_height)) {
      gen_fatal_error("A model skin bitmap has a non power of 2 width (%i) or height (%i)", m->skin_width,
                      m->skin_height);
      return false;
    }
    // The skins, texture coordinates and triangles must be in the file; each
    // frame needs at least its type word.
    const int64_t skin_size = 4 + int64_t(m->skin_width) * m->skin_height;
    // The skins are tested alone first, which bounds their product before it enters the sum.
    // Texture coordinates take 12 bytes, triangles 16 and a frame's type word 4. Two 256 x 128
    // skins, 100 vertices, 150 triangles and 10 frames need 65544 + 1200 + 2400 + 40 = 69184
    // bytes.
    if (m->skin_count < 0 || m->vertex_count < 0 || m->triangle_count < 0 || m->frame_count < 0 ||
        !gen_read_fits(r, m->skin_count, skin_size) ||
        !gen_read_fits(r, int64_t(m->skin_count) * skin_size + 12 * int64_t(m->vertex_count) +
                              16 * int64_t(m->triangle_count) + 4 * int64_t(m->frame_count), 1)) {
      gen_fatal_error("gen_mdl_load: the mdl file %s is too short for its header's counts", path);
      return false;
    }
    return true;
  }

  bool skins() {
    if (m->skin_count == 0) return true;
    m->skins = alloc<gen_mdl_skin>(m->skin_count, __LINE__, "model->skin");
    if (!m->skins) {
      gen_fatal_error("Not enough memory for model skins");
      return false;
    }
    const int32_t pixels = m->skin_width * m->skin_height;
    for (int32_t k = 0; k < m->skin_count; k++) {
      gen_mdl_skin& s = m->skins[k];
      s.group = gen_read_i32(r);
      // Unlike a frame group, a skin group ends the load.
      if (s.group != 0) {
        gen_fatal_error("Skin groups not soported yet");
        return false;
      }
      s.pixels = alloc<uint8_t>(pixels, __LINE__, "model->skin[k].bitmap");
      if (!s.pixels) {
        gen_fatal_error("Not enough memory for model skin bitmap");
        return false;
      }
      gen_read_bytes(r, s.pixels, pixels);
    }
    return true;
  }

  bool texcoords() {
    if (m->vertex_count == 0) return true;
    m->texcoords = alloc<gen_mdl_texcoord>(m->vertex_count, __LINE__, "model->vertex");
    if (!m->texcoords) {
      gen_fatal_error("Not enough memory for model vertex");
      return false;
    }
    for (int32_t i = 0; i < m->vertex_count; i++) {
      gen_mdl_texcoord& t = m->texcoords[i];
      t.on_seam = gen_read_i32(r);
      // The older layout marks a seam with 1. Converting it here lets the drawing code compare
      // with a single value.
      if (!v6 && t.on_seam == 1) t.on_seam = GEN_MDL_ON_SEAM;
      t.s = gen_read_i32(r);
      t.t = gen_read_i32(r);
    }
    return true;
  }

  bool triangles() {
    if (m->triangle_count == 0) return true;
    m->triangles = alloc<gen_mdl_triangle>(m->triangle_count, __LINE__, "model->triangle");
    if (!m->triangles) {
      gen_fatal_error("Not enough memory for model triangles");
      return false;
    }
    for (int32_t i = 0; i < m->triangle_count; i++) {
      gen_mdl_triangle& t = m->triangles[i];
      t.faces_front = gen_read_i32(r);
      for (int32_t& v : t.vertex) {
        v = gen_read_i32(r);
        // Checked once here because gen_mdl_draw indexes the vertex arrays with these numbers
        // without testing them again.
        if (v < 0 || v >= m->vertex_count) {
          gen_fatal_error("gen_mdl_load: triangle %i has a vertex out of range (%i) in %s", i, v, path);
          return false;
        }
      }
    }
    return true;
  }

  bool frames() {
    if (m->frame_count == 0) return true;
    m->frames = alloc<gen_mdl_frame>(m->frame_count, __LINE__, "model->frame");
    if (!m->frames) {
      gen_fatal_error("Not enough memory for model->frame");
      return false;
    }
    for (int32_t k = 0; k < m->frame_count; k++) {
      gen_mdl_frame& f = m->frames[k];
      f.type = gen_read_i32(r);  // the older layout's word is skipped
      if (!v6) f.type = 0;
      // A single frame has 8 bytes of box, plus 16 of name in version 6, so 24 there. Its vertices
      // are checked separately by vertices().
      if (!fits(1, 8 + (v6 && f.type == 0 ? 16 : 0))) return false;
      if (f.type == 0 ? !single(&f, "model->frame[k].sframe.tv", "Not enough memory for frame triangles") : !group(&f))
        return false;
    }
    return true;
  }
};

// Frames named with the same letters and any number form one animation:
// run1 run2 stand1 make "run" (0..1) and "stand" (2).
bool same_animation(const char* current, const char* name) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (size_t i = 0;; i++) {
    const char c = current[i], f = name[i];
    // The current name has run out: "run" matches "run" and "run12", but not "runner", whose next
    // letter fails the comparison below.
    if (c == 0 && (f == 0 || digit(f))) return true;
    if (digit(c) && digit(f)) return true;
    if (c != f) return false;
  }
}

// Each frame is compared with the latest animation only, so order matters: run1 stand1 run2 gives
// three animations, two of them called "run".
bool build_animations(gen_mdl_model* m) {
  const char* current = nullptr;
  bool full = false;
  for (int32_t j = 0; j < m->frame_count; j++) {
    const gen_mdl_frame& f = m->frames[j];
    if (f.type != 0) {
      gen_fatal_error("MDL frame type not suported yet");
      // The current name is kept across a skipped group, so an animation may span the group's
      // index. gen_mdl_draw has to cope with meeting one.
      continue;
    }
    if (current && same_animation(current, f.name)) {
      m->animations[m->animation_count - 1].last = j;
      continue;
    }
    if (m->animation_count == GEN_MDL_MAX_ANIMATIONS) {
      // Later names join the last animation.
      if (!full) gen_fatal_error("Too many animations in model!");
      full = true;
      continue;
    }
    // A frame name has at most 16 characters, so the cut name and its terminator fit.
    char cut[17];
    size_t n = 0;
    while (f.name[n] && !(f.name[n] >= '0' && f.name[n] <= '9')) n++;
    memcpy(cut, f.name, n);
    cut[n] = 0;
    gen_mdl_animation& a = m->animations[m->animation_count];
    a.name = copy_text(cut, "model->animation[xani].name");
    if (!a.name) {
      gen_fatal_error("Not enough memory for model->animation.name");
      return false;
    }
    a.first = a.last = j;
    // Raised only after the name exists, keeping the counted entries complete for free_model.
    m->animation_count++;
    current = a.name;
  }
  // Stretches the last animation over trailing groups and names beyond the limit. With 120 frames
  // of different names, animation 99 runs from frame 99 to 119.
  if (m->animation_count > 0) m->animations[m->animation_count - 1].last = m->frame_count - 1;
  return true;
}

// Vertices split along a texture seam share the canonical index of the first
// vertex at their place in frame 0, so both sides light alike.
bool build_shared_vertices(gen_mdl_model* m) {
  if (m->vertex_count == 0) return true;
  m->aux = alloc<gen_mdl_aux_vertex>(m->vertex_count, __LINE__, "model->aux_vertex");
  if (!m->aux) {
    gen_fatal_error("Not enough memory for aux_vertex");
    return false;
  }
  // Null when there is no frame or the first one is a group; each vertex then stays its own
  // canonical one.
  const gen_mdl_packed_vertex* frame0 = m->frame_count > 0 ? m->frames[0].vertices : nullptr;
  std::unordered_map<uint32_t, int32_t> first;
  for (int32_t i = 0; i < m->vertex_count; i++) {
    m->aux[i].canonical = i;
    if (!frame0) continue;
    // Position only, the normal is ignored. The three bytes go side by side into 24 bits, so (1,
    // 2, 3) gives 1 + 512 + 196608 = 197121 and different places cannot collide.
    const uint32_t key = uint32_t(frame0[i].x) | uint32_t(frame0[i].y) << 8 | uint32_t(frame0[i].z) << 16;
    // emplace keeps an existing entry and returns it, so the lowest index wins: vertices 4 and 9
    // at one place both get 4. A canonical vertex therefore always points to itself, which the
    // sums in gen_mdl_draw rely on.
    m->aux[i].canonical = first.emplace(key, i).first->second;
  }
  return true;
}

void make_skin_textures(gen_mdl_model* m, int16_t transparent) {
  for (int32_t k = 0; k < m->skin_count; k++) {
    gen_mdl_skin& s = m->skins[k];
    gen_bitmap b{};
    gen_bit_create(&b, m->skin_width, m->skin_height, 8);
    // A skin without a bitmap is passed over and the load still succeeds.
    if (!b.data) continue;
    memcpy(b.data, s.pixels, size_t(m->skin_width) * size_t(m->skin_height));
    gen_bit_8_to_32(&b, g_palette, transparent);
    s.gl_name = gen_tex_create();
    if (s.gl_name) gen_tex_upload(s.gl_name, &b);
    // Only the temporary bitmap goes; the skin keeps its 8-bit pixels.
    gen_bit_free(&b);
  }
}

gen_mdl_var* find(const char* name) {
  const int32_t n = gen_mdl_seek(name);
  return n >= 0 ? &g_slots[n] : nullptr;
}

}  // namespace

// Checks the range only. An empty slot is returned too, so callers must test used and model
// themselves.
gen_mdl_var* gen_mdl_slot(int32_t slot) { return slot >= 0 && slot < g_count ? &g_slots[slot] : nullptr; }
const gen_mdl_var* gen_mdl_get(int32_t slot) { return gen_mdl_slot(slot); }
int32_t gen_mdl_count() { return g_count; }

void gen_mdl_init(int32_t count) {
  if (g_inited) {
    gen_fatal_error("mdl system have been already inited");
    return;
  }
  if (count < 0) {
    gen_fatal_error("gen_mdl_init: wrong number of models -> %i", count);
    return;
  }
  // A count of zero is accepted and gives an inited system with no slots. If the allocation fails
  // the system stays uninited and init can be called again.
  g_slots = count ? alloc<gen_mdl_var>(count, __LINE__, "gen_mdl_var") : nullptr;
  if (count && !g_slots) return;
  g_count = count;
  g_inited = true;
}

void gen_mdl_end() {
  if (!g_inited) return;
  // Models must go before the table, since the slots hold the only pointers to them.
  gen_mdl_free_zone(-1);
  release(g_slots);
  g_slots = nullptr;
  g_count = 0;
  g_inited = false;
  // Also drops the triangle buffer that drawing keeps between calls. The palette and the
  // transparent colour survive.
  gen_mdl_draw_end();
}

int gen_mdl_check_inited(const char* caller) {
  if (g_inited) return 1;
  gen_fatal_error("%s: the mdl system is not inited", caller);
  return 0;
}

// Zones are stored in a byte, so -1 can never match a real one.
void gen_mdl_free_zone(int32_t zone) {
  for (int32_t i = 0; i < g_count; i++)
    if (g_slots[i].used && (zone == -1 || g_slots[i].zone == zone)) release_slot(g_slots[i]);
}

int32_t gen_mdl_seek(const char* name) {
  if (!name) return -1;
  for (int32_t i = 0; i < g_count; i++)
    if (g_slots[i].used && g_slots[i].name && gen_string_equal(g_slots[i].name, name)) return i;
  return -1;
}

int32_t gen_mdl_load(const char* name, const char* path, uint8_t zone) {
  if (!gen_mdl_check_inited("gen_mdl_load")) return -1;
  // Null becomes an empty string so that copy_text and the reports have something to read.
  if (!name) name = "";
  if (!path) path = "";
  if (!g_palette_loaded) gen_fatal_error("you must load a palette for the mdls");
  if (gen_mdl_seek(name) >= 0) {
    gen_fatal_error("mdl name %s is already in use", name);
    return -1;
  }
  // Takes the lowest free slot, so indexes released earlier are used again.
  int32_t n = 0;
  while (n < g_count && g_slots[n].used) n++;
  if (n == g_count) {
    gen_fatal_error("no more empty mdl slots");
    return -1;
  }
  gen_mdl_var& s = g_slots[n];
  // The slot is claimed before the file is opened; from here on each failure must call
  // release_slot.
  s.used = 1;
  s.zone = zone;
  s.transparent = g_transparent;
  s.name = copy_text(name, "mdl_name");
  s.model = alloc<gen_mdl_model>(1, __LINE__, "mdl_model");
  if (!s.name || !s.model) {
    if (!s.model) gen_fatal_error("not enough memory for mdl_model");
    release_slot(s);
    return -1;
  }
  gen_reader r;
  if (!gen_reader_open(&r, path)) {
    gen_fatal_error("cant open mdl file %s", path);
    release_slot(s);
    return -1;
  }
  Loader l{&r, s.model, path, false};
  // The sections lie in this order in the file, and the first failure stops the chain.
  bool ok = l.header() && l.skins() && l.texcoords() && l.triangles() && l.frames();
  // Reads inside the sections are not tested one by one, so a file that ended early shows up here.
  if (ok && r.error) {
    gen_fatal_error("gen_mdl_load: the mdl file %s ends too soon", path);
    ok = false;
  }
  gen_reader_close(&r);
  // Both layouts look the same in memory by now.
  s.model->version = 6;
  // Both steps need the frames: one groups their names, the other compares positions in frame 0.
  ok = ok && build_animations(s.model) && build_shared_vertices(s.model);
  if (!ok) {
    // A model that did not load whole gives its slot back.
    release_slot(s);
    return -1;
  }
  make_skin_textures(s.model, s.transparent);
  // Animations do not loop until gen_mdl_properties says so.
  s.model->properties = 0;
  return n;
}

void gen_mdl_load_palette(const char* path) {
  gen_bit_pcx_load_palette(g_palette, path ? path : "");
  g_palette_loaded = true;
}

void gen_mdl_set_transparent_color(int16_t index) { g_transparent = index; }
int16_t gen_mdl_get_transparent_color() { return g_transparent; }

void gen_mdl_replace_skin(const char* name, int32_t skin, gen_bitmap* bitmap) {
  gen_mdl_var* s = find(name);
  if (!s) {
    gen_fatal_error("gen_mdl_replace_skin: cant find MDL name %s", name ? name : "");
    return;
  }
  // A used slot has a model, because a failed load gives the slot back.
  const gen_mdl_model* m = s->model;
  if (!bitmap || bitmap->width != m->skin_width || bitmap->height != m->skin_height) {
    // Both pairs are printed height first.
    gen_fatal_error(
        "gen_mdl_replace_skin: the width and height of the bitmap should be the same of the skin -> %s (%i,%i) != "
        "(%i,%i)",
        name, m->skin_height, m->skin_width, bitmap ? bitmap->height : 0, bitmap ? bitmap->width : 0);
    return;
  }
  if (skin < 0 || skin >= m->skin_count) {
    gen_fatal_error("gen_mdl_replace_skin: skin number out of range -> %i", skin);
    return;
  }
  if (bitmap->depth != 32 || !bitmap->data) {
    gen_fatal_error("gen_mdl_replace_skin: bitmap should be 32 bits depth");
    return;
  }
  // Uploads into the existing GL name, so the change shows on each object using this model and
  // skin. The stored 8-bit pixels stay as loaded, and a skin without a texture is left alone.
  if (m->skins[skin].gl_name > 0) gen_tex_upload(m->skins[skin].gl_name, bitmap);
}

void gen_mdl_properties(const char* name, int32_t value) {
  gen_mdl_var* s = find(name);
  if (!s) {
    gen_fatal_error("gen_mdl_properties: cant find MDL name %s", name ? name : "");
    return;
  }
  // Replaces the whole value, so passing 0 also turns looping off.
  s->model->properties = value;
}
