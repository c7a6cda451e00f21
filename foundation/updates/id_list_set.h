// Grouped id lists: a doubly linked list of nodes grouped by owner id (each
// owner's nodes form one contiguous range, found through an owner record in
// a hash set). Removals made while the list is walked are only flagged and
// purged when the last walk ends; nested walks do not purge.
//
//   IdListSet set;
//   IdListSet_Init(&set, nodePool, ownerPool, 64);
//   IdListNode* n = IdListSet_Add(&set, owner, id);
//   { IdListWalk walk(&set); ... IdListSet_Remove(&set, n); ... }  // purged here
//   IdListSet_Destroy(&set);
#pragma once
#include <cstdint>

#include "foundation/containers/hash_set.h"

struct BlockPool;

constexpr uint32_t kIdListRemovalsPending = 0x2u;

struct IdListNode {
  IdListNode* next;
  IdListNode* prev;
  uint16_t owner;
  uint8_t removed;
  uint32_t id;
};

struct IdListOwner {
  IdListNode* first;
  IdListNode* last;
  uint16_t owner;
};

struct IdListSet {
  HashSet owners;  // IdListOwner records by owner id; the option allows 999
  IdListNode* head = nullptr;
  int32_t iterationCount = 0;
  uint32_t flags = 0;
  BlockPool* nodePool = nullptr;   // blocks of at least sizeof(IdListNode)
  BlockPool* ownerPool = nullptr;  // blocks of at least sizeof(IdListOwner)
};

// The pools are the caller's (the engine's shared pools).
bool IdListSet_Init(IdListSet* set, BlockPool* nodePool, BlockPool* ownerPool, uint32_t buckets);
// Frees every node and owner record.
void IdListSet_Destroy(IdListSet* set);
// Appends a node to the owner's range (a new owner's range goes first in the
// list). Null without memory.
IdListNode* IdListSet_Add(IdListSet* set, uint16_t owner, uint32_t id);
// The owner record, or null.
IdListOwner* IdListSet_FindOwner(IdListSet* set, uint16_t owner);
// Removes now, or flags the node while the list is walked.
void IdListSet_Remove(IdListSet* set, IdListNode* node);
// Unlinks one node and keeps the owner's range right; frees the owner (and
// clears *ownerSlot) when it was its only node.
void IdListSet_RemoveNode(IdListSet* set, IdListNode* node, IdListOwner** ownerSlot);
// Removes an owner record from the hash set (only flagged while the hash set
// is walked) and frees it.
void IdListSet_RemoveOwner(IdListSet* set, IdListOwner* owner);
void IdListSet_BeginIteration(IdListSet* set);
// Ends one walk; the last one purges the flagged nodes.
void IdListSet_EndIteration(IdListSet* set);
// Unlinks and frees every node flagged removed.
void IdListSet_PurgeRemoved(IdListSet* set);

// A walk guard: begins on construction, ends on destruction.
class IdListWalk {
 public:
  explicit IdListWalk(IdListSet* set) : set_(set) { IdListSet_BeginIteration(set); }
  ~IdListWalk() { IdListSet_EndIteration(set_); }
  IdListWalk(const IdListWalk&) = delete;
  IdListWalk& operator=(const IdListWalk&) = delete;

 private:
  IdListSet* set_;
};
