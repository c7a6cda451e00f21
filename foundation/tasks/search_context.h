// Reusable contexts of path searches: the search nodes, a visited set and a
// binary-heap open list keyed by cost. Contexts stay in one global list for
// the level and are handed out by closest capacity, so they are sized once
// for the largest search and a reset only clears bits and counters.
//
//   SearchContext* c = SearchContext_Acquire(nodeCount);   // null when it cannot be sized
//   SearchNode* n = &c->nodes[start];
//   n->g = 0; n->h = estimate;
//   OpenList_Push(c, n);
//   while (SearchNode* best = OpenList_Pop(c)) { ... OpenList_Update(c, neighbour); }
//   c->inUse = 0;                                          // the search is done
#pragma once
#include <cstdint>

#include "foundation/containers/bit_array.h"

struct SearchNode {
  float g;           // cost so far
  float h;           // estimate to the goal
  uint32_t index;    // node number
  uint32_t heapPos;  // position in the open list, 0 = not in it
  uint32_t data[2];  // the search's own data
};
static_assert(sizeof(SearchNode) == 24);

struct OpenListEntry {
  uint32_t key;   // low half
  uint32_t node;  // high half
};

struct SearchContext {
  SearchNode* nodes = nullptr;
  BitArray visited;               // one bit per node
  OpenListEntry* open = nullptr;  // capacity + 1 entries, position 0 unused
  uint32_t openCount = 0;
  uint32_t capacity = 0;          // nodes
  uint8_t inUse = 0;

  SearchContext() = default;
  ~SearchContext();
  SearchContext(const SearchContext&) = delete;
  // Copy assignment (SearchContext_Assign); a copy that cannot be made
  // leaves an empty context.
  SearchContext& operator=(const SearchContext& other);
};

// Sizes a context for n nodes (nothing when it already has n): new nodes
// numbered 0..n-1, n visited bits, n + 1 open-list entries. False when an
// allocation failed; the context is then left empty (capacity 0).
bool SearchContext_Resize(SearchContext* c, uint32_t n);
// Marks the context in use, clears the visited bits, empties the open list.
void SearchContext_Reset(SearchContext* c);
// Deep copy; false (dst empty) when out of memory.
bool SearchContext_Assign(SearchContext* dst, const SearchContext* src);
// Releases every array.
void SearchContext_Free(SearchContext* c);

// A free context of at least n nodes, the one whose capacity is closest to
// n, or a new one added to the list; reset and in use. Null when a new one
// cannot be sized.
SearchContext* SearchContext_Acquire(uint32_t nodeCount);

// The global list of contexts.
struct SearchContextListNode;
SearchContextListNode* SearchContextList_Append(const SearchContext* context);
bool SearchContextList_Remove(SearchContextListNode* node);
SearchContext* SearchContextList_Context(SearchContextListNode* node);
uint32_t SearchContextList_Count();
// Removes every context (level end and shutdown).
void SearchContextList_Clear();
// The navigation module's hooks for list nodes; null uses the aligned heap.
using SearchContextNodeCreate = void* (*)(uint64_t size);
using SearchContextNodeRelease = void (*)(void* node);
void SearchContextList_SetHooks(SearchContextNodeCreate create, SearchContextNodeRelease release);

// The open-list key of g + h: the float's bits, complemented when negative,
// else with the top bit set, so unsigned order is the floats' order.
uint32_t OpenList_Key(float f);
// False when the open list is full or the node is not the context's.
bool OpenList_Push(SearchContext* c, SearchNode* node);
// Restores the heap order after the node's costs changed.
bool OpenList_Update(SearchContext* c, SearchNode* node);
// The node of lowest key, or null when the list is empty.
SearchNode* OpenList_Pop(SearchContext* c);
