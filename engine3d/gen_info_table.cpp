// Small engine tables: switches, screen holes, skybox faces, phrases, bit lists, water wave.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine3d/gen_info.h"
#include "engine3d/gen_mem.h"

namespace {

// Holds small tables in file-level variables, while bit lists belong to their callers and share
// only the mask tables. Holes and phrases grow by one entry through gen_mem_structure_realloc,
// where a count that comes back unchanged is taken as failure and leaves the old table in use.
// Storing under a bad number is reported and changes nothing. A bit list must be created before
// any other use, because the first creation also builds the masks.
uint8_t g_switches[GEN_SWITCHES];
bool g_switches_fresh = true;  // not cleared yet

gen_hole* g_holes = nullptr;
int32_t g_hole_count = 0;

struct SkyFace {
  int32_t texture;
  float s, t;
};
SkyFace g_sky[6] = {};
GEN_TEX_SEEK g_tex_seek = nullptr;
// Each face's last name as given, its upper-case copy and what the lookup
// gave: the fourth game sets its six faces every tick, and the texture table
// seldom changes in between (every change forgets them all).
struct FaceLookup {
  bool valid;
  char name[256];
  char upper[256];
  int32_t texture;
};
FaceLookup g_lookup[6] = {};

// Only the flags are cleared; a face's old name is not compared again until a new lookup has
// filled it.
void forget_lookups() {
  for (FaceLookup& l : g_lookup) l.valid = false;
}

struct Phrase {
  char* phrase;
  char* translation;
};
Phrase* g_phrases = nullptr;
int32_t g_phrase_count = 0;

// Shared bit tables, built on first use.
bool g_bit_tables = false;
uint32_t g_mask[32], g_unmask[32];
// Indexed by bytes 0 to 254. 255 has no clear bit, and find_clear skips it before using the table.
uint8_t g_lowest_clear[255];

// Gives null when the allocation fails, so readers of the copies test for it.
char* copy_text(const char* text, const char* name) {
  size_t n = strlen(text) + 1;
  char* p = static_cast<char*>(gen_mem_malloc(__FILE__, __LINE__, int32_t(n), name));
  if (p) memcpy(p, text, n);
  return p;
}

}  // namespace

// ---- Engine switches ----

namespace {

bool switch_checked(int32_t number) {
  // The clearing comes before the range check, so even a bad number uses up the first call.
  if (g_switches_fresh) {
    memset(g_switches, 0, sizeof g_switches);
    g_switches_fresh = false;
  }
  if (number >= 0 && number < GEN_SWITCHES) return true;
  gen_fatal_error("wrong value for gen_enable: %i", number);
  return false;
}

}  // namespace

void gen_enable(int32_t number) {
  if (switch_checked(number)) g_switches[number] = 1;
}

void gen_disable(int32_t number) {
  if (switch_checked(number)) g_switches[number] = 0;
}

uint8_t gen_is_enabled(int32_t number) { return switch_checked(number) ? g_switches[number] : 0; }

// ---- Holes ----

int32_t gen_hole_create() {
  int32_t count = g_hole_count;
  void* block = gen_mem_structure_realloc(__FILE__, __LINE__, g_holes, &count, g_hole_count + 1,
                                          int32_t(sizeof(gen_hole)), "gen_holes");
  // Nothing here sets the new hole's point count, so gen_hole_add_coordinate relies on the added
  // entry arriving zeroed.
  if (count == g_hole_count) return -1;
  // The block may have moved: a pointer from gen_hole_get is good only until the next create or
  // free.
  g_holes = static_cast<gen_hole*>(block);
  g_hole_count = count;
  return g_hole_count - 1;
}

void gen_hole_add_coordinate(int32_t hole, float x, float y) {
  if (hole < 0 || hole >= g_hole_count) {
    gen_fatal_error("gen_hole_add_coordinate: hole number out of range %i", hole);
    return;
  }
  gen_hole& h = g_holes[hole];
  // count is also the next free index, so at 100 the slots 0 to 99 are full.
  if (h.count >= GEN_HOLE_POINTS) {
    gen_fatal_error("gen_hole_add_coordinate: too many coordinates %i", h.count);
    return;
  }
  h.x[h.count] = x;
  h.y[h.count] = y;
  h.count++;
}

