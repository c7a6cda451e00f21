#include "foundation/containers/avl_wide_map.h"

#include <cstring>

#include "foundation/containers/avl_tree_impl.h"
#include "foundation/memory/heap.h"

static_assert(sizeof(AvlWideMapNode) <= 32, "the value record starts at byte 32");

namespace {

void AvlWideMap_FreeOneNode(AvlWideMapNode* n) { Heap_Free(n); }

bool AvlWideMap_WalkActive(const AvlWideMap* map) { return map->iterating != 0 || map->iterationCount != 0; }

}  // namespace

void AvlWideMap_Init(AvlWideMap* map, uint32_t valueSize, bool balancing) {
  *map = AvlWideMap{};
  map->valueSize = valueSize;
  map->balancing = balancing ? 1 : 0;
}

void* AvlWideMap_Insert(AvlWideMap* map, uint32_t key, const void* value) {
  if (AvlWideMap_WalkActive(map)) return nullptr;
  if (avl_impl::FindNode(map->root, key)) return nullptr;
  auto* n = static_cast<AvlWideMapNode*>(Heap_Alloc(32 + uint64_t(map->valueSize)));
  if (!n) return nullptr;
  n->key = key;
  n->left = n->right = nullptr;
  n->balance = 0;
  n->height = 1;
  void* slot = AvlWideMapNode_Value(n);
  if (value) {
    std::memcpy(slot, value, map->valueSize);
  } else {
    std::memset(slot, 0, map->valueSize);
  }
  avl_impl::Insert(map, &map->root, n);
  ++map->count;
  return slot;
}

bool AvlWideMap_Remove(AvlWideMap* map, uint32_t key) {
  if (AvlWideMap_WalkActive(map)) return avl_impl::QueueRemoval(map, key);
  AvlWideMapNode* removed = avl_impl::Remove(map, &map->root, key, 0);
  if (!removed) return false;
  AvlWideMap_FreeOneNode(removed);
  --map->count;
  return true;
}

void AvlWideMap_ForEachAll(AvlWideMap* map, AvlWideMapCallback callback, void* context) {
  uint8_t outer = map->iterating;
  map->iterating = 1;
  if (callback) {
    avl_impl::PostOrder(map, map->root, [&](AvlWideMapNode* n) {
      callback(n->key, AvlWideMapNode_Value(n), context);
      return true;
    });
  }
  map->iterating = outer;
  if (!AvlWideMap_WalkActive(map)) avl_impl::FlushRemovals(map, AvlWideMap_FreeOneNode);
}

void* Tree_FindU32Wide(const AvlWideMap* map, uint32_t key) {
  int links = 0;
  for (const AvlWideMap* m = map; m && links < 1024; m = m->next, ++links) {
    if (AvlWideMapNode* n = avl_impl::FindNode(m->root, key)) return AvlWideMapNode_Value(n);
  }
  return nullptr;
}

void AvlTree32_Clear(AvlWideMap* map) {
  avl_impl::FreeAll(map->root, AvlWideMap_FreeOneNode);
  map->root = nullptr;
  map->count = 0;
  avl_impl::FreeQueue(map);
}
