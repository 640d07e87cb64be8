// The heap layer of the memory manager: buffers from the standard heap carved
// into blocks by best fit, neighbouring free blocks merged on release.
//
// The best fit looks at the buffers in chain order and, within each, at the
// free blocks in address order: an exact fit first; else the smallest block
// that can be split (exceeding the request by more than a header); else the
// smallest that cannot; ties to the block met first. Ordering the free blocks
// by (size, buffer number, offset) makes "the first met among the smallest
// that qualify" the first element at or after a bound, so each rule is one
// lookup: exact sizes up to kBins classes live in per-size min-heaps under a
// bitmap of non-empty classes, larger ones in one ordered set.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <vector>

#include "platform/mem/jx_mem_local.h"
#include "platform/msgbox/jx_msgbox.h"

namespace {

constexpr int64_t A = JX_MEM_ALIGN;
constexpr int64_t H = JX_MEM_BLOCK_HEADER;
constexpr uint32_t kBins = 4096;  // exact-size classes 0 .. (kBins-1)*A
constexpr size_t kNone = ~size_t(0);

// A bitmap with summary levels: set, clear and "highest set bit below i" in
// O(log64 n). Level 0 interleaves each word with a word of a second, plain
// bitmap (the block starts), so that checking a pointer touches one line.
class LevelBits {
 public:
  explicit LevelBits(size_t nbits) {
    size_t sizes[kMaxLevels];
    size_t total = 0;
    size_t n = nbits;
    do {
      size_t words = (n + 63) / 64;
      if (words == 0) words = 1;
      sizes[levels_] = levels_ == 0 ? 2 * words : words;
      total += sizes[levels_++];
      n = words;
    } while (n > 1);
    store_.assign(total, 0);
    words0_ = sizes[0];
    uint64_t* at = store_.data();
    for (size_t level = 0; level < levels_; ++level) {
      lv_[level] = at;
      at += sizes[level];
    }
  }
  bool test(size_t i) const { return (lv_[0][2 * (i >> 6)] >> (i & 63)) & 1; }
  void set(size_t i) {
    for (size_t level = 0; level < levels_; ++level) {
      uint64_t& w = word(level, i >> 6);
      const uint64_t was = w;
      w |= uint64_t(1) << (i & 63);
      if (was) return;
      i >>= 6;
    }
  }
  void clear(size_t i) {
    for (size_t level = 0; level < levels_; ++level) {
      uint64_t& w = word(level, i >> 6);
      w &= ~(uint64_t(1) << (i & 63));
      if (w) return;
      i >>= 6;
    }
  }
  size_t prev(size_t i) const {
    size_t level = 0;
    for (;;) {
      if (level == levels_) return kNone;
      const size_t w = i >> 6;
      const uint64_t m = word(level, w) & ((uint64_t(1) << (i & 63)) - 1);
      if (m) {
        i = (w << 6) + 63 - size_t(__builtin_clzll(m));
        break;
      }
      i = w;
      ++level;
    }
    while (level > 0) {
      --level;
      i = (i << 6) + 63 - size_t(__builtin_clzll(word(level, i)));
    }
    return i;
  }
  // The second bitmap of level 0.
  bool test_aux(size_t i) const { return (lv_[0][2 * (i >> 6) + 1] >> (i & 63)) & 1; }
  void set_aux(size_t i) { lv_[0][2 * (i >> 6) + 1] |= uint64_t(1) << (i & 63); }
  void clear_aux(size_t i) { lv_[0][2 * (i >> 6) + 1] &= ~(uint64_t(1) << (i & 63)); }
  size_t count_aux() const {
    size_t n = 0;
    for (size_t w = 1; w < words0_; w += 2) n += size_t(__builtin_popcountll(lv_[0][w]));
    return n;
  }

 private:
  static constexpr size_t kMaxLevels = 8;  // 64^8 bits: beyond any buffer
  uint64_t& word(size_t level, size_t w) { return level ? lv_[level][w] : lv_[0][2 * w]; }
  uint64_t word(size_t level, size_t w) const { return level ? lv_[level][w] : lv_[0][2 * w]; }
  std::vector<uint64_t> store_;  // all levels, one allocation
  uint64_t* lv_[kMaxLevels] = {};
  size_t levels_ = 0;
  size_t words0_ = 0;
};

}  // namespace

