// The A* search core (see the header).
#include "ai/behaviour/locomotion/astar_search.h"

#include "foundation/containers/list.h"
#include "foundation/memory/block_pool.h"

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

AStarSearch::~AStarSearch() { End(); }

void* AStarSearch::TakeBlock() {
  if (!reserve) {
    BlockPool& pool = Pool();
    RecursiveLock_Lock(&pool.lock);
    for (uint32_t i = 0; i < kAStarBlockBatch; ++i) {
      void* block = BlockPool_Alloc(&pool);
      if (!block) break;
      *static_cast<void**>(block) = reserve;
      reserve = block;
      ++blocksHeld;
    }
    RecursiveLock_Unlock(&pool.lock);
    if (!reserve) return nullptr;
  }
  void* block = reserve;
  reserve = *static_cast<void**>(block);
  return block;
}

void AStarSearch::End() {
  // Every block goes back under one hold of the pool's lock.
  BlockPool& pool = Pool();
  if (blocksHeld) RecursiveLock_Lock(&pool.lock);
  for (Link* l = open; l;) {
    Link* next = l->next;
    BlockPool_Free(&pool, l);
    l = next;
  }
  open = nullptr;
  openTail = nullptr;
  lastLink = nullptr;
  for (Link* l = spare; l;) {
    Link* next = l->next;
    BlockPool_Free(&pool, l);
    l = next;
  }
  spare = nullptr;
  for (Link*& head : buckets) {
    for (Link* l = head; l;) {
      Link* next = l->next;
      BlockPool_Free(&pool, l->record);
      BlockPool_Free(&pool, l);
      l = next;
    }
    head = nullptr;
  }
  for (void* b = reserve; b;) {
    void* next = *static_cast<void**>(b);
    BlockPool_Free(&pool, b);
    b = next;
  }
  reserve = nullptr;
  if (blocksHeld) RecursiveLock_Unlock(&pool.lock);
  blocksHeld = 0;
  recordCount = 0;
}

AStarSearchRecord* AStarSearch::RecordOf(uint32_t node) {
  Link** head = &buckets[Bucket(node)];
  // A record found moves to the front of its chain: the search keeps
  // touching the nodes round its frontier.
  for (Link *l = *head, *before = nullptr; l; before = l, l = l->next) {
    if (l->key != node) continue;
    if (before) {
      before->next = l->next;
      l->next = *head;
      *head = l;
    }
    lastLink = l;
    return l->record;
  }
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
  lastLink = l;
  ++recordCount;
  return r;
}

AStarSearch::Link* AStarSearch::TableLink(const AStarSearchRecord* record) {
  if (lastLink && lastLink->record == record) return lastLink;
  for (Link* l = buckets[Bucket(record->node)]; l; l = l->next)
    if (l->key == record->node) return l;
  return nullptr;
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
