/*
 * Keeps singly linked lists of caller-supplied pointers, each with a header holding the first
 * node, a count and a cursor for iteration. Headers and nodes come from a replaceable allocator,
 * and the public calls share the same helpers to create and unlink nodes. There is no tail
 * pointer, so work at the end walks the whole list unless the caller keeps the tail itself.
 * jx_list_init must run before errors can be reported under this module's name.
 */
#include "platform/list/jx_list.h"

#include <cstdlib>

namespace {

// The order must match the ERR_ values below, which index this table; the null ends it.
const char* const kListErrors[] = {
    "Could not malloc list",
    "Could not free list",
    "Could not remove from list",
    "Passed NULL list pointer to list function",
    nullptr,
};

enum { ERR_MALLOC = 0, ERR_FREE = 1, ERR_REMOVE = 2, ERR_NULL = 3 };

void no_node_size(int32_t) {}
// A negative size is refused because the cast to size_t would make it huge.
void* heap_alloc(int32_t size) { return size < 0 ? nullptr : malloc(size_t(size)); }
int heap_release(void* p) {
  free(p);
  return 0;
}
constexpr JX_LIST_ALLOCATOR kStandardHeap = {no_node_size, heap_alloc, heap_release};
JX_LIST_ALLOCATOR g_alloc = kStandardHeap;

// Only the pointer is kept, so the caller's record must stay valid as long as errors can be
// raised.
JX_MODULE_INIT* g_init = nullptr;
int g_module = -1;

void raise(int row) { jx_error_raise(g_module, row, g_init); }

bool null_list(const JX_LIST* list) {
  if (list) return false;
  raise(ERR_NULL);
  return true;
}

// Headers and nodes are untracked: the node-size word tells the manager so.
template <typename T>
T* alloc_untracked() {
  // The size is set just for this call and cleared again, so that later allocations are not taken
  // for nodes. The memory is not initialised; callers fill in the fields.
  g_alloc.set_node_size(int32_t(sizeof(T)));
  T* p = static_cast<T*>(g_alloc.alloc(int32_t(sizeof(T))));
  g_alloc.set_node_size(0);
  return p;
}

template <typename T>
void free_untracked(T* p) {
  g_alloc.set_node_size(int32_t(sizeof(T)));
  g_alloc.release(p);
  g_alloc.set_node_size(0);
}

// Returns null without raising an error; the callers then leave the list as it is.
JX_LIST_NODE* new_node(void* item) {
  JX_LIST_NODE* n = alloc_untracked<JX_LIST_NODE>();
  if (n) {
    n->free_data = 0;
    n->data = item;
    n->next = nullptr;
  }
  return n;
}

// Unlinks `node` (whose predecessor is `prev`, null for the first) and frees it.
void unlink(JX_LIST* list, JX_LIST_NODE* prev, JX_LIST_NODE* node) {
  // Moving the cursor on keeps an iteration valid when the node it would visit next is removed.
  if (list->cursor == node) list->cursor = node->next;
  if (prev)
    prev->next = node->next;
  else
    list->first = node->next;
  list->count--;
  // Frees the node alone. The item stays with the caller even if free_data is set; only
  // jx_list_clear acts on that flag.
  free_untracked(node);
}

}  // namespace

void jx_list_set_allocator(const JX_LIST_ALLOCATOR* a) {
  // A table with a missing function is replaced as a whole by the standard heap. Switch only while
  // no list exists, since blocks are released through the current table.
  g_alloc = a && a->set_node_size && a->alloc && a->release ? *a : kStandardHeap;
}

int jx_list_init(JX_MODULE_INIT* init) {
  g_init = init;
  g_module = jx_error_register("Linked List", kListErrors);
  g_alloc.set_node_size(0);
  return 1;
}

void jx_list_deinit() {}

int jx_list_create(JX_LIST** out) {
  JX_LIST* list = alloc_untracked<JX_LIST>();
  if (out) *out = list;
  if (list == nullptr) {
    raise(ERR_MALLOC);
    return 0;
  }
  list->first = nullptr;
  list->count = 0;
  list->cursor = nullptr;
  return 1;
}

void jx_list_destroy(JX_LIST* list) {
  if (null_list(list)) return;
  jx_list_clear(list);
  free_untracked(list);
}

void jx_list_clear(JX_LIST* list) {
  if (null_list(list)) return;
  JX_LIST_NODE* n = list->first;
  while (n) {
    // The successor is read before the node is freed. Flagged items go back through the same
    // allocator, so they must have come from it.
    JX_LIST_NODE* next = n->next;
    if (n->free_data) g_alloc.release(n->data);
    free_untracked(n);
    n = next;
  }
  list->first = nullptr;
  list->count = 0;
  list->cursor = nullptr;
}

int32_t jx_list_count(JX_LIST* list) {
  if (null_list(list)) return -1;
  return list->count;
}

