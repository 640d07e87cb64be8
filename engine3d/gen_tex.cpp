// The texture table, the OpenGL textures behind it and their parameter records.
#include "engine3d/gen_tex.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>

#include "engine3d/gen_gl.h"
#include "engine3d/gen_info.h"
#include "engine3d/gen_mem.h"
#include "engine3d/gen_tex_local.h"
#include "platform/base/jx_base.h"
#include "platform/bit/jx_bit.h"
#include "platform/dsp/jx_dsp_modes.h"

namespace {

// Keeps a fixed-size table of named textures and, beside it, a growing table of records, indexed
// by OpenGL name, that holds the bytes a texture counts for. A load runs from the bitmap file to
// gen_tex_create_from_bitmap, which takes a slot, makes an OpenGL name, uploads and then fills the
// slot. gen_tex_init has to run before slots can be created or zones freed, and the OpenGL device
// must be up before names can be made. The closing part gives the platform's own bitmaps OpenGL
// textures through callbacks, using the same creation, upload and free calls but no slots.
bool g_inited = false;
gen_texture* g_textures = nullptr;
int32_t g_count = 0;
// One past the highest slot ever taken since init: the name search stops
// there (a sky box looks its faces up every tick).
int32_t g_end = 0;
gen_tex_parameters* g_params = nullptr;
int32_t g_param_count = 0;
int16_t g_transparent = -1;

// The zone asked for is wider than the stored byte, so -1 can mean every zone without clashing
// with zone 255.
bool in_zone(const gen_texture& e, int32_t zone) { return e.in_use && (zone == -1 || e.zone == zone); }

// The record of an OpenGL name, or null after "%s: wrong number %i, %i".
gen_tex_parameters* record(int32_t gl_name, const char* caller) {
  // The pointer returned goes into g_params, which may move when gen_tex_parameters_set grows it,
  // so don't hold it across a call that can make a new name.
  if (gl_name < 0 || gl_name >= g_param_count) {
    gen_fatal_error("%s: wrong number %i, %i", caller, gl_name, g_param_count);
    return nullptr;
  }
  return &g_params[gl_name];
}

// A copy of a caller's path: the bitmap readers upper-case theirs in place.
struct Path {
  char text[1024];
  explicit Path(const char* from) { snprintf(text, sizeof text, "%s", from ? from : ""); }
};

}  // namespace

// Hands out the live table, not a copy: the animation and scroll steps write straight into the
// slots. The pointer is dead after gen_tex_end.
gen_texture* gen_tex_entries(int32_t* count) {
  if (count) *count = g_count;
  return g_textures;
}

// Freeing an entry doesn't lower g_end, so slots below it can be empty and callers still have to
// test in_use.
int32_t gen_tex_entries_end() { return g_end < g_count ? g_end : g_count; }

// Clears the slot only. Its OpenGL texture, if it owns one, has to be freed before this, because
// the name is lost here.
void gen_tex_release_entry(int32_t texture) {
  if (texture < 0 || texture >= g_count) return;
  if (g_textures[texture].name) GEN_FREE(g_textures[texture].name);
  g_textures[texture] = gen_texture{};
  gen_skybox_texture_names_changed();
}

// ---- Table ----

void gen_tex_init(int32_t texture_count, int32_t animation_count) {
  if (g_inited) {
    gen_fatal_error("textures have been already inited");
    return;
  }
  g_count = 0;
  g_end = 0;
  // g_count goes in by address and comes back as the size obtained; the later slot checks use it
  // as their bound.
  g_textures = static_cast<gen_texture*>(gen_mem_structure_realloc(
      __FILE__, __LINE__, nullptr, &g_count, texture_count, int32_t(sizeof(gen_texture)), "gen_textures"));
  gen_tex_anim_init(animation_count);
  gen_skybox_set_texture_seek(gen_tex_seek);
  g_inited = true;
}

void gen_tex_end() {
  if (!g_inited) return;
  // This has to come first: it needs g_inited still set, the slots to walk, the animations to tell
  // borrowed textures from owned ones, and the records that gen_tex_free reads.
  gen_tex_free_zone(-1);
  if (g_textures) GEN_FREE(g_textures);
  g_textures = nullptr;
  g_count = 0;
  g_end = 0;
  gen_tex_anim_end();
  gen_tex_parameters_free();
  gen_skybox_set_texture_seek(nullptr);
  g_inited = false;
}

int gen_tex_check_inited(const char* caller) {
  if (g_inited) return 1;
  gen_fatal_error("%s: the textures system is not inited", caller);
  return 0;
}

int32_t gen_tex_get_num_textures() { return g_count; }
void gen_tex_set_palette_transparent_color(int16_t index) { g_transparent = index; }
int16_t gen_tex_get_palette_transparent_color() { return g_transparent; }

