// The A* search core (see the header).
#include "ai/behaviour/locomotion/astar_search.h"

#include <cstring>

#include "foundation/containers/list.h"
#include "foundation/memory/block_pool.h"
#include "foundation/memory/heap.h"

namespace {

// The shared pool: empty until the first search, its chunks freed as their
// last block goes and at exit.
BlockPool& Pool() {
  static BlockPool pool(256, 32);
  return pool;
}

// Blocks a search takes from the pool at once.
constexpr uint32_t kAStarBlockBatch = 64;

}  // namespace

AStarSearch::~AStarSearch() {
  End();
  Heap_Free(index);
  Heap_Free(held);
  Heap_Free(heap);
}

namespace {
inline uint32_t IndexHome(uint32_t node, uint32_t mask) {
  uint32_t h = node * 2654435769u;
  h ^= h >> 16;
  return h & mask;
}
}  // namespace

AStarSearchRecord* AStarSearch::IndexFind(uint32_t node) const {
  if (!index) return nullptr;
  for (uint32_t i = IndexHome(node, indexMask);; i = (i + 1) & indexMask) {
    AStarSearchRecord* r = index[i];
    if (!r || r->node == node) return r;
  }
}

// Room for one more record: the index doubled (its records placed again)
// when it would pass a quarter full. False when no larger index could be had.
bool AStarSearch::IndexReserve() {
  const uint32_t slots = index ? indexMask + 1 : 0;
  if (slots && (recordCount + 1) * 4 <= slots) return true;
  const uint32_t grown = slots ? slots * 2 : 1024;
  if (grown > (1u << 28)) return false;
  auto** fresh = static_cast<AStarSearchRecord**>(Heap_AllocArray(sizeof(AStarSearchRecord*), grown));
  if (!fresh) return false;
  std::memset(fresh, 0, sizeof(AStarSearchRecord*) * grown);
  const uint32_t mask = grown - 1;
  for (uint32_t k = 0; k < recordCount; ++k) {
    const auto* r = static_cast<AStarSearchRecord*>(held[k]);
    uint32_t i = IndexHome(r->node, mask);
    while (fresh[i]) i = (i + 1) & mask;
    fresh[i] = static_cast<AStarSearchRecord*>(held[k]);
  }
  Heap_Free(index);
  index = fresh;
  indexMask = mask;
  return true;
}

bool AStarSearch::TakeBatch() {
  if (blocksHeld + kAStarBlockBatch > heldCapacity) {
    const uint32_t grown = heldCapacity ? heldCapacity * 2 : 1024;
    auto** list = static_cast<void**>(Heap_AllocArray(sizeof(void*), grown));
    if (!list) return false;
    if (blocksHeld) std::memcpy(list, held, sizeof(void*) * blocksHeld);
    Heap_Free(held);
    held = list;
    heldCapacity = grown;
  }
  const uint32_t taken = BlockPool_AllocBatch(&Pool(), held + blocksHeld, kAStarBlockBatch);
  blocksHeld += taken;
  return taken > 0;
}

void AStarSearch::End() {
  // The index emptied slot by slot when it holds few records (each found
  // along its probe; the others stay until their own turn), else at once.
  if (index && recordCount) {
    if (uint64_t(recordCount) * 8 >= uint64_t(indexMask) + 1) {
      std::memset(index, 0, sizeof(AStarSearchRecord*) * (indexMask + 1));
    } else {
      for (uint32_t k = 0; k < recordCount; ++k) {
        const auto* r = static_cast<AStarSearchRecord*>(held[k]);
        uint32_t i = IndexHome(r->node, indexMask);
        while (index[i] != r) i = (i + 1) & indexMask;
        index[i] = nullptr;
      }
    }
  }
  // Every block goes back under one hold of the pool's lock, newest first.
  if (blocksHeld) BlockPool_FreeBatch(&Pool(), held, blocksHeld);
  blocksHeld = 0;
  openCount = 0;
  openOrder = 0;
  recordCount = 0;
}

