// Tree steps shared by the height-balanced maps whose nodes differ only in
// their payload (AvlMap, AvlRecordMap, AvlWideMap, TreeMap, KeyAliasMap).
// Included by their sources only.
//
// A Node has key, left, right, balance and height; a Map has root, count and
// balancing, and the AVL maps also a removal queue (removalQueue,
// queueLength, queueCapacity) for removals asked for during a walk. Walks are iterative with an explicit stack, so an unbalanced map
// (a chain when keys arrive in order) cannot exhaust the call stack.
#pragma once
#include <cstdint>
#include <cstring>

#include "foundation/memory/heap.h"

namespace avl_impl {

// Height stored in a leaf: 1 for the AVL maps, 0 for the tree maps (a
// source specialises this for its node type before using the steps).
template <class Node>
struct NodeTraits {
  static constexpr int kLeafHeight = 1;
};

template <class Node>
inline int HeightOf(const Node* n) {
  return n ? static_cast<int>(n->height) : NodeTraits<Node>::kLeafHeight - 1;
}

template <class Node>
inline void UpdateHeight(Node* n) {
  int l = HeightOf(n->left), r = HeightOf(n->right);
  n->height = static_cast<uint16_t>(1 + (l > r ? l : r));
  n->balance = static_cast<int16_t>(r - l);
}

template <class Node>
inline void RotateLeft(Node** link) {
  Node* n = *link;
  Node* r = n->right;
  n->right = r->left;
  r->left = n;
  UpdateHeight(n);
  UpdateHeight(r);
  *link = r;
}

template <class Node>
inline void RotateRight(Node** link) {
  Node* n = *link;
  Node* l = n->left;
  n->left = l->right;
  l->right = n;
  UpdateHeight(n);
  UpdateHeight(l);
  *link = l;
}

template <class Node>
inline void Rebalance(Node** link) {
  Node* n = *link;
  if (!n) return;
  if (n->balance < -1) {
    if (n->left->balance > 0) RotateLeft(&n->left);
    RotateRight(link);
  } else if (n->balance > 1) {
    if (n->right->balance < 0) RotateRight(&n->right);
    RotateLeft(link);
  }
}

template <class Node>
inline Node* FindNode(Node* n, uint32_t key) {
  while (n) {
    if (key == n->key) return n;
    n = key < n->key ? n->left : n->right;
  }
  return nullptr;
}

// Returns the node holding the key afterwards: `node` when it was linked,
// the present node when the key was already there.
template <class Node>
Node* InsertBalanced(Node** link, Node* node) {
  Node* n = *link;
  if (!n) {
    node->left = node->right = nullptr;
    node->balance = 0;
    node->height = NodeTraits<Node>::kLeafHeight;
    *link = node;
    return node;
  }
  if (node->key == n->key) return n;
  uint16_t before = n->height;
  Node* result = InsertBalanced(node->key < n->key ? &n->left : &n->right, node);
  if (result != node) return result;  // nothing changed below
  UpdateHeight(n);
  if (n->height != before) Rebalance(link);
  return result;
}

template <class Node>
Node* InsertPlain(Node** link, Node* node) {
  while (*link) {
    Node* n = *link;
    if (node->key == n->key) return n;
    link = node->key < n->key ? &n->left : &n->right;
  }
  node->left = node->right = nullptr;
  node->balance = 0;
  node->height = NodeTraits<Node>::kLeafHeight;
  *link = node;
  return node;
}

template <class Map, class Node>
Node* Insert(Map* map, Node** link, Node* node) {
  return map->balancing ? InsertBalanced(link, node) : InsertPlain(link, node);
}

// Unlinks the node chosen by mode (0 by key, -1 leftmost, +1 rightmost) and
// returns it with its child links cleared.
template <class Node>
Node* RemoveBalanced(Node** link, uint32_t key, int mode, bool balancing) {
  Node* n = *link;
  if (!n) return nullptr;
  Node* removed;
  Node** down = nullptr;
  if (mode == 0) {
    if (key < n->key) down = &n->left;
    else if (key > n->key) down = &n->right;
  } else if (mode < 0) {
    if (n->left) down = &n->left;
  } else {
    if (n->right) down = &n->right;
  }
  if (down) {
    removed = RemoveBalanced(down, key, mode, balancing);
    if (!removed) return nullptr;
  } else {
    removed = n;
    if (!n->left) {
      *link = n->right;
    } else if (!n->right) {
      *link = n->left;
    } else {
      Node* successor = RemoveBalanced(&n->right, 0, -1, balancing);
      successor->left = n->left;
      successor->right = n->right;
      *link = successor;
    }
    removed->left = removed->right = nullptr;
  }
  if (balancing && *link) {
    UpdateHeight(*link);
    Rebalance(link);
  }
  return removed;
}

// The same without balancing, as a loop (an unbalanced tree can be deep).
template <class Node>
Node* RemovePlain(Node** link, uint32_t key, int mode) {
  for (;;) {
    Node* n = *link;
    if (!n) return nullptr;
    Node** down = nullptr;
    if (mode == 0) {
      if (key < n->key) down = &n->left;
      else if (key > n->key) down = &n->right;
    } else if (mode < 0) {
      if (n->left) down = &n->left;
    } else {
      if (n->right) down = &n->right;
    }
    if (down) {
      link = down;
      continue;
    }
    if (!n->left) {
      *link = n->right;
    } else if (!n->right) {
      *link = n->left;
    } else {
      Node* successor = RemovePlain(&n->right, 0, -1);
      successor->left = n->left;
      successor->right = n->right;
      *link = successor;
    }
    n->left = n->right = nullptr;
    return n;
  }
}

template <class Map, class Node>
Node* Remove(Map* map, Node** link, uint32_t key, int mode) {
  return map->balancing ? RemoveBalanced(link, key, mode, true) : RemovePlain(link, key, mode);
}

// Stack of node pointers for the iterative walks: a small inline array that
// covers every balanced tree, heap room for deeper (unbalanced) ones. The
// room starts at the expected depth and doubles when a tree is deeper than
// its stored heights say (a map whose balancing was switched on after plain
// insertions), so a walk never ends early while memory lasts.
template <class Node>
struct WalkStack {
  Node* inlineRoom[64];
  Node** items = inlineRoom;
  uint32_t room = 64;
  uint32_t size = 0;
  bool ok = true;
  explicit WalkStack(uint32_t needed) {
    if (needed > room && !Grow(needed)) ok = false;
  }
  ~WalkStack() {
    if (items != inlineRoom) Heap_Free(items);
  }
  WalkStack(const WalkStack&) = delete;
  WalkStack& operator=(const WalkStack&) = delete;

