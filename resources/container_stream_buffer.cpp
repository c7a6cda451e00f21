/*
 * Carries compressed bytes from the input to a decoder and decoded bytes on to its caller, with
 * one pending range that Hold sets and Drain uses up.
 */
#include "resources/container_stream_buffer.h"

#include <cstring>

#include "foundation/memory/heap.h"
#include "resources/container_codec.h"

bool StreamBuffer_Allocate(ContainerStreamBuffer* b) {
  if (!b->in) b->in = static_cast<uint8_t*>(Heap_Alloc(b->inSize));
  if (!b->out) b->out = static_cast<uint8_t*>(Heap_Alloc(b->outSize));
  return b->in && b->out;
}

void StreamBuffer_Free(ContainerStreamBuffer* b) {
  Heap_Free(b->in);
  Heap_Free(b->out);
  b->in = b->out = nullptr;
  StreamBuffer_DropPending(b);
}

void StreamBuffer_DropPending(ContainerStreamBuffer* b) { b->pendingPos = b->pendingLen = 0; }

uint32_t StreamBuffer_Drain(ContainerStreamBuffer* b, uint8_t* dst, uint32_t room) {
  uint32_t pending = b->pendingLen - b->pendingPos;
  uint32_t n = pending < room ? pending : room;
  if (n) std::memcpy(dst, b->out + b->pendingPos, n);
  b->pendingPos += n;
  return n;
}

ContainerStreamTarget StreamBuffer_Target(const ContainerStreamBuffer* b, uint8_t* dst, uint32_t want) {
  // The out buffer is written from its start, so Drain must have emptied it first. With a
  // 16384-byte buffer, a want of 16384 still goes through it and 16385 goes direct.
  if (want > b->outSize) return {dst, want, true};
  return {b->out, b->outSize, false};
}

void StreamBuffer_Hold(ContainerStreamBuffer* b, uint32_t got) {
  b->pendingPos = 0;
  b->pendingLen = got;
}

uint32_t StreamBuffer_Refill(ContainerStreamBuffer* b, ContainerInput* input, uint64_t* left) {
  if (*left == 0) return 0;
  // Comparing in 64 bits before the cast keeps a large *left from being cut.
  uint32_t n = *left < b->inSize ? uint32_t(*left) : b->inSize;
  if (!input->Read(b->in, n)) return 0;
  *left -= n;
  return n;
}
