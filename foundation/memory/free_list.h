// Fixed pools of equal slots threaded on an intrusive free list, and the
// allocator object that presents such a pool to a container.
//
//   alignas(16) static unsigned char buf[256 * 48];
//   FreeList pool;
//   FreeList_Init(&pool, buf, 48, 256);
//   FreeListAllocator alloc(&pool);   // AllocNode(48) pops a slot
#pragma once
#include <cstdint>

#include "foundation/memory/allocator.h"

// Each free slot's first 8 bytes hold the address of the next free slot.
struct FreeList {
  unsigned char* buffer = nullptr;
  void* head = nullptr;
  uint32_t slotSize = 0;  // stride in bytes, at least 8, a multiple of 8
  uint32_t slotCount = 0;
  uint32_t used = 0;
};

// Takes over the caller's buffer (slotSize x slotCount bytes) and links every
// slot. False (and an empty pool) for a slot size below 8 or not a multiple
// of 8, or a null buffer.
bool FreeList_Init(FreeList* list, void* buffer, uint32_t slotSize, uint32_t slotCount);
// Links every slot in address order (the last slot's link is null); used = 0.
void FreeList_Reset(FreeList* list);
// A free slot, or null when none is left.
void* FreeList_Pop(FreeList* list);
// Returns a slot; a pointer that is not a slot boundary of this pool is
// ignored (so a stray free cannot corrupt the list).
void FreeList_Push(FreeList* list, void* slot);

class FreeListAllocator : public Allocator {
 public:
  explicit FreeListAllocator(FreeList* list) : list_(list) {}
  // A slot, but only for exactly the slot size; otherwise or when the pool is
  // empty, null.
  void* AllocNode(uint64_t size) override;
  void FreeNode(void* node) override;
  void* AllocArray(uint64_t elementSize, uint64_t count) override;  // null
  void FreeArray(void* items) override;                             // nothing

  FreeList* list() const { return list_; }

 private:
  FreeList* list_;
};
