// Texture animations, scrolling, mixes, run-time textures and the filter switch.
#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "engine3d/gen_gl.h"
#include "engine3d/gen_info.h"
#include "engine3d/gen_mem.h"
#include "engine3d/gen_tex.h"
#include "engine3d/gen_tex_local.h"
#include "platform/base/jx_base.h"

namespace {

// Moves textures over time and keeps the run-time texture cache. Animations and mixes each stand
// behind an ordinary entry of the texture table: an animation step copies the current frame's
// OpenGL name into its entry, while a mix stores its own number there and keeps its layers here.
// gen_tex_init and gen_tex_end set up and take down the animations and mixes, and
// gen_tex_free_zone frees them with their zone. Run-time textures have no entry or zone; they are
// found by key and dropped by a used mark. The filter switch at the end compares with the
// texture's record to save OpenGL calls.
gen_tex_animation* g_animations = nullptr;
int32_t g_animation_count = 0;
// One past the highest animation ever in use since init: the per-step loop
// stops there.
int32_t g_animation_end = 0;
// Starts empty and grows by one when no freed mix can be reused. A mix's index is also what its
// entry holds in gl_name, so mixes must not be moved to other indexes.
gen_tex_mix* g_mixes = nullptr;
int32_t g_mix_count = 0;
gen_tex_rt* g_rt = nullptr;
int32_t g_rt_count = 0;
// Uploads made through gen_tex_rt_modify since the last gen_tex_rt_clear_used.
int32_t g_rt_uploads = 0;

bool in_zone(uint8_t in_use, uint8_t entry_zone, int32_t zone) { return in_use && (zone == -1 || entry_zone == zone); }

// The animation's entry shows the frame's texture.
void show_frame(const gen_tex_animation& a) {
  // Copies just the OpenGL name and alpha mode, so the entry keeps its own offsets, speeds and
  // scale while the picture changes. If either number is outside the table, the entry goes on
  // showing what it had.
  int32_t count;
  gen_texture* t = gen_tex_entries(&count);
  const int32_t frame = a.frames[a.current_frame];
  if (a.texture < 0 || a.texture >= count || frame < 0 || frame >= count) return;
  t[a.texture].gl_name = t[frame].gl_name;
  t[a.texture].alpha = t[frame].alpha;
}

void free_animation(gen_tex_animation* a) {
  if (a->delays) GEN_FREE(a->delays);
  if (a->frames) GEN_FREE(a->frames);
  *a = gen_tex_animation{};
}

void free_mix(gen_tex_mix* m) {
  if (m->layers) GEN_FREE(m->layers);
  *m = gen_tex_mix{};
}

// Grows a table by one zeroed record; false when it could not.
template <typename T>
bool grow_by_one(T** table, int32_t* count, const char* name) {
  // Success is read from the count: growing 3 records must leave 4. The table may move, so
  // pointers into it taken before the call are no longer good.
  const int32_t before = *count;
  *table = static_cast<T*>(
      gen_mem_structure_realloc(__FILE__, __LINE__, *table, count, before + 1, int32_t(sizeof(T)), name));
  return *count == before + 1;
}

}  // namespace

// Mixes get no size here, unlike animations, whose number is fixed until gen_tex_anim_end.
void gen_tex_anim_init(int32_t animation_count) {
  g_animation_count = 0;
  g_animation_end = 0;
  g_animations = static_cast<gen_tex_animation*>(gen_mem_structure_realloc(
      __FILE__, __LINE__, nullptr, &g_animation_count, animation_count, int32_t(sizeof(gen_tex_animation)),
      "gen_tex_animation"));
  g_mixes = nullptr;
  g_mix_count = 0;
}

void gen_tex_anim_end() {
  // Frees the arrays that the records own, which has to happen before the tables holding their
  // pointers go.
  gen_tex_anim_free_zone(-1);
  if (g_animations) GEN_FREE(g_animations);
  if (g_mixes) GEN_FREE(g_mixes);
  g_animations = nullptr;
  g_mixes = nullptr;
  g_animation_count = g_mix_count = 0;
  g_animation_end = 0;
}

