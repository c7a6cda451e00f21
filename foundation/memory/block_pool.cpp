/*
 * Hands out equal blocks carved from heap chunks. A chunk threads its free blocks through their
 * own first bytes, so allocating pops and freeing pushes at the head. The fast paths work on the
 * first chunk; otherwise the functions named Locked walk the chunk list, add a chunk at the front
 * or release an empty one, and expect the caller to hold the pool's lock. Shared pools for small
 * sizes and an allocator object build on this.
 */
#include "foundation/memory/block_pool.h"

#include <new>

#include "foundation/memory/heap.h"

namespace {

// Rounds up to a multiple of 8 so that a free block can hold an aligned link: 20 becomes 24, and 0
// becomes 8.
uint64_t NormalisedBlockSize(uint64_t size) {
  if (size < 8) return 8;
  return (size + 7) & ~uint64_t(7);
}

uint64_t ChunkBytes(const BlockPool* pool) { return pool->blocksPerChunk * pool->blockSize; }

// A new chunk whose free list runs through its blocks in address order.
BlockPoolChunk* MakeChunk(const BlockPool* pool) {
  BlockPoolChunk* chunk = static_cast<BlockPoolChunk*>(Heap_Alloc(sizeof(BlockPoolChunk)));
  if (!chunk) return nullptr;
  uint8_t* data = static_cast<uint8_t*>(Heap_Alloc(ChunkBytes(pool)));
  if (!data) {
    Heap_Free(chunk);
    return nullptr;
  }
  const uint64_t size = pool->blockSize;
  uint8_t* block = data;
  // Stops one block early so that the last one gets the null link: three blocks of 16 bytes link 0
  // to 16 to 32 to null. With one block per chunk the loop does not run.
  for (uint64_t i = 0; i + 1 < pool->blocksPerChunk; ++i, block += size) *reinterpret_cast<void**>(block) = block + size;
  *reinterpret_cast<void**>(block) = nullptr;
  chunk->data = data;
  chunk->freeHead = data;
  chunk->used = 0;
  chunk->next = nullptr;
  return chunk;
}

// Needs a chunk with a free block. The link must be read here, before the caller overwrites the
// block's first bytes.
void* TakeBlock(BlockPoolChunk* chunk) {
  void* block = chunk->freeHead;
  chunk->freeHead = *static_cast<void**>(block);
  ++chunk->used;
  return block;
}

}  // namespace

BlockPool::BlockPool(uint64_t blocks, uint64_t size)
    : blocksPerChunk(blocks ? blocks : 1), blockSize(NormalisedBlockSize(size)) {
  // Most pools are used by one thread at a time for long stretches: let
  // that thread allocate without locked instructions.
  RecursiveLock_AllowBias(&lock);
  // A chunk's byte size must fit in 64 bits: cap the block count instead of
  // letting the product wrap into a short data block.
  const uint64_t maxBlocks = (uint64_t(1) << 48) / blockSize;
  if (blocksPerChunk > maxBlocks) blocksPerChunk = maxBlocks;
}

BlockPool::~BlockPool() {
  RecursiveLock_Lock(&lock);
  BlockPool_FreeChunks(first);
  first = nullptr;
  RecursiveLock_Unlock(&lock);
}

BlockPool* BlockPool_New(uint64_t blocksPerChunk, uint64_t blockSize) {
  void* mem = Heap_Alloc(sizeof(BlockPool));
  if (!mem) return nullptr;
  return new (mem) BlockPool(blocksPerChunk, blockSize);
}

void BlockPool_Delete(BlockPool* pool) {
  if (!pool) return;
  // The record was built by placement new in heap memory, so the destructor and the release of the
  // memory are separate steps.
  pool->~BlockPool();
  Heap_Free(pool);
}

void* BlockPool_AllocLocked(BlockPool* pool) {
  // The first chunk may be full while a later one has room, so the whole list is searched before a
  // new chunk is made.
  for (BlockPoolChunk* chunk = pool->first; chunk; chunk = chunk->next) {
    if (chunk->freeHead) return TakeBlock(chunk);
  }
  BlockPoolChunk* chunk = MakeChunk(pool);
  if (!chunk) return nullptr;
  chunk->next = pool->first;
  // At the front, the new chunk serves the next allocations from the inline path without a walk.
  pool->first = chunk;
  return TakeBlock(chunk);
}

