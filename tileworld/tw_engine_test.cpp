// Fatal errors, named memory, forwarding entries and the line reader.
#include <cstring>
#include <memory>

#include "platform/mem/jx_mem.h"
#include "tileworld/tw_test_util.h"

#if defined(__SANITIZE_ADDRESS__)
#define JX_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define JX_TEST_ASAN 1
#endif
#endif
#ifdef JX_TEST_ASAN
#include <sanitizer/asan_interface.h>
#else
// A value of 0 instead of no definition lets the poison checks further down test the macro with a
// plain #if.
#define JX_TEST_ASAN 0
#endif

using TwEngine = TwTest;

// The caption is null because vfatal_error passes nullptr for it; the word "Error: " is part of
// the text itself.
TEST_F(TwEngine, FatalErrorFormatsIntoTheBox) {
  fatal_error("You cant have more than %i frames per moving cell", 30);
  EXPECT_EQ(boxes(), std::vector<std::string>{"Error: You cant have more than 30 frames per moving cell"});
  EXPECT_TRUE(os_msgbox_sink_log()[0].caption_was_null);

  // A text past the buffer is cut, never written past it.
  os_msgbox_sink_clear();
  // The prefix takes 7 of the 1024 bytes, so vsnprintf gets 1017 and stores 1016 x's and the
  // terminator: 7 + 1016 = 1023 characters.
  fatal_error("%s", std::string(5000, 'x').c_str());
  EXPECT_EQ(last_box().size(), size_t(TW_ERROR_TEXT_SIZE - 1));
}

TEST_F(TwEngine, NullFreeIsReportedEachTime) {
  checked_free(nullptr);
  checked_free(nullptr);
  EXPECT_EQ(boxes(), (std::vector<std::string>{"Error: Trying to free a NULL pointer", "Error: Trying to free a NULL pointer"}));
}

TEST_F(TwEngine, NamedMallocNamesTheBlock) {
  JX_MEM_INIT init{0, 0};
  ASSERT_EQ(jx_mem_init(&init), 1);
  void* p = named_malloc(100, "tiles in load level");
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(jx_mem_get_name(p), "tiles in load level");
  checked_free(p);
  // A request of 100 is above the limit of 50, so named_malloc takes the failure path without
  // asking the memory manager for a block.
  tw_set_memory_limit(50);
  EXPECT_EQ(named_malloc(100, "too big"), nullptr);
  // The limit is a global of the engine and would refuse blocks in later tests if left set.
  tw_set_memory_limit(0);
  EXPECT_EQ(boxes(), std::vector<std::string>{"Error: Can't allocate more memory"});
  jx_mem_deinit();
}

TEST_F(TwEngine, BlockReuseGivesLargeFreedBlocksBackBySize) {
  JX_MEM_INIT init{0, 0};
  ASSERT_EQ(jx_mem_init(&init), 1);
  tw_set_block_reuse(1);
  void* p = named_malloc(TW_REUSE_BYTES, "world in load level");
  ASSERT_NE(p, nullptr);
  // The size is exactly TW_REUSE_BYTES, the smallest that named_malloc records for reuse, so this
  // free keeps the block.
  checked_free(p);
  EXPECT_GE(jx_mem_get_used(), TW_REUSE_BYTES);  // kept, still counted
  // The kept block of 16384 bytes is one byte too small for 16385. It is still allocated in the
  // manager, so the new block can't share its address.
  void* other = named_malloc(TW_REUSE_BYTES + 1, "another size");
  EXPECT_NE(other, p);
  void* again = named_malloc(TW_REUSE_BYTES, "tiles obj in load level");
  EXPECT_EQ(again, p);
  // The limit still refuses what it refused.
  checked_free(again);
  // named_malloc compares the limit with the request before it searches the kept blocks, so 16384
  // is refused at a limit of 16383 although a kept block of that size is waiting.
  tw_set_memory_limit(TW_REUSE_BYTES - 1);
  EXPECT_EQ(named_malloc(TW_REUSE_BYTES, "too big"), nullptr);
  tw_set_memory_limit(0);
  checked_free(other);
  const int32_t kept = jx_mem_get_used();
  tw_set_block_reuse(0);
  // The kept blocks are 16384 and 16385 bytes, together 2 * TW_REUSE_BYTES + 1. The manager's
  // total may fall by more, hence the inequality.
  EXPECT_LE(jx_mem_get_used(), kept - (2 * TW_REUSE_BYTES + 1));  // both kept blocks freed
  EXPECT_EQ(boxes(), std::vector<std::string>{"Error: Can't allocate more memory"});
  EXPECT_EQ(jx_mem_deinit(), 1);
}

