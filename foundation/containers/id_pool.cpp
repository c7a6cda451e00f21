/*
 * Hands out integer ids from permutation arrays and ties them to element storage that grows one
 * node at a time. Each pool node covers blockSize consecutive ids from its base, and its elements
 * never move, so an element's address holds until the node is destroyed. Elements are constructed
 * with their node and destructed with it; allocating and releasing ids in between runs neither.
 */
#include "foundation/containers/id_pool.h"

#include <cstring>

#include "foundation/memory/heap.h"

IdBlock::~IdBlock() { IdBlock_Destruct(this); }

void IdBlock::Release(int32_t id) {
  if (used < 1 || id == -1) return;
  // An id the block never had would be handed out later as a valid slot of
  // the owner's table: refuse it.
  if (id < 0 || uint32_t(id) >= size) return;
  // Overwrites the last in-use entry, whichever id that is. With 0, 1, 2 handed out, releasing 0
  // leaves 0, 1, 0 and used at 2: the next allocation gives 0, but the in-use part no longer lists
  // 2.
  ids[used - 1] = id;
  --used;
}

// Swaps the id with the last one in use, so the array stays a permutation. Releasing 0 from 0, 1,
// 2 gives 2, 1, 0 with used at 2, and 0 is handed out next.
void TrackedIdBlock::Release(int32_t id) {
  if (used < 1) return;
  for (int32_t i = 0; i < used; ++i) {
    if (ids[i] != id) continue;
    --used;
    ids[i] = ids[used];
    ids[used] = id;
    return;
  }
}

// Drops the block's previous array first, so ids handed out earlier lose their meaning. The limit
// on n keeps each id within int32_t.
bool IdBlock_Construct(IdBlock* block, uint32_t n) {
  IdBlock_Destruct(block);
  if (n > uint32_t(INT32_MAX)) return false;
  int32_t* ids = static_cast<int32_t*>(Heap_AllocArray(sizeof(int32_t), n));
  if (!ids) return false;
  for (uint32_t i = 0; i < n; ++i) ids[i] = int32_t(i);
  block->ids = ids;
  block->size = n;
  block->used = 0;
  return true;
}

void IdBlock_Destruct(IdBlock* block) {
  Heap_Free(block->ids);
  block->ids = nullptr;
  block->size = 0;
  block->used = 0;
}

bool IdBlock_IsUsed(const IdBlock* block, int32_t id) {
  for (int32_t i = 0; i < block->used; ++i)
    if (block->ids[i] == id) return true;
  return false;
}

namespace {

uint8_t* ElementAt(const IdPool* pool, const IdPoolNode* node, uint32_t index) {
  return node->elements + uint64_t(index) * pool->type->size;
}

// The subtraction is done in 64 bits so that distant ids and bases cannot overflow. With base 32
// and block size 16, ids 32 to 47 match.
bool NodeHolds(const IdPool* pool, const IdPoolNode* node, int32_t id) {
  int64_t offset = int64_t(id) - node->base;
  return offset >= 0 && offset < int64_t(pool->blockSize);
}

IdPoolNode* FindNode(IdPool* pool, int32_t id) {
  for (IdPoolNode* node = pool->head; node; node = node->next)
    if (NodeHolds(pool, node, id)) return node;
  return nullptr;
}

// Destructs all elements, released or not, since all were constructed together. The node was built
// by placement new, so its destructor is called by hand to free the block's ids.
void DestroyNode(IdPool* pool, IdPoolNode* node) {
  if (node->elements && pool->type->destruct)
    for (uint32_t i = 0; i < pool->blockSize; ++i) pool->type->destruct(ElementAt(pool, node, i));
  Heap_Free(node->elements);
  node->~IdPoolNode();
  Heap_Free(node);
}

}  // namespace

void IdPool_Init(IdPool* pool, const IdPoolElementType* type, uint32_t blockSize, int32_t firstBase) {
  pool->head = nullptr;
  pool->blockSize = blockSize ? blockSize : 1;
  pool->firstBase = firstBase;
  pool->type = type;
}

int32_t IdPool_Allocate(IdPool* pool) {
  for (IdPoolNode* node = pool->head; node; node = node->next) {
    int32_t id = IdBlock_Allocate(&node->block);
    if (id >= 0 && id + node->base != -1) return id + node->base;
  }
  // Lowest base of the form firstBase + k * blockSize that no node uses.
  int64_t base = pool->firstBase;
  // Nodes are in no base order, so each match restarts the scan. With block size 16 and bases 16,
  // 0 in the list, the candidate goes from 0 to 16 to 32.
  for (IdPoolNode* node = pool->head; node;) {
    if (node->base == base) {
      base += pool->blockSize;
      node = pool->head;
    } else {
      node = node->next;
    }
  }
  // The node's last id must also fit in int32_t.
  if (base + int64_t(pool->blockSize) - 1 > INT32_MAX) return -1;

  void* mem = Heap_Alloc(sizeof(IdPoolNode));
  if (!mem) return -1;
  IdPoolNode* node = new (mem) IdPoolNode();
  node->base = int32_t(base);
  node->next = nullptr;
  node->elements = static_cast<uint8_t*>(Heap_AllocArray(pool->type->size, pool->blockSize));
  if (!node->elements || !IdBlock_Construct(&node->block, pool->blockSize)) {
    // Freed and nulled here so that DestroyNode does not run destructors on elements that were
    // never constructed.
    Heap_Free(node->elements);
    node->elements = nullptr;
    DestroyNode(pool, node);
    return -1;
  }
  std::memset(node->elements, 0, uint64_t(pool->blockSize) * pool->type->size);
  if (pool->type->construct)
    for (uint32_t i = 0; i < pool->blockSize; ++i) pool->type->construct(ElementAt(pool, node, i));
  // Linked only once complete, so a failure above leaves the pool unchanged.
  node->next = pool->head;
  pool->head = node;
  return node->base + IdBlock_Allocate(&node->block);
}

void* IdPool_Lookup(IdPool* pool, int32_t id) {
  if (id == -1) return nullptr;
  IdPoolNode* node = FindNode(pool, id);
  if (!node || node->block.used == 0) return nullptr;
  int32_t local = id - node->base;
  if (!IdBlock_IsUsed(&node->block, local)) return nullptr;
  return ElementAt(pool, node, uint32_t(local));
}

void IdPool_Release(IdPool* pool, int32_t id) {
  if (id == -1) return;
  IdPoolNode* node = FindNode(pool, id);
  if (node) node->block.Release(id - node->base);
}

void IdPool_Walk(IdPool* pool, void (*visit)(void* element, int32_t id, void* context), void* context) {
  for (IdPoolNode* node = pool->head; node; node = node->next) {
    for (int32_t i = node->block.used - 1; i >= 0; --i) {
      // A visitor that releases its own id moves the last id in use into
      // this slot; that id was already visited, since the walk runs down.
      if (i >= node->block.used) continue;
      int32_t local = node->block.ids[i];
      visit(ElementAt(pool, node, uint32_t(local)), node->base + local, context);
    }
  }
}

// Does not touch the pool's head, so the caller must detach the freed nodes, as IdPool_Shutdown
// does.
void IdPool_FreeNodes(IdPool* pool, IdPoolNode* node) {
  while (node) {
    IdPoolNode* next = node->next;
    DestroyNode(pool, node);
    node = next;
  }
}

void IdPool_Shutdown(IdPool* pool) {
  IdPool_FreeNodes(pool, pool->head);
  pool->head = nullptr;
}
