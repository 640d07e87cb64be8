/*
 * Exercises the linked list through its public calls and checks the outcome by reading the node
 * chain directly. The fixture gives each test a fresh list, and the items are mainly addresses of
 * its int members, which must not be released as heap memory. Errors are observed as message boxes
 * collected by a sink. The last test also runs the memory manager to check byte accounting and the
 * leak report.
 */
#include "platform/list/jx_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "os/os_test.h"
#include "os/os_window.h"
#include "platform/mem/jx_mem.h"

namespace {

struct ListTest : testing::Test {
  JX_MODULE_INIT err{0}, list_init{1};
  JX_LIST* list = nullptr;
  int a = 1, b = 2, c = 3;
  void SetUp() override {
    jx_error_init(&err);
    jx_list_init(&list_init);
    ASSERT_EQ(jx_list_create(&list), 1);
    // Boxes raised before this point are dropped, so a test counts only its own.
    os_msgbox_sink_clear();
  }
  void TearDown() override {
    // After a failed creation the pointer is null, and destroying that would itself raise an
    // error.
    if (list) jx_list_destroy(list);
  }
  // Follows the nodes rather than the built-in cursor, so looking at the contents does not disturb
  // a walk.
  std::vector<void*> items() {
    std::vector<void*> v;
    for (JX_LIST_NODE* n = list->first; n; n = n->next) v.push_back(n->data);
    return v;
  }
  std::vector<std::string> boxes() {
    std::vector<std::string> v;
    for (auto& e : os_msgbox_sink_log()) v.push_back(e.text);
    return v;
  }
};

TEST_F(ListTest, NewListIsEmpty) {
  EXPECT_EQ(jx_list_count(list), 0);
  EXPECT_EQ(list->first, nullptr);
  EXPECT_EQ(list->cursor, nullptr);
  EXPECT_EQ(jx_list_first(list), nullptr);
  EXPECT_EQ(jx_list_last(list), nullptr);
  EXPECT_EQ(jx_list_pop_first(list), nullptr);
  EXPECT_EQ(jx_list_pop_last(list), nullptr);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(ListTest, NullListRaisesErrorThree) {
  EXPECT_EQ(jx_list_count(nullptr), -1);
  jx_list_add(nullptr, &a);
  EXPECT_EQ(jx_list_remove(nullptr, &a), 0);
  auto log = boxes();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "In module Linked List \n\n Passed NULL list pointer to list function\n\n");
}

TEST_F(ListTest, AddPushPopKeepOrder) {
  jx_list_add(list, &b);
  jx_list_add(list, &c);
  jx_list_push_front(list, &a);
  EXPECT_EQ(items(), (std::vector<void*>{&a, &b, &c}));
  EXPECT_EQ(jx_list_first(list), &a);
  EXPECT_EQ(jx_list_last(list), &c);
  EXPECT_EQ(jx_list_pop_last(list), &c);
  EXPECT_EQ(jx_list_pop_first(list), &a);
  EXPECT_EQ(items(), (std::vector<void*>{&b}));
  EXPECT_EQ(jx_list_count(list), 1);
}

TEST_F(ListTest, RemoveTakesFirstOccurrenceOnlyAndReportsMissing) {
  jx_list_add(list, &a);
  jx_list_add(list, &b);
  jx_list_add(list, &a);
  EXPECT_EQ(jx_list_remove(list, &a), 1);
  EXPECT_EQ(items(), (std::vector<void*>{&b, &a}));
  EXPECT_EQ(jx_list_remove(list, &c), 0);
  EXPECT_EQ(jx_list_count(list), 2);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0], "In module Linked List \n\n Could not remove from list\n\n");
}

