/*
 * Implements a map whose nodes own their records: inserting clones the variant and copies the
 * name, and removing or destroying frees both. The tree work is delegated to avl_impl, with this
 * code supplying how a node is built and freed. Walks and snapshots mark the map as iterated,
 * which blocks inserts and queues removals until the last of them ends. Assign builds a deep copy
 * by walking one map and inserting into another.
 */
#include "foundation/containers/avl_record_map.h"

#include <new>

#include "foundation/containers/avl_tree_impl.h"
#include "foundation/memory/heap.h"

namespace {

void AvlRecordMap_FreeOneNode(AvlRecordMapNode* n) {
  Variant_Delete(n->record.value.value);
  // Cleared so that the destructor on the next line cannot meet a pointer to the deleted variant.
  n->record.value.value = nullptr;
  // The record was built by placement new in raw heap memory, so its destructor has to be called
  // by hand before the block is freed.
  n->record.~NamedValue();
  Heap_Free(n);
}

// A node holding a copy of `record`, or null when memory or the clone fails.
AvlRecordMapNode* AvlRecordMap_NewNode(uint32_t key, const NamedValue* record) {
  Variant* value = nullptr;
  if (record && record->value.value) {
    // Cloning comes first, so a failure here has nothing to undo. A null record, or one without a
    // variant, skips this and gives a node whose value is null.
    value = record->value.value->Clone();
    if (!value) return nullptr;
  }
  void* raw = Heap_Alloc(sizeof(AvlRecordMapNode));
  if (!raw) {
    Variant_Delete(value);
    return nullptr;
  }
  auto* n = static_cast<AvlRecordMapNode*>(raw);
  n->key = key;
  new (&n->record) NamedValue();
  n->record.value.value = value;
  // By now the record is constructed and owns the clone, so the ordinary node release can undo
  // everything. The child links are still unset, but that release does not read them.
  if (record && record->name.data && !String_Assign(&n->record.name, record->name.data)) {
    AvlRecordMap_FreeOneNode(n);
    return nullptr;
  }
  n->left = n->right = nullptr;
  n->balance = 0;
  n->height = 1;
  return n;
}

}  // namespace

NamedValue* AvlRecordMap_Find(const AvlRecordMap* map, uint32_t key) {
  int links = 0;
  // Follows the next links through at most 1024 maps, so a chain that loops back on itself still
  // ends. The first map holding the key wins.
  for (const AvlRecordMap* m = map; m && links < 1024; m = m->next, ++links) {
    if (AvlRecordMapNode* n = avl_impl::FindNode(m->root, key)) return &n->record;
  }
  return nullptr;
}

NamedValue* AvlRecordMap_Insert(AvlRecordMap* map, uint32_t key, const NamedValue* record) {
  if (AvlRecordMap_IsIterated(map)) return nullptr;
  // Building a node means a clone and a name copy, so duplicates are ruled out first. Only this
  // map is searched: a key present in a next map can still be added here.
  if (avl_impl::FindNode(map->root, key)) return nullptr;
  AvlRecordMapNode* node = AvlRecordMap_NewNode(key, record);
  if (!node) return nullptr;
  AvlRecordMap_InsertNode(map, &map->root, node);
  ++map->count;
  return &node->record;
}

bool AvlRecordMap_Remove(AvlRecordMap* map, uint32_t key) {
  if (AvlRecordMap_IsIterated(map)) return avl_impl::QueueRemoval(map, key);
  AvlRecordMapNode* removed = AvlRecordMap_RemoveNode(map, &map->root, key, 0);
  if (!removed) return false;
  AvlRecordMap_FreeOneNode(removed);
  --map->count;
  return true;
}

void AvlRecordMap_ForEachAll(AvlRecordMap* map, AvlRecordMapCallback callback, void* context) {
  uint8_t outer = map->iterating;
  map->iterating = 1;
  if (callback) {
    avl_impl::PostOrder(map, map->root, [&](AvlRecordMapNode* n) {
      callback(n->key, &n->record, context);
      return true;
    });
  }
  // Restoring the saved flag instead of clearing it keeps an enclosing walk protected; only the
  // outermost one can reach the flush.
  map->iterating = outer;
  if (!AvlRecordMap_IsIterated(map)) AvlRecordMap_FlushRemovals(map);
}

