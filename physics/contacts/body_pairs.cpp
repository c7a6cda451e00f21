#include "physics/contacts/body_pairs.h"

#include <algorithm>
#include <cstring>

#include "foundation/memory/block_pool.h"
#include "foundation/memory/heap.h"
#include "physics/bodies/physics_body.h"
#include "physics/world/physics_world.h"

namespace {
BlockPool g_bodyPairPool(16, sizeof(BodyPair));
BodyPair* g_bodyPairHead = nullptr;
uint32_t g_bodyPairCount = 0;

// A pair node of an island's list with its full key, in the list's order.
struct IslandPairSlot {
  uint64_t key;
  uint32_t place;
  PhysicsIslandEntry* entry;
};

// The sort's buffer, kept from step to step (islands are sorted on the
// stepping thread, one after another).
IslandPairSlot* g_islandPairSlots = nullptr;
uint32_t g_islandPairSlotCapacity = 0;

// The key index: a power-of-two bucket array grown with the pair count.
// Without it (no memory) lookups walk the list, with the same results.
BodyPair** g_bodyPairBuckets = nullptr;
uint32_t g_bodyPairBucketCount = 0;

uint32_t BodyPairBucket(uint64_t key, uint32_t count) {
  return uint32_t((key * 0x9E3779B97F4A7C15ull) >> 32) & (count - 1);
}

void BodyPairIndexInsert(BodyPair* p) {
  if (!g_bodyPairBuckets) return;
  const uint32_t b = BodyPairBucket(p->key, g_bodyPairBucketCount);
  p->hashNext = g_bodyPairBuckets[b];
  g_bodyPairBuckets[b] = p;
}

void BodyPairIndexRemove(BodyPair* p) {
  if (!g_bodyPairBuckets) return;
  BodyPair** link = &g_bodyPairBuckets[BodyPairBucket(p->key, g_bodyPairBucketCount)];
  while (*link && *link != p) link = &(*link)->hashNext;
  if (*link) *link = p->hashNext;
}

void BodyPairIndexFree() {
  Heap_Free(g_bodyPairBuckets);
  g_bodyPairBuckets = nullptr;
  g_bodyPairBucketCount = 0;
}

// Grows the index to at least twice the pair count (at least 256 buckets).
void BodyPairIndexReserve() {
  if (g_bodyPairBuckets && g_bodyPairCount < g_bodyPairBucketCount) return;
  uint32_t count = g_bodyPairBucketCount ? g_bodyPairBucketCount * 2 : 256;
  while (count < g_bodyPairCount * 2) count *= 2;
  BodyPair** buckets = static_cast<BodyPair**>(Heap_AllocArray(sizeof(BodyPair*), count));
  if (!buckets) return;  // the old index (or the list walk) still answers
  std::memset(buckets, 0, sizeof(BodyPair*) * count);
  Heap_Free(g_bodyPairBuckets);
  g_bodyPairBuckets = buckets;
  g_bodyPairBucketCount = count;
  for (BodyPair* p = g_bodyPairHead; p; p = p->next) BodyPairIndexInsert(p);
}

bool BodyPairBoxesOverlap(const Aabb& a, const Aabb& b) {
  return a.minX <= b.maxX && a.maxX >= b.minX && a.minY <= b.maxY && a.maxY >= b.minY && a.minZ <= b.maxZ &&
         a.maxZ >= b.minZ;
}

bool BodyPairStaticOrKinematic(const PhysicsBody* b) { return (b->flags & (kBodyStatic | kBodyKinematic)) != 0; }

// Unlinks the pair at *link from the list and the index and frees it.
void BodyPairRelease(BodyPair** link) {
  BodyPair* p = *link;
  *link = p->next;
  BodyPairIndexRemove(p);
  --g_bodyPairCount;
  BlockPool_Free(&g_bodyPairPool, p);
}
}  // namespace

BodyPair* BodyPairs_Find(uint64_t key) {
  if (g_bodyPairBuckets) {
    for (BodyPair* p = g_bodyPairBuckets[BodyPairBucket(key, g_bodyPairBucketCount)]; p; p = p->hashNext)
      if (p->key == key) return p;
    return nullptr;
  }
  for (BodyPair* p = g_bodyPairHead; p; p = p->next)
    if (p->key == key) return p;
  return nullptr;
}