TEST_F(ListTest, WalkThatRemovesEveryItemVisitsEachOnce) {
  jx_list_add(list, &a);
  jx_list_add(list, &b);
  jx_list_add(list, &c);
  std::vector<void*> seen;
  jx_list_rewind(list);
  while (jx_list_has_next(list)) {
    void* item = jx_list_next(list);
    seen.push_back(item);
    // jx_list_next has already moved the cursor past this node, so releasing it does not cut the
    // walk short.
    jx_list_remove(list, item);
  }
  EXPECT_EQ(seen, (std::vector<void*>{&a, &b, &c}));
  EXPECT_EQ(jx_list_count(list), 0);
  EXPECT_EQ(jx_list_next(list), nullptr);  // a finished walk does not fail
}

TEST_F(ListTest, RemovingTheNodeUnderTheCursorMovesTheCursorOn) {
  jx_list_add(list, &a);
  jx_list_add(list, &b);
  jx_list_add(list, &c);
  jx_list_rewind(list);
  jx_list_next(list);           // cursor now on b
  jx_list_remove(list, &b);     // the walk continues with c
  EXPECT_EQ(jx_list_next(list), &c);
}

TEST_F(ListTest, ReverseDropsNullItems) {
  jx_list_add(list, &a);
  jx_list_add(list, nullptr);
  jx_list_add(list, &b);
  jx_list_reverse(list);
  EXPECT_EQ(items(), (std::vector<void*>{&b, &a}));
}

TEST_F(ListTest, CopyOntoItselfLeavesItEmpty) {
  jx_list_add(list, &a);
  // The destination is emptied before the source is read, so nothing is left to copy.
  jx_list_copy(list, list);
  EXPECT_EQ(jx_list_count(list), 0);
}

TEST_F(ListTest, CopyGivesNewNodesWithoutFreeData) {
  JX_LIST* other = nullptr;
  ASSERT_EQ(jx_list_create(&other), 1);
  jx_list_add(other, &c);
  jx_list_add(list, &a);
  jx_list_add(list, &b);
  jx_list_set_free_data(list, 1);
  jx_list_copy(list, other);
  // The c that other held is replaced: 2 nodes, not 3.
  EXPECT_EQ(jx_list_count(other), 2);
  for (JX_LIST_NODE* n = other->first; n; n = n->next) EXPECT_EQ(n->free_data, 0);
  // The flag must be off before TearDown destroys the list, or the fixture's ints would go to
  // jx_mem_free.
  jx_list_set_free_data(list, 0);
  jx_list_destroy(other);
}

TEST_F(ListTest, ClearReleasesFlaggedItemsOnlyAndNodesAreNeverLeaks) {
  JX_MEM_INIT mem{1, 0};
  ASSERT_EQ(jx_mem_init(&mem), 1);
  // The fixture's list lives on the standard heap, made before init and destroyed after deinit;
  // this one is made and destroyed while the manager runs.
  JX_LIST* tracked = nullptr;
  ASSERT_EQ(jx_list_create(&tracked), 1);
  const int32_t before = jx_mem_get_used();
  void* owned = jx_mem_malloc(64);
  jx_list_add(tracked, owned);
  jx_list_set_free_data(tracked, 1);
  jx_list_add(tracked, &a);  // inserted after the flagging: flag 0, left alone
  jx_list_clear(tracked);
  EXPECT_EQ(jx_list_count(tracked), 0);
  EXPECT_EQ(a, 1);
  // The owned block added 64 + 48 = 112 tracked bytes with its record, and each node its own size;
  // clearing gives all of it back.
  EXPECT_EQ(jx_mem_get_used(), before);
  jx_list_add(tracked, &b);  // a node alive at deinit is no leak of the caller's
  os_msgbox_sink_clear();
  jx_list_destroy(tracked);
  // Returns 1 only when the tracked bytes come to exactly zero, so the list has to be destroyed
  // first.
  EXPECT_EQ(jx_mem_deinit(), 1);
  for (auto& e : os_msgbox_sink_log()) EXPECT_EQ(e.text.find("Pointer not freed"), std::string::npos) << e.text;
}

}  // namespace
