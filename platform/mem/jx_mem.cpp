// The tracking layer of the memory manager: records, names, counters, the leak
// report and the statistics. The heap itself is in jx_mem_heap.cpp.
//
// Each tracked allocation's record is an item of the tracking list (a JX_LIST
// whose header lives on the standard heap) and is also reachable from its
// block's header, so finding, appending and removing a record take constant
// time while the list keeps the order of allocation for the leak report.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os/os_sys.h"
#include "platform/base/jx_base.h"
#include "platform/error/jx_error.h"
#include "platform/mem/jx_mem_local.h"
#include "platform/msgbox/jx_msgbox.h"

namespace {

const char* const kMemErrors[] = {
    "Tried to free a NULL pointer!",
    "malloc() failed!",
    "JX INTERNAL ERROR:  couldn't malloc JX_MEM_ELE",
    "calloc failed!",
    "passed NULL pointer to realloc!",
    "Tried to malloc a zero length buffer",
    "Tried to name a NULL Pointer",
    "Tried to name a pointer that wasn't allocated with jx_mem_malloc",
    "Not enough heap. Allocating another buffer",
    "HEAP Error: Not a valid memory block",
    nullptr,
};

enum {
  ERR_FREE_NULL = 0,
  ERR_MALLOC = 1,
  ERR_RECORD = 2,
  ERR_CALLOC = 3,
  ERR_NAME_NULL = 6,
  ERR_NAME_UNTRACKED = 7,
};

const char kLocatedFormat[] = "%s (Allocated or Named in file: %s, on line: %d)";
const char kRenamedFormat[] = "%s (Previously known as %s)";
const char kBufferName[] = "jx_mem_name_buffer";

struct MemState {
  JX_MEM_INIT* init = nullptr;
  int module = -1;
  JX_MEM_HEAP heap{};
  JX_LIST* tracking = nullptr;
  JX_MEM_ELE* tail = nullptr;  // record of the tracking list's last node
  int64_t tracked = 0;
  int64_t peak_tracked = 0;
  int32_t count = 0;
  int32_t peak_count = 0;
  int32_t node_size = 0;
  int had_name = 0;
  char* name_buffer = nullptr;
  int32_t name_buffer_size = 0;
  uint64_t total_ram = 0, free_ram = 0;
  JX_MEM_STATS_WRITER writer = nullptr;
};

MemState g;

bool verbose() { return jx_error_is_verbose(g.init); }

void note_peaks(bool count_too) {
  if (g.tracked > g.peak_tracked) g.peak_tracked = g.tracked;
  if (count_too && g.count > g.peak_count) g.peak_count = g.count;
}

// Standard-heap allocations outside the manager's life, refusing what the
// manager would refuse.
void* plain_malloc(int32_t size) { return size < 0 ? nullptr : malloc(size_t(size)); }

JX_MEM_ELE* find_record(const void* p) {
  JX_MEM_BLOCK* b = jx_mem_block_of(&g.heap, p);
  return b ? b->record : nullptr;
}

// A new record joins the end of the tracking list. Its node is made before the
// payload's block, so that record, node and payload header tend to share a
// few cache lines. False (record not linked) when no list node can be had.
bool link_record(JX_MEM_ELE* rec) {
  rec->pointer = nullptr;
  rec->size = 0;
  rec->name = nullptr;
  rec->prev = g.tail;
  rec->next = nullptr;
  rec->node = jx_list_append_after(g.tracking, g.tail ? g.tail->node : nullptr, rec);
  if (rec->node == nullptr) return false;
  if (g.tail) g.tail->next = rec;
  g.tail = rec;
  return true;
}

// Records are blocks of this heap that no caller has seen: released unchecked.
void release_record_block(JX_MEM_ELE* rec) {
  jx_mem_block_release(&g.heap, reinterpret_cast<JX_MEM_BLOCK*>(reinterpret_cast<uint8_t*>(rec) - JX_MEM_BLOCK_HEADER));
}

// The header of a payload this module has just had from the heap layer.
JX_MEM_BLOCK* header_of(void* p) { return reinterpret_cast<JX_MEM_BLOCK*>(static_cast<uint8_t*>(p) - JX_MEM_BLOCK_HEADER); }

void attach_record(JX_MEM_ELE* rec, void* p, int32_t size) {
  rec->pointer = p;
  rec->size = size;
  header_of(p)->record = rec;
}

void drop_record(JX_MEM_ELE* rec) {
  JX_MEM_ELE* prev = rec->prev;
  JX_MEM_ELE* next = rec->next;
  if (next)
    next->prev = prev;
  else
    g.tail = prev;
  if (prev) prev->next = next;
  jx_list_unlink_node(g.tracking, prev ? prev->node : nullptr, rec->node);
}

// Untracked allocations (names, their temporaries) go through the node-size word.
char* alloc_untracked(int64_t size) {
  if (size > JX_MEM_MAX_SIZE) return nullptr;
  const int32_t saved = g.node_size;
  g.node_size = int32_t(size);
  char* p = static_cast<char*>(jx_mem_malloc(int32_t(size)));
  g.node_size = saved;
  return p;
}

void free_untracked(char* p) {
  if (p == nullptr) return;
  const int32_t saved = g.node_size;
  g.node_size = int32_t(strlen(p) + 1);
  jx_mem_free(p);
  g.node_size = saved;
}

char* copy_untracked(const char* text) {
  const size_t len = strlen(text);
  char* p = alloc_untracked(int64_t(len) + 1);
  if (p) memcpy(p, text, len + 1);
  return p;
}

}  // namespace

