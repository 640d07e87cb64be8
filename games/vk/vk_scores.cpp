// The high-score table: its INI section read and written back whole, a new
// score put in its place, the name typed with the menu keys, the rows.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "games/vk/vk.h"
#include "platform/io/jx_io.h"
#include "platform/mem/jx_mem.h"
#include "platform/msgbox/jx_msgbox.h"

namespace vk {

namespace {

// 11 digits hold the longest int32_t text, -2147483648 with its sign; VALUE_TEXT is the longest
// name plus its terminator.
enum { MAX_RANKS = 99, MAX_NAME = 255, MAX_SCORE_DIGITS = 11, VALUE_TEXT = 256 };

// The first and last codes the name entry cycles through.
constexpr char kFirst = ' ', kLast = 'Z';

// A name with room for max(its length, `size`) characters, right-aligned in
// it as the file holds names: the cursor always stands on a character, and
// the name writes back as it was read.
char* make_name(const char* text, int32_t size) {
  // "AB" with size 3 gives " AB"; size 0 gives an exact copy. Null when memory runs out.
  const size_t n = strlen(text);
  const size_t room = std::max(n, size_t(size));
  auto* p = static_cast<char*>(jx_mem_malloc(int32_t(room + 1)));
  if (!p) return nullptr;
  memset(p, ' ', room);
  memcpy(p + room - n, text, n);
  p[room] = 0;
  return p;
}

void free_entry(ScoreEntry* e) {
  if (!e) return;
  if (e->name) jx_mem_free(e->name);
  jx_mem_free(e);
}

// The key's integer within lo..hi; false when missing or outside.
bool read_bounded(const char* section, const char* key, const char* file, int32_t lo, int32_t hi, int32_t* out) {
  // `out` is written only on success, so a failed read leaves the caller's value alone.
  int v = 0;
  if (!jx_io_ini_read_int(section, key, &v, file)) return false;
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

// `out` must have room for VALUE_TEXT characters, as the size is not passed in.
bool read_text(const char* section, const char* key, const char* file, char* out) {
  out[0] = 0;
  jx_io_ini_read_string(section, key, out, VALUE_TEXT, file);
  return !jx_io_ini_read_failed(1);
}

// The letters are already in the table entry, so nothing is copied here. With no entry and cursor
// -1, name_entry_event and name_entry_show return at once until high_score_enter starts another
// entry.
void end_name_entry() {
  State& s = state();
  s.edited = nullptr;
  s.cursor = -1;
  landshell::menu_open(s.menus, MENU_HIGH_SCORES);
  demo_list_activate(1);
}

}  // namespace

// The caller owns the table and releases it with high_scores_free. A bad count or size gives no
// table at all, while a rank without a name only stays null and the others load.
ScoreTable* high_scores_read(const char* file, const char* section) {
  if (!file || !section || !*file || !jx_io_exists(file, JX_IO_EXISTS_ARCHIVE | JX_IO_EXISTS_DISK)) return nullptr;
  JX_INI_READS reads(file);  // some two hundred keys: the file is read once
  int32_t count = 0, name_size = 0, score_size = 0;
  if (!read_bounded(section, "NumScores", file, 0, MAX_RANKS, &count)) return nullptr;
  if (!read_bounded(section, "MaxSizeName", file, 1, MAX_NAME, &name_size)) return nullptr;
  if (!read_bounded(section, "MaxSizeScore", file, 1, MAX_SCORE_DIGITS, &score_size)) return nullptr;
  auto* t = static_cast<ScoreTable*>(jx_mem_malloc(int32_t(sizeof(ScoreTable))));
  if (!t) return nullptr;
  *t = ScoreTable{count, name_size, score_size, nullptr, nullptr};
  // NumScores=0 is a valid table; room for one pointer avoids a zero-byte request, so null here
  // means failure.
  t->entries = static_cast<ScoreEntry**>(jx_mem_malloc(int32_t(sizeof(ScoreEntry*) * size_t(std::max(count, 1)))));
  if (!t->entries) {
    jx_mem_free(t);
    return nullptr;
  }
  // The loop below skips a rank on a missing name or failed allocation, and the other functions
  // recognise an empty rank by its null.
  std::fill(t->entries, t->entries + count, nullptr);
  char text[VALUE_TEXT];
  // No padding yet: high_scores_insert fits this name to the entry that receives it. Without the
  // key, default_name stays null.
  if (read_text(section, "DefaultName", file, text)) t->default_name = make_name(text, 0);
  for (int32_t i = 1; i <= count; ++i) {
    char key[32];
    snprintf(key, sizeof key, "Name_%02d", i);
    if (!read_text(section, key, file, text)) {
      char message[512];
      snprintf(message, sizeof message, "Sorry, I can't find key %s in %s", key, file);
      jx_dsp_message_box(message, nullptr, 0);
      continue;
    }
    auto* e = static_cast<ScoreEntry*>(jx_mem_malloc(int32_t(sizeof(ScoreEntry))));
    if (!e) continue;
    *e = ScoreEntry{make_name(text, name_size), 0};
    if (!e->name) {
      jx_mem_free(e);
      continue;
    }
    snprintf(key, sizeof key, "Score_%02d", i);
    int v = 0;
    // A missing score leaves the rank at 0, with its name kept.
    if (jx_io_ini_read_int(section, key, &v, file)) e->score = v;
    t->entries[i - 1] = e;
  }
  return t;
}

// Only the Name and Score keys of filled ranks are written; the count, sizes and default name in
// the file stay as they are. No path leaves between batch begin and commit, so a begun batch
// reaches its commit.
bool high_scores_write(const ScoreTable* t, const char* file, const char* section) {
  if (!t || !file || !section || !*file || !jx_io_exists(file, JX_IO_EXISTS_ARCHIVE | JX_IO_EXISTS_DISK))
    return false;
  // One rewrite of the file: a failed write keeps the old table whole.
  jx_io_ini_batch_begin(file);
  char key[32], value[2 * VALUE_TEXT];
  for (int32_t i = 1; i <= t->count; ++i) {
    const ScoreEntry* e = t->entries[i - 1];
    if (!e) continue;
    snprintf(key, sizeof key, "Name_%02d", i);
    // The width is a minimum: a name longer than name_size is written whole, which is why the
    // buffer is larger than one value.
    snprintf(value, sizeof value, "%*s", int(t->name_size), e->name);
    jx_io_ini_write_string(section, key, value, file);
  }
  for (int32_t i = 1; i <= t->count; ++i) {
    const ScoreEntry* e = t->entries[i - 1];
    if (!e) continue;
    snprintf(key, sizeof key, "Score_%02d", i);
    snprintf(value, sizeof value, "%*d", int(t->score_size), int(e->score));
    jx_io_ini_write_string(section, key, value, file);
  }
  return jx_io_ini_batch_commit(file) == 1;
}

// Takes null and tables with empty ranks. The entry being edited belongs to the table, so
// state().edited must not be used after this.
void high_scores_free(ScoreTable* t) {
  if (!t) return;
  for (int32_t i = 0; i < t->count; ++i) free_entry(t->entries[i]);
  jx_mem_free(t->entries);
  if (t->default_name) jx_mem_free(t->default_name);
  jx_mem_free(t);
}

// Allocates nothing: the last entry is refilled and moved up. Scores 100, 80, 80, 50, 10 with a
// new 80 give rank index 1, and the entry that held 10 now holds the new score. Returns -1 when
// the score finds no place.
int32_t high_scores_insert(ScoreTable* t, int32_t score) {
  if (!t || t->count <= 0) return -1;
  int32_t rank = -1;
  // The first score not above the new one marks the place, so a newcomer goes ahead of its equals.
  // Empty ranks are passed over.
  for (int32_t i = 0; i < t->count; ++i)
    if (t->entries[i] && t->entries[i]->score <= score) {
      rank = i;
      break;
    }
  ScoreEntry* last = t->entries[t->count - 1];
  // An empty last rank has no entry to reuse, so the insert is refused before anything changes.
  if (rank < 0 || !last) return -1;
  last->score = score;
  // Without a default name the reused entry keeps the name it had.
  if (t->default_name) {
    // The default name cut to the entry's room, right-aligned in it.
    const size_t room = strlen(last->name), n = std::min(room, strlen(t->default_name));
    memset(last->name, ' ', room);
    memcpy(last->name + room - n, t->default_name, n);
  }
  // Runs from the bottom up so that each pointer is copied before its slot is overwritten; the
  // bottom one is already held in `last`.
  for (int32_t i = t->count - 1; i > rank; --i) t->entries[i] = t->entries[i - 1];
  t->entries[rank] = last;
  return rank;
}

bool high_score_enter(int32_t score) {
  State& s = state();
  const int32_t rank = high_scores_insert(s.scores, score);
  if (rank < 0) return false;
  // A borrowed pointer: typing changes the table's own name in place.
  s.edited = s.scores->entries[rank];
  s.cursor = 0;
  landshell::menu_open(s.menus, MENU_ENTER_HIGH_SCORE);
  app_set_key_map();
  return true;
}

void name_entry_event(int32_t event) {
  State& s = state();
  if (!s.edited || !s.scores || s.cursor < 0) return;
  // The cursor stays below name_size and make_name gives at least that many characters, so this is
  // always inside the name.
  char& c = s.edited->name[s.cursor];
  const int32_t last = s.scores->name_size - 1;
  switch (event) {
    case JX_MENU_EVENT_UP: c = c >= kLast ? kFirst : char(c + 1); break;
    case JX_MENU_EVENT_DOWN: c = c <= kFirst ? kLast : char(c - 1); break;
    case JX_MENU_EVENT_LEFT:
      if (s.cursor > 0) --s.cursor;
      break;
    case JX_MENU_EVENT_RIGHT:
      if (s.cursor < last) ++s.cursor;
      break;
    case JX_MENU_EVENT_SELECT:
      if (s.cursor < last) ++s.cursor;
      else end_name_entry();
      break;
    // A tick ends the entry just as escape does, and the letters typed so far stay.
    case JX_MENU_EVENT_ESCAPE:
    case JX_MENU_EVENT_TICK: end_name_entry(); break;
    default: break;
  }
}

void name_entry_show(JX_MENU_LINE* line) {
  State& s = state();
  if (!line || !s.edited || s.cursor < 0) return;
  const char* before = jx_menu_line_text(line);
  const size_t at = size_t(s.cursor);
  // Must be read before set_line_text replaces the text, since the previous draw decides this one.
  // With "A" under the cursor: a shown A gives a blank now, and a blank gives the A back.
  const char held = before && strlen(before) > at ? before[at] : ' ';
  set_line_text(line, s.edited->name);
  // Every other draw shows a blank at the cursor: it blinks.
  if (held != ' ' && line->current_option >= 0 && line->current_option < line->option_count &&
      line->options[line->current_option]) {
    char* text = line->options[line->current_option]->text;
    if (strlen(text) > at) text[at] = ' ';
  }
}

// Ranks count from 1. Rank 1, name "   A" and score 9 with sizes 4 and 3 give "1    A   9". False
// leaves `out` untouched.
bool high_score_row(int32_t n, char* out, size_t cap) {
  const ScoreTable* t = state().scores;
  if (!t || n < 1 || n > t->count || !t->entries[n - 1] || !t->entries[n - 1]->name) return false;
  const ScoreEntry& e = *t->entries[n - 1];
  snprintf(out, cap, "%1d %*s %*d", int(n), int(t->name_size), e.name, int(t->score_size), int(e.score));
  return true;
}

}  // namespace vk