void gen_hole_free_all() {
  if (g_hole_count > 0 && g_holes) gen_mem_free(__FILE__, __LINE__, g_holes);
  g_holes = nullptr;
  g_hole_count = 0;
}

int32_t gen_hole_count() { return g_hole_count; }
const gen_hole* gen_hole_get(int32_t hole) {
  return (hole >= 0 && hole < g_hole_count) ? &g_holes[hole] : nullptr;
}

// ---- Skybox faces ----

void gen_skybox_set_texture_seek(GEN_TEX_SEEK seek) {
  g_tex_seek = seek;
  forget_lookups();
}

void gen_skybox_texture_names_changed() { forget_lookups(); }

void gen_skybox_texture(int32_t face, const char* name, float s, float t) {
  if (face < 0 || face > 5) {
    gen_fatal_error("gen_skybox_texture: face out of range %i", face);
    return;
  }
  // A null name keeps -1 and marks the face as having no texture, without a report.
  int32_t texture = -1;
  if (name) {
    FaceLookup& l = g_lookup[face];
    const size_t length = strnlen(name, sizeof l.name);
    // A name of up to 255 characters fits with its NUL and can be remembered. At 256 or more
    // strnlen gives 256, the comparison is not reached, and the name is looked up on each call
    // from a copy cut to 255 characters.
    if (!l.valid || length == sizeof l.name || memcmp(l.name, name, length + 1) != 0) {
      // The caller's text may be a constant: compare an upper-case copy.
      snprintf(l.upper, sizeof l.upper, "%s", name);
      gen_string_upper(l.upper);
      // A failed lookup is remembered too, so a missing texture is reported on each call but
      // sought only once.
      l.texture = g_tex_seek ? g_tex_seek(l.upper) : -1;
      l.valid = length < sizeof l.name;
      if (l.valid) memcpy(l.name, name, length + 1);
    }
    texture = l.texture;
    if (texture < 0) {
      gen_fatal_error("gen_skybox_texture: cant find texture %s", l.upper);
      // Any negative answer becomes -1, the one value gen_skybox_defined takes as no texture.
      texture = -1;
    }
  }
  g_sky[face] = SkyFace{texture, s, t};
}

int gen_skybox_defined() {
  // Faces start with texture 0, which counts as defined, so this gives 0 only after all six have
  // been set to -1.
  for (const SkyFace& f : g_sky)
    if (f.texture != -1) return 1;
  return 0;
}

int gen_skybox_get(int32_t face, int32_t* texture, float* s, float* t) {
  if (face < 0 || face > 5) return 0;
  if (texture) *texture = g_sky[face].texture;
  if (s) *s = g_sky[face].s;
  if (t) *t = g_sky[face].t;
  return 1;
}

void gen_skybox_reset() {
  // The remembered lookups stay, since they depend on the names and the texture table and not on
  // the faces.
  for (SkyFace& f : g_sky) f = SkyFace{0, 0.0f, 0.0f};
}

// ---- Phrases ----

int32_t gen_phrase_add(const char* phrase, const char* translation) {
  int32_t count = g_phrase_count;
  void* block = gen_mem_structure_realloc(__FILE__, __LINE__, g_phrases, &count, g_phrase_count + 1,
                                          int32_t(sizeof(Phrase)), "gen_phrases");
  if (count == g_phrase_count) return -1;
  g_phrases = static_cast<Phrase*>(block);
  g_phrase_count = count;
  Phrase& p = g_phrases[count - 1];
  // If a copy fails the entry still counts and keeps its number; the search passes over a null
  // phrase and gives "" for a null translation.
  p.phrase = copy_text(phrase ? phrase : "", "phrase");
  p.translation = copy_text(translation ? translation : "", "translation");
  return count - 1;
}