void gen_tex_anim_free_zone(int32_t zone) {
  // Freed records stay in the tables as zeroed slots, so the numbers of the surviving animations
  // and mixes don't change. The entries that showed the freed ones are released by
  // gen_tex_free_zone, not here.
  for (int32_t i = 0; i < g_animation_count; i++)
    if (in_zone(g_animations[i].in_use, g_animations[i].zone, zone)) free_animation(&g_animations[i]);
  for (int32_t i = 0; i < g_mix_count; i++)
    if (in_zone(g_mixes[i].in_use, g_mixes[i].zone, zone)) free_mix(&g_mixes[i]);
}

int gen_tex_shows_animation(int32_t texture) {
  for (int32_t i = 0; i < g_animation_count; i++)
    if (g_animations[i].in_use && g_animations[i].texture == texture) return 1;
  return 0;
}

// ---- Animations ----

int32_t gen_tex_create_animation(const char* name, uint8_t zone) {
  // The free slot is looked for before the entry is made, so a full animation table leaves nothing
  // to undo.
  int32_t n = 0;
  while (n < g_animation_count && g_animations[n].in_use) n++;
  if (n == g_animation_count) {
    gen_fatal_error("gen_tex_create_animation: cant create more animations");
    return -1;
  }
  const int32_t texture = gen_tex_create_var(name, zone);
  if (texture < 0) return -1;
  float* delays = static_cast<float*>(GEN_MALLOC(GEN_TEX_MAX_FRAMES * int32_t(sizeof(float)), "gen_tex_animation.delay"));
  int32_t* frames =
      static_cast<int32_t*>(GEN_MALLOC(GEN_TEX_MAX_FRAMES * int32_t(sizeof(int32_t)), "gen_tex_animation.texture"));
  // Either array may have been allocated when the other failed, so each is freed by its own test.
  // Releasing the entry is enough, since it has no OpenGL texture of its own yet, and it frees the
  // name for another try.
  if (!delays || !frames) {
    if (delays) GEN_FREE(delays);
    if (frames) GEN_FREE(frames);
    gen_tex_release_entry(texture);
    return -1;
  }
  gen_tex_animation& a = g_animations[n];
  a = gen_tex_animation{};
  a.in_use = 1;
  a.zone = zone;
  a.texture = texture;
  a.delays = delays;
  a.frames = frames;
  if (n >= g_animation_end) g_animation_end = n + 1;
  return n;
}

void gen_tex_add_frame_to_animation(int32_t animation, const char* texture_name, float delay) {
  if (!gen_tex_animation_check(animation, "gen_tex_add_frame_to_animation")) return;
  gen_tex_animation& a = g_animations[animation];
  if (a.frame_count >= GEN_TEX_MAX_FRAMES) {
    gen_fatal_error("gen_tex_add_frame_to_animation: too many frames -> %i", a.frame_count);
    return;
  }
  // A negative delay would let the total reach 0 and stall the steps.
  if (!(delay >= 0.0f)) {
    gen_fatal_error("gen_tex_add_frame_to_animation: negative delay -> %f", double(delay));
    return;
  }
  // The name is resolved once and the entry number is kept. A frame's texture therefore has to
  // live as long as the animation: if its slot is given to another texture, the animation shows
  // that one.
  const int32_t texture = gen_tex_seek(texture_name);
  if (texture < 0) {
    gen_fatal_error("gen_tex_add_frame_to_animation: this texture name doesnt exist -> %s",
                    texture_name ? texture_name : "");
    return;
  }
  a.frames[a.frame_count] = texture;
  a.delays[a.frame_count] = delay;
  a.total_delay += delay;
  a.frame_count++;
  // The first frame is shown at once, so the entry has a picture before any step runs. Later
  // frames just lengthen the cycle and wait for their turn.
  if (a.frame_count == 1) {
    a.current_frame = 0;
    a.time_left = delay;
    show_frame(a);
  }
}

int gen_tex_animation_check(int32_t animation, const char* caller) {
  if (animation < 0 || animation >= g_animation_count) {
    gen_fatal_error("%s: animation out of range -> %i", caller, animation);
    return 0;
  }
  if (!g_animations[animation].in_use) {
    gen_fatal_error("%s: animation number not in use -> %i", caller, animation);
    return 0;
  }
  return 1;
}

