/*
 * Runs a fixed pool of equal slots inside a buffer the caller owns. Free slots form a last-in,
 * first-out list through their own first bytes, so popping overwrites nothing and pushing
 * overwrites the slot's start. The allocator object forwards nodes to such a pool and refuses
 * arrays. Nothing here locks.
 */
#include "foundation/memory/free_list.h"

#include <cstring>

namespace {

void* LinkOf(void* slot) {
  void* next;
  std::memcpy(&next, slot, sizeof(next));
  return next;
}

void SetLink(void* slot, void* next) { std::memcpy(slot, &next, sizeof(next)); }

}  // namespace

bool FreeList_Init(FreeList* list, void* buffer, uint32_t slotSize, uint32_t slotCount) {
  *list = FreeList{};
  // The list was cleared above, so after a refusal FreeList_Pop returns null and FreeList_Push
  // does nothing.
  if (!buffer || slotSize < 8 || (slotSize % 8) != 0) return false;
  list->buffer = static_cast<unsigned char*>(buffer);
  list->slotSize = slotSize;
  list->slotCount = slotCount;
  FreeList_Reset(list);
  return true;
}

void FreeList_Reset(FreeList* list) {
  // Slots still handed out become free again, so their holders must have finished with them.
  list->used = 0;
  list->head = nullptr;
  if (!list->buffer || list->slotCount == 0) return;
  for (uint32_t i = 0; i < list->slotCount; i++) {
    unsigned char* slot = list->buffer + uint64_t(i) * list->slotSize;
    SetLink(slot, i + 1 < list->slotCount ? slot + list->slotSize : nullptr);
  }
  list->head = list->buffer;
}

void* FreeList_Pop(FreeList* list) {
  void* slot = list->head;
  if (!slot) return nullptr;
  list->head = LinkOf(slot);
  list->used++;
  return slot;
}

void FreeList_Push(FreeList* list, void* slot) {
  if (!slot || !list->buffer || list->used == 0) return;
  unsigned char* p = static_cast<unsigned char*>(slot);
  // Widened before multiplying: 65536 slots of 65536 bytes would wrap to 0 in 32 bits.
  uint64_t span = uint64_t(list->slotSize) * list->slotCount;
  if (p < list->buffer || p >= list->buffer + span) return;
  if (uint64_t(p - list->buffer) % list->slotSize != 0) return;
  SetLink(slot, list->head);
  list->head = slot;
  list->used--;
}

void* FreeListAllocator::AllocNode(uint64_t size) {
  if (!list_ || size != list_->slotSize) return nullptr;
  return FreeList_Pop(list_);
}

void FreeListAllocator::FreeNode(void* node) {
  if (list_) FreeList_Push(list_, node);
}

void* FreeListAllocator::AllocArray(uint64_t, uint64_t) { return nullptr; }

void FreeListAllocator::FreeArray(void*) {}
