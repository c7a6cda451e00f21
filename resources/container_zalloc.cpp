/*
 * Adapts the engine heap to the allocation callbacks zlib and liblzma expect.
 */
#include "resources/container_zalloc.h"

#include <lzma.h>
#include <zlib.h>

#include "foundation/memory/heap.h"

namespace {

// Both libraries pass the count before the element size, so the arguments are swapped for
// Heap_AllocArray.
voidpf ZAlloc(voidpf, uInt items, uInt size) { return Heap_AllocArray(size, items); }
void ZFree(voidpf, voidpf p) { Heap_Free(p); }

void* LzAlloc(void*, size_t nmemb, size_t size) { return Heap_AllocArray(size, nmemb); }
void LzFree(void*, void* p) { Heap_Free(p); }

const lzma_allocator kLzmaAllocator = {LzAlloc, LzFree, nullptr};

}  // namespace

void Container_SetZlibAllocator(z_stream* z) {
  z->zalloc = ZAlloc;
  z->zfree = ZFree;
  z->opaque = nullptr;
}

const lzma_allocator* Container_LzmaAllocator() { return &kLzmaAllocator; }
