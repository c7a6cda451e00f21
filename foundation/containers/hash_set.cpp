#include "foundation/containers/hash_set.h"

#include <bit>

#include "foundation/memory/heap.h"

namespace {

// n rounded up to a power of two: 1 for 0, at most 2^31.
uint32_t HashSet_RoundUpPow2(uint32_t n) { return std::bit_ceil(n < 0x80000000u ? n : 0x80000000u); }

inline HashSetNode** ChainOf(const HashSet* set, uint32_t key) {
  return &set->buckets[key & (set->bucketCount - 1)];
}

// ---- the key index ----------------------------------------------------------

// The high bits of a multiplicative hash: ids that differ only in their
// high bits (or are consecutive) spread over the table.
uint32_t IndexSlot(const HashSet* set, uint32_t key) {
  return uint32_t((uint64_t(key * 2654435761u) << std::countr_zero(set->indexCapacity)) >> 32);
}

// The slot holding the key's node, or the empty slot where it would go.
uint32_t IndexFind(const HashSet* set, uint32_t key) {
  uint32_t i = IndexSlot(set, key);
  while (set->index[i] && set->index[i]->key != key) i = (i + 1) & (set->indexCapacity - 1);
  return i;
}

void IndexDrop(HashSet* set) {
  Heap_Free(set->index);
  set->index = nullptr;
  set->indexCapacity = 0;
  set->indexCount = 0;
}

// Fills the index from the chains (the first node of each key in chain
// order); false (no index) when memory runs out.
bool IndexRebuild(HashSet* set, uint32_t capacity) {
  auto* slots = static_cast<HashSetNode**>(Heap_AllocArray(sizeof(HashSetNode*), capacity));
  IndexDrop(set);
  if (!slots) return false;
  for (uint32_t i = 0; i < capacity; ++i) slots[i] = nullptr;
  set->index = slots;
  set->indexCapacity = capacity;
  for (uint32_t b = 0; b < set->bucketCount; ++b)
    for (HashSetNode* n = set->buckets[b]; n; n = n->next) {
      const uint32_t i = IndexFind(set, n->key);
      if (set->index[i]) continue;  // an earlier node of the chain carries the key
      set->index[i] = n;
      ++set->indexCount;
    }
  return true;
}

// A new head node of its chain: it is now its key's first.
void IndexAdd(HashSet* set, HashSetNode* node) {
  if (!set->indexWanted) return;
  if (!set->index || (set->indexCount + 1) * 2 > set->indexCapacity) {
    const uint32_t capacity = set->indexCapacity ? set->indexCapacity * 2 : 16;
    // Rebuilt from the chains, which already hold the node.
    if (!IndexRebuild(set, capacity)) set->indexWanted = false;
    return;
  }
  const uint32_t i = IndexFind(set, node->key);
  if (!set->index[i]) ++set->indexCount;
  set->index[i] = node;
}

// The node is about to be unlinked: when it is its key's first, the next
// node of the chain with that key takes its place, or the key leaves (the
// later slots of its run shift back so that every key stays reachable).
void IndexUnlink(HashSet* set, HashSetNode* node) {
  if (!set->index) return;
  uint32_t i = IndexFind(set, node->key);
  if (set->index[i] != node) return;
  for (HashSetNode* n = node->next; n; n = n->next)
    if (n->key == node->key) {
      set->index[i] = n;
      return;
    }
  const uint32_t mask = set->indexCapacity - 1;
  set->index[i] = nullptr;
  --set->indexCount;
  for (uint32_t j = (i + 1) & mask; set->index[j]; j = (j + 1) & mask) {
    const uint32_t home = IndexSlot(set, set->index[j]->key);
    // The entry at j may move to the hole at i when its home is not in (i, j].
    const bool between = i <= j ? (home > i && home <= j) : (home > i || home <= j);
    if (between) continue;
    set->index[i] = set->index[j];
    set->index[j] = nullptr;
    i = j;
  }
}

// ---- nodes ------------------------------------------------------------------

// A block: the link to the next block, then its nodes.
struct NodeBlock {
  NodeBlock* next;
  HashSetNode nodes[kHashSetNodesPerBlock];
};

HashSetNode* NodeAlloc(HashSet* set) {
  if (!set->nodeBlocksWanted) return static_cast<HashSetNode*>(Heap_Alloc(sizeof(HashSetNode)));
  if (!set->spareNodes) {
    auto* block = static_cast<NodeBlock*>(Heap_Alloc(sizeof(NodeBlock)));
    if (!block) return nullptr;
    block->next = static_cast<NodeBlock*>(set->nodeBlocks);
    set->nodeBlocks = block;
    // Linked so that the block is handed out in address order.
    for (uint32_t i = kHashSetNodesPerBlock; i-- > 0;) {
      block->nodes[i].next = set->spareNodes;
      set->spareNodes = &block->nodes[i];
    }
  }
  HashSetNode* node = set->spareNodes;
  set->spareNodes = node->next;
  return node;
}

void NodeFree(HashSet* set, HashSetNode* node) {
  if (!set->nodeBlocksWanted) {
    Heap_Free(node);
    return;
  }
  node->next = set->spareNodes;
  set->spareNodes = node;
}

void NodeBlocksRelease(HashSet* set) {
  for (auto* block = static_cast<NodeBlock*>(set->nodeBlocks); block;) {
    NodeBlock* next = block->next;
    Heap_Free(block);
    block = next;
  }
  set->nodeBlocks = nullptr;
  set->spareNodes = nullptr;
}

}  // namespace

