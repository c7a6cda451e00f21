// The engine's one heap. Every block it returns is aligned to 16 bytes;
// larger alignments (the 4-wide box-tree nodes use 128) go through
// AlignedAlloc, which keeps the raw block's address just before the result.
// Out of memory is a null result, never an abort, so callers report it.
#pragma once
#include <cstdint>

// A block of `size` bytes aligned to 16, or null. Size 0 gives a valid
// minimal block (so a null result always means failure).
void* Heap_Alloc(uint64_t size);
// Releases a block from Heap_Alloc; null is ignored.
void Heap_Free(void* block);
// `count` elements of `elementSize` bytes, with the product checked in 64
// bits: an overflowing request is a null result, not a short block.
void* Heap_AllocArray(uint64_t elementSize, uint64_t count);

// A block of `size` bytes whose address is a multiple of `alignment` (a
// power of two; below 16 it is raised to 16). Takes size + alignment + 8
// bytes from the heap and stores the raw address in the 8 bytes before the
// result, so the block must go back through AlignedFree, never Heap_Free.
// Null on failure or when the alignment is not a power of two.
void* AlignedAlloc(uint64_t size, uint64_t alignment);
// Releases a block from AlignedAlloc (any alignment); null is ignored.
void AlignedFree(void* block);

// Number of heap blocks currently live (Heap_Alloc minus Heap_Free). Tests
// use it to see that a container gave back everything it took.
int64_t Heap_LiveBlocks();

// Test hook: after `successes` more successful allocations on the calling
// thread, the next one fails (once). A negative value switches it off.
void Heap_FailAfter(int64_t successes);
