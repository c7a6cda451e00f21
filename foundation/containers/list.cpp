/*
 * Keeps 32-bit values in nodes linked between two sentinels embedded in the list, so linking and
 * unlinking need no null tests at either end. Each insert and removal adjusts count, and clearing
 * resets it together with the sentinel links.
 */
#include "foundation/containers/list.h"

#include "foundation/memory/allocator.h"

namespace {

// Only rewires the sentinels; nodes still linked would be lost, so List_Clear frees them first.
void ResetLinks(List* list) {
  list->head.payload = nullptr;
  list->head.next = &list->tail;
  list->head.prev = &list->head;
  list->tail.payload = nullptr;
  list->tail.next = &list->tail;
  list->tail.prev = &list->head;
  list->count = 0;
}

}  // namespace

List::List(Allocator* a) : allocator(a) { ResetLinks(this); }

List::~List() { List_ClearNoThrow(this); }

ListNode* List_AllocNode(List* list, int32_t value) {
  ListNode* node = static_cast<ListNode*>(Allocator_AllocNode(list->allocator, sizeof(ListNode)));
  if (!node) return nullptr;
  node->next = nullptr;
  node->prev = nullptr;
  node->value = value;
  // The node points into itself, so copying its bytes elsewhere would leave payload aimed at the
  // old node.
  node->payload = &node->value;
  return node;
}

bool List_PushFront(List* list, int32_t value) {
  ListNode* node = List_AllocNode(list, value);
  if (!node) return false;
  // In an empty list this is the tail sentinel, so the same lines also set tail.prev.
  ListLink* first = list->head.next;
  node->prev = &list->head;
  node->next = first;
  first->prev = node;
  list->head.next = node;
  ++list->count;
  return true;
}

// The node must belong to this list, whose count and allocator are used.
void List_Remove(List* list, ListNode* node) {
  if (!node || node == static_cast<ListLink*>(&list->head) || node == static_cast<ListLink*>(&list->tail)) return;
  node->prev->next = node->next;
  node->next->prev = node->prev;
  --list->count;
  Allocator_FreeNode(list->allocator, node);
}

void List_Clear(List* list) {
  ListLink* link = list->tail.prev;
  while (link != &list->head) {
    ListLink* prev = link->prev;
    Allocator_FreeNode(list->allocator, static_cast<ListNode*>(link));
    link = prev;
  }
  ResetLinks(list);
}

void List_ClearNoThrow(List* list) { List_Clear(list); }

bool List_PushBack(List* list, int32_t value) {
  ListNode* node = List_AllocNode(list, value);
  if (!node) return false;
  ListLink* last = list->tail.prev;
  node->next = &list->tail;
  node->prev = last;
  last->next = node;
  list->tail.prev = node;
  ++list->count;
  return true;
}

// Returns straight after the removal, so the freed node's next is not read. From 7, 3, 7, removing
// 7 leaves 3, 7.
bool List_RemoveByKey(List* list, int32_t value) {
  for (ListNode* n = List_First(list); n != List_End(list); n = List_Next(n))
    if (n->value == value) {
      List_Remove(list, n);
      return true;
    }
  return false;
}