void HashSet_UseNodeBlocks(HashSet* set) {
  if (set->elementCount == 0) set->nodeBlocksWanted = true;
}

void HashSet_EnableIndex(HashSet* set) {
  set->indexWanted = true;
  if (!set->buckets) return;
  uint32_t capacity = 16;
  while (capacity < 0x40000000u && uint32_t(set->elementCount) * 2 >= capacity) capacity *= 2;
  if (!IndexRebuild(set, capacity)) set->indexWanted = false;
}

HashSetNode* HashSet_FirstNodeOf(const HashSet* set, uint32_t key) {
  if (!set->buckets) return nullptr;
  if (set->index) return set->index[IndexFind(set, key)];
  for (HashSetNode* n = *ChainOf(set, key); n; n = n->next)
    if (n->key == key) return n;
  return nullptr;
}

bool HashSet_Init(HashSet* set, uint32_t buckets, HashSetKeyFn keyOf) {
  *set = HashSet{};
  set->keyOf = keyOf;
  uint32_t count = HashSet_RoundUpPow2(buckets);
  auto* heads = static_cast<HashSetNode**>(Heap_AllocArray(sizeof(HashSetNode*), count));
  if (!heads) return false;
  for (uint32_t i = 0; i < count; ++i) heads[i] = nullptr;
  set->buckets = heads;
  set->bucketCount = count;
  return true;
}

bool HashSet_Add(HashSet* set, void* item) {
  if (!set->buckets || !set->keyOf) return false;
  return HashSet_AddKeyed(set, item, set->keyOf(item));
}

bool HashSet_AddKeyed(HashSet* set, void* item, uint32_t key) {
  if (!set->buckets || !set->keyOf) return false;
  HashSetNode* node = NodeAlloc(set);
  if (!node) return false;
  node->key = key;
  HashSetNode** head = ChainOf(set, node->key);
  node->item = item;
  node->next = *head;
  node->removed = 0;
  *head = node;
  ++set->elementCount;
  IndexAdd(set, node);
  return true;
}

bool HashSet_Remove(HashSet* set, void* item) {
  if (!set->buckets || !set->keyOf) return false;
  return HashSet_RemoveKeyed(set, item, set->keyOf(item));
}

bool HashSet_RemoveKeyed(HashSet* set, void* item, uint32_t key) {
  if (!set->buckets || !set->keyOf) return false;
  for (HashSetNode** link = ChainOf(set, key); *link; link = &(*link)->next) {
    HashSetNode* node = *link;
    if (node->item != item || node->removed) continue;
    if (set->iterationCount > 0) {
      node->removed = 1;
    } else {
      IndexUnlink(set, node);
      *link = node->next;
      NodeFree(set, node);
      --set->elementCount;
    }
    return true;
  }
  return false;
}

void* HashSet_Find(const HashSet* set, uint32_t key) {
  if (!set->buckets || !set->keyOf) return nullptr;
  if (key == kHashSetNoneId && !set->option) return nullptr;
  for (HashSetNode* node = HashSet_FirstNodeOf(set, key); node; node = node->next) {
    if (!node->removed && node->key == key) return node->item;
  }
  return nullptr;
}

void HashSet_BeginIteration(HashSet* set) { ++set->iterationCount; }

void HashSet_EndIteration(HashSet* set) {
  if (set->iterationCount <= 0) return;  // unmatched end: nothing to close
  if (--set->iterationCount == 0) HashSet_PurgeRemoved(set);
}

void HashSet_PurgeRemoved(HashSet* set) {
  for (uint32_t b = 0; b < set->bucketCount && set->buckets; ++b) {
    HashSetNode** link = &set->buckets[b];
    while (*link) {
      HashSetNode* node = *link;
      if (node->removed) {
        IndexUnlink(set, node);
        *link = node->next;
        NodeFree(set, node);
        --set->elementCount;
      } else {
        link = &node->next;
      }
    }
  }
}

void HashSet_Clear(HashSet* set) {
  if (!set->buckets) return;
  for (uint32_t b = 0; b < set->bucketCount; ++b) {
    if (set->iterationCount > 0) {
      for (HashSetNode* node = set->buckets[b]; node; node = node->next) node->removed = 1;
      continue;
    }
    HashSetNode* node = set->buckets[b];
    while (node) {
      HashSetNode* next = node->next;
      NodeFree(set, node);
      node = next;
    }
    set->buckets[b] = nullptr;
  }
  if (set->iterationCount <= 0) {
    set->elementCount = 0;
    if (set->index)
      for (uint32_t i = 0; i < set->indexCapacity; ++i) set->index[i] = nullptr;
    set->indexCount = 0;
  }
}

void HashSet_Destroy(HashSet* set) {
  // A walk still open would be left with freed nodes; end of life wins, but
  // the open walks must not touch the set again (see HashSetWalk).
  set->iterationCount = 0;
  HashSet_Clear(set);
  Heap_Free(set->buckets);
  set->buckets = nullptr;
  set->bucketCount = 0;
  set->elementCount = 0;
  IndexDrop(set);
  set->indexWanted = false;
  NodeBlocksRelease(set);
  set->nodeBlocksWanted = false;
}

HashSetWalk::HashSetWalk(HashSet* set) : set_(set) { HashSet_BeginIteration(set_); }

HashSetWalk::~HashSetWalk() { HashSet_EndIteration(set_); }
