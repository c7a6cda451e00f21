/*
 * Hands out search scratch space from a global doubly linked list and keeps each open list as a
 * 1-based binary min-heap. Acquire reuses an idle context that is large enough or appends a new
 * one, then resets it; the search pushes, updates and pops nodes until its caller clears inUse.
 * Heap entries name nodes by index and each node stores its heap position, so the two must change
 * together. The list has no lock, so callers have to serialise access to it.
 */
#include "foundation/tasks/search_context.h"

#include <cstring>
#include <new>

#include "foundation/memory/heap.h"

struct SearchContextListNode {
  SearchContextListNode* next;
  SearchContextListNode* prev;
  SearchContext context;
};
static_assert(sizeof(SearchContextListNode) == 72);

namespace {
SearchContextListNode* g_searchListHead = nullptr;
SearchContextListNode* g_searchListTail = nullptr;
uint32_t g_searchListCount = 0;
SearchContextNodeCreate g_searchCreateHook = nullptr;
SearchContextNodeRelease g_searchReleaseHook = nullptr;

// The pointer must lie inside this context's node array; null or a node of another context is
// refused before its index is used as a subscript.
bool SearchContextOwns(const SearchContext* c, const SearchNode* node) {
  return node && c->nodes && node >= c->nodes && node < c->nodes + c->capacity;
}

uint32_t SearchContextNodeKey(const SearchNode* n) { return OpenList_Key(n->g + n->h); }

// Writes the entry and the node's back-reference together; a move that skipped the second write
// would send OpenList_Update to the wrong slot.
void SearchContextPlace(SearchContext* c, uint32_t pos, OpenListEntry e) {
  c->open[pos] = e;
  c->nodes[e.node].heapPos = pos;
}

// Moves the entry at `pos` down until neither child's key is below its own.
void SearchContextSiftDown(SearchContext* c, uint32_t pos, OpenListEntry e) {
  for (;;) {
    // The children of pos sit at 2 * pos and 2 * pos + 1. With openCount 4, position 2 has child 4
    // but no child 5, so the sibling is tested against the count before it is read.
    uint32_t child = pos * 2;
    if (child > c->openCount) break;
    if (child + 1 <= c->openCount && c->open[child + 1].key < c->open[child].key) ++child;
    if (!(c->open[child].key < e.key)) break;
    SearchContextPlace(c, pos, c->open[child]);
    pos = child;
  }
  SearchContextPlace(c, pos, e);
}
}  // namespace

SearchContext::~SearchContext() { SearchContext_Free(this); }

SearchContext& SearchContext::operator=(const SearchContext& other) {
  if (this != &other) SearchContext_Assign(this, &other);
  return *this;
}

void SearchContext_Free(SearchContext* c) {
  AlignedFree(c->nodes);
  AlignedFree(c->open);
  c->nodes = nullptr;
  c->open = nullptr;
  BitArray_Free(&c->visited);
  c->openCount = 0;
  c->capacity = 0;
}

bool SearchContext_Resize(SearchContext* c, uint32_t n) {
  if (c->capacity == n) return true;
  SearchContext_Free(c);
  c->capacity = n;
  if (n == 0) return true;
  c->nodes = static_cast<SearchNode*>(AlignedAlloc(uint64_t(n) * sizeof(SearchNode), 16));
  // Widened before adding 1, so the unused slot 0 cannot make the count wrap in 32 bits.
  c->open = static_cast<OpenListEntry*>(AlignedAlloc((uint64_t(n) + 1) * sizeof(OpenListEntry), 16));
  const bool bits = BitArray_Resize(&c->visited, n, true, false);
  if (!c->nodes || !c->open || !bits) {
    // A context with a capacity but no arrays must never be handed out.
    SearchContext_Free(c);
    return false;
  }
  std::memset(c->nodes, 0, uint64_t(n) * sizeof(SearchNode));
  for (uint32_t i = 0; i < n; ++i) c->nodes[i].index = i;
  return true;
}

// Node costs and heapPos keep the values of the previous search, so a search must set g and h
// before it relies on them. A stale heapPos is caught by the checks in OpenList_Update.
void SearchContext_Reset(SearchContext* c) {
  c->inUse = 1;
  BitArray_ClearUsed(&c->visited);
  c->openCount = 0;
}

bool SearchContext_Assign(SearchContext* dst, const SearchContext* src) {
  if (dst == src) return true;
  SearchContext_Free(dst);
  dst->inUse = src->inUse;
  if (!SearchContext_Resize(dst, src->capacity)) return false;
  if (src->capacity) {
    // A plain byte copy is enough because heap entries and nodes refer to each other by index, not
    // by pointer.
    std::memcpy(dst->nodes, src->nodes, uint64_t(src->capacity) * sizeof(SearchNode));
    std::memcpy(dst->open, src->open, (uint64_t(src->capacity) + 1) * sizeof(OpenListEntry));
    if (src->visited.wordCount && dst->visited.wordCount >= src->visited.wordCount)
      std::memcpy(dst->visited.words, src->visited.words, uint64_t(src->visited.wordCount) * 4);
  }
  dst->openCount = src->openCount;
  return true;
}

