// The INI layer: reads (archive first, then disk), the kept-open cache, writes
// by rewriting into a temporary file renamed over the old one, in-place
// replacement inside the archive, and the memory statistics writer.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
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
  bool next(std::string* piece) {
    if (at >= text.size()) return false;
    size_t end = at;
    while (end < text.size() && end - at < JX_IO_INI_LINE - 1)
      if (text[end++] == '\n') break;
    // As fgets hands it on: text up to an embedded NUL, if any.
    piece->assign(text.c_str() + at);
    if (piece->size() > end - at) piece->resize(end - at);
    at = end;
    return true;
  }
};

// Writes one piece of the old file: its line end, LF or CR LF, becomes
// CR LF; a piece without one is written as it stands.
struct Writer {
  std::string out;
  bool ended = true;  // the output so far ends with a line end
  void piece(const std::string& s) {
    size_t n = s.size();
    if (n > 0 && s[n - 1] == '\n') {
      --n;
      if (n > 0 && s[n - 1] == '\r') --n;
      out.append(s, 0, n);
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
  Pieces in{*old};
  std::string line;
  bool found = false;
  while (in.next(&line)) {
    w.piece(line);
    if (is_header(line.c_str(), section)) {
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
    if (key_value(line.c_str(), key)) break;
    if (line[0] == '\n' || line[0] == '\r' || line[0] == '[') {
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
  for (const auto& k : keys) {
    text = with_key(exists ? &text : nullptr, k.section.c_str(), k.key.c_str(), k.value.c_str());
    exists = true;
  }
  return os_file_replace(file, text.data(), text.size());
}

// Writes the keys into `file`: in place inside the archive, else one rewrite.
// A failed rewrite is shown whatever the verbose switch, naming the file, so
// settings that did not reach the disk are not lost without a word.
int write_keys(const std::vector<JX_IO_STATE::IniKey>& keys, const char* file) {
  if (keys.empty() || g_io.writes_held) return 1;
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

int jx_io_ini_read_string(const char* section, const char* key, char* out, int32_t size, const char* file) {
  if (out && size > 0) out[0] = 0;
  if (!section || !key || !out || size <= 0 || !file) {
    g_io.read_failed = 1;
    return 0;
  }
  JX_INI_CACHE* node = cache_find(file);
  JX_FILE* f = node ? node->file : jx_io_fopen(file, "rb");
  if (!f) {
    jx_error_set_detail("%s", file);
    jx_io_raise(JX_IO_ERR_OPEN);
    g_io.read_failed = 1;
    return 0;
  }
  char line[JX_IO_INI_LINE];
  if (!(node && node->section && strcmp(node->section, section) == 0)) {
    bool found = find_section(f, section, line);
    if (!found && node) {
      jx_io_rewind(f);
      found = find_section(f, section, line);
    }
    if (!found) {
      jx_error_set_detail("%s,[%s]%s", file, section, key);
      jx_io_raise(JX_IO_ERR_SECTION);
      if (!node) jx_io_fclose(f);
      g_io.read_failed = 1;
      return 0;
    }
    if (node) {
      if (node->section) jx_str_destroy(node->section);
      node->section = nullptr;
      jx_str_create(&node->section, section, 0);
      if (node->section && jx_io_verbose()) jx_mem_name(node->section, section);
      node->position = int32_t(jx_io_ftell(f));
    }
  }
  const char* value = find_key(f, key, line);
  if (!value && node) {
    jx_io_fseek(f, node->position, SEEK_SET);
    value = find_key(f, key, line);
  }
  if (!value) {
    // A kept-open file goes back to its section: the search may have stopped
    // inside the next section, where a later read of this one would go on.
    if (node)
      jx_io_fseek(f, node->position, SEEK_SET);
    else
      jx_io_fclose(f);
    jx_error_set_detail("%s,[%s]%s", file, section, key);
    if (jx_io_verbose() && g_io.quiet == 0) jx_io_raise(JX_IO_ERR_KEY);
    g_io.read_failed = 1;
    return 0;
  }
  if (!node) jx_io_fclose(f);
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
    jx_io_fclose(node->file);
    jx_list_remove(g_io.ini_cache, node);
    jx_mem_free(node);
    return 1;
  }
  return 0;
}

void jx_io_ini_forget_cache() {
  if (!g_io.ini_cache) return;
  while (jx_list_count(g_io.ini_cache) > 0) {
    JX_INI_CACHE* c = static_cast<JX_INI_CACHE*>(jx_list_pop_first(g_io.ini_cache));
    if (!c) continue;
    if (c->section) jx_str_destroy(c->section);
    jx_mem_free(c);  // its file was closed with the other open files
  }
  jx_list_destroy(g_io.ini_cache);
  g_io.ini_cache = nullptr;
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