// Per buffer, one bit per JX_MEM_ALIGN granule of the area: block starts, and
// free block starts.
struct JxMemBufferIndex {
  explicit JxMemBufferIndex(size_t granules) : free_starts(granules + 1) {}
  LevelBits free_starts;  // its second bitmap: the block starts
  bool is_start(size_t g) const { return free_starts.test_aux(g); }
  void set_start(size_t g) { free_starts.set_aux(g); }
  void clear_start(size_t g) { free_starts.clear_aux(g); }
};

// A size class is a min-heap on the order key with lazy removal: a free block
// carries the stamp of its current entry, and a block that leaves the class
// only loses its stamp; entries whose block no longer carries their stamp are
// dropped when they reach the top, or all at once when they outnumber the live
// ones. So removal touches nothing but the block itself, except that an
// allocation taking the top block drops its entry at once (the lines are at
// hand then, and the next search need not judge it).
struct JxMemFitIndex {
  struct Entry {
    uint64_t key;
    JX_MEM_BLOCK* block;
    uint64_t stamp;
  };
  struct Bin {
    std::vector<Entry> heap;
    uint32_t live = 0;
  };
  struct Large {
    uint64_t size;
    uint64_t key;
    JX_MEM_BLOCK* block;
    bool operator<(const Large& o) const { return size != o.size ? size < o.size : key < o.key; }
  };
  Bin bins[kBins];
  uint64_t nonempty[kBins / 64] = {};  // classes with live entries
  uint64_t next_stamp = 1;             // 0 marks a block with no entry
  std::vector<JX_MEM_BUFFER*> by_seq;  // buffers by creation number
  std::set<Large> large;
  struct Range {
    uintptr_t area;
    JX_MEM_BUFFER* buffer;
  };
  std::vector<Range> by_address;  // buffers sorted by area address
};

