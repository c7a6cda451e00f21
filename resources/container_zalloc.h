// zlib's and liblzma's memory comes from the engine heap, so a decoder's
// allocations show in the heap's counters and its failure hooks. Included
// only by the decoders' sources.
#pragma once
#include <lzma.h>
#include <zlib.h>

// Sets zalloc, zfree and opaque of a stream before inflateInit2.
void Container_SetZlibAllocator(z_stream* z);
// An allocator for lzma_stream::allocator.
const lzma_allocator* Container_LzmaAllocator();
