// Placeholder: plain files only, until the archive and INI layer land.
#include "platform/io/jx_io.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

static JX_IO_INIT* g_init = nullptr;
static uint32_t g_bytes = 0;
static int g_failed = 0;

int jx_io_init(JX_IO_INIT* init) { g_init = init; return 1; }
int jx_io_deinit() { return 1; }
JX_FILE* jx_io_fopen(const char* name, const char* mode) {
  if (!name || !*name) return nullptr;
  std::string n(name);
  for (char& c : n) if (c == '\\') c = '/';
  FILE* s = fopen(n.c_str(), mode);
  if (!s) return nullptr;
  JX_FILE* f = static_cast<JX_FILE*>(calloc(1, sizeof(JX_FILE)));
  f->stream = s;
  f->name = strdup(name);
  f->open = 1;
  jx_io_parse_mode(f, mode);
  return f;
}
int jx_io_fclose(JX_FILE* f) { if (!f) return -1; int r = fclose(f->stream); free(f->name); free(f); return r; }
size_t jx_io_fread(void* b, size_t s, size_t c, JX_FILE* f) { size_t n = fread(b, s, c, f->stream); g_bytes += uint32_t(n * s); return n; }
int jx_io_fgetc(JX_FILE* f) { return fgetc(f->stream); }
char* jx_io_fgets(char* b, int n, JX_FILE* f) {
  char* r = fgets(b, n, f->stream);
  if (r) { size_t l = strlen(b); while (l && (b[l - 1] == '\n' || b[l - 1] == '\r')) b[--l] = 0; }
  return r;
}
long jx_io_fwrite(const void* b, size_t s, size_t c, JX_FILE* f) { return long(fwrite(b, s, c, f->stream)); }
int jx_io_fputc(int c, JX_FILE* f) { return fputc(c, f->stream); }
int jx_io_fputs(const char* s, JX_FILE* f) { return fputs(s, f->stream); }
int jx_io_fseek(JX_FILE* f, int32_t o, int w) { return fseek(f->stream, o, w); }
long jx_io_ftell(JX_FILE* f) { return ftell(f->stream); }
int jx_io_feof(JX_FILE* f) { return feof(f->stream) ? 16 : 0; }
void jx_io_rewind(JX_FILE* f) { rewind(f->stream); }
int jx_io_flush(JX_FILE* f) { return fflush(f->stream); }
int jx_io_is_open(JX_FILE* f) { return f ? f->open : 0; }
JX_FILE* jx_io_file_init() { return static_cast<JX_FILE*>(calloc(1, sizeof(JX_FILE))); }
int jx_io_file_deinit(JX_FILE* f) { if (!f) return 0; free(f->name); free(f); return 1; }
void jx_io_parse_mode(JX_FILE* f, const char* m) {
  f->mode = 0;
  if (strpbrk(m, "+wa")) f->mode |= JX_IO_MODE_WRITE;
  if (strchr(m, 'r') || strstr(m, "w+")) f->mode |= JX_IO_MODE_READ;
}
void jx_io_get_current_dir(char* b, int n) { if (getcwd(b, size_t(n - 1))) strcat(b, "/"); }
const char* jx_io_get_ini_path() { return g_init ? g_init->ini_name : nullptr; }
int jx_io_exists(const char* name, int) { JX_FILE* f = jx_io_fopen(name, "rb"); if (!f) return 0; jx_io_fclose(f); return 2; }
int jx_io_fgetdir(const char*, char* b, int) { if (b) b[0] = 0; return 0; }
int jx_io_copy_file(const char*, const char*, int) { return 0; }
uint32_t jx_io_get_bytes_read() { return g_bytes; }
void jx_io_set_bytes_read(uint32_t v) { g_bytes = v; }
long jx_io_size(JX_FILE* f) { long p = ftell(f->stream); fseek(f->stream, 0, SEEK_END); long s = ftell(f->stream); fseek(f->stream, p, SEEK_SET); return s; }

int jx_io_ini_read_string(const char* section, const char* key, char* out, int32_t size, const char* file) {
  if (out && size > 0) out[0] = 0;
  g_failed = 1;
  JX_FILE* f = jx_io_fopen(file, "rb");
  if (!f) return 0;
  char line[256];
  bool in = false;
  size_t kl = strlen(key);
  while (jx_io_fgets(line, sizeof line, f)) {
    if (line[0] == '[') {
      if (in) break;
      size_t sl = strlen(section);
      in = strncmp(line + 1, section, sl) == 0 && line[1 + sl] == ']';
      continue;
    }
    if (in && strncmp(line, key, kl) == 0 && line[kl] == '=') {
      snprintf(out, size_t(size), "%s", line + kl + 1);
      jx_io_fclose(f);
      g_failed = 0;
      return int(strlen(out));
    }
  }
  jx_io_fclose(f);
  return 0;
}
int jx_io_ini_read_int(const char* s, const char* k, int* v, const char* f) { char b[256]; int r = jx_io_ini_read_string(s, k, b, 256, f); *v = atoi(b); return r; }
int jx_io_ini_read_float(const char* s, const char* k, float* v, const char* f) { char b[256]; int r = jx_io_ini_read_string(s, k, b, 256, f); if (r) *v = strtof(b, nullptr); return r; }
int jx_io_ini_read_failed(int32_t q) { return q == 1 ? g_failed : 0; }
int jx_io_ini_set_mode(const char*, uint8_t m) { return m >= 1 && m <= 4; }
int jx_io_ini_write_string(const char*, const char*, const char*, const char*) { return 0; }
int jx_io_ini_write_int(const char* s, const char* k, int v, const char* f) { char b[32]; snprintf(b, sizeof b, "%d", v); return jx_io_ini_write_string(s, k, b, f); }
int jx_io_ini_write_float(const char* s, const char* k, float v, const char* f) { char b[64]; snprintf(b, sizeof b, "%f", double(v)); return jx_io_ini_write_string(s, k, b, f); }
int jx_io_ini_replace(const char*, const char*, const char*, const char*) { return 0; }
