// The heap layer on its own heaps: best fit and splitting, merging, resizing,
// growth, pointer checks and the heap check.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <cstring>
#include <string>
#include <vector>

#include "os/os_test.h"
#include "os/os_window.h"
#include "platform/mem/jx_mem_local.h"

namespace {

constexpr int64_t H = JX_MEM_BLOCK_HEADER;
constexpr int64_t A = JX_MEM_ALIGN;

struct Heap {
  JX_MEM_HEAP h{};
  ~Heap() { jx_mem_buffers_release(&h); }
  JX_MEM_HEAP* operator->() { return &h; }
  JX_MEM_HEAP* get() { return &h; }
};

JX_MEM_BLOCK* hdr(void* p) { return reinterpret_cast<JX_MEM_BLOCK*>(static_cast<uint8_t*>(p) - H); }

void expect_sound(const JX_MEM_HEAP* h) {
  std::string why;
  EXPECT_TRUE(jx_mem_heap_verify(h, &why)) << why;
  EXPECT_EQ(jx_mem_heap_check_of(h), 2);
}

// Fills one exactly-sized buffer with used blocks of `sizes` in address order.
std::vector<void*> lay_out(JX_MEM_HEAP* h, const std::vector<int64_t>& sizes) {
  int64_t area = 0;
  for (int64_t s : sizes) area += H + s;
  EXPECT_EQ(jx_mem_buffer_add(h, area), 1);
  std::vector<void*> out;
  for (int64_t s : sizes) {
    out.push_back(jx_mem_block_alloc(h, s));
    EXPECT_NE(out.back(), nullptr);
  }
  return out;
}

struct FitCase {
  const char* what;
  std::vector<int64_t> free_sizes;  // candidates, separated by used blocks
  int64_t request;
  int chosen;              // index into free_sizes
  int64_t size_after;      // payload of the chosen block afterwards
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.what; }

class BestFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(BestFit, ChoosesAndSplitsAsTheRulesSay) {
  const FitCase& c = GetParam();
  Heap h;
  std::vector<int64_t> sizes;
  for (int64_t s : c.free_sizes) {
    sizes.push_back(s);
    sizes.push_back(A);  // used separator
  }
  std::vector<void*> p = lay_out(h.get(), sizes);
  for (size_t i = 0; i < c.free_sizes.size(); ++i) ASSERT_EQ(jx_mem_block_free(h.get(), p[2 * i]), 1);
  expect_sound(h.get());
  const int64_t free_before = h->free_heap;

