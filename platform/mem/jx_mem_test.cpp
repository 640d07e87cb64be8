// The memory manager as the library uses it: tracking, names, counters, the
// leak report at deinit, the mends, and a random run against a shadow model.
#include "platform/mem/jx_mem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "os/os_test.h"
#include "os/os_window.h"
#include "platform/base/jx_base.h"
#include "platform/error/jx_error.h"
#include "platform/list/jx_list.h"
#include "platform/mem/jx_mem_local.h"

namespace {

// These tests call the allocation functions as client code would and compare counters, names,
// message boxes and heap state with values worked out by hand. The fixture sets up the error and
// list modules, and start() then runs the manager with a chosen heap size and verbosity. A test
// usually ends with jx_mem_deinit, whose result tells whether the tracked bytes balanced. Message
// boxes land in a shared sink that has to be cleared before the step under test, and deinit
// statistics land in two globals. The last test replays a seeded random run against a model.
constexpr int32_t kNode = int32_t(sizeof(JX_LIST_NODE));
constexpr int32_t kPerRecord = JX_MEM_RECORD_SIZE + kNode;  // a record and its list node
// What the name buffer adds to the tracked bytes while the manager runs.
constexpr int32_t kNameBuffer = JX_MEM_NAME_BUFFER_SIZE + kPerRecord;

JX_MEM_STATS g_written;
int g_writes = 0;
// Copies the figures instead of keeping the pointer, so a test can read them after jx_mem_deinit
// has returned; the counter lets it assert that exactly one write happened.
void capture_stats(const JX_MEM_STATS* s) {
  g_written = *s;
  ++g_writes;
}

// With no detail the two line breaks before it still remain, so the expected text ends in a blank
// line.
std::string alert(const std::string& module, const std::string& row, const std::string& detail = "") {
  return "In module " + module + " \n\n " + row + "\n\n" + detail;
}

class Mem : public ::testing::Test {
 protected:
  // Records are kept by address for the whole run, as the game's are.
  static inline JX_MODULE_INIT err_init{0};
  static inline JX_MODULE_INIT list_init{0};
  static inline JX_MEM_INIT mem_init{0, 0};

