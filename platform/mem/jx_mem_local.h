// jx_mem private declarations: the heap layer (buffers and blocks) and the
// tracking record, shared by jx_mem.cpp, jx_mem_heap.cpp and their tests.
//
// A heap is a chain of buffers taken from the standard heap; each buffer's area
// is tiled by blocks (header + payload). Free blocks are kept three ways: the
// buffer's free list in address order (what the heap check walks), a fit index
// ordered by (size, buffer number, address) giving the best-fit choice without
// a scan, and a per-buffer bitmap of free block starts that finds the nearest
// free block before a released one. A bitmap of block starts lets a payload
// pointer be checked before its header is read.
#pragma once
#include <cstdint>
#include <string>

#include "platform/list/jx_list.h"
#include "platform/mem/jx_mem.h"

enum : uint32_t {
  JX_MEM_BUFFER_MAGIC = 0x27EFCDABu,
  JX_MEM_USED_MAGIC = 0x12EFCDABu,
  JX_MEM_FREE_MAGIC = 0xFFEFCDABu,
};

struct JX_MEM_BLOCK;
struct JX_MEM_ELE;
struct JxMemBufferIndex;  // bitmaps of one buffer (standard heap)
struct JxMemFitIndex;     // fit index and buffer lookup of one heap (standard heap)

struct JX_MEM_BUFFER {
  uint32_t magic;
  uint8_t* area;  // right after this header; the first block starts here
  uint32_t size;  // bytes of the area, a multiple of JX_MEM_ALIGN
  JX_MEM_BLOCK* free_list;
  JX_MEM_BLOCK* first_block;
  JX_MEM_BUFFER* next;
  JX_MEM_BUFFER* previous;
  uint32_t seq;  // creation number; fit ties go to the lower
  JxMemBufferIndex* index;
};
static_assert(sizeof(JX_MEM_BUFFER) <= JX_MEM_BUFFER_HEADER && JX_MEM_BUFFER_HEADER % JX_MEM_ALIGN == 0);

struct JX_MEM_BLOCK {
  uint32_t magic;
  uint32_t size;  // payload bytes, a multiple of JX_MEM_ALIGN
  uint8_t* payload;
  JX_MEM_BUFFER* buffer;
  JX_MEM_BLOCK* next;  // address order
  JX_MEM_BLOCK* previous;
  JX_MEM_BLOCK* next_free;  // buffer's free list (free blocks only)
  JX_MEM_BLOCK* previous_free;
  union {
    JX_MEM_ELE* record;  // used block: its tracking record, or null
    uint64_t slot;       // free block: its place in the fit index
  };
};
static_assert(sizeof(JX_MEM_BLOCK) == JX_MEM_BLOCK_HEADER);

// One tracked allocation; an item of the tracking list. `node` is the list
// node holding it; `prev` and `next` are the records of the neighbouring nodes,
// so that a record leaves the list in constant time, its neighbours' lines
// being fetched side by side rather than one after another.
struct JX_MEM_ELE {
  void* pointer;
  int32_t size;  // as the caller asked
  char* name;    // owned, untracked; or null
  JX_LIST_NODE* node;
  JX_MEM_ELE* prev;
  JX_MEM_ELE* next;
};
static_assert(sizeof(JX_MEM_ELE) == JX_MEM_RECORD_SIZE);

struct JX_MEM_HEAP;
typedef JX_MEM_BLOCK* (*JX_MEM_FIT)(JX_MEM_HEAP* heap, uint32_t n);

struct JX_MEM_HEAP {
  JX_MEM_BUFFER* first;  // chain in creation order
  JX_MEM_BUFFER* last;
  int64_t used_heap;  // all block headers plus used payloads
  int64_t peak_used_heap;
  int64_t free_heap;  // free payloads
  int32_t buffers;
  uint32_t next_seq;
  JX_MEM_FIT fit;
  JxMemFitIndex* index;
};

// Heap layer. Sizes are the caller's (rounded here); a size that is negative or
// above JX_MEM_MAX_SIZE fails. A heap zero-initialised is empty and valid.
int jx_mem_buffer_add(JX_MEM_HEAP* heap, int64_t size);      // 1, or 0 (nothing changed)
int jx_mem_buffer_grow(JX_MEM_HEAP* heap, int64_t request);  // max(1 MB, request) + a header
JX_MEM_BLOCK* jx_mem_find_block(JX_MEM_HEAP* heap, uint32_t n);  // best fit for a rounded n; null
void* jx_mem_block_alloc(JX_MEM_HEAP* heap, int64_t size);       // payload or null
// Payload (maybe moved) or null; on null the old block stays valid. An invalid
// payload raises error 9.
void* jx_mem_block_realloc(JX_MEM_HEAP* heap, void* payload, int64_t size);
// The same for a block already known to be a used block of this heap.
void* jx_mem_block_resize(JX_MEM_HEAP* heap, JX_MEM_BLOCK* b, int64_t size);
int jx_mem_block_free(JX_MEM_HEAP* heap, void* payload);  // 1 freed (or null), 0 invalid (error 9)
// Releases a block already known to be a used block of this heap.
void jx_mem_block_release(JX_MEM_HEAP* heap, JX_MEM_BLOCK* b);
void jx_mem_buffers_release(JX_MEM_HEAP* heap);
// The used block whose payload is `payload`, or null; reads no memory outside
// the heap's buffers and no header that is not a block start.
JX_MEM_BLOCK* jx_mem_block_of(const JX_MEM_HEAP* heap, const void* payload);
inline int64_t jx_mem_round(int64_t size) { return (size + JX_MEM_ALIGN - 1) & ~int64_t(JX_MEM_ALIGN - 1); }

// Full consistency check for tests (tiling, links, magics, free lists, fit
// index, bitmaps, counters). Returns true, or false with the reason in *why.
bool jx_mem_heap_verify(const JX_MEM_HEAP* heap, std::string* why);
// The two-pass check of jx_mem_heap_check on any heap: 2 sound, 1 no heap, 0 damaged.
int jx_mem_heap_check_of(const JX_MEM_HEAP* heap);

// Raises "Memory" error `row` (shown when the module is verbose).
void jx_mem_raise(int row);

// Module state for tests.
JX_MEM_HEAP* jx_mem_heap();
JX_LIST* jx_mem_tracking_list();
int32_t jx_mem_count();
int jx_mem_had_name();