// ---- OpenGL textures and their records ----

int32_t gen_tex_create() {
  if (!gen_gl_is_inited()) {
    gen_fatal_error("gen_tex_create: open gl is not inited");
    return 0;
  }
  const int32_t name = gen_gl_gen_texture();
  // The record is reset because OpenGL can give out a deleted name again, and an old filter or key
  // left in it would make gen_tex_set_filter skip a change the new texture needs. The call also
  // grows the record table to cover the name.
  if (name && !jx_profile_is_vk()) {
    const gen_tex_parameters zero{};
    gen_tex_parameters_set(name, &zero);
  }
  return name;
}

void gen_tex_upload(int32_t gl_name, gen_bitmap* bitmap) {
  if (!gen_gl_is_inited()) return;
  if (jx_profile_is_vk()) {
    gen_gl_upload_bitmap(gl_name, bitmap);  // the device counts it
    return;
  }
  gen_tex_parameters* r = record(gl_name, "gen_tex_upload");
  if (!r) return;
  // The old size comes off before the new one goes on, so a repeated upload is counted once:
  // replacing 4096 bytes with 1024 changes the total by -4096 and then +1024.
  gen_gl_add_texture_memory(-r->bytes);
  r->bytes = 0;
  r->bytes = gen_gl_upload_bitmap(gl_name, bitmap);
  gen_gl_add_texture_memory(r->bytes);
}

void gen_tex_free(int32_t gl_name) {
  if (!gen_gl_is_inited()) {
    gen_fatal_error("gen_tex_free: open gl is not inited");
    return;
  }
  if (jx_profile_is_vk()) {
    gen_gl_delete_texture(gl_name);
    return;
  }
  // Only names this manager made have a record: another name is not deleted.
  gen_tex_parameters* r = gl_name > 0 ? record(gl_name, "gen_tex_free") : nullptr;
  if (!r) {
    // record() has already reported a positive name that is out of range, so this covers just zero
    // and negative names.
    if (gl_name <= 0) gen_fatal_error("gen_tex_free: wrong number %i, %i", gl_name, g_param_count);
    return;
  }
  gen_gl_delete_texture(gl_name);
  // Zeroing bytes below, once they are off the total, keeps a second free of the same name from
  // subtracting them again.
  gen_gl_add_texture_memory(-r->bytes);
  r->filter = 0;
  r->bytes = 0;
}

void gen_tex_parameters_set(int32_t gl_name, const gen_tex_parameters* rec) {
  // The table grows by 10 records at a time, and a name beyond that one step is refused as
  // implausible. With 20 records, name 25 grows the table to 30 and is stored, while name 30 is
  // reported.
  if (gl_name < 0 || gl_name >= g_param_count + 10) {
    gen_fatal_error("gen_tex_parameters_set: too big memory increment %i, %i", gl_name, g_param_count);
    return;
  }
  if (gl_name >= g_param_count) {
    g_params = static_cast<gen_tex_parameters*>(gen_mem_structure_realloc(
        __FILE__, __LINE__, g_params, &g_param_count, g_param_count + 10, int32_t(sizeof(gen_tex_parameters)),
        "gen_tex_parameters"));
    if (gl_name >= g_param_count) return;  // could not grow (reported)
  }
  // A null rec just makes room for the name and leaves the record's contents alone.
  if (rec) g_params[gl_name] = *rec;
}

int gen_tex_parameters_get(int32_t gl_name, gen_tex_parameters* out) {
  const gen_tex_parameters* r = record(gl_name, "gen_tex_parameters_get");
  if (!r) return 0;
  if (out) *out = *r;
  return 1;
}

void gen_tex_parameters_free() {
  // gen_tex_free finds no record after this and then deletes nothing, so the textures have to be
  // freed first.
  if (g_params) GEN_FREE(g_params);
  g_params = nullptr;
  g_param_count = 0;
}

int32_t gen_tex_parameters_count() { return g_param_count; }

// ---- Entries ----

int32_t gen_tex_seek(const char* name) {
  if (!name) return -1;
  // The first letter sorts out most entries before a whole comparison.
  const int32_t end = gen_tex_entries_end();
  for (int32_t i = 0; i < end; i++) {
    const char* entry = g_textures[i].name;
    if (g_textures[i].in_use && entry && entry[0] == name[0] && strcmp(entry, name) == 0) return i;
  }
  return -1;
}