void jx_mem_raise(int row) { jx_error_raise(g.module, row, g.init); }
JX_MEM_HEAP* jx_mem_heap() { return &g.heap; }
JX_LIST* jx_mem_tracking_list() { return g.tracking; }
int32_t jx_mem_count() { return g.count; }
int jx_mem_had_name() { return g.had_name; }

int jx_mem_init(JX_MEM_INIT* init) {
  // The list sits below this module: it allocates through what it is handed here.
  static const JX_LIST_ALLOCATOR kAllocator = {jx_mem_set_node_size, jx_mem_malloc, jx_mem_free};
  jx_list_set_allocator(&kAllocator);
  g.init = init;
  g.total_ram = jx_mem_read_total_ram();
  g.free_ram = jx_mem_read_free_ram();
  g.module = jx_error_register("Memory", kMemErrors);
  g.tracked = g.peak_tracked = 0;
  g.count = g.peak_count = 0;
  g.had_name = 0;
  const int32_t size = init && init->heap_size ? init->heap_size : JX_MEM_DEFAULT_HEAP;
  if (!jx_mem_buffer_add(&g.heap, size)) {
    jx_dsp_message_box("HEAP INIT FAILED", nullptr, 0);
    return 0;
  }
  JX_LIST* list = nullptr;
  if (!jx_list_create(&list)) {  // created on the standard heap: no list exists yet
    jx_mem_buffers_release(&g.heap);
    jx_dsp_message_box("HEAP INIT FAILED", nullptr, 0);
    return 0;
  }
  g.tracking = list;
  g.tail = nullptr;
  jx_msgbox_set_file_line(1);
  g.name_buffer = static_cast<char*>(jx_mem_malloc(JX_MEM_NAME_BUFFER_SIZE));
  g.name_buffer_size = g.name_buffer ? JX_MEM_NAME_BUFFER_SIZE : 0;
  if (g.name_buffer && verbose()) jx_mem_name(g.name_buffer, kBufferName);
  return 1;
}