  void* got = jx_mem_block_alloc(h.get(), c.request);
  ASSERT_EQ(got, p[2 * size_t(c.chosen)]) << c.what;
  EXPECT_EQ(int64_t(hdr(got)->size), c.size_after) << c.what;
  const int64_t remainder = int64_t(c.free_sizes[size_t(c.chosen)]) - c.size_after;
  if (remainder > 0 && c.size_after != c.free_sizes[size_t(c.chosen)]) {
    // The split-off remainder is a free block right after it.
    JX_MEM_BLOCK* r = hdr(got)->next;
    EXPECT_EQ(r->magic, JX_MEM_FREE_MAGIC);
    EXPECT_EQ(int64_t(r->size), remainder - H);
    EXPECT_EQ(h->free_heap, free_before - c.size_after - H);
  } else {
    EXPECT_EQ(h->free_heap, free_before - c.size_after);
  }
  expect_sound(h.get());
}

const int64_t n = 10 * A;
INSTANTIATE_TEST_SUITE_P(
    Table, BestFit,
    ::testing::Values(
        FitCase{"exact fit wins over a splittable block met first", {n + 4 * H, n}, n, 1, n},
        FitCase{"of two exact fits the first", {n, n + A, n}, n, 0, n},
        FitCase{"larger by exactly a header: taken whole", {n + H}, n, 0, n + H},
        FitCase{"larger by a header plus one unit: split, leaving one unit", {n + H + A}, n, 0, n},
        FitCase{"splittable preferred to a closer fit that cannot split", {n + A, n + 4 * H}, n, 1, n},
        FitCase{"only an unsplittable fit: taken whole", {n + A}, n, 0, n + A},
        FitCase{"smallest splittable excess", {n + 5 * H, n + 2 * H, n + 3 * H}, n, 1, n},
        FitCase{"ties among splittable go to the first", {n + 3 * H, n + 2 * H, n + 2 * H}, n, 1, n},
        FitCase{"smallest unsplittable excess, ties to the first", {n + 2 * A, n + A, n + A}, n, 1, n + A},
        FitCase{"request rounded up to the alignment", {A, 2 * A}, 1, 0, A},
        FitCase{"zero-byte request fits an empty block", {0, A}, 0, 0, 0},
        FitCase{"too small blocks are skipped", {n - A, n + 2 * H}, n, 1, n},
        FitCase{"large sizes use the same rules", {300000, 200000 + 2 * H, 200000}, 200000, 2, 200000},
        FitCase{"large splittable preferred", {200000 + A, 200000 + 3 * H}, 200000, 1, 200000}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return "case" + std::to_string(info.index); });

// The rules applied by a plain walk of every free list, as the reference for
// the indexed search.
JX_MEM_BLOCK* best_fit_by_walk(JX_MEM_HEAP* h, int64_t request) {
  const int64_t n = jx_mem_round(request);
  JX_MEM_BLOCK* split = nullptr;
  JX_MEM_BLOCK* whole = nullptr;
  for (JX_MEM_BUFFER* buf = h->first; buf; buf = buf->next) {
    for (JX_MEM_BLOCK* b = buf->free_list; b; b = b->next_free) {
      const int64_t s = b->size;
      if (s == n) return b;
      if (s > n + H) {
        if (split == nullptr || s < int64_t(split->size)) split = b;
      } else if (s > n) {
        if (whole == nullptr || s < int64_t(whole->size)) whole = b;
      }
    }
  }
  return split ? split : whole;
}

// A long seeded run over sizes from nothing to well past the exact-size
// classes: every allocation lands where the walk says, through merges, splits,
// resizes and growth.
TEST(MemHeap, IndexedSearchAgreesWithAWalkOfTheFreeLists) {
  Heap h;
  ASSERT_EQ(jx_mem_buffer_add(h.get(), 2 * JX_MEM_GROW_MIN), 1);
  uint32_t seed = 7;
  auto rnd = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  auto size_of = [&]() -> int64_t {
    const uint32_t k = rnd(100);
    if (k < 50) return rnd(20) * A;  // exact classes that repeat a lot
    if (k < 80) return rnd(600);
    if (k < 95) return rnd(20000);
    return 40000 + rnd(160000);
  };
  std::vector<void*> live;
  for (int step = 0; step < 20000; ++step) {
    const uint32_t op = rnd(100);
    if (op < 50 || live.empty()) {
      const int64_t size = size_of();
      JX_MEM_BLOCK* want = best_fit_by_walk(h.get(), size);
      void* got = jx_mem_block_alloc(h.get(), size);
      ASSERT_NE(got, nullptr);
      if (want) {
        ASSERT_EQ(got, want->payload) << "step " << step << " size " << size;
      }
      live.push_back(got);
    } else {
      const size_t i = rnd(uint32_t(live.size()));
      if (op < 60) {
        void* q = jx_mem_block_realloc(h.get(), live[i], size_of());
        ASSERT_NE(q, nullptr);
        live[i] = q;
      } else {
        ASSERT_EQ(jx_mem_block_free(h.get(), live[i]), 1);
        live[i] = live.back();
        live.pop_back();
      }
    }
    if (step % 1000 == 0) expect_sound(h.get());
  }
  expect_sound(h.get());
  EXPECT_GT(h->buffers, 1);
}

TEST(MemHeap, TiesAcrossBuffersGoToTheEarlierBufferInTheChain) {
  Heap h;
  // First buffer: [used, free n]; second buffer: [free n, used]. Whatever the
  // addresses, the chain order decides.
  std::vector<void*> a = lay_out(h.get(), {A, n});
  std::vector<void*> b = lay_out(h.get(), {n, A});
  jx_mem_block_free(h.get(), a[1]);
  jx_mem_block_free(h.get(), b[0]);
  EXPECT_EQ(jx_mem_block_alloc(h.get(), n), a[1]);
  EXPECT_EQ(jx_mem_block_alloc(h.get(), n), b[0]);
  expect_sound(h.get());
}

TEST(MemHeap, ReleasingThreeNeighboursInAnyOrderLeavesOneFreeBlock) {
  const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (const auto& order : orders) {
    Heap h;
    std::vector<void*> p = lay_out(h.get(), {A, 2 * A, 3 * A, 4 * A, 5 * A});  // guards at both ends
    for (int i : order) {
      ASSERT_EQ(jx_mem_block_free(h.get(), p[size_t(1 + i)]), 1);
      expect_sound(h.get());
    }
    JX_MEM_BLOCK* f = hdr(p[1]);
    EXPECT_EQ(f->magic, JX_MEM_FREE_MAGIC);
    EXPECT_EQ(int64_t(f->size), 2 * A + 3 * A + 4 * A + 2 * H);
    EXPECT_EQ(f->next, hdr(p[4]));
    EXPECT_EQ(h->buffers, 1);
    EXPECT_EQ(h->first->free_list, f);
    EXPECT_EQ(f->next_free, nullptr);
  }
}

TEST(MemHeap, FreeListStaysInAddressOrderWhenReleasedOutOfOrder) {
  Heap h;
  std::vector<int64_t> sizes(40, 2 * A);
  std::vector<void*> p = lay_out(h.get(), sizes);
  for (int i : {31, 5, 17, 39, 1, 23, 11}) jx_mem_block_free(h.get(), p[size_t(i)]);
  expect_sound(h.get());
  std::vector<JX_MEM_BLOCK*> walk;
  for (JX_MEM_BLOCK* b = h->first->free_list; b; b = b->next_free) walk.push_back(b);
  std::vector<JX_MEM_BLOCK*> want;
  for (int i : {1, 5, 11, 17, 23, 31, 39}) want.push_back(hdr(p[size_t(i)]));
  EXPECT_EQ(walk, want);
}

TEST(MemHeap, ResizeInPlaceShrinksGrowsAndMoves) {
  Heap h;
  std::vector<void*> p = lay_out(h.get(), {8 * A, 8 * A, A});
  memset(p[0], 0x5a, 8 * A);

  EXPECT_EQ(jx_mem_block_realloc(h.get(), p[0], 8 * A), p[0]);  // same size
  EXPECT_EQ(jx_mem_block_realloc(h.get(), p[0], 7 * A), p[0]);  // by one unit: unchanged
  EXPECT_EQ(int64_t(hdr(p[0])->size), 8 * A);
  EXPECT_EQ(jx_mem_block_realloc(h.get(), p[0], 8 * A - H), p[0]);  // by a header: still unchanged
  EXPECT_EQ(int64_t(hdr(p[0])->size), 8 * A);
  expect_sound(h.get());

  // A free successor is absorbed in place.
  jx_mem_block_free(h.get(), p[1]);
  void* grown = jx_mem_block_realloc(h.get(), p[0], 12 * A);
  EXPECT_EQ(grown, p[0]);
  EXPECT_EQ(int64_t(hdr(p[0])->size), 12 * A);  // the surplus beyond a header was cut off and freed
  EXPECT_EQ(hdr(p[0])->next->magic, JX_MEM_FREE_MAGIC);
  for (int i = 0; i < 8 * A; ++i) ASSERT_EQ(static_cast<uint8_t*>(p[0])[i], 0x5a);
  expect_sound(h.get());

  // Shrinking by more than a header frees the tail, which merges with the free successor.
  EXPECT_EQ(jx_mem_block_realloc(h.get(), p[0], 2 * A), p[0]);
  EXPECT_EQ(int64_t(hdr(p[0])->size), 2 * A);
  EXPECT_EQ(int64_t(hdr(p[0])->next->size), 8 * A + 8 * A - 2 * A);
  expect_sound(h.get());
}

TEST(MemHeap, ResizeMovesWhenTheSuccessorIsTooSmall) {
  Heap h;
  ASSERT_EQ(jx_mem_buffer_add(h.get(), 100000), 1);
  void* a = jx_mem_block_alloc(h.get(), 100);
  void* b = jx_mem_block_alloc(h.get(), 100);
  for (int i = 0; i < 100; ++i) static_cast<uint8_t*>(a)[i] = uint8_t(i);
  void* c = jx_mem_block_realloc(h.get(), a, 1000);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c, a);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(static_cast<uint8_t*>(c)[i], uint8_t(i));
  EXPECT_EQ(jx_mem_block_of(h.get(), a), nullptr);  // the old block is free
  EXPECT_NE(jx_mem_block_of(h.get(), b), nullptr);
  expect_sound(h.get());
}

