// EntityGuidTable: the 32-bucket table of entities that take part in the
// host's periodic network work (Entity::NetUpdate). A node is continuous
// (state 0, every pass), counting down (state 1, `counter` passes, then it
// leaves the table or, in network play, becomes periodic) or periodic
// (state 2, `counter` is a millisecond deadline, then every 5000 ms).
// Incremental passes spread the work over frames by a node budget.
#pragma once
#include <cstdint>

#include "entity/core/entity_globals.h"

class Entity;

constexpr uint32_t kGuidTableBuckets = 32;

struct GuidTableNode {
  Entity* entity;
  uint32_t counter;
  int32_t state;
  GuidTableNode* next;
};

struct EntityGuidTable {
  GuidTableNode* buckets[kGuidTableBuckets];
  uint32_t nodeCount;
  uint32_t cursorBucket;
  GuidTableNode* cursorNode;
  int32_t budget;
};

EntityGuidTable* EntityGuidTable_Get();
// Discards every node and resets the cursor and budget (level reset).
void EntityGuidTable_Reset();

// Pushes a continuous node without a duplicate check (new entities).
GuidTableNode* EntityGuidTable_PushContinuous(Entity* entity);
// Finds or adds; clear: continuous, else counting down (5 in network play, 1).
GuidTableNode* EntityGuidTable_Add(Entity* entity, bool clear);
GuidTableNode* EntityGuidTable_AddActive(Entity* entity);
GuidTableNode* EntityGuidTable_Find(EntityGuid guid);
int32_t EntityGuidTable_GetState(const Entity* entity);
void Entity_RemoveFromGuidTable(Entity* entity);
// Runs `budget` nodes from the cursor.
void EntityGuidTable_Pass();
// full: every node once and the cursor back to 0; else one budgeted pass.
void EntityGuidTable_NetUpdate(bool full);

// The clocks the table reads (tests replace them; null restores the engine's).
using GuidTableClockFn = uint32_t (*)();
using GuidTableFpsFn = float (*)();
void EntityGuidTable_SetClocks(GuidTableClockFn nowMs, GuidTableFpsFn fps);