namespace {

uint64_t order_key(const JX_MEM_BLOCK* b) {
  return (uint64_t(b->buffer->seq) << 32) | uint64_t(reinterpret_cast<const uint8_t*>(b) - b->buffer->area);
}
size_t granule(const JX_MEM_BLOCK* b) { return size_t(reinterpret_cast<const uint8_t*>(b) - b->buffer->area) / A; }

// ---- fit index ----

// A class is a 4-ary min-heap on the key: half the depth of a binary heap,
// and the four children of a node lie side by side.
using Entries = std::vector<JxMemFitIndex::Entry>;
constexpr size_t kWays = 4;

void sift_down(Entries& h, size_t i) {
  const size_t n = h.size();
  const JxMemFitIndex::Entry v = h[i];
  for (;;) {
    const size_t first = kWays * i + 1;
    if (first >= n) break;
    size_t best = first;
    const size_t end = std::min(first + kWays, n);
    for (size_t c = first + 1; c < end; ++c)
      if (h[c].key < h[best].key) best = c;
    if (h[best].key >= v.key) break;
    h[i] = h[best];
    i = best;
  }
  h[i] = v;
}

void heap_push(Entries& h, const JxMemFitIndex::Entry& e) {
  size_t i = h.size();
  h.push_back(e);
  while (i > 0) {
    const size_t parent = (i - 1) / kWays;
    if (h[parent].key <= e.key) break;
    h[i] = h[parent];
    i = parent;
  }
  h[i] = e;
}

void heap_pop(Entries& h) {
  h.front() = h.back();
  h.pop_back();
  if (!h.empty()) sift_down(h, 0);
}

void heap_make(Entries& h) {
  for (size_t i = h.size() / kWays + 1; i-- > 0;)
    if (i < h.size()) sift_down(h, i);
}

bool heap_ordered(const Entries& h) {
  for (size_t i = 1; i < h.size(); ++i)
    if (h[(i - 1) / kWays].key > h[i].key) return false;
  return true;
}

// True while the entry's block is a free block carrying the entry's stamp. The
// block may have been merged away: its header is read only when the bitmap
// says a free block still starts there.
inline __attribute__((always_inline)) bool entry_live(const JxMemFitIndex* x, const JxMemFitIndex::Entry& e) {
  const JX_MEM_BUFFER* buf = x->by_seq[size_t(e.key >> 32)];
  return buf->index->free_starts.test(size_t(uint32_t(e.key)) / A) && e.block->slot == e.stamp;
}

void bin_rebuild(JxMemFitIndex* x, JxMemFitIndex::Bin& bin) {
  std::erase_if(bin.heap, [&](const JxMemFitIndex::Entry& e) { return !entry_live(x, e); });
  heap_make(bin.heap);
}

void fit_insert(JxMemFitIndex* x, JX_MEM_BLOCK* b) {
  const uint64_t key = order_key(b);
  if (b->size / A < kBins) {
    const uint32_t c = b->size / A;
    JxMemFitIndex::Bin& bin = x->bins[c];
    b->slot = x->next_stamp++;
    heap_push(bin.heap, {key, b, b->slot});
    if (bin.live++ == 0) x->nonempty[c >> 6] |= uint64_t(1) << (c & 63);
    if (bin.heap.size() > 2 * size_t(bin.live) + 64) bin_rebuild(x, bin);
  } else {
    x->large.insert({b->size, key, b});
  }
}

void fit_erase(JxMemFitIndex* x, JX_MEM_BLOCK* b) {
  if (b->size / A < kBins) {
    const uint32_t c = b->size / A;
    JxMemFitIndex::Bin& bin = x->bins[c];
    if (--bin.live == 0) {
      bin.heap.clear();
      x->nonempty[c >> 6] &= ~(uint64_t(1) << (c & 63));
    } else if (bin.heap.front().block == b && bin.heap.front().stamp == b->slot) {
      // The block an allocation just took from the top: its entry goes now,
      // while its lines are at hand, rather than being judged stale later.
      heap_pop(bin.heap);
    }
    b->slot = 0;
  } else {
    x->large.erase({b->size, order_key(b), b});
  }
}

// The first live entry of a class that has one.
JX_MEM_BLOCK* bin_top(JxMemFitIndex* x, JxMemFitIndex::Bin& bin) {
  while (!entry_live(x, bin.heap.front())) {
    heap_pop(bin.heap);
  }
  return bin.heap.front().block;
}

// The first free block (in fit order) of size >= s.
JX_MEM_BLOCK* fit_at_least(JxMemFitIndex* x, uint64_t s) {
  uint64_t c = s / A;
  if (c < kBins) {
    for (size_t w = c >> 6; w < kBins / 64; ++w) {
      uint64_t m = x->nonempty[w];
      if (w == (c >> 6)) m &= ~((uint64_t(1) << (c & 63)) - 1);
      if (m) return bin_top(x, x->bins[(w << 6) + size_t(__builtin_ctzll(m))]);
    }
    s = uint64_t(kBins) * A;
  }
  auto it = x->large.lower_bound({s, 0, nullptr});
  return it == x->large.end() ? nullptr : it->block;
}

// ---- free list (address order, per buffer) and bitmaps ----

void free_list_insert_after(JX_MEM_BUFFER* buf, JX_MEM_BLOCK* p, JX_MEM_BLOCK* b) {
  b->previous_free = p;
  b->next_free = p ? p->next_free : buf->free_list;
  if (b->next_free) b->next_free->previous_free = b;
  if (p)
    p->next_free = b;
  else
    buf->free_list = b;
}

void free_list_unlink(JX_MEM_BLOCK* b) {
  if (b->previous_free)
    b->previous_free->next_free = b->next_free;
  else
    b->buffer->free_list = b->next_free;
  if (b->next_free) b->next_free->previous_free = b->previous_free;
  b->next_free = b->previous_free = nullptr;
}

// A free block leaves every free structure (before its size changes).
void unindex_free(JX_MEM_HEAP* heap, JX_MEM_BLOCK* b) {
  fit_erase(heap->index, b);
  b->buffer->index->free_starts.clear(granule(b));
}

// The free bit goes first: the fit index judges its entries by it.
void index_free(JX_MEM_HEAP* heap, JX_MEM_BLOCK* b) {
  b->buffer->index->free_starts.set(granule(b));
  fit_insert(heap->index, b);
}

// A fresh header at `at` inside `buf`, linked after `prev` in address order.
JX_MEM_BLOCK* make_block(JX_MEM_BUFFER* buf, uint8_t* at, uint32_t size, uint32_t magic, JX_MEM_BLOCK* prev) {
  JX_MEM_BLOCK* b = reinterpret_cast<JX_MEM_BLOCK*>(at);
  memset(b, 0, sizeof *b);
  b->magic = magic;
  b->size = size;
  b->payload = at + H;
  b->buffer = buf;
  b->previous = prev;
  if (prev) {
    b->next = prev->next;
    prev->next = b;
  }
  if (b->next) b->next->previous = b;
  buf->index->set_start(granule(b));
  return b;
}

// `n` (the address-order successor of `b`) disappears into `b`.
void absorb_header(JX_MEM_BLOCK* b, JX_MEM_BLOCK* n) {
  b->next = n->next;
  if (n->next) n->next->previous = b;
  b->buffer->index->clear_start(granule(n));
  n->magic = 0;
}

void note_peak(JX_MEM_HEAP* heap) {
  if (heap->used_heap > heap->peak_used_heap) heap->peak_used_heap = heap->used_heap;
}

// Cuts the payload of used block `b` at n; the tail becomes a block that is
// released at once (merging with a free successor).
void cut_tail(JX_MEM_HEAP* heap, JX_MEM_BLOCK* b, uint32_t n) {
  const uint32_t tail_size = uint32_t(b->size - n - H);
  JX_MEM_BLOCK* t = make_block(b->buffer, b->payload + n, tail_size, JX_MEM_USED_MAGIC, b);
  b->size = n;
  jx_mem_block_release(heap, t);
}

JX_MEM_BUFFER* buffer_of(const JxMemFitIndex* x, uintptr_t p) {
  // The last buffer starting at or below p, by a search without branches on
  // the data (frees come in no order a predictor could follow).
  const auto& v = x->by_address;
  if (v.empty()) return nullptr;
  const JxMemFitIndex::Range* base = v.data();
  for (size_t n = v.size(); n > 1;) {
    const size_t half = n / 2;
    base = base[half].area <= p ? base + half : base;
    n -= half;
  }
  if (base->area > p) return nullptr;
  JX_MEM_BUFFER* buf = base->buffer;
  return p <= reinterpret_cast<uintptr_t>(buf->area) + buf->size ? buf : nullptr;
}

}  // namespace

