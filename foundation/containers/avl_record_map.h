// AvlRecordMap: the AVL map of avl_map.h whose nodes own a NamedValue record
// (a typed value and its name) instead of a pointer-sized value. It follows
// the same rules: lookups follow the next-map chain; while the map is
// iterated insertions are refused and removals queued until the last walk
// ends. Removing or freeing a node frees its name and deletes its value.
//
// Usage:
//   AvlRecordMap entries;
//   NamedValue rec;  VariantPtr_SetInt(&rec.value, 5);  String_Assign(&rec.name, "health");
//   AvlRecordMap_Insert(&entries, NameHash_Compute("health"), &rec);  // stores a copy
//   VariantPtr_Release(&rec.value);
//   if (NamedValue* v = AvlRecordMap_Find(&entries, key)) ...
//   AvlRecordMap_Assign(&copy, &entries);
//   AvlRecordMap_Destroy(&entries);
#pragma once
#include <cstdint>

#include "foundation/containers/string.h"
#include "foundation/streams/variant.h"

struct NamedValue {
  VariantPtr value{};  // owned by the node that holds the record
  String name;
};

struct AvlRecordMapNode {
  uint32_t key;
  NamedValue record;
  AvlRecordMapNode* left;
  AvlRecordMapNode* right;
  int16_t balance;
  uint16_t height;  // a leaf has height 1
};

struct AvlRecordMap {
  AvlRecordMapNode* root = nullptr;
  int32_t count = 0;
  uint8_t iterating = 0;
  uint32_t iterationCount = 0;
  uint32_t* removalQueue = nullptr;
  uint32_t queueLength = 0;
  uint32_t queueCapacity = 0;
  AvlRecordMap* next = nullptr;
  uint8_t balancing = 1;

  AvlRecordMap() = default;
  AvlRecordMap(const AvlRecordMap&) = delete;
  AvlRecordMap& operator=(const AvlRecordMap&) = delete;
};

inline bool AvlRecordMap_IsIterated(const AvlRecordMap* map) {
  return map->iterating != 0 || map->iterationCount != 0;
}

// The key's record in the map or along its chain, or null.
NamedValue* AvlRecordMap_Find(const AvlRecordMap* map, uint32_t key);
// Stores a copy of `record` (value cloned, name copied). Null, map unchanged,
// while iterated, when the key is present, or when memory or the clone fails.
NamedValue* AvlRecordMap_Insert(AvlRecordMap* map, uint32_t key, const NamedValue* record);
// As AvlMap_Remove, freeing the record with its node.
bool AvlRecordMap_Remove(AvlRecordMap* map, uint32_t key);
// Post-order walk of the whole map with the map marked as iterated.
using AvlRecordMapCallback = void (*)(uint32_t key, NamedValue* record, void* context);
void AvlRecordMap_ForEachAll(AvlRecordMap* map, AvlRecordMapCallback callback, void* context);
// Replaces the map's records by copies of the source's. Nothing happens when
// both are the same map; false (map unchanged) while the map is iterated.
// On a failed copy the map holds the records copied so far and false comes
// back.
bool AvlRecordMap_Assign(AvlRecordMap* map, const AvlRecordMap* source);
void AvlRecordMap_FlushRemovals(AvlRecordMap* map);
// Frees every node with its record, and the queue; the map is left empty.
void AvlRecordMap_Destroy(AvlRecordMap* map);

struct AvlRecordMapSnapshot {
  AvlRecordMap* map = nullptr;
  AvlRecordMapNode** nodes = nullptr;
  uint32_t capacity = 0;
  uint32_t index = 0;
  uint8_t taken = 0;
  uint32_t allocated = 0;
};

void AvlRecordMapSnapshot_Take(AvlRecordMapSnapshot* snapshot, AvlRecordMap* map);
AvlRecordMapNode* AvlRecordMapSnapshot_Next(AvlRecordMapSnapshot* snapshot);
void AvlRecordMapSnapshot_Release(AvlRecordMapSnapshot* snapshot);

// Internal steps (see AvlMap_InsertNode / AvlMap_RemoveNode).
AvlRecordMapNode* AvlRecordMap_InsertNode(AvlRecordMap* map, AvlRecordMapNode** link,
                                          AvlRecordMapNode* node);
AvlRecordMapNode* AvlRecordMap_RemoveNode(AvlRecordMap* map, AvlRecordMapNode** link, uint32_t key,
                                          int mode);
