// The INI layer: reads (archive first, then disk), the kept-open cache and the
// read scopes (a file's lines read once and indexed), writes by rewriting into
// a temporary file renamed over the old one, in-place replacement inside the
// archive, and the memory statistics writer.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "os/os_file.h"
#include "platform/base/jx_base.h"
#include "platform/io/jx_io_local.h"
#include "platform/mem/jx_mem.h"
#include "platform/str/jx_str.h"

namespace {

bool is_header(const char* line, const char* section) {
  size_t n = strlen(section);
  return line[0] == '[' && strncmp(line + 1, section, n) == 0 && line[1 + n] == ']';
}

// The value of a key line of `key`, or null.
const char* key_value(const char* line, const char* key) {
  size_t n = strlen(key);
  return strncmp(line, key, n) == 0 && line[n] == '=' ? line + n + 1 : nullptr;
}

}  // namespace

// The lines as jx_io_fgets hands them on (pieces of a long line apart, each
// up to its first NUL), with the lines that start a section and, built at the
// first key search, an index of the keys. Shared by a read scope and the
// kept-open files of its file (counted references).
struct JX_INI_TEXT {
  std::string bytes;              // every line followed by its NUL
  std::vector<uint32_t> starts;   // line i at bytes.data() + starts[i]
  std::vector<int32_t> brackets;  // lines that start with '['
  // The key index: an open-addressed table of each key's first line (+ 1,
  // 0 empty), and for each line its key's length (-1 none) and the key's
  // next line (-1 none).
  std::vector<int32_t> slots, key_size, same;
  bool keyed = false;
  int32_t refs = 1;

  int32_t count() const { return int32_t(starts.size()); }
  const char* line(int32_t i) const { return bytes.data() + starts[size_t(i)]; }

  void read(JX_FILE* f) {
    char buf[JX_IO_INI_LINE];
    while (jx_io_fgets(buf, JX_IO_INI_LINE, f)) {
      if (buf[0] == '[') brackets.push_back(count());
      starts.push_back(uint32_t(bytes.size()));
      bytes.append(buf, strlen(buf) + 1);
    }
  }

  // The first line from `from` that starts with '[' (count() when none).
  int32_t next_bracket(int32_t from) const {
    auto it = std::lower_bound(brackets.begin(), brackets.end(), from);
    return it == brackets.end() ? count() : *it;
  }

  // As the line-by-line search from *pos: true with *pos after the header.
  bool find_section(const char* section, int32_t* pos) const {
    for (auto it = std::lower_bound(brackets.begin(), brackets.end(), *pos); it != brackets.end(); ++it)
      if (is_header(line(*it), section)) {
        *pos = *it + 1;
        return true;
      }
    *pos = count();
    return false;
  }

  size_t slot_of(std::string_view key) const {
    const size_t mask = slots.size() - 1;
    size_t h = std::hash<std::string_view>{}(key) & mask;
    for (;; h = (h + 1) & mask) {
      const int32_t j = slots[h] - 1;
      if (j < 0 || std::string_view(line(j), size_t(key_size[size_t(j)])) == key) return h;
    }
  }

  void index() {
    const int32_t n = count();
    size_t size = 16;
    while (size < size_t(n) * 2) size *= 2;
    slots.assign(size, 0);
    key_size.assign(size_t(n), -1);
    same.assign(size_t(n), -1);
    for (int32_t i = n - 1; i >= 0; --i) {  // backwards: each key's chain ends up in line order
      const char* l = line(i);
      const char* eq = l[0] == '[' ? nullptr : strchr(l, '=');
      if (!eq) continue;
      key_size[size_t(i)] = int32_t(eq - l);
      const size_t h = slot_of(std::string_view(l, size_t(eq - l)));
      same[size_t(i)] = slots[h] - 1;
      slots[h] = i + 1;
    }
    keyed = true;
  }

  // As the line-by-line search from *pos: the value, with *pos after the
  // line read last (the key's, or the next header's).
  const char* find_key(const char* key, int32_t* pos) {
    const int32_t end = next_bracket(*pos);
    const int32_t after = end < count() ? end + 1 : end;
    if (strchr(key, '=')) {  // a key the index cannot hold
      for (int32_t i = *pos; i < end; ++i)
        if (const char* v = key_value(line(i), key)) {
          *pos = i + 1;
          return v;
        }
      *pos = after;
      return nullptr;
    }
    if (!keyed) index();
    int32_t j = slots[slot_of(key)] - 1;
    while (j >= 0 && j < *pos) j = same[size_t(j)];
    if (j >= 0 && j < end) {
      *pos = j + 1;
      return line(j) + strlen(key) + 1;
    }
    *pos = after;
    return nullptr;
  }
};

