/*
 * Holds entities in hash buckets by GUID and calls their NetUpdate in passes that a cursor and a
 * node budget can spread over several calls. Adding an entity sets its node's state, and the pass
 * acts on that state, moves it on or removes the node. The cursor and the node count are shared by
 * passes and removals, so unlinking has to keep both correct, even from inside a NetUpdate call.
 */
#include "entity/core/guid_table.h"

#include "entity/core/entity_core.h"
#include "foundation/memory/heap.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "network/base/net_game.h"

namespace {
EntityGuidTable g_guidTable{};

uint32_t GuidTableEngineNow() { return uint32_t(EngineClock_NowMs()); }
float GuidTableEngineFps() { return FrameClock_Get().fps; }
GuidTableClockFn g_guidTableNow = &GuidTableEngineNow;
GuidTableFpsFn g_guidTableFps = &GuidTableEngineFps;

// The mask works as a modulo because the bucket count is a power of two: GUID 70 & 31 gives bucket
// 6.
GuidTableNode** GuidTableBucketOf(EntityGuid guid) { return &g_guidTable.buckets[guid & (kGuidTableBuckets - 1)]; }

void GuidTableCountdown(GuidTableNode* node) {
  node->state = 1;
  node->counter = NetGame_IsNetworked() ? 5 : 1;
}

// Finds the bucket through the entity's current GUID, so that must still be the one the node was
// filed under.
void GuidTableUnlink(GuidTableNode* target) {
  for (GuidTableNode** link = GuidTableBucketOf(target->entity->guid); *link; link = &(*link)->next) {
    if (*link != target) continue;
    // Moves the cursor off the node before it is freed; otherwise the pass would go on from
    // released memory.
    if (g_guidTable.cursorNode == target) g_guidTable.cursorNode = target->next;
    *link = target->next;
    Heap_Free(target);
    --g_guidTable.nodeCount;
    return;
  }
}
}  // namespace

EntityGuidTable* EntityGuidTable_Get() { return &g_guidTable; }

// Frees the nodes before the table is overwritten, as the buckets hold the only links to them. The
// entities themselves are not touched.
void EntityGuidTable_Reset() {
  for (GuidTableNode*& head : g_guidTable.buckets) {
    while (head) {
      GuidTableNode* next = head->next;
      Heap_Free(head);
      head = next;
    }
  }
  g_guidTable = EntityGuidTable{};
}

void EntityGuidTable_SetClocks(GuidTableClockFn nowMs, GuidTableFpsFn fps) {
  g_guidTableNow = nowMs ? nowMs : &GuidTableEngineNow;
  g_guidTableFps = fps ? fps : &GuidTableEngineFps;
}

GuidTableNode* EntityGuidTable_PushContinuous(Entity* entity) {
  auto* node = static_cast<GuidTableNode*>(Heap_Alloc(sizeof(GuidTableNode)));
  if (!node) return nullptr;
  GuidTableNode** head = GuidTableBucketOf(entity->guid);
  *node = GuidTableNode{entity, 0, 0, *head};
  *head = node;
  ++g_guidTable.nodeCount;
  return node;
}

GuidTableNode* EntityGuidTable_Find(EntityGuid guid) {
  for (GuidTableNode* n = *GuidTableBucketOf(guid); n; n = n->next)
    if (n->entity->guid == guid) return n;
  return nullptr;
}

GuidTableNode* EntityGuidTable_Add(Entity* entity, bool clear) {
  GuidTableNode* node = EntityGuidTable_Find(entity->guid);
  if (!node) node = EntityGuidTable_PushContinuous(entity);
  if (!node) return nullptr;
  if (clear) {
    node->counter = 0;
    node->state = 0;
  } else {
    GuidTableCountdown(node);
  }
  return node;
}

// Unlike Add without clear, this leaves a continuous node continuous. A node that is counting down
// or periodic starts its countdown again.
GuidTableNode* EntityGuidTable_AddActive(Entity* entity) {
  GuidTableNode* node = EntityGuidTable_Find(entity->guid);
  if (node && node->state == 0) return node;
  if (!node) node = EntityGuidTable_PushContinuous(entity);
  if (node) GuidTableCountdown(node);
  return node;
}

