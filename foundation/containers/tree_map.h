// TreeMap: a height-balanced tree from a u32 key to a pointer-sized value,
// with an optional Allocator (null = the aligned heap) and an iterator whose
// 32-entry path stack lives in the caller's frame (no heap memory to walk).
// KeyAliasMap is the same tree from a u32 key to another u32 key.
//
// Usage:
//   TreeMap map;                                  // empty, balanced
//   TreeIterator it;
//   if (!TreeMap_Insert(&map, key, factory, &it)) ... // key taken or no memory
//   if (TreeMap_FindIter(&map, key, &it)) use(TreeIterator_Node(&it)->value);
//   for (TreeMap_Begin(&map, &it); !TreeIterator_AtEnd(&it); TreeIterator_Advance(&it))
//     visit(TreeIterator_Node(&it));             // ascending unsigned keys
//   TreeMap_Clear(&map);
//
// Not locked; filled on one thread, then read from any.
#pragma once
#include <cstdint>

class Allocator;

struct TreeMapNode {
  uint32_t key;
  void* value;
  TreeMapNode* left;
  TreeMapNode* right;
  int16_t balance;  // height(right) - height(left)
  uint16_t height;  // 0 for a leaf
};

struct TreeMap {
  Allocator* allocator = nullptr;  // null = aligned heap
  TreeMapNode* root = nullptr;
  uint32_t count = 0;
  uint8_t balancing = 1;           // rebalance after insertions and removals
};

struct KeyAliasMapNode {
  uint32_t key;
  uint32_t target;
  KeyAliasMapNode* left;
  KeyAliasMapNode* right;
  int16_t balance;
  uint16_t height;
};

struct KeyAliasMap {
  Allocator* allocator = nullptr;
  KeyAliasMapNode* root = nullptr;
  uint32_t count = 0;
  uint8_t balancing = 1;
};

constexpr int32_t kTreePathDepth = 32;

// Path entry states.
enum TreePathState : int32_t {
  kTreeUnvisited = 0,
  kTreeLeftUnderWay = 1,  // or: a search went left here
  kTreeCurrent = 2,
  kTreeRightUnderWay = 3, // or: a search went right here
};

template <class Node>
struct TreePathEntryOf {
  Node* node;
  int32_t state;
};

// An in-order iterator. `current` is null at the end. A tree deeper than the
// path stack cannot be walked past that depth: the iterator then ends.
template <class Map, class Node>
struct TreeIteratorOf {
  Map* map = nullptr;
  int32_t depth = 0;
  TreePathEntryOf<Node> path[kTreePathDepth];
  TreePathEntryOf<Node>* current = nullptr;
};

using TreeIterator = TreeIteratorOf<TreeMap, TreeMapNode>;
using KeyAliasIterator = TreeIteratorOf<KeyAliasMap, KeyAliasMapNode>;

inline bool TreeIterator_AtEnd(const TreeIterator* it) { return it->current == nullptr; }
inline TreeMapNode* TreeIterator_Node(const TreeIterator* it) {
  return it->current ? it->current->node : nullptr;
}

// Positions `it` at the key; false (the end iterator) when absent.
bool TreeMap_FindIter(TreeMap* map, uint32_t key, TreeIterator* it);
// The key's node or null (any depth).
TreeMapNode* TreeMap_Find(const TreeMap* map, uint32_t key);
// Adds key -> value. False, with `it` (optional) at the end, when the key is
// taken (the first value stays; the new node is released) or without memory.
bool TreeMap_Insert(TreeMap* map, uint32_t key, void* value, TreeIterator* it = nullptr);
// Removes and releases the key's node; false when absent.
bool TreeMap_Remove(TreeMap* map, uint32_t key);
// Releases every node; the map is empty and keeps its balance flag.
void TreeMap_Clear(TreeMap* map);
// Positions `it` at the smallest key (the end when empty).
void TreeMap_Begin(TreeMap* map, TreeIterator* it);
// Moves to the next key in order; false at the end.
bool TreeIterator_Advance(TreeIterator* it);

bool KeyAliasMap_FindIter(KeyAliasMap* map, uint32_t key, KeyAliasIterator* it);
// Adds key -> target; false when the key is taken or without memory.
bool KeyAliasMap_Insert(KeyAliasMap* map, uint32_t key, uint32_t target);
// The key's target, or the key itself when it has no alias.
uint32_t KeyAliasMap_Resolve(const KeyAliasMap* map, uint32_t key);
void KeyAliasMap_Clear(KeyAliasMap* map);