namespace {

void text_release(JX_INI_TEXT* t) {
  if (t && --t->refs == 0) delete t;
}

// The read scopes open (jx_io_ini_reads_begin), by file name.
struct ReadScope {
  std::string file;
  int depth = 0;
  JX_INI_TEXT* text = nullptr;
  uint32_t write_count = 0;  // g_io.write_count when the text was read
};
std::vector<ReadScope> g_scopes;

ReadScope* scope_find(const char* file) {
  for (ReadScope& s : g_scopes)
    if (s.file == file) return &s;
  return nullptr;
}

// The scope's text when it is still the file's.
JX_INI_TEXT* scope_text(const ReadScope* s) {
  return s && s->text && s->write_count == g_io.write_count ? s->text : nullptr;
}

void scope_keep(ReadScope* s, JX_INI_TEXT* t) {
  if (!s || s->text == t) return;
  text_release(s->text);
  s->text = t;
  ++t->refs;
  s->write_count = g_io.write_count;
}

JX_INI_CACHE* cache_find(const char* file) {
  if (!g_io.ini_cache || !file) return nullptr;
  for (JX_LIST_NODE* n = g_io.ini_cache->first; n; n = n->next) {
    JX_INI_CACHE* c = static_cast<JX_INI_CACHE*>(n->data);
    if (c && c->file && c->file->name && strcmp(c->file->name, file) == 0) return c;
  }
  return nullptr;
}

bool find_section(JX_FILE* f, const char* section, char* line) {
  while (jx_io_fgets(line, JX_IO_INI_LINE, f))
    if (is_header(line, section)) return true;
  return false;
}

// Key search to the end of the section; the value is copied into `line`.
const char* find_key(JX_FILE* f, const char* key, char* line) {
  while (jx_io_fgets(line, JX_IO_INI_LINE, f)) {
    if (line[0] == '[') return nullptr;
    if (const char* v = key_value(line, key)) return v;
  }
  return nullptr;
}

// The old file's text cut as fgets with a JX_IO_INI_LINE buffer cuts it:
// pieces of at most JX_IO_INI_LINE - 1 bytes, each ending at its line end.
struct Pieces {
  const std::string& text;
  size_t at = 0;
  bool next(std::string_view* piece) {
    if (at >= text.size()) return false;
    const char* p = text.data() + at;
    const size_t limit = std::min(text.size() - at, size_t(JX_IO_INI_LINE - 1));
    const char* nl = static_cast<const char*>(memchr(p, '\n', limit));
    const size_t len = nl ? size_t(nl - p) + 1 : limit;
    // As fgets hands it on: text up to an embedded NUL, if any.
    const char* nul = static_cast<const char*>(memchr(p, 0, len));
    *piece = std::string_view(p, nul ? size_t(nul - p) : len);
    at += len;
    return true;
  }
};

// is_header and key_value on a piece as its own string.
bool piece_is_header(std::string_view line, const char* section) {
  const size_t n = strlen(section);
  return line.size() >= n + 2 && line[0] == '[' && line.compare(1, n, section) == 0 && line[1 + n] == ']';
}
bool piece_is_key(std::string_view line, const char* key) {
  const size_t n = strlen(key);
  return line.size() >= n + 1 && line.compare(0, n, key) == 0 && line[n] == '=';
}

// Writes one piece of the old file: its line end, LF or CR LF, becomes
// CR LF; a piece without one is written as it stands.
struct Writer {
  std::string out;
  bool ended = true;  // the output so far ends with a line end
  void piece(std::string_view s) {
    size_t n = s.size();
    if (n > 0 && s[n - 1] == '\n') {
      --n;
      if (n > 0 && s[n - 1] == '\r') --n;
      out.append(s.data(), n);
      out += "\r\n";
      ended = true;
    } else {
      out += s;
      ended = n == 0 ? ended : false;
    }
  }
  // Our own lines start on a line of their own, even after a last line
  // without a line end.
  void line(const std::string& text) {
    if (!ended) out += "\r\n";
    out += text;
    ended = true;
  }
};

// The text of the file with one key set. `old` is null when there is no file.
std::string with_key(const std::string* old, const char* section, const char* key, const char* value) {
  Writer w;
  const std::string sec = section, kv = std::string(key) + "=" + value + "\r\n";
  if (!old) {
    w.line("[" + sec + "]\r\n" + kv);
    return w.out;
  }
  w.out.reserve(old->size() + kv.size() + sec.size() + 8);
  Pieces in{*old};
  std::string_view line;
  bool found = false;
  while (in.next(&line)) {
    w.piece(line);
    if (piece_is_header(line, section)) {
      found = true;
      break;
    }
  }
  if (!found) {
    w.line("\r\n[" + sec + "]\r\n" + kv);
    return w.out;
  }
  // The key goes where the section's first block ends, or replaces the key line.
  bool keep = false;
  while (in.next(&line)) {
    if (piece_is_key(line, key)) break;
    if (!line.empty() && (line[0] == '\n' || line[0] == '\r' || line[0] == '[')) {
      keep = true;
      break;
    }
    w.piece(line);
  }
  w.line(kv);
  if (keep) w.piece(line);
  while (in.next(&line)) w.piece(line);
  return w.out;
}

// A text that writing out leaves as it is (no NUL, every line end a CR LF),
// held as its pieces: setting a key is then an edit of the list, the same
// edit the piece-by-piece rewrite makes, without going over the whole text
// for every key. A batch of many keys stays linear in the file's size.
struct PieceList {
  struct Piece {
    uint32_t at, size;   // in `arena`
    int32_t prev, next;  // in `pieces`, -1 none
  };
  std::string arena;          // the pieces' bytes; replaced pieces stay behind
  std::vector<Piece> pieces;  // in the order made; the text goes by prev/next
  int32_t head = -1, tail = -1;
  // The section of the last key set: its header, the piece that ends its
  // first block (-1: the text's end) and an open-addressed table of the
  // block's first piece (+ 1, 0 empty) of each key.
  std::string section;
  bool cached = false;
  int32_t header = -1, end = -1;
  std::vector<int32_t> slots;
  size_t used = 0;
  std::vector<int32_t> made;  // the pieces cut last

