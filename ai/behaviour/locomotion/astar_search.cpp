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

using astar_detail::IndexHome;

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

// A record not found yet: made in the empty slot its probe ended at (found
// again when the index had to grow first).
AStarSearchRecord* AStarSearch::MakeRecord(uint32_t node, uint32_t slot) {
  if (!index || (recordCount + 1) * 4 > indexMask + 1) {
    if (!IndexReserve()) return nullptr;
    slot = IndexHome(node, indexMask);
    while (index[slot]) slot = (slot + 1) & indexMask;
  }
  if (recordCount == blocksHeld && !TakeBatch()) return nullptr;
  auto* r = static_cast<AStarSearchRecord*>(held[recordCount]);
  *r = AStarSearchRecord{node, 1e30f, 0.0f, 1e30f, 0, 0, nullptr};
  index[slot] = r;
  ++recordCount;
  return r;
}

AStarSearchRecord* AStarSearch::RecordOf(uint32_t node) { return RecordFor(node); }

bool AStarSearch::HeapGrow() {
  const uint32_t grown = heapCapacity ? heapCapacity * 2 : 256;
  auto* fresh =
      grown > (1u << 28) ? nullptr : static_cast<AStarOpenEntry*>(Heap_AllocArray(sizeof(AStarOpenEntry), grown));
  if (!fresh) return false;
  if (openCount) std::memcpy(fresh, heap, sizeof(AStarOpenEntry) * openCount);
  Heap_Free(heap);
  heap = fresh;
  heapCapacity = grown;
  return true;
}

bool AStarSearch_Run(AStarSearch* search, uint32_t start, List* out) {
  return AStarSearch_RunWith(search, start, out);
}

uint64_t AStarSearch_PoolBlocksInUse() {
  uint64_t used = 0;
  for (BlockPoolChunk* c = Pool().first; c; c = c->next) used += c->used;
  return used;
}
