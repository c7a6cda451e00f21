// Free lists of small integer ids for the slots of fixed tables, and pools
// that string such lists together with element storage so a table can grow
// block by block while every element keeps its id.
//
// An IdBlock holds a permutation of 0..size-1: ids[used..size-1] are free,
// in the order they will be handed out; ids[0..used-1] are in use. A fresh
// block hands out 0, 1, 2, ... until the first release.
//
//   IdBlock block;
//   IdBlock_Construct(&block, 15);
//   int32_t id = IdBlock_Allocate(&block);   // -1 when exhausted
//   block.Release(id);
#pragma once
#include <cstdint>
#include <new>

class IdBlock {
 public:
  IdBlock() = default;
  virtual ~IdBlock();
  // Plain block: the id goes back on the free list at ids[used - 1]; the
  // in-use part is not kept exact. Ids outside 0..size-1 (and -1) are ignored.
  virtual void Release(int32_t id);

  IdBlock(const IdBlock&) = delete;
  IdBlock& operator=(const IdBlock&) = delete;

  int32_t* ids = nullptr;
  uint32_t size = 0;
  int32_t used = 0;
};

// A block whose in-use part holds exactly the live ids, so lookups and walks
// can trust it. Releasing an id that is not in use changes nothing.
class TrackedIdBlock : public IdBlock {
 public:
  void Release(int32_t id) override;
};

// ids 0..n-1, none in use. False (block left empty) when out of memory.
bool IdBlock_Construct(IdBlock* block, uint32_t n);
// Releases the ids array.
void IdBlock_Destruct(IdBlock* block);
// The next free id, or -1 when the block is exhausted.
inline int32_t IdBlock_Allocate(IdBlock* block) {
  if (block->used < 0 || uint32_t(block->used) >= block->size) return -1;
  return block->ids[block->used++];
}
// Whether id is in use (meaningful for tracked blocks).
bool IdBlock_IsUsed(const IdBlock* block, int32_t id);

// How an id pool makes and unmakes its elements.
struct IdPoolElementType {
  uint64_t size;
  void (*construct)(void* element);  // may be null (memory zeroed)
  void (*destruct)(void* element);   // may be null
};

struct IdPoolNode {
  uint8_t* elements;  // blockSize elements
  TrackedIdBlock block;
  int32_t base;
  IdPoolNode* next;
};

struct IdPool {
  IdPoolNode* head = nullptr;
  uint32_t blockSize = 0;  // ids and elements per node
  int32_t firstBase = 0;   // base id of the first node ever made
  const IdPoolElementType* type = nullptr;
};

// Sets up an empty pool (no nodes yet). A block size of 0 is taken as 1.
void IdPool_Init(IdPool* pool, const IdPoolElementType* type, uint32_t blockSize, int32_t firstBase = 0);
// A new id (its element constructed when its node was made), or -1 when no
// node can be made.
int32_t IdPool_Allocate(IdPool* pool);
// The element of a live id, or null for -1, unknown and released ids.
void* IdPool_Lookup(IdPool* pool, int32_t id);
// Returns the id to its node; unknown ids change nothing. The element stays
// constructed and is reused by a later allocation of the same id.
void IdPool_Release(IdPool* pool, int32_t id);
// Visits every live element, node by node from the head and within a node
// from the last id in use down to the first. The visitor may release the id
// it is visiting.
void IdPool_Walk(IdPool* pool, void (*visit)(void* element, int32_t id, void* context), void* context);
// Releases `node` and every node after it, with their elements.
void IdPool_FreeNodes(IdPool* pool, IdPoolNode* node);
// IdPool_FreeNodes on the head; the pool is empty again.
void IdPool_Shutdown(IdPool* pool);

// The element type record of a C++ type.
template <class T>
const IdPoolElementType* IdPool_TypeOf() {
  static const IdPoolElementType type = {
      sizeof(T), [](void* p) { new (p) T(); }, [](void* p) { static_cast<T*>(p)->~T(); }};
  return &type;
}