  std::string_view piece(int32_t i) const {
    return std::string_view(arena.data() + pieces[size_t(i)].at, pieces[size_t(i)].size);
  }
  bool ends_line(int32_t i) const { return piece(i).back() == '\n'; }
  // The key of a key line: the text before its first '='.
  std::string_view key_of(int32_t i) const {
    const std::string_view p = piece(i);
    return p.substr(0, p.find('='));
  }

  // Cuts the arena from `base` on into pieces (made, not linked, listed in
  // `made`); false when it is not such a text.
  bool cut(size_t base) {
    made.clear();
    const size_t n = arena.size() - base;
    const char* p = arena.data() + base;
    if (memchr(p, 0, n)) return false;
    for (size_t at = 0; at < n;) {
      const size_t limit = std::min(n - at, size_t(JX_IO_INI_LINE - 1));
      const char* nl = static_cast<const char*>(memchr(p + at, '\n', limit));
      const size_t len = nl ? size_t(nl - (p + at)) + 1 : limit;
      if (nl && (len < 2 || p[at + len - 2] != '\r')) return false;
      made.push_back(int32_t(pieces.size()));
      pieces.push_back(Piece{uint32_t(base + at), uint32_t(len), -1, -1});
      at += len;
    }
    return true;
  }

  // Links `made` before piece `before` (-1: at the end).
  void link(int32_t before) {
    int32_t prev = before >= 0 ? pieces[size_t(before)].prev : tail;
    for (int32_t i : made) {
      pieces[size_t(i)].prev = prev;
      if (prev >= 0) pieces[size_t(prev)].next = i;
      else head = i;
      prev = i;
    }
    pieces[size_t(prev)].next = before;
    if (before >= 0) pieces[size_t(before)].prev = prev;
    else tail = prev;
  }

