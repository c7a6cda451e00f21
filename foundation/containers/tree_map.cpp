/*
 * Provides two ordered maps over one set of templates, leaving linking and unlinking of nodes to
 * avl_impl and adding node allocation, counts and iteration. An iterator holds the path from the
 * root as a stack of nodes with states, which FindIter and Begin fill and Advance continues from.
 * Since it stores node pointers and has no link back from the map, an insertion or removal can
 * make its path stale.
 */
#include "foundation/containers/tree_map.h"

#include "foundation/memory/allocator.h"
#include "foundation/containers/avl_tree_impl.h"

namespace avl_impl {
template <>
struct NodeTraits<TreeMapNode> {
  static constexpr int kLeafHeight = 0;
};
template <>
struct NodeTraits<KeyAliasMapNode> {
  static constexpr int kLeafHeight = 0;
};
}  // namespace avl_impl

// With 8-byte pointers this is 4 bytes of key, 4 of padding, 24 of pointers, 4 for balance and
// height, and 4 of tail padding.
static_assert(sizeof(TreeMapNode) == 40, "tree map nodes are 40 bytes");

namespace {

template <class Map, class Node>
void EndIter(TreeIteratorOf<Map, Node>* it, Map* map) {
  it->map = map;
  it->depth = 0;
  it->current = nullptr;
}

// Returns false and changes nothing when the path is full. In a height-balanced tree a path of 33
// nodes takes more than nine million nodes.
template <class Map, class Node>
bool Push(TreeIteratorOf<Map, Node>* it, Node* node, int32_t state) {
  if (it->depth >= kTreePathDepth) return false;
  it->path[it->depth].node = node;
  it->path[it->depth].state = state;
  ++it->depth;
  return true;
}

// Records at each ancestor which way the search went, so Advance can go on from the found key:
// ancestors left to the left are still to be visited, those left to the right are done.
template <class Map, class Node>
bool FindIter(Map* map, uint32_t key, TreeIteratorOf<Map, Node>* it) {
  EndIter(it, map);
  for (Node* n = map->root; n;) {
    if (key == n->key) {
      if (!Push(it, n, kTreeCurrent)) break;
      it->current = &it->path[it->depth - 1];
      return true;
    }
    bool left = key < n->key;
    if (!Push(it, n, left ? kTreeLeftUnderWay : kTreeRightUnderWay)) break;
    n = left ? n->left : n->right;
  }
  EndIter(it, map);
  return false;
}

// Moves the top entry through its states until a node becomes current, popping it once its right
// side is done. For root 5 with children 3 and 8, starting at 3: 3 has no right child and is
// popped, 5 becomes current; the next call pushes 8 and yields it; the one after pops both and
// ends.
template <class Map, class Node>
bool Advance(TreeIteratorOf<Map, Node>* it) {
  it->current = nullptr;
  while (it->depth > 0) {
    TreePathEntryOf<Node>* top = &it->path[it->depth - 1];
    switch (top->state) {
      case kTreeUnvisited:
        top->state = kTreeLeftUnderWay;
        if (top->node->left && !Push(it, top->node->left, kTreeUnvisited)) {
          it->depth = 0;  // deeper than the path stack: end the walk
          return false;
        }
        break;
      case kTreeLeftUnderWay:
        top->state = kTreeCurrent;
        it->current = top;
        return true;
      case kTreeCurrent:
        top->state = kTreeRightUnderWay;
        if (top->node->right && !Push(it, top->node->right, kTreeUnvisited)) {
          it->depth = 0;
          return false;
        }
        break;
      default:
        --it->depth;
        break;
    }
  }
  return false;
}

template <class Map, class Node>
void Begin(Map* map, TreeIteratorOf<Map, Node>* it) {
  EndIter(it, map);
  // Ancestors are stacked as if their left side were under way, so the last node pushed is the
  // smallest key and becomes current.
  for (Node* n = map->root; n; n = n->left) {
    if (!Push(it, n, kTreeLeftUnderWay)) {
      EndIter(it, map);
      return;
    }
  }
  if (it->depth > 0) {
    it->path[it->depth - 1].state = kTreeCurrent;
    it->current = &it->path[it->depth - 1];
  }
}

template <class Map, class Node>
Node* InsertNode(Map* map, Node* node) {
  Node* holder = avl_impl::Insert(map, &map->root, node);
  // Getting back a node other than the new one means the key is taken. The new node was not
  // linked, so it is released here and the count stays as it was.
  if (holder != node) {
    Allocator_FreeNode(map->allocator, node);
    return nullptr;
  }
  ++map->count;
  return node;
}

template <class Map, class Node>
void Clear(Map* map) {
  avl_impl::FreeAll(map->root, [map](Node* n) { Allocator_FreeNode(map->allocator, n); });
  map->root = nullptr;
  map->count = 0;
}

}  // namespace

bool TreeMap_FindIter(TreeMap* map, uint32_t key, TreeIterator* it) { return FindIter(map, key, it); }

TreeMapNode* TreeMap_Find(const TreeMap* map, uint32_t key) { return avl_impl::FindNode(map->root, key); }

bool TreeMap_Insert(TreeMap* map, uint32_t key, void* value, TreeIterator* it) {
  if (it) EndIter(it, map);
  auto* node = static_cast<TreeMapNode*>(Allocator_AllocNode(map->allocator, sizeof(TreeMapNode)));
  if (!node) return false;
  node->key = key;
  node->value = value;
  node->left = node->right = nullptr;
  node->balance = 0;
  node->height = 0;
  if (!InsertNode(map, node)) return false;
  // The path is searched afresh because rebalancing may have moved nodes during the insertion.
  if (it) FindIter(map, key, it);
  return true;
}

bool TreeMap_Remove(TreeMap* map, uint32_t key) {
  TreeMapNode* removed = avl_impl::Remove(map, &map->root, key, 0);
  if (!removed) return false;
  Allocator_FreeNode(map->allocator, removed);
  --map->count;
  return true;
}

void TreeMap_Clear(TreeMap* map) { Clear<TreeMap, TreeMapNode>(map); }

void TreeMap_Begin(TreeMap* map, TreeIterator* it) { Begin(map, it); }

bool TreeIterator_Advance(TreeIterator* it) { return Advance(it); }

bool KeyAliasMap_FindIter(KeyAliasMap* map, uint32_t key, KeyAliasIterator* it) {
  return FindIter(map, key, it);
}

bool KeyAliasMap_Insert(KeyAliasMap* map, uint32_t key, uint32_t target) {
  auto* node = static_cast<KeyAliasMapNode*>(Allocator_AllocNode(map->allocator, sizeof(KeyAliasMapNode)));
  if (!node) return false;
  node->key = key;
  node->target = target;
  node->left = node->right = nullptr;
  node->balance = 0;
  node->height = 0;
  return InsertNode(map, node) != nullptr;
}

// Follows a single step: with aliases 1 to 2 and 2 to 3, key 1 resolves to 2, not 3.
uint32_t KeyAliasMap_Resolve(const KeyAliasMap* map, uint32_t key) {
  const KeyAliasMapNode* n = avl_impl::FindNode(map->root, key);
  return n ? n->target : key;
}

void KeyAliasMap_Clear(KeyAliasMap* map) { Clear<KeyAliasMap, KeyAliasMapNode>(map); }