TEST(MemHeap, GrowthAddsOneMegabyteOrTheRequestPlusAHeader) {
  Heap h;
  ASSERT_EQ(jx_mem_buffer_add(h.get(), 4096), 1);
  ASSERT_NE(jx_mem_block_alloc(h.get(), 5000), nullptr);
  ASSERT_EQ(h->buffers, 2);
  EXPECT_EQ(int64_t(h->last->size), JX_MEM_GROW_MIN + H);
  ASSERT_NE(jx_mem_block_alloc(h.get(), 3 * JX_MEM_GROW_MIN + 1), nullptr);
  ASSERT_EQ(h->buffers, 3);
  EXPECT_EQ(int64_t(h->last->size), jx_mem_round(3 * JX_MEM_GROW_MIN + 1) + H);
  // The grown buffer held exactly the request: its single block is used whole.
  EXPECT_EQ(h->last->free_list, nullptr);
  expect_sound(h.get());
}

TEST(MemHeap, RefusesSizesBeyondTheLimitWithoutGrowing) {
  Heap h;
  ASSERT_EQ(jx_mem_buffer_add(h.get(), 4096), 1);
  for (int64_t s : {int64_t(-1), int64_t(-16), int64_t(JX_MEM_MAX_SIZE) + 1, int64_t(INT32_MAX)}) {
    EXPECT_EQ(jx_mem_block_alloc(h.get(), s), nullptr) << s;
  }
  EXPECT_EQ(h->buffers, 1);
  EXPECT_EQ(jx_mem_buffer_add(h.get(), -5), 0);
  EXPECT_EQ(jx_mem_buffer_add(h.get(), H - 1), 0);  // no room for one block header
  void* p = jx_mem_block_alloc(h.get(), 64);
  EXPECT_EQ(jx_mem_block_realloc(h.get(), p, -1), nullptr);
  EXPECT_EQ(jx_mem_block_realloc(h.get(), p, INT32_MAX), nullptr);
  EXPECT_NE(jx_mem_block_of(h.get(), p), nullptr);  // still allocated
  expect_sound(h.get());
}

