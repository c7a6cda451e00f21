// A doubly linked list of 32-bit values between two sentinel links. Nodes
// are 32 bytes from the list's allocator (or the aligned heap); new nodes go
// to the front. The list points into itself, so it is neither copied nor
// moved.
//
//   List list;                          // or List list(&myAllocator)
//   List_PushFront(&list, 7);
//   for (ListNode* n = List_First(&list); n != List_End(&list); n = List_Next(n)) use(n->value);
#pragma once
#include <cstdint>

class Allocator;

struct ListLink {
  void* payload;  // a node's points at its own value; a sentinel's is null
  ListLink* next;
  ListLink* prev;
};

struct ListNode : ListLink {
  int32_t value;
};
static_assert(sizeof(ListNode) == 32);

struct List {
  Allocator* allocator = nullptr;
  ListLink head;  // head.next is the first node (or &tail); head.prev = &head
  ListLink tail;  // tail.prev is the last node (or &head); tail.next = &tail
  uint32_t count = 0;

  explicit List(Allocator* a = nullptr);
  ~List();  // releases every node
  List(const List&) = delete;
  List& operator=(const List&) = delete;
};

// A node holding value, links cleared, not yet in the list; null when out of
// memory.
ListNode* List_AllocNode(List* list, int32_t value);
// Links a new node in front of the first; false when no node can be made.
bool List_PushFront(List* list, int32_t value);
// Unlinks `node` from the list and releases it.
void List_Remove(List* list, ListNode* node);
// Releases every node, last to first, and restores the empty links.
void List_Clear(List* list);
// The same, for destructors.
void List_ClearNoThrow(List* list);

// Links a new node behind the last; false when no node can be made.
bool List_PushBack(List* list, int32_t value);
// Removes the first node holding value; false when there is none.
bool List_RemoveByKey(List* list, int32_t value);

inline ListNode* List_First(List* list) { return static_cast<ListNode*>(list->head.next); }
inline ListLink* List_End(List* list) { return &list->tail; }
inline ListNode* List_Next(ListNode* node) { return static_cast<ListNode*>(node->next); }
