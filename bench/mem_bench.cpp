// mem_bench: one replayed allocation trace through the memory manager
// (jx_mem_malloc/realloc/free, tracked, on its own heap) and through the
// standard heap (malloc/realloc/free); prints both times and their ratio.
//
// The trace: a warm-up to tens of thousands of live blocks, then a long mixed
// phase of allocations (mostly small, some medium), releases of random live
// blocks and some resizes, then everything released in random order.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/base/jx_base.h"
#include "platform/error/jx_error.h"
#include "platform/list/jx_list.h"
#include "platform/mem/jx_mem.h"

namespace {

enum Kind : uint8_t { ALLOC, FREE, RESIZE };
struct Op {
  Kind kind;
  uint32_t slot;
  int32_t size;
};

struct Trace {
  std::vector<Op> ops;
  uint32_t slots = 0;
};

Trace make_trace(uint32_t seed, int warm, int mixed) {
  Trace t;
  std::vector<uint32_t> live, spare;
  auto rnd = [&](uint32_t n) { return (uint32_t(jx_rand_step(&seed)) << 15 | uint32_t(jx_rand_step(&seed))) % n; };
  auto size = [&]() -> int32_t {
    uint32_t k = rnd(100);
    if (k < 75) return int32_t(8 + rnd(249));     // small
    if (k < 97) return int32_t(256 + rnd(3840));  // medium
    return int32_t(4096 + rnd(28672));            // a few larger
  };
  auto alloc = [&]() {
    uint32_t s;
    if (!spare.empty()) {
      s = spare.back();
      spare.pop_back();
    } else {
      s = t.slots++;
    }
    t.ops.push_back({ALLOC, s, size()});
    live.push_back(s);
  };
  auto release = [&]() {
    uint32_t i = rnd(uint32_t(live.size()));
    t.ops.push_back({FREE, live[i], 0});
    spare.push_back(live[i]);
    live[i] = live.back();
    live.pop_back();
  };
  for (int i = 0; i < warm; ++i) alloc();
  for (int i = 0; i < mixed; ++i) {
    uint32_t k = rnd(100);
    if (k < 45)
      alloc();
    else if (k < 90)
      release();
    else
      t.ops.push_back({RESIZE, live[rnd(uint32_t(live.size()))], size()});
  }
  while (!live.empty()) release();
  return t;
}

struct Std {
  static void* alloc(int32_t n) { return malloc(size_t(n)); }
  static void* resize(void* p, int32_t n) { return realloc(p, size_t(n)); }
  static void release(void* p) { free(p); }
};
struct Jx {
  static void* alloc(int32_t n) { return jx_mem_malloc(n); }
  static void* resize(void* p, int32_t n) { return jx_mem_realloc(p, n); }
  static void release(void* p) { jx_mem_free(p); }
};

template <typename Heap>
double replay(const Trace& t, std::vector<void*>& slot) {
  auto t0 = std::chrono::steady_clock::now();
  for (const Op& op : t.ops) {
    switch (op.kind) {
      case ALLOC:
        slot[op.slot] = Heap::alloc(op.size);
        static_cast<char*>(slot[op.slot])[0] = 1;
        break;
      case FREE:
        Heap::release(slot[op.slot]);
        break;
      case RESIZE:
        slot[op.slot] = Heap::resize(slot[op.slot], op.size);
        static_cast<char*>(slot[op.slot])[op.size - 1] = 2;
        break;
    }
  }
  auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(t1 - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int warm = argc > 1 ? atoi(argv[1]) : 40000;
  const int mixed = argc > 2 ? atoi(argv[2]) : 1000000;
  const int rounds = argc > 3 ? atoi(argv[3]) : 5;
  const int only = argc > 4 ? atoi(argv[4]) : 0;  // 1: malloc only, 2: jx_mem only (for profiling)
  const Trace t = make_trace(12345, warm, mixed);
  std::vector<void*> slot(t.slots);
  printf("trace: %zu operations, %u slots, %d live after warm-up\n", t.ops.size(), t.slots, warm);

  JX_MODULE_INIT quiet{0};
  jx_error_init(&quiet);
  jx_list_init(&quiet);
  double best_std = 1e9, best_jx = 1e9;
  // One manager for all rounds, as a game keeps one for its whole run: every
  // round releases all it allocated, so later rounds find the heap warm, as
  // malloc finds its own.
  JX_MEM_INIT init{0, 10485760};  // the main game's first heap
  if (!jx_mem_init(&init)) return 1;
  for (int r = 0; r < rounds; ++r) {
    if (only != 2) best_std = std::min(best_std, replay<Std>(t, slot));
    if (only == 1) continue;
    best_jx = std::min(best_jx, replay<Jx>(t, slot));
  }
  JX_MEM_STATS st;
  jx_mem_get_stats(&st);
  printf("jx_mem: %d buffers, peak used heap %d bytes, peak count %d\n", st.buffers, st.max_used_heap,
         st.max_number_alloc);
  if (jx_mem_deinit() != 1) {
    fprintf(stderr, "jx_mem did not balance\n");
    return 1;
  }
  printf("malloc/free:       %.3f s (%.1f ns per operation)\n", best_std, best_std * 1e9 / double(t.ops.size()));
  printf("jx_mem_malloc/free: %.3f s (%.1f ns per operation)\n", best_jx, best_jx * 1e9 / double(t.ops.size()));
  printf("ratio jx_mem / malloc: %.2f\n", best_jx / best_std);
  return 0;
}
