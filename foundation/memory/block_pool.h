// Pools of fixed-size blocks for small records (typed values, list and chain
// nodes, timer entries). Blocks come from chunks of `blocksPerChunk` blocks;
// a chunk is made on demand, put in front of the list, and given back to the
// heap as soon as its last block is freed, so an idle pool holds no memory.
// Every operation takes the pool's recursive lock, so a callback run under
// the lock may allocate from the same pool.
//
//   BlockPool pool(256, 24);            // or BlockPool_New(256, 24)
//   void* rec = BlockPool_Alloc(&pool); // null when no chunk can be made
//   BlockPool_Free(&pool, rec);
#pragma once
#include <cstdint>

#include "foundation/memory/allocator.h"
#include "foundation/memory/recursive_lock.h"

// A chunk header: 32 bytes from the heap in front of its data block.
struct BlockPoolChunk {
  uint8_t* data;           // blocksPerChunk x blockSize bytes
  void* freeHead;          // first free block; each free block's first 8 bytes link the next
  uint64_t used;           // blocks handed out
  BlockPoolChunk* next;
};
static_assert(sizeof(BlockPoolChunk) == 32);

struct BlockPool {
  BlockPoolChunk* first = nullptr;
  uint64_t blocksPerChunk = 0;
  uint64_t blockSize = 0;  // at least 8 and a multiple of 8 (a free block holds the link)
  RecursiveLock lock;

  BlockPool(uint64_t blocksPerChunk, uint64_t blockSize);
  ~BlockPool();  // releases every chunk
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;
};

// A pool record from the heap (null when out of memory); BlockPool_Delete
// releases it with its chunks.
BlockPool* BlockPool_New(uint64_t blocksPerChunk, uint64_t blockSize);
void BlockPool_Delete(BlockPool* pool);

// Out-of-line halves of alloc and free, run with the pool's lock held: the
// chunk walk, making a chunk and releasing one.
void* BlockPool_AllocLocked(BlockPool* pool);
void BlockPool_FreeLocked(BlockPool* pool, void* block);

// Whether a byte offset into a chunk starts a block. Power-of-two sizes (the
// shared pools) need only a mask; other sizes divide, in 32 bits when the
// numbers allow, which is far cheaper than a 64-bit division.
inline bool BlockPool_IsBlockStart(uint64_t offset, uint64_t size) {
  if ((size & (size - 1)) == 0) return (offset & (size - 1)) == 0;
  if ((offset | size) <= UINT32_MAX) return uint32_t(offset) % uint32_t(size) == 0;
  return offset % size == 0;
}

// A block of the pool's block size (content undefined), or null when no
// chunk can be made. Inline for the common case, a free block in the first
// chunk.
inline void* BlockPool_Alloc(BlockPool* pool) {
  RecursiveLock_Lock(&pool->lock);
  void* block;
  BlockPoolChunk* chunk = pool->first;
  if (chunk && chunk->freeHead) [[likely]] {
    block = chunk->freeHead;
    chunk->freeHead = *static_cast<void**>(block);
    ++chunk->used;
  } else {
    block = BlockPool_AllocLocked(pool);
  }
  RecursiveLock_Unlock(&pool->lock);
  return block;
}

// Gives a block back to the chunk that holds it; a chunk whose last block
// returns is released at once. Null and blocks the pool does not hold are
// ignored. Inline for the common case, a block of the first chunk that is
// not its last one in use.
inline void BlockPool_Free(BlockPool* pool, void* block) {
  if (!block) return;
  RecursiveLock_Lock(&pool->lock);
  BlockPoolChunk* chunk = pool->first;
  // Unsigned: an address below the data wraps to a huge offset, so one
  // compare tests both ends of the chunk.
  const uint64_t offset = chunk ? uint64_t(reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(chunk->data)) : 0;
  if (chunk && offset < pool->blocksPerChunk * pool->blockSize && chunk->used > 1 &&
      BlockPool_IsBlockStart(offset, pool->blockSize)) [[likely]] {
    *static_cast<void**>(block) = chunk->freeHead;
    chunk->freeHead = block;
    --chunk->used;
  } else {
    BlockPool_FreeLocked(pool, block);
  }
  RecursiveLock_Unlock(&pool->lock);
}
// Up to `count` blocks into `out` under one hold of the lock (fewer when
// no chunk can be made); the number taken. The blocks come in the order
// that as many BlockPool_Alloc calls would give.
uint32_t BlockPool_AllocBatch(BlockPool* pool, void** out, uint32_t count);
// Gives back `count` blocks, from blocks[count - 1] down to blocks[0],
// under one hold of the lock: the same as that many BlockPool_Free calls.
void BlockPool_FreeBatch(BlockPool* pool, void* const* blocks, uint32_t count);
// Releases `chunk` and every chunk after it (data and headers).
void BlockPool_FreeChunks(BlockPoolChunk* chunk);
// Number of chunks the pool holds now.
uint32_t BlockPool_ChunkCount(BlockPool* pool);

// The shared pools of small typed values: 8 bytes x 2048, 16 x 1024 and
// 32 x 128 blocks per chunk. They exist from the first use and for the whole
// run.
BlockPool* BlockPool_Shared8();
BlockPool* BlockPool_Shared16();
BlockPool* BlockPool_Shared32();
// The shared pool of the size class of `size` bytes (at most 8, 16 or 32),
// or null when the size is above 32.
BlockPool* BlockPool_ForSize(uint64_t size);

// An allocator object whose nodes come from a block pool of its own: a
// container that makes many equal nodes (a hash table's) gets them from
// chunks of `blocksPerChunk` instead of one heap allocation each. Nodes
// larger than the block size are refused (null); arrays come from the
// aligned heap.
class BlockPoolAllocator : public Allocator {
 public:
  BlockPoolAllocator(uint64_t blocksPerChunk, uint64_t nodeSize) : pool_(blocksPerChunk, nodeSize) {}
  void* AllocNode(uint64_t size) override;
  void FreeNode(void* node) override;
  void* AllocArray(uint64_t elementSize, uint64_t count) override;
  void FreeArray(void* items) override;

  BlockPool* pool() { return &pool_; }

 private:
  BlockPool pool_;
};
