// The A* search core (see the header).
#include "ai/behaviour/locomotion/astar_search.h"

#include <cstring>

#include "foundation/containers/list.h"
#include "foundation/memory/block_pool.h"
#include "foundation/memory/heap.h"

// A link of the open list (prev, next; `open` the record's table link) or
// of a bucket chain (next; `open` the record's open-list link while it is
// open); one 32-byte block too.
struct AStarSearch::Link {
  AStarSearchRecord* record;
  union {
    Link* prev;    // open list
    uint32_t key;  // bucket chain: the record's node, compared without a visit to the record
  };
  Link* next;
  Link* open;
};
static_assert(sizeof(AStarSearch::Link) <= 32);

namespace {

// The shared pool: empty until the first search, its chunks freed as their
// last block goes and at exit.
BlockPool& Pool() {
  static BlockPool pool(256, 32);
  return pool;
}

uint32_t Bucket(uint32_t node) { return node & (kAStarBuckets - 1); }

// Blocks a search takes from the pool at once.
constexpr uint32_t kAStarBlockBatch = 64;

}  // namespace

AStarSearch::~AStarSearch() {
  End();
  Heap_Free(index);
  Heap_Free(held);
}

namespace {
inline uint32_t IndexHome(uint32_t node, uint32_t mask) {
  uint32_t h = node * 2654435769u;
  h ^= h >> 16;
  return h & mask;
}
}  // namespace

AStarSearch::Link* AStarSearch::IndexFind(uint32_t node) const {
  if (!index) return nullptr;
  for (uint32_t i = IndexHome(node, indexMask);; i = (i + 1) & indexMask) {
    Link* l = index[i];
    if (!l || l->key == node) return l;
  }
}

// Room for one more record: the index doubled (its links placed again) when
// it would pass half full. False when no larger index could be had.
bool AStarSearch::IndexReserve() {
  const uint32_t slots = index ? indexMask + 1 : 0;
  if (slots && (recordCount + 1) * 2 <= slots) return true;
  const uint32_t grown = slots ? slots * 2 : 1024;
  if (grown > (1u << 28)) return false;
  auto** fresh = static_cast<Link**>(Heap_AllocArray(sizeof(Link*), grown));
  if (!fresh) return false;
  std::memset(fresh, 0, sizeof(Link*) * grown);
  const uint32_t mask = grown - 1;
  for (Link* head : buckets)
    for (Link* l = head; l; l = l->next) {
      uint32_t i = IndexHome(l->key, mask);
      while (fresh[i]) i = (i + 1) & mask;
      fresh[i] = l;
    }
  Heap_Free(index);
  index = fresh;
  indexMask = mask;
  return true;
}

void* AStarSearch::TakeBlock() {
  if (!reserve) {
    if (blocksHeld + kAStarBlockBatch > heldCapacity) {
      const uint32_t grown = heldCapacity ? heldCapacity * 2 : 1024;
      auto** list = static_cast<void**>(Heap_AllocArray(sizeof(void*), grown));
      if (!list) return nullptr;
      if (blocksHeld) std::memcpy(list, held, sizeof(void*) * blocksHeld);
      Heap_Free(held);
      held = list;
      heldCapacity = grown;
    }
    BlockPool& pool = Pool();
    RecursiveLock_Lock(&pool.lock);
    const uint32_t first = blocksHeld;
    for (uint32_t i = 0; i < kAStarBlockBatch; ++i) {
      void* block = BlockPool_Alloc(&pool);
      if (!block) break;
      held[blocksHeld++] = block;
    }
    RecursiveLock_Unlock(&pool.lock);
    // Into the reserve last first, so that they are handed out in the
    // pool's order.
    for (uint32_t i = blocksHeld; i > first; --i) {
      *static_cast<void**>(held[i - 1]) = reserve;
      reserve = held[i - 1];
    }
    if (!reserve) return nullptr;
  }
  void* block = reserve;
  reserve = *static_cast<void**>(block);
  return block;
}

