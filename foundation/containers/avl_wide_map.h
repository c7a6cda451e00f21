// AvlWideMap: the AVL map of avl_map.h whose nodes embed a value record of a
// fixed size chosen per map (32 bytes for the effect chains) instead of a
// pointer-sized value. Same rules: lookups follow the next-map chain, and
// while a map is walked insertions are refused and removals queued.
//
// Usage:
//   AvlWideMap chains;
//   AvlWideMap_Init(&chains, 32, true);
//   if (void* slot = AvlWideMap_Insert(&chains, key, &record)) ...   // copies 32 bytes
//   EffectChain* c = (EffectChain*)Tree_FindU32Wide(&chains, key);
//   AvlTree32_Clear(&chains);
#pragma once
#include <cstdint>

struct AvlWideMapNode {
  uint32_t key;
  AvlWideMapNode* left;
  AvlWideMapNode* right;
  int16_t balance;
  uint16_t height;  // a leaf has height 1
  // valueSize bytes follow at AvlWideMapNode_Value (16-byte aligned).
};

inline void* AvlWideMapNode_Value(AvlWideMapNode* node) {
  return reinterpret_cast<char*>(node) + 32;
}

struct AvlWideMap {
  AvlWideMapNode* root = nullptr;
  int32_t count = 0;
  uint8_t iterating = 0;
  uint32_t iterationCount = 0;
  uint32_t* removalQueue = nullptr;
  uint32_t queueLength = 0;
  uint32_t queueCapacity = 0;
  AvlWideMap* next = nullptr;
  uint8_t balancing = 1;
  uint32_t valueSize = 32;  // bytes of each value record
};

// An empty map whose records are valueSize bytes (do not call on a map that
// holds nodes).
void AvlWideMap_Init(AvlWideMap* map, uint32_t valueSize, bool balancing);
// Copies valueSize bytes of `value` (zeroes when null) into a new node; its
// slot, or null while iterated, when the key is present or without memory.
void* AvlWideMap_Insert(AvlWideMap* map, uint32_t key, const void* value);
// As AvlMap_Remove.
bool AvlWideMap_Remove(AvlWideMap* map, uint32_t key);
// Post-order walk with the map marked as iterated; queued removals after.
using AvlWideMapCallback = void (*)(uint32_t key, void* value, void* context);
void AvlWideMap_ForEachAll(AvlWideMap* map, AvlWideMapCallback callback, void* context);
// The record stored under the key in the first map of the chain that holds
// it, or null.
void* Tree_FindU32Wide(const AvlWideMap* map, uint32_t key);
// Frees every node and the removal queue; count 0.
void AvlTree32_Clear(AvlWideMap* map);
