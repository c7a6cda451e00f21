// The optional allocator object a container may hold. A container whose
// allocator is null takes its memory from the aligned heap instead: nodes of
// their own size and arrays of elementSize x count bytes. The free functions
// below do that choice once, so containers never test for null themselves.
#pragma once
#include <cstdint>

class Allocator {
 public:
  virtual ~Allocator();
  // Memory for one node of `size` bytes, or null.
  virtual void* AllocNode(uint64_t size) = 0;
  virtual void FreeNode(void* node) = 0;
  // Memory for `count` elements of `elementSize` bytes, or null. The second
  // argument is a count, not an alignment.
  virtual void* AllocArray(uint64_t elementSize, uint64_t count) = 0;
  virtual void FreeArray(void* items) = 0;
};

// Through `allocator`, or the aligned heap when it is null. The array forms
// refuse (null) a request whose byte size does not fit in 64 bits.
void* Allocator_AllocNode(Allocator* allocator, uint64_t size);
void Allocator_FreeNode(Allocator* allocator, void* node);
void* Allocator_AllocArray(Allocator* allocator, uint64_t elementSize, uint64_t count);
void Allocator_FreeArray(Allocator* allocator, void* items);
