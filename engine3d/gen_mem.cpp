// Tracked engine allocations: a table of live blocks with sizes and names.
#include "engine3d/gen_mem.h"

#include <cstdio>
#include <cstring>

#include "engine3d/gen_info.h"
#include "os/os_file.h"
#include "platform/mem/jx_mem.h"

namespace {

// Wraps the platform allocator with a fixed table that records each live block's size and name.
// gen_mem_malloc fills the first free slot, gen_mem_free finds the slot by pointer and clears it,
// and the realloc is built on these two. A null pointer marks a free slot. The report and the live
// count walk the same table.
struct Slot {
  void* pointer;
  uint8_t in_use;
  int32_t size;
  // The slot's own copy, released with the block; null if memory ran out for it.
  char* name;
};

Slot g_slots[GEN_MEM_SLOTS];
// Every slot below it is taken: a block still takes the first free slot,
// without a walk over the taken ones for every call.
int32_t g_free_from = 0;
// While this is set, gen_mem_free refuses every block.
bool g_first_use = true;
int32_t g_fail_after = -1;

// The test hook's verdict for one allocation.
bool forced_failure() {
  // With 2 set, two calls pass and the third fails. That failure leaves the counter at -1, so the
  // hook fires once and is then off.
  if (g_fail_after < 0) return false;
  if (g_fail_after-- > 0) return false;
  return true;
}

const char kDashes[] = "---------------------------------------------------------------";

}  // namespace

void gen_mem_test_fail_after(int32_t successes) { g_fail_after = successes; }

void gen_mem_reset() {
  // Only the records are dropped; blocks and names are not released.
  for (Slot& s : g_slots) s = Slot{};
  g_free_from = 0;
  g_first_use = true;
}

int32_t gen_mem_live_count() {
  int32_t n = 0;
  for (const Slot& s : g_slots)
    if (s.pointer) n++;
  return n;
}

void* gen_mem_malloc(const char* file, int32_t line, int32_t size, const char* name) {
  if (g_first_use) {
    for (Slot& s : g_slots) s = Slot{};
    g_free_from = 0;
    g_first_use = false;
  }
  if (!name) name = "no name";
  if (!file) file = "xxx";
  char description[200];
  // 185 characters, four of punctuation and the terminator leave 10 of the 200 bytes for the line
  // number.
  if (strlen(file) + strlen(name) > 185) file = "xxx";
  if (strlen(file) + strlen(name) > 185)
    gen_fatal_error("gen_mem_malloc (%s %i): pointer name is too long -> %s", file, line, name);
  // A name too long even then is cut to the description's room.
  snprintf(description, sizeof description, "(%s %i) %s", file, line, name);

  // A negative size is reported like exhausted memory and does not use up one of the test hook's
  // successes.
  void* block = size >= 0 && !forced_failure() ? jx_mem_malloc(size) : nullptr;
  if (!block) {
    gen_fatal_error("gen_mem_malloc (%s %i): cant allocate enough memory for %s", file, line, name);
    return nullptr;
  }
  jx_mem_name(block, name);

  for (; g_free_from < GEN_MEM_SLOTS; g_free_from++) {
    Slot& s = g_slots[g_free_from];
    if (s.pointer) continue;
    // The return below skips the loop's own increment, so the taken slot is stepped over here.
    g_free_from++;
    s.pointer = block;
    s.size = size;
    size_t room = strlen(description);
    // A cut description holds 199 characters, so a longer name decides the room.
    if (strlen(name) > room) room = strlen(name);
    s.name = static_cast<char*>(jx_mem_malloc(int32_t(room + 1)));
    if (!s.name) {
      gen_fatal_error("gen_mem_malloc (%s %i): Not enough memory for allocate ptr name %s", file, line, name);
    } else {
      jx_mem_name(s.name, description);
      memcpy(s.name, name, strlen(name) + 1);
    }
    s.in_use = 1;
    return block;
  }
  // The caller still gets the block, untracked; gen_mem_free will report it and release it.
  gen_fatal_error("gen_mem_malloc (%s %i): cant handle more gen_memory pointers...", file, line);
  return block;
}

