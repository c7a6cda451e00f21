// A* over a graph the derived class describes through its hooks: nodes are
// 32-bit entity ids, their neighbours are reached by index. The open list
// gives the least f first, the newest first among equal values (a 4-ary
// heap on f and the order of insertion); expanded nodes are not
// closed, so a cheaper way found later opens them again. Records come from
// one shared pool of 32-byte blocks (a search takes them in batches and gives
// them all back at its end) and are found through an open-addressed index
// hashed by the node id.
//
//   class Grid : public AStarSearch { ...hooks... };
//   Grid search;
//   List path;                                  // node ids, start first
//   if (AStarSearch_Run(&search, startId, &path)) use(path);
//
// AStarSearch_RunWith runs the same search with the hooks of a final class
// called directly (and inlined where their bodies are seen).
#pragma once
#include <cstdint>
#include <cstring>

#include "foundation/containers/list.h"

struct AStarSearchRecord {
  uint32_t node;
  float g;  // cost so far (1e30 until reached)
  float h;
  float f;  // g + h
  uint8_t inOpen;
  uint32_t openAt;  // its place in the open heap while open
  AStarSearchRecord* parent;
};
static_assert(sizeof(AStarSearchRecord) == 32);

// An entry of the open heap: its place in the open order as one number, f's
// bits in an order that compares as unsigned above the insertion number
// inverted (the least key first: the least f, of equal f the newest).
struct AStarOpenEntry {
  uint64_t key;
  AStarSearchRecord* record;
};
static_assert(sizeof(AStarOpenEntry) == 16);

class AStarSearch {
 public:
  AStarSearch() = default;
  virtual ~AStarSearch();
  AStarSearch(const AStarSearch&) = delete;
  AStarSearch& operator=(const AStarSearch&) = delete;

  // Whether a search from start may run (base: true).
  virtual bool Begin(uint32_t /*start*/) { return true; }
  // Empties the open list and gives every record back to the pool.
  virtual void End();
  virtual bool GetNeighbourCount(uint32_t node, uint32_t* count) = 0;
  virtual bool IsNeighbourUsable(uint32_t node, uint32_t i) = 0;
  virtual bool GetNeighbour(uint32_t node, uint32_t i, uint32_t* neighbour) = 0;
  virtual float Heuristic(uint32_t node) = 0;
  virtual float Cost(uint32_t node, uint32_t i, uint32_t neighbour) = 0;
  virtual bool IsGoal(uint32_t node) = 0;

  // The node's record, made (g 1e30, not open) when it has none; null when
  // the pool is out of memory.
  AStarSearchRecord* RecordOf(uint32_t node);
  // RecordOf with the probe inline; a missing record is made out of line
  // in the empty slot the probe ended at.
  AStarSearchRecord* RecordFor(uint32_t node);
  AStarSearchRecord* MakeRecord(uint32_t node, uint32_t slot);
  // Puts the record into the open list at its place by f (taken out first
  // when it is open already).
  void OpenInsert(AStarSearchRecord* record);
  // The first open record, taken out of the list (null: none open).
  AStarSearchRecord* OpenPop();
  // Room for one more open entry; false when no larger heap could be had.
  bool HeapGrow();

  // The open records, least f at the top (newest first among equal f);
  // the array is kept between searches.
  AStarOpenEntry* heap = nullptr;
  uint32_t openCount = 0;
  uint32_t heapCapacity = 0;
  uint32_t openOrder = 0;  // insertions this search
  void HeapUp(uint32_t at);
  void HeapDown(uint32_t at);
  uint32_t recordCount = 0;
  // Every block this search holds, in the order the pool gave them: taken
  // from the shared pool a batch at a time under one hold of its lock, and
  // given back together at End, newest first (the order in which the pool
  // frees fastest: its newest chunk is its first), so a search does not
  // lock per block. Every block handed out is a record, so the first
  // recordCount are the records and the rest are the reserve.
  void** held = nullptr;
  uint32_t blocksHeld = 0;
  uint32_t heldCapacity = 0;
  // One more batch of blocks; false when the pool gave none.
  bool TakeBatch();
  // The records by node, open-addressed (at most a quarter full, kept
  // between searches and emptied at End): a record is found, or found
  // missing, mostly in one probe.
  AStarSearchRecord** index = nullptr;
  uint32_t indexMask = 0;  // slot count - 1; 0 before the first record
  bool IndexReserve();
  AStarSearchRecord* IndexFind(uint32_t node) const;
};

// Runs the search from start; with a path, its node ids are added to out
// from the goal back, so out runs from start to goal. End is called in
// every case. Whether a path was found.
bool AStarSearch_Run(AStarSearch* search, uint32_t start, List* out);
// The same search through Hooks' own hooks: with a final Hooks its calls
// are direct. The same calls in the same order, so the same results.
template <class Hooks>
bool AStarSearch_RunWith(Hooks* search, uint32_t start, List* out);
// Blocks of the shared record pool in use (records and their links).
uint64_t AStarSearch_PoolBlocksInUse();

// ---- inline: the probe, the open heap and the search loop ----

