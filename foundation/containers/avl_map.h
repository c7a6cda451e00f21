// AvlMap: the engine's ordered map from an unsigned 32-bit key (usually a
// NameHash or an id) to a pointer-sized value, searched by key and walked in
// key order.
//
// Walks may be re-entered by their callbacks: while a map is iterated (a full
// walk is running or a snapshot is open) insertions are refused and removals
// are queued, then applied in request order when the last walk ends. A map can
// name a next map that lookups consult when the key is not in the map itself
// (insertions and removals never touch it). Balancing can be switched off per
// map, leaving a plain binary search tree.
//
// Usage:
//   AvlMap map;                         // empty, balanced
//   AvlMap_Insert(&map, key, object);   // null when present or iterated
//   if (void** slot = AvlMap_Find(&map, key)) use(*slot);
//   AvlMap_ForEachAll(&map, [](uint32_t k, void** v, void* ctx) { ... }, ctx);
//   AvlMapSnapshot snap;
//   AvlMapSnapshot_Take(&snap, &map);
//   while (AvlMapNode* n = AvlMapSnapshot_Next(&snap)) { ... }  // may break
//   AvlMapSnapshot_Release(&snap);      // harmless after a full visit
//   AvlMap_Destroy(&map);               // values are not owned by the map
//
// Maps are not locked: one thread uses a map at a time.
#pragma once
#include <cstdint>

struct AvlMapNode {
  uint32_t key;
  void* value;  // stored as given; the map does not own what it points to
  AvlMapNode* left;
  AvlMapNode* right;
  int16_t balance;  // height(right) - height(left)
  uint16_t height;  // a leaf has height 1
};

struct AvlMap {
  AvlMapNode* root = nullptr;
  int32_t count = 0;
  uint8_t iterating = 0;        // set while AvlMap_ForEachAll runs
  uint32_t iterationCount = 0;  // open snapshots
  uint32_t* removalQueue = nullptr;
  uint32_t queueLength = 0;
  uint32_t queueCapacity = 0;
  AvlMap* next = nullptr;       // consulted by lookups only
  uint8_t balancing = 1;
};

// Callback of a walk; `value` points to the node's value slot.
using AvlMapCallback = void (*)(uint32_t key, void** value, void* context);
// Callback of AvlMap_VisitUntil: returning false stops the walk.
using AvlMapVisitor = bool (*)(uint32_t key, void** value, void* context);

// Sets up an empty map (as a default-constructed one) with the given
// balancing switch. Do not call on a map that holds nodes.
void AvlMap_Init(AvlMap* map, bool balancing);

// True while a full walk runs or a snapshot is open.
inline bool AvlMap_IsIterated(const AvlMap* map) {
  return map->iterating != 0 || map->iterationCount != 0;
}

// Searches the map, then its next map and so on along the chain. Returns the
// value slot or null.
void** AvlMap_Find(const AvlMap* map, uint32_t key);
// Adds a node. Null (map unchanged) while iterated, when the key is present
// (the first value stays) or when allocation fails.
void** AvlMap_Insert(AvlMap* map, uint32_t key, void* value);
// While iterated: queues the key and returns true. Else removes and frees the
// node; false when the key is absent from this map.
bool AvlMap_Remove(AvlMap* map, uint32_t key);

// Post-order walk of a subtree (left, right, node). Does not mark the map as
// iterated: callbacks that may remove entries belong in AvlMap_ForEachAll.
void AvlMap_ForEach(AvlMap* map, AvlMapNode* subtree, AvlMapCallback callback,
                    void* context = nullptr);
// Post-order walk of the whole tree (the root last) with the map marked as
// iterated; applies queued removals afterwards unless a snapshot is open.
void AvlMap_ForEachAll(AvlMap* map, AvlMapCallback callback, void* context = nullptr);
// Post-order walk that stops as soon as the visitor returns false. Returns
// false when stopped, true when every node was visited.
bool AvlMap_VisitUntil(AvlMap* map, AvlMapNode* subtree, AvlMapVisitor visitor,
                       void* context = nullptr);
// Removes each queued key in queue order (absent keys skipped) and frees the
// queue.
void AvlMap_FlushRemovals(AvlMap* map);
// Frees every node and the removal queue; the map is left empty.
void AvlMap_Destroy(AvlMap* map);

// A walk in key order over an array of node pointers taken up front, so the
// callbacks may remove entries (queued until the last snapshot is released).
struct AvlMapSnapshot {
  AvlMap* map = nullptr;
  AvlMapNode** nodes = nullptr;
  uint32_t capacity = 0;  // valid entries
  uint32_t index = 0;     // next entry to visit
  uint8_t taken = 0;      // true while it holds the map's iteration count
  uint32_t allocated = 0; // room in `nodes`
};

// Takes a snapshot of the whole map. An empty map gives an empty snapshot
// that is not taken.
void AvlMapSnapshot_Take(AvlMapSnapshot* snapshot, AvlMap* map);
// Next node in key order, or null at the end, where the snapshot is released.
AvlMapNode* AvlMapSnapshot_Next(AvlMapSnapshot* snapshot);
// Appends the nodes of a subtree in key order, never more than the room.
void AvlMapSnapshot_Collect(AvlMapSnapshot* snapshot, AvlMapNode* node);
// When taken: frees the array, drops the map's iteration count and applies
// queued removals when no walk remains. Safe to call more than once.
void AvlMapSnapshot_Release(AvlMapSnapshot* snapshot);

// Internal steps, exposed for the record map and for tests.
// Links `node` under `*link`; returns the node now holding the key (the
// existing one when the key was present, else `node`).
AvlMapNode* AvlMap_InsertNode(AvlMap* map, AvlMapNode** link, AvlMapNode* node);
// mode 0: by key; -1: leftmost node of the subtree; +1: rightmost. Returns the
// unlinked node with its child links cleared, or null.
AvlMapNode* AvlMap_RemoveNode(AvlMap* map, AvlMapNode** link, uint32_t key, int mode);
void AvlMap_Rebalance(AvlMapNode** link);
void AvlMap_UpdateHeight(AvlMapNode* node);
void AvlMap_FreeNodes(AvlMap* map, AvlMapNode* subtree);
