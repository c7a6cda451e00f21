/*
 * Stores each entry in one allocation, a 16-byte header with the value right behind it, on singly
 * linked chains selected by the low bits of the key. Inserts go through HashTable_InsertSlot,
 * lookups through FindNode, and removal and clearing through ReleaseNode, so a value's own storage
 * is freed before its node. A null bucket array means an unusable table: inserts fail and lookups,
 * walks and removals find nothing. HashTable_Init has to run first, because it sets the allocator
 * and value size that the rest rely on.
 */
#include "foundation/containers/hash_table.h"

#include <bit>
#include <cstring>

#include "foundation/memory/allocator.h"

namespace {

// Must equal the offset used by HashTableNode_Value. Sixteen bytes keep the value 8-byte aligned
// behind the pointer and the 32-bit key.
constexpr uint64_t kHeaderSize = 16;  // next, key, padding

// n rounded up to a power of two: 1 for 0, at most 2^31.
uint32_t HashTable_RoundUpPow2(uint32_t n) { return std::bit_ceil(n < 0x80000000u ? n : 0x80000000u); }

// The mask picks a valid bucket only when the count is a power of two: with 256 buckets, key
// 0x1234 gives 0x34. A count of 0 would turn the mask into all ones, so callers test for it first.
inline uint32_t BucketOf(const HashTable* table, uint32_t key) {
  return key & (table->bucketCount - 1);
}

HashTableNode* FindNode(const HashTable* table, uint32_t key) {
  if (!table->buckets || table->bucketCount == 0) return nullptr;
  for (HashTableNode* n = table->buckets[BucketOf(table, key)]; n; n = n->next) {
    if (n->key == key) return n;
  }
  return nullptr;
}

// The node must already be off its chain. The release function receives the address of the
// embedded value, not a pointer read out of it.
void ReleaseNode(HashTable* table, HashTableNode* node) {
  if (table->releaseValue) table->releaseValue(HashTableNode_Value(node));
  Allocator_FreeNode(table->allocator, node);
}

// The allocator, value size and release function survive the destroy and serve the new array. The
// count is stored unrounded, so it must be a power of two, as 16 and 1024 are.
bool ResetTo(HashTable* table, uint32_t buckets) {
  HashTable_Destroy(table);
  table->bucketCount = buckets;
  table->requestedSize = HashTable_RoundUpPow2(buckets);
  return HashTable_AllocBuckets(table);
}

}  // namespace

// Overwrites the whole struct without freeing anything, so a table that holds entries must be
// destroyed first. Values are at least 8 bytes because HashTable_Insert and HashTable_FindValue
// copy a full pointer.
bool HashTable_Init(HashTable* table, uint32_t buckets, Allocator* allocator, uint32_t valueSize,
                    HashTableReleaseFn releaseValue) {
  *table = HashTable{};
  table->allocator = allocator;
  table->valueSize = valueSize < 8 ? 8 : valueSize;
  table->releaseValue = releaseValue;
  table->bucketCount = HashTable_RoundUpPow2(buckets);
  table->requestedSize = table->bucketCount;
  return HashTable_AllocBuckets(table);
}

// Real bucket indices end at bucketCount - 1, which leaves bucketCount itself free to signal
// failure. The slot is cleared first, so it stays null on each failing path.
uint32_t HashTable_InsertSlot(HashTable* table, uint32_t key, void** slot) {
  if (slot) *slot = nullptr;
  if (!table->buckets || table->bucketCount == 0) return table->bucketCount;
  uint32_t bucket = BucketOf(table, key);
  for (HashTableNode* n = table->buckets[bucket]; n; n = n->next) {
    if (n->key == key) return table->bucketCount;
  }
  // Rounds the value up to a multiple of 8 in 64 bits, so large sizes cannot wrap: a 20-byte value
  // takes 24, and the node 40.
  uint64_t size = kHeaderSize + ((uint64_t(table->valueSize) + 7) & ~uint64_t(7));
  auto* node = static_cast<HashTableNode*>(Allocator_AllocNode(table->allocator, size));
  if (!node) return table->bucketCount;
  node->next = table->buckets[bucket];
  node->key = key;
  std::memset(HashTableNode_Value(node), 0, static_cast<size_t>(size - kHeaderSize));
  table->buckets[bucket] = node;
  ++table->entryCount;
  if (slot) *slot = HashTableNode_Value(node);
  return bucket;
}

