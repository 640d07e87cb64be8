// jx_list: the library's one container, a singly linked list of untyped item
// pointers with one built-in iteration cursor.
//
// The list owns its nodes; items belong to the caller unless a node's free-data
// flag is set, in which case jx_list_clear releases the item with jx_mem_free.
// Headers and nodes come from the memory manager without tracking records (the
// manager's own record list is a JX_LIST), through the allocator the manager
// hands the list at its init; the list sits below the manager. A null list
// raises "Linked List" error 3 and the call returns its failure value. Main
// thread only.
#pragma once
#include <cstdint>

#include "platform/error/jx_error.h"

struct JX_LIST_NODE {
  int32_t free_data;
  void* data;
  JX_LIST_NODE* next;
};

struct JX_LIST {
  JX_LIST_NODE* first;
  int32_t count;
  JX_LIST_NODE* cursor;
};

// The memory manager's calls the list allocates through: the node-size word
// (set around every header and node, see jx_mem.h), allocation and release.
// Until the manager hands its own the standard heap serves, as the manager
// itself does before it runs. Null restores the standard heap.
struct JX_LIST_ALLOCATOR {
  void (*set_node_size)(int32_t size);
  void* (*alloc)(int32_t size);
  int (*release)(void* p);
};
void jx_list_set_allocator(const JX_LIST_ALLOCATOR* allocator);

int jx_list_init(JX_MODULE_INIT* init);  // also clears the node-size word
void jx_list_deinit();
int jx_list_create(JX_LIST** out);  // 1; 0 (and *out null) when out of memory
void jx_list_destroy(JX_LIST* list);
void jx_list_clear(JX_LIST* list);
int32_t jx_list_count(JX_LIST* list);  // -1 for a null list
// Append and push: the list stays unchanged when no node can be had.
void jx_list_add(JX_LIST* list, void* item);
void jx_list_push_front(JX_LIST* list, void* item);
int jx_list_remove(JX_LIST* list, void* item);  // 1 removed; 0 not found
void* jx_list_first(JX_LIST* list);
void* jx_list_last(JX_LIST* list);
void* jx_list_pop_first(JX_LIST* list);
void* jx_list_pop_last(JX_LIST* list);
void jx_list_copy(JX_LIST* source, JX_LIST* destination);
void jx_list_reverse(JX_LIST* list);  // null items are dropped
void jx_list_set_free_data(JX_LIST* list, int32_t flag);
void jx_list_validate(JX_LIST* list, int32_t unused);
// Iteration: rewind, then while has_next: item = next. The cursor has moved on
// when an item is returned, so the walker may remove that item.
void jx_list_rewind(JX_LIST* list);
int jx_list_has_next(JX_LIST* list);
void* jx_list_next(JX_LIST* list);  // null when the walk is over

// Constant-time helpers for a caller that keeps its own bookkeeping of nodes
// (the memory manager's record list, one node per live allocation).
// Appends after `tail`, which must be the list's last node (null when empty);
// returns the new node, or null when none can be had (list unchanged).
JX_LIST_NODE* jx_list_append_after(JX_LIST* list, JX_LIST_NODE* tail, void* item);
// Unlinks and releases `node`, whose predecessor is `prev` (null for the first
// node); the item is not released. The cursor moves on as jx_list_remove does.
void jx_list_unlink_node(JX_LIST* list, JX_LIST_NODE* prev, JX_LIST_NODE* node);