void gen_tex_get_animation(int32_t animation, gen_tex_animation* out) {
  gen_tex_animation_check(animation, "gen_tex_get_animation");
  // A free slot within range is reported but still copied. The copy shares the delays and frames
  // arrays with the table, so they stay the animation's to free.
  if (out && animation >= 0 && animation < g_animation_count) *out = g_animations[animation];
}

void gen_tex_set_animation(int32_t animation, const gen_tex_animation* record) {
  gen_tex_animation_check(animation, "gen_tex_set_animation");
  if (!record || animation < 0 || animation >= g_animation_count) return;
  // The array pointers are taken over as they come and the old ones aren't freed, so the record
  // should carry the arrays it got from gen_tex_get_animation.
  g_animations[animation] = *record;
  if (record->in_use && animation >= g_animation_end) g_animation_end = animation + 1;
}

int32_t gen_tex_get_num_animations() { return g_animation_count; }

void gen_tex_animation_step(float elapsed) {
  // Zero, negative and NaN times all end here.
  if (!(elapsed > 0.0f)) return;
  const int32_t end = g_animation_end < g_animation_count ? g_animation_end : g_animation_count;
  for (int32_t i = 0; i < end; i++) {
    gen_tex_animation& a = g_animations[i];
    // Without frames or time to pass there is no next frame to reach.
    if (!a.in_use || a.frame_count < 1 || a.frame_count > GEN_TEX_MAX_FRAMES || !(a.total_delay > 0.0f)) continue;
    // Whole turns of the cycle change nothing.
    float t = std::fmod(elapsed, a.total_delay);
    // Each pass uses up one frame's delay; a turn of the cycle uses up the total.
    for (int32_t pass = 0; pass <= 2 * a.frame_count + 1; pass++) {
      // With delays 2, 3 and 1, frame 0 showing with 2 left, and 10.5 elapsed, fmod leaves 4.5.
      // The first pass ends at -2.5, so frame 1 starts with 2.5 still to spend of its 3; the
      // second pass leaves it 0.5 and stops.
      a.time_left -= t;
      if (a.time_left > 0.0f) break;
      // What the finished frame didn't need is carried into the next one, so timing doesn't drift
      // with the step length.
      t = -a.time_left;
      a.current_frame = int16_t(a.current_frame + 1 >= a.frame_count ? 0 : a.current_frame + 1);
      a.time_left = a.delays[a.current_frame];
      show_frame(a);
      // A frame that ends exactly on time leaves nothing to carry, so the new frame keeps its full
      // delay. The pass limit above ends the loop even if rounding keeps a remainder alive.
      if (!(t > 0.0f)) break;
    }
  }
}

// ---- Scrolling and mixes ----

void gen_tex_scroll_step(float elapsed) {
  gen_texture* t = gen_tex_entries(nullptr);
  const int32_t end = gen_tex_entries_end();
  for (int32_t i = 0; i < end; i++) {
    if (!t[i].in_use) continue;
    // The speeds are per unit of time: speed 0.25 over a step of 2 adds 0.5. Animation and mix
    // entries scroll in the same way as plain textures.
    t[i].offset_x += elapsed * t[i].speed_x;
    t[i].offset_y += elapsed * t[i].speed_y;
  }
  // The waves move once a step, whatever its length.
  for (int32_t i = 0; i < g_mix_count; i++) {
    if (!g_mixes[i].in_use) continue;
    for (int32_t l = 0; l < g_mixes[i].layer_count; l++) {
      gen_tex_mix_layer& layer = g_mixes[i].layers[l];
      // A zero speed leaves angle and wave untouched, so a wave set by the caller holds still.
      // With speed1 0.5 and change1 2, the first step from angle 0 gives a wave of 2 x sin(0.5),
      // about 0.96.
      if (layer.speed1 != 0.0f) {
        layer.angle1 += layer.speed1;
        layer.wave1 = layer.change1 * sinf(layer.angle1);
      }
      if (layer.speed2 != 0.0f) {
        layer.angle2 += layer.speed2;
        layer.wave2 = layer.change2 * sinf(layer.angle2);
      }
    }
  }
}

