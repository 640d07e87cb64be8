// Module player pools and callbacks: chains of 16-entry pool blocks over the
// platform memory manager, with provisional entries that a failed load or
// select rolls back.
#include "platform/base/jx_base.h"
#include "platform/mem/jx_mem.h"
#include "sound/mod_local.h"

namespace {

// Gives out aligned memory and records each allocation in a pool, so that a group of them can be
// kept, undone or checked for leftovers. A pool is a linked chain of blocks whose first block is
// also its handle, and an entry is free while its raw pointer is null. Provisional entries stay
// tentative until a commit clears the mark; a rollback frees those still marked. The callback
// functions fill g_mod and create its internal pool. A negative g_fail_after sets no limit,
// otherwise it counts the requests still allowed.
int32_t g_fail_after = -1;

// Every block the pools take passes here, so the test hook can refuse it.
bool may_allocate() {
  if (g_fail_after < 0) return true;
  if (g_fail_after == 0) return false;
  --g_fail_after;
  return true;
}

MOD_POOL* new_block() {
  if (!may_allocate()) return nullptr;
  auto* block = static_cast<MOD_POOL*>(jx_mem_calloc(1, sizeof(MOD_POOL)));
  if (block) jx_mem_name(block, "mod pool block");
  return block;
}

// The allocate and free callbacks are kept for callers; the player itself
// always allocates through its pools.
void* default_alloc(uint32_t size, uintptr_t, void** raw, void** aligned) {
  void* p = size <= uint32_t(JX_MEM_MAX_SIZE) ? jx_mem_malloc(int32_t(size ? size : 1)) : nullptr;
  if (raw) *raw = p;
  if (aligned) *aligned = p;
  return p;
}
void default_free(void* address, uintptr_t) { jx_mem_free(address); }

// Three draws of the player's own generator: the games' recorded sequence
// (jx_rand) is never disturbed from the timer thread.
void default_random(uint32_t* out) {
  // Three separate statements fix the order of the draws; inside one expression the order of
  // evaluation would be unspecified.
  uint32_t r1 = uint32_t(jx_rand_step(&g_mod.random_state));
  uint32_t r2 = uint32_t(jx_rand_step(&g_mod.random_state));
  uint32_t r3 = uint32_t(jx_rand_step(&g_mod.random_state));
  *out = r1 * 32768u + r2 + r3 * 131072u;
}

}  // namespace

void mod_pool_fail_after(int32_t n) { g_fail_after = n; }

MOD_POOL* mod_pool_create() {
  if (!may_allocate()) return nullptr;
  auto* pool = static_cast<MOD_POOL*>(jx_mem_malloc(sizeof(MOD_POOL)));
  if (!pool) return nullptr;
  std::memset(pool, 0, sizeof *pool);
  jx_mem_name(pool, "mod pool");
  return pool;
}

void* mod_pool_alloc(MOD_POOL* pool, uint32_t size, uint32_t alignment, uint8_t provisional) {
  if (!pool || alignment == 0 || (alignment & (alignment - 1)) != 0) return nullptr;
  // The sum is 64-bit so that a size near 4 GiB cannot wrap. The extra alignment - 1 bytes leave
  // room for rounding up: 10 bytes at alignment 8 ask for 17.
  uint64_t total = uint64_t(size) + alignment - 1;
  if (total > uint64_t(JX_MEM_MAX_SIZE)) return nullptr;
  MOD_POOL_ENTRY* entry = nullptr;
  MOD_POOL* last = pool;
  for (MOD_POOL* b = pool; b && !entry; b = b->next) {
    for (MOD_POOL_ENTRY& e : b->entries)
      if (!e.raw) {
        entry = &e;
        break;
      }
    last = b;
  }
  if (!entry) {
    MOD_POOL* block = new_block();
    if (!block) return nullptr;
    // The block is linked before the entry's own memory is requested. If that request fails, the
    // empty block stays in the chain for the next call.
    last->next = block;
    entry = &block->entries[0];
  }
  if (!may_allocate()) return nullptr;
  void* raw = jx_mem_malloc(int32_t(total ? total : 1));
  if (!raw) return nullptr;
  jx_mem_name(raw, "mod pool entry");
  // Rounds up to the alignment: raw 0x1003 at alignment 8 gives 0x100A, masked to 0x1008.
  uintptr_t a = (reinterpret_cast<uintptr_t>(raw) + alignment - 1) & ~uintptr_t(alignment - 1);
  entry->raw = raw;
  entry->aligned = reinterpret_cast<void*>(a);
  entry->provisional = provisional & 1;
  return entry->aligned;
}

// Callers pass the aligned address, but the memory manager must get the raw one back. Returns 0
// when the pool does not hold the address.
uint8_t mod_pool_free(MOD_POOL* pool, void* address) {
  if (!pool || !address) return 0;
  for (MOD_POOL* b = pool; b; b = b->next)
    for (MOD_POOL_ENTRY& e : b->entries)
      if (e.raw && e.aligned == address) {
        jx_mem_free(e.raw);
        e = MOD_POOL_ENTRY{};
        return 1;
      }
  return 0;
}

void mod_pool_commit(MOD_POOL* pool) {
  for (MOD_POOL* b = pool; b; b = b->next)
    for (MOD_POOL_ENTRY& e : b->entries) e.provisional = 0;
}

void mod_pool_rollback(MOD_POOL* pool) {
  for (MOD_POOL* b = pool; b; b = b->next)
    for (MOD_POOL_ENTRY& e : b->entries)
      if (e.raw && e.provisional) {
        jx_mem_free(e.raw);
        e = MOD_POOL_ENTRY{};
      }
}

uint8_t mod_pool_destroy(MOD_POOL* pool) {
  if (!pool) return 0;
  // The whole chain is checked before the first block goes, so a refusal leaves the pool intact.
  for (MOD_POOL* b = pool; b; b = b->next)
    for (const MOD_POOL_ENTRY& e : b->entries)
      if (e.raw) return 0;
  while (pool) {
    MOD_POOL* next = pool->next;
    jx_mem_free(pool);
    pool = next;
  }
  return 1;
}

uint8_t mod_set_callbacks(MOD_ALLOC_CALLBACK alloc, uintptr_t alloc_context, MOD_FREE_CALLBACK free,
                          uintptr_t free_context, uintptr_t context3, uintptr_t context4,
                          MOD_RANDOM_CALLBACK random) {
  g_mod.alloc = alloc;
  g_mod.alloc_context = alloc_context;
  g_mod.free = free;
  g_mod.free_context = free_context;
  g_mod.context3 = context3;
  g_mod.context4 = context4;
  g_mod.random = random;
  g_mod.random_state = 1;
  if (!g_mod.pool) g_mod.pool = mod_pool_create();
  return g_mod.pool ? 0 : 1;
}

uint8_t mod_use_default_callbacks() {
  return mod_set_callbacks(default_alloc, 0, default_free, 0, 0, 0, default_random);
}

uint8_t mod_shutdown() {
  g_mod.alloc = nullptr;
  g_mod.alloc_context = 0;
  g_mod.free = nullptr;
  g_mod.free_context = g_mod.context3 = g_mod.context4 = 0;
  g_mod.random = nullptr;
  uint8_t ok = mod_pool_destroy(g_mod.pool);
  // On a refusal the pool pointer is kept, so the caller can free what is held and shut down
  // again.
  if (ok) g_mod.pool = nullptr;
  return ok;
}
