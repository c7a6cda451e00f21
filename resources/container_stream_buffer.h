// The buffers a streaming container decoder works through: `in` holds
// compressed bytes read from the ContainerInput, `out` holds decoded bytes
// for reads smaller than it, handed out over later reads ("pending").
// Both are allocated on first use and kept for the next file the same
// decoder record decodes.
//
// One Read step of a decoder:
//   produced += StreamBuffer_Drain(&b, dst + produced, len - produced);
//   ... stop when done ...
//   ContainerStreamTarget t = StreamBuffer_Target(&b, dst + produced, len - produced);
//   ... refill from b.in if the decoder's input is empty, decode into t ...
//   if (t.direct) produced += got; else StreamBuffer_Hold(&b, got);
#pragma once
#include <cstdint>
#include <new>

#include "foundation/memory/heap.h"

class ContainerInput;

struct ContainerStreamBuffer {
  ContainerStreamBuffer(uint32_t inBytes, uint32_t outBytes) : inSize(inBytes), outSize(outBytes) {}

  const uint32_t inSize;
  const uint32_t outSize;
  uint8_t* in = nullptr;
  uint8_t* out = nullptr;
  uint32_t pendingPos = 0;  // out[pendingPos, pendingLen) is not handed out yet
  uint32_t pendingLen = 0;
};

// Allocates whichever buffer is still missing (in first, then out). False
// when either is missing afterwards.
bool StreamBuffer_Allocate(ContainerStreamBuffer* b);
// Frees both buffers.
void StreamBuffer_Free(ContainerStreamBuffer* b);
// Forgets the decoded bytes not handed out yet.
void StreamBuffer_DropPending(ContainerStreamBuffer* b);

// Copies up to `room` pending bytes into dst; returns how many.
uint32_t StreamBuffer_Drain(ContainerStreamBuffer* b, uint8_t* dst, uint32_t room);

// Where the next decode step writes.
struct ContainerStreamTarget {
  uint8_t* at;
  uint32_t room;
  bool direct;  // straight into the caller's memory
};
// For `want` more bytes at dst: straight into dst when more is wanted than
// the out buffer holds (saves a copy), else into the out buffer.
ContainerStreamTarget StreamBuffer_Target(const ContainerStreamBuffer* b, uint8_t* dst, uint32_t want);
// The first `got` bytes of the out buffer become the pending bytes.
void StreamBuffer_Hold(ContainerStreamBuffer* b, uint32_t got);

// Reads the next min(*left, inSize) bytes of `input` into the in buffer and
// takes them off *left. Returns their count; 0, with nothing taken off, when
// *left is 0 or the read fails.
uint32_t StreamBuffer_Refill(ContainerStreamBuffer* b, ContainerInput* input, uint64_t* left);

// A streaming decoder's record lives on the engine heap and keeps its
// buffers in a member `io`. Null when out of memory.
template <class Decoder>
Decoder* StreamDecoder_Create() {
  void* p = Heap_Alloc(sizeof(Decoder));
  return p ? new (p) Decoder() : nullptr;
}
// Ends the decoder with `end`, frees its buffers and the record; null is
// ignored.
template <class Decoder>
void StreamDecoder_Destroy(Decoder* s, void (*end)(Decoder*)) {
  if (!s) return;
  end(s);
  StreamBuffer_Free(&s->io);
  s->~Decoder();
  Heap_Free(s);
}