  bool Grow(uint64_t want) {
    if (want > 0xFFFFFFFFull) return false;
    auto* grown = static_cast<Node**>(Heap_AllocArray(sizeof(Node*), want));
    if (!grown) return false;
    if (size) std::memcpy(grown, items, sizeof(Node*) * static_cast<size_t>(size));
    if (items != inlineRoom) Heap_Free(items);
    items = grown;
    room = static_cast<uint32_t>(want);
    return true;
  }
  // False only when the stack is full and cannot grow.
  bool Push(Node* node) {
    if (size == room && !Grow(static_cast<uint64_t>(room) * 2)) return false;
    items[size++] = node;
    return true;
  }
};

// Room a walk of `subtree` in `map` is expected to need: the stored height
// when the map is balanced, else the node count (a chain is at most that
// deep). The stack grows past it if the tree turns out deeper.
template <class Map, class Node>
uint32_t DepthBound(const Map* map, const Node* subtree) {
  if (!subtree) return 0;
  if (map->balancing && subtree->height < 0xFFFF) return subtree->height + 1u;
  int64_t count = static_cast<int64_t>(map->count);
  return static_cast<uint32_t>(count > 0 ? count : 0) + 1u;
}

// Post-order walk; `visit(node)` returns false to stop. Returns false when
// stopped. Children are read before their parent is visited.
template <class Map, class Node, class Visit>
bool PostOrder(const Map* map, Node* subtree, Visit visit) {
  if (!subtree) return true;
  WalkStack<Node> stack(DepthBound(map, subtree));
  if (!stack.ok) return false;
  Node* node = subtree;
  Node* last = nullptr;
  while (node || stack.size) {
    if (node) {
      if (!stack.Push(node)) return false;  // out of memory
      node = node->left;
      continue;
    }
    Node* top = stack.items[stack.size - 1];
    if (top->right && last != top->right) {
      node = top->right;
    } else {
      --stack.size;
      last = top;
      if (!visit(top)) return false;
    }
  }
  return true;
}

// In-order walk (key order); `visit(node)` returns false to stop.
template <class Map, class Node, class Visit>
bool InOrder(const Map* map, Node* subtree, Visit visit) {
  if (!subtree) return true;
  WalkStack<Node> stack(DepthBound(map, subtree));
  if (!stack.ok) return false;
  Node* node = subtree;
  while (node || stack.size) {
    while (node) {
      if (!stack.Push(node)) return false;
      node = node->left;
    }
    Node* top = stack.items[--stack.size];
    if (!visit(top)) return false;
    node = top->right;
  }
  return true;
}

// Frees a subtree without recursion or extra memory: rotates left children
// up until the current node has none, then frees it and moves right.
template <class Node, class FreeFn>
void FreeAll(Node* node, FreeFn freeNode) {
  while (node) {
    if (node->left) {
      Node* l = node->left;
      node->left = l->right;
      l->right = node;
      node = l;
    } else {
      Node* r = node->right;
      freeNode(node);
      node = r;
    }
  }
}

// Queues the removal of `key` while the map is iterated. The queue starts
// with room for every node and doubles when more removals are asked for
// (the same key twice, or keys the map does not hold); false when memory
// runs out.
template <class Map>
bool QueueRemoval(Map* map, uint32_t key) {
  if (map->queueLength == map->queueCapacity) {
    uint64_t want = map->queueCapacity ? static_cast<uint64_t>(map->queueCapacity) * 2
                                       : (map->count > 0 ? static_cast<uint64_t>(map->count) : 1);
    if (want > 0xFFFFFFFFull) return false;
    auto* grown = static_cast<uint32_t*>(Heap_AllocArray(sizeof(uint32_t), want));
    if (!grown) return false;
    if (map->removalQueue) {
      std::memcpy(grown, map->removalQueue, sizeof(uint32_t) * static_cast<size_t>(map->queueLength));
      Heap_Free(map->removalQueue);
    }
    map->removalQueue = grown;
    map->queueCapacity = static_cast<uint32_t>(want);
  }
  map->removalQueue[map->queueLength++] = key;
  return true;
}

// Frees the removal queue without applying it.
template <class Map>
void FreeQueue(Map* map) {
  Heap_Free(map->removalQueue);
  map->removalQueue = nullptr;
  map->queueLength = 0;
  map->queueCapacity = 0;
}

// Removes each queued key in queue order (absent keys skipped), hands each
// removed node to `freeNode`, and frees the queue. The queue is detached
// first, so the map is consistent at every step.
template <class Map, class FreeFn>
void FlushRemovals(Map* map, FreeFn freeNode) {
  uint32_t* queue = map->removalQueue;
  uint32_t length = map->queueLength;
  map->removalQueue = nullptr;
  map->queueLength = 0;
  map->queueCapacity = 0;
  for (uint32_t i = 0; i < length; ++i) {
    if (auto* removed = Remove(map, &map->root, queue[i], 0)) {
      freeNode(removed);
      --map->count;
    }
  }
  Heap_Free(queue);
}

}  // namespace avl_impl