int jx_mem_deinit() {
  if (g.name_buffer) {
    jx_mem_free(g.name_buffer);
    g.name_buffer = nullptr;
    g.name_buffer_size = 0;
  }
  if (g.tracking) {
    if (verbose()) {
      for (JX_LIST_NODE* n = g.tracking->first; n; n = n->next) {
        const JX_MEM_ELE* rec = static_cast<const JX_MEM_ELE*>(n->data);
        const char* name = rec->name ? rec->name : "";
        std::string text(strlen(name) + 80, '\0');
        const int len = snprintf(text.data(), text.size(), "Pointer not freed before exit! Name: '%s' Size: '%d'",
                                 name, int(rec->size));
        text.resize(len > 0 ? size_t(len) : 0);
        jx_dsp_message_box(text.c_str(), "Memory Info", 0);
      }
    }
    jx_list_destroy(g.tracking);  // its header goes back to the standard heap
    g.tracking = nullptr;
    g.tail = nullptr;
    jx_msgbox_set_file_line(0);
  }
  if (g.writer) {
    JX_MEM_STATS stats;
    jx_mem_get_stats(&stats);
    g.writer(&stats);
  }
  jx_mem_buffers_release(&g.heap);
  // Nothing can raise a Memory error from here on; the record may not outlive us.
  const JX_MEM_INIT* init = g.init;
  g.init = nullptr;
  g.module = -1;
  const bool loud = jx_error_is_verbose(init);
  if (g.tracked > 0) {
    if (loud) {
      char text[96];
      snprintf(text, sizeof text, "Memory not all freed: %ld bytes left", long(g.tracked));
      jx_error_alert(text);
    }
    return 0;
  }
  if (g.tracked < 0) {
    if (loud) {
      char text[96];
      snprintf(text, sizeof text, "More memory freed with jx_mem than allocated: %ld bytes", long(g.tracked));
      jx_error_alert(text);
    }
    return 0;
  }
  return 1;
}

void* jx_mem_malloc(int32_t size) {
  if (g.tracking == nullptr) return plain_malloc(size);
  JX_MEM_ELE* rec = nullptr;
  if (g.node_size == 0) {
    rec = static_cast<JX_MEM_ELE*>(jx_mem_block_alloc(&g.heap, JX_MEM_RECORD_SIZE));
    if (rec && !link_record(rec)) {
      release_record_block(rec);
      rec = nullptr;
    }
    if (rec == nullptr) {
      jx_mem_raise(ERR_RECORD);
      return nullptr;
    }
  }
  void* p = jx_mem_block_alloc(&g.heap, size);
  if (p == nullptr) {
    if (rec) {
      drop_record(rec);
      release_record_block(rec);
    }
    jx_error_set_detail("Heap Size = %d, Buffer Size = %d", int(g.tracked), int(size));
    jx_mem_raise(ERR_MALLOC);
    return nullptr;
  }
  if (rec) {
    attach_record(rec, p, size);
    g.tracked += JX_MEM_RECORD_SIZE;
    g.count++;
  }
  g.tracked += size;
  note_peaks(true);
  return p;
}

void* jx_mem_calloc(int32_t count, int32_t size) {
  const int64_t total = int64_t(count) * int64_t(size);
  const bool refused = count < 0 || size < 0 || total > JX_MEM_MAX_SIZE;
  if (g.tracking == nullptr) return refused ? nullptr : calloc(size_t(count), size_t(size));
  JX_MEM_ELE* rec = static_cast<JX_MEM_ELE*>(jx_mem_block_alloc(&g.heap, JX_MEM_RECORD_SIZE));
  if (rec && !link_record(rec)) {
    release_record_block(rec);
    rec = nullptr;
  }
  if (rec == nullptr) {
    jx_mem_raise(ERR_RECORD);
    return nullptr;
  }
  void* p = refused ? nullptr : jx_mem_block_alloc(&g.heap, total);
  if (p == nullptr) {
    drop_record(rec);
    release_record_block(rec);
    jx_mem_raise(ERR_CALLOC);
    return nullptr;
  }
  attach_record(rec, p, int32_t(total));
  memset(p, 0, size_t(total));
  g.tracked += total + JX_MEM_RECORD_SIZE;
  g.count++;
  note_peaks(true);
  return p;
}