int jx_mem_buffer_add(JX_MEM_HEAP* heap, int64_t size) {
  if (size < H || size > JX_MEM_MAX_SIZE + H) return 0;
  const int64_t area = jx_mem_round(size);
  void* mem = aligned_alloc(A, size_t(JX_MEM_BUFFER_HEADER + area));
  if (mem == nullptr) return 0;
  JxMemBufferIndex* bits = new (std::nothrow) JxMemBufferIndex(size_t(area / A));
  if (bits == nullptr || (heap->index == nullptr && (heap->index = new (std::nothrow) JxMemFitIndex) == nullptr)) {
    delete bits;
    free(mem);
    return 0;
  }
  JX_MEM_BUFFER* buf = static_cast<JX_MEM_BUFFER*>(mem);
  memset(buf, 0, JX_MEM_BUFFER_HEADER);
  buf->magic = JX_MEM_BUFFER_MAGIC;
  buf->area = static_cast<uint8_t*>(mem) + JX_MEM_BUFFER_HEADER;
  buf->size = uint32_t(area);
  buf->seq = heap->next_seq++;
  buf->index = bits;
  JX_MEM_BLOCK* b = make_block(buf, buf->area, uint32_t(area - H), JX_MEM_FREE_MAGIC, nullptr);
  buf->free_list = b;
  buf->first_block = b;
  buf->previous = heap->last;
  if (heap->last)
    heap->last->next = buf;
  else
    heap->first = buf;
  heap->last = buf;
  auto& v = heap->index->by_address;
  heap->index->by_seq.push_back(buf);
  const JxMemFitIndex::Range range{reinterpret_cast<uintptr_t>(buf->area), buf};
  v.insert(std::upper_bound(v.begin(), v.end(), range,
                            [](const JxMemFitIndex::Range& a, const JxMemFitIndex::Range& c) { return a.area < c.area; }),
           range);
  index_free(heap, b);
  heap->used_heap += H;
  heap->free_heap += area - H;
  heap->buffers++;
  note_peak(heap);
  heap->fit = jx_mem_find_block;
  return 1;
}

int jx_mem_buffer_grow(JX_MEM_HEAP* heap, int64_t request) {
  return jx_mem_buffer_add(heap, std::max<int64_t>(JX_MEM_GROW_MIN, request) + H);
}

JX_MEM_BLOCK* jx_mem_find_block(JX_MEM_HEAP* heap, uint32_t n) {
  if (heap->index == nullptr) return nullptr;
  JxMemFitIndex* x = heap->index;
  JX_MEM_BLOCK* b = fit_at_least(x, n);
  if (b == nullptr || b->size == n) return b;  // exact, or nothing large enough
  const uint64_t splittable = uint64_t(n) + H + A;
  if (b->size >= splittable) return b;  // the closest fit can be split itself
  if (JX_MEM_BLOCK* s = fit_at_least(x, splittable)) return s;
  return b;  // the closest of those that cannot be split
}

