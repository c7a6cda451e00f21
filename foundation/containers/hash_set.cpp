#include "foundation/containers/hash_set.h"

#include <bit>

#include "foundation/memory/heap.h"

namespace {

// n rounded up to a power of two: 1 for 0, at most 2^31.
uint32_t HashSet_RoundUpPow2(uint32_t n) { return std::bit_ceil(n < 0x80000000u ? n : 0x80000000u); }

inline HashSetNode** ChainOf(const HashSet* set, uint32_t key) {
  return &set->buckets[key & (set->bucketCount - 1)];
}

}  // namespace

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
  auto* node = static_cast<HashSetNode*>(Heap_Alloc(sizeof(HashSetNode)));
  if (!node) return false;
  HashSetNode** head = ChainOf(set, set->keyOf(item));
  node->item = item;
  node->next = *head;
  node->removed = 0;
  *head = node;
  ++set->elementCount;
  return true;
}

bool HashSet_Remove(HashSet* set, void* item) {
  if (!set->buckets || !set->keyOf) return false;
  for (HashSetNode** link = ChainOf(set, set->keyOf(item)); *link; link = &(*link)->next) {
    HashSetNode* node = *link;
    if (node->item != item || node->removed) continue;
    if (set->iterationCount > 0) {
      node->removed = 1;
    } else {
      *link = node->next;
      Heap_Free(node);
      --set->elementCount;
    }
    return true;
  }
  return false;
}

void* HashSet_Find(const HashSet* set, uint32_t key) {
  if (!set->buckets || !set->keyOf) return nullptr;
  if (key == kHashSetNoneId && !set->option) return nullptr;
  for (HashSetNode* node = *ChainOf(set, key); node; node = node->next) {
    if (!node->removed && set->keyOf(node->item) == key) return node->item;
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
        *link = node->next;
        Heap_Free(node);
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
      Heap_Free(node);
      node = next;
    }
    set->buckets[b] = nullptr;
  }
  if (set->iterationCount <= 0) set->elementCount = 0;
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
}

HashSetWalk::HashSetWalk(HashSet* set) : set_(set) { HashSet_BeginIteration(set_); }

HashSetWalk::~HashSetWalk() { HashSet_EndIteration(set_); }

void* HashSetWalk::Next() {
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