  // The sink is cleared last, so a box raised while the modules start cannot be counted by a test.
  void SetUp() override {
    jx_error_init(&err_init);
    jx_list_init(&list_init);
    g_writes = 0;
    g_written = JX_MEM_STATS{};
    os_msgbox_sink_clear();
  }
  // A failed ASSERT leaves the test body early, so the node size may still be set and the manager
  // still running here. The writer is detached after the deinit that may call it.
  void TearDown() override {
    jx_mem_set_node_size(0);
    if (jx_mem_running()) jx_mem_deinit();
    jx_mem_set_stats_writer(nullptr);
  }
  // The arguments come in the opposite order to the struct's fields: start(0, 1) is heap size 0
  // and verbose on. A failed ASSERT in here leaves just this helper, and the test body goes on.
  void start(int32_t heap_size = 0, int32_t verbose = 0) {
    mem_init = {verbose, heap_size};
    ASSERT_EQ(jx_mem_init(&mem_init), 1);
    os_msgbox_sink_clear();
  }
  static std::vector<std::string> captions() {
    std::vector<std::string> out;
    for (const auto& e : os_msgbox_sink_log()) out.push_back(e.caption);
    return out;
  }
  // Runs the deep check, which can say what is wrong, and then the public one, where 2 means sound
  // and 1 would mean there is no heap.
  static void expect_sound() {
    std::string why;
    ASSERT_TRUE(jx_mem_heap_verify(jx_mem_heap(), &why)) << why;
    ASSERT_EQ(jx_mem_heap_check(), 2);
  }
};

// The counters take the size asked for, not the rounded block: malloc(1) adds 1 and calloc(10, 10)
// adds 100, each plus one record and node. The name buffer is itself a tracked allocation, hence a
// count of 2 after the first malloc and 1 after the last free.
TEST_F(Mem, TracksRequestedBytesRecordsAndCount) {
  start();
  EXPECT_EQ(jx_mem_get_used(), kNameBuffer);
  void* p = jx_mem_malloc(1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % JX_MEM_ALIGN, 0u);
  EXPECT_EQ(jx_mem_block_of(jx_mem_heap(), p)->size, uint32_t(JX_MEM_ALIGN));  // 1 byte takes one unit
  EXPECT_EQ(jx_mem_get_used(), kNameBuffer + 1 + kPerRecord);
  EXPECT_EQ(jx_mem_count(), 2);
  void* q = jx_mem_calloc(10, 10);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(static_cast<uint8_t*>(q)[i], 0);
  EXPECT_EQ(jx_mem_get_used(), kNameBuffer + 1 + 100 + 2 * kPerRecord);
  EXPECT_EQ(jx_mem_get_peak(), jx_mem_get_used());
  // Here 0 is the result of a normal free; a null pointer gives 1.
  EXPECT_EQ(jx_mem_free(p), 0);
  EXPECT_EQ(jx_mem_free(q), 0);
  EXPECT_EQ(jx_mem_get_used(), kNameBuffer);
  EXPECT_EQ(jx_mem_get_peak(), kNameBuffer + 101 + 2 * kPerRecord);
  EXPECT_EQ(jx_mem_count(), 1);
  EXPECT_TRUE(os_msgbox_sink_log().empty());
  EXPECT_EQ(jx_mem_deinit(), 1);
}

// Checks that unlinking a record through its own links leaves the other records in allocation
// order.
TEST_F(Mem, TrackingListKeepsAllocationOrderThroughMixedReleases) {
  start();
  std::vector<void*> p;
  for (int i = 0; i < 12; ++i) p.push_back(jx_mem_malloc(8 * (i + 1)));
  // The order covers different unlink cases: 0 follows the name buffer, 11 is the tail, and 6 goes
  // after its neighbour 5, so its previous record has become 4. The next allocation, index 12,
  // must then follow 10.
  for (int i : {0, 11, 5, 6, 3}) jx_mem_free(p[size_t(i)]);
  p.push_back(jx_mem_malloc(5));
  JX_LIST* list = jx_mem_tracking_list();
  std::vector<void*> walk;
  jx_list_rewind(list);
  while (jx_list_has_next(list)) walk.push_back(static_cast<JX_MEM_ELE*>(jx_list_next(list))->pointer);
  std::vector<void*> want;
  for (int i : {1, 2, 4, 7, 8, 9, 10, 12}) want.push_back(p[size_t(i)]);
  ASSERT_EQ(walk.size(), want.size() + 1);  // the name buffer comes first
  EXPECT_EQ(std::vector<void*>(walk.begin() + 1, walk.end()), want);
  EXPECT_EQ(jx_list_count(list), jx_mem_count());
  for (int i : {1, 2, 4, 7, 8, 9, 10, 12}) jx_mem_free(p[size_t(i)]);
  EXPECT_EQ(jx_mem_deinit(), 1);
}

TEST_F(Mem, LeakReportAtDeinit) {
  jx_mem_set_stats_writer(capture_stats);
  start(0, 1);
  void* a = jx_mem_malloc(100);
  jx_mem_name(a, "leaky");
  void* gone = jx_mem_malloc(30);
  jx_mem_malloc(7);
  jx_mem_free(gone);
  // Drops boxes shown so far, so the log holds what deinit itself reports.
  os_msgbox_sink_clear();

  EXPECT_EQ(jx_mem_deinit(), 0);
  auto log = os_msgbox_sink_log();
  // Two leaks in allocation order and then the total; the 30-byte block was freed and does not
  // appear.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].caption, "Memory Info");
  EXPECT_EQ(log[0].text, "Pointer not freed before exit! Name: 'leaky' Size: '100'");
  EXPECT_EQ(log[0].type & 0xff, 0u);
  EXPECT_EQ(log[1].text, "Pointer not freed before exit! Name: '' Size: '7'");
  EXPECT_EQ(log[2].caption, "Alert");
  // The total counts payloads, records and names but not the tracking list's own nodes, and the
  // manager's name buffer is already out of it. That is why JX_MEM_RECORD_SIZE is used here and
  // not kPerRecord.
  const long left = 100 + 7 + 2 * JX_MEM_RECORD_SIZE + 6;  // the name "leaky" and its terminator
  EXPECT_EQ(log[2].text, "Memory not all freed: " + std::to_string(left) + " bytes left");

  ASSERT_EQ(g_writes, 1);
  // The two leaked blocks; the name buffer is not among them.
  EXPECT_EQ(g_written.number_alloc, 2);
  // A peak, so it includes the name buffer and the block freed since: 1 + 3 = 4. The used_ram
  // figure is a peak too, with 100 + 30 + 7 = 137 payload bytes.
  EXPECT_EQ(g_written.max_number_alloc, 4);
  // The verbose name buffer carries its own name, "jx_mem_name_buffer".
  EXPECT_EQ(g_written.used_ram, kNameBuffer + 19 + 137 + 3 * kPerRecord + 6);
  EXPECT_EQ(g_written.buffers, 1);
  EXPECT_GT(g_written.total_ram, 0u);
  EXPECT_FALSE(jx_mem_running());
}

// Verbosity silences the boxes but not the result, so a caller can still detect a leak from the 0.
TEST_F(Mem, QuietDeinitStillReportsTheImbalanceByItsResult) {
  start();
  jx_mem_malloc(10);
  os_msgbox_sink_clear();
  EXPECT_EQ(jx_mem_deinit(), 0);
  EXPECT_TRUE(os_msgbox_sink_log().empty());
}

TEST_F(Mem, MoreFreedThanAllocated) {
  start(0, 1);
  // An allocation whose size equals the node size is booked as a list node and gets no record. The
  // block goes in as 16 bytes and, with the size changed to 48 before the free, comes out as 48:
  // 16 - 48 = -32.
  jx_mem_set_node_size(16);
  void* p = jx_mem_malloc(16);
  jx_mem_set_node_size(48);
  jx_mem_free(p);
  jx_mem_set_node_size(0);
  EXPECT_EQ(jx_mem_deinit(), 0);
  auto log = os_msgbox_sink_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text, "More memory freed with jx_mem than allocated: -32 bytes");
}

