// gen_mem: the engine's tracked allocations on top of the platform memory
// manager.
//
// Up to GEN_MEM_SLOTS live blocks are remembered with their size and a name
// "(file line) name", so that gen_mem_report can list what is still held in
// memory.err. Every call carries the caller's file and line for its reports,
// which are engine fatal errors (gen_info). A failed allocation returns null.
// Blocks belong to the caller until gen_mem_free. Main thread only.
#pragma once
#include <cstdint>
#include <cstring>

enum { GEN_MEM_SLOTS = 4000 };

void* gen_mem_malloc(const char* file, int32_t line, int32_t size, const char* name);
void gen_mem_free(const char* file, int32_t line, void* block);
// Resizes an array of *count elements of `size` bytes to new_count elements:
// keeps the common elements, zeroes the added ones, stores the new count and
// returns the new block. A refused or failed resize keeps the old block and
// count; a new count of 0 frees the array and returns null.
void* gen_mem_structure_realloc(const char* file, int32_t line, void* old, int32_t* count, int32_t new_count,
                                int32_t size, const char* name);
// Writes memory.err: every block still tracked, with its name and size.
void gen_mem_report();
// Live tracked blocks (a test's view of the table).
int32_t gen_mem_live_count();
// Forgets the table as before the first allocation (for tests).
void gen_mem_reset();
// For tests: the allocation after the next `successes` ones fails as if
// memory ran out (reported as usual); -1 turns it off.
void gen_mem_test_fail_after(int32_t successes);

// A zeroed array of `count` records of T, tracked under `name`; null when
// count is below 1 or the bytes pass 2 GB (nothing reported), or when memory
// runs out (reported).
template <typename T>
T* gen_mem_array(const char* file, int32_t line, int64_t count, const char* name) {
  if (count < 1 || count > INT32_MAX / int64_t(sizeof(T))) return nullptr;
  T* p = static_cast<T*>(gen_mem_malloc(file, line, int32_t(count * int64_t(sizeof(T))), name));
  if (p) memset(static_cast<void*>(p), 0, size_t(count) * sizeof(T));
  return p;
}

#define GEN_MALLOC(size, name) gen_mem_malloc(__FILE__, __LINE__, (size), (name))
#define GEN_FREE(block) gen_mem_free(__FILE__, __LINE__, (block))