void* jx_mem_block_alloc(JX_MEM_HEAP* heap, int64_t size) {
  if (size < 0 || size > JX_MEM_MAX_SIZE) return nullptr;
  const uint32_t n = uint32_t(jx_mem_round(size));
  JX_MEM_BLOCK* b = heap->fit ? heap->fit(heap, n) : nullptr;
  if (b == nullptr) {
    jx_mem_raise(8);
    if (!jx_mem_buffer_grow(heap, n)) return nullptr;
    b = heap->fit(heap, n);
    if (b == nullptr) return nullptr;
  }
  const uint32_t s = b->size;
  unindex_free(heap, b);
  if (int64_t(s) > int64_t(n) + H) {
    JX_MEM_BLOCK* r = make_block(b->buffer, b->payload + n, uint32_t(s - n - H), JX_MEM_FREE_MAGIC, b);
    r->previous_free = b->previous_free;
    r->next_free = b->next_free;
    if (r->previous_free)
      r->previous_free->next_free = r;
    else
      b->buffer->free_list = r;
    if (r->next_free) r->next_free->previous_free = r;
    index_free(heap, r);
    b->size = n;
    heap->free_heap -= n + H;
    heap->used_heap += n + H;
  } else {
    free_list_unlink(b);
    heap->free_heap -= s;
    heap->used_heap += s;
  }
  b->next_free = b->previous_free = nullptr;
  b->magic = JX_MEM_USED_MAGIC;
  b->record = nullptr;
  note_peak(heap);
  return b->payload;
}

JX_MEM_BLOCK* jx_mem_block_of(const JX_MEM_HEAP* heap, const void* payload) {
  if (heap->index == nullptr || payload == nullptr) return nullptr;
  const uintptr_t p = reinterpret_cast<uintptr_t>(payload);
  JX_MEM_BUFFER* buf = buffer_of(heap->index, p);
  if (buf == nullptr) return nullptr;
  const uintptr_t area = reinterpret_cast<uintptr_t>(buf->area);
  if (p < area + H || (p - area) % A != 0) return nullptr;
  // The header lies inside the buffer, so it may be read before the bitmaps
  // say whether it is a block; both loads then proceed together (the bit
  // tests are joined without a branch).
  JX_MEM_BLOCK* b = reinterpret_cast<JX_MEM_BLOCK*>(p - H);
  const uint32_t magic = b->magic;
  const size_t g = size_t(p - area - H) / A;
  const bool used_start = (unsigned(buf->index->is_start(g)) & unsigned(!buf->index->free_starts.test(g))) != 0;
  return used_start && magic == JX_MEM_USED_MAGIC ? b : nullptr;
}

int jx_mem_block_free(JX_MEM_HEAP* heap, void* payload) {
  if (payload == nullptr) return 1;
  JX_MEM_BLOCK* b = jx_mem_block_of(heap, payload);
  if (b == nullptr) {
    jx_mem_raise(9);
    return 0;
  }
  jx_mem_block_release(heap, b);
  return 1;
}

void jx_mem_block_release(JX_MEM_HEAP* heap, JX_MEM_BLOCK* b) {
  JX_MEM_BUFFER* buf = b->buffer;
  heap->free_heap += b->size;
  heap->used_heap -= b->size;
  const size_t pg = buf->index->free_starts.prev(granule(b));
  JX_MEM_BLOCK* p = pg == kNone ? nullptr : reinterpret_cast<JX_MEM_BLOCK*>(buf->area + pg * A);
  // Both neighbours are read below; let their loads overlap.
  if (p) __builtin_prefetch(p, 1);
  if (b->next) __builtin_prefetch(b->next, 1);
  JX_MEM_BLOCK* cur = b;
  if (p == b->previous && p) {
    unindex_free(heap, p);
    p->size += b->size + uint32_t(H);
    absorb_header(p, b);
    heap->free_heap += H;
    heap->used_heap -= H;
    cur = p;
  } else {
    free_list_insert_after(buf, p, b);
    b->magic = JX_MEM_FREE_MAGIC;
  }
  JX_MEM_BLOCK* n = cur->next;
  if (n && n->magic == JX_MEM_FREE_MAGIC) {
    unindex_free(heap, n);
    free_list_unlink(n);
    cur->size += n->size + uint32_t(H);
    absorb_header(cur, n);
    heap->free_heap += H;
    heap->used_heap -= H;
  }
  index_free(heap, cur);
}