void* jx_mem_realloc(void* p, int32_t size) {
  if (g.tracking == nullptr) return size < 0 ? nullptr : realloc(p, size_t(size));
  if (p == nullptr) {
    g.had_name = 0;
    return jx_mem_malloc(size);
  }
  // One lookup serves the record and the resize.
  JX_MEM_BLOCK* block = jx_mem_block_of(&g.heap, p);
  JX_MEM_ELE* rec = block ? block->record : nullptr;
  g.had_name = rec && rec->name ? 1 : 0;
  if (block == nullptr) {
    jx_mem_raise(9);
    return nullptr;
  }
  if (rec) g.tracked -= rec->size + JX_MEM_RECORD_SIZE;
  void* np = jx_mem_block_resize(&g.heap, block, size);
  if (np == nullptr) {
    // The block stays allocated and valid, so it keeps its record.
    if (rec) g.tracked += rec->size + JX_MEM_RECORD_SIZE;
    return nullptr;
  }
  g.tracked += size;
  if (rec) {
    rec->pointer = np;
    rec->size = size;
    g.tracked += JX_MEM_RECORD_SIZE;
    header_of(np)->record = rec;
  } else {
    jx_error_alert("Trying to jx_mem_realloc() something that did not add with jx_mem_malloc");
  }
  note_peaks(false);
  return np;
}

int jx_mem_free(void* p) {
  if (g.tracking == nullptr || p == g.tracking) {
    free(p);
    return 0;
  }
  if (p == nullptr) {
    jx_mem_raise(ERR_FREE_NULL);
    return 1;
  }
  // The pointer is checked once; record and block are released from that.
  // Record, its neighbours and its node lie apart from the payload: their
  // lines are asked for early and arrive while the payload's block is
  // released (the order of the releases changes nothing: merging is complete
  // after each).
  JX_MEM_BLOCK* block = jx_mem_block_of(&g.heap, p);
  JX_MEM_ELE* rec = g.node_size == 0 && block ? block->record : nullptr;
  if (rec) {
    __builtin_prefetch(rec, 1);
    __builtin_prefetch(header_of(rec), 1);
  }
  if (block)
    jx_mem_block_release(&g.heap, block);
  else
    jx_mem_raise(9);
  if (rec) {
    __builtin_prefetch(rec->prev, 1);
    __builtin_prefetch(rec->next, 1);
    __builtin_prefetch(rec->node, 1);
    free_untracked(rec->name);
    g.tracked -= rec->size + JX_MEM_RECORD_SIZE;
    drop_record(rec);
    release_record_block(rec);
  }
  if (g.node_size) {
    g.tracked -= g.node_size;
    return 0;
  }
  // The count is the number of live records: only a record's release lowers it.
  if (rec)
    g.count--;
  else
    jx_error_alert("Warning, did not add with jx_malloc()");
  return 0;
}

int jx_mem_name(void* p, const char* name) {
  if (name == nullptr || g.tracking == nullptr) return 0;
  if (p == nullptr) {
    jx_mem_raise(ERR_NAME_NULL);
    return 0;
  }
  JX_MEM_ELE* rec = find_record(p);
  if (rec == nullptr) {
    jx_error_set_detail("Name: %s", name);
    jx_mem_raise(ERR_NAME_UNTRACKED);
    return 0;
  }
  if (rec->name == nullptr || jx_profile_is_vk()) {
    // The copy is made before the old name goes: the new name may be the old one.
    char* copy = copy_untracked(name);
    free_untracked(rec->name);
    rec->name = copy;
    return 1;
  }
  const int64_t need = int64_t(strlen(name)) + int64_t(strlen(rec->name)) + int64_t(sizeof kRenamedFormat);
  char* tmp = alloc_untracked(need);
  if (tmp == nullptr) return 1;  // the old name stays
  snprintf(tmp, size_t(need), kRenamedFormat, name, rec->name);
  free_untracked(rec->name);
  rec->name = copy_untracked(tmp);
  const int32_t saved = g.node_size;
  g.node_size = int32_t(need);
  jx_mem_free(tmp);
  g.node_size = saved;
  return 1;
}