int32_t gen_tex_create_mix(const char* name, uint8_t zone) {
  int32_t n = 0;
  while (n < g_mix_count && g_mixes[n].in_use) n++;
  // The entry comes before the table grows, so a name already taken doesn't leave an unused mix
  // slot behind. If growing fails, the entry is released again.
  const int32_t texture = gen_tex_create_var(name, zone);
  if (texture < 0) return -1;
  if (n == g_mix_count && !grow_by_one(&g_mixes, &g_mix_count, "gen_tex_mix")) {
    gen_tex_release_entry(texture);
    return -1;
  }
  gen_texture entry;
  gen_tex_get_info(__FILE__, __LINE__, texture, &entry);
  entry.flags |= GEN_TEX_MIX;
  // The flag and the number have to be stored together: without the flag, gen_tex_free_zone would
  // take mix number 5 for OpenGL texture 5 and delete it. The fresh entry's scale of 1 is what
  // gen_tex_set_info demands of a mix.
  entry.gl_name = n;
  gen_tex_set_info(texture, &entry);
  gen_tex_mix& m = g_mixes[n];
  m = gen_tex_mix{};
  m.in_use = 1;
  m.zone = zone;
  m.texture = texture;
  return n;
}

void gen_tex_mix_add_texture(int32_t mix, const char* texture_name) {
  if (!gen_tex_mix_check(mix, "gen_tex_mix_add_texture")) return;
  const int32_t texture = gen_tex_seek(texture_name);
  if (texture < 0) {
    gen_fatal_error("gen_tex_mix_add_texture: this texture name doesnt exist -> %s", texture_name ? texture_name : "");
    return;
  }
  gen_tex_mix& m = g_mixes[mix];
  // Growing may move the layers, so a layers pointer from an earlier gen_tex_get_mix has to be
  // fetched again. The reference m stays good, because g_mixes itself isn't resized here.
  if (!grow_by_one(&m.layers, &m.layer_count, "mix textures")) return;
  gen_tex_mix_layer& layer = m.layers[m.layer_count - 1];
  // A new layer has full alpha and zero speeds, so its waves don't move until the caller sets
  // them.
  layer = gen_tex_mix_layer{};
  layer.texture = texture;
  layer.alpha1 = layer.alpha2 = 1.0f;
}

int gen_tex_mix_check(int32_t mix, const char* caller) {
  if (mix < 0 || mix >= g_mix_count) {
    gen_fatal_error("%s: texture mix value out of range -> %i", caller, mix);
    return 0;
  }
  if (!g_mixes[mix].in_use) {
    gen_fatal_error("%s: texture mix number not in use -> %i", caller, mix);
    return 0;
  }
  return 1;
}

void gen_tex_get_mix(int32_t mix, gen_tex_mix* out) {
  gen_tex_mix_check(mix, "gen_tex_get_mix");
  // The layers pointer in the copy is the mix's own, so writing through it changes the live layers
  // without gen_tex_set_mix.
  if (out && mix >= 0 && mix < g_mix_count) *out = g_mixes[mix];
}

void gen_tex_set_mix(int32_t mix, const gen_tex_mix* record) {
  gen_tex_mix_check(mix, "gen_tex_get_mix");
  if (record && mix >= 0 && mix < g_mix_count) g_mixes[mix] = *record;
}

int32_t gen_tex_get_num_mixes() { return g_mix_count; }

// ---- Run-time textures ----

int32_t gen_tex_rt_create() {
  if (jx_profile_is_vk()) return -1;
  int32_t n = 0;
  while (n < g_rt_count && g_rt[n].in_use) n++;
  // A slot freed earlier is used again before the table grows, and n equals the old count when it
  // does, so it is the index of the new record.
  if (n == g_rt_count && !grow_by_one(&g_rt, &g_rt_count, "gen_tex_rt")) return -1;
  g_rt[n] = gen_tex_rt{};
  g_rt[n].gl_name = gen_tex_create();
  g_rt[n].in_use = 1;
  return n;
}

void gen_tex_rt_modify(int32_t slot, gen_bitmap* bitmap, const gen_tex_rt* record) {
  if (slot < 0 || slot >= g_rt_count) {
    gen_fatal_error("gen_tex_rt_modify: out of range -> %i", slot);
    return;
  }
  // A free slot's name may belong to another texture by now.
  if (!g_rt[slot].in_use) {
    gen_fatal_error("gen_tex_rt_modify: not in use -> %i", slot);
    return;
  }
  gen_tex_upload(g_rt[slot].gl_name, bitmap);
  // Just key and value are taken from the record; the slot keeps its OpenGL name and its used
  // mark. A null record uploads new pixels under the old key.
  if (record) {
    g_rt[slot].key = record->key;
    g_rt[slot].value = record->value;
  }
  g_rt_uploads++;
}