uint32_t HashTable_Insert(HashTable* table, uint32_t key, const void* value) {
  void* slot = nullptr;
  uint32_t bucket = HashTable_InsertSlot(table, key, &slot);
  // Copies the pointer itself, not what it points to. The slot is null when the insert failed, so
  // a present key keeps its old value.
  if (slot) std::memcpy(slot, &value, sizeof(value));
  return bucket;
}

void* HashTable_Find(const HashTable* table, uint32_t key) {
  HashTableNode* n = FindNode(table, key);
  return n ? HashTableNode_Value(n) : nullptr;
}

// A stored null looks the same as an absent key here; HashTable_Find tells them apart.
void* HashTable_FindValue(const HashTable* table, uint32_t key) {
  HashTableNode* n = FindNode(table, key);
  if (!n) return nullptr;
  void* value;
  std::memcpy(&value, HashTableNode_Value(n), sizeof(value));
  return value;
}

bool HashTable_RemoveKey(HashTable* table, uint32_t key) {
  if (!table->buckets || table->bucketCount == 0) return false;
  // Follows the address of the pointer leading to each node, so the head and later nodes are
  // unlinked by the same assignment.
  for (HashTableNode** link = &table->buckets[BucketOf(table, key)]; *link; link = &(*link)->next) {
    HashTableNode* n = *link;
    if (n->key != key) continue;
    *link = n->next;
    --table->entryCount;
    ReleaseNode(table, n);
    return true;
  }
  return false;
}

void HashTable_Clear(HashTable* table) {
  if (!table->buckets) return;
  for (uint32_t b = 0; b < table->bucketCount; ++b) {
    HashTableNode* n = table->buckets[b];
    table->buckets[b] = nullptr;
    while (n) {
      HashTableNode* next = n->next;
      --table->entryCount;
      ReleaseNode(table, n);
      n = next;
    }
  }
}

// bucketCount is left as it was, so code must test the bucket pointer to know whether the table is
// usable.
void HashTable_Destroy(HashTable* table) {
  HashTable_Clear(table);
  if (table->buckets) Allocator_FreeArray(table->allocator, table->buckets);
  table->buckets = nullptr;
  table->entryCount = 0;
}

bool HashTable_Reset(HashTable* table) { return ResetTo(table, 16); }

bool HashTable_ResetLarge(HashTable* table) { return ResetTo(table, 1024); }

bool HashTable_AllocBuckets(HashTable* table) {
  if (table->buckets) {
    Allocator_FreeArray(table->allocator, table->buckets);
    table->buckets = nullptr;
  }
  table->entryCount = 0;
  if (table->bucketCount == 0) return false;
  auto* heads = static_cast<HashTableNode**>(
      Allocator_AllocArray(table->allocator, sizeof(HashTableNode*), table->bucketCount));
  if (!heads) return false;
  for (uint32_t i = 0; i < table->bucketCount; ++i) heads[i] = nullptr;
  table->buckets = heads;
  return true;
}

void HashTable_ForEach(const HashTable* table, HashTableCallback callback, void* context) {
  if (!table->buckets || !callback) return;
  for (uint32_t b = 0; b < table->bucketCount; ++b) {
    // The next link is read after the callback returns, so the current node must still exist then.
    for (HashTableNode* n = table->buckets[b]; n; n = n->next) {
      callback(n->key, HashTableNode_Value(n), context);
    }
  }
}

namespace {
bool HashTableIteratorSeek(HashTableIterator* it, uint32_t from) {
  const HashTable* t = it->table;
  it->node = nullptr;
  if (!t || !t->buckets) return false;
  for (uint32_t b = from; b < t->bucketCount; ++b)
    if (t->buckets[b]) {
      it->bucket = b;
      it->node = t->buckets[b];
      return true;
    }
  it->bucket = t->bucketCount;
  return false;
}
}  // namespace

bool HashTableIterator_Begin(HashTableIterator* it, const HashTable* table) {
  it->table = table;
  it->bucket = 0;
  return HashTableIteratorSeek(it, 0);
}

// Once past the end the node is null, so further calls keep returning false.
bool HashTableIterator_Next(HashTableIterator* it) {
  if (!it->node) return false;
  if (it->node->next) {
    it->node = it->node->next;
    return true;
  }
  return HashTableIteratorSeek(it, it->bucket + 1);
}