void* jx_mem_block_realloc(JX_MEM_HEAP* heap, void* payload, int64_t size) {
  JX_MEM_BLOCK* b = jx_mem_block_of(heap, payload);
  if (b == nullptr) {
    jx_mem_raise(9);
    return nullptr;
  }
  return jx_mem_block_resize(heap, b, size);
}

void* jx_mem_block_resize(JX_MEM_HEAP* heap, JX_MEM_BLOCK* b, int64_t size) {
  void* const payload = b->payload;
  if (size == int64_t(b->size)) return payload;
  if (size < 0 || size > JX_MEM_MAX_SIZE) return nullptr;
  const uint32_t n = uint32_t(jx_mem_round(size));
  const uint32_t s = b->size;
  if (n < s) {
    if (int64_t(s) - n > H) cut_tail(heap, b, n);
    return payload;
  }
  JX_MEM_BLOCK* next = b->next;
  if (next && next->magic == JX_MEM_FREE_MAGIC && int64_t(n) <= int64_t(s) + next->size + H) {
    unindex_free(heap, next);
    free_list_unlink(next);
    const uint32_t absorbed = next->size;
    b->size = uint32_t(s + absorbed + H);
    absorb_header(b, next);
    heap->free_heap -= absorbed;
    heap->used_heap += absorbed;
    note_peak(heap);
    if (int64_t(b->size) - n > H) cut_tail(heap, b, n);
    return payload;
  }
  void* moved = jx_mem_block_alloc(heap, n);
  if (moved == nullptr) return nullptr;
  memcpy(moved, payload, s);
  jx_mem_block_release(heap, b);
  return moved;
}

void jx_mem_buffers_release(JX_MEM_HEAP* heap) {
  JX_MEM_BUFFER* buf = heap->first;
  while (buf) {
    JX_MEM_BUFFER* next = buf->next;
    delete buf->index;
    memset(buf, 0, JX_MEM_BUFFER_HEADER);
    free(buf);
    buf = next;
  }
  delete heap->index;
  *heap = JX_MEM_HEAP{};
}

// ---- checks ----

namespace {

// True when `b` may be read as a header of `buf`: inside the area, aligned.
bool header_inside(const JX_MEM_BUFFER* buf, const JX_MEM_BLOCK* b) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(buf->area), p = reinterpret_cast<uintptr_t>(b);
  return p >= a && p + H <= a + buf->size && (p - a) % A == 0;
}

bool known_buffer(const JX_MEM_HEAP* heap, const JX_MEM_BUFFER* buf) {
  for (const auto& r : heap->index->by_address)
    if (r.buffer == buf) return true;
  return false;
}

}  // namespace

int jx_mem_heap_check_of(const JX_MEM_HEAP* heap) {
  if (heap->first == nullptr || heap->index == nullptr) return 1;
  // A damaged link ends the walk as damage rather than being followed.
  for (const JX_MEM_BUFFER* buf = heap->first; buf; buf = buf->next) {
    if (!known_buffer(heap, buf) || buf->magic != JX_MEM_BUFFER_MAGIC) return 0;
    size_t steps = buf->size / H + 1;
    for (const JX_MEM_BLOCK* b = buf->first_block; b; b = b->next) {
      if (!header_inside(buf, b) || steps-- == 0 ||
          (b->magic != JX_MEM_USED_MAGIC && b->magic != JX_MEM_FREE_MAGIC)) {
        jx_dsp_message_box("", "jx_mem_heap_check error", 0);
        return 0;
      }
    }
  }
  for (const JX_MEM_BUFFER* buf = heap->first; buf; buf = buf->next) {
    size_t steps = buf->size / H + 1;
    for (const JX_MEM_BLOCK* b = buf->free_list; b; b = b->next_free) {
      if (!header_inside(buf, b) || steps-- == 0 ||
          (b->magic != JX_MEM_USED_MAGIC && b->magic != JX_MEM_FREE_MAGIC)) {
        jx_dsp_message_box("", "jx_mem_heap_check free error", 0);
        return 0;
      }
    }
  }
  return 2;
}