TEST_F(Mem, StatisticsOfACleanRun) {
  jx_mem_set_stats_writer(capture_stats);
  start(64 * 1024);
  std::vector<void*> p;
  // 50 * 3000 = 150000 bytes cannot fit the 65536-byte first buffer.
  for (int i = 0; i < 50; ++i) p.push_back(jx_mem_malloc(3000));  // grows the heap
  for (void* q : p) jx_mem_free(q);
  // Read before deinit, which tears the heap down; the same goes for the peak below.
  const int32_t buffers = jx_mem_heap()->buffers;
  ASSERT_GT(buffers, 1);
  const int64_t peak_used = jx_mem_heap()->peak_used_heap;
  EXPECT_EQ(jx_mem_deinit(), 1);
  ASSERT_EQ(g_writes, 1);
  EXPECT_EQ(g_written.number_alloc, 0);
  // The 50 blocks and the name buffer.
  EXPECT_EQ(g_written.max_number_alloc, 51);
  EXPECT_EQ(g_written.used_heap, 0);  // one free block per buffer: only its header was used
  EXPECT_EQ(g_written.max_used_heap, peak_used);
  EXPECT_EQ(g_written.buffers, buffers);
  EXPECT_EQ(g_written.used_ram, kNameBuffer + 50 * (3000 + kPerRecord));
  // The first area has the size asked for and each grown one has the minimum growth plus a block
  // header. Once the blocks are merged, every buffer holds one free block, so one header per
  // buffer is taken off to get the payload total.
  int64_t areas = 64 * 1024 + int64_t(buffers - 1) * (JX_MEM_GROW_MIN + JX_MEM_BLOCK_HEADER);
  EXPECT_EQ(g_written.total_size_heap, areas - int64_t(buffers) * JX_MEM_BLOCK_HEADER);
}

TEST_F(Mem, GrowthRaisesNotEnoughHeapWhenVerbose) {
  start(64 * 1024, 1);
  // 200000 bytes exceed the 64 KB buffer but stay under the 1 MB growth minimum, so the new area
  // gets the minimum size and not the size of the request.
  void* p = jx_mem_malloc(200000);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(jx_mem_heap()->buffers, 2);
  EXPECT_EQ(int64_t(jx_mem_heap()->last->size), JX_MEM_GROW_MIN + JX_MEM_BLOCK_HEADER);
  auto log = os_msgbox_sink_log();
  // The error is a notice here: the allocation that raised it still succeeded.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text, alert("Memory", "Not enough heap. Allocating another buffer"));
  jx_mem_free(p);
  expect_sound();
}