  bool split(const std::string& text, size_t room) {
    arena.clear();
    pieces.clear();
    head = tail = -1;
    cached = false;
    if (text.size() + room > UINT32_MAX) return false;
    arena.reserve(text.size() + room);
    arena = text;
    if (!cut(0)) return false;
    if (!made.empty()) link(-1);
    return true;
  }

  std::string join() const {
    std::string out;
    out.reserve(arena.size());
    for (int32_t i = head; i >= 0; i = pieces[size_t(i)].next) out += piece(i);
    return out;
  }

  // Whether a piece after the first of a long key line leaves the block as
  // it was: no section header or blank line, no key.
  static bool plain_rest(std::string_view p) {
    return p[0] != '\n' && p[0] != '\r' && p[0] != '[' && p.find('=') == std::string_view::npos;
  }

  // The table's slot of `key`: its entry, or the empty slot it would take.
  size_t slot_of(std::string_view key) const {
    const size_t mask = slots.size() - 1;
    for (size_t h = std::hash<std::string_view>{}(key) & mask;; h = (h + 1) & mask)
      if (slots[h] == 0 || key_of(slots[h] - 1) == key) return h;
  }

  // Notes piece i as its key's first line unless one is noted.
  void note(int32_t i) {
    if ((used + 1) * 2 > slots.size()) {
      std::vector<int32_t> old(slots.size() * 2, 0);
      old.swap(slots);
      for (int32_t v : old)
        if (v) slots[slot_of(key_of(v - 1))] = v;
    }
    const size_t h = slot_of(key_of(i));
    if (slots[h] == 0) {
      slots[h] = i + 1;
      ++used;
    }
  }

  void cache(const char* sec) {
    section = sec;
    cached = true;
    slots.assign(64, 0);
    used = 0;
    header = end = -1;
    const size_t len = strlen(sec);
    for (int32_t i = head; i >= 0; i = pieces[size_t(i)].next) {
      const std::string_view p = piece(i);
      // is_header on the piece
      if (p.size() >= len + 2 && p[0] == '[' && p.compare(1, len, sec) == 0 && p[1 + len] == ']') {
        header = i;
        break;
      }
    }
    if (header < 0) return;
    for (int32_t i = pieces[size_t(header)].next; i >= 0; i = pieces[size_t(i)].next) {
      const std::string_view p = piece(i);
      if (p[0] == '\n' || p[0] == '\r' || p[0] == '[') {
        end = i;
        break;
      }
      if (p.find('=') != std::string_view::npos) note(i);
    }
  }

  // Ends the line of piece i as the writer does before a line of its own:
  // the piece and a CR LF, cut again, take its place. The piece now ending
  // the line, or -1 (the list unchanged) where the cut cannot stand for it.
  int32_t end_line(int32_t i) {
    const std::string text(piece(i));
    const size_t at = arena.size();
    arena.append(text).append("\r\n");
    if (!cut(at)) return -1;
    const int32_t p = pieces[size_t(i)].prev, n = pieces[size_t(i)].next;
    if (p >= 0) pieces[size_t(p)].next = n;
    else head = n;
    if (n >= 0) pieces[size_t(n)].prev = p;
    else tail = p;
    link(n);
    return made.back();
  }

  // Sets the key as with_key would; false (the text untouched) where this
  // edit cannot stand for it.
  bool set(const char* sec, const char* key, const char* value) {
    if (strchr(key, '=') || key[0] == '[' || key[0] == '\r' || key[0] == '\n') return false;
    const size_t mark = arena.size(), made_mark = pieces.size();
    auto undo = [&] {
      arena.resize(mark);
      pieces.resize(made_mark);
      return false;
    };
    arena.append(key).append("=").append(value).append("\r\n");
    if (!cut(mark)) return undo();
    const std::vector<int32_t> kv = made;
    if (!cached || section != sec) cache(sec);
    if (header < 0) {
      const size_t at = arena.size();
      arena.append("\r\n[").append(sec).append("]\r\n");
      if (!cut(at)) return undo();
      std::vector<int32_t> lines = made;
      if (tail >= 0 && !ends_line(tail) && end_line(tail) < 0) return undo();
      lines.insert(lines.end(), kv.begin(), kv.end());
      made = lines;
      link(-1);
      cached = false;
      return true;
    }
    const size_t h = slot_of(key);
    const bool found = slots[h] != 0;
    const int32_t old = found ? slots[h] - 1 : -1;
    const int32_t before = found ? old : end;
    int32_t prev = before >= 0 ? pieces[size_t(before)].prev : tail;
    // The key starts a line of its own: a line without its end gets one.
    const bool ended = ends_line(prev);
    if (!ended && (prev = end_line(prev)) < 0) return undo();
    made = kv;
    if (found) {
      // The key's piece goes; what followed it stays where it was.
      const int32_t next = pieces[size_t(old)].next;
      pieces[size_t(prev)].next = next;
      if (next >= 0) pieces[size_t(next)].prev = prev;
      else tail = prev;
      link(next);
    } else {
      link(end);
    }
    bool same = true;
    for (size_t i = 1; i < made.size(); ++i) same = same && plain_rest(piece(made[i]));
    if (!same || !ended) {  // a line ended anew may have been the header or a noted key
      cached = false;
    } else if (found) {
      slots[h] = made[0] + 1;
    } else {
      note(made[0]);
    }
    return true;
  }
};

}  // namespace

