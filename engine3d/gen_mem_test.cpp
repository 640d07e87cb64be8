// Tracked engine memory: slots, resizing and memory.err.
#include <cstring>

#include "engine3d/gen_keyb.h"
#include "engine3d/gen_test_fixture.h"
#include "platform/mem/jx_mem.h"

// Exercises the tracked allocator and then the key vector, mostly by comparing the whole error log
// with the expected entries. The allocator's table is global, so SetUp resets it and each test
// starts with no slot taken and the first-use state restored. The keyboard tests use the base
// fixture directly and have no such reset.
class GenMem : public GenTest {
 protected:
  void SetUp() override {
    GenTest::SetUp();
    gen_mem_reset();
  }
};

TEST_F(GenMem, FreeBeforeAnyAllocationFreesNothing) {
  void* p = jx_mem_malloc(8);
  // After the reset no allocation has been made, so the call returns before releasing anything and
  // the test frees the block itself.
  gen_mem_free("a.c", 3, p);
  EXPECT_EQ(errors(), entry("gen_mem_free (a.c 3): I didnt allocate any gen_memory pointer yet"));
  jx_mem_free(p);
}

TEST_F(GenMem, AllocateFreeAndDoubleFree) {
  void* p = gen_mem_malloc("a.c", 1, 16, "thing");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(gen_mem_live_count(), 1);
  gen_mem_free("a.c", 2, p);
  EXPECT_EQ(gen_mem_live_count(), 0);
  EXPECT_EQ(error_count(), 0);
  gen_mem_free("a.c", 5, nullptr);
  EXPECT_EQ(errors(), entry("gen_mem_free (a.c 5):Trying to free a NULL pointer"));
  // A block the table does not hold is reported and still released.
  void* q = jx_mem_malloc(4);
  gen_mem_free("b.c", 9, q);
  EXPECT_TRUE(has_error("gen_mem_free (b.c 9):trying to free a pointer that was not allocated with gen_mem_alloc"));
}

TEST_F(GenMem, LongNames) {
  // 100 + 90 characters pass the limit of 185, but with the file replaced by "xxx" only 93 remain
  // and nothing is reported. The 190 of the huge name are too many even then, so that one is
  // reported and still allocated.
  std::string file(100, 'f'), name(90, 'n'), huge(190, 'h');
  void* a = gen_mem_malloc(file.c_str(), 1, 4, name.c_str());
  EXPECT_EQ(error_count(), 0);  // the file name became "xxx"
  void* b = gen_mem_malloc("x.c", 2, 4, huge.c_str());
  EXPECT_EQ(errors(), entry("gen_mem_malloc (xxx 2): pointer name is too long -> " + huge));
  ASSERT_NE(b, nullptr);
  gen_mem_report();
  // The report shows the name at its full length, although it was reported as too long.
  EXPECT_NE(jx_test::read_file("memory.err").find("Pointer name: " + huge + " ** Size 4 \n"), std::string::npos);
  gen_mem_free("x.c", 3, a);
  gen_mem_free("x.c", 4, b);
}