void AStarSearch::End() {
  // Every block goes back under one hold of the pool's lock, newest first.
  if (blocksHeld) {
    BlockPool& pool = Pool();
    RecursiveLock_Lock(&pool.lock);
    for (uint32_t i = blocksHeld; i > 0; --i) BlockPool_Free(&pool, held[i - 1]);
    RecursiveLock_Unlock(&pool.lock);
  }
  blocksHeld = 0;
  reserve = nullptr;
  open = nullptr;
  openTail = nullptr;
  lastLink = nullptr;
  spare = nullptr;
  for (Link*& head : buckets) head = nullptr;
  if (index && recordCount) std::memset(index, 0, sizeof(Link*) * (indexMask + 1));
  recordCount = 0;
}

AStarSearchRecord* AStarSearch::RecordOf(uint32_t node) {
  Link** head = &buckets[Bucket(node)];
  if (Link* l = IndexFind(node)) {
    lastLink = l;
    return l->record;
  }
  if (!IndexReserve()) return nullptr;
  auto* r = static_cast<AStarSearchRecord*>(TakeBlock());
  if (!r) return nullptr;
  auto* l = static_cast<Link*>(TakeBlock());
  if (!l) {
    *reinterpret_cast<void**>(r) = reserve;
    reserve = r;
    return nullptr;
  }
  *r = AStarSearchRecord{node, 1e30f, 0.0f, 1e30f, 0, nullptr};
  l->record = r;
  l->key = node;
  l->open = nullptr;
  l->next = *head;
  *head = l;
  uint32_t i = IndexHome(node, indexMask);
  while (index[i]) i = (i + 1) & indexMask;
  index[i] = l;
  lastLink = l;
  ++recordCount;
  return r;
}

AStarSearch::Link* AStarSearch::TableLink(const AStarSearchRecord* record) {
  if (lastLink && lastLink->record == record) return lastLink;
  return IndexFind(record->node);
}

void AStarSearch::OpenUnlink(Link* link) {
  if (link->prev) link->prev->next = link->next;
  else open = link->next;
  if (link->next) link->next->prev = link->prev;
  else openTail = link->prev;
}

void AStarSearch::OpenInsert(AStarSearchRecord* record) {
  Link* entry = TableLink(record);
  Link* link = entry && record->inOpen ? entry->open : nullptr;
  if (link) {
    OpenUnlink(link);
  } else if (spare) {
    link = spare;
    spare = spare->next;
  } else {
    link = static_cast<Link*>(TakeBlock());
  }
  if (!link) return;  // out of memory: the record stays closed
  link->record = record;
  link->open = entry;  // an open link points back at the table's
  record->inOpen = 1;
  if (entry) entry->open = link;
  // Before the first record whose f is not smaller, that is after the last
  // one whose f is smaller: found from the back, where new records with
  // their larger f mostly go.
  Link* prev = openTail;
  while (prev && !(prev->record->f < record->f)) prev = prev->prev;
  Link* at = prev ? prev->next : open;
  link->prev = prev;
  link->next = at;
  if (prev) prev->next = link;
  else open = link;
  if (at) at->prev = link;
  else openTail = link;
}

AStarSearchRecord* AStarSearch::OpenPop() {
  Link* first = open;
  if (!first) return nullptr;
  OpenUnlink(first);
  AStarSearchRecord* r = first->record;
  r->inOpen = 0;
  if (first->open) first->open->open = nullptr;
  // Kept for the next insertion: the search opens about as many records as
  // it takes out.
  first->next = spare;
  spare = first;
  return r;
}

bool AStarSearch_Run(AStarSearch* search, uint32_t start, List* out) {
  bool found = false;
  AStarSearchRecord* goal = nullptr;
  if (search->Begin(start)) {
    if (AStarSearchRecord* s = search->RecordOf(start)) {
      s->g = 0.0f;
      s->h = search->Heuristic(start);
      s->f = s->h;
      search->OpenInsert(s);
    }
    while (AStarSearchRecord* current = search->OpenPop()) {
      if (search->IsGoal(current->node)) {
        goal = current;
        found = true;
        break;
      }
      uint32_t n = 0;
      if (!search->GetNeighbourCount(current->node, &n)) n = 0;
      for (uint32_t i = 0; i < n; ++i) {
        uint32_t neighbour = 0;
        if (!search->IsNeighbourUsable(current->node, i) || !search->GetNeighbour(current->node, i, &neighbour))
          continue;
        AStarSearchRecord* r = search->RecordOf(neighbour);
        if (!r) continue;
        const float c = search->Cost(current->node, i, neighbour);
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