std::string jx_io_ini_with_key(const std::string* old, const char* section, const char* key, const char* value) {
  return with_key(old, section, key, value);
}

std::string jx_io_ini_with_keys(const std::string* old, const std::vector<JX_IO_STATE::IniKey>& keys) {
  std::string text = old ? *old : std::string();
  bool exists = old != nullptr;
  PieceList list;
  bool listed = false;  // the text is held in `list`
  // Room in the arena for the keys still to set, so that it seldom moves.
  size_t room = 0;
  for (const auto& k : keys) room += k.section.size() + k.key.size() + k.value.size() + 8;
  if (exists) listed = list.split(text, room + text.size() / 4);
  for (const auto& k : keys) {
    room -= k.section.size() + k.key.size() + k.value.size() + 8;
    if (listed && list.set(k.section.c_str(), k.key.c_str(), k.value.c_str())) continue;
    if (listed) text = list.join();
    text = with_key(exists ? &text : nullptr, k.section.c_str(), k.key.c_str(), k.value.c_str());
    exists = true;
    listed = list.split(text, room + text.size() / 4);
  }
  return listed ? list.join() : text;
}

namespace {

// The rewrite: the old file's lines with every key set in turn, written
// into a temporary file that replaces the old one only once it is complete,
// so the keys of one write land together or not at all.
int rewrite(const std::vector<JX_IO_STATE::IniKey>& keys, const char* file) {
  std::string text;
  bool exists = true;
  if (FILE* in = os_fopen(file, "rb")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, in)) > 0) text.append(buf, n);
    bool read_ok = !ferror(in);
    fclose(in);
    if (!read_ok) return 0;
  } else if (errno == ENOENT) {
    exists = false;
  } else {
    return 0;  // there but unreadable: keep it
  }
  text = jx_io_ini_with_keys(exists ? &text : nullptr, keys);
  return os_file_replace(file, text.data(), text.size());
}

// Writes the keys into `file`: in place inside the archive, else one rewrite.
// A failed rewrite is shown whatever the verbose switch, naming the file, so
// settings that did not reach the disk are not lost without a word.
int write_keys(const std::vector<JX_IO_STATE::IniKey>& keys, const char* file) {
  if (keys.empty() || g_io.writes_held) return 1;
  ++g_io.write_count;
  // A name without a file part (a program whose texts name no settings file
  // gets the bare folder) is no file to write: nothing to report.
  const size_t n = strlen(file);
  if (n == 0 || file[n - 1] == '\\' || file[n - 1] == '/') return 0;
  if (g_io.files) {
    if (JX_FILE* probe = jx_io_fopen(file, "rb")) {
      bool member = probe->entry != 0;
      jx_io_fclose(probe);
      if (member) {
        int r = 1;
        for (const auto& k : keys) r &= jx_io_ini_replace(k.section.c_str(), k.key.c_str(), k.value.c_str(), file);
        return r;
      }
    }
  }
  if (rewrite(keys, file)) {
    if (g_io.failed_shown == file) g_io.failed_shown.clear();
    return 1;
  }
  if (g_io.failed_shown != file) {
    g_io.failed_shown = file;
    jx_error_set_detail("%s", file);
    jx_io_raise_always(JX_IO_ERR_WRITE);
  }
  return 0;
}

}  // namespace

