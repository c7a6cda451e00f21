/*
 * Routes node and array requests to the given allocator or, when it is null, to the heap; a block
 * must be freed with the same allocator argument.
 */
#include "foundation/memory/allocator.h"

#include "foundation/memory/heap.h"

Allocator::~Allocator() = default;

void* Allocator_AllocNode(Allocator* allocator, uint64_t size) {
  return allocator ? allocator->AllocNode(size) : Heap_Alloc(size);
}

void Allocator_FreeNode(Allocator* allocator, void* node) {
  if (!node) return;
  if (allocator)
    allocator->FreeNode(node);
  else
    Heap_Free(node);
}

void* Allocator_AllocArray(Allocator* allocator, uint64_t elementSize, uint64_t count) {
  // Dividing avoids the overflow being tested for: 16-byte elements allow 2^60 - 1, so a count of
  // 2^60 is refused.
  if (elementSize != 0 && count > UINT64_MAX / elementSize) return nullptr;
  return allocator ? allocator->AllocArray(elementSize, count) : Heap_AllocArray(elementSize, count);
}

void Allocator_FreeArray(Allocator* allocator, void* items) {
  if (!items) return;
  if (allocator)
    allocator->FreeArray(items);
  else
    Heap_Free(items);
}