int32_t EntityGuidTable_GetState(const Entity* entity) {
  const GuidTableNode* node = EntityGuidTable_Find(entity->guid);
  return node ? node->state : -1;
}

void Entity_RemoveFromGuidTable(Entity* entity) {
  // The entity's own node first: two entities may share a GUID for a moment
  // (a refused reload), and a deleted entity must leave no node behind.
  GuidTableNode* found = nullptr;
  for (GuidTableNode* n = *GuidTableBucketOf(entity->guid); n && !found; n = n->next)
    if (n->entity == entity) found = n;
  if (!found) found = EntityGuidTable_Find(entity->guid);
  if (found) GuidTableUnlink(found);
}

void EntityGuidTable_Pass() {
  int32_t left = g_guidTable.budget;
  if (left <= 0) return;
  while (g_guidTable.cursorBucket < kGuidTableBuckets) {
    GuidTableNode* node = g_guidTable.cursorNode ? g_guidTable.cursorNode : g_guidTable.buckets[g_guidTable.cursorBucket];
    while (node) {
      if (left <= 0) {
        g_guidTable.cursorNode = node;  // the next pass goes on from here
        return;
      }
      // Skipped nodes use up budget too, but their state and counter stay as they are.
      --left;
      // The cursor moves on before NetUpdate runs. If that call removes the following node, the
      // unlink corrects the cursor, and the loop takes its next node from there.
      g_guidTable.cursorNode = node->next;
      Entity* entity = node->entity;
      const bool skip = EntityCore_IsPending(entity) || EntityLevel_IsClearing() || !EntityCore_IsRunning(entity);
      if (!skip && node->state == 0) {
        entity->NetUpdate();
      } else if (!skip && node->state == 1) {
        const bool networked = NetGame_IsNetworked();
        // The test for zero comes first so that the unsigned counter cannot wrap. A countdown of 5
        // gives five updates, the last of them on the pass that reaches zero.
        const bool reached = node->counter == 0 || --node->counter == 0;
        if (reached && networked) {
          node->state = 2;
          // The remainder is 0 to 4900, so the first deadline falls 100 to 5000 ms from now, which
          // scatters entities that finish their countdown together.
          node->counter = g_guidTableNow() + (Random_Next() >> 1) % 4901u + 100u;
        }
        entity->NetUpdate();
        if (reached && !networked) Entity_RemoveFromGuidTable(entity);
      } else if (!skip && node->state == 2 && g_guidTableNow() >= node->counter) {
        // Counts from the old deadline, not from the current time, so a late pass does not shift
        // the rhythm.
        node->counter += 5000;
        entity->NetUpdate();
      }
      node = g_guidTable.cursorNode;
    }
    // End of the bucket: on to the next one; after the last the cursor stays.
    ++g_guidTable.cursorBucket;
    g_guidTable.cursorNode = nullptr;
  }
}

void EntityGuidTable_NetUpdate(bool full) {
  if (full) {
    // The pass starts at the present cursor position. Clearing the budget afterwards makes the
    // next incremental call work out a new one.
    g_guidTable.budget = int32_t(g_guidTable.nodeCount);
    EntityGuidTable_Pass();
    g_guidTable.budget = 0;
    g_guidTable.cursorBucket = 0;
    g_guidTable.cursorNode = nullptr;
    return;
  }
  if (g_guidTable.budget == 0) {
    const float fps = g_guidTableFps();
    // Sized for about a tenth of a second's worth of frames: 120 nodes at 60 fps give 120 / 6 = 20
    // per call. A result below one becomes 0, so the pass does nothing and the budget is worked
    // out again on the next call.
    g_guidTable.budget = fps > 0.0f ? int32_t(float(g_guidTable.nodeCount) / (fps * 0.1f)) : 0;
  }
  EntityGuidTable_Pass();
}