void BlockPool_FreeLocked(BlockPool* pool, void* block) {
  const uint64_t bytes = ChunkBytes(pool);
  // Walking by the address of the link lets a chunk be cut out without tracking its predecessor,
  // the first one included.
  for (BlockPoolChunk** link = &pool->first; *link; link = &(*link)->next) {
    BlockPoolChunk* chunk = *link;
    const uint64_t offset = uint64_t(reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(chunk->data));
    if (offset >= bytes) continue;
    // Only the start of a block is a block: anything else would thread a
    // misaligned link into the free list.
    if (!BlockPool_IsBlockStart(offset, pool->blockSize) || chunk->used == 0) return;
    *static_cast<void**>(block) = chunk->freeHead;
    chunk->freeHead = block;
    if (--chunk->used == 0) {
      *link = chunk->next;
      // The chunk is already out of the list; its data goes before the header because the header
      // holds the data pointer.
      Heap_Free(chunk->data);
      Heap_Free(chunk);
    }
    return;
  }
}

uint32_t BlockPool_AllocBatch(BlockPool* pool, void** out, uint32_t count) {
  RecursiveLock_Lock(&pool->lock);
  uint32_t taken = 0;
  while (taken < count) {
    // Read again on each pass, since BlockPool_AllocLocked may have put a new chunk in front.
    BlockPoolChunk* chunk = pool->first;
    if (chunk && chunk->freeHead) [[likely]] {
      out[taken++] = TakeBlock(chunk);
      continue;
    }
    void* block = BlockPool_AllocLocked(pool);
    if (!block) break;
    out[taken++] = block;
  }
  RecursiveLock_Unlock(&pool->lock);
  return taken;
}

void BlockPool_FreeBatch(BlockPool* pool, void* const* blocks, uint32_t count) {
  RecursiveLock_Lock(&pool->lock);
  const uint64_t bytes = ChunkBytes(pool);
  // Pushing backwards leaves blocks[0] at the head, so blocks of one chunk that stays in use come
  // out again in array order.
  for (uint32_t i = count; i > 0; --i) {
    void* block = blocks[i - 1];
    if (!block) continue;
    BlockPoolChunk* chunk = pool->first;
    const uint64_t offset =
        chunk ? uint64_t(reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(chunk->data)) : 0;
    // A chunk's last used block fails used > 1 and goes to BlockPool_FreeLocked, where empty
    // chunks are released.
    if (chunk && offset < bytes && chunk->used > 1 && BlockPool_IsBlockStart(offset, pool->blockSize)) [[likely]] {
      *static_cast<void**>(block) = chunk->freeHead;
      chunk->freeHead = block;
      --chunk->used;
    } else {
      BlockPool_FreeLocked(pool, block);
    }
  }
  RecursiveLock_Unlock(&pool->lock);
}

void BlockPool_FreeChunks(BlockPoolChunk* chunk) {
  // Iterative: a long chunk list must not deepen the stack.
  while (chunk) {
    BlockPoolChunk* next = chunk->next;
    Heap_Free(chunk->data);
    Heap_Free(chunk);
    chunk = next;
  }
}

uint32_t BlockPool_ChunkCount(BlockPool* pool) {
  RecursiveLock_Lock(&pool->lock);
  uint32_t n = 0;
  for (BlockPoolChunk* c = pool->first; c; c = c->next) ++n;
  RecursiveLock_Unlock(&pool->lock);
  return n;
}

BlockPool* BlockPool_Shared8() {
  static BlockPool pool(2048, 8);
  return &pool;
}

BlockPool* BlockPool_Shared16() {
  static BlockPool pool(1024, 16);
  return &pool;
}

BlockPool* BlockPool_Shared32() {
  static BlockPool pool(128, 32);
  return &pool;
}

// The shared pools exist before the program's entry point, so nothing that
// runs later pays for their construction.
namespace {
// The calls return addresses of statics, never null, so the && chain runs all three.
[[maybe_unused]] const bool g_sharedPoolsMade = BlockPool_Shared8() && BlockPool_Shared16() && BlockPool_Shared32();
}  // namespace

BlockPool* BlockPool_ForSize(uint64_t size) {
  // Picks the smallest class that fits: 12 bytes go to the 16-byte pool, 0 bytes to the 8-byte
  // one.
  if (size <= 8) return BlockPool_Shared8();
  if (size <= 16) return BlockPool_Shared16();
  if (size <= 32) return BlockPool_Shared32();
  return nullptr;
}

void* BlockPoolAllocator::AllocNode(uint64_t size) {
  // Compares with the rounded block size, so a pool made for 20-byte nodes also accepts 24.
  // Smaller nodes take a whole block.
  return size <= pool_.blockSize ? BlockPool_Alloc(&pool_) : nullptr;
}

void BlockPoolAllocator::FreeNode(void* node) { BlockPool_Free(&pool_, node); }

void* BlockPoolAllocator::AllocArray(uint64_t elementSize, uint64_t count) {
  // The null allocator sends arrays to the heap; FreeArray must pass null as well to match.
  return Allocator_AllocArray(nullptr, elementSize, count);
}

void BlockPoolAllocator::FreeArray(void* items) { Allocator_FreeArray(nullptr, items); }