TEST_F(Mem, HeapInitFailureShowsItsBoxWhateverTheSwitch) {
  // One negative size and one too small to hold a heap; 0 is not a failure, as the other tests
  // start with it.
  for (int32_t size : {-5, 10}) {
    os_msgbox_sink_clear();
    // Calls jx_mem_init directly because start() asserts success. Verbose is 0, yet the box must
    // appear.
    mem_init = {0, size};
    EXPECT_EQ(jx_mem_init(&mem_init), 0);
    EXPECT_FALSE(jx_mem_running());
    auto log = os_msgbox_sink_log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "HEAP INIT FAILED");
    EXPECT_TRUE(log[0].caption_was_null);
    EXPECT_EQ(log[0].type & 0xff, 0u);
  }
  EXPECT_EQ(jx_mem_heap_check(), 1);
}

TEST_F(Mem, NamesAndRenames) {
  start();
  void* p = jx_mem_malloc(10);
  EXPECT_EQ(jx_mem_get_name(p), nullptr);
  EXPECT_EQ(jx_mem_name(p, "first"), 1);
  EXPECT_STREQ(jx_mem_get_name(p), "first");
  EXPECT_EQ(jx_mem_name(p, "second"), 1);
  EXPECT_STREQ(jx_mem_get_name(p), "second (Previously known as first)");
  // The argument points into the very string being replaced, so the new text has to be complete
  // before the old one is released.
  EXPECT_EQ(jx_mem_name(p, jx_mem_get_name(p)), 1);  // the old name as the new one
  EXPECT_STREQ(jx_mem_get_name(p), "second (Previously known as first) (Previously known as second (Previously known as first))");
  // A null name is refused and the current one stays, as the byte count below relies on.
  EXPECT_EQ(jx_mem_name(p, nullptr), 0);
  const int32_t named = jx_mem_get_used();
  // A name adds its length and terminator to the tracked bytes, but no record of its own.
  EXPECT_EQ(named, kNameBuffer + 10 + kPerRecord + int32_t(strlen(jx_mem_get_name(p))) + 1);

  jx_profile_set(JX_PROFILE_VK);  // the fourth game's build replaces the name
  EXPECT_EQ(jx_mem_name(p, "third"), 1);
  EXPECT_STREQ(jx_mem_get_name(p), "third");
  EXPECT_EQ(jx_mem_name(p, jx_mem_get_name(p)), 1);
  EXPECT_STREQ(jx_mem_get_name(p), "third");
  // The profile is global and outlives the test; left on the other setting, later tests would not
  // get the "Previously known as" history they expect.
  jx_profile_set(JX_PROFILE_MAIN);
  jx_mem_free(p);
  // Freeing the block released its name as well, or the difference would show here.
  EXPECT_EQ(jx_mem_get_used(), kNameBuffer);
  EXPECT_TRUE(os_msgbox_sink_log().empty());
  EXPECT_EQ(jx_mem_deinit(), 1);
}

TEST_F(Mem, NamingErrors) {
  start(0, 1);
  EXPECT_EQ(jx_mem_name(nullptr, "x"), 0);
  EXPECT_EQ(jx_mem_get_name(nullptr), nullptr);
  // Makes a block without a record: 8 bytes asked for while the node size is 8.
  jx_mem_set_node_size(8);
  void* untracked = jx_mem_malloc(8);
  jx_mem_set_node_size(0);
  EXPECT_EQ(jx_mem_name(untracked, "ghost"), 0);
  EXPECT_EQ(jx_mem_get_name(untracked), nullptr);
  auto log = os_msgbox_sink_log();
  // Four calls but three boxes: asking for the name of an untracked pointer returns null without
  // an error, while naming it raises one.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].text, alert("Memory", "Tried to name a NULL Pointer"));
  EXPECT_EQ(log[1].text, alert("Memory", "Tried to name a NULL Pointer"));
  EXPECT_EQ(log[2].text, alert("Memory", "Tried to name a pointer that wasn't allocated with jx_mem_malloc", "Name: ghost"));
  // The node size has to match again for the release, so that the 8 bytes are taken off as they
  // were added and deinit balances.
  jx_mem_set_node_size(8);
  jx_mem_free(untracked);
  jx_mem_set_node_size(0);
  EXPECT_EQ(jx_mem_deinit(), 1);
}