const char* gen_phrase_search(const char* phrase) {
  // The first match wins, so a phrase added twice keeps its earlier translation.
  for (int32_t i = 0; i < g_phrase_count; i++)
    if (g_phrases[i].phrase && gen_string_equal(g_phrases[i].phrase, phrase))
      return g_phrases[i].translation ? g_phrases[i].translation : "";
  gen_fatal_error("gen_phrase_search: cant find : %s", phrase ? phrase : "");
  return "";
}

void gen_phrase_free_all() {
  if (g_phrase_count <= 0) return;
  // The texts go first, because their pointers are in the array freed below.
  for (int32_t i = 0; i < g_phrase_count; i++) {
    if (g_phrases[i].phrase) gen_mem_free(__FILE__, __LINE__, g_phrases[i].phrase);
    if (g_phrases[i].translation) gen_mem_free(__FILE__, __LINE__, g_phrases[i].translation);
  }
  gen_mem_free(__FILE__, __LINE__, g_phrases);
  g_phrases = nullptr;
  g_phrase_count = 0;
}

// ---- Bit lists ----

void gen_bit_list_create(gen_bit_list* list, int32_t growth) {
  if (!g_bit_tables) {
    for (int i = 0; i < 32; i++) {
      g_mask[i] = 1u << i;
      g_unmask[i] = ~g_mask[i];
    }
    for (int b = 0; b < 255; b++) {
      // For b = 7 the loop passes bits 0, 1 and 2 and stores 3; for 254 it stores 0. No b here has
      // all eight bits set, so it stops by bit 7.
      int bit = 0;
      while (b & (1 << bit)) bit++;
      g_lowest_clear[b] = uint8_t(bit);
    }
    g_bit_tables = true;
  }
  *list = gen_bit_list{1, 0, 0, nullptr, 0, growth};
}

int gen_bit_list_get(gen_bit_list* list, int32_t element) {
  if (!list->created) {
    gen_fatal_error("gen_bit_list_get: list not created");
    return 0;
  }
  // highest starts at 0, so element 0 of an empty list may be read and gives 0.
  if (element < 0 || element > list->highest) {
    gen_fatal_error("gen_bit_list_get: element out of range: %i (max %i)", element, list->highest);
    return 0;
  }
  if (element / 32 >= list->words) return 0;  // never stored: still clear
  return (list->data[element / 32] & g_mask[element % 32]) ? 1 : 0;
}

void gen_bit_list_set(gen_bit_list* list, int32_t element, uint8_t value) {
  if (!list->created) {
    gen_fatal_error("gen_bit_list_set: list not created");
    return;
  }
  if (element < 0) {
    gen_fatal_error("gen_bit_list_set: element out of range: %i", element);
    return;
  }
  int32_t word = element / 32;
  if (word >= list->words) {
    // A list grows by one step at most per call. With no words and a growth of 2, elements up to
    // 63 fit, but 64 needs word 2 and is refused. A growth of 0 or less refuses any new word, and
    // the 64-bit sum cannot overflow.
    int64_t grown = int64_t(list->words) + (list->growth > 0 ? list->growth : 0);
    if (word >= grown) {
      gen_fatal_error("gen_bit_list_set: more than one allocation required, element: %i allocated bytes:%i bytes ",
                      element, list->words);
      return;
    }
    int32_t words = list->words;
    void* block = gen_mem_structure_realloc(__FILE__, __LINE__, list->data, &words, int32_t(grown),
                                            int32_t(sizeof(uint32_t)), "gen_bit_list");
    if (words == list->words) return;
    list->data = static_cast<uint32_t*>(block);
    list->words = words;
  }
  // Done after the storage is in place, so a failed growth leaves the range alone. Clearing an
  // element extends the range as well.
  if (element > list->highest) list->highest = element;
  if (value)
    list->data[word] |= g_mask[element % 32];
  else
    list->data[word] &= g_unmask[element % 32];
}

