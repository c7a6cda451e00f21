/*
 * Stores obstacle records by value in a doubly linked list that recycles its nodes. Adding takes a
 * node from the spare chain before it asks the heap; clearing splices the whole list back onto
 * that chain, and memory returns to the heap on release, which the destructor runs. A record
 * pointer handed out stays good until its list is cleared or released.
 */
#include "ai/actors/movement/avoidance_list.h"

#include <cmath>
#include <new>

#include "foundation/memory/heap.h"

AvoidanceList::~AvoidanceList() { AvoidanceList_Release(this); }

void AvoidanceObstacle_Copy(AvoidanceObstacle* to, const AvoidanceObstacle& from) {
  to->entityId = from.entityId;
  to->flags = from.flags;
  to->velocity = from.velocity;
  to->box = from.box;
  to->bounds = from.bounds;
}

AvoidanceObstacle* AvoidanceList_Add(AvoidanceList* list, const AvoidanceObstacle& record) {
  void* block = list->spare;
  if (block)
    list->spare = list->spare->next;
  else
    block = Heap_Alloc(sizeof(AvoidanceNode));
  if (!block) return nullptr;
  AvoidanceNode* node = new (block) AvoidanceNode{nullptr, list->tail, nullptr, AvoidanceObstacle{}};
  // The pointer aims into its own node, so a node must not be moved or copied as plain bytes.
  node->record = &node->copy;
  AvoidanceObstacle_Copy(node->record, record);
  if (list->tail)
    list->tail->next = node;
  else
    list->head = node;
  list->tail = node;
  ++list->count;
  return node->record;
}

void AvoidanceList_Clear(AvoidanceList* list) {
  if (list->tail) {
    list->tail->next = list->spare;
    list->spare = list->head;
  }
  list->head = list->tail = nullptr;
  list->count = 0;
}

void AvoidanceList_Release(AvoidanceList* list) {
  AvoidanceList_Clear(list);
  for (AvoidanceNode* n = list->spare; n;) {
    AvoidanceNode* next = n->next;
    n->~AvoidanceNode();
    Heap_Free(n);
    n = next;
  }
  list->spare = nullptr;
}

AvoidanceObstacle* AvoidanceList_Find(AvoidanceList* list, uint32_t entityId) {
  for (AvoidanceNode* n = list->head; n; n = n->next)
    if (n->record->entityId == entityId) return n->record;
  return nullptr;
}

Aabb OrientedBox_WorldBounds(const OrientedBox& box) {
  float extent[3];
  const float half[3] = {box.halfExtents.x, box.halfExtents.y, box.halfExtents.z};
  for (int axis = 0; axis < 3; ++axis) {
    float sum = 0.0f;
    for (int k = 0; k < 3; ++k) {
      const Vec4& a = box.axes[k];
      const float component = axis == 0 ? a.x : axis == 1 ? a.y : a.z;
      // With half extents 1 and 2 on axes turned 45 degrees, the extent is 0.707 * 1 + 0.707 * 2,
      // about 2.12.
      sum += std::fabs(component) * half[k];
    }
    extent[axis] = sum;
  }
  return Aabb{box.centre.x - extent[0], box.centre.x + extent[0], box.centre.y - extent[1],
              box.centre.y + extent[1], box.centre.z - extent[2], box.centre.z + extent[2]};
}