TEST_F(Mem, LocatedNamesAndTheDebugVariants) {
  start();
  void* p = jx_mem_malloc(4);
  jx_mem_name_located(p, "grid", "lnd_map.cpp", 120);
  EXPECT_STREQ(jx_mem_get_name(p), "grid (Allocated or Named in file: lnd_map.cpp, on line: 120)");

  void* q = jx_mem_malloc_fl("gen_obj.cpp", 77, 32);
  // No name was given, so the text starts with the space that would have separated it from the
  // location.
  EXPECT_STREQ(jx_mem_get_name(q), " (Allocated or Named in file: gen_obj.cpp, on line: 77)");
  // The variants that take a file and line also store them as the error module's current location.
  EXPECT_STREQ(jx_error_file_line(), "(File: gen_obj.cpp, Line: 77)");
  void* r = jx_mem_calloc_fl("a.cpp", 1, 2, 3);
  EXPECT_STREQ(jx_mem_get_name(r), " (Allocated or Named in file: a.cpp, on line: 1)");

  // A resize names the result only when the record had no name.
  q = jx_mem_realloc_fl("b.cpp", 2, q, 5000);
  EXPECT_STREQ(jx_mem_get_name(q), " (Allocated or Named in file: gen_obj.cpp, on line: 77)");
  void* s = jx_mem_malloc(8);
  s = jx_mem_realloc_fl("c.cpp", 3, s, 16);
  EXPECT_STREQ(jx_mem_get_name(s), " (Allocated or Named in file: c.cpp, on line: 3)");
  void* t = jx_mem_realloc_fl("d.cpp", 4, nullptr, 16);
  EXPECT_STREQ(jx_mem_get_name(t), " (Allocated or Named in file: d.cpp, on line: 4)");

  // A long file name grows the name buffer.
  const std::string file(600, 'f');
  // A null name counts as an empty one, and the line number is printed signed.
  jx_mem_name_located(p, nullptr, file.c_str(), -3);
  EXPECT_EQ(std::string(jx_mem_get_name(p)),
            " (Allocated or Named in file: " + file + ", on line: -3) (Previously known as grid (Allocated or Named in "
            "file: lnd_map.cpp, on line: 120))");

  EXPECT_EQ(jx_mem_name_fl("e.cpp", 5, p, "x"), 1);
  EXPECT_STREQ(jx_error_file_line(), "(File: e.cpp, Line: 5)");
  EXPECT_EQ(jx_mem_free_fl("f.cpp", 6, p), 0);
  EXPECT_STREQ(jx_error_file_line(), "(File: f.cpp, Line: 6)");
  // p is absent because jx_mem_free_fl above already released it.
  for (void* x : {q, r, s, t}) jx_mem_free(x);
  EXPECT_TRUE(os_msgbox_sink_log().empty());
  EXPECT_EQ(jx_mem_deinit(), 1);
}

TEST_F(Mem, ForeignPointersAreRefusedWithoutHarm) {
  start(0, 1);
  void* live = jx_mem_malloc(100);
  void* freed = jx_mem_malloc(100);
  jx_mem_free(freed);
  void* plain = malloc(64);
  int on_stack = 0;
  const int32_t used = jx_mem_get_used();
  const int32_t count = jx_mem_count();
  // Four kinds of bad pointer: from the standard heap, from the stack, 16 bytes into a live block,
  // and already freed. None is the payload start of a used block, which is what the heap looks up
  // before reading a header.
  for (void* q : {plain, static_cast<void*>(&on_stack), static_cast<void*>(static_cast<char*>(live) + 16), freed}) {
    os_msgbox_sink_clear();
    // The result is 0 as for a good free, so the boxes are what tells the cases apart.
    EXPECT_EQ(jx_mem_free(q), 0);
    auto log = os_msgbox_sink_log();
    // One box comes from the heap layer, which rejects the address, and one from the tracking
    // layer, which found no record.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].text, alert("Memory", "HEAP Error: Not a valid memory block"));
    EXPECT_EQ(log[1].text, "Warning, did not add with jx_malloc()");
    EXPECT_EQ(jx_mem_realloc(q, 10), nullptr);
    EXPECT_EQ(jx_mem_count(), count);
    EXPECT_EQ(jx_mem_get_used(), used);
    expect_sound();
  }
  free(plain);
  os_msgbox_sink_clear();
  EXPECT_EQ(jx_mem_free(nullptr), 1);
  ASSERT_EQ(os_msgbox_sink_log().size(), 1u);
  EXPECT_EQ(os_msgbox_sink_log()[0].text, alert("Memory", "Tried to free a NULL pointer!"));
  jx_mem_free(live);
  EXPECT_EQ(jx_mem_deinit(), 1);
}