BodyPairEntry* BodyPair_Get(PhysicsBody* a, PhysicsBody* b) {
  // The tests only decide whether the two pair, so their order is free:
  // the boxes come first, because most reports of a crowded cell are of
  // boxes apart, and the box lies next to the ids in the body record (the
  // flags and masks are further away, on other cache lines).
  if (!BodyPairBoxesOverlap(a->box, b->box)) return nullptr;
  if (b->id == a->ignoredBodyId || a->id == b->ignoredBodyId) return nullptr;
  if ((a->flags & kBodyDisabled) || (b->flags & kBodyDisabled)) return nullptr;
  if (!(a->collisionMask & b->collisionCategories) || !(a->collisionCategories & b->collisionMask)) return nullptr;
  const uint64_t key = BodyPair_Key(a->id, b->id);
  BodyPair* pair = BodyPairs_Find(key);
  const bool made = pair == nullptr;
  if (made) {
    pair = static_cast<BodyPair*>(BlockPool_Alloc(&g_bodyPairPool));
    if (!pair) return nullptr;
    std::memset(pair, 0, sizeof(BodyPair));
    pair->key = key;
  }
  BodyPairEntry* e = &pair->entry;
  e->stepStamp = Physics_World()->stepCounter;
  e->key = key;
  if (made) {
    ++g_bodyPairCount;
    // A growing index is rebuilt from the list, so the new pair joins the
    // list only after it: filed twice, it would chain to itself.
    BodyPairIndexReserve();
    pair->next = g_bodyPairHead;
    g_bodyPairHead = pair;
    BodyPairIndexInsert(pair);
    e->first = a;
    e->second = b;
    e->impactFrame = -1;
    const float sum = PhysicsBody_InverseMass(a) + PhysicsBody_InverseMass(b);
    e->reducedMass = sum > 0.0f ? 1.0f / sum : 0.0f;
  }
  Island_AddPair(a, b, e);
  return e;
}

void BodyPairs_PruneStale(uint32_t stepCounter) {
  BodyPair** link = &g_bodyPairHead;
  while (*link) {
    if ((*link)->entry.stepStamp != stepCounter)
      BodyPairRelease(link);
    else
      link = &(*link)->next;
  }
}

void PhysicsBody_RemovePairs(PhysicsBody* body) {
  BodyPair** link = &g_bodyPairHead;
  while (*link) {
    BodyPair* p = *link;
    if (p->entry.first == body || p->entry.second == body) {
      PhysicsBody* first = p->entry.first;
      PhysicsBody* second = p->entry.second;
      BodyPairRelease(link);
      PhysicsBody_Wake(first);
      PhysicsBody_Wake(second);
    } else {
      link = &p->next;
    }
  }
}

void BodyPairs_FreeAll() {
  while (g_bodyPairHead) BodyPairRelease(&g_bodyPairHead);
  g_bodyPairCount = 0;
  BodyPairIndexFree();
  Heap_Free(g_islandPairSlots);
  g_islandPairSlots = nullptr;
  g_islandPairSlotCapacity = 0;
}

uint32_t BodyPairs_Count() { return g_bodyPairCount; }
BodyPair* BodyPairs_Head() { return g_bodyPairHead; }

void Island_Join(PhysicsBody* a, PhysicsBody* b) {
  const bool aOut = BodyPairStaticOrKinematic(a);
  const bool bOut = BodyPairStaticOrKinematic(b);
  if (!a->island && !b->island) {
    PhysicsIsland* island = PhysicsIsland_Create();
    if (!island) return;
    if (!aOut) PhysicsIsland_AddBody(island, a);
    if (!bOut) PhysicsIsland_AddBody(island, b);
  } else if (!a->island) {
    if (!aOut) PhysicsIsland_AddBody(b->island, a);
  } else if (!b->island) {
    if (!bOut) PhysicsIsland_AddBody(a->island, b);
  } else if (a->island != b->island) {
    PhysicsIsland_Merge(a->island, b->island);
  }
}

