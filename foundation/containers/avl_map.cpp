/*
 * Implements the pointer-valued map on top of the shared tree algorithms in avl_impl, adding node
 * allocation, the entry count and the rules for changes during a walk. Full walks set a flag and
 * snapshots raise a counter; while either is set, inserts are refused and removals go to a queue.
 * Whichever walk or snapshot ends last applies that queue, so node pointers stay valid until then.
 */
#include "foundation/containers/avl_map.h"

#include "foundation/containers/avl_tree_impl.h"
#include "foundation/memory/heap.h"

namespace {

AvlMapNode* AvlMap_NewNode(uint32_t key, void* value) {
  auto* n = static_cast<AvlMapNode*>(Heap_Alloc(sizeof(AvlMapNode)));
  if (!n) return nullptr;
  n->key = key;
  n->value = value;
  // No children, balance 0 and height 1 describe a leaf, the state a node must be in before it is
  // linked.
  n->left = n->right = nullptr;
  n->balance = 0;
  n->height = 1;
  return n;
}

void AvlMap_FreeOneNode(AvlMapNode* n) { Heap_Free(n); }

}  // namespace

void AvlMap_Init(AvlMap* map, bool balancing) {
  *map = AvlMap{};
  map->balancing = balancing ? 1 : 0;
}

void** AvlMap_Find(const AvlMap* map, uint32_t key) {
  // The chain is followed at most a bounded number of links so that a map
  // accidentally chained to itself cannot hang a lookup.
  int links = 0;
  for (const AvlMap* m = map; m && links < 1024; m = m->next, ++links) {
    if (AvlMapNode* n = avl_impl::FindNode(m->root, key)) return &n->value;
  }
  return nullptr;
}

void** AvlMap_Insert(AvlMap* map, uint32_t key, void* value) {
  if (AvlMap_IsIterated(map)) return nullptr;
  // One descent: the node is made first and given back when the key is
  // present (the tree is left untouched then).
  AvlMapNode* node = AvlMap_NewNode(key, value);
  if (!node) return nullptr;
  // InsertNode hands back the node that now holds the key, so any other pointer than ours means a
  // duplicate.
  if (AvlMap_InsertNode(map, &map->root, node) != node) {
    AvlMap_FreeOneNode(node);
    return nullptr;
  }
  ++map->count;
  return &node->value;
}

bool AvlMap_Remove(AvlMap* map, uint32_t key) {
  // A queued removal leaves the node and the count alone for now, so lookups still find the key,
  // and true does not prove that the key was present.
  if (AvlMap_IsIterated(map)) return avl_impl::QueueRemoval(map, key);
  AvlMapNode* removed = AvlMap_RemoveNode(map, &map->root, key, 0);
  if (!removed) return false;
  AvlMap_FreeOneNode(removed);
  --map->count;
  return true;
}

void AvlMap_ForEach(AvlMap* map, AvlMapNode* subtree, AvlMapCallback callback, void* context) {
  if (!callback) return;
  avl_impl::PostOrder(map, subtree, [&](AvlMapNode* n) {
    callback(n->key, &n->value, context);
    return true;
  });
}

void AvlMap_ForEachAll(AvlMap* map, AvlMapCallback callback, void* context) {
  // A walk started from inside another walk's callback must not end the
  // outer one's protection: the flag is restored, not cleared.
  uint8_t outer = map->iterating;
  map->iterating = 1;
  AvlMap_ForEach(map, map->root, callback, context);
  map->iterating = outer;
  // In a nested walk outer is 1, so the map still counts as iterated and the queue waits; the
  // outermost walk restores 0 and applies it unless a snapshot is open.
  if (!AvlMap_IsIterated(map)) AvlMap_FlushRemovals(map);
}

bool AvlMap_VisitUntil(AvlMap* map, AvlMapNode* subtree, AvlMapVisitor visitor, void* context) {
  if (!visitor) return true;
  return avl_impl::PostOrder(map, subtree,
                             [&](AvlMapNode* n) { return visitor(n->key, &n->value, context); });
}

void AvlMap_FlushRemovals(AvlMap* map) { avl_impl::FlushRemovals(map, AvlMap_FreeOneNode); }

void AvlMap_Destroy(AvlMap* map) {
  // Only the nodes are freed here, so the root and count must be reset next. The next link and
  // balancing switch are not reset here.
  AvlMap_FreeNodes(map, map->root);
  map->root = nullptr;
  map->count = 0;
  avl_impl::FreeQueue(map);
}

void AvlMapSnapshot_Take(AvlMapSnapshot* snapshot, AvlMap* map) {
  *snapshot = AvlMapSnapshot{};
  snapshot->map = map;
  if (!map || map->count <= 0 || !map->root) return;
  uint32_t count = static_cast<uint32_t>(map->count);
  auto* nodes = static_cast<AvlMapNode**>(Heap_AllocArray(sizeof(AvlMapNode*), count));
  // Running out of memory leaves the snapshot untaken, just as for an empty map: Next returns null
  // at once and the map is not held.
  if (!nodes) return;
  ++map->iterationCount;
  snapshot->nodes = nodes;
  snapshot->allocated = count;
  AvlMapSnapshot_Collect(snapshot, map->root);
  snapshot->index = 0;
  snapshot->taken = 1;
}

AvlMapNode* AvlMapSnapshot_Next(AvlMapSnapshot* snapshot) {
  if (snapshot->index < snapshot->capacity) return snapshot->nodes[snapshot->index++];
  // Releasing at the end may apply queued removals, so nodes returned earlier may be gone once
  // null comes back.
  AvlMapSnapshot_Release(snapshot);
  return nullptr;
}

void AvlMapSnapshot_Collect(AvlMapSnapshot* snapshot, AvlMapNode* node) {
  if (!snapshot->map) return;
  avl_impl::InOrder(snapshot->map, node, [&](AvlMapNode* n) {
    if (snapshot->capacity >= snapshot->allocated) return false;
    snapshot->nodes[snapshot->capacity++] = n;
    return true;
  });
}

void AvlMapSnapshot_Release(AvlMapSnapshot* snapshot) {
  // Clearing taken below makes a second release return here, so the map's counter drops once per
  // snapshot.
  if (!snapshot->taken) return;
  Heap_Free(snapshot->nodes);
  snapshot->nodes = nullptr;
  snapshot->capacity = 0;
  snapshot->allocated = 0;
  snapshot->index = 0;
  snapshot->taken = 0;
  AvlMap* map = snapshot->map;
  if (map && map->iterationCount > 0) {
    --map->iterationCount;
    if (!AvlMap_IsIterated(map)) AvlMap_FlushRemovals(map);
  }
}

AvlMapNode* AvlMap_InsertNode(AvlMap* map, AvlMapNode** link, AvlMapNode* node) {
  return avl_impl::Insert(map, link, node);
}

AvlMapNode* AvlMap_RemoveNode(AvlMap* map, AvlMapNode** link, uint32_t key, int mode) {
  return avl_impl::Remove(map, link, key, mode);
}

void AvlMap_Rebalance(AvlMapNode** link) { avl_impl::Rebalance(link); }

void AvlMap_UpdateHeight(AvlMapNode* node) { avl_impl::UpdateHeight(node); }

void AvlMap_FreeNodes(AvlMap*, AvlMapNode* subtree) { avl_impl::FreeAll(subtree, AvlMap_FreeOneNode); }