void jx_list_add(JX_LIST* list, void* item) {
  if (null_list(list)) return;
  JX_LIST_NODE* node = new_node(item);
  if (node == nullptr) return;
  if (list->first == nullptr) {
    list->first = node;
  } else {
    JX_LIST_NODE* tail = list->first;
    while (tail->next) tail = tail->next;
    tail->next = node;
  }
  list->count++;
}

void jx_list_push_front(JX_LIST* list, void* item) {
  if (null_list(list)) return;
  JX_LIST_NODE* node = new_node(item);
  if (node == nullptr) return;
  node->next = list->first;
  list->first = node;
  list->count++;
}

int jx_list_remove(JX_LIST* list, void* item) {
  if (null_list(list)) return 0;
  JX_LIST_NODE* prev = nullptr;
  for (JX_LIST_NODE* n = list->first; n; prev = n, n = n->next) {
    // Matches by pointer and removes the first hit only: taking A from A, B, A leaves B, A.
    if (n->data == item) {
      unlink(list, prev, n);
      return 1;
    }
  }
  raise(ERR_REMOVE);
  return 0;
}

void* jx_list_first(JX_LIST* list) {
  if (null_list(list)) return nullptr;
  // Null means an empty list or a stored null item; the count tells them apart.
  return list->first ? list->first->data : nullptr;
}

void* jx_list_last(JX_LIST* list) {
  if (null_list(list) || list->first == nullptr) return nullptr;
  JX_LIST_NODE* n = list->first;
  while (n->next) n = n->next;
  return n->data;
}

void* jx_list_pop_first(JX_LIST* list) {
  if (null_list(list) || list->first == nullptr) return nullptr;
  void* item = list->first->data;
  unlink(list, nullptr, list->first);
  return item;
}

void* jx_list_pop_last(JX_LIST* list) {
  if (null_list(list) || list->first == nullptr) return nullptr;
  JX_LIST_NODE* prev = nullptr;
  JX_LIST_NODE* n = list->first;
  while (n->next) {
    prev = n;
    n = n->next;
  }
  void* item = n->data;
  unlink(list, prev, n);
  return item;
}

void jx_list_copy(JX_LIST* source, JX_LIST* destination) {
  if (source == nullptr || destination == nullptr) {
    raise(ERR_NULL);
    return;
  }
  jx_list_clear(destination);  // a list copied onto itself ends empty
  JX_LIST_NODE* tail = nullptr;
  for (JX_LIST_NODE* n = source->first; n; n = n->next) {
    JX_LIST_NODE* node = new_node(n->data);
    // If memory runs out, the destination keeps the nodes copied so far with a matching count.
    // Items are shared, and the new nodes start with free_data 0.
    if (node == nullptr) return;
    if (tail)
      tail->next = node;
    else
      destination->first = node;
    tail = node;
    destination->count++;
  }
}

void jx_list_reverse(JX_LIST* list) {
  if (null_list(list)) return;
  JX_LIST* tmp = nullptr;
  if (!jx_list_create(&tmp)) return;
  // A, B, C pops as C, B, A into the temporary list. The count ends the loop, as a stored null
  // also pops as null; nulls are not carried over.
  while (list->count != 0) {
    void* item = jx_list_pop_last(list);
    if (item) jx_list_add(tmp, item);
  }
  jx_list_copy(tmp, list);
  jx_list_destroy(tmp);
}

void jx_list_set_free_data(JX_LIST* list, int32_t flag) {
  if (null_list(list)) return;
  // Marks only the nodes present now; those added later start at 0.
  for (JX_LIST_NODE* n = list->first; n; n = n->next) n->free_data = flag;
}

void jx_list_validate(JX_LIST* list, int32_t) { null_list(list); }

// The three cursor calls need a non-null list. A new list has a null cursor, so iteration starts
// with a rewind.
void jx_list_rewind(JX_LIST* list) { list->cursor = list->first; }
int jx_list_has_next(JX_LIST* list) { return list->cursor != nullptr; }
void* jx_list_next(JX_LIST* list) {
  JX_LIST_NODE* n = list->cursor;
  if (n == nullptr) return nullptr;
  // The cursor moves on before the item is returned, so the caller may remove that item during the
  // loop.
  list->cursor = n->next;
  return n->data;
}

// Appends without a walk. `tail` must be the last node, and null only for an empty list, or the
// nodes behind it are lost from the chain.
JX_LIST_NODE* jx_list_append_after(JX_LIST* list, JX_LIST_NODE* tail, void* item) {
  if (null_list(list)) return nullptr;
  JX_LIST_NODE* node = new_node(item);
  if (node == nullptr) return nullptr;
  if (tail)
    tail->next = node;
  else
    list->first = node;
  list->count++;
  return node;
}

// `prev` must be the node directly before `node`, or null for the first; it is not checked.
void jx_list_unlink_node(JX_LIST* list, JX_LIST_NODE* prev, JX_LIST_NODE* node) {
  if (null_list(list) || node == nullptr) return;
  unlink(list, prev, node);
}
