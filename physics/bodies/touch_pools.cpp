/*
 * Hands out touch records and touch points from two block pools made on first use, each behind an
 * atomic slot so that jobs can allocate together. Release must not overlap an allocation, which
 * may still hold the pool pointer.
 */
#include "physics/bodies/touch_pools.h"

#include <atomic>

#include "foundation/memory/block_pool.h"

namespace {
constexpr uint64_t kTouchPoolBlocksPerChunk = 64;

std::atomic<BlockPool*> g_touchRecordPool{nullptr};
std::atomic<BlockPool*> g_touchPointPool{nullptr};

// Rounds up to a multiple of 8: 20 becomes 24, 24 stays 24.
uint64_t TouchPoolBlockSize(uint64_t size) { return (size + 7) & ~uint64_t(7); }

// Several jobs may make the first allocation of a frame at once: one pool
// wins the swap, the others are deleted again.
BlockPool* TouchPoolGet(std::atomic<BlockPool*>* slot, uint64_t recordSize) {
  BlockPool* pool = slot->load(std::memory_order_acquire);
  if (pool) return pool;
  BlockPool* made = BlockPool_New(kTouchPoolBlocksPerChunk, TouchPoolBlockSize(recordSize));
  if (!made) return nullptr;
  if (slot->compare_exchange_strong(pool, made, std::memory_order_acq_rel, std::memory_order_acquire)) return made;
  BlockPool_Delete(made);
  // The failed swap has loaded the winner's pool into this variable.
  return pool;
}

void TouchPoolDrop(std::atomic<BlockPool*>* slot) {
  // Emptying the slot first means a second drop finds null and deletes nothing twice.
  if (BlockPool* pool = slot->exchange(nullptr, std::memory_order_acq_rel)) BlockPool_Delete(pool);
}
}  // namespace

TouchRecord* TouchPools_AllocRecord() {
  BlockPool* pool = TouchPoolGet(&g_touchRecordPool, sizeof(TouchRecord));
  return pool ? static_cast<TouchRecord*>(BlockPool_Alloc(pool)) : nullptr;
}

TouchPoint* TouchPools_AllocPoint() {
  BlockPool* pool = TouchPoolGet(&g_touchPointPool, sizeof(TouchPoint));
  return pool ? static_cast<TouchPoint*>(BlockPool_Alloc(pool)) : nullptr;
}

void TouchPools_Release() {
  TouchPoolDrop(&g_touchRecordPool);
  TouchPoolDrop(&g_touchPointPool);
}

uint32_t TouchPools_ChunkCount() {
  uint32_t n = 0;
  // Loads the slot directly, so counting never makes a pool; a missing one adds 0.
  if (BlockPool* p = g_touchRecordPool.load(std::memory_order_acquire)) n += BlockPool_ChunkCount(p);
  if (BlockPool* p = g_touchPointPool.load(std::memory_order_acquire)) n += BlockPool_ChunkCount(p);
  return n;
}