bool AvlRecordMap_Assign(AvlRecordMap* map, const AvlRecordMap* source) {
  // Assigning a map onto itself would free the records it is about to copy.
  if (map == source) return true;
  if (AvlRecordMap_IsIterated(map)) return false;
  // The old contents go before copying starts, so a failed copy returns false with the map holding
  // just the records copied up to then, not its former ones.
  AvlRecordMap_Destroy(map);
  auto* src = const_cast<AvlRecordMap*>(source);
  uint8_t outer = src->iterating;
  src->iterating = 1;  // callbacks reached from Clone cannot change the source
  bool ok = avl_impl::PostOrder(src, src->root, [&](AvlRecordMapNode* n) {
    AvlRecordMapNode* copy = AvlRecordMap_NewNode(n->key, &n->record);
    if (!copy) return false;
    if (AvlRecordMap_InsertNode(map, &map->root, copy) != copy) {
      AvlRecordMap_FreeOneNode(copy);  // cannot happen for a well-formed source
      return true;
    }
    ++map->count;
    return true;
  });
  src->iterating = outer;
  return ok;
}

void AvlRecordMap_FlushRemovals(AvlRecordMap* map) { avl_impl::FlushRemovals(map, AvlRecordMap_FreeOneNode); }

void AvlRecordMap_Destroy(AvlRecordMap* map) {
  avl_impl::FreeAll(map->root, AvlRecordMap_FreeOneNode);
  map->root = nullptr;
  map->count = 0;
  avl_impl::FreeQueue(map);
}

void AvlRecordMapSnapshot_Take(AvlRecordMapSnapshot* snapshot, AvlRecordMap* map) {
  *snapshot = AvlRecordMapSnapshot{};
  snapshot->map = map;
  // An empty map returns before the iteration count is raised, so there is nothing to release and
  // inserts stay allowed.
  if (!map || map->count <= 0 || !map->root) return;
  uint32_t count = static_cast<uint32_t>(map->count);
  auto* nodes = static_cast<AvlRecordMapNode**>(Heap_AllocArray(sizeof(AvlRecordMapNode*), count));
  if (!nodes) return;
  ++map->iterationCount;
  snapshot->nodes = nodes;
  snapshot->allocated = count;
  // Collecting in key order lets Next simply step through the array. The room check stops the walk
  // before it could write past the allocated entries.
  avl_impl::InOrder(map, map->root, [&](AvlRecordMapNode* n) {
    if (snapshot->capacity >= snapshot->allocated) return false;
    snapshot->nodes[snapshot->capacity++] = n;
    return true;
  });
  snapshot->taken = 1;
}

AvlRecordMapNode* AvlRecordMapSnapshot_Next(AvlRecordMapSnapshot* snapshot) {
  if (snapshot->index < snapshot->capacity) return snapshot->nodes[snapshot->index++];
  AvlRecordMapSnapshot_Release(snapshot);
  return nullptr;
}

void AvlRecordMapSnapshot_Release(AvlRecordMapSnapshot* snapshot) {
  if (!snapshot->taken) return;
  Heap_Free(snapshot->nodes);
  snapshot->nodes = nullptr;
  snapshot->capacity = snapshot->allocated = snapshot->index = 0;
  snapshot->taken = 0;
  AvlRecordMap* map = snapshot->map;
  if (map && map->iterationCount > 0) {
    --map->iterationCount;
    // With two snapshots open, the first release lowers the count from 2 to 1 and leaves the
    // queue; the second reaches 0 and applies it, unless a full walk is still running.
    if (!AvlRecordMap_IsIterated(map)) AvlRecordMap_FlushRemovals(map);
  }
}

AvlRecordMapNode* AvlRecordMap_InsertNode(AvlRecordMap* map, AvlRecordMapNode** link,
                                          AvlRecordMapNode* node) {
  return avl_impl::Insert(map, link, node);
}

AvlRecordMapNode* AvlRecordMap_RemoveNode(AvlRecordMap* map, AvlRecordMapNode** link, uint32_t key,
                                          int mode) {
  return avl_impl::Remove(map, link, key, mode);
}