SearchContextListNode* SearchContextList_Append(const SearchContext* context) {
  void* mem = g_searchCreateHook ? g_searchCreateHook(sizeof(SearchContextListNode))
                                 : AlignedAlloc(sizeof(SearchContextListNode), 16);
  if (!mem) return nullptr;
  SearchContextListNode* node = new (mem) SearchContextListNode{nullptr, nullptr, {}};
  node->context = *context;
  node->prev = g_searchListTail;
  if (g_searchListTail)
    g_searchListTail->next = node;
  else
    g_searchListHead = node;
  g_searchListTail = node;
  ++g_searchListCount;
  return node;
}

bool SearchContextList_Remove(SearchContextListNode* node) {
  if (!node) return false;
  if (node->prev)
    node->prev->next = node->next;
  else
    g_searchListHead = node->next;
  if (node->next)
    node->next->prev = node->prev;
  else
    g_searchListTail = node->prev;
  --g_searchListCount;
  // The node was built with placement new, so its destructor is called by hand; it frees the
  // context's arrays before the node's own memory goes back.
  node->~SearchContextListNode();
  if (g_searchReleaseHook)
    g_searchReleaseHook(node);
  else
    AlignedFree(node);
  return true;
}

SearchContext* SearchContextList_Context(SearchContextListNode* node) { return node ? &node->context : nullptr; }
uint32_t SearchContextList_Count() { return g_searchListCount; }

void SearchContextList_Clear() {
  while (g_searchListHead) SearchContextList_Remove(g_searchListHead);
}

// A node is released through the hook set at that moment, not the one that created it, so change
// the pair only while the list is empty.
void SearchContextList_SetHooks(SearchContextNodeCreate create, SearchContextNodeRelease release) {
  g_searchCreateHook = create;
  g_searchReleaseHook = release;
}

SearchContext* SearchContext_Acquire(uint32_t nodeCount) {
  SearchContext* best = nullptr;
  for (SearchContextListNode* n = g_searchListHead; n; n = n->next) {
    SearchContext* c = &n->context;
    if (c->inUse || c->capacity < nodeCount) continue;
    // Capacities below nodeCount were skipped above, so the unsigned differences cannot wrap. For
    // 100 nodes, a free 128 (28 spare) beats a free 512 (412 spare); on a tie the earlier one
    // stays.
    if (!best || c->capacity - nodeCount < best->capacity - nodeCount) best = c;
  }
  if (!best) {
    SearchContext fresh;
    // Linked while still empty and sized in place, which saves a deep copy of the arrays.
    SearchContextListNode* node = SearchContextList_Append(&fresh);
    if (!node) return nullptr;
    if (!SearchContext_Resize(&node->context, nodeCount)) {
      SearchContextList_Remove(node);
      return nullptr;
    }
    best = &node->context;
  }
  SearchContext_Reset(best);
  return best;
}

// 1.0f (0x3F800000) becomes 0xBF800000, 2.0f becomes 0xC0000000 and -1.0f (0xBF800000) becomes
// 0x407FFFFF, so -1 < 1 < 2 holds for the keys too.
uint32_t OpenList_Key(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

bool OpenList_Push(SearchContext* c, SearchNode* node) {
  if (!SearchContextOwns(c, node) || c->openCount >= c->capacity) return false;
  const OpenListEntry e{SearchContextNodeKey(node), node->index};
  uint32_t pos = ++c->openCount;
  while (pos > 1) {
    const uint32_t parent = pos / 2;
    // Only a strictly smaller parent stops the climb, so a new entry rises above entries of equal
    // key.
    if (c->open[parent].key < e.key) break;
    SearchContextPlace(c, pos, c->open[parent]);
    pos = parent;
  }
  SearchContextPlace(c, pos, e);
  return true;
}

bool OpenList_Update(SearchContext* c, SearchNode* node) {
  if (!SearchContextOwns(c, node)) return false;
  uint32_t pos = node->heapPos;
  // Accepts the stored position only if that slot is live and still names this node, which rejects
  // popped nodes and positions left from before a reset.
  if (pos == 0 || pos > c->openCount || c->open[pos].node != node->index) return false;
  const OpenListEntry e{SearchContextNodeKey(node), node->index};
  while (pos > 1 && c->open[pos / 2].key > e.key) {
    SearchContextPlace(c, pos, c->open[pos / 2]);
    pos /= 2;
  }
  // Handles a raised cost; after a climb it stops at once. It also writes the entry itself, which
  // the loop above leaves in hand.
  SearchContextSiftDown(c, pos, e);
  return true;
}

SearchNode* OpenList_Pop(SearchContext* c) {
  if (c->openCount == 0) return nullptr;
  SearchNode* result = &c->nodes[c->open[1].node];
  const OpenListEntry last = c->open[c->openCount];
  --c->openCount;
  // The last entry refills the root. When the popped entry was the only one, nothing is left to
  // move.
  if (c->openCount) SearchContextSiftDown(c, 1, last);
  result->heapPos = 0;
  return result;
}
