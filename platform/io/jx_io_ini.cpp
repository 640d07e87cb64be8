// The INI layer: reads (archive first, then disk), the kept-open cache, writes
// by rewriting into a temporary file renamed over the old one, in-place
// replacement inside the archive, and the memory statistics writer.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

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

// Writes one piece read by fgets from the old file: its line end, LF or
// CR LF, becomes CR LF; a piece without one is written as it stands.
struct Writer {
  FILE* out;
  bool ended = true;  // the output so far ends with a line end
  void piece(const char* s) {
    size_t n = strlen(s);
    if (n > 0 && s[n - 1] == '\n') {
      --n;
      if (n > 0 && s[n - 1] == '\r') --n;
      fwrite(s, 1, n, out);
      fputs("\r\n", out);
      ended = true;
    } else {
      fputs(s, out);
      ended = n == 0 ? ended : false;
    }
  }
  // Our own lines start on a line of their own, even after a last line
  // without a line end.
  void line(const char* text) {
    if (!ended) fputs("\r\n", out);
    fputs(text, out);
    ended = true;
  }
};

// The rewrite: the old file's lines with the key set, into a temporary file
// that replaces the old one only once it is complete.
int rewrite(const char* section, const char* key, const char* value, const char* file) {
  FILE* out = os_file_replace_open(file);
  if (!out) return 0;
  FILE* in = os_fopen(file, "rb");
  if (!in && errno != ENOENT) {  // there but unreadable: keep it
    os_file_replace_abort(out);
    return 0;
  }
  Writer w{out};
  const std::string sec = section, kv = std::string(key) + "=" + value + "\r\n";
  if (!in) {
    w.line(("[" + sec + "]\r\n" + kv).c_str());
  } else {
    char line[JX_IO_INI_LINE];
    bool found = false;
    while (fgets(line, sizeof line, in)) {
      w.piece(line);
      if (is_header(line, section)) {
        found = true;
        break;
      }
    }
    if (!found) {
      w.line(("\r\n[" + sec + "]\r\n" + kv).c_str());
    } else {
      // The key goes where the section's first block ends, or replaces the key line.
      bool keep = false;
      while (fgets(line, sizeof line, in)) {
        if (key_value(line, key)) break;
        if (line[0] == '\n' || line[0] == '\r' || line[0] == '[') {
          keep = true;
          break;
        }
        w.piece(line);
      }
      w.line(kv.c_str());
      if (keep) w.piece(line);
      while (fgets(line, sizeof line, in)) w.piece(line);
    }
    bool read_ok = !ferror(in);
    fclose(in);
    if (!read_ok) {
      os_file_replace_abort(out);
      return 0;
    }
  }
  return os_file_replace_commit(out);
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
  if (g_io.files) {
    if (JX_FILE* probe = jx_io_fopen(file, "rb")) {
      bool member = probe->entry != 0;
      jx_io_fclose(probe);
      if (member) return jx_io_ini_replace(section, key, value, file);
    }
  }
  return rewrite(section, key, value, file);
}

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
  // A key that cannot be written is skipped.
  for (const auto& r : rows) jx_io_ini_write_int("System", r.key, clamp(r.value), path);
}
