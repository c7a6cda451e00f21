// The A* search core (see the header).
#include "ai/behaviour/locomotion/astar_search.h"

#include "foundation/containers/list.h"
#include "foundation/memory/block_pool.h"

// A link of the open list or of a bucket chain; one 32-byte block too.
struct AStarSearch::Link {
  AStarSearchRecord* record;
  Link* prev;  // open list only
  Link* next;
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

}  // namespace

AStarSearch::~AStarSearch() { End(); }

void AStarSearch::End() {
  for (Link* l = open; l;) {
    Link* next = l->next;
    BlockPool_Free(&Pool(), l);
    l = next;
  }
  open = nullptr;
  for (Link*& head : buckets) {
    for (Link* l = head; l;) {
      Link* next = l->next;
      BlockPool_Free(&Pool(), l->record);
      BlockPool_Free(&Pool(), l);
      l = next;
    }
    head = nullptr;
  }
  recordCount = 0;
}

AStarSearchRecord* AStarSearch::RecordOf(uint32_t node) {
  Link** head = &buckets[Bucket(node)];
  for (Link* l = *head; l; l = l->next)
    if (l->record->node == node) return l->record;
  auto* r = static_cast<AStarSearchRecord*>(BlockPool_Alloc(&Pool()));
  if (!r) return nullptr;
  auto* l = static_cast<Link*>(BlockPool_Alloc(&Pool()));
  if (!l) {
    BlockPool_Free(&Pool(), r);
    return nullptr;
  }
  *r = AStarSearchRecord{node, 1e30f, 0.0f, 1e30f, 0, nullptr};
  l->record = r;
  l->prev = nullptr;
  l->next = *head;
  *head = l;
  ++recordCount;
  return r;
}

void AStarSearch::OpenInsert(AStarSearchRecord* record) {
  Link* link = nullptr;
  if (record->inOpen) {
    for (link = open; link && link->record != record; link = link->next) {
    }
    if (link) {
      if (link->prev) link->prev->next = link->next;
      else open = link->next;
      if (link->next) link->next->prev = link->prev;
    }
  }
  if (!link) link = static_cast<Link*>(BlockPool_Alloc(&Pool()));
  if (!link) return;  // out of memory: the record stays closed
  link->record = record;
  record->inOpen = 1;
  // Before the first record whose f is not smaller.
  Link* prev = nullptr;
  Link* at = open;
  while (at && at->record->f < record->f) {
    prev = at;
    at = at->next;
  }
  link->prev = prev;
  link->next = at;
  if (prev) prev->next = link;
  else open = link;
  if (at) at->prev = link;
}

AStarSearchRecord* AStarSearch::OpenPop() {
  Link* first = open;
  if (!first) return nullptr;
  open = first->next;
  if (open) open->prev = nullptr;
  AStarSearchRecord* r = first->record;
  r->inOpen = 0;
  BlockPool_Free(&Pool(), first);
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