namespace {

// Where a read searches: the lines read once (a kept-open file's, or a read
// scope's), else the open file line by line.
struct Source {
  JX_FILE* f;
  JX_INI_TEXT* text;
  int32_t* pos;  // the read position in `text`
  char line[JX_IO_INI_LINE];
  bool find_section(const char* section) {
    return text ? text->find_section(section, pos) : ::find_section(f, section, line);
  }
  const char* find_key(const char* key) { return text ? text->find_key(key, pos) : ::find_key(f, key, line); }
  void rewind() {
    if (text) *pos = 0;
    else jx_io_rewind(f);
  }
  int32_t tell() { return text ? *pos : int32_t(jx_io_ftell(f)); }
  void seek(int32_t at) {
    if (text) *pos = at;
    else jx_io_fseek(f, at, SEEK_SET);
  }
};

}  // namespace

int jx_io_ini_read_string(const char* section, const char* key, char* out, int32_t size, const char* file) {
  if (out && size > 0) out[0] = 0;
  if (!section || !key || !out || size <= 0 || !file) {
    g_io.read_failed = 1;
    return 0;
  }
  JX_INI_CACHE* node = cache_find(file);
  ReadScope* scope = scope_find(file);
  int32_t top = 0;  // a plain read starts at the top
  Source src{nullptr, nullptr, &top, {}};
  if (node) {
    src.f = node->file;
    // The lines at the first read, from where the file was opened (a read
    // scope's, when it has them).
    if (!node->text) {
      if (JX_INI_TEXT* t = scope_text(scope)) {
        node->text = t;
        ++t->refs;
      } else if (src.f) {
        node->text = new JX_INI_TEXT;
        node->text->read(src.f);
        scope_keep(scope, node->text);
      }
      node->at = 0;
    }
    src.text = node->text;
    src.pos = &node->at;
  } else if (JX_INI_TEXT* t = scope_text(scope)) {
    src.text = t;
  } else {
    src.f = jx_io_fopen(file, "rb");
  }
  if (!src.f && !src.text) {
    jx_error_set_detail("%s", file);
    jx_io_raise(JX_IO_ERR_OPEN);
    g_io.read_failed = 1;
    return 0;
  }
  if (!node && scope && src.f) {
    JX_INI_TEXT* t = new JX_INI_TEXT;
    t->read(src.f);
    scope_keep(scope, t);
    text_release(t);
    jx_io_fclose(src.f);
    src.f = nullptr;
    src.text = t;
  }
  // Only a plain read without a scope has a file of its own to close.
  const bool own = !node && !src.text;
  if (!(node && node->section && strcmp(node->section, section) == 0)) {
    bool found = src.find_section(section);
    if (!found && node) {
      src.rewind();
      found = src.find_section(section);
    }
    if (!found) {
      jx_error_set_detail("%s,[%s]%s", file, section, key);
      jx_io_raise(JX_IO_ERR_SECTION);
      if (own) jx_io_fclose(src.f);
      g_io.read_failed = 1;
      return 0;
    }
    if (node) {
      if (node->section) jx_str_destroy(node->section);
      node->section = nullptr;
      jx_str_create(&node->section, section, 0);
      if (node->section && jx_io_verbose()) jx_mem_name(node->section, section);
      node->position = src.tell();
    }
  }
  const char* value = src.find_key(key);
  if (!value && node) {
    src.seek(node->position);
    value = src.find_key(key);
  }
  if (!value) {
    // A kept-open file goes back to its section: the search may have stopped
    // inside the next section, where a later read of this one would go on.
    if (node) src.seek(node->position);
    if (own) jx_io_fclose(src.f);
    jx_error_set_detail("%s,[%s]%s", file, section, key);
    if (jx_io_verbose() && g_io.quiet == 0) jx_io_raise(JX_IO_ERR_KEY);
    g_io.read_failed = 1;
    return 0;
  }
  if (own) jx_io_fclose(src.f);  // the value lives in `src`, not in the file
  size_t len = strlen(value);
  size_t n = len < size_t(size) ? len : size_t(size) - 1;
  memcpy(out, value, n);
  out[n] = 0;
  if (len >= size_t(size)) {
    jx_error_set_detail("[%s]%s=%s", section, key, value);
    jx_io_raise(JX_IO_ERR_VALUE_SIZE);
  }
  g_io.read_failed = 0;
  return int(n);
}