namespace {
// A record not found yet: made in the empty slot its probe ended at (found
// again when the index had to grow first).
[[gnu::noinline]] AStarSearchRecord* MakeRecord(AStarSearch* s, uint32_t node, uint32_t slot) {
  if (!s->index || (s->recordCount + 1) * 4 > s->indexMask + 1) {
    if (!s->IndexReserve()) return nullptr;
    slot = IndexHome(node, s->indexMask);
    while (s->index[slot]) slot = (slot + 1) & s->indexMask;
  }
  if (s->recordCount == s->blocksHeld && !s->TakeBatch()) return nullptr;
  auto* r = static_cast<AStarSearchRecord*>(s->held[s->recordCount]);
  *r = AStarSearchRecord{node, 1e30f, 0.0f, 1e30f, 0, 0, nullptr};
  s->index[slot] = r;
  ++s->recordCount;
  return r;
}

// The node's record: the probe inline, the making out of the way.
inline AStarSearchRecord* RecordFor(AStarSearch* s, uint32_t node) {
  uint32_t i = 0;
  if (AStarSearchRecord** index = s->index) {
    const uint32_t mask = s->indexMask;
    for (i = IndexHome(node, mask);; i = (i + 1) & mask) {
      AStarSearchRecord* r = index[i];
      if (!r) break;
      if (r->node == node) return r;
    }
  }
  return MakeRecord(s, node, i);
}
}  // namespace

AStarSearchRecord* AStarSearch::RecordOf(uint32_t node) { return RecordFor(this, node); }

namespace {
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
}  // namespace

void AStarSearch::HeapUp(uint32_t at) {
  const AStarOpenEntry moving = heap[at];
  while (at > 0) {
    const uint32_t up = (at - 1) / kOpenArity;
    if (!(moving.key < heap[up].key)) break;
    heap[at] = heap[up];
    heap[at].record->openAt = at;
    at = up;
  }
  heap[at] = moving;
  moving.record->openAt = at;
}

void AStarSearch::HeapDown(uint32_t at) {
  const AStarOpenEntry moving = heap[at];
  for (;;) {
    const uint32_t first = at * kOpenArity + 1;
    if (first >= openCount) break;
    const uint32_t last = first + kOpenArity < openCount ? first + kOpenArity : openCount;
    const uint32_t child = OpenLeastChild(heap, first, last);
    if (!(heap[child].key < moving.key)) break;
    heap[at] = heap[child];
    heap[at].record->openAt = at;
    at = child;
  }
  heap[at] = moving;
  moving.record->openAt = at;
}

void AStarSearch::OpenInsert(AStarSearchRecord* record) {
  if (record->inOpen) {
    // Placed again as the newest of its f.
    const uint32_t at = record->openAt;
    heap[at].key = OpenKey(record->f, ++openOrder);
    HeapUp(at);
    HeapDown(record->openAt);
    return;
  }
  if (openCount == heapCapacity) {
    const uint32_t grown = heapCapacity ? heapCapacity * 2 : 256;
    auto* fresh = grown > (1u << 28) ? nullptr
                                     : static_cast<AStarOpenEntry*>(Heap_AllocArray(sizeof(AStarOpenEntry), grown));
    if (!fresh) return;  // out of memory: the record stays closed
    if (openCount) std::memcpy(fresh, heap, sizeof(AStarOpenEntry) * openCount);
    Heap_Free(heap);
    heap = fresh;
    heapCapacity = grown;
  }
  record->inOpen = 1;
  heap[openCount] = AStarOpenEntry{OpenKey(record->f, ++openOrder), record};
  HeapUp(openCount++);
}

AStarSearchRecord* AStarSearch::OpenPop() {
  if (openCount == 0) return nullptr;
  AStarSearchRecord* r = heap[0].record;
  r->inOpen = 0;
  if (--openCount > 0) {
    // The hole at the top goes down along the least children to the bottom,
    // and the last entry goes up from there: it mostly belongs near the
    // bottom, and the way down then takes no decision on it.
    const AStarOpenEntry last = heap[openCount];
    uint32_t at = 0;
    for (uint32_t first = 1; first < openCount; first = at * kOpenArity + 1) {
      const uint32_t end = first + kOpenArity < openCount ? first + kOpenArity : openCount;
      const uint32_t child = OpenLeastChild(heap, first, end);
      heap[at] = heap[child];
      heap[at].record->openAt = at;
      at = child;
    }
    heap[at] = last;
    HeapUp(at);
  }
  return r;
}

bool AStarSearch_Run(AStarSearch* search, uint32_t start, List* out) {
  bool found = false;
  AStarSearchRecord* goal = nullptr;
  if (search->Begin(start)) {
    if (AStarSearchRecord* s = RecordFor(search, start)) {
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
        if (!search->IsNeighbourUsable(node, i) || !search->GetNeighbour(node, i, &neighbour))
          continue;
        AStarSearchRecord* r = RecordFor(search, neighbour);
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

uint64_t AStarSearch_PoolBlocksInUse() {
  uint64_t used = 0;
  for (BlockPoolChunk* c = Pool().first; c; c = c->next) used += c->used;
  return used;
}