bool jx_mem_heap_verify(const JX_MEM_HEAP* heap, std::string* why) {
  auto fail = [&](const std::string& s) {
    if (why) *why = s;
    return false;
  };
  int64_t used = 0, freeb = 0;
  size_t nfree = 0;
  int32_t buffers = 0;
  const JX_MEM_BUFFER* prevbuf = nullptr;
  for (const JX_MEM_BUFFER* buf = heap->first; buf; prevbuf = buf, buf = buf->next) {
    ++buffers;
    if (buf->magic != JX_MEM_BUFFER_MAGIC) return fail("buffer magic");
    if (buf->previous != prevbuf) return fail("buffer back link");
    if (buf->area != reinterpret_cast<const uint8_t*>(buf) + JX_MEM_BUFFER_HEADER) return fail("buffer area");
    const JX_MEM_BLOCK* expect = reinterpret_cast<const JX_MEM_BLOCK*>(buf->area);
    const JX_MEM_BLOCK* prev = nullptr;
    const JX_MEM_BLOCK* free_it = buf->free_list;
    const JX_MEM_BLOCK* prev_free = nullptr;
    size_t starts = 0;
    for (const JX_MEM_BLOCK* b = buf->first_block; b; prev = b, b = b->next) {
      if (b != expect) return fail("blocks do not tile the area");
      if (!header_inside(buf, b)) return fail("block outside its buffer");
      if (b->previous != prev || b->buffer != buf || b->payload != reinterpret_cast<const uint8_t*>(b) + H)
        return fail("block links");
      if (b->size % A) return fail("block size not aligned");
      if (!buf->index->is_start(granule(b))) return fail("start bit missing");
      ++starts;
      const bool is_free = b->magic == JX_MEM_FREE_MAGIC;
      if (!is_free && b->magic != JX_MEM_USED_MAGIC) return fail("block magic");
      if (buf->index->free_starts.test(granule(b)) != is_free) return fail("free bit wrong");
      used += H;
      if (is_free) {
        if (prev && prev->magic == JX_MEM_FREE_MAGIC) return fail("two adjacent free blocks");
        if (b != free_it) return fail("free list not the free blocks in address order");
        if (b->previous_free != prev_free) return fail("free list back link");
        prev_free = b;
        free_it = b->next_free;
        freeb += b->size;
        ++nfree;
        const JxMemFitIndex* x = heap->index;
        if (b->size / A < kBins) {
          if (b->slot == 0) return fail("free block without a fit entry");
          bool found = false;
          for (const auto& e : x->bins[b->size / A].heap) found |= e.block == b && e.stamp == b->slot && e.key == order_key(b);
          if (!found) return fail("fit index entry");
        } else {
          auto it = x->large.find(JxMemFitIndex::Large{b->size, order_key(b), nullptr});
          if (it == x->large.end() || it->block != b) return fail("fit index entry (large)");
        }
      } else {
        if (b->next_free || b->previous_free) return fail("used block with free links");
        used += b->size;
      }
      expect = reinterpret_cast<const JX_MEM_BLOCK*>(b->payload + b->size);
    }
    if (reinterpret_cast<const uint8_t*>(expect) != buf->area + buf->size) return fail("blocks do not cover the area");
    if (free_it != nullptr) return fail("free list holds more than the free blocks");
    if (buf->index->free_starts.count_aux() != starts) return fail("stray start bits");
  }
  if (heap->last != prevbuf) return fail("chain tail");
  if (buffers != heap->buffers) return fail("buffer count");
  if (used != heap->used_heap) return fail("used heap " + std::to_string(heap->used_heap) + " != " + std::to_string(used));
  if (freeb != heap->free_heap) return fail("free heap " + std::to_string(heap->free_heap) + " != " + std::to_string(freeb));
  if (heap->peak_used_heap < heap->used_heap) return fail("peak used heap");
  if (heap->index) {
    size_t indexed = heap->index->large.size();
    for (uint32_t c = 0; c < kBins; ++c) {
      const auto& bin = heap->index->bins[c];
      size_t live = 0;
      for (const auto& e : bin.heap) live += entry_live(heap->index, e);
      if (live != bin.live) return fail("bin live count");
      indexed += live;
      if (bool((heap->index->nonempty[c >> 6] >> (c & 63)) & 1) != (bin.live != 0)) return fail("bin bitmap");
      if (!heap_ordered(bin.heap)) return fail("bin heap order");
    }
    if (indexed != nfree) return fail("fit index size");
  }
  return true;
}