int jx_io_ini_reads_begin(const char* file) {
  if (!file) return 0;
  if (ReadScope* s = scope_find(file)) {
    ++s->depth;
    return 1;
  }
  g_scopes.push_back(ReadScope{file, 1, nullptr, 0});
  return 1;
}

void jx_io_ini_reads_end(const char* file) {
  if (!file) return;
  for (size_t i = 0; i < g_scopes.size(); ++i)
    if (g_scopes[i].file == file) {
      if (--g_scopes[i].depth <= 0) {
        text_release(g_scopes[i].text);
        g_scopes.erase(g_scopes.begin() + long(i));
      }
      return;
    }
}

int jx_io_ini_read_int(const char* section, const char* key, int* value, const char* file) {
  char buf[256];
  int r = jx_io_ini_read_string(section, key, buf, sizeof buf, file);
  jx_str_trim(buf);
  long v = jx_str_parse_long(buf, nullptr);
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  if (value) *value = r ? int(v) : 0;
  return r;
}

int jx_io_ini_read_float(const char* section, const char* key, float* value, const char* file) {
  char buf[256];
  int r = jx_io_ini_read_string(section, key, buf, sizeof buf, file);
  if (r && value) {
    const char* end = buf;
    double v = jx_str_parse_double(buf, &end);
    if (end != buf) *value = float(v);
  }
  return r;
}

int jx_io_ini_read_failed(int32_t query) { return query == 1 ? g_io.read_failed : 0; }

int jx_io_ini_set_mode(const char* file, uint8_t mode) {
  if (mode == JX_INI_QUIET_ON) {
    g_io.quiet = 3;
    return 1;
  }
  if (mode == JX_INI_QUIET_FLIP) {
    g_io.quiet ^= 3;
    return 1;
  }
  if (jx_profile_is_vk()) return 0;  // the older build keeps no file open
  if (!file) {
    jx_io_raise(JX_IO_ERR_INI_NULL);
    return 0;
  }
  if (!g_io.ini_cache) jx_list_create(&g_io.ini_cache);
  if (!g_io.ini_cache) return 0;
  JX_INI_CACHE* node = cache_find(file);
  if (mode == JX_INI_KEEP_OPEN) {
    if (node) {
      jx_error_set_detail("%s", file);
      jx_io_raise(JX_IO_ERR_INI_OPEN);
      return 0;
    }
    node = static_cast<JX_INI_CACHE*>(jx_mem_calloc(1, int32_t(sizeof(JX_INI_CACHE))));
    if (!node) return 0;
    if (jx_io_verbose()) jx_mem_name(node, file);
    node->file = jx_io_fopen(file, "rb");
    if (!node->file) {
      jx_mem_free(node);
      return 0;
    }
    jx_list_add(g_io.ini_cache, node);
    return 1;
  }
  if (mode == JX_INI_KEEP_CLOSE) {
    if (!node) {
      jx_error_set_detail("%s", file);
      jx_io_raise(JX_IO_ERR_INI_CLOSE);
      return 0;
    }
    if (node->section) jx_str_destroy(node->section);
    text_release(node->text);
    jx_io_fclose(node->file);
    jx_list_remove(g_io.ini_cache, node);
    jx_mem_free(node);
    return 1;
  }
  return 0;
}

void jx_io_ini_forget_cache() {
  jx_io_ini_forget_texts();
  if (!g_io.ini_cache) return;
  while (jx_list_count(g_io.ini_cache) > 0) {
    JX_INI_CACHE* c = static_cast<JX_INI_CACHE*>(jx_list_pop_first(g_io.ini_cache));
    if (!c) continue;
    if (c->section) jx_str_destroy(c->section);
    text_release(c->text);
    jx_mem_free(c);  // its file was closed with the other open files
  }
  jx_list_destroy(g_io.ini_cache);
  g_io.ini_cache = nullptr;
}

void jx_io_ini_forget_texts() {
  for (ReadScope& s : g_scopes) {
    text_release(s.text);
    s.text = nullptr;
  }
}

int jx_io_ini_write_string(const char* section, const char* key, const char* value, const char* file) {
  if (!section || !key || !value || !file) return 0;
  if (g_io.batch_depth > 0 && g_io.batch_file == file) {
    g_io.batch.push_back({section, key, value});
    return 1;
  }
  return write_keys({{section, key, value}}, file);
}