TEST(MemHeap, PointersThatAreNotLiveBlocksAreRefusedUnread) {
  Heap h;
  std::vector<void*> p = lay_out(h.get(), {4 * A, 4 * A, 4 * A});
  memset(p[1], 0, 4 * A);
  // Forge a "used" header inside a payload: it is not a block start.
  JX_MEM_BLOCK* fake = reinterpret_cast<JX_MEM_BLOCK*>(static_cast<uint8_t*>(p[1]));
  fake->magic = JX_MEM_USED_MAGIC;
  uint8_t* inside = static_cast<uint8_t*>(p[1]) + H;
  int on_stack = 0;
  std::vector<char> elsewhere(256);
  const void* bad[] = {&on_stack, elsewhere.data() + 128, inside, static_cast<uint8_t*>(p[0]) + 1,
                       static_cast<uint8_t*>(p[0]) + A, h->first->area, h->first->area + h->first->size + H};
  for (const void* q : bad) {
    EXPECT_EQ(jx_mem_block_of(h.get(), q), nullptr);
    EXPECT_EQ(jx_mem_block_free(h.get(), const_cast<void*>(q)), 0);
    EXPECT_EQ(jx_mem_block_realloc(h.get(), const_cast<void*>(q), 8), nullptr);
  }
  fake->magic = 0;
  ASSERT_EQ(jx_mem_block_free(h.get(), p[0]), 1);
  EXPECT_EQ(jx_mem_block_free(h.get(), p[0]), 0);  // twice
  expect_sound(h.get());
}