TEST_F(Mem, UntrackedValidBlockIsFreedWithItsWarning) {
  start();
  jx_mem_set_node_size(40);
  void* p = jx_mem_malloc(40);
  // With the node size back at 0 the block no longer passes for a list node, so the calls below
  // see a valid block that has no record.
  jx_mem_set_node_size(0);
  const int32_t count = jx_mem_count();
  void* q = jx_mem_realloc(p, 400);  // resized, with its own warning
  ASSERT_NE(q, nullptr);
  auto log = os_msgbox_sink_log();
  // The manager is not verbose here, so this warning does not depend on the switch.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text, "Trying to jx_mem_realloc() something that did not add with jx_mem_malloc");
  EXPECT_EQ(log[0].caption, "Alert");
  os_msgbox_sink_clear();
  EXPECT_EQ(jx_mem_free(q), 0);
  log = os_msgbox_sink_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text, "Warning, did not add with jx_malloc()");
  EXPECT_EQ(jx_mem_block_of(jx_mem_heap(), q), nullptr);  // really freed
  EXPECT_EQ(jx_mem_count(), count);  // it had no record to count
  expect_sound();
}

TEST_F(Mem, FailedResizeKeepsTheRecord) {
  start(0, 1);
  void* p = jx_mem_malloc(100);
  jx_mem_name(p, "kept");
  // The pattern shows afterwards that a refused resize left the contents alone.
  memset(p, 0x77, 100);
  const int32_t used = jx_mem_get_used();
  // A negative size, the largest integer and the first size above the limit. Each must fail before
  // the record, its name or the counters are touched.
  for (int32_t size : {-1, INT32_MAX, JX_MEM_MAX_SIZE + 1}) {
    EXPECT_EQ(jx_mem_realloc(p, size), nullptr);
    EXPECT_EQ(jx_mem_get_used(), used);
    EXPECT_EQ(jx_mem_count(), 2);
    EXPECT_STREQ(jx_mem_get_name(p), "kept");
    EXPECT_EQ(jx_mem_had_name(), 1);
  }
  for (int i = 0; i < 100; ++i) ASSERT_EQ(static_cast<uint8_t*>(p)[i], 0x77);
  os_msgbox_sink_clear();
  jx_mem_free(p);
  EXPECT_TRUE(os_msgbox_sink_log().empty());  // still tracked: no warning
  EXPECT_EQ(jx_mem_deinit(), 1);
  EXPECT_EQ(os_msgbox_sink_log().size(), 0u);
}

TEST_F(Mem, OverflowingSizesAreRefused) {
  start(0, 1);
  const int32_t used = jx_mem_get_used();
  // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits, and INT32_MAX * 2 wraps to -2. The last
  // pair does not overflow but is above JX_MEM_MAX_SIZE.
  struct {
    int32_t count, size;
  } calls[] = {{65536, 65536}, {-1, 4}, {4, -1}, {INT32_MAX, 2}, {1, INT32_MAX}};
  for (auto c : calls) {
    os_msgbox_sink_clear();
    EXPECT_EQ(jx_mem_calloc(c.count, c.size), nullptr);
    ASSERT_EQ(os_msgbox_sink_log().size(), 1u);
    EXPECT_EQ(os_msgbox_sink_log()[0].text, alert("Memory", "calloc failed!"));
  }
  for (int32_t size : {-1, INT32_MIN, INT32_MAX, JX_MEM_MAX_SIZE + 1}) {
    os_msgbox_sink_clear();
    EXPECT_EQ(jx_mem_malloc(size), nullptr);
    ASSERT_EQ(os_msgbox_sink_log().size(), 1u);
    EXPECT_EQ(os_msgbox_sink_log()[0].text,
              alert("Memory", "malloc() failed!",
                    "Heap Size = " + std::to_string(used) + ", Buffer Size = " + std::to_string(size)));
  }
  EXPECT_EQ(jx_mem_get_used(), used);
  // The sizes are refused before the heap tries to grow, so no buffer was added.
  EXPECT_EQ(jx_mem_heap()->buffers, 1);
  expect_sound();
  EXPECT_EQ(jx_mem_deinit(), 1);
}