static int32_t find_clear(const gen_bit_list* list, int32_t first, int32_t last) {
  int32_t e = first;
  while (e <= last) {
    uint32_t w = list->data[e / 32];
    // Full words are skipped whole, but only from a word boundary and when the word ends within
    // the range. A search from 3 goes bit by bit to 8, then by bytes to 32, then by words.
    if (e % 32 == 0 && w == 0xFFFFFFFFu && e + 31 <= last) {
      e += 32;
      continue;
    }
    uint8_t byte = uint8_t(w >> (8 * ((e % 32) / 8)));
    if (e % 8 == 0 && byte == 0xFF) {
      e += 8;
      continue;
    }
    if (e % 8 == 0) {
      // For a word of 0x7FFF searched from 0, the first byte is full and e becomes 8; the next
      // byte is 0x7F, whose lowest clear bit is 7, giving 15. A hit past last means no free
      // element in the range.
      int32_t hit = e + g_lowest_clear[byte];
      return hit <= last ? hit : -1;
    }
    if (!(w & g_mask[e % 32])) return e;
    e++;
  }
  return -1;
}

static int check_search(gen_bit_list* list, int32_t first, int32_t last, const char* name) {
  if (!list->created) {
    gen_fatal_error("%s: list not created", name);
    return 0;
  }
  if (last < first) {
    gen_fatal_error("%s: first (%i) > last (%i)", name, first, last);
    return 0;
  }
  if (first < 0) {
    gen_fatal_error("%s: element out of range: %i", name, first);
    return 0;
  }
  // find_clear does no bounds check of its own and depends on this one. A new list has no words,
  // so a search is refused until something has been stored.
  if (last / 32 >= list->words) {
    gen_fatal_error("%s: last (%i) > allocated_bytes", name, last);
    return 0;
  }
  return 1;
}

int32_t gen_bit_list_find_empty(gen_bit_list* list, int32_t first, int32_t last) {
  if (!check_search(list, first, last, "gen_bit_list_find_empty")) return -1;
  int32_t hit = find_clear(list, first, last);
  // A failed search leaves the old position for gen_bit_list_find_empty_from_last to resume from.
  if (hit >= 0) list->last_found = hit;
  return hit;
}

int32_t gen_bit_list_find_empty_from_last(gen_bit_list* list, int32_t first, int32_t last) {
  if (list->created && list->last_found >= first && list->last_found <= last) {
    // Starts at the last hit itself, which comes back again if it was not set meanwhile. For 0 to
    // 9 with a last hit of 6, it searches 6 to 9 and then 0 to 6.
    int32_t hit = gen_bit_list_find_empty(list, list->last_found, last);
    if (hit < 0) hit = gen_bit_list_find_empty(list, first, list->last_found);
    return hit;
  }
  return gen_bit_list_find_empty(list, first, last);
}

void gen_bit_list_free(gen_bit_list* list) {
  if (list->created && list->data) gen_mem_free(__FILE__, __LINE__, list->data);
  // Makes later calls report the list as not created, and a second free does nothing.
  list->created = 0;
  list->data = nullptr;
  list->words = 0;
}

float gen_water_wave(int32_t corner, int32_t x, int32_t z, float amplitude, float phase) {
  // Neighbouring cells compute a shared corner from the same vertex: corner 2 of cell (0, 0) and
  // corner 0 of cell (1, 1) both use (1, 1), so the surface has no gaps.
  int32_t vx = x + 1, vz = z + 1;  // corner 2, and any unknown corner
  if (corner == 0) {
    vx = x;
    vz = z;
  } else if (corner == 1) {
    vx = x;
    vz = z + 1;
  } else if (corner == 3) {
    vx = x + 1;
    vz = z;
  }
  // The two half sines add up to between -1 and 1, and taking 1 off keeps the offset at or below
  // zero. At vertex (0, 0) with phase 0 both are 0 and the result is -amplitude.
  return amplitude * (0.5f * sinf(2.0f * float(vz) + phase * 10.0f / 23.0f) + 0.5f * sinf(2.0f * float(vx) + phase) - 1.0f);
}
