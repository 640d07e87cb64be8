// Placeholder: plain standard-heap allocation until the heap lands.
#include "platform/mem/jx_mem.h"

#include <cstdlib>
#include <cstring>

#include "os/os_sys.h"
#include "platform/error/jx_error.h"

static bool g_running = false;
static int32_t g_node_size = 0;
static JX_MEM_STATS_WRITER g_writer = nullptr;

int jx_mem_init(JX_MEM_INIT*) { g_running = true; return 1; }
int jx_mem_deinit() {
  g_running = false;
  if (g_writer) {
    JX_MEM_STATS s;
    jx_mem_get_stats(&s);
    g_writer(&s);
  }
  return 1;
}
void* jx_mem_malloc(int32_t size) { return size < 0 ? nullptr : malloc(size_t(size) ? size_t(size) : 1); }
void* jx_mem_calloc(int32_t count, int32_t size) { return count < 0 || size < 0 ? nullptr : calloc(size_t(count) + 1, size_t(size) + 1); }
void* jx_mem_realloc(void* p, int32_t size) { return size < 0 ? nullptr : realloc(p, size_t(size) ? size_t(size) : 1); }
int jx_mem_free(void* p) { if (!p) return 1; free(p); return 0; }
int jx_mem_name(void*, const char*) { return 1; }
void jx_mem_name_located(void*, const char*, const char*, int32_t) {}
void* jx_mem_malloc_fl(const char* f, int32_t l, int32_t size) { jx_error_set_file_line(f, l); return jx_mem_malloc(size); }
void* jx_mem_calloc_fl(const char* f, int32_t l, int32_t c, int32_t size) { jx_error_set_file_line(f, l); return jx_mem_calloc(c, size); }
void* jx_mem_realloc_fl(const char* f, int32_t l, void* p, int32_t size) { jx_error_set_file_line(f, l); return jx_mem_realloc(p, size); }
int jx_mem_free_fl(const char* f, int32_t l, void* p) { jx_error_set_file_line(f, l); return jx_mem_free(p); }
int jx_mem_name_fl(const char* f, int32_t l, void* p, const char* name) { jx_error_set_file_line(f, l); return jx_mem_name(p, name); }
const char* jx_mem_get_name(void*) { return nullptr; }
int32_t jx_mem_get_used() { return 0; }
int32_t jx_mem_get_peak() { return 0; }
int jx_mem_heap_check() { return 1; }
void* jx_mem_memset(void* p, int v, size_t n) { return memset(p, v, n); }
void* jx_mem_memcpy(void* d, const void* s, size_t n) { return memcpy(d, s, n); }
int jx_mem_memcmp(const void* a, const void* b, size_t n) { int r = memcmp(a, b, n); return r < 0 ? -1 : r > 0; }
uint64_t jx_mem_read_total_ram() { return os_memory_total(); }
uint64_t jx_mem_read_free_ram() { return os_memory_available(); }
void jx_mem_set_node_size(int32_t s) { g_node_size = s; }
int32_t jx_mem_get_node_size() { return g_node_size; }
bool jx_mem_running() { return g_running; }
void jx_mem_get_stats(JX_MEM_STATS* out) { *out = JX_MEM_STATS{}; }
void jx_mem_set_stats_writer(JX_MEM_STATS_WRITER w) { g_writer = w; }