TEST_F(Mem, StandardHeapBeforeInitAndAfterDeinit) {
  // Round 0 runs before any start in this test and round 1 after a start and deinit; both must
  // behave alike, with memory from the standard heap.
  for (int round = 0; round < 2; ++round) {
    if (round == 1) {
      start();
      EXPECT_EQ(jx_mem_deinit(), 1);
    }
    EXPECT_FALSE(jx_mem_running());
    char* p = static_cast<char*>(jx_mem_malloc(10));
    ASSERT_NE(p, nullptr);
    strcpy(p, "plain");
    p = static_cast<char*>(jx_mem_realloc(p, 100000));
    EXPECT_STREQ(p, "plain");
    // Without the manager there is no record to hold a name.
    EXPECT_EQ(jx_mem_name(p, "x"), 0);
    EXPECT_EQ(jx_mem_free(p), 0);
    void* z = jx_mem_calloc(4, 4);
    EXPECT_EQ(memcmp(z, "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16), 0);
    jx_mem_free(z);
    // The size checks also hold while the manager is not running.
    EXPECT_EQ(jx_mem_malloc(-1), nullptr);
    EXPECT_EQ(jx_mem_calloc(65536, 65536), nullptr);
    EXPECT_EQ(jx_mem_heap_check(), 1);
    EXPECT_TRUE(os_msgbox_sink_log().empty());
  }
}

TEST_F(Mem, ListHeadersAndNodesAreNotReportedButFlaggedItemsAre) {
  start(0, 1);
  JX_LIST* list = nullptr;
  ASSERT_EQ(jx_list_create(&list), 1);
  void* item = jx_mem_malloc(24);
  jx_mem_name(item, "item");
  jx_list_add(list, item);
  // A null item still takes a node, which is why the total below counts two nodes.
  jx_list_add(list, nullptr);
  os_msgbox_sink_clear();
  EXPECT_EQ(jx_mem_deinit(), 0);
  auto log = os_msgbox_sink_log();
  // The list header and nodes add to the byte total but get no leak line. The total has one
  // record, the item's, plus 5 bytes for "item" and its terminator.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].text, "Pointer not freed before exit! Name: 'item' Size: '24'");
  EXPECT_EQ(log[1].text, "Memory not all freed: " +
                             std::to_string(24 + JX_MEM_RECORD_SIZE + 5 + int32_t(sizeof(JX_LIST)) + 2 * kNode) +
                             " bytes left");
}

TEST_F(Mem, MemoryHelpers) {
  const uint8_t a[] = {1, 2, 200, 4, 5, 6, 7};
  const uint8_t b[] = {1, 2, 100, 4, 5, 6, 7};
  // Bytes compare as unsigned: 200 is above 100, while as a signed char it would be -56 and come
  // out lower. The result is exactly 1 or -1, not a difference.
  EXPECT_EQ(jx_mem_memcmp(a, b, 7), 1);
  EXPECT_EQ(jx_mem_memcmp(b, a, 7), -1);
  // The first difference is at index 2, just past the two bytes compared.
  EXPECT_EQ(jx_mem_memcmp(a, b, 2), 0);
  uint8_t c[7] = {};
  EXPECT_EQ(jx_mem_memcpy(c, a, 7), c);
  EXPECT_EQ(jx_mem_memcmp(c, a, 7), 0);
  EXPECT_EQ(jx_mem_memset(c, 9, 7), c);
  EXPECT_EQ(c[6], 9);
}

// A seeded run of allocations, resizes, names and releases checked against a
// shadow of every live block (size, contents, name) after each step.
TEST_F(Mem, RandomRunAgainstAShadowModel) {
  start(256 * 1024);
  struct Shadow {
    int32_t size;
    uint8_t fill;
    std::string name;
  };
  std::map<void*, Shadow> live;
  // A fixed seed makes a failure repeat at the same step.
  uint32_t seed = 20261217;
  // Two draws are joined to reach ranges such as 400000. n must be above 0, as it is the divisor.
  auto rnd = [&](int n) { return int((uint32_t(jx_rand_step(&seed)) << 15 | uint32_t(jx_rand_step(&seed))) % uint32_t(n)); };
  // About 70% of sizes are below 200, 25% below 5000 and 5% below 400000. The last group can
  // exceed the 256 KB first buffer and force growth, and a size of 0 can occur too.
  auto size_of = [&]() {
    int k = rnd(100);
    return k < 70 ? rnd(200) : k < 95 ? rnd(5000) : rnd(400000);
  };
  auto fill = [](void* p, int32_t size, uint8_t f) { memset(p, f, size_t(size)); };
  // An empty name in the shadow stands for no name, for which jx_mem_get_name must return null.
  auto check_block = [](void* p, const Shadow& s) {
    const uint8_t* b = static_cast<uint8_t*>(p);
    for (int32_t i = 0; i < s.size; ++i)
      if (b[i] != s.fill) return false;
    const char* name = jx_mem_get_name(p);
    return s.name.empty() ? name == nullptr : name != nullptr && s.name == name;
  };
  // Needs a non-empty map; the main loop ensures it by allocating whenever nothing is live.
  auto pick = [&]() {
    auto it = live.begin();
    std::advance(it, rnd(int(live.size())));
    return it;
  };
  for (int step = 0; step < 4000; ++step) {
    // Roughly 40% allocations, 25% resizes, 10% names and 25% releases.
    const int op = rnd(100);
    if (op < 40 || live.empty()) {
      const int32_t size = size_of();
      const bool zeroed = rnd(4) == 0;
      void* p = zeroed ? jx_mem_calloc(1, size) : jx_mem_malloc(size);
      // Holds for size 0 too: a zero-byte request still yields a pointer.
      ASSERT_NE(p, nullptr);
      ASSERT_EQ(live.count(p), 0u);
      const uint8_t f = uint8_t(rnd(256));
      if (zeroed) {
        ASSERT_TRUE(check_block(p, {size, 0, ""}));
      }
      fill(p, size, f);
      live[p] = {size, f, ""};
    } else if (op < 65) {
      auto it = pick();
      // A copy, since erasing the entry below would destroy the original.
      const Shadow s = it->second;
      const int32_t size = size_of();
      void* q = jx_mem_realloc(it->first, size);
      ASSERT_NE(q, nullptr);
      // The old key goes before the new one is added, because a resize in place returns the same
      // address.
      live.erase(it);
      Shadow t = s;
      // Just the bytes common to both sizes must survive: 200 to 50 checks 50, and 50 to 200
      // checks the first 50. The name has to follow the block as well.
      t.size = std::min(s.size, size);
      ASSERT_TRUE(check_block(q, t)) << "step " << step;
      t.size = size;
      fill(q, size, t.fill);
      live[q] = t;
    } else if (op < 75) {
      auto it = pick();
      std::string name = "block" + std::to_string(step);
      ASSERT_EQ(jx_mem_name(it->first, name.c_str()), 1);
      // Repeats the manager's own rule for renaming, so the expected history grows with each new
      // name.
      it->second.name = it->second.name.empty() ? name : name + " (Previously known as " + it->second.name + ")";
    } else {
      auto it = pick();
      ASSERT_TRUE(check_block(it->first, it->second)) << "step " << step;
      ASSERT_EQ(jx_mem_free(it->first), 0);
      live.erase(it);
    }
    expect_sound();
    // Rebuilds the tracked byte count from the model alone, so an error in the manager's running
    // total shows at the step that caused it.
    int64_t tracked = kNameBuffer;
    for (const auto& [p, s] : live) tracked += s.size + kPerRecord + (s.name.empty() ? 0 : int64_t(s.name.size()) + 1);
    ASSERT_EQ(jx_mem_get_used(), tracked) << "step " << step;
    ASSERT_EQ(jx_mem_count(), int32_t(live.size()) + 1);
    // Reading all live bytes is slow, so the full sweep runs at intervals; between sweeps,
    // contents are checked when a block is resized or released.
    if (step % 500 == 0) {
      for (const auto& [p, s] : live) ASSERT_TRUE(check_block(p, s));
    }
  }
  EXPECT_GT(jx_mem_heap()->buffers, 1);  // the run grew the heap
  // Entries stay in the map while their blocks are freed, which keeps the iteration valid.
  for (const auto& [p, s] : live) {
    ASSERT_TRUE(check_block(p, s));
    jx_mem_free(p);
  }
  expect_sound();
  EXPECT_TRUE(os_msgbox_sink_log().empty());
  EXPECT_EQ(jx_mem_deinit(), 1);
}

}  // namespace
