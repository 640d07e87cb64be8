// jx_mem: the memory manager: tracked allocations on the library's own heap.
//
// Large buffers from the standard heap are carved into blocks by best fit and
// neighbouring free blocks merge on release. Every allocation made through
// jx_mem_malloc/calloc/realloc while the tracking list exists carries a record
// (payload, requested size, optional name); counters and peaks feed the
// statistics written to the settings INI at deinit, and each allocation still
// held at deinit gets a leak box when the module is verbose. Before init and
// after deinit every operation goes to the standard heap untracked.
//
// Failures: allocations return null (a negative size, a count x size product
// or a rounded size beyond JX_MEM_MAX_SIZE is refused the same way); a pointer
// that is not a live block of the heap is refused with "Memory" error 9: no
// memory outside the heap's buffers is read and nothing is freed. A failed
// resize leaves the block, its record and the counters as they were. The
// allocation count is the number of live records: releasing an untracked
// block does not lower it.
//
// Tracked bytes: the requested sizes, one record per tracked allocation, and
// whatever is allocated under the node-size word (names, and the nodes of the
// tracking list itself while their records live).
//
// Threads: the heap and its counters are used from the main thread only; no
// call may run on the timer thread.
#pragma once
#include <cstddef>
#include <cstdint>

// Heap geometry on this machine: payloads and headers are rounded to
// JX_MEM_ALIGN bytes; a block costs JX_MEM_BLOCK_HEADER bytes of header; each
// tracked allocation also counts one record of JX_MEM_RECORD_SIZE bytes.
enum : int32_t {
  JX_MEM_ALIGN = 16,
  JX_MEM_BLOCK_HEADER = 64,
  JX_MEM_BUFFER_HEADER = 80,
  JX_MEM_RECORD_SIZE = 48,
  JX_MEM_DEFAULT_HEAP = 5242880,  // first buffer when the init record says 0
  JX_MEM_GROW_MIN = 1048576,      // a grown buffer has at least this much
  JX_MEM_NAME_BUFFER_SIZE = 256,
  // Largest request: its rounded size plus the headers stays within int32.
  JX_MEM_MAX_SIZE = (INT32_MAX - JX_MEM_BUFFER_HEADER - JX_MEM_BLOCK_HEADER) & ~(JX_MEM_ALIGN - 1),
};

struct JX_MEM_INIT {
  int32_t verbose;    // the module's verbose switch
  int32_t heap_size;  // first heap buffer in bytes; 0 means 5 MB
};

int jx_mem_init(JX_MEM_INIT* init);  // 1, or 0 when the first buffer cannot be had
int jx_mem_deinit();                 // 1, or 0 when the tracked bytes do not balance

void* jx_mem_malloc(int32_t size);
void* jx_mem_calloc(int32_t count, int32_t size);
void* jx_mem_realloc(void* p, int32_t size);
int jx_mem_free(void* p);  // 0; 1 for a null pointer
int jx_mem_name(void* p, const char* name);
void jx_mem_name_located(void* p, const char* name, const char* file, int32_t line);

void* jx_mem_malloc_fl(const char* file, int32_t line, int32_t size);
void* jx_mem_calloc_fl(const char* file, int32_t line, int32_t count, int32_t size);
void* jx_mem_realloc_fl(const char* file, int32_t line, void* p, int32_t size);
int jx_mem_free_fl(const char* file, int32_t line, void* p);
int jx_mem_name_fl(const char* file, int32_t line, void* p, const char* name);

const char* jx_mem_get_name(void* p);
int32_t jx_mem_get_used();
int32_t jx_mem_get_peak();
int jx_mem_heap_check();  // 2 sound, 1 no heap, 0 damaged

void* jx_mem_memset(void* p, int value, size_t count);
void* jx_mem_memcpy(void* dst, const void* src, size_t count);
int jx_mem_memcmp(const void* a, const void* b, size_t count);

uint64_t jx_mem_read_total_ram();
uint64_t jx_mem_read_free_ram();

// The node-size word: while nonzero, jx_mem_malloc makes no record and
// jx_mem_free seeks none; the tracked bytes move by the word's value instead.
void jx_mem_set_node_size(int32_t size);
int32_t jx_mem_get_node_size();

// True between jx_mem_init and jx_mem_deinit (the tracking list exists).
bool jx_mem_running();

// Statistics for the settings INI (written at deinit through the writer the
// file module installs; none is installed before it runs).
struct JX_MEM_STATS {
  int32_t used_ram;          // UsedRAM: peak tracked bytes
  int32_t max_number_alloc;  // MaxNumberAlloc: peak allocation count
  int32_t max_used_heap;     // MaxUsedHeap: peak used heap
  int32_t total_size_heap;   // TotalSizeHeap: free heap now
  uint64_t total_ram, free_ram;  // TotalRAM, FreeRAM: physical bytes read at init
  int32_t buffers;           // heap buffers now
  int32_t number_alloc;      // NumberAlloc: live records now
  int32_t used_heap;         // UsedHeap: used heap now minus one block header per buffer
};
void jx_mem_get_stats(JX_MEM_STATS* out);
// Called once at deinit, after the tracking list is gone and before the
// buffers are returned; whatever it allocates goes to the standard heap.
typedef void (*JX_MEM_STATS_WRITER)(const JX_MEM_STATS* stats);
void jx_mem_set_stats_writer(JX_MEM_STATS_WRITER writer);

// Shorthands that record the caller's file and line.
#define JX_MALLOC(size) jx_mem_malloc_fl(__FILE__, __LINE__, (size))
#define JX_CALLOC(count, size) jx_mem_calloc_fl(__FILE__, __LINE__, (count), (size))
#define JX_REALLOC(p, size) jx_mem_realloc_fl(__FILE__, __LINE__, (p), (size))
#define JX_FREE(p) jx_mem_free_fl(__FILE__, __LINE__, (p))