namespace astar_detail {
inline uint32_t IndexHome(uint32_t node, uint32_t mask) {
  uint32_t h = node * 2654435769u;
  h ^= h >> 16;
  return h & mask;
}

// The open heap is 4-ary: a sift down reads a parent's four children from
// one or two cache lines and the heap is half as deep as a binary one. The
// order below is total (every insertion has its own number), so the entry
// at the top, and with it every search, is the same whatever the heap's
// shape.
constexpr uint32_t kOpenArity = 4;

// The open order as one unsigned key: f's bits mapped so that unsigned order
// is the order of the values (-0 taken as 0, as the comparison of floats
// takes it), above the insertion number inverted, so that of equal f the
// newest comes first.
inline uint64_t OpenKey(float f, uint32_t order) {
  f += 0.0f;
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  bits = (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
  return (uint64_t(bits) << 32) | uint32_t(~order);
}

// The place of the first of up to four children in [first, last).
inline uint32_t OpenLeastChild(const AStarOpenEntry* heap, uint32_t first, uint32_t last) {
  if (last - first == kOpenArity) {
    // The common case without branches on the keys.
    const uint32_t a = heap[first + 1].key < heap[first].key ? first + 1 : first;
    const uint32_t b = heap[first + 3].key < heap[first + 2].key ? first + 3 : first + 2;
    return heap[b].key < heap[a].key ? b : a;
  }
  uint32_t child = first;
  for (uint32_t c = first + 1; c < last; ++c)
    if (heap[c].key < heap[child].key) child = c;
  return child;
}
}  // namespace astar_detail

inline AStarSearchRecord* AStarSearch::RecordFor(uint32_t node) {
  uint32_t i = 0;
  if (AStarSearchRecord** slots = index) {
    const uint32_t mask = indexMask;
    for (i = astar_detail::IndexHome(node, mask);; i = (i + 1) & mask) {
      AStarSearchRecord* r = slots[i];
      if (!r) break;
      if (r->node == node) return r;
    }
  }
  return MakeRecord(node, i);
}

inline void AStarSearch::HeapUp(uint32_t at) {
  const AStarOpenEntry moving = heap[at];
  while (at > 0) {
    const uint32_t up = (at - 1) / astar_detail::kOpenArity;
    if (!(moving.key < heap[up].key)) break;
    heap[at] = heap[up];
    heap[at].record->openAt = at;
    at = up;
  }
  heap[at] = moving;
  moving.record->openAt = at;
}

inline void AStarSearch::HeapDown(uint32_t at) {
  const AStarOpenEntry moving = heap[at];
  for (;;) {
    const uint32_t first = at * astar_detail::kOpenArity + 1;
    if (first >= openCount) break;
    const uint32_t last = first + astar_detail::kOpenArity < openCount ? first + astar_detail::kOpenArity : openCount;
    const uint32_t child = astar_detail::OpenLeastChild(heap, first, last);
    if (!(heap[child].key < moving.key)) break;
    heap[at] = heap[child];
    heap[at].record->openAt = at;
    at = child;
  }
  heap[at] = moving;
  moving.record->openAt = at;
}

inline void AStarSearch::OpenInsert(AStarSearchRecord* record) {
  if (record->inOpen) {
    // Placed again as the newest of its f.
    const uint32_t at = record->openAt;
    heap[at].key = astar_detail::OpenKey(record->f, ++openOrder);
    HeapUp(at);
    HeapDown(record->openAt);
    return;
  }
  if (openCount == heapCapacity && !HeapGrow()) return;  // out of memory: the record stays closed
  record->inOpen = 1;
  heap[openCount] = AStarOpenEntry{astar_detail::OpenKey(record->f, ++openOrder), record};
  HeapUp(openCount++);
}

inline AStarSearchRecord* AStarSearch::OpenPop() {
  if (openCount == 0) return nullptr;
  AStarSearchRecord* r = heap[0].record;
  r->inOpen = 0;
  if (--openCount > 0) {
    // The hole at the top goes down along the least children to the bottom,
    // and the last entry goes up from there: it mostly belongs near the
    // bottom, and the way down then takes no decision on it.
    const AStarOpenEntry last = heap[openCount];
    uint32_t at = 0;
    for (uint32_t first = 1; first < openCount; first = at * astar_detail::kOpenArity + 1) {
      const uint32_t end = first + astar_detail::kOpenArity < openCount ? first + astar_detail::kOpenArity : openCount;
      const uint32_t child = astar_detail::OpenLeastChild(heap, first, end);
      heap[at] = heap[child];
      heap[at].record->openAt = at;
      at = child;
    }
    heap[at] = last;
    HeapUp(at);
  }
  return r;
}

template <class Hooks>
bool AStarSearch_RunWith(Hooks* search, uint32_t start, List* out) {
  bool found = false;
  AStarSearchRecord* goal = nullptr;
  if (search->Begin(start)) {
    if (AStarSearchRecord* s = search->RecordFor(start)) {
      s->g = 0.0f;
      s->h = search->Heuristic(start);
      s->f = s->h;
      search->OpenInsert(s);
    }
    while (AStarSearchRecord* current = search->OpenPop()) {
      const uint32_t node = current->node;  // a record's node never changes
      if (search->IsGoal(node)) {
        goal = current;
        found = true;
        break;
      }
      uint32_t n = 0;
      if (!search->GetNeighbourCount(node, &n)) n = 0;
      for (uint32_t i = 0; i < n; ++i) {
        uint32_t neighbour = 0;
        if (!search->IsNeighbourUsable(node, i) || !search->GetNeighbour(node, i, &neighbour)) continue;
        AStarSearchRecord* r = search->RecordFor(neighbour);
        if (!r) continue;
        const float c = search->Cost(node, i, neighbour);
        if (r->g > c + current->g) {
          r->g = c + current->g;
          r->h = search->Heuristic(neighbour);
          r->parent = current;
          r->f = r->g + r->h;
          search->OpenInsert(r);
        }
      }
    }
  }
  if (found && out) {
    // A cheaper way may have re-opened a node of the chain; the guard stops
    // a parent cycle, which the table's records cannot outnumber.
    uint32_t guard = search->recordCount;
    for (AStarSearchRecord* r = goal; r && guard-- > 0; r = r->parent) List_PushFront(out, int32_t(r->node));
  }
  search->End();
  return found;
}