// Maps change size from level to level: a kept block serves any request it
// holds, the smallest first, and under the address sanitizer nothing past
// the request can be reached.
TEST_F(TwEngine, BlockReuseGivesTheSmallestKeptBlockThatHoldsTheRequest) {
  JX_MEM_INIT init{0, 0};
  ASSERT_EQ(jx_mem_init(&init), 1);
  tw_set_block_reuse(1);
  char* big = static_cast<char*>(named_malloc(3 * TW_REUSE_BYTES, "world in load level"));
  char* middle = static_cast<char*>(named_malloc(2 * TW_REUSE_BYTES, "tiles obj in load level"));
  ASSERT_TRUE(big && middle);
  // The larger block is freed first and so stands first in the kept list; a search that took the
  // first fit would hand it out below and fail the test.
  checked_free(big);
  checked_free(middle);
  void* larger = named_malloc(3 * TW_REUSE_BYTES + 1, "larger than any kept");
  EXPECT_NE(larger, big);
  EXPECT_NE(larger, middle);
  // Both kept blocks, of 49152 and 32768 bytes, hold 16385; the smaller one must be chosen.
  char* first = static_cast<char*>(named_malloc(TW_REUSE_BYTES + 1, "world in load level"));
  EXPECT_EQ(first, middle);
  // Only the block of 49152 bytes is left, so it serves a request a third of its size.
  char* second = static_cast<char*>(named_malloc(TW_REUSE_BYTES, "tiles obj in load level"));
  EXPECT_EQ(second, big);
  void* fresh = named_malloc(TW_REUSE_BYTES, "none kept now");
  EXPECT_NE(fresh, big);
  memset(first, 1, TW_REUSE_BYTES + 1);  // the whole request is usable
#if JX_TEST_ASAN
  // Freeing poisoned the whole block and giving it again unpoisoned only the request, so offset
  // 16384 is the last reachable byte of `first` and 16385 the first unreachable one.
  EXPECT_TRUE(__asan_address_is_poisoned(first + TW_REUSE_BYTES + 1));
  EXPECT_FALSE(__asan_address_is_poisoned(first + TW_REUSE_BYTES));
  EXPECT_TRUE(__asan_address_is_poisoned(second + TW_REUSE_BYTES));
#endif
  // Blocks still in use must be freed before reuse goes off, which releases only the kept ones.
  // `second` goes back with its full 49152 bytes, because g_large still holds the size it was
  // first allocated with.
  for (void* p : {larger, static_cast<void*>(first), static_cast<void*>(second), fresh}) checked_free(p);
  tw_set_block_reuse(0);
  EXPECT_EQ(jx_mem_deinit(), 1);
}

TEST_F(TwEngine, ForwardingEntries) {
  // Static, so that the lambda can use it without a capture; one with a capture would not convert
  // to the plain function pointer the engine takes.
  static std::vector<int> played;
  played.clear();
  engine_play_sample(3);  // no routine installed: nothing
  tw_set_play_sample([](int32_t effect) { played.push_back(effect); });
  engine_play_sample(7);
  tw_set_play_sample(nullptr);
  EXPECT_EQ(played, std::vector<int>{7});

  // Exit codes are never 0: the program ends because of an error.
  tw_exit(0);
  // Both calls return only because an exit hook is in place; the default would end the test
  // program at the first one.
  tw_exit(3);
  EXPECT_EQ(exits(), (std::vector<int>{1, 3}));
}

TEST_F(TwEngine, LineReaderResultsAndLimit) {
  // The 9999 a's just fit in TW_LINE_SIZE with the terminator; the 10000 b's are one byte too
  // many.
  jx_test::write_file("lines.txt", "@a 10\r\n\r\nlast" + std::string("\r\n") + std::string(9999, 'a') + "\r\n" +
                                       std::string(10000, 'b') + "\r\n");
  JX_FILE* f = jx_io_fopen("lines.txt", "rb");
  ASSERT_NE(f, nullptr);
  static char line[TW_LINE_SIZE];
  std::vector<std::string> got;
  while (tw_read_line(f, line) == TW_LINE_READ) got.push_back(line);
  jx_io_fclose(f);
  // The loop ends at the refused line of b's, which returns TW_LINE_REFUSED, and not at the end of
  // the file.
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], "@a 10");
  EXPECT_EQ(got[1], "");
  EXPECT_EQ(got[2], "last");
  EXPECT_EQ(got[3].size(), 9999u);
  EXPECT_EQ(boxes(), std::vector<std::string>{"ERROR : Line is too long! ( maximun 9999 )"});
  EXPECT_EQ(exits(), std::vector<int>{1});

  jx_test::write_file("empty.txt", "");
  f = jx_io_fopen("empty.txt", "rb");
  EXPECT_EQ(tw_read_line(f, line), TW_LINE_END);
  jx_io_fclose(f);
}

