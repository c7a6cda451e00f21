// The avoidance records of the bodies near an AI character or vehicle, as
// the obstacle collector fills them and the path detours read them: one
// record per body with its box and motion, in a counted doubly linked list
// that owns a copy of each record.
//
//   AvoidanceList list;
//   AvoidanceList_Add(&list, record);          // stores a copy
//   for (AvoidanceNode* n = list.head; n; n = n->next) use(n->record);
//   AvoidanceList_Clear(&list);
#pragma once
#include <cstdint>

#include "foundation/ids/entity_ids.h"
#include "foundation/math/aabb.h"
#include "foundation/math/vec.h"

// Flag bits of an avoidance record.
constexpr uint32_t kAvoidSoft = 0x1;           // does not block clearance tests
constexpr uint32_t kAvoidHeld = 0x2;           // with bit 3: a soft body that does not count as moving
constexpr uint32_t kAvoidTargetGated = 0x4;    // with bit 0: counts only when known as a target
constexpr uint32_t kAvoidInCover = 0x8;

struct AvoidanceObstacle {
  uint32_t entityId = kEntityGuidNone;
  uint32_t flags = 0;
  Vec3 velocity{0, 0, 0};
  OrientedBox box{};
  Aabb bounds{0, 0, 0, 0, 0, 0};
};

struct AvoidanceNode {
  AvoidanceObstacle* record;  // the copy held in this node
  AvoidanceNode* previous;
  AvoidanceNode* next;
  AvoidanceObstacle copy;
};

struct AvoidanceList {
  AvoidanceList() = default;
  AvoidanceList(const AvoidanceList&) = delete;
  AvoidanceList& operator=(const AvoidanceList&) = delete;
  ~AvoidanceList();
  AvoidanceNode* head = nullptr;
  AvoidanceNode* tail = nullptr;
  uint32_t count = 0;
  // Nodes of cleared records kept for the next additions (a collector
  // clears and refills its list on every collection).
  AvoidanceNode* spare = nullptr;
};

void AvoidanceObstacle_Copy(AvoidanceObstacle* to, const AvoidanceObstacle& from);
// Appends a copy; null (the list unchanged) when no node could be had.
AvoidanceObstacle* AvoidanceList_Add(AvoidanceList* list, const AvoidanceObstacle& record);
// Empties the list; its nodes stay with it for later additions.
void AvoidanceList_Clear(AvoidanceList* list);
// Empties the list and frees every node, the kept ones too.
void AvoidanceList_Release(AvoidanceList* list);
// The record of an entity id, or null.
AvoidanceObstacle* AvoidanceList_Find(AvoidanceList* list, uint32_t entityId);
// The world box enclosing an oriented box: centre +- the sum of the absolute
// axis components times the half extents.
Aabb OrientedBox_WorldBounds(const OrientedBox& box);
