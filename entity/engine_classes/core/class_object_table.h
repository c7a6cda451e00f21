// ClassObjectTable: the per-class table of an engine class's live entities
// by GUID, on the foundation's HashSet: bucket = GUID & (buckets - 1), new
// nodes at the head of their bucket, removal while walked only flags the
// node (the last walker purges), GUID 999 is never found (allow-999 stays
// clear), and nothing is found while the level is cleared. Unlike an
// EntitySet it keeps no class-grouped member list: a table holds one class,
// and removals stay O(1) however many instances it holds.
//
//   ClassObjectTable* t = ActionTrigger_Table();
//   ClassObjectTable_Insert(t, trigger);        // false: a live twin holds the GUID
//   {
//     ClassObjectTableWalk walk(t);             // removals deferred
//     while (Entity* e = walk.Next()) ...;
//   }
#pragma once
#include <cstdint>

#include "entity/core/entity_globals.h"
#include "foundation/containers/hash_set.h"

class Entity;

// A slot of the table's find index: an entity (null: empty) under the GUID
// it was inserted with, and a copy of its pending-destruction flag (kept in
// step by EntityCore_SetPending), so that a find never reads the entity.
// A member keeps the GUID it was inserted under (the constructors set it
// before they insert).
struct ClassObjectTableSlot {
  uint32_t guid;
  uint32_t pending;
  Entity* entity;
};
static_assert(sizeof(ClassObjectTableSlot) == 16);

struct ClassObjectTable {
  HashSet hash;  // Entity members; its option byte is the allow-999 flag
  // The members not flagged removed, by GUID, open-addressed (linear
  // probes, at most 3/4 full, grown as members come): Find reads one or
  // two slots instead of a chain of nodes. Members of one GUID lie along
  // their probe in the chain's order, newest first.
  ClassObjectTableSlot* slots = nullptr;
  uint32_t slotMask = 0;  // slot count - 1; 0 before the first insert
  uint32_t slotShift = 0;  // 32 - log2(slot count)
  uint32_t slotsUsed = 0;
  // The tables initialised and not destroyed, for the pending watcher.
  ClassObjectTable* nextTable = nullptr;
  bool listed = false;
};

// `buckets` is a power of two (2 to 512 in the engine's classes).
bool ClassObjectTable_Init(ClassObjectTable* table, uint32_t buckets);
// Unique insert: false when a live entity that is not pending destruction
// holds the GUID (nothing is held while the level is cleared; 999 is never
// held).
bool ClassObjectTable_Insert(ClassObjectTable* table, Entity* entity);
// False when the entity is not in the table; flagged only while walked.
bool ClassObjectTable_Remove(ClassObjectTable* table, Entity* entity);
// The first live entity of the GUID in its bucket; null for 999, for
// entities pending destruction and for everything while the level is cleared.
Entity* ClassObjectTable_Find(const ClassObjectTable* table, EntityGuid guid);
// Frees every node; the buckets stay.
void ClassObjectTable_Clear(ClassObjectTable* table);
// Clear, then the buckets freed.
void ClassObjectTable_Destroy(ClassObjectTable* table);
int32_t ClassObjectTable_Count(const ClassObjectTable* table);

// A walk in bucket order. It reads the level-clear lock once, when it
// starts: a walk begun while locked yields nothing. Removed nodes and
// entities pending destruction are skipped.
class ClassObjectTableWalk {
 public:
  explicit ClassObjectTableWalk(ClassObjectTable* table);
  Entity* Next();

 private:
  HashSetWalk walk_;
  bool locked_;
};