void jx_mem_name_located(void* p, const char* name, const char* file, int32_t line) {
  if (g.name_buffer == nullptr) return;
  const int64_t need =
      int64_t(name ? strlen(name) : 0) + int64_t(file ? strlen(file) : 0) + int64_t(strlen(kLocatedFormat)) + 10;
  if (need > g.name_buffer_size) {
    char* grown = need <= JX_MEM_MAX_SIZE ? static_cast<char*>(jx_mem_realloc(g.name_buffer, int32_t(need))) : nullptr;
    if (grown == nullptr) return;  // the old buffer stays; this name is dropped
    g.name_buffer = grown;
    g.name_buffer_size = int32_t(need);
    if (verbose()) jx_mem_name(g.name_buffer, kBufferName);
  }
  snprintf(g.name_buffer, size_t(g.name_buffer_size), kLocatedFormat, name ? name : "", file ? file : "", int(line));
  jx_mem_name(p, g.name_buffer);
}

void* jx_mem_malloc_fl(const char* file, int32_t line, int32_t size) {
  jx_error_set_file_line(file, line);
  void* p = jx_mem_malloc(size);
  if (p) jx_mem_name_located(p, nullptr, file, line);
  return p;
}

void* jx_mem_calloc_fl(const char* file, int32_t line, int32_t count, int32_t size) {
  jx_error_set_file_line(file, line);
  void* p = jx_mem_calloc(count, size);
  if (p) jx_mem_name_located(p, nullptr, file, line);
  return p;
}

void* jx_mem_realloc_fl(const char* file, int32_t line, void* p, int32_t size) {
  jx_error_set_file_line(file, line);
  void* np = jx_mem_realloc(p, size);
  if (np && !g.had_name) jx_mem_name_located(np, nullptr, file, line);
  return np;
}

int jx_mem_free_fl(const char* file, int32_t line, void* p) {
  jx_error_set_file_line(file, line);
  return jx_mem_free(p);
}

int jx_mem_name_fl(const char* file, int32_t line, void* p, const char* name) {
  jx_error_set_file_line(file, line);
  return jx_mem_name(p, name);
}

const char* jx_mem_get_name(void* p) {
  if (p == nullptr || g.tracking == nullptr) {
    jx_mem_raise(ERR_NAME_NULL);
    return nullptr;
  }
  const JX_MEM_ELE* rec = find_record(p);
  return rec ? rec->name : nullptr;
}

int32_t jx_mem_get_used() { return int32_t(g.tracked); }
int32_t jx_mem_get_peak() { return int32_t(g.peak_tracked); }
int jx_mem_heap_check() { return jx_mem_heap_check_of(&g.heap); }

void* jx_mem_memset(void* p, int value, size_t count) { return memset(p, value, count); }
void* jx_mem_memcpy(void* dst, const void* src, size_t count) { return memcpy(dst, src, count); }
int jx_mem_memcmp(const void* a, const void* b, size_t count) {
  const int r = memcmp(a, b, count);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

uint64_t jx_mem_read_total_ram() { return g.total_ram = os_memory_total(); }
uint64_t jx_mem_read_free_ram() { return os_memory_available(); }

void jx_mem_set_node_size(int32_t size) { g.node_size = size; }
int32_t jx_mem_get_node_size() { return g.node_size; }
bool jx_mem_running() { return g.tracking != nullptr; }

void jx_mem_get_stats(JX_MEM_STATS* out) {
  out->used_ram = int32_t(g.peak_tracked);
  out->max_number_alloc = g.peak_count;
  out->max_used_heap = int32_t(g.heap.peak_used_heap);
  out->total_size_heap = int32_t(g.heap.free_heap);
  out->total_ram = g.total_ram;
  out->free_ram = g.free_ram;
  out->buffers = g.heap.buffers;
  out->number_alloc = g.count;
  out->used_heap = int32_t(g.heap.used_heap - int64_t(g.heap.buffers) * JX_MEM_BLOCK_HEADER);
}

void jx_mem_set_stats_writer(JX_MEM_STATS_WRITER writer) { g.writer = writer; }