TEST_F(GenMem, StructureRealloc) {
  int32_t count = 0;
  int32_t* a = static_cast<int32_t*>(gen_mem_structure_realloc("r.c", 1, nullptr, &count, 10, 4, "ints"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(count, 10);
  for (int i = 0; i < 10; i++) EXPECT_EQ(a[i], 0);
  for (int i = 0; i < 10; i++) a[i] = i + 1;
  a = static_cast<int32_t*>(gen_mem_structure_realloc("r.c", 2, a, &count, 4, 4, "ints"));
  EXPECT_EQ(count, 4);
  EXPECT_EQ(a[3], 4);
  // Growing back to 10 must give zeroes in elements 4 to 9, not the 5 to 10 they held before the
  // array shrank. The four kept ones add up to 1 + 2 + 3 + 4 = 10.
  a = static_cast<int32_t*>(gen_mem_structure_realloc("r.c", 3, a, &count, 10, 4, "ints"));
  EXPECT_EQ(count, 10);
  EXPECT_EQ(a[0] + a[1] + a[2] + a[3], 10);
  for (int i = 4; i < 10; i++) EXPECT_EQ(a[i], 0);
  // An unchanged count returns the same block without allocating.
  EXPECT_EQ(gen_mem_structure_realloc("r.c", 4, a, &count, 10, 4, "ints"), a);
  // Each resize released the block before it, so one is left.
  EXPECT_EQ(gen_mem_live_count(), 1);
  EXPECT_EQ(error_count(), 0);

  // From 0 elements the old pointer is never touched.
  int32_t zero = 0;
  int32_t dummy = 42;
  // The old pointer is a local variable here, so copying from it or freeing it would be an error.
  void* b = gen_mem_structure_realloc("r.c", 5, &dummy, &zero, 1, 4, "one");
  EXPECT_EQ(zero, 1);
  EXPECT_EQ(dummy, 42);
  gen_mem_free("r.c", 6, b);

  // Refusals and failures keep the old block and count.
  EXPECT_EQ(gen_mem_structure_realloc("r.c", 7, a, &count, -1, 4, "ints"), a);
  EXPECT_EQ(gen_mem_structure_realloc("r.c", 8, a, &count, 5, -4, "ints"), a);
  // 2^30 elements of 16 bytes are 2^34 bytes, far above INT32_MAX. The allocator is not called at
  // all, so one entry is logged and not two.
  EXPECT_EQ(gen_mem_structure_realloc("r.c", 9, a, &count, 0x40000000, 16, "ints"), a);  // overflows
  EXPECT_EQ(count, 10);
  EXPECT_EQ(a[2], 3);
  EXPECT_EQ(errors(), entry("gen_mem_structure_realloc (r.c 7): the new amount of elements is less than 0! -> -1") +
                          entry("gen_mem_structure_realloc (r.c 8): the ptr size is less than 0! -> -4") +
                          entry("gen_mem_structure_realloc (r.c 9): not enough memory to create ints , num "
                                "elements 1073741824"));
  // A separate counter is used so that the array's real count stays 10 for the final free.
  int32_t negative = -2;
  gen_mem_structure_realloc("r.c", 10, a, &negative, 3, 4, "ints");
  EXPECT_TRUE(has_error("gen_mem_structure_realloc (r.c 10): the original amount of elements is less than 0! -> -2"));

  // A new count of 0 frees the array.
  EXPECT_EQ(gen_mem_structure_realloc("r.c", 11, a, &count, 0, 4, "ints"), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(gen_mem_live_count(), 0);
}

TEST_F(GenMem, TableFullStillReturnsTheBlock) {
  std::vector<void*> blocks;
  // Fills every slot, so the next allocation is the first that cannot be tracked.
  for (int i = 0; i < GEN_MEM_SLOTS; i++) blocks.push_back(gen_mem_malloc("t.c", 1, 1, "b"));
  EXPECT_EQ(error_count(), 0);
  void* extra = gen_mem_malloc("t.c", 2, 1, "extra");
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(errors(), entry("gen_mem_malloc (t.c 2): cant handle more gen_memory pointers..."));
  // The extra block has no slot, so freeing it logs an error and releases it all the same.
  gen_mem_free("t.c", 3, extra);
  EXPECT_TRUE(has_error("gen_mem_free (t.c 3):trying to free a pointer that was not allocated with gen_mem_alloc"));
  for (void* b : blocks) gen_mem_free("t.c", 4, b);
  EXPECT_EQ(gen_mem_live_count(), 0);
}

TEST_F(GenMem, ReportListsLiveBlocks) {
  void* a = gen_mem_malloc("m.c", 1, 10, "first");
  void* b = gen_mem_malloc("m.c", 2, 20, nullptr);
  void* c = gen_mem_malloc("m.c", 3, 30, "third");
  // The unnamed block is freed before the report, so the list holds the first and third blocks in
  // slot order and the total is 10 + 30 = 40.
  gen_mem_free("m.c", 4, b);
  gen_mem_report();
  std::string dashes(63, '-');
  EXPECT_EQ(jx_test::read_file("memory.err"),
            "* * * LIST OF MEMORY POINTERS NOT DEALLOCATED * * *\n" + dashes +
                "\nPointer name: first ** Size 10 \nPointer name: third ** Size 30 \n" + dashes +
                "\n\n\nAmount of pointers not deallocated 2\n\nTotal non deallocated memory 40");
  gen_mem_free("m.c", 5, a);
  gen_mem_free("m.c", 6, c);
}

// The key vector.
using GenKeyb = GenTest;

TEST_F(GenKeyb, InitSetGetEnd) {
  gen_keyb_set(5, 1);
  EXPECT_EQ(errors(), entry("gen_keyboard hasnt been inited!"));
  EXPECT_EQ(gen_keyb_vector(), nullptr);
  gen_keyb_init();
  // The vector a frame writes is the one gen_keyb_get reads.
  ASSERT_NE(gen_keyb_vector(), nullptr);
  // Written through the pointer and read back through the getter, to show that both use the same
  // storage.
  gen_keyb_vector()[77] = 28;
  EXPECT_EQ(gen_keyb_get(77), 28);
  gen_keyb_vector()[77] = 0;
  EXPECT_EQ(gen_keyb_get(255), 0);
  gen_keyb_set(0x39, 1);
  gen_keyb_set(200, 64);
  EXPECT_EQ(gen_keyb_get(0x39), 1);
  EXPECT_EQ(gen_keyb_get(200), 64);
  // The one error is from the call before the init; 255 is still a valid key.
  EXPECT_EQ(error_count(), 1);
  // 256 is the first key out of range: it reads as 0 and is reported.
  EXPECT_EQ(gen_keyb_get(256), 0);
  gen_keyb_set(-1, 1);
  EXPECT_TRUE(has_error("wrong keyboard value : 256"));
  EXPECT_TRUE(has_error("wrong keyboard value : -1"));
  gen_keyb_end();
  EXPECT_EQ(gen_keyb_get(0x39), 0);
  EXPECT_EQ(gen_keyb_vector(), nullptr);
  // The four are the set before the init, keys 256 and -1, and the read after the end. Asking for
  // the vector while it is down returns null and logs nothing.
  EXPECT_EQ(error_count(), 4);
}