int32_t gen_tex_rt_find(int32_t key, int32_t* value) {
  for (int32_t i = 0; i < g_rt_count; i++) {
    // The lowest slot with the key wins. A created slot has key 0 until gen_tex_rt_modify or
    // gen_tex_rt_set gives it another, so a search for 0 can find it.
    if (!g_rt[i].in_use || g_rt[i].key != key) continue;
    if (value) *value = g_rt[i].value;
    return i;
  }
  return -1;
}

void gen_tex_rt_set_used(int32_t slot) {
  if (slot >= 0 && slot < g_rt_count) g_rt[slot].used = 1;
}

// Starts a round: clear the marks, call gen_tex_rt_set_used for the slots still wanted, then
// gen_tex_rt_destroy_unused. Finding or modifying a slot doesn't mark it, so one that was only
// looked up is destroyed too.
void gen_tex_rt_clear_used() {
  for (int32_t i = 0; i < g_rt_count; i++) g_rt[i].used = 0;
  g_rt_uploads = 0;
}

void gen_tex_rt_destroy_unused() {
  for (int32_t i = 0; i < g_rt_count; i++)
    if (g_rt[i].in_use && !g_rt[i].used) gen_tex_rt_destroy(i);
}

void gen_tex_rt_destroy(int32_t slot) {
  if (slot < 0 || slot >= g_rt_count) {
    gen_fatal_error("gen_tex_rt_destroy: out of range -> %i", slot);
    return;
  }
  if (!g_rt[slot].in_use) {
    gen_fatal_error("gen_tex_rt_destroy: already destroyed -> %i", slot);
    return;
  }
  gen_tex_free(g_rt[slot].gl_name);
  // The slot is emptied but stays in the table, so other slots keep their numbers and
  // gen_tex_rt_create can give this one out again.
  g_rt[slot] = gen_tex_rt{};
}

void gen_tex_rt_free_all() {
  // Goes through gen_tex_free, which needs the device and the parameter records, so this has to
  // run before gen_tex_end drops the records.
  for (int32_t i = 0; i < g_rt_count; i++)
    if (g_rt[i].in_use) gen_tex_rt_destroy(i);
  if (g_rt) GEN_FREE(g_rt);
  g_rt = nullptr;
  g_rt_count = 0;
  g_rt_uploads = 0;
}

void gen_tex_rt_get(int32_t slot, gen_tex_rt* out) {
  if (slot < 0 || slot >= g_rt_count) {
    gen_fatal_error("gen_tex_rt_get: num texture out of range -> %i", slot);
    return;
  }
  if (out) *out = g_rt[slot];
}

void gen_tex_rt_set(int32_t slot, const gen_tex_rt* record) {
  if (slot < 0 || slot >= g_rt_count) {
    gen_fatal_error("gen_tex_rt_set: num texture out of range -> %i", slot);
    return;
  }
  // Replaces the whole record, OpenGL name and in_use included, so gen_tex_rt_destroy will later
  // free whatever name is stored here.
  if (record) g_rt[slot] = *record;
}

int32_t gen_tex_rt_get_count() { return g_rt_count; }
int32_t gen_tex_rt_get_uploads() { return g_rt_uploads; }

// ---- Filter switch ----

void gen_tex_set_filter(uint8_t linear, int32_t gl_name, uint8_t key) {
  if (jx_profile_is_vk()) return;
  gen_tex_parameters r;
  // Works on a copy of the record, so the byte count goes back unchanged with the new filter and
  // key.
  if (!gen_tex_parameters_get(gl_name, &r)) return;
  if (r.filter == linear && r.filter_key == key) return;
  r.filter = linear;
  r.filter_key = key;
  gen_tex_parameters_set(gl_name, &r);
  // These calls act on whichever texture is bound, not on gl_name. If another one were bound, it
  // would get the filter while this record claimed the change, and later calls with the same
  // values would return early.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  gen_gl_call_counts()->filters++;
}