// Blocks that leave a size class by merging leave entries behind in it; when
// those outnumber the live ones the class is rebuilt, and nothing live may be
// lost on the way.
TEST(MemHeap, SizeClassKeepsItsLiveBlocksThroughManyMerges) {
  Heap h;
  std::vector<int64_t> sizes(600, A);
  sizes.push_back(2 * A);
  sizes.push_back(A);  // an isolated block of the same class
  sizes.push_back(2 * A);
  std::vector<void*> p = lay_out(h.get(), sizes);
  for (size_t i = 0; i < 600; i += 2) jx_mem_block_free(h.get(), p[i]);  // 300 free blocks of one size
  for (size_t i = 599; i > 200; i -= 2) jx_mem_block_free(h.get(), p[i]);  // all but 100 merge away
  expect_sound(h.get());
  jx_mem_block_free(h.get(), p[601]);  // joins the thinned class
  expect_sound(h.get());
  // Every block of the class is still found, lowest address first.
  for (size_t i = 0; i < 200; i += 2) ASSERT_EQ(jx_mem_block_alloc(h.get(), A), p[i]);
  EXPECT_EQ(jx_mem_block_alloc(h.get(), A), p[601]);
  expect_sound(h.get());
}

TEST(MemHeap, HeapCheckReportsDamageInEitherPass) {
  os_msgbox_sink_clear();
  Heap empty;
  EXPECT_EQ(jx_mem_heap_check_of(empty.get()), 1);

  Heap h;
  std::vector<void*> p = lay_out(h.get(), {4 * A, 4 * A, 4 * A, 4 * A});
  jx_mem_block_free(h.get(), p[2]);
  memset(p[1], 0, 4 * A);
  EXPECT_EQ(jx_mem_heap_check_of(h.get()), 2);
  EXPECT_TRUE(os_msgbox_sink_log().empty());

  // A block of the address chain with neither magic.
  const uint32_t saved = hdr(p[0])->magic;
  hdr(p[0])->magic = 0x1234;
  EXPECT_EQ(jx_mem_heap_check_of(h.get()), 0);
  hdr(p[0])->magic = saved;
  // A free-list link to something that is no block.
  JX_MEM_BLOCK* f = hdr(p[2]);
  f->next_free = reinterpret_cast<JX_MEM_BLOCK*>(static_cast<uint8_t*>(p[1]));
  EXPECT_EQ(jx_mem_heap_check_of(h.get()), 0);
  f->next_free = nullptr;
  // A wild link is reported, not followed.
  JX_MEM_BLOCK* saved_next = hdr(p[3])->next;
  hdr(p[3])->next = reinterpret_cast<JX_MEM_BLOCK*>(uintptr_t(0x10));
  EXPECT_EQ(jx_mem_heap_check_of(h.get()), 0);
  hdr(p[3])->next = saved_next;
  EXPECT_EQ(jx_mem_heap_check_of(h.get()), 2);

  auto log = os_msgbox_sink_log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].caption, "jx_mem_heap_check error");
  EXPECT_EQ(log[0].text, "");
  EXPECT_EQ(log[1].caption, "jx_mem_heap_check free error");
  EXPECT_EQ(log[2].caption, "jx_mem_heap_check error");
  // A damaged buffer magic: result 0 without a box.
  h->first->magic = 0;
  EXPECT_EQ(jx_mem_heap_check_of(h.get()), 0);
  h->first->magic = JX_MEM_BUFFER_MAGIC;
  EXPECT_EQ(os_msgbox_sink_log().size(), 3u);
}

}  // namespace