void Island_AddPair(PhysicsBody* a, PhysicsBody* b, BodyPairEntry* entry) {
  const uint32_t step = Physics_World()->stepCounter;
  Island_Join(a, b);
  PhysicsIsland* island = a->island ? a->island : b->island;
  if (!island || !entry) return;
  // Filed only where both bodies are (static and kinematic ones join none):
  // a pair beside a body of no island, or of another one, would let two
  // solves write that body.
  if ((!BodyPairStaticOrKinematic(a) && a->island != island) || (!BodyPairStaticOrKinematic(b) && b->island != island))
    return;
  // Islands only merge within a step, so an entry filed this step is still
  // in the list of the island that holds its bodies.
  if (entry->filedStep == step + 1) return;
  BodyPairIslandNode* node =
      static_cast<BodyPairIslandNode*>(PhysicsIsland_AllocateNode(sizeof(BodyPairIslandNode)));
  if (!node) return;  // out of memory: the pair is left out of this step
  node->entry = entry;
  node->link.key = uint32_t(entry->key);
  // Filed at the head; Island_SortPairs orders the list once all are in.
  node->link.next = island->listA;
  island->listA = &node->link;
  entry->filedStep = step + 1;
}

namespace {
bool IslandPairSlotsHold(uint32_t count) {
  if (count <= g_islandPairSlotCapacity) return true;
  uint32_t grown = g_islandPairSlotCapacity ? g_islandPairSlotCapacity : 256;
  while (grown < count) grown *= 2;
  auto* fresh = static_cast<IslandPairSlot*>(Heap_AllocArray(sizeof(IslandPairSlot), grown));
  if (!fresh) return false;
  Heap_Free(g_islandPairSlots);
  g_islandPairSlots = fresh;
  g_islandPairSlotCapacity = grown;
  return true;
}

uint64_t IslandPairKey(const PhysicsIslandEntry* e) {
  return reinterpret_cast<const BodyPairIslandNode*>(e)->entry->key;
}

// Merge sort of a pair list by the full key, equal keys in list order: the
// answer when no buffer could be had.
PhysicsIslandEntry* IslandSortPairList(PhysicsIslandEntry* list) {
  if (!list || !list->next) return list;
  PhysicsIslandEntry* slow = list;
  for (PhysicsIslandEntry* fast = list->next; fast && fast->next; fast = fast->next->next) slow = slow->next;
  PhysicsIslandEntry* b = IslandSortPairList(slow->next);
  slow->next = nullptr;
  PhysicsIslandEntry* a = IslandSortPairList(list);
  PhysicsIslandEntry* merged = nullptr;
  PhysicsIslandEntry** tail = &merged;
  while (a && b) {
    PhysicsIslandEntry** from = IslandPairKey(a) <= IslandPairKey(b) ? &a : &b;
    *tail = *from;
    tail = &(*from)->next;
    *from = (*from)->next;
  }
  *tail = a ? a : b;
  return merged;
}
}  // namespace

// The keys are read once into an array and sorted there (the list walk
// reads each pair record once, not at every comparison); ties keep the
// list's order, so the result is the merge sort's.
void Island_SortPairs(PhysicsIsland* island) {
  PhysicsIslandEntry* list = island->listA;
  if (!list || !list->next) return;
  uint32_t count = 0;
  for (PhysicsIslandEntry* e = list; e; e = e->next) ++count;
  if (!IslandPairSlotsHold(count)) {
    island->listA = IslandSortPairList(list);
    return;
  }
  IslandPairSlot* slots = g_islandPairSlots;
  uint32_t k = 0;
  bool sorted = true;
  for (PhysicsIslandEntry* e = list; e; e = e->next, ++k) {
    slots[k] = IslandPairSlot{IslandPairKey(e), k, e};
    if (k && slots[k].key < slots[k - 1].key) sorted = false;
  }
  if (sorted) return;
  std::sort(slots, slots + count, [](const IslandPairSlot& a, const IslandPairSlot& b) {
    return a.key < b.key || (a.key == b.key && a.place < b.place);
  });
  for (uint32_t i = 0; i + 1 < count; ++i) slots[i].entry->next = slots[i + 1].entry;
  slots[count - 1].entry->next = nullptr;
  island->listA = slots[0].entry;
}