// The block reader gives the lines, results and refusals of the byte reader,
// across block ends (a CR as a block's last byte, its LF in the next).
TEST_F(TwEngine, BlockLineReaderMatchesTheByteReader) {
  // Reads the whole text with one of the readers and lists each result as "status:text", the final
  // end or refusal included, so comparing two lists also compares what the last call left in the
  // buffer.
  auto lines = [](const std::string& text, bool block, int32_t size) {
    jx_test::write_file("cmp.txt", text);
    JX_FILE* f = jx_io_fopen("cmp.txt", "rb");
    EXPECT_NE(f, nullptr);
    const std::unique_ptr<TW_LINE_READER> r(new TW_LINE_READER);
    r->file = f;
    // Filled with a nonzero byte so that the terminator has to come from the reader; a zeroed
    // buffer would hide a missing one.
    std::vector<char> line(size_t(size) + 1, 'z');
    std::vector<std::string> got;
    for (;;) {
      const int status = block ? tw_read_line_block(r.get(), line.data(), size) : tw_read_line_sized(f, line.data(), size);
      got.push_back(std::to_string(status) + ":" + line.data());
      if (status != TW_LINE_READ) break;
    }
    jx_io_fclose(f);
    return got;
  };
  const size_t kBlock = sizeof(TW_LINE_READER::block);
  // At size 31 the 30 l's just fit and the 31 m's are refused, so the n's are not reached. The 25
  // tabs and 5 k's store 5 characters but count as 30, which just fits too. In "four\n\nfive" the
  // LFs are dropped without ending the line, giving "fourfive", and the second CR after it ends an
  // empty line.
  const std::string cases[] = {
      "",
      "a",
      "\r",
      "\r\n",
      "one\r\ntwo\rthree\n\rfour\n\nfive\r\r\nsix",
      "ta\tb\x01" "c\x1f d\x7f\xe9" "e\r\n12345678\t12345678\r\n",
      std::string(kBlock - 1, 'x') + "\r\nafter\r\n",  // the CR ends a block
      std::string(kBlock - 5, 'x') + "\r\n" + std::string(2 * kBlock, 'y') + "\r\nend",
      std::string(30, 'l') + "\r\n" + std::string(31, 'm') + "\r\n" + std::string(29, 'n'),
      std::string(25, '\t') + std::string(5, 'k') + "\r\n",
  };
  for (const std::string& text : cases)
    for (int32_t size : {int32_t(TW_LINE_SIZE), 31}) {
      // The log is cleared before each reader runs, so the two sets of boxes can be compared,
      // including the limit in the refusal text (9999 or 30).
      os_msgbox_sink_clear();
      const auto bytes = lines(text, false, size);
      const std::vector<std::string> byte_boxes = boxes();
      os_msgbox_sink_clear();
      EXPECT_EQ(lines(text, true, size), bytes) << text.size() << " bytes, size " << size;
      EXPECT_EQ(boxes(), byte_boxes);
    }
}

TEST_F(TwEngine, TokenizerReportsCutTokens) {
  const char* cursor = "  name=file.pcx";
  char out[5];
  // The leading spaces are skipped and the token stops at '='. Its 4 characters and the terminator
  // just fill the 5 bytes, so nothing is cut.
  EXPECT_EQ(tw_get_token(&cursor, out, sizeof out, " ", "=", 1), 4);
  EXPECT_STREQ(out, "NAME");
  // The result is the length of "file.pcx", 8; being at least the 5 bytes of `out`, it tells the
  // caller that the token was cut.
  EXPECT_EQ(tw_get_token(&cursor, out, sizeof out, "=", " ", 0), 8);  // cut to 4 characters
  EXPECT_STREQ(out, "file");
  // The cursor passes the whole token, including the part that did not fit.
  EXPECT_EQ(*cursor, 0);
}