void gen_mem_free(const char* file, int32_t line, void* block) {
  if (g_first_use) {
    gen_fatal_error("gen_mem_free (%s %i): I didnt allocate any gen_memory pointer yet", file, line);
    return;
  }
  // Free slots hold null, so a null block would match one of them in the search below.
  if (!block) {
    gen_fatal_error("gen_mem_free (%s %i):Trying to free a NULL pointer", file, line);
    return;
  }
  for (int32_t i = 0; i < GEN_MEM_SLOTS; i++) {
    Slot& s = g_slots[i];
    if (s.pointer != block) continue;
    // Freeing slot 3 while the mark is at 10 moves it back to 3, which keeps every slot below it
    // taken.
    if (i < g_free_from) g_free_from = i;
    s.pointer = nullptr;
    s.in_use = 0;
    if (s.name) jx_mem_free(s.name);
    s.name = nullptr;
    jx_mem_free(block);
    return;
  }
  gen_fatal_error("gen_mem_free (%s %i):trying to free a pointer that was not allocated with gen_mem_alloc", file,
                  line);
  jx_mem_free(block);
}

void* gen_mem_structure_realloc(const char* file, int32_t line, void* old, int32_t* count, int32_t new_count,
                                int32_t size, const char* name) {
  int32_t current = *count;
  if (current < 0) {
    gen_fatal_error("gen_mem_structure_realloc (%s %i): the original amount of elements is less than 0! -> %i", file,
                    line, current);
    return old;
  }
  if (new_count < 0) {
    gen_fatal_error("gen_mem_structure_realloc (%s %i): the new amount of elements is less than 0! -> %i", file,
                    line, new_count);
    return old;
  }
  if (size < 0) {
    gen_fatal_error("gen_mem_structure_realloc (%s %i): the ptr size is less than 0! -> %i", file, line, size);
    return old;
  }
  if (new_count == current) return old;
  if (new_count == 0) {
    if (old) gen_mem_free(file, line, old);
    *count = 0;
    return nullptr;
  }
  // Computed in 64 bits so that a product past INT32_MAX is seen and not wrapped.
  int64_t bytes = int64_t(new_count) * int64_t(size);
  // The old block is released only after this succeeds, so a failure can still return it.
  void* block = bytes <= INT32_MAX ? gen_mem_malloc(__FILE__, __LINE__, int32_t(bytes), name) : nullptr;
  if (!block) {
    gen_fatal_error("gen_mem_structure_realloc (%s %i): not enough memory to create %s , num elements %i", file, line,
                    name ? name : "no name", new_count);
    return old;
  }
  size_t kept = size_t(current < new_count ? current : new_count) * size_t(size);
  // With a count of 0 the old pointer is neither read nor freed.
  if (current != 0) {
    if (old) memcpy(block, old, kept);
    if (old) gen_mem_free(file, line, old);
  }
  // Growing from 4 to 10 elements of 4 bytes keeps 16 bytes and zeroes 24.
  if (new_count > current) memset(static_cast<char*>(block) + kept, 0, size_t(bytes) - kept);
  *count = new_count;
  return block;
}

void gen_mem_report() {
  FILE* f = os_fopen("memory.err", "wb");
  if (!f) return;
  fprintf(f, "* * * LIST OF MEMORY POINTERS NOT DEALLOCATED * * *\n%s\n", kDashes);
  int32_t listed = 0;
  // Summed in 64 bits, since 4000 slots can hold more than an int32_t counts.
  int64_t total = 0;
  for (const Slot& s : g_slots) {
    if (!s.pointer && !s.in_use) continue;
    fprintf(f, "Pointer name: %s ** Size %i \n", s.name ? s.name : "no name", s.size);
    listed++;
    total += s.size;
  }
  fprintf(f, "%s\n", kDashes);
  fprintf(f, "\n\nAmount of pointers not deallocated %i", listed);
  fprintf(f, "\n\nTotal non deallocated memory %lli", static_cast<long long>(total));
  fclose(f);
}