int32_t gen_tex_create_var(const char* name, uint8_t zone) {
  if (!gen_tex_check_inited("gen_tex_create_var")) return -1;
  // A null name counts as the empty name, which has to be unique like the others: a second unnamed
  // entry is refused while the first is in use.
  if (!name) name = "";
  if (gen_tex_seek(name) >= 0) {
    gen_fatal_error("texture name %s is already in use", name);
    return -1;
  }
  int32_t n = 0;
  while (n < g_count && g_textures[n].in_use) n++;
  if (n == g_count) {
    gen_fatal_error("no more empty texture slots");
    return -1;
  }
  const size_t length = strlen(name);
  // The copy is made before the slot is marked, so running out of memory leaves the table as it
  // was. The length test keeps length + 1 within int32_t.
  char* copy = length < INT32_MAX ? static_cast<char*>(GEN_MALLOC(int32_t(length + 1), "texture name")) : nullptr;
  if (!copy) return -1;
  memcpy(copy, name, length + 1);
  // OpenGL name, size and depth stay as a freed entry left them (zero); the caller fills them.
  gen_texture& e = g_textures[n];
  e.in_use = 1;
  // With g_end at 5, taking slot 5 moves it to 6, while refilling slot 3 leaves it at 5.
  if (n >= g_end) g_end = n + 1;
  e.zone = zone;
  e.flags = 0;
  e.name = copy;
  e.alpha = 0;
  e.offset_x = e.offset_y = 0.0f;
  e.speed_x = e.speed_y = 0.0f;
  e.scale_x = e.scale_y = 1.0f;
  e.detail = -1;
  gen_skybox_texture_names_changed();
  return n;
}

int32_t gen_tex_create_from_bitmap(const char* name, gen_bitmap* bitmap, uint8_t zone) {
  if (!bitmap) return -1;
  if (!gen_is_power_of_two(bitmap->width) || !gen_is_power_of_two(bitmap->height))
    gen_fatal_error(
        "gen_tex_create_from_bitmap: the bitmap has a non power of 2 width (%i) or height (%i), texture name -> %s",
        bitmap->width, bitmap->height, name ? name : "");
  const int32_t n = gen_tex_create_var(name, zone);
  if (n < 0) return -1;  // no entry: no OpenGL texture either
  // Without the device this gives 0 and the upload does nothing. The entry still exists, with
  // gl_name 0, which gen_tex_free_zone knows not to delete.
  const int32_t gl_name = gen_tex_create();
  gen_tex_upload(gl_name, bitmap);
  gen_texture& e = g_textures[n];
  e.gl_name = gl_name;
  e.alpha = bitmap->alpha;
  // Read after the upload, which may shrink the bitmap: one that went in 1024 wide and was cut to
  // 256 is recorded as 256.
  e.width = bitmap->width;
  e.height = bitmap->height;
  e.depth = bitmap->depth;
  return n;
}

int32_t gen_tex_load(const char* name, const char* file, const char* alpha_file, uint8_t zone) {
  gen_bitmap bitmap{};
  Path path(file);
  // The transparent palette index is used at this point, so it has to be set before the load;
  // changing it later doesn't alter textures already made.
  gen_bit_load_file(&bitmap, path.text, g_transparent);
  if (!gen_is_power_of_two(bitmap.width) || !gen_is_power_of_two(bitmap.height))
    gen_fatal_error("gen_tex_load: texture bitmap %s has a non power of 2 width (%i) or height (%i)", name ? name : "",
                    bitmap.width, bitmap.height);
  if (alpha_file) {
    Path alpha_path(alpha_file);
    const int type = gen_bit_get_file_type(alpha_path.text);
    gen_bitmap alpha{};
    if (type == GEN_BIT_PCX) {
      gen_bit_pcx_load(&alpha, alpha_path.text);
    } else if (type == GEN_BIT_PNG) {
      gen_bit_png_load(&alpha, alpha_path.text);
    } else {
      // The texture is made without its alpha map.
      gen_fatal_error("gen_tex_load: the alpha map file should be PCX or PNG -> %s", alpha_path.text);
    }
    // alpha.data stays null when no map was read, and then none of the three branches runs. A map
    // that was read must have 8 bits and the texture's exact size: a 64 x 64 map for a 128 x 64
    // texture is reported and not applied.
    if (alpha.data && alpha.depth != 8) {
      gen_fatal_error("gen_tex_load: the alpha map file should be 256 colors (8 bits) -> %s", alpha_path.text);
    } else if (alpha.data && (alpha.width != bitmap.width || alpha.height != bitmap.height)) {
      gen_fatal_error("gen_tex_load: width and height of the alpha map should be the same that the texture %s %s",
                      path.text, alpha_path.text);
    } else if (alpha.data) {
      gen_bit_modify_alpha(&bitmap, &alpha);
    }
    gen_bit_free(&alpha);
  }
  const int32_t n = gen_tex_create_from_bitmap(name, &bitmap, zone);
  gen_bit_free(&bitmap);
  return n;
}

