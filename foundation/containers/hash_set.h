// HashSet: a chained set of object pointers keyed by a 32-bit id that each
// object carries (an entity's GUID, an object's id). The owner names the id
// through a key function. Removal is safe while the set is walked: during a
// walk a removed node is only flagged (skipped by lookups and walks) and is
// unlinked when the outermost walk ends. The bucket count (a power of two)
// is fixed at Init; the set never rehashes.
//
// Usage:
//   HashSet set;
//   HashSet_Init(&set, 64, [](const void* item) { return ((const Thing*)item)->id; });
//   HashSet_Add(&set, thing);                 // no duplicate test
//   Thing* t = (Thing*)HashSet_Find(&set, id);
//   {
//     HashSetWalk walk(&set);                 // removals now deferred
//     while (void* item = walk.Next()) maybeRemove(item);
//   }                                         // purged here (outermost walk)
//   HashSet_Destroy(&set);
#pragma once
#include <cstdint>

#include "foundation/ids/entity_ids.h"

using HashSetKeyFn = uint32_t (*)(const void* item);

// The id that stands for "no object". Find does not answer it unless the
// owner sets the option byte (an id set whose items may carry it).
constexpr uint32_t kHashSetNoneId = kEntityGuidNone;

struct HashSetNode {
  void* item;
  HashSetNode* next;
  uint8_t removed;  // flagged during a walk, unlinked when it ends
  uint32_t key;     // the item's id when it was added: ids stay fixed while held
};

struct HashSet {
  HashSetNode** buckets = nullptr;
  uint32_t bucketCount = 0;     // a power of two
  int32_t iterationCount = 0;   // walks in progress
  int32_t elementCount = 0;     // flagged nodes count until they are purged
  uint8_t option = 0;           // non-zero: Find answers kHashSetNoneId too
  HashSetKeyFn keyOf = nullptr;
  // The key index (HashSet_EnableIndex): for each key held, the first node
  // of its chain that carries it, in an open-addressed table of a power of
  // two slots at most half full. Lookups then touch one node instead of
  // walking the chain; walks and their order are the chains' as before.
  HashSetNode** index = nullptr;
  uint32_t indexCapacity = 0;
  uint32_t indexCount = 0;
  bool indexWanted = false;
  // Node blocks (HashSet_UseNodeBlocks): nodes are carved from blocks of
  // kHashSetNodesPerBlock and a freed node goes to the spare list for the
  // next add, so a set that fills and empties again (a class table over a
  // level) does not go to the heap per node. The blocks are freed by
  // HashSet_Destroy only.
  bool nodeBlocksWanted = false;
  void* nodeBlocks = nullptr;         // chain of blocks, newest first
  HashSetNode* spareNodes = nullptr;  // free nodes, linked through next
};

constexpr uint32_t kHashSetNodesPerBlock = 64;

// Bucket array of `buckets` heads (rounded up to a power of two, at least 1)
// from the aligned heap. False when it cannot be allocated (the set is then
// empty with no buckets: adds fail, finds give null).
bool HashSet_Init(HashSet* set, uint32_t buckets, HashSetKeyFn keyOf);
// Keeps a key index from now on (for sets looked up often with long
// chains). Without memory for it the set simply walks its chains.
void HashSet_EnableIndex(HashSet* set);
// The first node of the key's chain that carries the key (flagged or not),
// or null; the nodes after it are the chain's.
HashSetNode* HashSet_FirstNodeOf(const HashSet* set, uint32_t key);
// From now on nodes come from blocks and freed nodes are kept for reuse
// (for sets whose members come and go in bulk). Call before the first add.
void HashSet_UseNodeBlocks(HashSet* set);
// Links a new node at the head of the item's chain; no duplicate test. False
// when there are no buckets or no node could be allocated.
bool HashSet_Add(HashSet* set, void* item);
// HashSet_Add and HashSet_Remove for an owner that has the item's key at
// hand (it must be what the key function gives now).
bool HashSet_AddKeyed(HashSet* set, void* item, uint32_t key);
bool HashSet_RemoveKeyed(HashSet* set, void* item, uint32_t key);
// Removes the node holding this item pointer (not one already flagged).
// During a walk it is only flagged. False when the item is not in the set.
bool HashSet_Remove(HashSet* set, void* item);
// The item with this key, skipping flagged nodes; null when absent, and for
// kHashSetNoneId unless the option byte is set.
void* HashSet_Find(const HashSet* set, uint32_t key);
// Opens a walk (removals deferred until the matching end).
void HashSet_BeginIteration(HashSet* set);
// Closes a walk; the last one to close purges the flagged nodes.
void HashSet_EndIteration(HashSet* set);
// Unlinks and frees every flagged node.
void HashSet_PurgeRemoved(HashSet* set);
// Frees every node; the bucket array stays. During a walk every node is
// flagged instead (freed when the walk ends), so the walk stays valid.
void HashSet_Clear(HashSet* set);
// Clear and release the bucket array (and the node blocks).
void HashSet_Destroy(HashSet* set);

// A walk over every item not removed, in bucket order. Holds the set's
// iteration count from construction to destruction (also when left early).
// Items added during the walk are seen only in buckets not yet passed.
class HashSetWalk {
 public:
  explicit HashSetWalk(HashSet* set);
  ~HashSetWalk();
  HashSetWalk(const HashSetWalk&) = delete;
  HashSetWalk& operator=(const HashSetWalk&) = delete;
  // Next item, or null at the end. Inline: walkers call it once an item.
  inline void* Next();

 private:
  HashSet* set_;
  uint32_t bucket_ = 0;
  HashSetNode* node_ = nullptr;
  bool started_ = false;
};

inline void* HashSetWalk::Next() {
  if (!set_->buckets) return nullptr;
  for (;;) {
    if (!started_) {
      started_ = true;
      bucket_ = 0;
      node_ = set_->bucketCount ? set_->buckets[0] : nullptr;
    } else if (node_) {
      node_ = node_->next;
    }
    while (!node_) {
      if (++bucket_ >= set_->bucketCount) {
        bucket_ = set_->bucketCount;
        return nullptr;
      }
      node_ = set_->buckets[bucket_];
    }
    if (!node_->removed) return node_->item;
  }
}
