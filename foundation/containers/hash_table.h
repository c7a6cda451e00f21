// HashTable: a chained map from a u32 key to a value embedded in each node,
// with an optional Allocator (null = the aligned heap). Plain tables hold an
// 8-byte value; a table may instead embed a larger value (an Array, a String,
// a whole record) of a size fixed when it is set up, with a release function
// for the storage that value owns. The bucket count is fixed until the table
// is reset; the table never rehashes.
//
// Usage:
//   HashTable t;
//   HashTable_Init(&t, 256);                  // 8-byte values
//   if (HashTable_Insert(&t, key, obj) == t.bucketCount) ... // present or no memory
//   Obj* o = (Obj*)HashTable_FindValue(&t, key);
//   HashTable_RemoveKey(&t, key);
//   HashTable_Destroy(&t);
//
//   // A table of embedded records:
//   HashTable_Init(&t, 64, nullptr, sizeof(Record), [](void* v) { ((Record*)v)->~Record(); });
//   void* slot = nullptr;
//   if (HashTable_InsertSlot(&t, key, &slot) != t.bucketCount) new (slot) Record(...);
#pragma once
#include <cstdint>

class Allocator;

struct HashTableNode {
  HashTableNode* next;
  uint32_t key;
  // The value follows at HashTableNode_Value (8-byte aligned).
};

using HashTableReleaseFn = void (*)(void* value);

struct HashTable {
  Allocator* allocator = nullptr;   // null = aligned heap
  HashTableNode** buckets = nullptr;
  uint32_t bucketCount = 0;         // a power of two
  uint32_t requestedSize = 0;
  int32_t entryCount = 0;
  uint32_t valueSize = 8;           // bytes embedded in each node
  HashTableReleaseFn releaseValue = nullptr;  // frees what a value owns
};

inline void* HashTableNode_Value(HashTableNode* node) {
  return reinterpret_cast<char*>(node) + 16;
}

// Sets up an empty table with `buckets` heads (rounded up to a power of two)
// and allocates them. False when the bucket array cannot be allocated.
bool HashTable_Init(HashTable* table, uint32_t buckets, Allocator* allocator = nullptr,
                    uint32_t valueSize = 8, HashTableReleaseFn releaseValue = nullptr);
// Inserts key -> value (the first 8 bytes of the value; the rest zeroed).
// Returns the bucket index, or the bucket count on failure: no bucket array,
// the key is present (its value stays), or no node could be allocated.
uint32_t HashTable_Insert(HashTable* table, uint32_t key, const void* value);
// Same, handing back the new node's zeroed value storage for the caller to
// fill.
uint32_t HashTable_InsertSlot(HashTable* table, uint32_t key, void** slot);
// The key's value storage, or null.
void* HashTable_Find(const HashTable* table, uint32_t key);
// The key's 8-byte value, or null when absent.
void* HashTable_FindValue(const HashTable* table, uint32_t key);
// Unlinks the key's node, releases its value's storage and frees the node.
// False when absent.
bool HashTable_RemoveKey(HashTable* table, uint32_t key);
// Releases every node (value storage first); the buckets stay, empty.
void HashTable_Clear(HashTable* table);
// Clear, then release the bucket array: buckets null, entry count 0.
void HashTable_Destroy(HashTable* table);
// Destroy, then 16 empty buckets.
bool HashTable_Reset(HashTable* table);
// Destroy, then 1024 empty buckets.
bool HashTable_ResetLarge(HashTable* table);
// Releases an existing bucket array and allocates bucketCount empty heads.
// The nodes of a released array must have been freed already.
bool HashTable_AllocBuckets(HashTable* table);

// Walks every entry in bucket order. The callback must not change the table.
using HashTableCallback = void (*)(uint32_t key, void* value, void* context);
void HashTable_ForEach(const HashTable* table, HashTableCallback callback, void* context);

// A position in a table: the current bucket and node (null past the end).
//   HashTableIterator it;
//   for (HashTableIterator_Begin(&it, &t); it.node; HashTableIterator_Next(&it)) use(it.node->key);
struct HashTableIterator {
  const HashTable* table = nullptr;
  uint32_t bucket = 0;
  HashTableNode* node = nullptr;
};
// Positions on the first node of the first non-empty bucket; false (node
// null) for an empty table.
bool HashTableIterator_Begin(HashTableIterator* it, const HashTable* table);
// The next node in bucket order; false past the last.
bool HashTableIterator_Next(HashTableIterator* it);