void gen_tex_get_info(const char* file, int32_t line, int32_t texture, gen_texture* out) {
  if (texture < 0 || texture >= g_count) {
    gen_fatal_error("gen_tex_get_info (%s %i): num texture out of range -> %i", file ? file : "", line, texture);
    return;
  }
  // The copy shares the entry's name pointer, so the caller must not free it or use it once the
  // entry is released.
  if (out) *out = g_textures[texture];
}

void gen_tex_set_info(int32_t texture, const gen_texture* entry) {
  if (texture < 0 || texture >= g_count) {
    gen_fatal_error("gen_tex_set_info: num texture out of range -> %i", texture);
    return;
  }
  if (!entry) return;
  const char* name = entry->name ? entry->name : "";
  // Written as "not above 0" so that a NaN scale is reported too.
  if (!(entry->scale_x > 0.0f)) gen_fatal_error("gen_tex_set_info: wrong texture scale_x -> %f %s", double(entry->scale_x), name);
  if (!(entry->scale_y > 0.0f)) gen_fatal_error("gen_tex_set_info: wrong texture scale_y -> %f %s", double(entry->scale_y), name);
  if ((entry->flags & GEN_TEX_MIX) && (entry->scale_x != 1.0f || entry->scale_y != entry->scale_x))
    gen_fatal_error("A mix texture cant have a scale different than 1 -> %s", name);
  // The name pointer is stored as it comes and the old one isn't freed. The usual way is to take
  // the record from gen_tex_get_info, change other fields and hand it back with the same name.
  g_textures[texture] = *entry;
  if (entry->in_use && texture >= g_end) g_end = texture + 1;
  gen_skybox_texture_names_changed();
}

void gen_tex_free_zone(int32_t zone) {
  if (!gen_tex_check_inited("gen_tex_free_zone")) return;
  for (int32_t i = 0; i < g_count; i++) {
    if (!in_zone(g_textures[i], zone)) continue;
    // A mix has no OpenGL texture (its field holds the mix number), and an
    // animation shows its frames' textures, which their own entries free.
    if (!(g_textures[i].flags & GEN_TEX_MIX) && !gen_tex_shows_animation(i) && g_textures[i].gl_name > 0)
      gen_tex_free(g_textures[i].gl_name);
    gen_tex_release_entry(i);
  }
  // Animations go last, because gen_tex_shows_animation reads their table in the loop above. If
  // they went first, an animation's entry would look like an ordinary texture and its frame's
  // texture would be freed through it.
  gen_tex_anim_free_zone(zone);
}

// ---- Ties to the platform ----

namespace {

void bitmap_texture_free(int32_t texture) { gen_tex_free(texture); }

// The platform's OpenGL copies: a 32-bit bitmap becomes a texture once. The
// upload works on a copy, since it may shrink what it is given and the
// bitmap's pixels belong to the platform's allocator.
int32_t bitmap_texture_bind(PCX_BITMAP* b) {
  if (!b || !gen_gl_is_inited()) return 0;
  if (!b->texture) {
    if (b->bits_per_pixel != 32 || !b->pixels || b->line_width < 1 || b->line_count < 1) return 0;
    const int32_t name = gen_tex_create();
    if (!name) return 0;
    gen_bitmap upload{};
    gen_bit_create(&upload, b->line_width, b->line_count, 32);
    if (upload.data) {
      // One block at 4 bytes a pixel: 64 x 32 copies 8192 bytes. The size_t casts come before the
      // multiplication so that it is done in the wider type.
      memcpy(upload.data, b->pixels, size_t(b->line_width) * size_t(b->line_count) * 4);
      upload.alpha = b->has_transparency ? 1 : 0;
      gen_tex_upload(name, &upload);
      gen_bit_free(&upload);
    }
    // The stored name makes later calls go straight to the bind, so pixels changed afterwards
    // aren't uploaded again while it is set.
    b->texture = name;
  }
  gen_gl_bind_texture_direct(b->texture);
  return b->texture;
}

}  // namespace

// gen_platform_ties_remove sets the same four hooks to null, so a hook added here needs its
// counterpart there.
void gen_platform_ties_install() {
  jx_dsp_set_gl_device_start(gen_gl_init);
  jx_dsp_set_gl_device_stop(gen_gl_end);
  jx_bit_set_texture_free(bitmap_texture_free);
  jx_bit_set_texture_bind(bitmap_texture_bind);
}

void gen_platform_ties_remove() {
  jx_dsp_set_gl_device_start(nullptr);
  jx_dsp_set_gl_device_stop(nullptr);
  jx_bit_set_texture_free(nullptr);
  jx_bit_set_texture_bind(nullptr);
}