int jx_io_ini_batch_begin(const char* file) {
  if (!file) return 0;
  if (g_io.batch_depth > 0 && g_io.batch_file != file) return 0;
  if (g_io.batch_depth++ == 0) {
    g_io.batch_file = file;
    g_io.batch.clear();
  }
  return 1;
}

int jx_io_ini_batch_commit(const char* file) {
  if (!file || g_io.batch_depth == 0 || g_io.batch_file != file) return 0;
  if (--g_io.batch_depth > 0) return 1;
  std::vector<JX_IO_STATE::IniKey> keys;
  keys.swap(g_io.batch);
  g_io.batch_file.clear();
  return write_keys(keys, file);
}

int jx_io_ini_batch_discard(const char* file) {
  if (!file || g_io.batch_depth == 0 || g_io.batch_file != file) return 0;
  g_io.batch_depth = 0;
  g_io.batch.clear();
  g_io.batch_file.clear();
  return 1;
}

void jx_io_ini_hold_writes(int on) { g_io.writes_held = on != 0; }

int jx_io_ini_write_int(const char* section, const char* key, int value, const char* file) {
  char buf[16];
  snprintf(buf, sizeof buf, "%d", value);
  return jx_io_ini_write_string(section, key, buf, file);
}

int jx_io_ini_write_float(const char* section, const char* key, float value, const char* file) {
  char buf[64];
  snprintf(buf, sizeof buf, "%f", double(value));
  return jx_io_ini_write_string(section, key, buf, file);
}

int jx_io_ini_replace(const char* section, const char* key, const char* value, const char* file) {
  if (!section || !key || !value || !file) return 0;
  ++g_io.write_count;
  JX_FILE* f = jx_io_fopen(file, "r+t");
  if (!f) {
    jx_error_set_detail("%s", file);
    jx_io_raise(JX_IO_ERR_OPEN);
    return 0;
  }
  char line[JX_IO_INI_LINE];
  if (!find_section(f, section, line)) {
    jx_error_set_detail("%s, [%s]", file, section);
    jx_io_raise(JX_IO_ERR_SECTION);
    jx_io_fclose(f);
    return 0;
  }
  long start = -1;
  bool found = false;
  for (;;) {
    start = jx_io_ftell(f);
    if (!jx_io_fgets(line, JX_IO_INI_LINE, f) || line[0] == '[') break;
    if (key_value(line, key)) {
      found = true;
      break;
    }
  }
  if (!found) {
    jx_error_set_detail("%s, [%s]%s", file, section, key);
    jx_io_raise(JX_IO_ERR_KEY);
    jx_io_fclose(f);
    return 0;
  }
  std::string next = std::string(key) + "=" + value;
  if (next.size() != strlen(line)) {
    jx_error_set_detail("%s, [%s]%s=%s", file, section, key, value);
    jx_io_raise(JX_IO_ERR_VALUE_SIZE);
    jx_io_fclose(f);
    return 0;
  }
  int r = -1;
  if (jx_io_fseek(f, int32_t(start), SEEK_SET) == 0) r = jx_io_fputs(next.c_str(), f);
  jx_io_fclose(f);
  return r < 0 ? 0 : 1;  // a refused write is no replacement
}

void jx_io_write_mem_stats(const JX_MEM_STATS* s) {
  const char* path = jx_io_get_ini_path();
  if (!s || !path) return;
  auto clamp = [](int64_t v) { return int(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v); };
  const struct {
    const char* key;
    int64_t value;
  } rows[] = {
      {"TotalRAM", s->total_ram > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(s->total_ram)},
      {"FreeRAM", s->free_ram > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(s->free_ram)},
      {"UsedRAM", s->used_ram},
      {"MaxNumberAlloc", s->max_number_alloc},
      {"NumberAlloc", s->number_alloc},
      {"TotalSizeHeap", s->total_size_heap},
      {"MaxUsedHeap", s->max_used_heap},
      {"UsedHeap", s->used_heap},
  };
  jx_io_ini_batch_begin(path);
  for (const auto& r : rows) jx_io_ini_write_int("System", r.key, clamp(r.value), path);
  jx_io_ini_batch_commit(path);
}
